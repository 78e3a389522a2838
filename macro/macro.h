#pragma once
// The macro editor, third of the device page's settings pages.
//
// The page is a view of the macro library (macrolibrary.h) and of the event
// model (macroitemsmodel.h). Left the list of the user's macros, the library's
// editor list (macrolistmodels.h); in the middle the events of the selected
// macro; on the right the loop mode that tells the mouse how to repeat it, and
// Save, which hands the macro to the library (it writes the file, then sends
// it to the buttons that hold it) and announces what changed once the file is
// written (SigUpDataMacro: index 0 the events, 1 the loop mode).
//
// The selected macro is the current row of the macro list. Whenever it
// changes, by a click, a right press or the keyboard, the page loads that
// macro's file, so the events shown always belong to the selected macro and
// the list's context menu acts on the macro shown. Code that sets the current
// row itself (New, Delete, Import) loads nothing.
//
// New, Rename and Delete change the macro folder first and the list only
// when the folder change worked; a name is taken while anything of that name
// is in the folder, listed or not. A macro read back from the mouse (by the
// button page) is placed after the current row; unless the shown events hold
// edits not saved yet, nothing stays selected.
//
// The event list is edited through the event menu (a key press or release
// from the single-key dialog, a delay from the delay dialog, a click of one of
// the five mouse buttons), Amend and DeleteKey. Every edit keeps the list in
// its alternating shape key, delay, key, ..., key: keys and clicks bring
// "10ms" delays with them, and a deleted key takes its delay along. The mouse
// holds at most 70 key events per macro, so the menu adds none beyond that.
//
// Recording replaces the selected macro's events with the keys typed while
// a window of the program is in front, caught by the page's own KeyCapture:
// each press and release becomes a key item, with a delay item between two
// keys that is either the measured pause or the fixed delay of `DelayTime`.
// Keys without a name are left out, a held key gives one press and one
// release, and a key still down when the recording ends (Stop, the back
// arrow, the limit) gets its release then. The capture ends once the keys
// and the releases they owe fill the mouse's 70 events (the page keeps its
// recording look until Stop). While a recording runs, the device page's navigation is
// off (SigStartRecord(0), back on with (1)), the macro list and the event
// menu are disabled, and New, Delete, Save, Amend and DeleteKey refuse with
// the "please stop" notice. SigSetMacroPage, which the device page emits on
// every way back to the device list (the back arrow, the device gone), ends a
// running recording as Stop does: the keys taken stay, with Save enabled. The
// capture goes with the page.
// Everything runs on the GUI thread.

#include "flashdatamap.h"
#include "eventlisteditor.h"
#include "macroitem.h"
#include "macrorecord.h"
#include "macrorecorder.h"

#include <QHash>
#include <QIcon>
#include <QModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class LanguageReader;
class QButtonGroup;
class MacroEditorModel;
class MacroItemsModel;
class MacroLibrary;
struct SaveResult;
class Ui_Macro;

class Macro : public QWidget
{
    Q_OBJECT
public:
    explicit Macro(QWidget *parent = nullptr);
    ~Macro() override;

    // The key vocabulary (keynames.h), as the page's own operations.
    static QStringList KeyNameToHexCode(const QString &name);
    static QString HexCodeToKeyName(const QString &code, int kind);
    static void KeyNameToEvent(const QString &name, int button, int index, MacroRecord &record);
    static QString CodeToKeyName(int usage, int kind);
    static QString MouseCodeToName(int bit);

    // The macro list's one listing of the macro folder (the argument is not used).
    void LoadMacroList(const QString &unused = QString());
    // Fills the event list and the loop controls from the selected macro's
    // file, then unblocks the loop controls' signals, which the selection
    // blocks before the load. A file without a loop line (a new macro, or
    // none at all) shows "repeat once".
    void LoadMacroEvents(const QString &unused = QString());
    // Writes the file of macro `name` whole: the loop code line, then the items.
    bool WriteMacroFile(const QString &name, int loopCode, const MacroItems &items) const;
    // Adds the event list's lines to the existing file of macro `name`, with
    // no loop line; nothing when there is no such file.
    bool AppendMacroFile(const QString &name) const;
    // Waits `ms` (a named wait) while serving events.
    static void WaitMs(int ms);
    // Creates the empty file of a new macro `name` (and its library row);
    // false, touching nothing, when anything of that name is already there.
    bool CreateMacroFile(const QString &name);

    // Append to the event list while a macro is selected: a key item, made
    // current; a delay item (ms rounded to whole milliseconds), with the item
    // before it made current.
    void AppendKeyItem(const QString &name, bool press);
    void AppendDelayItem(double ms);

    // Insert into the event list relative to the current row r, with "10ms"
    // delays that keep the list alternating; none moves the current item.
    // A key press or release: after the current key and its delay, after the
    // current delay, or at the end (alone in an empty list).
    void InsertKeyEvent(const QString &name, bool press);
    // A press and a release of a mouse button with "10ms" between them,
    // placed as InsertKeyEvent places a key.
    void InsertMouseClick(const QString &buttonName);
    // Sets the delay at the current position: the current delay, or the one
    // above the current key (inserted when there is none), which becomes
    // current. Nothing changes on the first row or without a current item.
    void InsertDelay(double ms);

    // The loop code of the checked loop box: 254, 255, 253 or the count.
    int LoopCode() const;
    // The event list as shown.
    MacroItems EventItems() const;
    // The model the event list shows.
    MacroItemsModel *EventModel() const { return events; }
    // A text of a shown event changed (an amend): the events changed. The
    // event list is a view over EventModel(), so this is called by the model's
    // text change rather than connected by name.
    void on_listWidgetKey_itemChanged(const QModelIndex &item);

    const QString &MacroCaptionPrefix() const { return macroCaptionPrefix; }
    bool EventsChanged() const;
    bool LoopChanged() const;
    // The model the macro list shows.
    MacroEditorModel *MacroListModel() const { return macros; }

    // Monotonic milliseconds; a recording measures the pauses between keys
    // with it. By default a QElapsedTimer started with the page.
    using RecordClock = MacroRecorder::Clock;
    void SetRecordClock(RecordClock clock);

public slots:
    // Neither slot is connected: the button page hands a macro read from the
    // mouse to the library itself, and the library sends a save itself.
    // A macro read from the mouse: the library takes it (MacroLibrary::FromMouse).
    void SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer);
    // Sends macro `MacroName`'s saved file (never edits not yet saved) to
    // device button `index` with the button's entry (MacroLibrary::DownloadTo).
    void SlotMacroDownLoadData(QString MacroName, int index);
    // SigSetMacroPage: the device page is left; a running recording ends as
    // Stop ends it, without its notice.
    void SlotSetMacroPage();
    void SlotChangeLanguage(int index);

    void on_Save_clicked();
    void on_NumberEdit_valueChanged(int value);
    void on_listWidgetHong_clicked(const QModelIndex &index);
    void on_listWidgetHong_customContextMenuRequested(const QPoint &pos);
    void on_NewHong_clicked();
    void CreateMewMacro();
    void on_DeleteHong_clicked();
    void DeleteMacro();
    void RenameMacro();
    // The event menu: 1 and 2 a key press or release, 3 a delay, 4 to 8 a click
    // of the left, right, middle, forward or back button. Shows its empty
    // item 0 again afterwards.
    void on_ChooseEvent_activated(int index);
    // Changes the key of the current key item or the delay of the current
    // delay item.
    void on_Amend_clicked();
    // Removes the current item together with its neighbouring key or delay;
    // a list of fewer than four items is emptied at once.
    void on_DeleteKey_clicked();
    // Start needs a selected macro; it clears the macro's events and takes
    // keys until Stop, the back arrow or the 70th key. Stop enables Save.
    void on_StartRecord_clicked();
    void on_StopRecord_clicked();
    // The capture's callback: one key press (downOrUp true) or release.
    // `aotu`, the capture's repeat flag, is not used: a press of a key that
    // is already down is the key repeating, whatever came in between.
    void UpdateCapslockTip(int keyCode, bool downOrUp, bool aotu);
    // Writes the selected macro to an exchange file of the user's choice.
    void ExPortMacro();
    // Adds a macro from an exchange file of the user's choice; see Import.
    void InPortMacro();
    // The loop group's idToggled, connected directly.
    void OnLoopModeChanged(int id, bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The page's notices sit this far left of and above the page's centre.
    static constexpr int kNoticeDx = -100;
    static constexpr int kNoticeDy = -50;
    // The five mouse-button names in the order of the event menu's items 4 to 8.
    static QStringList MouseButtonNames();

    void SetupButtonGroups();
    void ApplyListTheme();
    void ApplyComboTheme();
    void ApplyTextTheme();
    void ApplyButtonTheme();
    void SetSaveEnabled(bool enabled);
    void SelectMacro();
    void ShowLoopCode(int loopCode);
    int CurrentEventRow() const;
    void SetCurrentEventRow(int row);
    // Runs an editing rule at the event list's current row, and shows the
    // current row the rule leaves; returns whether it acted.
    bool EditEvents(const std::function<bool(EventListEditor &)> &rule);
    void OnRecordingLimit();
    void ShowPleaseStop();
    void ShowSameMacro(const QString &name);
    // The library's Import (MacroLibrary::Import) with the page's notice for
    // each refusal. An added macro becomes the current row without a load,
    // and the loop boxes show the imported loop code.
    void Import(const QByteArray &bytes);
    // Runs the name dialog in `mode` (0 new, 1 rename); empty when cancelled.
    QString AskMacroName(int mode);
    bool MacroSelected() const;
    void MarkEventsChanged();
    bool RoomForKeys(int added);
    std::optional<QString> AskKeyName();
    std::optional<int> AskDelay();
    void ChooseKeyEvent(bool press);
    void ChooseDelay();
    void ChooseMouseClick(const QString &buttonName);
    void ShowIdleLayout();
    void ShowKeyNumberLimit();
    void RefuseOverLimitMacro();
    // True while a macro is selected and the shown events or loop mode are
    // not what its file held when it was loaded or saved.
    bool HasUnsavedEdits() const;
    // The macro list's current row, -1 for none; set without loading.
    int CurrentMacroRow() const;
    void SetCurrentMacroRow(int row);
    // Rows of the macro list about to go: the current one leaves nothing selected.
    void OnMacroRowsLeaving(int first, int last);
    // The library wrote a Save's file; then the Save's outcome.
    void OnSaveWritten(const QString &name);
    void OnSaved(const QString &name, const SaveResult &result);
    void OnTakenFromMouse(const QString &name);
    // A notice with one of the page's own messages.
    void ShowMacroNotice(const QString &text);
    void RenameMouseButtonItems(const QStringList &oldNames);
    QString SelectedMacroName() const;

    Ui_Macro *ui = nullptr;
    std::unique_ptr<LanguageReader> reader;

    QString pictureDir;
    QButtonGroup *delayGroup = nullptr;
    QButtonGroup *loopGroup = nullptr;
    QString buttonColorRgb;
    MacroLibrary *library = nullptr;
    MacroEditorModel *macros = nullptr;
    // Set while the page sets the current row itself: nothing is loaded.
    bool quietSelection = false;
    // Saves handed to the library, by macro: what they wrote and what they announce.
    struct SaveInFlight {
        MacroItems items;
        int loopCode = 0;
        bool announceEvents = false;
        bool announceLoop = false;
    };
    QHash<QString, SaveInFlight> savesInFlight;

    // Context-menu texts of the macro list and the button page's caption prefix.
    QString exportMenuText;
    QString renameMenuText;
    QString deleteMenuText;
    QString newMenuText;
    QString importMenuText;
    QString macroCaptionPrefix;
    // Notices: Save could not write the file, Delete could not remove it; an
    // import file that cannot be read.
    QString saveFailText;
    QString deleteFailText = QStringLiteral("The macro file could not be deleted");
    QString createFailText =
        QStringLiteral("The macro \u201c%1\u201d could not be created: its file could not be made in the macro folder");
    QString renameFailText = QStringLiteral(
        "The macro could not be renamed to \u201c%1\u201d: its file could not be moved to that name");
    QString importFailText;
    QString notAssignableText;

    MacroItemsModel *events = nullptr;
    // Recording: the key capture and the keys it takes.
    MacroRecorder recorder;
};
