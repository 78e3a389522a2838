#include "macro.h"

#include "ui_macro.h"

#include "configini.h"
#include "eventwait.h"
#include "devicestate.h"
#include "exportdialog.h"
#include "globals.h"
#include "keylabels.h"
#include "keynames.h"
#include "languagereader.h"
#include "macroexport.h"
#include "macrofile.h"
#include "macroitemsmodel.h"
#include "macrolibrary.h"
#include "macrofoldernotice.h"
#include "macrolistmodels.h"
#include "notices.h"
#include "paneltheme.h"
#include "postmsg.h"
#include "questiondialog.h"
#include "wheelguard.h"
#include "wholefile.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QCursor>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <utility>

namespace {

// SigUpDataMacro index: the events, or the loop mode, changed.
constexpr int kEventsChangedIndex = 0;
constexpr int kLoopChangedIndex = 1;

// Loop codes of the three repeat modes; counts run from 1 to 250.
constexpr int kLoopUntil = 253;
constexpr int kLoopUntilRelease = 254;
constexpr int kLoopUntilClick = 255;
constexpr int kMinLoopCount = 1;
constexpr int kMaxLoopCount = 250;

// The file dialogs of export and import.
const char kExportCaption[] = "FileSave";
const char kImportCaption[] = "SelectFile";
const char kExchangeFilter[] = "File(*.ini)";
const char kExchangeSuffix[] = "ini";

// Import places its SameMacro notice by this size, not the notice's own.
const QSize kImportNoticeSize(300, 110);

// Modes of the name dialog.
constexpr int kNameForNewMacro = 0;
constexpr int kNameForRename = 1;

}  // namespace

Macro::Macro(QWidget *parent)
    : QWidget(parent), ui(new Ui_Macro()),
      recorder([this](int virtualKey, bool down, bool repeat) { UpdateCapslockTip(virtualKey, down, repeat); },
               MacroRecorder::Sink{
                   [this](const QString &name, bool press) { AppendKeyItem(name, press); },
                   [this](double ms) { AppendDelayItem(ms); },
                   [this]() -> std::optional<int> {
                       if (ui->AutoInsertDelay->isChecked())
                           return std::nullopt;
                       return ui->DelayTime->value();
                   },
                   [this] { OnRecordingLimit(); },
               })
{
    ui->setupUi(this);
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigChangeLanguage, this, &Macro::SlotChangeLanguage);

    pictureDir = PanelTheme::PictureDir(QStringLiteral("Macro"));
    events = new MacroItemsModel(this);
    events->SetIcons(QIcon(pictureDir + QStringLiteral("MacroDown.png")),
                     QIcon(pictureDir + QStringLiteral("MacroUp.png")),
                     QIcon(pictureDir + QStringLiteral("MacroTime.png")));
    // The list shows each key as the keyboard layout in use labels it.
    events->SetKeyLabels([] {
        return [labels = KeyLabels::Current()](const QString &name) { return labels.Shown(name); };
    });
    ui->listWidgetKey->setModel(events);
    connect(events, &MacroItemsModel::ItemTextChanged, this, [this] { on_listWidgetKey_itemChanged(QModelIndex()); });

    connect(hub, &PostMsg::SigSetMacroPage, this, &Macro::SlotSetMacroPage);

    library = MacroLibrary::Instance();
    macros = new MacroEditorModel(library, this);
    // Before the view's own handlers: a current row that goes leaves nothing
    // selected, rather than handing the selection (and a load) to a neighbour.
    connect(macros, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { OnMacroRowsLeaving(first, last); });
    ui->listWidgetHong->setModel(macros);
    connect(ui->listWidgetHong->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!quietSelection && current.isValid())
                    SelectMacro();
            });
    connect(library, &MacroLibrary::Written, this, &Macro::OnSaveWritten);
    connect(library, &MacroLibrary::Saved, this, &Macro::OnSaved);
    connect(library, &MacroLibrary::TakenFromMouse, this, &Macro::OnTakenFromMouse);
    // A mouse's copy kept as a macro of the user's before it was replaced.
    connect(library, &MacroLibrary::KeptAsMacro, this, [this](const QString &name) { macros->Add(name); });
    // While the shown macro holds edits not saved yet, no look at the mouse changes its file.
    library->SetEditedMacro(this, [this] { return HasUnsavedEdits() ? SelectedMacroName() : QString(); });

    ApplyListTheme();
    LoadMacroList();
    SetupButtonGroups();
    ApplyComboTheme();

    ui->StopRecord->hide();
    ui->AutoInsertDelay->setChecked(true);
    buttonColorRgb = ConfigIni::GetInstance()->ColorTriple(QStringLiteral("Option"), QStringLiteral("ButtonColor"));

    connect(loopGroup, &QButtonGroup::idToggled, this, &Macro::OnLoopModeChanged, Qt::DirectConnection);
    SetSaveEnabled(false);
    ApplyTextTheme();
    ApplyButtonTheme();
    SlotChangeLanguage(CurrentLanguageIndex());
    WheelGuard::InstallOn(this);
    WheelGuard::MarkAsMenu(ui->ChooseEvent);
}

Macro::~Macro()
{
    // A recording ends with the page: nothing else would clear the flag that
    // keeps the main window from taking keys.
    if (recorder.Stop(MacroRecorder::HeldKeys::Forget))
        g_MacroRecording = 0;
    delete ui;
    ui = nullptr;
}

// ---- key vocabulary -------------------------------------------------------------------

QStringList Macro::KeyNameToHexCode(const QString &name)
{
    return KeyNames::KeyNameToHexCode(name);
}

QString Macro::HexCodeToKeyName(const QString &code, int kind)
{
    return KeyNames::HexCodeToKeyName(code, kind);
}

void Macro::KeyNameToEvent(const QString &name, int button, int index, MacroRecord &record)
{
    Q_UNUSED(button);
    KeyNames::KeyNameToEvent(name, index, record);
}

QString Macro::CodeToKeyName(int usage, int kind)
{
    return KeyNames::CodeToKeyName(usage, kind);
}

QString Macro::MouseCodeToName(int bit)
{
    return KeyNames::MouseCodeToName(bit);
}

// ---- construction ---------------------------------------------------------------------

void Macro::SetupButtonGroups()
{
    delayGroup = new QButtonGroup(this);
    delayGroup->setExclusive(true);
    delayGroup->addButton(ui->AutoInsertDelay);
    delayGroup->addButton(ui->DefaultDelay);

    loopGroup = new QButtonGroup(this);
    loopGroup->setExclusive(true);
    loopGroup->addButton(ui->ReUntilLoose);
    loopGroup->addButton(ui->ReUntilClick);
    loopGroup->addButton(ui->ReNumber);
    loopGroup->addButton(ui->ReUntil);
}

// ---- macro list and selection ------------------------------------------------------------

void Macro::LoadMacroList(const QString &unused)
{
    Q_UNUSED(unused);
    macros->List();
}

void Macro::on_listWidgetHong_clicked(const QModelIndex &index)
{
    Q_UNUSED(index);
    SelectMacro();
}

int Macro::CurrentMacroRow() const
{
    const QModelIndex current = ui->listWidgetHong->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Macro::SetCurrentMacroRow(int row)
{
    const QScopedValueRollback<bool> quiet(quietSelection, true);
    ui->listWidgetHong->setCurrentIndex(row >= 0 ? macros->index(row, 0) : QModelIndex());
}

void Macro::OnMacroRowsLeaving(int first, int last)
{
    const int current = CurrentMacroRow();
    if (current < first || current > last)
        return;
    SetCurrentMacroRow(-1);
    events->Clear();
    events->Unload();
    library->EditMayHaveEnded();
}

void Macro::SelectMacro()
{
    SetSaveEnabled(false);
    events->Clear();
    loopGroup->blockSignals(true);
    ui->NumberEdit->blockSignals(true);
    LoadMacroEvents();
}

QString Macro::SelectedMacroName() const
{
    return ui->listWidgetHong->currentIndex().data().toString();
}

void Macro::LoadMacroEvents(const QString &unused)
{
    Q_UNUSED(unused);
    if (MacroSelected()) {
        const MacroFile::Loaded loaded = MacroFile::Load(library->PathOf(SelectedMacroName()));
        ShowLoopCode(loaded.loopCode);
        events->Load(loaded.items, LoopCode());
        if (loaded.result == MacroFile::LoadResult::OverLimit)
            RefuseOverLimitMacro();
    }
    loopGroup->blockSignals(false);
    ui->NumberEdit->blockSignals(false);
}

// A file over the record's limits is not shown: with nothing selected, no
// Save can replace it by an empty list.
void Macro::RefuseOverLimitMacro()
{
    SetCurrentMacroRow(-1);
    events->Unload();
    QMetaObject::invokeMethod(this, [this] { ShowKeyNumberLimit(); }, Qt::QueuedConnection);
}

void Macro::ShowLoopCode(int loopCode)
{
    switch (loopCode) {
    case kLoopUntilRelease:
        ui->ReUntilLoose->setChecked(true);
        return;
    case kLoopUntilClick:
        ui->ReUntilClick->setChecked(true);
        return;
    case kLoopUntil:
        ui->ReUntil->setChecked(true);
        return;
    default:
        break;
    }
    const bool isCount = loopCode >= kMinLoopCount && loopCode <= kMaxLoopCount;
    ui->ReNumber->setChecked(true);
    ui->NumberEdit->setValue(isCount ? loopCode : kMinLoopCount);
}

int Macro::LoopCode() const
{
    if (ui->ReUntilLoose->isChecked())
        return kLoopUntilRelease;
    if (ui->ReUntilClick->isChecked())
        return kLoopUntilClick;
    if (ui->ReUntil->isChecked())
        return kLoopUntil;
    return ui->NumberEdit->value();
}

// ---- new, rename, delete and the context menu ---------------------------------------------

bool Macro::CreateMacroFile(const QString &name)
{
    return library->Create(name);
}

QString Macro::AskMacroName(int mode)
{
    QuestionDialog dialog;
    dialog.SetLabelMode(mode);
    PlaceOnOpener(&dialog, this, kNoticeDx, kNoticeDy);
    dialog.exec();
    return dialog.resultText;
}

void Macro::on_NewHong_clicked()
{
    if (g_MacroRecording) {
        ShowPleaseStop();
        return;
    }
    if (MacroFolderNotice::ShownFor(library->Folder(), this, kNoticeDx, kNoticeDy))
        return;
    const QString name = AskMacroName(kNameForNewMacro);
    if (name.isEmpty())
        return;
    if (library->IsNameTaken(name)) {
        ShowSameMacro(name);
        return;
    }
    if (!CreateMacroFile(name)) {
        ShowMacroNotice(createFailText.arg(name));
        return;
    }
    macros->Add(name);
    SetCurrentMacroRow(macros->RowOfFile(MacroLibrary::FileNameOf(name)));
    events->Load({}, kMinLoopCount);
    // A new macro repeats once; a changed loop box or count marks the change.
    ui->ReNumber->setChecked(true);
    ui->NumberEdit->setValue(kMinLoopCount);
}

void Macro::CreateMewMacro()
{
    on_NewHong_clicked();
}

void Macro::on_DeleteHong_clicked()
{
    if (g_MacroRecording) {
        ShowPleaseStop();
        return;
    }
    if (MacroFolderNotice::ShownFor(library->Folder(), this, kNoticeDx, kNoticeDy))
        return;
    if (!MacroSelected())
        return;
    // The macro asked about is the one deleted: a read of the mouse while
    // the question is open may take the list's selection away.
    const QString name = SelectedMacroName();
    const QString file = ui->listWidgetHong->currentIndex().data(MacroLibrary::FileNameRole).toString();
    DeleteConfirm confirm;
    PlaceOnOpener(&confirm, this, kNoticeDx, kNoticeDy);
    confirm.exec();
    if (!confirm.accepted() || macros->RowOfFile(file) < 0)
        return;

    if (!library->Remove(name)) {
        ShowMacroNotice(deleteFailText);
        return;
    }
    PostMsg::GetInstance()->EmitDeleteMacroButton(macroCaptionPrefix + name);
    // A row whose file is not the macro's own file (one listed under its
    // whole name) goes from the list all the same; one the library lists
    // again (a file that came back meanwhile) stays.
    if (library->RowOfFile(file) < 0)
        macros->Forget(macros->RowOfFile(file));
    SetCurrentMacroRow(-1);
    events->Clear();
    events->Unload();
}

void Macro::DeleteMacro()
{
    on_DeleteHong_clicked();
}

// The file moves first; the item and the button page follow only when it
// moved, so no caption ever names a file that is not there.
void Macro::RenameMacro()
{
    if (MacroFolderNotice::ShownFor(library->Folder(), this, kNoticeDx, kNoticeDy) || !MacroSelected())
        return;
    const QString oldName = SelectedMacroName();
    const QString newName = AskMacroName(kNameForRename);
    if (newName.isEmpty())
        return;
    if (library->IsNameTaken(newName)) {
        ShowSameMacro(newName);
        return;
    }
    if (!library->Rename(oldName, newName)) {
        ShowMacroNotice(renameFailText.arg(newName));
        return;
    }
    PostMsg::GetInstance()->EmitMacroRename(oldName, newName);
}

void Macro::on_listWidgetHong_customContextMenuRequested(const QPoint &pos)
{
    if (MacroFolderNotice::ShownFor(library->Folder(), this, kNoticeDx, kNoticeDy))
        return;
    QMenu menu;
    if (ui->listWidgetHong->indexAt(pos).isValid()) {
        connect(menu.addAction(exportMenuText), &QAction::triggered, this, &Macro::ExPortMacro);
        connect(menu.addAction(renameMenuText), &QAction::triggered, this, &Macro::RenameMacro);
        connect(menu.addAction(deleteMenuText), &QAction::triggered, this, &Macro::DeleteMacro);
        // With many macros the list has no empty place left to offer it.
        connect(menu.addAction(importMenuText), &QAction::triggered, this, &Macro::InPortMacro);
    } else {
        connect(menu.addAction(newMenuText), &QAction::triggered, this, &Macro::CreateMewMacro);
        connect(menu.addAction(importMenuText), &QAction::triggered, this, &Macro::InPortMacro);
    }
    menu.exec(QCursor::pos());
}

// ---- export and import -------------------------------------------------------------------

void Macro::ExPortMacro()
{
    if (!MacroSelected())
        return;
    const QString path =
        ExportDialog::AskPath(this, QString::fromLatin1(kExportCaption), QString::fromLatin1(kExchangeFilter),
                              QString::fromLatin1(kExchangeSuffix));
    if (path.isEmpty())
        return;
    const QByteArray content =
        MacroExport::Encode(SelectedMacroName(), LoopCode(), events->Items(),
                            {events->PressIcon(), events->ReleaseIcon(), events->DelayIcon()});
    if (!WholeFile::Write(path, content)) {
        InportFail notice;
        notice.ShowWriteFailText();
        PlaceOnOpener(&notice, this, kNoticeDx, kNoticeDy);
        notice.exec();
    }
}

void Macro::InPortMacro()
{
    if (MacroFolderNotice::ShownFor(library->Folder(), this, kNoticeDx, kNoticeDy))
        return;
    const QString path = QFileDialog::getOpenFileName(this, QString::fromLatin1(kImportCaption), QDir::homePath(),
                                                      QString::fromLatin1(kExchangeFilter));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (!WholeFile::Read(path, &bytes, MacroExport::kMaxFileBytes)) {
        ShowMacroNotice(importFailText);
        return;
    }
    Import(bytes);
}

void Macro::Import(const QByteArray &bytes)
{
    QString name;
    switch (library->Import(bytes, &name)) {
    case ImportResult::Added:
        break;
    case ImportResult::Unreadable:
        ShowMacroNotice(importFailText);
        return;
    case ImportResult::NameRefused:
        QuestionDialog::ShowNameRefused(this);
        return;
    case ImportResult::NameTaken: {
        SameMacro notice;
        const QRect page(mapToGlobal(QPoint(0, 0)), size());
        notice.move(NoticePosition(page, kImportNoticeSize, kNoticeDx, kNoticeDy));
        notice.exec();
        return;
    }
    case ImportResult::OverLimit:
        ShowKeyNumberLimit();
        return;
    case ImportResult::WriteFailed:
        ShowMacroNotice(saveFailText);
        return;
    }
    macros->Add(name);
    SetCurrentMacroRow(macros->RowOfFile(MacroLibrary::FileNameOf(name)));
    const MacroFile::Loaded loaded = MacroFile::Load(library->PathOf(name));
    {
        const QSignalBlocker loopBlocker(loopGroup);
        const QSignalBlocker countBlocker(ui->NumberEdit);
        ShowLoopCode(loaded.loopCode);
    }
    events->Load(loaded.items, LoopCode());
    SetSaveEnabled(false);
}

// ---- change flags and Save -----------------------------------------------------------------

bool Macro::MacroSelected() const
{
    return CurrentMacroRow() >= 0;
}

void Macro::MarkEventsChanged()
{
    events->MarkEventsChanged();
    SetSaveEnabled(true);
}

bool Macro::EventsChanged() const
{
    return events->EventsChanged();
}

bool Macro::LoopChanged() const
{
    return events->LoopChanged();
}

void Macro::OnLoopModeChanged(int id, bool checked)
{
    Q_UNUSED(id);
    Q_UNUSED(checked);
    events->MarkLoopChanged();
    SetSaveEnabled(true);
}

void Macro::on_NumberEdit_valueChanged(int value)
{
    Q_UNUSED(value);
    events->MarkLoopChanged();
    SetSaveEnabled(true);
}

void Macro::on_listWidgetKey_itemChanged(const QModelIndex &item)
{
    Q_UNUSED(item);
    MarkEventsChanged();
}

bool Macro::WriteMacroFile(const QString &name, int loopCode, const MacroItems &items) const
{
    const QString path = library->PathOf(name);
    return !path.isEmpty() && MacroFile::Write(path, loopCode, items);
}

void Macro::WaitMs(int ms)
{
    WaitProcessingEvents(ms);
}

// Save works on the macro selected when it is clicked: its name, loop code and
// events are taken at once and handed to the library, which writes them after
// its short wait (a macro deleted meanwhile is not written again) and then
// sends them. The change flags are taken with them: announced once the file
// is written, set again when it could not be.
void Macro::on_Save_clicked()
{
    if (g_MacroRecording) {
        ShowPleaseStop();
        return;
    }
    // Save stays offered: the edits are kept for a folder the program can use.
    if (MacroFolderNotice::ShownFor(library->Folder(), this, kNoticeDx, kNoticeDy))
        return;
    SetSaveEnabled(false);
    if (!MacroSelected())
        return;
    const QString name = SelectedMacroName();
    SaveInFlight &save = savesInFlight[name];
    save.items = EventItems();
    save.loopCode = LoopCode();
    const MacroItemsModel::Changes taken = events->TakeChanges();
    save.announceEvents = save.announceEvents || taken.events;
    save.announceLoop = save.announceLoop || taken.loop;
    library->Save(name, save.items, save.loopCode);
}

void Macro::OnSaveWritten(const QString &name)
{
    const auto save = savesInFlight.find(name);
    if (save == savesInFlight.end())
        return;
    if (SelectedMacroName() == name) {
        events->MarkSaved(save->items, save->loopCode);
        library->EditMayHaveEnded();
    }
    PostMsg *hub = PostMsg::GetInstance();
    if (std::exchange(save->announceEvents, false))
        hub->EmitUpDataMacro(name, kEventsChangedIndex);
    if (std::exchange(save->announceLoop, false))
        hub->EmitUpDataMacro(name, kLoopChangedIndex);
}

void Macro::OnSaved(const QString &name, const SaveResult &result)
{
    const auto save = savesInFlight.find(name);
    if (save == savesInFlight.end())
        return;
    const MacroItemsModel::Changes unannounced{save->announceEvents, save->announceLoop};
    savesInFlight.erase(save);
    if (result.gone) {
        events->RestoreChanges(unannounced);
    } else if (!result.written) {
        events->RestoreChanges(unannounced);
        SetSaveEnabled(true);
        ShowMacroNotice(saveFailText);
    } else if (result.overLimit) {
        ShowKeyNumberLimit();
    }
}

void Macro::ShowPleaseStop()
{
    ExeIsRun notice;
    notice.ShowPleaseStopText();
    PlaceOnOpener(&notice, this, kNoticeDx, kNoticeDy);
    notice.exec();
}

void Macro::ShowMacroNotice(const QString &text)
{
    UpDateWarning notice;
    notice.SetLabelText(text);
    PlaceOnOpener(&notice, this, kNoticeDx, kNoticeDy);
    notice.exec();
}

// The macro of that name is shown before the notice says it is there (a
// file put in the folder by hand is listed by the library, not yet here).
void Macro::ShowSameMacro(const QString &name)
{
    macros->Add(name);
    SameMacro notice;
    PlaceOnOpener(&notice, this, kNoticeDx, kNoticeDy);
    notice.exec();
}

// ---- device record (download and upload) ------------------------------------------------

void Macro::SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer)
{
    library->FromMouse(DataMap, KeyNumer);
}

// The library has written (or found) the file of a macro read from the
// mouse: it is listed after the current row. The shown list stays as it is
// while it holds edits not saved yet; otherwise nothing is selected and the
// list is empty, as after any upload.
void Macro::OnTakenFromMouse(const QString &name)
{
    macros->Add(name, CurrentMacroRow());
    if (HasUnsavedEdits())
        return;
    SetCurrentMacroRow(-1);
    events->Clear();
    events->Unload();
}

bool Macro::HasUnsavedEdits() const
{
    return MacroSelected() && events->DiffersFromSaved(LoopCode());
}

bool Macro::AppendMacroFile(const QString &name) const
{
    const QString path = library->PathOf(name);
    return !path.isEmpty() && MacroFile::Append(path, EventItems());
}

void Macro::SlotMacroDownLoadData(QString MacroName, int index)
{
    library->DownloadTo(MacroName.remove(QChar(0)), index);
}

// ---- events of the page ------------------------------------------------------------------

void Macro::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Macro::mousePressEvent(QMouseEvent *event)
{
    const QPoint onFrame = ui->MacroPage->mapFrom(this, event->pos());
    if (!ui->DelayTime->geometry().contains(onFrame) && !ui->NumberEdit->geometry().contains(onFrame)) {
        ui->DelayTime->clearFocus();
        ui->NumberEdit->clearFocus();
        setFocus(Qt::OtherFocusReason);
    }
    QWidget::mousePressEvent(event);
}
