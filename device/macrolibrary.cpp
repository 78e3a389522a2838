#include "macrolibrary.h"

#include "buttonassignments.h"
#include "connection.h"
#include "eventlisteditor.h"
#include "foldernames.h"
#include "devicestate.h"
#include "globals.h"
#include "macroexport.h"
#include "macrofile.h"
#include "macromarks.h"
#include "waits.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

using Change = MacroMarks::Change;
const char kIniSuffix[] = ".ini";
constexpr int kMacroFunction = 6;
// Past this many vanished files a relisting starts the rows afresh rather
// than taking them out one stretch at a time.
constexpr int kRemovalsBeforeReset = 64;

// The name the mouse's record of a macro carries: its bytes up to the first zero byte.
QString StoredName(const uint8_t *record)
{
    return ReadMacroRecord(LoadRecord(record)).name;
}

// The buttons the button page shows are the ones a macro is sent to.
constexpr int kShownButtons = 6;

// How many profiles the mouse said it has; a mouse that names none has one.
int ProfileCount()
{
    return std::max(DeviceState::Instance()->Profiles().total, 1);
}

bool IsStateImage(const FlashDataMap &image)
{
    const FlashDataMap state = ReadImage();
    return std::memcmp(&image, &state, sizeof image) == 0;
}

}  // namespace

bool SaveResult::AllDone() const
{
    return std::all_of(rows.begin(), rows.end(), [](const Row &row) { return row.result == WriteResult::Done; });
}

struct MacroLibrary::PendingSave {
    MacroItems items;
    int loopCode = 0;
    // Changes written in this burst of saves and not yet sent.
    bool eventsChanged = false;
    bool loopChanged = false;
    // Children of the library, let go once the save is finished (a timer is
    // never deleted inside its own timeout).
    QTimer *writeTimer = nullptr;
    QTimer *sendTimer = nullptr;
};

MacroLibrary *MacroLibrary::Instance()
{
    static QPointer<MacroLibrary> instance;
    if (!instance)
        instance = new MacroLibrary(QString(), QCoreApplication::instance());
    return instance;
}

MacroLibrary::MacroLibrary(const QString &folder, QObject *parent) : QAbstractListModel(parent), fixedFolder(folder)
{
    qRegisterMetaType<SaveResult>("SaveResult");
    profileSend = new QTimer(this);
    profileSend->setSingleShot(true);
    profileSend->setInterval(0);
    connect(profileSend, &QTimer::timeout, this, &MacroLibrary::SendToShownProfile);
    DeviceState *state = DeviceState::Instance();
    connect(state, &DeviceState::ImageChanged, this, [this](const ImageFields &, DeviceState::Change change) {
        if (change != DeviceState::Change::Read)
            return;
        ++readsTaken;
        ScheduleSendToShownProfile();
    });
    connect(state, &DeviceState::ProfilesChanged, this, &MacroLibrary::ScheduleSendToShownProfile);
}

MacroLibrary::~MacroLibrary() = default;

QString MacroLibrary::Folder() const
{
    return fixedFolder.isEmpty() ? MacroFile::Folder() : fixedFolder;
}

QString MacroLibrary::PathOf(const QString &name) const
{
    return MacroFile::PathOf(Folder(), name);
}

QString MacroLibrary::FileNameOf(const QString &name)
{
    return name + QLatin1String(kIniSuffix);
}

// ---- listing ------------------------------------------------------------------------------

MacroLibrary::Entry MacroLibrary::EntryOf(const QString &fileName)
{
    return Entry{fileName, QString(fileName).remove(QLatin1String(kIniSuffix)), fileName.toLower()};
}

MacroLibrary::FolderStamp MacroLibrary::StampOf(const QString &folder) const
{
    // Wider than any tick of the clock the file system takes its times from.
    constexpr qint64 kRacyWindowNs = 50 * 1000 * 1000;
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return FolderStamp();
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 changedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    return FolderStamp{qint64(info.st_dev), qint64(info.st_ino), changedNs, nowNs - changedNs < kRacyWindowNs};
}

void MacroLibrary::Watch()
{
    if (!watcher) {
        watcher = new QFileSystemWatcher(this);
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { stale = true; });
    }
    const QStringList watched = watcher->directories();
    if (!watched.isEmpty() && watched.first() == listedFolder)
        return;
    if (!watched.isEmpty())
        watcher->removePaths(watched);
    if (QFileInfo(listedFolder).isDir())
        watcher->addPath(listedFolder);
}

void MacroLibrary::List()
{
    beginResetModel();
    listedFolder = Folder();
    listedStamp = StampOf(listedFolder);
    stale = false;
    entries.clear();
    const QStringList files = FolderNames::VisibleFiles(listedFolder);
    entries.reserve(files.size());
    for (const QString &file : files)
        entries.append(EntryOf(file));
    rowIndexDirty = true;
    listed = true;
    endResetModel();
    Watch();
}

void MacroLibrary::EnsureCurrent()
{
    if (!listed)
        List();
    else
        Refresh();
}

void MacroLibrary::Refresh()
{
    if (!listed)
        return;
    if (Folder() != listedFolder) {
        List();
        return;
    }
    const FolderStamp stamp = StampOf(listedFolder);
    if (!stale && !listedStamp.racy && stamp == listedStamp && stamp.inode >= 0)
        return;
    listedStamp = stamp;
    stale = false;
    Watch();

    const QStringList files = FolderNames::VisibleFiles(listedFolder);
    const QSet<QString> present(files.begin(), files.end());
    QVector<int> vanished;
    for (int row = 0; row < entries.size(); ++row) {
        if (!present.contains(entries.at(row).fileName))
            vanished.append(row);
    }
    if (vanished.size() > kRemovalsBeforeReset) {
        List();
        return;
    }
    RemoveRows(vanished);
    for (const QString &file : files) {
        if (RowOfFile(file) < 0)
            AddRow(file);
    }
}

void MacroLibrary::RebuildRowIndex() const
{
    rowOfFile.clear();
    rowOfFile.reserve(entries.size());
    for (int row = 0; row < entries.size(); ++row)
        rowOfFile.insert(entries.at(row).fileName, row);
    rowIndexDirty = false;
}

void MacroLibrary::AddRow(const QString &fileName)
{
    if (!listed || RowOfFile(fileName) >= 0)
        return;
    const int row = entries.size();
    beginInsertRows(QModelIndex(), row, row);
    entries.append(EntryOf(fileName));
    rowOfFile.insert(fileName, row);
    endInsertRows();
}

// `rows` ascending; taken out one stretch of neighbours at a time, from the end.
void MacroLibrary::RemoveRows(const QVector<int> &rows)
{
    int last = rows.size() - 1;
    while (last >= 0) {
        int first = last;
        while (first > 0 && rows.at(first - 1) == rows.at(first) - 1)
            --first;
        beginRemoveRows(QModelIndex(), rows.at(first), rows.at(last));
        entries.remove(rows.at(first), rows.at(last) - rows.at(first) + 1);
        rowIndexDirty = true;
        endRemoveRows();
        last = first - 1;
    }
}

// ---- rows ---------------------------------------------------------------------------------

int MacroLibrary::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : entries.size();
}

QVariant MacroLibrary::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries.size())
        return QVariant();
    const Entry &entry = entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return entry.name;
    case FileNameRole:
        return entry.fileName;
    default:
        return QVariant();
    }
}

QString MacroLibrary::NameAt(int row) const
{
    return row >= 0 && row < entries.size() ? entries.at(row).name : QString();
}

QString MacroLibrary::FileNameAt(int row) const
{
    return row >= 0 && row < entries.size() ? entries.at(row).fileName : QString();
}

QString MacroLibrary::SortKeyAt(int row) const
{
    return row >= 0 && row < entries.size() ? entries.at(row).sortKey : QString();
}

int MacroLibrary::RowOfFile(const QString &fileName) const
{
    if (rowIndexDirty)
        RebuildRowIndex();
    return rowOfFile.value(fileName, -1);
}

bool MacroLibrary::IsNameTaken(const QString &name) const
{
    const QString path = PathOf(name);
    if (path.isEmpty() || MacroFile::Exists(path))
        return true;
    return std::any_of(entries.begin(), entries.end(), [&name](const Entry &entry) { return entry.name == name; });
}

// ---- changes ------------------------------------------------------------------------------

bool MacroLibrary::Create(const QString &name)
{
    const QString path = PathOf(name);
    if (path.isEmpty() || !MacroFile::CreateEmpty(path))
        return false;
    if (Marks().Forget(name))
        StoreMarks();
    AddRow(FileNameOf(name));
    return true;
}

bool MacroLibrary::Rename(const QString &oldName, const QString &newName)
{
    const QString oldPath = PathOf(oldName);
    const QString newPath = PathOf(newName);
    if (oldPath.isEmpty() || newPath.isEmpty())
        return false;
    const auto renamed = [&](MacroMarks &known) { known.Renamed(CurrentMouse(), oldName, newName); };
    if (!MarkedBeforeTheFiles(renamed, [&] { return MacroFile::Rename(oldPath, newPath); }))
        return false;
    const QString oldFile = FileNameOf(oldName);
    const QString newFile = FileNameOf(newName);
    const int row = RowOfFile(oldFile);
    if (row >= 0) {
        emit FileRenamed(oldFile, newFile);
        entries[row] = EntryOf(newFile);
        rowOfFile.remove(oldFile);
        rowOfFile.insert(newFile, row);
        emit dataChanged(index(row), index(row));
    } else {
        AddRow(newFile);
    }
    PayShownProfile(Asked::ByTheUser);
    return true;
}

// Every mouse holding the macro is to give its buttons their defaults back;
// the shown profile gets them at once.
bool MacroLibrary::Remove(const QString &name)
{
    const QString path = PathOf(name);
    if (path.isEmpty())
        return false;
    const auto removed = [&](MacroMarks &known) { known.Removed(CurrentMouse(), name); };
    if (!MarkedBeforeTheFiles(removed, [&] { return MacroFile::Remove(path); }))
        return false;
    const int row = RowOfFile(FileNameOf(name));
    if (row >= 0)
        RemoveRows({row});
    PayShownProfile(Asked::ByTheUser);
    return true;
}

ImportResult MacroLibrary::Import(const QByteArray &bytes, QString *importedName)
{
    // A longer list is refused whatever it holds; it is not read item by item.
    const std::optional<MacroExport::Decoded> decoded = MacroExport::Decode(bytes, EventListEditor::kMaxItems);
    if (!decoded)
        return ImportResult::Unreadable;
    const QString name = MacroNamePrefix(decoded->name);
    if (name.isEmpty())
        return ImportResult::Unreadable;
    if (!IsValidMacroName(name))
        return ImportResult::NameRefused;
    if (IsNameTaken(name))
        return ImportResult::NameTaken;
    if (decoded->tag != QLatin1String(MacroExport::kTag))
        return ImportResult::Unreadable;
    if (decoded->overItemLimit || !EventListEditor::WithinLimits(decoded->Items()))
        return ImportResult::OverLimit;
    const int loopCode = MacroExport::LoopCodeOf(decoded->loopText);
    const MacroItems items = EventListEditor::Repaired(decoded->Items());
    const QString path = PathOf(name);
    if (!MacroFile::CreateEmpty(path))
        return ImportResult::WriteFailed;
    if (!MacroFile::Write(path, loopCode, items)) {
        MacroFile::Remove(path);
        return ImportResult::WriteFailed;
    }
    if (Marks().Forget(name))
        StoreMarks();
    AddRow(FileNameOf(name));
    if (importedName)
        *importedName = name;
    return ImportResult::Added;
}

// ---- save ---------------------------------------------------------------------------------

MacroLibrary::PendingSave &MacroLibrary::SaveOf(const QString &name)
{
    std::unique_ptr<PendingSave> &save = saves[name];
    if (!save) {
        save = std::make_unique<PendingSave>();
        save->writeTimer = new QTimer(this);
        save->sendTimer = new QTimer(this);
        // Each wait lasts its whole length: a coarse timer may end 5 % early.
        for (QTimer *timer : {save->writeTimer, save->sendTimer}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        connect(save->writeTimer, &QTimer::timeout, this, [this, name] { WriteSave(name); });
        connect(save->sendTimer, &QTimer::timeout, this, [this, name] { SendSave(name); });
    }
    return *save;
}

void MacroLibrary::Save(const QString &name, const MacroItems &items, int loopCode)
{
    PendingSave &save = SaveOf(name);
    save.items = items;
    save.loopCode = loopCode;
    save.sendTimer->stop();
    save.writeTimer->start(Waits::Scaled(kSaveWriteWaitMs));
}

// Every holder of the macro is to get its saved file again.
void MacroLibrary::SendSaved(const QString &name, SendWhen when)
{
    Marks().Saved(CurrentMouse(), name);
    StoreMarks();
    ScheduleSend(name, when);
}

void MacroLibrary::ScheduleSend(const QString &name, SendWhen when)
{
    PendingSave &save = SaveOf(name);
    if (save.writeTimer->isActive())
        return;  // the write to come sends
    if (when == SendWhen::Now)
        SendSave(name);
    else
        save.sendTimer->start(Waits::Scaled(kSaveSendWaitMs));
}

bool MacroLibrary::IsSaving(const QString &name) const
{
    return name.isEmpty() ? !saves.empty() : saves.count(name) != 0;
}

// A macro removed while Save waited is not written again.
void MacroLibrary::WriteSave(const QString &name)
{
    PendingSave &save = *saves.at(name);
    const QString path = PathOf(name);
    const bool removed = listed && Folder() == listedFolder && RowOfFile(FileNameOf(name)) < 0;
    const auto notWritten = [this, &name, removed] {
        SaveResult result;
        result.gone = removed;
        FinishSave(name, result);
    };
    if (removed || path.isEmpty())
        return notWritten();
    MacroFile::Parsed before;
    const bool hadFile = MacroFile::Read(path, &before);
    const bool eventsChanged = !hadFile || MacroFile::ItemLines(before.items) != MacroFile::ItemLines(save.items);
    const bool loopChanged = !hadFile || before.loopCode != save.loopCode;
    // Every profile of every mouse holding the macro is to get the changed
    // file; one that has not had the last saved one yet gets it even when
    // nothing changed.
    const QString mouse = CurrentMouse();
    const auto write = [&] { return MacroFile::Write(path, save.loopCode, save.items); };
    const auto saved = [&](MacroMarks &known) { known.Saved(mouse, name); };
    if (!(eventsChanged || loopChanged ? MarkedBeforeTheFiles(saved, write) : write()))
        return notWritten();
    save.eventsChanged |= eventsChanged;
    save.loopChanged |= loopChanged;
    const std::optional<int> profile = ShownProfile();
    const QList<MacroMarks::Mark> &all = Marks().All();
    const bool shownOwes = std::any_of(all.cbegin(), all.cend(), [&](const MacroMarks::Mark &mark) {
        return mark.mouse == mouse && mark.file == name && mark.change == Change::Saved
               && (!profile || mark.Owes(*profile));
    });
    const bool send = save.eventsChanged || save.loopChanged || shownOwes;
    emit Written(name);
    if (!saves.count(name))
        return;  // a slot of Written saved the macro again or removed it
    if (!send) {
        SaveResult result;
        result.written = true;
        FinishSave(name, result);
    } else {
        // Only a change of the loop mode goes at once.
        ScheduleSend(name, save.eventsChanged || !save.loopChanged ? SendWhen::AfterWait : SendWhen::Now);
    }
}

// The shown profile gets what it owes, this macro's saved file on the buttons
// holding a copy of it among it, in one write.
void MacroLibrary::SendSave(const QString &name)
{
    SaveResult result;
    result.written = true;
    if (g_WritesAllowed && ImageIsDevicesOwn()) {
        MacroRecord record = EmptyMacroRecord();
        result.overLimit =
            MacroFile::BuildRecord(PathOf(name), name, &record) == MacroFile::LoadResult::OverLimit;
    }
    if (!result.overLimit) {
        const Payment payment = PayShownProfile(Asked::ByTheUser);
        for (int button : payment.buttonsOfFile.value(name))
            result.rows.append({button, payment.result});
    }
    FinishSave(name, result);
}

void MacroLibrary::FinishSave(const QString &name, const SaveResult &result)
{
    const auto save = saves.find(name);
    if (save != saves.end()) {
        for (QTimer *timer : {save->second->writeTimer, save->second->sendTimer}) {
            timer->stop();
            timer->deleteLater();
        }
        saves.erase(save);
    }
    emit Saved(name, result);
}

bool MacroLibrary::Waits(const QString &name) const
{
    const auto save = saves.find(name);
    return save != saves.end() && (save->second->writeTimer->isActive() || save->second->sendTimer->isActive());
}

// A button the macro reached makes the mouse one that holds it.
WriteResult MacroLibrary::SendToButton(int button, const KeyEntry &entry, const MacroRecord &record)
{
    const MacroRecordBytes bytes = StoreRecord(record);
    const WriteResult result = WriteKeyMacro(button, &entry, bytes.data());
    if (result == WriteResult::Done)
        Instance()->NoteHeld(ReadMacroRecord(record).name);
    return result;
}

void MacroLibrary::NoteHeld(const QString &name)
{
    const std::optional<int> profile = ShownProfile();
    MacroMarks &known = Marks();
    const QList<MacroMarks::Mark> before = known.All();
    known.Held(CurrentMouse(), QString(name).remove(QChar(0)), profile ? *profile : -1);
    if (known.All() != before)
        StoreMarks();
}

MacroLibrary::Download MacroLibrary::DownloadTo(const QString &name, int button)
{
    Download download;
    if (button < 0 || button >= kKeyCount || !g_WritesAllowed)
        return download;
    const KeyEntry entry = ReadImage().Keys[button];
    MacroRecord record = EmptyMacroRecord();
    const MacroFile::LoadResult built = MacroFile::BuildRecord(PathOf(name), name, &record);
    download.overLimit = built == MacroFile::LoadResult::OverLimit;
    if (built != MacroFile::LoadResult::Loaded)
        return download;
    download.sent = true;
    download.result = SendToButton(button, entry, record);
    return download;
}

// ---- the marks ----------------------------------------------------------------------------

MacroMarks &MacroLibrary::Marks()
{
    const QString path = MacroMarks::FilePath();
    if (path != marksPath) {
        marksPath = path;
        marks = MacroMarks::Load(&marksReadable);
        marksStored = true;
        marksTroubleTold = false;
        if (!marksReadable)
            TellMarksNotKept();
    }
    return marks;
}

// A file in place that could not be read is not written over: what it holds
// may still be read once it can be (by a later version, or after a repair).
void MacroLibrary::StoreMarks()
{
    MacroMarks &known = Marks();
    marksStored = marksReadable && known.Store();
    if (!marksStored)
        TellMarksNotKept();
}

// The marks say what a change of the files leaves owed before the files
// change: a program ended between the two never leaves a changed file
// unmarked (which a mouse's older copy would replace at the next start, or a
// deleted macro come back from). A change of the files that failed leaves
// the marks as they were before it.
bool MacroLibrary::MarkedBeforeTheFiles(const std::function<void(MacroMarks &)> &mark,
                                        const std::function<bool()> &changeFiles)
{
    const MacroMarks before = Marks();
    mark(Marks());
    StoreMarks();
    if (changeFiles())
        return true;
    Marks() = before;
    StoreMarks();
    return false;
}

bool MacroLibrary::MarksKept()
{
    Marks();
    return marksReadable && marksStored;
}

void MacroLibrary::TellMarksNotKept()
{
    if (std::exchange(marksTroubleTold, true))
        return;
    emit MarksNotKept();
}

// ---- from the mouse and to the shown profile -----------------------------------------------

std::optional<int> MacroLibrary::ShownProfile()
{
    if (!ImageIsDevicesOwn())
        return std::nullopt;
    DeviceState *state = DeviceState::Instance();
    const ProfileState profiles = state->Profiles();
    if (!profiles.known || profiles.imageSerial == 0 || profiles.imageSerial != state->ImageSerial())
        return std::nullopt;
    return profiles.selected;
}

QString MacroLibrary::CurrentMouse()
{
    return MacroMarks::MouseOf(DeviceState::Instance()->Device());
}

void MacroLibrary::ScheduleSendToShownProfile()
{
    profileSend->start();
}

bool MacroLibrary::IsLiveCopy(const FlashDataMap &image, int button, const QString &name, Copy copy) const
{
    const QString path = PathOf(name);
    MacroRecord record = EmptyMacroRecord();
    int loopCode = 0;
    if (path.isEmpty() || MacroFile::BuildRecord(path, name, &record, &loopCode) != MacroFile::LoadResult::Loaded)
        return false;
    const MacroRecordBytes bytes = StoreRecord(record);
    return std::memcmp(image.Macros[button], bytes.data(), bytes.size()) == 0
           && (copy == Copy::Events || image.Keys[button].Param2 == uint8_t(loopCode));
}

// The record becomes the file only where that loses nothing the user did:
// the profile it was read from owes no change of the macro (a record whose
// profile is not known yet is decided again once the mouse names it), the
// marks are kept, and no mouse seen holding the macro of that name still owes
// the user's last change of it. A file that already holds the record is left
// as it is.
MacroLibrary::FromMouseResult MacroLibrary::FromMouse(const FlashDataMap &image, int button)
{
    if (button < 0 || button >= kKeyCount || image.Keys[button].Type != kMacroFunction)
        return FromMouseResult::Skipped;
    const UploadedMacro uploaded = ReadMacroRecord(LoadRecord(image.Macros[button]));
    const QString name = QString(uploaded.name).remove(QChar(0));
    const QString path = PathOf(name);
    if (path.isEmpty())
        return FromMouseResult::Skipped;
    MacroMarks &known = Marks();
    const QString mouse = CurrentMouse();
    const bool stateImage = IsStateImage(image);
    // -1: the image is not the shown profile's, or its profile is not known yet.
    const int profile = stateImage ? ShownProfile().value_or(-1) : -1;
    const bool sameAsFile = IsLiveCopy(image, button, name, Copy::WithLoopCode);
    DropSavesWithoutFile(mouse, name);
    if (profile >= 0) {
        const int standing = known.Standing(mouse, name, profile, IsLiveCopy(image, button, name, Copy::Events));
        if (standing >= 0 && known.At(standing).Owes(profile)) {
            ScheduleSendToShownProfile();
            return FromMouseResult::Pending;
        }
    } else if (!sameAsFile && known.OwesUnder(mouse, name, ProfileCount())) {
        KeepUntilTheProfileIsKnown(image, button);
        ScheduleSendToShownProfile();
        return FromMouseResult::Pending;
    }
    // While the marks cannot be kept, no file is written from a mouse; a copy
    // equal to the file still makes the mouse one that holds the macro.
    if (!MarksKept() || (MacroFile::Exists(path) && known.HolderOwes(name))) {
        if (sameAsFile)
            NoteHeld(name);
        return FromMouseResult::Kept;
    }
    const QByteArray content = MacroFile::Content(image.Keys[button].Param2, uploaded.items);
    QByteArray held;
    if (!WholeFile::Read(path, &held, MacroFile::kMaxFileBytes) || held != content)
        WholeFile::Write(path, content);
    if (listed && Folder() == listedFolder && MacroFile::Exists(path))
        AddRow(FileNameOf(name));
    NoteHeld(name);
    emit TakenFromMouse(name);
    return FromMouseResult::Taken;
}

// A save owed under the record's name whose file has gone leaves nothing to
// send: the mouse's record rebuilds the file.
void MacroLibrary::DropSavesWithoutFile(const QString &mouse, const QString &recordName)
{
    MacroMarks &known = Marks();
    bool dropped = false;
    for (int i = known.All().size() - 1; i >= 0; --i) {
        const MacroMarks::Mark &mark = known.At(i);
        if (mark.mouse == mouse && mark.change == Change::Saved && mark.Covers(recordName)
            && !MacroFile::Exists(PathOf(mark.file))) {
            known.DropAt(i);
            dropped = true;
        }
    }
    if (dropped)
        StoreMarks();
}

// Only the state's own image of the open connection is decided again.
void MacroLibrary::KeepUntilTheProfileIsKnown(const FlashDataMap &image, int button)
{
    if (!IsStateImage(image) || !ImageIsDevicesOwn())
        return;
    const uint64_t serial = DeviceState::Instance()->ImageSerial();
    if (keptSerial != serial)
        keptButtons.clear();
    keptSerial = serial;
    keptButtons.insert(button);
}

// Each shown button (one with a row) holding a copy of a macro stands for one
// mark (MacroMarks::Standing); the buttons of a mark that the profile owes a
// change get it: the saved file's record and loop code, or their default
// function for a deleted macro. Every change goes in one write, whole or not
// at all; the profile is marked for each mark once the mouse took it (or when
// none of its buttons held the macro).
MacroLibrary::Payment MacroLibrary::PayShownProfile(Asked asked)
{
    Payment payment;
    const std::optional<int> profile = ShownProfile();
    if (!g_WritesAllowed || !profile) {
        usersChangeWaits = usersChangeWaits || asked == Asked::ByTheUser;
        return payment;
    }
    const uint64_t serial = DeviceState::Instance()->ImageSerial();
    const bool refusedOnThisRead = refusedOnSerial == serial && refusedOnRead == readsTaken;
    if (asked == Asked::Automatically && refusedOnThisRead && !usersChangeWaits)
        return payment;
    usersChangeWaits = false;
    const QString mouse = CurrentMouse();
    MacroMarks &known = Marks();
    const QList<MacroMarks::Mark> before = known.All();
    known.Claim(mouse);
    const FlashDataMap image = ReadImage();

    MacroMarks::Look look;
    QMap<int, QVector<int>> buttonsOfMark;
    for (int button = 0; button < kShownButtons; ++button) {
        if (image.Keys[button].Type != kMacroFunction)
            continue;
        const QString name = StoredName(image.Macros[button]);
        // Only where another macro's change is owed under that name does a copy of the live one need telling apart.
        const bool live = known.NameOwedByAnother(mouse, name, *profile) && IsLiveCopy(image, button, name, Copy::Events);
        const int standing = known.Standing(mouse, name, *profile, live);
        if (standing < 0)
            continue;
        buttonsOfMark[standing].append(button);
        look.holding.insert(standing);
    }

    FlashDataMap wanted = image;
    QSet<int> touched;
    for (auto it = buttonsOfMark.cbegin(); it != buttonsOfMark.cend(); ++it) {
        const MacroMarks::Mark &mark = known.At(it.key());
        if (!mark.Owes(*profile))
            continue;
        if (Waits(mark.file)) {
            look.unpaid.insert(it.key());  // its Save sends it after the wait
            continue;
        }
        if (mark.change == Change::Deleted) {
            touched |= GiveDefaults(it.value(), &wanted);
            continue;
        }
        MacroRecord record = EmptyMacroRecord();
        int loopCode = 0;
        const MacroFile::LoadResult built = MacroFile::BuildRecord(PathOf(mark.file), mark.file, &record, &loopCode);
        if (built == MacroFile::LoadResult::Unreadable) {
            look.gone.insert(it.key());  // nothing saved is left to send
            continue;
        }
        if (built != MacroFile::LoadResult::Loaded) {
            look.unpaid.insert(it.key());  // the mouse cannot hold it; its copies stay, and so does the file
            continue;
        }
        const QSet<int> given = GiveSaved(image, it.value(), record, loopCode, &wanted);
        touched |= given;
        QVector<int> &buttons = payment.buttonsOfFile[mark.file];
        for (int button : it.value()) {
            if (given.contains(button))
                buttons.append(button);
        }
    }

    if (!touched.isEmpty()) {
        payment.wrote = true;
        payment.result = WriteImageChange([touched, wanted](FlashDataMap &target) {
            for (int button : touched) {
                target.Keys[button] = wanted.Keys[button];
                std::memcpy(target.KeySequences[button], wanted.KeySequences[button], kKeySequenceSize);
                std::memcpy(target.Macros[button], wanted.Macros[button], kMacroRecordSize);
            }
        });
        if (WriteFailed(payment.result)) {
            refusedOnSerial = serial;
            refusedOnRead = readsTaken;
        }
        // Refused, the profile still owes it all; held for the mouse's read,
        // the read that brings it looks at the profile again.
        if (payment.result != WriteResult::Done) {
            for (auto it = buttonsOfMark.cbegin(); it != buttonsOfMark.cend(); ++it)
                look.unpaid.insert(it.key());
        }
    }
    known.SawProfile(mouse, *profile, ProfileCount(), look);
    if (known.All() != before)
        StoreMarks();
    UploadKept(serial);
    return payment;
}

void MacroLibrary::SendToShownProfile()
{
    PayShownProfile(Asked::Automatically);
}

// `buttons` of `image` other than the saved file's record and loop code;
// `wanted` holds them as they are to be.
QSet<int> MacroLibrary::GiveSaved(const FlashDataMap &image, const QVector<int> &buttons, const MacroRecord &record,
                                  int loopCode, FlashDataMap *wanted)
{
    QSet<int> given;
    const MacroRecordBytes bytes = StoreRecord(record);
    for (int button : buttons) {
        KeyEntry entry = image.Keys[button];
        if (entry.Param2 == uint8_t(loopCode) && std::memcmp(image.Macros[button], bytes.data(), bytes.size()) == 0)
            continue;
        entry.Param2 = uint8_t(loopCode);
        wanted->Keys[button] = entry;
        std::memcpy(wanted->Macros[button], bytes.data(), bytes.size());
        given.insert(button);
    }
    return given;
}

// `wanted` gives `buttons` the functions a delete on the button page gives
// its rows. The macro record stays, as the button page's delete leaves it.
QSet<int> MacroLibrary::GiveDefaults(const QVector<int> &buttons, FlashDataMap *wanted)
{
    QSet<int> given;
    for (int button : buttons) {
        const std::optional<Function> restored = ButtonAssignments::DefaultAfterMacro(button);
        if (!restored)
            continue;  // the model restores nothing there: the button keeps the macro
        wanted->Keys[button] = restored->Entry();
        if (const std::optional<KeyRecordBytes> &keys = restored->KeyRecordBytesToStore())
            std::memcpy(wanted->KeySequences[button], keys->data(), kKeySequenceSize);
        given.insert(button);
    }
    return given;
}

// The records kept while the profile was unknown are decided again now.
void MacroLibrary::UploadKept(uint64_t serial)
{
    if (keptSerial != serial || keptButtons.isEmpty())
        return;
    QList<int> buttons = std::exchange(keptButtons, {}).values();
    std::sort(buttons.begin(), buttons.end());
    const FlashDataMap image = ReadImage();
    for (int button : buttons)
        FromMouse(image, button);
}
