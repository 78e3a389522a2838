#pragma once
// The button assignment page, first of the device page's four settings pages.
//
// Six rows stand for the mouse's buttons 0-5; the function list
// (`stackedWidget`) and the detail lists (`stackedWidget_2`) offer what a row
// can be given. The page is composed of parts and only builds and wires them;
// its slots hand each event to the part that owns it:
// - RowList: the rows and markers, their captions, and what a row is given,
//   sent through the model (ButtonAssignments, what each device button
//   holds; captions, the left-button guard and the rows of a macro come from
//   it, never from the texts the rows show);
// - FunctionLists: the two lists, what each of their buttons gives a row (one
//   table, button -> Function), the dialogs of the fire key and the key
//   combination, and the macro list's choices and the editor's deletions;
// - MacroPanel: the macro list over the macro library's files;
// - ProfileAndFileActions: the whole mouse (profiles, reset, settings file
//   export and import);
// - PageRefresh: the fills from the image signals (g_ButtonRefreshing for
//   their duration, g_ButtonFilled after a read, the sleep time handed on to
//   the settings page);
// - PageTexts: the texts of the language file; PageLook its style sheets.
// A saved macro is sent by the library (macrolibrary.h), which looks its rows
// up in the mouse's image; so are the changes of a macro that the shown
// profile still owes. The rows show every change the mouse took, whoever
// sent it, as it takes it.
//
// The form's widgets are connected by the constructor, not by object name.
// The on_<object>_clicked slots stay as the public names of what a click does.

#include "buttonassignments.h"
#include "buttonfunction.h"
#include "devicestate.h"
#include "flashdatamap.h"
#include "profileandfileactions.h"
#include "macrorecord.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>
#include <optional>

class FunctionLists;
class PageRefresh;
class PageTexts;
class QAbstractButton;
class QButtonGroup;
class QToolButton;
class MacroPanel;
class RowList;
class Ui_Buttoninterface;

class Buttoninterface : public QWidget
{
    Q_OBJECT
public:
    // Row r (0-5) stands for device button kRowDeviceButtons[r]: rows 4 and 5
    // carry buttons 4 and 3.
    static constexpr int kRows = ButtonAssignments::kRows;
    static constexpr const int (&kRowDeviceButtons)[kRows] = ButtonAssignments::kRowDeviceButtons;

    explicit Buttoninterface(QWidget *parent = nullptr);
    ~Buttoninterface() override;

    // The mouse picture the page shows (its largest), for decoding ahead of
    // the page (PictureCache::Prefetch).
    static QString MousePicturePath();

    // The device button of the first checked row (rows tested top to
    // bottom), or -1 when no row is selected.
    int SelectedDeviceButton() const;
    // The row button that stands for `button`, or null outside 0-5.
    QToolButton *RowOfDeviceButton(int button) const;
    // The 17 buttons of the function list, top to bottom.
    QList<QToolButton *> FunctionListButtons() const;

    // The settings image whose functions the rows show (see the model).
    std::optional<FlashDataMap> ShownImage() const;
    // Captions the row of device button `button` (0-5) with the function of
    // the entry (type, param1, param2) and the records of `image`; entries
    // without a caption leave the row as it is. A macro entry also hands the
    // device's record to the macro library, which writes the macro's file
    // from it when its name is a safe file name; for a macro saved but not
    // yet on the mouse the saved file is sent to the button instead, once the
    // fill is over.
    void ShowButtonFunction(int button, int type, int param1, int param2, const FlashDataMap &image);

    // Clears every highlight of the detail lists (the macro list included).
    void UncheckFunctionButtons();
    // What the rows show: the entries and records of the device's buttons.
    const ButtonAssignments &Assignments() const { return Model; }
    // The function a button of the function or detail lists gives a row
    // (fire key and DPI lock with the values they take when chosen now).
    std::optional<Function> FunctionOfButton(const QAbstractButton *button) const;

    // Writes a combination to device button 0-5 and captions its row; the
    // function list stays open.
    void WriteKeyCombination(int button, const QString &text);
    // Writes the media key whose usage has the low byte `code` to device
    // button 0-5 and captions its row; any other code or button does nothing.
    void WriteMediaKey(int button, int code);

    // The DPI-lock codes of the current model's sensor with the page's
    // definitions (dpilockcoding.h).
    int DpiValueToCode(int value) const;
    int DpiCodeToValue(int code) const;

    // Writes the settings file of `DataMap` for the current model, whole or
    // not at all (see settingsfile.h); false when it could not be written.
    bool ExportSettings(const QString &path, const FlashDataMap &DataMap) const
    {
        return ProfileAndFileActions::ExportSettings(path, DataMap);
    }

    // Macros. The macro list shows the macro folder's files; it is the widget
    // of the macro list's scroll area.
    void BuildMacroPanel();
    using MacroBuild = ButtonAssignments::MacroBuild;
    // The device record of macro `name` from its file, and the file's loop
    // code; both are set only when the result is Built.
    MacroBuild BuildMacroRecord(const QString &name, MacroRecord *record, int *loopCode = nullptr) const;

    // The open model's sensor name and the numeric definitions of its sensor
    // description, in file order, as the device state holds them; the
    // DPI-lock codes follow them.
    const SensorTextAccessor &SensorName = g_SensorName;
    const SensorNamesAccessor &DefineNames = g_SensorDefineNames;
    const SensorNumbersAccessor &DefineValues = g_SensorDefineValues;
    // The page's picture folder, ending in a separator.
    QString PictureDir;
    // The theme's button text colour as "r,g,b".
    QString ButtonColor;
    // Caption prefix of macro rows and item prefix of the profile box.
    QString MacroPrefix;
    QString ConfigPrefix;
    QButtonGroup *RowGroup = nullptr;       // the six rows
    QButtonGroup *FunctionGroup = nullptr;  // the 17 buttons of the function list
    QButtonGroup *DetailGroup = nullptr;    // the buttons of the detail lists
    // The fire key's interval and count until the fire-key dialog is first
    // accepted: the dialog's own defaults.
    int FireInterval = 10;
    int FireCount = 3;
    ::MacroPanel *MacroPanel = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

public slots:
    // Row selectors: open the lists at the row's current function.
    void on_StartPause_clicked();
    void on_FireKey_clicked();
    void on_TopMusic_clicked();
    void on_RightKey_clicked();
    void on_BackKey_clicked();
    void on_BackMusic_clicked();
    // Functions of the function list.
    void on_LeftKey_3_clicked(bool checked);
    void on_RightKey_3_clicked(bool checked);
    void on_MidKey_clicked(bool checked);
    void on_BackKey_2_clicked(bool checked);
    void on_ForWardKey_clicked(bool checked);
    void on_DPI_2_clicked(bool checked);
    void on_DPI_3_clicked(bool checked);
    void on_DPI_5_clicked(bool checked);
    // Key combination: asks for the keys with the key-combination dialog.
    void on_DPI_8_clicked();
    // Fire key. A press runs both, in this order: the writer acts only for a
    // double click (checked), the second opens the fire-key dialog, which
    // calls the writer itself when it is confirmed.
    void on_DPI_6_clicked(bool checked);
    void on_DPI_6_clicked();
    // A function chosen for the selected row: written, and on success (or
    // held until the mouse's settings are read) shown on the row and kept in
    // the model; the lists close. A function of the function list first
    // clears the highlights of the detail lists.
    void OnFunctionChosen(const Function &function);
    // Tilt, lighting and DPI functions of the detail lists.
    void on_VolumeUp_2_clicked(bool checked);
    void on_VolumeDown_2_clicked(bool checked);
    void on_VolumeUp_4_clicked(bool checked);
    void on_VolumeUp_5_clicked(bool checked);
    void on_VolumeUp_6_clicked(bool checked);
    void on_VolumeUp_7_clicked(bool checked);
    void on_VolumeUp_8_clicked(bool checked);
    void on_VolumeUp_9_clicked(bool checked);
    void on_VolumeUp_10_clicked(bool checked);
    // Media keys.
    void on_Player_clicked(bool checked);
    void on_StartPause_2_clicked(bool checked);
    void on_BackMusic_2_clicked(bool checked);
    void on_TopMusic_2_clicked(bool checked);
    void on_Mute_clicked(bool checked);
    void on_VolumeUp_clicked(bool checked);
    void on_VolumeDown_clicked(bool checked);
    void on_VolumeDown_4_clicked(bool checked);
    void on_VolumeDown_5_clicked(bool checked);
    void on_VolumeDown_6_clicked(bool checked);
    void on_VolumeDown_3_clicked(bool checked);
    void on_VolumeDown_8_clicked(bool checked);
    void on_VolumeDown_9_clicked(bool checked);
    void on_VolumeDown_7_clicked(bool checked);
    void on_VolumeDown_10_clicked(bool checked);
    void on_VolumeDown_12_clicked(bool checked);
    void on_VolumeDown_13_clicked(bool checked);
    void on_VolumeDown_11_clicked(bool checked);
    // DPI lock at 100 to 1200.
    void on_VolumeUp_11_clicked(bool checked);
    void on_VolumeUp_12_clicked(bool checked);
    void on_VolumeUp_13_clicked(bool checked);
    void on_VolumeUp_16_clicked(bool checked);
    void on_VolumeUp_15_clicked(bool checked);
    void on_VolumeUp_19_clicked(bool checked);
    void on_VolumeUp_20_clicked(bool checked);
    void on_VolumeUp_22_clicked(bool checked);
    void on_VolumeUp_18_clicked(bool checked);
    void on_VolumeUp_24_clicked(bool checked);
    void on_VolumeUp_23_clicked(bool checked);
    void on_VolumeUp_21_clicked(bool checked);
    // Detail-list openers.
    void on_DPI_11_clicked();
    // The macro list, or the notice that no macro exists.
    void on_DPI_10_clicked();
    void on_DPI_9_clicked();
    void on_DPI_7_clicked();
    void on_DPI_12_clicked();
    void on_DPI_4_clicked();
    void SlotAddMacroButton();
    // Marker buttons on the mouse picture: select row 1 to 6.
    void on_Number1_clicked();
    void on_Number2_clicked();
    void on_Number3_clicked();
    void on_Number4_clicked();
    void on_Number5_clicked();
    void on_Number6_clicked();
    // SigUpDataLightUIButton (blocking queued): a whole image read from the
    // mouse or taken from the cache.
    void SlotUpDataButtonUIButton(FlashDataMap DataMap);
    // SigUpDataConfigUI (blocking queued): the mouse's profiles. ToTalItem
    // above 0 lists that many with SelectIndex current, 0 one item, below 0
    // none; the box is enabled with ItemEnable.
    void SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable);
    // SigUpDataButtonUIC: an imported settings file or the cached image that
    // the wait popup applied.
    void SlotUpDataButtonUIB(FlashDataMap DataMap);
    // SigDeleteMacroButton (`MacroName`: the editor's caption prefix and the
    // macro's name): the macro library has sent the delete to the shown
    // profile; no row stays selected, the lists close and the rows show what
    // their buttons hold.
    void SlotDeleteMacroButton(QString MacroName);
    // Nothing connects the hub's SigUpDataMacro here: the macro library sends
    // each save itself (MacroLibrary::Save), to every profile of the mouse.
    // Called, the slot has the library send the saved file again: index 0
    // (events) after the wait, 1 (loop mode) at once, any other nothing.
    void SlotUpDataMacro(QString MacroName, int index);
    // SigMacroRename: the macro library has sent the rename to the shown
    // profile; the rows show what their buttons hold.
    void SlotMacroRename(QString OldName, QString NewName);
    // SigFormReset (blocking queued): the device is offline and no cached image exists.
    void SlotFormResetButton();
    // SigMouseIndex: the mouse picture is set again (there is one picture).
    void SlotMouseIndex(int index);
    void on_DPI_13_clicked();
    // Wheel up and down.
    void on_VolumeUp_14_clicked(bool checked);
    void on_VolumeDown_14_clicked(bool checked);
    // A macro chosen on the macro list: gives the selected row that macro.
    void AssignMacro(const QString &name);
    // Loads the texts of language `index` (PageTexts::Load).
    void SlotChangeLanguage(int index);
    // The whole mouse: its profile, the reset to its factory settings and the
    // import of a settings file. A profile chosen while the mouse is away
    // goes back to the one shown before.
    void on_ProjectChoose_activated(int index);
    void on_Reset_clicked();
    void on_OutputData_clicked();
    void on_ImportData_clicked();

private:
    // The parts, built and wired by the constructor.
    void BuildParts();
    void ConnectForm();
    void ConnectHub();

    Ui_Buttoninterface *ui;
    ButtonAssignments Model;
    RowList *TheRows = nullptr;
    FunctionLists *Lists = nullptr;
    ProfileAndFileActions *WholeMouse = nullptr;
    PageRefresh *Refresh = nullptr;
    PageTexts *Texts = nullptr;
};
