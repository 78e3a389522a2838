#include "macrolibrary.h"

#include "buttonassignments.h"
#include "connection.h"
#include "eventlisteditor.h"
#include "foldernames.h"
#include "devicestate.h"
#include "globals.h"
#include "macroexport.h"
#include "macrofile.h"
#include "macroagreement.h"
#include "macrosync.h"
#include "trace.h"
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

using Outcome = MacroSync::Outcome;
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

// A copy's content as its file would hold it: a record read from the mouse
// that a file cannot hold byte for byte (a count past the record's events, a
// key the file has no code for) compares as the file written from it does.
MacroSync::Digest CopyContent(const FlashDataMap &image, int button)
{
    const UploadedMacro uploaded = ReadMacroRecord(LoadRecord(image.Macros[button]));
    const uint8_t loop = image.Keys[button].Param2;
    MacroRecord record = EmptyMacroRecord();
    int loopCode = 0;
    const QByteArray content = MacroFile::Content(loop, uploaded.items);
    if (MacroFile::BuildRecordOf(content, uploaded.name, &record, &loopCode) != MacroFile::LoadResult::Loaded)
        return MacroSync::DigestOf(image.Macros[button], loop);
    const MacroRecordBytes bytes = StoreRecord(record);
    return MacroSync::DigestOf(bytes.data(), uint8_t(loopCode));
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

struct MacroLibrary::FileSide {
    MacroSync::FileSide side = MacroSync::FileSide::Absent;
    MacroSync::Digest content;
    // The record the file gives a mouse (under the file's name) and its loop code.
    MacroRecord record = EmptyMacroRecord();
    int loopCode = 0;
};

namespace {
QPointer<MacroLibrary> &ApplicationLibrary()
{
    static QPointer<MacroLibrary> instance;
    return instance;
}
}  // namespace

MacroLibrary *MacroLibrary::Instance()
{
    QPointer<MacroLibrary> &instance = ApplicationLibrary();
    if (!instance)
        instance = new MacroLibrary(QString(), QCoreApplication::instance());
    return instance;
}

bool MacroLibrary::LookWaits()
{
    const QPointer<MacroLibrary> &instance = ApplicationLibrary();
    return instance && instance->profileSend->isActive();
}

bool MacroLibrary::LookedAtShownProfile()
{
    const QPointer<MacroLibrary> &instance = ApplicationLibrary();
    const std::optional<int> profile = ShownProfile();
    return instance && !instance->profileSend->isActive() && profile && instance->lookedProfile == *profile
           && instance->lookedSerial == DeviceState::Instance()->ImageSerial();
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
    SetBeforeImageWrite([library = QPointer<MacroLibrary>(this)](const FlashDataMap &before, const FlashDataMap &after) {
        return !library || library->KeepCopiesBeforeReplacing(before, after);
    });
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
    if (!FolderNames::StatFolder(folder, &info))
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
    if (listedStamp.inode >= 0)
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

bool MacroLibrary::IsNameTaken(const QString &name)
{
    const QString path = PathOf(name);
    if (path.isEmpty())
        return true;
    if (!listed)
        return MacroFile::Exists(path) || IsListedName(name);
    if (IsListedName(name))
        return true;
    // A file of the name put in the folder by hand since the listing is listed now.
    struct stat info {};
    if (!WholeFile::StatFile(path, &info) || !S_ISREG(info.st_mode))
        return false;
    AddRow(FileNameOf(name));
    return true;
}

bool MacroLibrary::IsListedName(const QString &name) const
{
    return std::any_of(entries.begin(), entries.end(), [&name](const Entry &entry) { return entry.name == name; });
}

// ---- changes ------------------------------------------------------------------------------

bool MacroLibrary::Create(const QString &name)
{
    const QString path = PathOf(name);
    if (path.isEmpty() || !MacroFile::CreateEmpty(path))
        return false;
    MadeFile(name);
    return true;
}

// A new macro of a name deleted before is a macro of its own: copies of the
// deleted one are no longer told apart from it by name.
void MacroLibrary::MadeFile(const QString &name)
{
    if (Agreement().Made(name))
        StoreAgreement();
    if (listed && Folder() == listedFolder)
        AddRow(FileNameOf(name));
}

bool MacroLibrary::Rename(const QString &oldName, const QString &newName)
{
    const QString oldPath = PathOf(oldName);
    const QString newPath = PathOf(newName);
    if (oldPath.isEmpty() || newPath.isEmpty())
        return false;
    const auto renamed = [&](MacroAgreement &known) { known.Renamed(oldName, newName); };
    if (!AgreedBeforeTheFiles(renamed, [&] { return MacroFile::Rename(oldPath, newPath); }))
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
    LookAtShownProfile(Asked::ByTheUser);
    return true;
}

// Every copy agreed to be one of the macro is to give its button the default
// function back; the shown profile's get it at once.
bool MacroLibrary::Remove(const QString &name)
{
    const QString path = PathOf(name);
    if (path.isEmpty())
        return false;
    const FileSide file = FileSideOf(name, nullptr);
    const QByteArray content = file.side == MacroSync::FileSide::Present ? file.content : QByteArray();
    const auto removed = [&](MacroAgreement &known) { known.Removed(name, content); };
    if (!AgreedBeforeTheFiles(removed, [&] { return MacroFile::Remove(path); }))
        return false;
    const int row = RowOfFile(FileNameOf(name));
    if (row >= 0)
        RemoveRows({row});
    LookAtShownProfile(Asked::ByTheUser);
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
    MadeFile(name);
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

void MacroLibrary::SendSaved(const QString &name, SendWhen when)
{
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
    // Every copy of the macro as last agreed is to get the changed file; one
    // of the shown profile that has not had the last saved one yet gets it
    // even when nothing changed.
    if (!MacroFile::Write(path, save.loopCode, save.items))
        return notWritten();
    save.eventsChanged |= eventsChanged;
    save.loopChanged |= loopChanged;
    const bool send = save.eventsChanged || save.loopChanged || ShownProfileOwes(name);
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
        const Payment payment = LookAtShownProfile(Asked::ByTheUser);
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

WriteResult MacroLibrary::SendToButton(int button, const KeyEntry &entry, const MacroRecord &record,
                                       const QString &file)
{
    return Instance()->Send(button, entry, record, file);
}

// A copy the mouse took from the file agrees with it.
WriteResult MacroLibrary::Send(int button, const KeyEntry &entry, const MacroRecord &record, const QString &file)
{
    const MacroRecordBytes bytes = StoreRecord(record);
    const WriteResult result = WriteKeyMacro(button, &entry, bytes.data());
    const std::optional<int> profile = ShownProfile();
    if (result != WriteResult::Done || !profile || button < 0 || button >= MacroAgreement::kButtons)
        return result;
    const QString held = QString(ReadMacroRecord(record).name).remove(QChar(0));
    Agreement().Set(MacroAgreement::Agreed::Of(CurrentMouse(), *profile, button, held, file.isEmpty() ? held : file,
                                               MacroSync::DigestOf(bytes.data(), entry.Param2)));
    StoreAgreement();
    return result;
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
    download.result = Send(button, entry, record, name);
    return download;
}

// ---- the agreed states --------------------------------------------------------------------


struct MacroLibrary::ButtonCase {
    bool skipped = true;  // no macro there, a name no file may have, or its Save waits
    QString held;         // the name the copy carries on the mouse
    QString file;         // the macro it is a copy of: its own name unless renamed here
    // A state kept for the copy leads nowhere (a rename whose file went by
    // other means, or a renamed copy changed on both sides): it is forgotten,
    // and the copy is one of its own name.
    bool forget = false;
    bool deletedHere = false;
    MacroSync::Digest copy;
    MacroSync::Digest fileContent;
    Outcome outcome = Outcome::KeepUnusable;
};

MacroAgreement &MacroLibrary::Agreement()
{
    const QString path = MacroAgreement::FilePath();
    if (path != agreementPath) {
        agreementPath = path;
        const MacroAgreement::Loaded loaded = MacroAgreement::Load([this](const QString &name) {
            const FileSide file = FileSideOf(name, nullptr);
            return file.side == MacroSync::FileSide::Present ? file.content : QByteArray();
        });
        agreement = loaded.agreement;
        agreementBlocked = loaded.blocked;
        agreementNotStoredTold = false;
        if (!loaded.setAside.isEmpty() || loaded.blocked)
            emit AgreementSetAside(loaded.setAside, loaded.unreadable);
    }
    return agreement;
}

// What could not be read nor set aside is not written over; the user was told.
void MacroLibrary::StoreAgreement()
{
    MacroAgreement &known = Agreement();
    if (agreementBlocked || known.Store())
        return;
    if (!std::exchange(agreementNotStoredTold, true))
        emit AgreementNotStored();
}

// The states a rename or a delete leaves are stored before the file changes:
// a program ended between the two never takes the renamed or deleted macro's
// copies for another macro's. A change of the files that failed leaves the
// states as they were before it.
bool MacroLibrary::AgreedBeforeTheFiles(const std::function<void(MacroAgreement &)> &change,
                                        const std::function<bool()> &changeFiles)
{
    const MacroAgreement before = Agreement();
    change(Agreement());
    StoreAgreement();
    if (changeFiles())
        return true;
    Agreement() = before;
    StoreAgreement();
    return false;
}

MacroLibrary::FileSide MacroLibrary::FileSideOf(const QString &name, QHash<QString, FileSide> *cache) const
{
    if (cache && cache->contains(name))
        return cache->value(name);
    FileSide file;
    const QString path = PathOf(name);
    if (path.isEmpty()) {
        file.side = MacroSync::FileSide::Unusable;
    } else if (MacroFile::Exists(path)) {
        file.side = MacroSync::FileSide::Unusable;
        if (MacroFile::BuildRecord(path, name, &file.record, &file.loopCode) == MacroFile::LoadResult::Loaded) {
            const MacroRecordBytes bytes = StoreRecord(file.record);
            file.side = MacroSync::FileSide::Present;
            file.content = MacroSync::DigestOf(bytes.data(), uint8_t(file.loopCode));
        }
    }
    if (cache)
        cache->insert(name, file);
    return file;
}

MacroLibrary::ButtonCase MacroLibrary::CaseOf(const FlashDataMap &image, const QString &mouse, int profile,
                                              int button, QHash<QString, FileSide> *files) const
{
    ButtonCase kept;
    if (image.Keys[button].Type != kMacroFunction)
        return kept;
    kept.held = QString(StoredName(image.Macros[button])).remove(QChar(0));
    if (PathOf(kept.held).isEmpty())
        return kept;
    kept.copy = CopyContent(image, button);
    const MacroAgreement::Agreed *agreed = agreement.Find(mouse, profile, button, kept.held);
    // A copy an import put there stays apart until the mouse holds something else.
    if (agreed && agreed->imported && agreed->content != kept.copy)
        agreed = nullptr;
    const QString edited = EditedMacro();
    const auto decide = [&](const MacroAgreement::Agreed *state) {
        kept.file = state && !state->deleted ? state->file : kept.held;
        kept.deletedHere = state && state->deleted;
        const FileSide file = FileSideOf(kept.file, files);
        kept.fileContent = file.content;
        MacroSync::Sides sides;
        sides.agreedKnown = state && !state->imported;
        sides.agreed = state ? state->content : QByteArray();
        sides.imported = state && state->imported;
        // A name deleted here stays deleted while no file of it is made,
        // wherever a copy of it turns up.
        const MacroAgreement::Deleted *deleted = agreement.DeletedNamed(kept.held);
        if (kept.deletedHere || (deleted && file.side == MacroSync::FileSide::Absent && (!state || state->imported))) {
            kept.deletedHere = true;
            sides.deletedHere = true;
            if (state && state->deleted && !state->content.isEmpty())
                sides.deletedContents.append(state->content);
            if (deleted)
                sides.deletedContents += deleted->contents;
        }
        sides.knownVersion = agreement.IsVersionOf(mouse, kept.file, kept.copy);
        sides.fileEdited = !edited.isEmpty() && edited == kept.file;
        sides.file = file.side;
        sides.fileContent = file.content;
        sides.copy = kept.copy;
        kept.outcome = MacroSync::Decide(sides);
        return file.side;
    };
    const MacroSync::FileSide side = decide(agreed);
    const bool renamedHere = agreed && !agreed->deleted && MacroNamePrefix(agreed->file) != kept.held;
    if (renamedHere && (side == MacroSync::FileSide::Absent || kept.outcome == Outcome::KeepBoth)) {
        kept.forget = true;
        decide(nullptr);
    }
    kept.skipped = Waits(kept.file);
    return kept;
}

namespace {

// The names the buttons with a row of `image` hold, by button.
QHash<int, QString> HeldNames(const FlashDataMap &image)
{
    QHash<int, QString> held;
    for (int button = 0; button < MacroAgreement::kButtons; ++button) {
        if (image.Keys[button].Type == kMacroFunction)
            held.insert(button, QString(StoredName(image.Macros[button])).remove(QChar(0)));
    }
    return held;
}

// The record on `button` of `wanted` carries the name `name` from now on; its
// events and its entry stay.
void RenameRecord(FlashDataMap *wanted, int button, const QString &name)
{
    MacroRecord record = LoadRecord(wanted->Macros[button]);
    const QByteArray bytes = MacroRecordNameBytes(name);
    std::memset(record.Name, 0, sizeof record.Name);
    std::memcpy(record.Name, bytes.constData(), size_t(bytes.size()));
    record.NameLength = uint8_t(bytes.size());
    const MacroRecordBytes stored = StoreRecord(record);
    std::memcpy(wanted->Macros[button], stored.data(), stored.size());
}

}  // namespace

bool MacroLibrary::WriteFileFromCopy(const FlashDataMap &image, int button, const QString &name)
{
    const UploadedMacro uploaded = ReadMacroRecord(LoadRecord(image.Macros[button]));
    const QByteArray content = MacroFile::Content(image.Keys[button].Param2, uploaded.items);
    if (!WholeFile::Write(PathOf(name), content))
        return false;
    MadeFile(name);
    return true;
}

// Copies changed on the mouse (the file as agreed) and copies of a name that
// has no file become the files, as the mouse holds them. A look after a read
// also tells of the files that hold what the mouse does already, as a read
// of the mouse hands its macros on.
void MacroLibrary::TakeFilesFromCopies(const FlashDataMap &image, const QString &mouse, int profile, Asked asked)
{
    QHash<QString, FileSide> files;
    for (int button = 0; button < MacroAgreement::kButtons; ++button) {
        const ButtonCase kept = CaseOf(image, mouse, profile, button, &files);
        if (!kept.skipped && kept.outcome == Outcome::InStep && asked == Asked::Automatically)
            emit TakenFromMouse(kept.file);
        if (kept.skipped || (kept.outcome != Outcome::FileGetsCopy && kept.outcome != Outcome::FileFromCopy))
            continue;
        if (!WriteFileFromCopy(image, button, kept.file))
            continue;  // the file stays as it was, and so does the copy
        files.remove(kept.file);
        agreement.Set(MacroAgreement::Agreed::Of(mouse, profile, button, kept.held, kept.file, kept.copy));
        emit TakenFromMouse(kept.file);
    }
}

// The buttons of one look's profile that hold a copy of one name kept apart.
struct MacroLibrary::KeptOnProfile {
    QList<int> rows;
    int kind = KeptBesideYours;
};

void MacroLibrary::TellKeptApart(const QString &mouse, int profile, const QMap<QString, KeptOnProfile> &kept)
{
    const quint32 bit = profile >= 0 && profile < MacroAgreement::kMaxProfiles ? quint32(1) << profile : 0;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const MacroAgreement::Told told{mouse, it.key(), bit};
        const bool toldBefore = agreement.WasTold(told);
        agreement.NoteTold(told);
        if (!toldBefore)
            emit KeptApart(it.key(), profile, it->rows, it->kind);
    }
}

// ---- what a write replaces, an edit open, an import -----------------------------------------

namespace {

// `held` as a macro's name may stand: what no file name may hold becomes "_".
QString KeepableName(const QString &held)
{
    QString name = held;
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    name.replace(QLatin1String(".ini"), QLatin1String("_ini")).replace(QLatin1String("xml"), QLatin1String("x_ml"));
    while (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return IsValidMacroName(name) ? name : QStringLiteral("Macro");
}

// `stem` with `suffix`, the stem cut (never the suffix) so both fit the record's name.
QString WithSuffix(QString stem, const QString &suffix)
{
    QString name = MacroNamePrefix(stem + suffix);
    while (name != stem + suffix && !stem.isEmpty()) {
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
        name = MacroNamePrefix(stem + suffix);
    }
    return name;
}

}  // namespace

QString MacroLibrary::NameToKeep(const QString &held, const MacroSync::Digest &content, bool *alreadyKept) const
{
    *alreadyKept = false;
    const QString base = KeepableName(held);
    const auto free = [this](const QString &name) {
        return IsValidMacroName(name) && !MacroFile::Exists(PathOf(name)) && !IsListedName(name)
               && !agreement.DeletedNamed(name);
    };
    if (free(base))
        return base;
    for (int number = 2; number < 1000; ++number) {
        const QString name = WithSuffix(base, QStringLiteral(" (%1)").arg(number));
        const FileSide file = FileSideOf(name, nullptr);
        if (file.side == MacroSync::FileSide::Present && file.content == content) {
            *alreadyKept = true;
            return name;
        }
        if (free(name))
            return name;
    }
    return QString();
}

bool MacroLibrary::KeepCopiesBeforeReplacing(const FlashDataMap &before, const FlashDataMap &after)
{
    const QString mouse = CurrentMouse();
    // A dump the state does not hold yet (changes held for the read) may be
    // of another profile than the one known.
    const int profile = IsStateImage(before) ? ShownProfile().value_or(-1) : -1;
    Agreement();
    QHash<QString, FileSide> files;
    QMap<QString, QPair<QString, QList<int>>> keptAs;  // by the kept name: the held name and the rows
    QMap<QString, QList<int>> notKept;                 // by the held name: the rows
    for (int button = 0; button < kKeyCount; ++button) {
        const bool replaced = std::memcmp(&before.Keys[button], &after.Keys[button], sizeof(KeyEntry)) != 0
                              || std::memcmp(before.Macros[button], after.Macros[button], kMacroRecordSize) != 0;
        if (!replaced || before.Keys[button].Type != kMacroFunction)
            continue;
        ButtonCase kept = CaseOf(before, mouse, profile, button, &files);
        if (kept.copy.isEmpty())
            kept.copy = CopyContent(before, button);  // a name no file may have: never known
        else if (MacroSync::CopyIsKnown(kept.outcome))
            continue;
        bool alreadyKept = false;
        const QString name = kept.outcome == Outcome::FileFromCopy ? kept.file
                                                                   : NameToKeep(kept.held, kept.copy, &alreadyKept);
        if (alreadyKept)
            continue;
        if (name.isEmpty() || !WriteFileFromCopy(before, button, name)) {
            notKept[kept.held].append(ButtonAssignments::RowOfDevice(button) + 1);
            continue;
        }
        files.remove(name);
        if (kept.outcome == Outcome::FileFromCopy) {
            emit TakenFromMouse(name);
            continue;
        }
        keptAs[name].first = kept.held;
        keptAs[name].second.append(ButtonAssignments::RowOfDevice(button) + 1);
    }
    for (auto it = keptAs.cbegin(); it != keptAs.cend(); ++it)
        emit KeptAsMacro(it.key(), it->first, profile, it->second);
    for (auto it = notKept.cbegin(); it != notKept.cend(); ++it)
        emit NotKept(it.key(), profile, *it);
    return notKept.isEmpty();
}

void MacroLibrary::SetEditedMacro(QObject *owner, std::function<QString()> edited)
{
    editOwner = owner;
    editedMacro = std::move(edited);
}

QString MacroLibrary::EditedMacro() const
{
    return editOwner && editedMacro ? editedMacro() : QString();
}

void MacroLibrary::EditMayHaveEnded()
{
    if (std::exchange(lookWaitsForEdit, false))
        ScheduleSendToShownProfile();
}

void MacroLibrary::ImportedSettings(const FlashDataMap &image)
{
    ImportedCopies imported{CurrentMouse(), {}};
    for (int button = 0; button < MacroAgreement::kButtons; ++button) {
        if (image.Keys[button].Type == kMacroFunction)
            imported.copies.insert(button, CopyContent(image, button));
    }
    importedCopies = imported;
}

// The copies an import put on the buttons, where the buttons still hold them,
// are agreed with nothing.
void MacroLibrary::TakeImportedCopies(const FlashDataMap &image, const QString &mouse, int profile)
{
    if (!importedCopies || importedCopies->mouse != mouse)
        return;
    const ImportedCopies imported = *std::exchange(importedCopies, std::nullopt);
    for (auto it = imported.copies.cbegin(); it != imported.copies.cend(); ++it) {
        const int button = it.key();
        if (image.Keys[button].Type != kMacroFunction || CopyContent(image, button) != it.value())
            continue;
        const QString held = QString(StoredName(image.Macros[button])).remove(QChar(0));
        if (PathOf(held).isEmpty())
            continue;
        MacroAgreement::Agreed apart = MacroAgreement::Agreed::Of(mouse, profile, button, held, held, it.value());
        apart.imported = true;
        agreement.Set(apart);
    }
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
    // A profile number no mouse has (a damaged report) is no profile known.
    if (profiles.selected < 0 || profiles.selected >= MacroAgreement::kMaxProfiles)
        return std::nullopt;
    return profiles.selected;
}

QString MacroLibrary::CurrentMouse()
{
    return MacroAgreement::MouseOf(DeviceState::Instance()->Device());
}

void MacroLibrary::ScheduleSendToShownProfile()
{
    profileSend->start();
}

void MacroLibrary::FromMouse(const FlashDataMap &image, int button)
{
    if (button < 0 || button >= kKeyCount || image.Keys[button].Type != kMacroFunction)
        return;
    if (IsStateImage(image) && ImageIsDevicesOwn())
        ScheduleSendToShownProfile();
}

bool MacroLibrary::ShownProfileOwes(const QString &name)
{
    const std::optional<int> profile = ShownProfile();
    if (!profile || CurrentMouse().isEmpty())
        return false;
    Agreement();
    const FlashDataMap image = ReadImage();
    const QString mouse = CurrentMouse();
    QHash<QString, FileSide> files;
    for (int button = 0; button < MacroAgreement::kButtons; ++button) {
        const ButtonCase kept = CaseOf(image, mouse, *profile, button, &files);
        if (!kept.skipped && kept.file == name && kept.outcome == Outcome::CopyGetsFile)
            return true;
    }
    return false;
}

// First the files that are to get a copy, then one write of every button that
// is to get a file, a renamed record or its default function. The agreed
// states follow once the mouse took the write.
MacroLibrary::Payment MacroLibrary::LookAtShownProfile(Asked asked)
{
    Payment payment;
    const std::optional<int> profile = ShownProfile();
    if (profile) {
        lookedSerial = DeviceState::Instance()->ImageSerial();
        lookedProfile = *profile;
    }
    if (!g_WritesAllowed || !profile || CurrentMouse().isEmpty()) {
        usersChangeWaits = usersChangeWaits || asked == Asked::ByTheUser;
        return payment;
    }
    const uint64_t serial = DeviceState::Instance()->ImageSerial();
    const bool refusedOnThisRead = refusedOnSerial == serial && refusedOnRead == readsTaken;
    if (asked == Asked::Automatically && refusedOnThisRead && !usersChangeWaits)
        return payment;
    usersChangeWaits = false;
    const QString mouse = CurrentMouse();
    MacroAgreement &known = Agreement();
    const QByteArray before = known.Serialized();
    const FlashDataMap image = ReadImage();
    known.Looked(mouse, *profile, HeldNames(image));
    TakeImportedCopies(image, mouse, *profile);
    TakeFilesFromCopies(image, mouse, *profile, asked);

    QHash<QString, FileSide> files;
    FlashDataMap wanted = image;
    QSet<int> touched;
    QList<MacroAgreement::Agreed> agreedOnceTaken;
    QVector<int> defaulted;
    QMap<QString, KeptOnProfile> keptApart;
    QSet<QString> undecided;
    QSet<QString> owing;
    for (int button = 0; button < MacroAgreement::kButtons; ++button) {
        const ButtonCase kept = CaseOf(image, mouse, *profile, button, &files);
        if (kept.skipped) {
            if (!kept.held.isEmpty())
                undecided.insert(kept.held);
            continue;
        }
        qCDebug(lcTrace) << "look" << button << kept.held << kept.file << MacroSync::NameOf(kept.outcome);
        if (kept.forget)
            known.Drop(mouse, *profile, button);
        MacroAgreement::Agreed next
            = MacroAgreement::Agreed::Of(mouse, *profile, button, MacroNamePrefix(kept.file), kept.file, {});
        switch (kept.outcome) {
        case Outcome::InStep:
            next.content = kept.copy;
            if (next.held == kept.held) {
                known.Set(next);
            } else {
                RenameRecord(&wanted, button, next.file);
                touched.insert(button);
                agreedOnceTaken.append(next);
            }
            break;
        case Outcome::CopyGetsFile: {
            const FileSide file = FileSideOf(kept.file, &files);
            const MacroRecordBytes bytes = StoreRecord(file.record);
            std::memcpy(wanted.Macros[button], bytes.data(), bytes.size());
            wanted.Keys[button].Param2 = uint8_t(file.loopCode);
            touched.insert(button);
            next.content = file.content;
            agreedOnceTaken.append(next);
            payment.buttonsOfFile[kept.file].append(button);
            break;
        }
        case Outcome::Defaults:
            if (!GiveDefaults({button}, &wanted).isEmpty()) {
                touched.insert(button);
                defaulted.append(button);
            }
            break;
        case Outcome::KeepDeleted:
        case Outcome::KeepDeletedUnknown:
        case Outcome::KeepBoth: {
            KeptOnProfile &apart = keptApart[kept.held];
            apart.rows.append(ButtonAssignments::RowOfDevice(button) + 1);
            apart.kind = kept.outcome == Outcome::KeepBoth          ? KeptBesideYours
                         : kept.outcome == Outcome::KeepDeleted     ? KeptBesideDeleted
                                                                    : KeptDeletedNotKnown;
            break;
        }
        case Outcome::KeepForEdit:
            lookWaitsForEdit = true;
            undecided.insert(kept.held);
            break;
        case Outcome::FileGetsCopy:
        case Outcome::FileFromCopy:
        case Outcome::KeepUnusable:
            // a file that could not be written keeps the copy apart
            undecided.insert(kept.held);
            break;
        }
        if (touched.contains(button))
            owing.insert(kept.file);
    }
    for (auto it = keptApart.begin(); it != keptApart.end(); ++it)
        std::sort(it->rows.begin(), it->rows.end());
    TellKeptApart(mouse, *profile, keptApart);
    known.LookedForConflicts(mouse, *profile, QSet<QString>(keptApart.keyBegin(), keptApart.keyEnd()), undecided);

    if (!touched.isEmpty()) {
        payment.wrote = true;
        // A look no change of the user's asked for tells its own refusal.
        const WriteNotice notice = asked == Asked::ByTheUser ? WriteNotice::Shown : WriteNotice::Quiet;
        payment.result = WriteImageChange(
            [touched, wanted](FlashDataMap &target) {
                for (int button : touched) {
                    target.Keys[button] = wanted.Keys[button];
                    std::memcpy(target.KeySequences[button], wanted.KeySequences[button], kKeySequenceSize);
                    std::memcpy(target.Macros[button], wanted.Macros[button], kMacroRecordSize);
                }
            },
            notice);
        if (WriteFailed(payment.result)) {
            refusedOnSerial = serial;
            refusedOnRead = readsTaken;
            if (asked == Asked::Automatically) {
                QStringList names(owing.begin(), owing.end());
                names.sort();
                emit LookNotTaken(names);
            }
        }
        // Refused, nothing changed on the mouse, and nothing is agreed anew;
        // held for the mouse's read, the read that brings it looks again.
        if (payment.result == WriteResult::Done) {
            for (const MacroAgreement::Agreed &agreed : qAsConst(agreedOnceTaken))
                known.Set(agreed);
            for (int button : qAsConst(defaulted))
                known.Drop(mouse, *profile, button);
        }
    }
    if (known.Serialized() != before)
        StoreAgreement();
    return payment;
}

void MacroLibrary::SendToShownProfile()
{
    LookAtShownProfile(Asked::Automatically);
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
