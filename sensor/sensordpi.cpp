/*
 * Draws the DPI levels panel from a DpiLevelsModel that holds each level's value, colour, count
 * and selection. ShowModel is connected to the model's Changed signal and redraws everything from
 * it: the value buttons, the markers, the slider, the spin box, the count box and the draggable
 * handle. The user's acts (toggling a button or marker, moving the slider, the step buttons, the
 * count box, a picked colour, a handle drop) are passed to the model and not drawn directly. The
 * panel's look therefore always comes back from the model. The constructor records the form's
 * geometry once, and every enlarged rect and handle position is derived from it.
 */
#include "sensordpi.h"

#include "ui_sensordpi.h"

#include "combotheme.h"
#include "configini.h"
#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "paths.h"
#include "writers.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QToolButton>
#include <array>

namespace {

// The settings section from which every colour and the button text colour are read.
const QString kOption = QStringLiteral("Option");

// Where the handle stands under each level. They follow the 91-pixel grid of
// the value buttons (button x + 12), except level 5, one pixel further right.
constexpr int kSnapX[SensorDPI::kLevels] = {27, 118, 209, 300, 391, 483, 573, 664};
constexpr int kSnapY = 154;
// The distance between neighbouring value buttons, used to move a dropped handle by whole levels.
constexpr int kLevelPitch = 91;

// The colours and values of the levels before the page first fills the panel.
const std::array<QColor, SensorDPI::kLevels> kFormColors = {
    QColor(255, 0, 0), QColor(0, 255, 0),   QColor(0, 0, 255), QColor(255, 255, 0),
    QColor(0, 255, 255), QColor(255, 0, 255), QColor(159, 0, 0), QColor(0, 212, 252),
};
const std::array<int, SensorDPI::kLevels> kFormValues = {100, 200, 200, 100, 100, 200, 100, 200};

// A drop further right than this is beyond the last level of the count
// (indexed by the count box's index, 0 to 6; eight levels have no limit).
constexpr int kCountLimitX[7] = {69, 160, 251, 342, 433, 524, 612};

// Drops outside the value buttons' strip are refused.
constexpr int kDropMinX = 15;
constexpr int kDropMaxX = 706;

// How far the handle must be carried to move it by `levels`: the distance from
// the current level's snap point, tested in this order.
struct DropWindow {
    // The signed number of levels the handle moves when a drop falls in this window.
    int levels;
    // Inclusive lower bound of the horizontal distance, in pixels, from the current snap point.
    int from;
    int to;
};
// The windows do not overlap and leave gaps, so a drop between two windows (for example a distance
// of 140) matches none and sends the handle back.
constexpr DropWindow kDropWindows[] = {
    {+1, 78, 129},    {-1, -102, -51},  {+2, 168, 214},   {-2, -192, -144}, {+3, 264, 317},
    {-3, -284, -236}, {+4, 361, 389},   {-4, -369, -327}, {+5, 443, 495},   {-5, -465, -411},
    {+6, 538, 591},   {-6, -556, -504}, {+7, 623, 669},   {-7, -646, -599},
};

// Levels a drop at distance d moves the handle by; 0 when no window holds d.
int LevelsForDrop(int d)
{
    // The first window that holds d wins; because the windows are disjoint, the order only affects
    // the speed of the search. Example: d = 111 matches {+1, 78, 129}.
    for (const DropWindow &window : kDropWindows) {
        if (d >= window.from && d <= window.to)
            return window.levels;
    }
    // Zero tells ReleaseHandle to put the handle back with no write.
    return 0;
}

bool ValidLevel(int level)
{
    return level >= 0 && level < SensorDPI::kLevels;
}

// Reads the two hex digits at position as a byte; an unreadable pair or a short string gives 0.
// Example: "#1a2b3c" at 3 gives 0x2b = 43.
int HexPairValue(const QString &hex, int position)
{
    bool ok = false;
    const int value = hex.mid(position, 2).toInt(&ok, 16);
    return ok ? value : 0;
}

// The "r,g,b" form that the style sheets and GetLevelColor use; alpha is dropped.
QString Triple(const QColor &color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Sets only what differs: a style sheet set again would be parsed and
// polished again.
void SetStyleSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void SetGeometry(QWidget *widget, const QRect &rect)
{
    if (widget->geometry() != rect)
        widget->setGeometry(rect);
}

void SetText(QToolButton *button, const QString &text)
{
    if (button->text() != text)
        button->setText(text);
}

// Checks `button` with its signals held, so that no handler takes it for a
// user's choice; with `checked` false also the last button of an exclusive
// group is unchecked.
void ShowChecked(QAbstractButton *button, QButtonGroup *group, bool checked)
{
    // Nothing to do when the state already matches, which also avoids toggling the group's
    // exclusivity.
    if (button->isChecked() == checked)
        return;
    // Blocks only this button; in an exclusive group another button unchecked as a side effect
    // still emits toggled(false), which the per-level handlers ignore.
    const QSignalBlocker blocker(button);
    const bool exclusive = group->exclusive();
    // An exclusive group refuses to uncheck its only checked button, so exclusivity is lifted for
    // an uncheck and kept for a check.
    group->setExclusive(exclusive && checked);
    button->setChecked(checked);
    group->setExclusive(exclusive);
}

}  // namespace

// The model starts with the form's values and colours and is a child of the panel, so Qt deletes
// it with the panel.
SensorDPI::SensorDPI(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui_SensorDPI)
    , m_levels(new DpiLevelsModel(kFormValues, kFormColors, this))
{
    ui->setupUi(this);
    // Every image in the style sheets is looked up under this folder, so it must be set before
    // ApplyThemeStyles runs.
    PictureDir = Paths::AppFolder() + QStringLiteral("/Picture/Sensor/");

    // Index i of ValueButtons and of Markers is level i everywhere in the panel, including the
    // button group ids below.
    ValueButtons = {ui->BlueButton,  ui->BrightRedButton, ui->RedButton,       ui->YellowButton,
                    ui->GreenButton, ui->PurpleButton,    ui->LightBlueButton, ui->LightYellowButton};
    Markers = {ui->BlueButtonA,  ui->BrightRedButtonA, ui->RedButtonA,       ui->YellowButtonA,
               ui->GreenButtonA, ui->PurpleButtonA,    ui->LightBlueButtonA, ui->LightYellowButtonA};

    ConfigIni *config = ConfigIni::GetInstance();
    ButtonColorList = config->ValueList(kOption, QStringLiteral("ButtonColor"));
    ButtonColor = config->ColorTriple(kOption, QStringLiteral("ButtonColor"));

    // Every level's handle position shares one row; only x differs.
    for (int level = 0; level < kLevels; ++level)
        SnapPoints[level] = QPoint(kSnapX[level], kSnapY);

    // Exclusive groups keep at most one value button and one marker checked at a time.
    ValueGroup = new QButtonGroup(this);
    MarkerGroup = new QButtonGroup(this);
    ValueGroup->setExclusive(true);
    MarkerGroup->setExclusive(true);
    // Needs PictureDir and ValueButtons, both set above.
    ApplyThemeStyles();

    // Keeping the size when hidden stops the layout from shifting the other controls when a level
    // or control is hidden.
    for (QWidget *kept : {static_cast<QWidget *>(ui->horizontalSliderC), static_cast<QWidget *>(ui->spinBoxA),
                          static_cast<QWidget *>(ui->ReduceLevelA), static_cast<QWidget *>(ui->AddLevelA)}) {
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    for (QToolButton *button : ValueButtons) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }

    // Must run while every button still has its form geometry; ShowLevel later enlarges the
    // selected ones around these home rects.
    StoreHomeGeometry();
    for (int level = 0; level < kLevels; ++level) {
        // The group id is the level, matching the arrays' index.
        ValueGroup->addButton(ValueButtons[level], level);
        MarkerGroup->addButton(Markers[level], level);
    }
    // Moves outside this rect end a drag at once (see mouseMoveEvent).
    DragArea = QRect(0, 0, 728, 194);
    // Until the page fills the model the panel keeps the form's look.
    connect(m_levels, &DpiLevelsModel::Changed, this, &SensorDPI::ShowModel);
}

SensorDPI::~SensorDPI()
{
    delete ui;
}

// Reads the colours from the settings singleton each time it runs, so calling it again picks up a
// changed theme.
void SensorDPI::ApplyThemeStyles()
{
    ConfigIni *config = ConfigIni::GetInstance();
    const QString label = config->ColorTriple(kOption, QStringLiteral("LabelColor"));
    const QString slider = config->ColorTriple(kOption, QStringLiteral("SliderColor"));
    const QString line = config->ColorTriple(kOption, QStringLiteral("LinEditColorSecond"));
    const QString dir = PictureDir;

    ui->label->setStyleSheet(QStringLiteral("QLabel{color: rgb(") + label + QStringLiteral(";);}"));
    ui->label_8->setStyleSheet(
        QStringLiteral("#label_8{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(")
        + dir + QStringLiteral("Level.png);}#label_8:hover{border:0px;background-position:center;"
                               "background-repeat:no-repeat;background-image: url(")
        + dir + QStringLiteral("LevelHover.png);}"));

    const ComboTheme::Colors comboColors{config->Color(kOption, QStringLiteral("ComboxTextColor")),
                                         config->Color(kOption, QStringLiteral("ComboxBackGroundColor")),
                                         config->Color(kOption, QStringLiteral("ComboxSelectColor"))};
    // Styles the count box with the combo colours and the picture folder, through ComboTheme.
    ComboTheme::Apply(ui->ChooseEvent, comboColors, dir, ComboTheme::Ending::Plain, true, 5);

    ui->horizontalSliderC->setStyleSheet(
        QStringLiteral("QSlider:groove:horizontal{height:2px;left: 0px;right: 0px;border:0px;border-radius:0px;"
                       "background:rgba(0,0,0,50);}QSlider:handle:horizontal{ width:  5px;height: 50px;  "
                       "margin-top: -20px;margin-left: 0px; margin-bottom: -20px;margin-right: 0px; "
                       "border-image: url(")
        + dir + QStringLiteral("HuaKuai.png);} QSlider:sub-page:horizontal{background-color: rgb(") + slider
        + QStringLiteral(";);}QSlider:add-page:horizontal{background-color: rgb(255, 255, 255);}"));
    ui->spinBoxA->setStyleSheet(QStringLiteral("QSpinBox{background-color: transparent;color: rgb(") + line
                                + QStringLiteral(";);border: 1px  solid gray;}QSpinBox:hover{background-color: "
                                                 "transparent;color: rgb(")
                                + line + QStringLiteral(";);border: 1px  solid gray;}"));
    ui->ReduceLevelA->setStyleSheet(QStringLiteral("#ReduceLevelA{background-image: url(") + dir
                                    + QStringLiteral("Reduce.png);border:0px;background-position:center;"
                                                     "background-repeat:no-repeat;}"));
    ui->AddLevelA->setStyleSheet(QStringLiteral("#AddLevelA{background-image: url(") + dir
                                 + QStringLiteral("Add.png);border:0px;background-position:center;"
                                                  "background-repeat:no-repeat;}"));

    // The same look as after a level was left, whatever the page went through.
    for (QToolButton *button : ValueButtons)
        button->setStyleSheet(ValueStyle(false));
    // Every marker starts red; the first fill or reset paints it in its level's colour.
    for (QToolButton *marker : Markers) {
        // The object-name selector confines the rule to this marker, so its child widgets do not
        // inherit it.
        marker->setStyleSheet(QLatin1Char('#') + marker->objectName()
                              + QStringLiteral("{border:0px;border-radius:3px;background-position:center;"
                                               "background-repeat:no-repeat;background-color: rgb(255, 0, 0);"
                                               "background-image: url(")
                              + dir + QStringLiteral("MinB.png);}"));
    }
}

// Stores the current geometry of every button and marker as its home rect, the unselected rect
// that ShowLevel and HighlightMarker return it to.
void SensorDPI::StoreHomeGeometry()
{
    for (int level = 0; level < kLevels; ++level) {
        ButtonHomeRects[level] = ValueButtons[level]->geometry();
        MarkerHomeRects[level] = Markers[level]->geometry();
    }
}

// --- Styles --------------------------------------------------------------------

QString SensorDPI::ValueStyle(bool selected) const
{
    // A selected value button shows the MaxA image and an unselected one MinA, in the configured
    // button text colour.
    return QStringLiteral("QToolButton{border:0px;border-radius:3px;background-position:center;"
                          "background-repeat:no-repeat;color: rgb(")
        + ButtonColor + QStringLiteral(";);background-image: url(") + PictureDir
        + (selected ? QStringLiteral("MaxA.png") : QStringLiteral("MinA.png")) + QStringLiteral(");}");
}

QString SensorDPI::MarkerStyle(int level, bool selected) const
{
    // The marker is filled with its level's colour from the model, drawn over MaxB or MinB by
    // selection.
    return QStringLiteral("QToolButton{border:0px;border-radius:3px;background-position:center;"
                          "background-repeat:no-repeat;background-color:rgb(")
        + Triple(m_levels->Color(level)) + QStringLiteral(");background-image: url(") + PictureDir
        + (selected ? QStringLiteral("MaxB.png") : QStringLiteral("MinB.png")) + QStringLiteral(");}");
}

// --- Showing the model -------------------------------------------------------------

void SensorDPI::ShowModel()
{
    // Selected may be negative when no level is chosen; then every level is drawn unselected and
    // the slider and handle stay where they are.
    const int selected = m_levels->Selected();
    for (int level = 0; level < kLevels; ++level)
        ShowLevel(level, level == selected);
    if (selected >= 0) {
        ShowSelectedValue(selected);
        // During a drag the handle follows the mouse; snapping it here would pull it out from
        // under the cursor.
        if (!Dragging)
            PlaceHandleAt(SnapPoints[selected]);
    }
    // Runs even with no selection, so the count box still follows the model's count.
    ShowCount();
}

// A selected level's value button and marker stand enlarged.
void SensorDPI::ShowLevel(int level, bool selected)
{
    QToolButton *button = ValueButtons[level];
    QToolButton *marker = Markers[level];
    // SetText, ShowChecked, SetGeometry and SetStyleSheet all skip unchanged values, so calling
    // ShowLevel repeatedly for all eight levels costs little.
    SetText(button, QString::number(m_levels->Value(level)));
    // Signals are blocked here, so drawing a selection never feeds back into ChooseLevel.
    ShowChecked(button, ValueGroup, selected);
    ShowChecked(marker, MarkerGroup, selected);
    const QRect home = ButtonHomeRects[level];
    const QRect markerHome = MarkerHomeRects[level];
    // The selected button grows about its home rect by 7 pixels to the left and up, to 68 x 70.
    SetGeometry(button, selected ? QRect(home.x() - 7, home.y() - 7, 68, 70) : home);
    // The selected marker shifts 8 pixels left and 6 down and is drawn 66 x 14.
    SetGeometry(marker, selected ? QRect(markerHome.x() - 8, markerHome.y() + 6, 66, 14) : markerHome);
    SetStyleSheet(button, ValueStyle(selected));
    SetStyleSheet(marker, MarkerStyle(level, selected));
    // While the model's count is not valid, the visibility of levels is left as it stands.
    if (m_levels->CountValid()) {
        const bool used = level < m_levels->Count();
        button->setVisible(used);
        marker->setVisible(used);
    }
}

// The slider may stand on a raw value that snaps to the level's value; it is
// moved only when it shows another one.
void SensorDPI::ShowSelectedValue(int level)
{
    const int value = m_levels->Value(level);
    // Snap gives both the value on the model's grid and the page step for that part of the range;
    // a non-positive page step leaves the slider's step alone.
    const DpiSnap snap = DpiLevelsModel::Snap(value);
    QSlider *slider = ui->horizontalSliderC;
    if (snap.pageStep > 0)
        slider->setPageStep(snap.pageStep);
    // The slider is moved only when neither its raw value nor its snapped value equals the level's
    // value, so a value the user has just dragged to is not overwritten.
    if (slider->value() != value && DpiLevelsModel::Snap(slider->value()).value != value) {
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    }
    // The spin box always shows the model's exact value, even when the slider keeps a raw one.
    ui->spinBoxA->setValue(value);
}

void SensorDPI::ShowCount()
{
    QComboBox *box = ui->ChooseEvent;
    // Count n is item n - 1; for example, a count of 4 selects item 3.
    const int index = m_levels->Count() - 1;
    // An index past the box's items, or an already current one, leaves the box alone; blocking
    // stops the change from coming back as a user count change.
    if (m_levels->CountValid() && index < box->count() && box->currentIndex() != index) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
}

// --- Operations for the sensor page ----------------------------------------------

void SensorDPI::SetLabelText(const QString &text)
{
    ui->label->setText(text);
}

void SensorDPI::SetSliderMinimum(int value)
{
    ui->horizontalSliderC->setMinimum(value);
}

void SensorDPI::SetSliderMaximum(int value)
{
    ui->horizontalSliderC->setMaximum(value);
}

void SensorDPI::SetSliderValue(int value)
{
    ui->horizontalSliderC->setValue(value);
}

void SensorDPI::SetSliderEnabled(bool enabled)
{
    ui->horizontalSliderC->setEnabled(enabled);
}

bool SensorDPI::BlockSliderSignals(bool block)
{
    return ui->horizontalSliderC->blockSignals(block);
}

bool SensorDPI::BlockCountSignals(bool block)
{
    return ui->ChooseEvent->blockSignals(block);
}

// The value the spin box shows is the current level's.
void SensorDPI::SetSpinValue(int value)
{
    // Writes the current level's value in the model; the spin box then shows it through ShowModel.
    m_levels->SetValue(m_levels->Current(), value);
}

void SensorDPI::ClearCountItems()
{
    // Clearing would otherwise report an index change that ends in ChangeCount.
    const QSignalBlocker blocker(ui->ChooseEvent);
    ui->ChooseEvent->clear();
}

void SensorDPI::InsertCountItem(int index, const QString &text)
{
    ui->ChooseEvent->insertItem(index, text);
}

int SensorDPI::CountItems() const
{
    return ui->ChooseEvent->count();
}

void SensorDPI::SetCountIndex(int index)
{
    ui->ChooseEvent->setCurrentIndex(index);
}

void SensorDPI::ShowLevels(int n)
{
    // n is the last index shown, so n = 2 gives a count of 3.
    if (ValidLevel(n))
        m_levels->SetCount(n + 1);
}

void SensorDPI::MoveHandle(int k)
{
    // k is one-based: k = 1 puts the handle at level 0's point (27, 154).
    if (ValidLevel(k - 1))
        PlaceHandleAt(SnapPoints[k - 1]);
}

void SensorDPI::CheckLevelButton(int level)
{
    if (ValidLevel(level))
        m_levels->ChooseLevel(level);
}

void SensorDPI::SetCurrentLevel(int level)
{
    m_levels->SetCurrent(level);
}

void SensorDPI::SetLevelCount(int count)
{
    m_levels->SetCount(count);
}

void SensorDPI::SetLevelColor(int level, const QString &hex)
{
    // Each pair of hex digits becomes one channel; any unreadable pair gives 0 for that channel.
    m_levels->SetColor(level, QColor(HexPairValue(hex, 1), HexPairValue(hex, 3), HexPairValue(hex, 5)));
}

void SensorDPI::SetLevelText(int level, const QString &text)
{
    // Non-numeric text gives 0, as QString::toInt does on failure.
    m_levels->SetValue(level, text.toInt());
}

void SensorDPI::HighlightMarker(int level)
{
    // Goes round the model, so ShowModel's next pass redraws the markers from the model's
    // selection.
    for (int i = 0; i < kLevels; ++i) {
        // The highlighted marker keeps whatever geometry it has; only its style changes.
        if (i != level)
            SetGeometry(Markers[i], MarkerHomeRects[i]);
        SetStyleSheet(Markers[i], MarkerStyle(i, i == level));
    }
}

void SensorDPI::LoadDefaultLevels()
{
    // The group comes from the drive index of the current device.
    m_levels->LoadDefaultLevels(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex));
}

void SensorDPI::BlockAllSignals(bool block)
{
    // Blocks the spin box but not the count box; BlockLevelSignals does the opposite.
    for (int level = 0; level < kLevels; ++level) {
        ValueButtons[level]->blockSignals(block);
        Markers[level]->blockSignals(block);
    }
    ui->horizontalSliderC->blockSignals(block);
    ui->spinBoxA->blockSignals(block);
}

void SensorDPI::BlockLevelSignals(bool block)
{
    for (int level = 0; level < kLevels; ++level) {
        ValueButtons[level]->blockSignals(block);
        Markers[level]->blockSignals(block);
    }
    ui->horizontalSliderC->blockSignals(block);
    ui->ChooseEvent->blockSignals(block);
}

void SensorDPI::SetSpinVisible(bool visible)
{
    ui->spinBoxA->setVisible(visible);
}

int SensorDPI::GetCurrentLevel() const
{
    return m_levels->Current();
}

int SensorDPI::GetLevelCount() const
{
    return m_levels->Count();
}

QString SensorDPI::GetLevelColor(int level) const
{
    // Level 2 coloured (0, 0, 255) gives "0,0,255".
    return ValidLevel(level) ? Triple(m_levels->Color(level)) : QString();
}

QPoint SensorDPI::SnapPoint(int level) const
{
    return ValidLevel(level) ? SnapPoints[level] : QPoint();
}

// --- The user's acts -----------------------------------------------------------------
//
// Each goes to the model, which shows itself again on the panel (ShowModel)
// whatever became of it.

void SensorDPI::ValueButtonToggled(int level, bool checked)
{
    // Unchecking is ignored: with exclusive groups it only happens as another level is checked,
    // and that level's own toggle does the work.
    if (checked)
        m_levels->ChooseLevel(level);
}

void SensorDPI::MarkerToggled(int level, bool checked)
{
    if (checked)
        m_levels->ChooseLevel(level);
}

void SensorDPI::on_horizontalSliderC_valueChanged(int value)
{
    // Fires for setValue and for key or page steps as well as drags; the model decides on the
    // snapped value and any write.
    m_levels->ChangeSelectedValue(value);
}

void SensorDPI::on_horizontalSliderC_sliderMoved(int value)
{
    // While the thumb is dragged, only the spin box and the page step follow the snapped value;
    // the model changes through valueChanged.
    const DpiSnap snap = DpiLevelsModel::Snap(value);
    if (snap.pageStep > 0)
        ui->horizontalSliderC->setPageStep(snap.pageStep);
    ui->spinBoxA->setValue(snap.value);
}

// The step lands within the slider's range, as a value put on the slider would.
void SensorDPI::Step(int value)
{
    QSlider *slider = ui->horizontalSliderC;
    // Example: with a slider maximum of 16000, a StepUp result of 16100 becomes 16000.
    const int bounded = qBound(slider->minimum(), value, slider->maximum());
    // A step that lands on the value already held, for example at a range end, makes no change and
    // no write.
    if (bounded != m_levels->Value(m_levels->Selected()))
        m_levels->ChangeSelectedValue(bounded);
}

void SensorDPI::on_AddLevelA_clicked()
{
    // Uses Selected, like Step; with no selection the model's answer for an invalid level is what
    // gets stepped.
    Step(DpiLevelsModel::StepUp(m_levels->Value(m_levels->Selected())));
}

void SensorDPI::on_ReduceLevelA_clicked()
{
    Step(DpiLevelsModel::StepDown(m_levels->Value(m_levels->Selected())));
}

// --- Colour ------------------------------------------------------------------------

void SensorDPI::ThemeColorDialog()
{
    ConfigIni *config = ConfigIni::GetInstance();
    const QString label = config->ColorTriple(kOption, QStringLiteral("LabelColor"));
    const QString accent = config->ColorTriple(kOption, QStringLiteral("SliderColor"));
    const QString field = config->ColorTriple(kOption, QStringLiteral("ComboxBackGroundColor"));
    // Qt's own dialog, so the style sheet below applies; %1 is the label colour, %2 the accent and
    // %3 the field background.
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    ColorDialog->setStyleSheet(
        QStringLiteral("QColorDialog{background-color: rgb(28, 29, 34);}"
                       "QColorDialog QLabel, QColorDialog QCheckBox{color: rgb(%1);}"
                       "QColorDialog QLineEdit, QColorDialog QSpinBox{background-color: rgb(%3); color: rgb(%1);"
                       "border: 1px solid rgb(70, 72, 80); selection-background-color: rgb(%2);}"
                       "QColorDialog QPushButton{background-color: rgb(%3); color: rgb(%1);"
                       "border: 1px solid rgb(70, 72, 80); border-radius: 3px; padding: 4px 14px;}"
                       "QColorDialog QPushButton:hover{border-color: rgb(%2);}"
                       "QColorDialog QPushButton:pressed, QColorDialog QPushButton:default{border-color: rgb(%2);}")
            .arg(label, accent, field));
}

// Opens at the level's own colour, with Qt's texts in the chosen language.
void SensorDPI::OpenColorDialog(int level)
{
    // Built on first use and kept with the panel.
    if (!ColorDialog) {
        ColorDialog = new QColorDialog(this);
        connect(ColorDialog, &QColorDialog::colorSelected, this, &SensorDPI::SetColor);
        ThemeColorDialog();
    }
    // Makes the dialog re-translate its Qt texts with whatever translators are installed at this
    // moment.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(ColorDialog, &languageChange);
    // A level outside 0 to 7 opens the dialog at its last colour.
    if (ValidLevel(level))
        ColorDialog->setCurrentColor(m_levels->Color(level));
    // show() is non-modal, so the selection may change before the colour arrives in SetColor.
    ColorDialog->show();
}

// The colour goes to the level selected when it arrives.
void SensorDPI::SetColor(const QColor &color)
{
    // Uses Selected, not the level the dialog was opened for; with no selection the colour is
    // dropped.
    const int level = m_levels->Selected();
    if (level >= 0)
        m_levels->ChangeColor(level, color);
}

// --- Level count -------------------------------------------------------------------

void SensorDPI::on_ChooseEvent_currentIndexChanged(int index)
{
    // The index is the count minus one; a cleared box reports -1, which gives ChangeCount(0).
    m_levels->ChangeCount(index + 1);
}

// --- The current-level handle --------------------------------------------------------

void SensorDPI::PlaceHandleAt(const QPoint &point)
{
    // Skips the move when the handle is already there, avoiding a repaint.
    if (ui->label_8->pos() != point)
        ui->label_8->move(point);
}

void SensorDPI::mousePressEvent(QMouseEvent *event)
{
    // Only a press with a mouse button held can start a drag.
    if (event->buttons() == Qt::NoButton)
        return;
    if (ui->label_8->geometry().contains(event->pos())) {
        Dragging = true;
        // Remembers where on the handle it was grabbed, so moves keep that point under the cursor
        // and the handle does not jump.
        GrabOffset = event->pos() - ui->label_8->pos();
    }
}

void SensorDPI::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no drag in progress are ignored.
    if (event->buttons() == Qt::NoButton || !Dragging)
        return;
    // Leaving the drag area counts as a drop at that point; the drag ends and the handle is
    // settled by ReleaseHandle.
    if (DragArea.contains(event->pos()))
        PlaceHandleAt(event->pos() - GrabOffset);
    else
        mouseReleaseEvent(event);
}

void SensorDPI::mouseReleaseEvent(QMouseEvent *event)
{
    ReleaseHandle(event->pos());
}

void SensorDPI::ReleaseHandle(const QPoint &pos)
{
    // Cleared first, so any ShowModel triggered by the selection below snaps the handle to its
    // level.
    Dragging = false;
    const int current = m_levels->Current();
    const bool currentValid = ValidLevel(current);
    // With no valid current level, home is the origin.
    const QPoint home = currentValid ? SnapPoints[current] : QPoint(0, 0);

    // A release outside the handle, including a click that never grabbed it, puts the handle back
    // home.
    if (!ui->label_8->geometry().contains(pos)) {
        PlaceHandleAt(home);
        return;
    }
    const int x = pos.x();
    // Outside the value buttons' strip, the handle stays where it was dropped when there is no
    // valid current level.
    if (x < kDropMinX || x > kDropMaxX) {
        if (currentValid)
            PlaceHandleAt(home);
        return;
    }
    const int countIndex = ui->ChooseEvent->currentIndex();
    // Example: index 2 (three levels) refuses any x past 251.
    if (countIndex >= 0 && countIndex <= 6 && x > kCountLimitX[countIndex]) {
        // Beyond the last level in use: back, with nothing to send.
        PlaceHandleAt(home);
        return;
    }
    // The distance is measured from the current level's snap point. Example: current level 2 (x
    // 209) and a drop at 320 give d = 111, which moves one level, so the target is 3.
    const int levels = LevelsForDrop(x - home.x());
    const int target = current + levels;
    // A distance in no window, or one that would leave levels 0 to 7, changes nothing.
    if (levels == 0 || !ValidLevel(target)) {
        PlaceHandleAt(home);
        return;
    }
    // Puts the handle a whole number of pitches from home; from level 4, 391 + 91 = 482, one pixel
    // short of level 5's point, and the next ShowModel outside a drag snaps it to 483.
    PlaceHandleAt(QPoint(home.x() + kLevelPitch * levels, home.y()));
    // The selection writes the new level, the drop's one write.
    if (!SelectDraggedLevel(target))
        PlaceHandleAt(home);
}

bool SensorDPI::SelectDraggedLevel(int level)
{
    // An invalid level needs no write and reports success, so the caller keeps the handle where it
    // put it.
    if (!ValidLevel(level))
        return true;
    const WriteResult result = m_levels->ChooseLevel(level);
    // NotYetRead also counts as taken, so the handle stays on the new level; any other result
    // sends it home.
    return result == WriteResult::Done || result == WriteResult::NotYetRead;
}

// --- Named slots -------------------------------------------------------------------

void SensorDPI::on_BlueButton_toggled(bool checked) { ValueButtonToggled(0, checked); }
// A click redraws from the model, so a click on a level the model did not take shows the model's
// selection again.
void SensorDPI::on_BlueButton_clicked() { ShowModel(); }
void SensorDPI::on_BrightRedButton_toggled(bool checked) { ValueButtonToggled(1, checked); }
void SensorDPI::on_BrightRedButton_clicked() { ShowModel(); }
void SensorDPI::on_RedButton_toggled(bool checked) { ValueButtonToggled(2, checked); }
void SensorDPI::on_RedButton_clicked() { ShowModel(); }
void SensorDPI::on_YellowButton_toggled(bool checked) { ValueButtonToggled(3, checked); }
void SensorDPI::on_YellowButton_clicked() { ShowModel(); }
void SensorDPI::on_GreenButton_toggled(bool checked) { ValueButtonToggled(4, checked); }
void SensorDPI::on_GreenButton_clicked() { ShowModel(); }
void SensorDPI::on_PurpleButton_toggled(bool checked) { ValueButtonToggled(5, checked); }
void SensorDPI::on_PurpleButton_clicked() { ShowModel(); }
void SensorDPI::on_LightBlueButton_toggled(bool checked) { ValueButtonToggled(6, checked); }
void SensorDPI::on_LightBlueButton_clicked() { ShowModel(); }
void SensorDPI::on_LightYellowButton_toggled(bool checked) { ValueButtonToggled(7, checked); }
void SensorDPI::on_LightYellowButton_clicked() { ShowModel(); }

void SensorDPI::on_BlueButtonA_toggled(bool checked) { MarkerToggled(0, checked); }
// A click on a marker opens the colour dialog at that level's colour; its toggle has already asked
// the model to select the level, and the colour later goes to whatever level is selected then.
void SensorDPI::on_BlueButtonA_clicked() { OpenColorDialog(0); }
void SensorDPI::on_BrightRedButtonA_toggled(bool checked) { MarkerToggled(1, checked); }
void SensorDPI::on_BrightRedButtonA_clicked() { OpenColorDialog(1); }
void SensorDPI::on_RedButtonA_toggled(bool checked) { MarkerToggled(2, checked); }
void SensorDPI::on_RedButtonA_clicked() { OpenColorDialog(2); }
void SensorDPI::on_YellowButtonA_toggled(bool checked) { MarkerToggled(3, checked); }
void SensorDPI::on_YellowButtonA_clicked() { OpenColorDialog(3); }
void SensorDPI::on_GreenButtonA_toggled(bool checked) { MarkerToggled(4, checked); }
void SensorDPI::on_GreenButtonA_clicked() { OpenColorDialog(4); }
void SensorDPI::on_PurpleButtonA_toggled(bool checked) { MarkerToggled(5, checked); }
void SensorDPI::on_PurpleButtonA_clicked() { OpenColorDialog(5); }
void SensorDPI::on_LightBlueButtonA_toggled(bool checked) { MarkerToggled(6, checked); }
void SensorDPI::on_LightBlueButtonA_clicked() { OpenColorDialog(6); }
void SensorDPI::on_LightYellowButtonA_toggled(bool checked) { MarkerToggled(7, checked); }
void SensorDPI::on_LightYellowButtonA_clicked() { OpenColorDialog(7); }
