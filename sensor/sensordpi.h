#pragma once
// The DPI levels panel of the sensor page: up to eight levels side by side,
// each a value button (its DPI) over a colour marker (its indicator colour);
// the slider and read-only spin box show and change the current level's DPI,
// two step buttons walk the model's DPI grid, the count box sets how many
// levels the mouse cycles through, and the handle under the current level can
// be dragged onto another level.
//
// The panel shows its DPI levels model (dpilevelsmodel.h), from one place
// (ShowModel), whenever the model changes: after a fill, after a change the
// mouse took, and after one it did not take. Its handlers hand the user's acts
// to the model and show nothing themselves. The panel never reads the settings
// image: the sensor page fills the model (Levels), or the panel through the
// setters below, which forward to it. Everything runs on the GUI thread.

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>

class DpiLevelsModel;
class QButtonGroup;
class QColorDialog;
class QLabel;
class QMouseEvent;
class QToolButton;
class Ui_SensorDPI;

class SensorDPI : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kLevels = 8;

    explicit SensorDPI(QWidget *parent = nullptr);
    ~SensorDPI() override;

    // --- What the sensor page calls to fill and reset the panel ---
    void SetLabelText(const QString &text);
    void SetSliderMinimum(int value);
    void SetSliderMaximum(int value);
    // Runs the value handler when the value changes and the slider's signals
    // are not blocked; it sends only while writes are allowed and no fill runs.
    void SetSliderValue(int value);
    void SetSliderEnabled(bool enabled);
    // Both return the previous blocking state.
    bool BlockSliderSignals(bool block);
    bool BlockCountSignals(bool block);
    void SetSpinValue(int value);
    void ClearCountItems();
    void InsertCountItem(int index, const QString &text);
    int CountItems() const;
    // The count handler does nothing while g_SensorRefreshing is set.
    void SetCountIndex(int index);
    // Shows levels 0..n (n 0 to 7) and hides the others; any other n: nothing.
    void ShowLevels(int n);
    // Puts the handle under level k - 1 (k 1 to 8); any other k: nothing.
    void MoveHandle(int k);
    // Checks the level's value button (0 to 7). Its handler selects the level
    // and writes it only while writes are allowed and no fill runs.
    void CheckLevelButton(int level);
    void SetCurrentLevel(int level);
    void SetLevelCount(int count);
    // hex is "#rrggbb"; the marker keeps its paint until it is next repainted.
    void SetLevelColor(int level, const QString &hex);
    void SetLevelText(int level, const QString &text);
    // Paints the given level's marker selected and every other marker not
    // selected (at home size).
    void HighlightMarker(int level);
    // Colours (DPIColor) and values (DPIGrade) of the current model's group.
    void LoadDefaultLevels();

    // Unused by the page, kept with the rest of the panel's accessors.
    void BlockAllSignals(bool block);
    void BlockLevelSignals(bool block);
    void SetSpinVisible(bool visible);

    // --- State, for the page and for tests ---
    // The levels the panel shows, which the page fills.
    DpiLevelsModel *Levels() const { return m_levels; }
    int GetCurrentLevel() const;
    int GetLevelCount() const;
    // "r,g,b" of a level (0 to 7); empty for any other level.
    QString GetLevelColor(int level) const;
    QPoint SnapPoint(int level) const;
    QColorDialog *GetColorDialog() const { return ColorDialog; }

    // The selection step of a handle drop; false (the write path has told
    // why) when the mouse did not take the level, and then nothing is selected.
    bool SelectDraggedLevel(int level);

public slots:
    // The colour dialog's colorSelected: the colour of the level whose marker
    // is checked.
    void SetColor(const QColor &color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_BlueButton_toggled(bool checked);
    void on_BlueButton_clicked();
    void on_BrightRedButton_toggled(bool checked);
    void on_BrightRedButton_clicked();
    void on_RedButton_toggled(bool checked);
    void on_RedButton_clicked();
    void on_YellowButton_toggled(bool checked);
    void on_YellowButton_clicked();
    void on_GreenButton_toggled(bool checked);
    void on_GreenButton_clicked();
    void on_PurpleButton_toggled(bool checked);
    void on_PurpleButton_clicked();
    void on_LightBlueButton_toggled(bool checked);
    void on_LightBlueButton_clicked();
    void on_LightYellowButton_toggled(bool checked);
    void on_LightYellowButton_clicked();

    void on_BlueButtonA_toggled(bool checked);
    void on_BlueButtonA_clicked();
    void on_BrightRedButtonA_toggled(bool checked);
    void on_BrightRedButtonA_clicked();
    void on_RedButtonA_toggled(bool checked);
    void on_RedButtonA_clicked();
    void on_YellowButtonA_toggled(bool checked);
    void on_YellowButtonA_clicked();
    void on_GreenButtonA_toggled(bool checked);
    void on_GreenButtonA_clicked();
    void on_PurpleButtonA_toggled(bool checked);
    void on_PurpleButtonA_clicked();
    void on_LightBlueButtonA_toggled(bool checked);
    void on_LightBlueButtonA_clicked();
    void on_LightYellowButtonA_toggled(bool checked);
    void on_LightYellowButtonA_clicked();

    void on_horizontalSliderC_valueChanged(int value);
    void on_horizontalSliderC_sliderMoved(int value);
    void on_ReduceLevelA_clicked();
    void on_AddLevelA_clicked();
    void on_ChooseEvent_currentIndexChanged(int index);

private:
    void ApplyThemeStyles();
    void ThemeColorDialog();
    void OpenColorDialog(int level);
    void StoreHomeGeometry();

    // Shows the model on every control: the values, the colours, the levels
    // in use, the selected level with its value on the slider and in the spin
    // box, the handle under it and the count box. The one place the panel
    // shows its levels from.
    void ShowModel();
    void ShowLevel(int level, bool selected);
    void ShowSelectedValue(int level);
    void ShowCount();

    // Per-level handlers behind the named slots.
    void ValueButtonToggled(int level, bool checked);
    void MarkerToggled(int level, bool checked);

    void Step(int value);

    QString ValueStyle(bool selected) const;
    QString MarkerStyle(int level, bool selected) const;
    void PlaceHandleAt(const QPoint &point);
    void ReleaseHandle(const QPoint &pos);

    Ui_SensorDPI *ui;
    DpiLevelsModel *m_levels = nullptr;
    QString PictureDir;
    QButtonGroup *ValueGroup = nullptr;
    QButtonGroup *MarkerGroup = nullptr;
    QColorDialog *ColorDialog = nullptr;
    QStringList ButtonColorList;
    QString ButtonColor;
    std::array<QToolButton *, kLevels> ValueButtons{};
    std::array<QToolButton *, kLevels> Markers{};
    std::array<QRect, kLevels> ButtonHomeRects;
    std::array<QRect, kLevels> MarkerHomeRects;
    std::array<QPoint, kLevels> SnapPoints;
    QRect DragArea;
    bool Dragging = false;
    QPoint GrabOffset;
};
