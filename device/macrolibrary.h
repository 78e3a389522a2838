#pragma once
// The user's macros: the per-user macro folder, one file per macro
// (macrofile.h), as one list model with a row per file, and everything done to
// them: create, rename, remove, import, save with its send to the mouse, and
// the file of a macro read back from the mouse.
//
// Listing. Nothing is read at start: the folder is listed, by name only, when
// a view first asks for it (EnsureCurrent). From then on the library's own
// changes update the rows in place. A watcher on the folder only marks the
// listing stale (so does a new change time of the folder, whose notice may
// not have arrived yet); a stale folder is read again by name only, with no
// sort and no stat, when a view lists again (Refresh), and only the
// difference is applied. The rows are in no order of their own: each view
// orders and filters them through its own proxy (macrolistmodels.h).
//
// Save. The file is written after a short wait, and then the shown profile
// gets what it owes (the saved file on every button holding a copy of the
// macro as last agreed) in one write: a change of the loop mode alone at
// once, changed events after a longer wait; a second Save of the same macro
// restarts both waits. The waits are timers. The outcome comes in Saved. A
// rename and a delete are sent the same way, at once, by the library alone:
// the pages only show what the buttons hold.
//
// Mice and profiles. Each button's copy of a macro on each mouse profile and
// the macro's file are kept in step by the state both last agreed on
// (macroagreement.h), compared as macrosync.h says: a change on one side only
// flows to the other, and where the program does not know which is newer,
// both are kept and the user is told once (KeptApart). Whenever the image is
// the mouse's own dump and the mouse has named its profile, the shown
// profile is looked at (LookAtShownProfile): first every file that is to get
// a copy is written, then every button that is to get a file (or its
// default function, or a renamed record) gets it in one write through the
// write path. The agreed states change once the mouse took the write; a
// refusal is told and leaves them, so the profile is asked again at its next
// read or the user's next change.
//
// A copy the program does not know (kept apart from its file, or one of a
// deleted name with other content) is never replaced on the mouse without
// being kept: before any write replaces it, it becomes a file of its own
// under a free name (KeptAsMacro); where no file can be written for it, the
// write is not sent (NotKept). A copy holding a version this computer
// agreed with before is the user's own, and gets the file. While the macro
// page shows edits of a macro not saved yet, no look changes that macro's
// file: it waits for the edit's end, and a save of the edit then counts as a
// change on both sides. A copy put on a button by a settings import is
// agreed with nothing: it never replaces a file that differs from it.
//
// The agreed states are read once (for the per-user folder of the time) and
// kept for the run; a rename or a delete changes them, and they are stored,
// before the file changes (and are put back when it cannot), so a program
// ended between the two never takes a renamed or deleted macro's copies for
// another macro's. A file in their place that cannot be read is set aside
// and the user told where it went (AgreementSetAside); states that cannot be
// stored are told once (AgreementNotStored) and kept for the run.
//
// GUI thread only.

#include "flashdatamap.h"
#include "macroitem.h"
#include "macroagreement.h"
#include "macrosync.h"
#include "macrorecord.h"
#include "writers.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QTimer;

// What became of one Save.
struct SaveResult {
    struct Row {
        int button = -1;
        WriteResult result = WriteResult::Refused;
    };
    // False: nothing was written or sent.
    bool written = false;
    // The macro was removed (or renamed) before its file was written.
    bool gone = false;
    // The saved macro does not fit the mouse's record: nothing was sent.
    bool overLimit = false;
    // The buttons of the shown profile given the saved macro, all in one
    // write, each with that write's outcome.
    QVector<Row> rows;

    bool AllDone() const;
};
Q_DECLARE_METATYPE(SaveResult)

enum class ImportResult {
    Added,        // the macro and its file are there
    Unreadable,   // damaged, no name, or not an exchange file
    NameRefused,  // a name no macro may take
    NameTaken,    // a macro of that name exists
    OverLimit,    // more events than the mouse's record holds
    WriteFailed,  // the file could not be written
};

class MacroLibrary : public QAbstractListModel
{
    Q_OBJECT
public:
    // What a copy kept on the mouse apart from the user's macros is.
    enum KeptKind {
        KeptBesideYours = 0,       // another macro of the name than the file
        KeptBesideDeleted = 1,     // another macro of the name than the one deleted here
        KeptDeletedNotKnown = 2,   // of a name deleted here whose content was not kept
    };
    // Save waits this long before it writes the file, and this long after the
    // write before it sends changed events.
    static constexpr int kSaveWriteWaitMs = 100;
    static constexpr int kSaveSendWaitMs = 1500;

    enum Role {
        FileNameRole = Qt::UserRole + 1,
    };

    // The application's library, made on first use, over MacroFile::Folder().
    static MacroLibrary *Instance();
    // The application's library has a look at the profile shown to take, as
    // a read or a change of profile asked, that has not run yet.
    static bool LookWaits();
    // The application's library knows the profile shown and has looked at it
    // since its image was read, and no other look waits.
    static bool LookedAtShownProfile();

    // A library over `folder`; without one it follows MacroFile::Folder()
    // (the per-user base folder, which tests move).
    explicit MacroLibrary(const QString &folder = QString(), QObject *parent = nullptr);
    ~MacroLibrary() override;

    QString Folder() const;
    // The file of macro `name`; empty for a name unsafe as a file name.
    QString PathOf(const QString &name) const;

    // ---- listing
    bool IsListed() const { return listed; }
    // Lists the folder if it never was; otherwise the same as Refresh.
    void EnsureCurrent();
    // Reads a stale listing again by name and applies the difference.
    void Refresh();

    // ---- rows: one per regular, visible file of the folder, in no order
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The macro name (the file name less every ".ini") as text and tool tip;
    // FileNameRole the file name.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QString NameAt(int row) const;
    QString FileNameAt(int row) const;
    // The file name in lower case: the order of both views.
    QString SortKeyAt(int row) const;
    // -1 when no row has that file.
    int RowOfFile(const QString &fileName) const;
    static QString FileNameOf(const QString &name);

    // A macro of that name is listed (a file of the name put in the folder
    // since is listed now); before any listing, anything of that name in the
    // folder. A name no file may have counts as taken.
    bool IsNameTaken(const QString &name);

    // ---- changes; each returns whether the folder changed
    // An empty file for a new macro; false when anything of that name is there.
    bool Create(const QString &name);
    // Moves the file; the row keeps its place. Every copy agreed to be one of
    // the macro is one of the new name now (each keeps its own events and
    // loop code unless it was to get the file anyway); the shown profile is
    // looked at.
    bool Rename(const QString &oldName, const QString &newName);
    // True when no file of the macro is left; its row goes, every copy agreed
    // to be one of it is one of a deleted macro now, and the shown profile is
    // looked at. False, with the file and the states as they were, when the
    // file could not be removed.
    bool Remove(const QString &name);
    // Adds the macro of an exchange file (macroexport.h): decoded whole, a
    // name the folder lists back (cut to the record's 30 bytes), not taken,
    // the exchange tag, within the record's limits, then written from the
    // repaired events. `*name` is the macro's name once it is Added.
    ImportResult Import(const QByteArray &bytes, QString *name = nullptr);

    // Writes macro `name` with `items` and `loopCode` and sends it (see above).
    void Save(const QString &name, const MacroItems &items, int loopCode);
    // Sends macro `name`'s saved file again to the shown profile's copies of
    // it that are to get it (after the events' wait or at once), and reports
    // it in Saved as a written save.
    enum class SendWhen { AfterWait, Now };
    void SendSaved(const QString &name, SendWhen when);
    // True from Save until its Saved (for any macro without a name).
    bool IsSaving(const QString &name = QString()) const;

    // A macro read from the mouse on `button` of `image`: the shown profile
    // is looked at once the image is the mouse's own dump of a profile it
    // named (nothing is decided from any other image).
    void FromMouse(const FlashDataMap &image, int button);

    // The macro page shows edits of a macro not saved yet: `edited` names
    // it (empty for none) as long as `owner` lives.
    void SetEditedMacro(QObject *owner, std::function<QString()> edited);
    // The edits may have been saved or dropped: a look that waited for them runs.
    void EditMayHaveEnded();
    // A settings import wrote `image` to the shown profile: its macro copies
    // are agreed with nothing (taken at the next look at the current mouse).
    void ImportedSettings(const FlashDataMap &image);
    // A write is about to change the shown profile's image from `before` to
    // `after`: every copy it replaces that the program does not know is kept
    // as a file first. The write path calls it (SetBeforeImageWrite). False,
    // with NotKept told, when a copy could not be kept: the write must not
    // replace it.
    bool KeepCopiesBeforeReplacing(const FlashDataMap &before, const FlashDataMap &after);

    // Looks at the shown profile of the current mouse (see above): files
    // written from copies changed on the mouse or without a file, then one
    // write for every button that is to get a file, a renamed record or its
    // default function. Nothing while the image is not the mouse's own dump
    // or its profile is not known (the read that brings them looks), and
    // nothing sent again after a refusal until the next read or the user's
    // next change. A macro whose Save waits is left for its send. Runs on its
    // own once after each whole read and each profile report.
    void SendToShownProfile();
    // The profile the image is of: known while the image is the mouse's own
    // dump and the mouse named its profile after that dump.
    static std::optional<int> ShownProfile();
    // The current mouse as the agreed states know it.
    static QString CurrentMouse();
    // Writes `record` (of macro file `file`; the record's own name when empty)
    // with `entry` to button `button` of the mouse through the one write
    // path; once the mouse took it, the copy and the file agree.
    static WriteResult SendToButton(int button, const KeyEntry &entry, const MacroRecord &record,
                                    const QString &file = QString());

    struct Download {
        bool sent = false;
        bool overLimit = false;
        WriteResult result = WriteResult::Refused;
    };
    // Sends the saved file of macro `name` to device button `button` with
    // the button's entry as the image holds it; nothing while writes are not
    // allowed or without a readable file.
    Download DownloadTo(const QString &name, int button);

signals:
    // The file of a Save was written; Saved follows once it was sent.
    void Written(QString name);
    void Saved(QString name, SaveResult result);
    // A look wrote the file of macro `name` from a mouse's copy, or found
    // them in step.
    void TakenFromMouse(QString name);
    // Profile `profile` of the shown mouse holds on the buttons of `rows`
    // (the button page's rows, from 1) a macro `name` that is kept there
    // apart from the user's macros (`kind`, a KeptKind): neither it nor a
    // file was overwritten. Once per mouse and name while any of its
    // profiles holds such a copy.
    void KeptApart(QString name, int profile, QList<int> rows, int kind);
    // A copy `held` on the buttons of `rows` of profile `profile` (-1: not
    // known yet), which was about to be replaced by a write and which the
    // program did not know, was kept as the macro `name`.
    void KeptAsMacro(QString name, QString held, int profile, QList<int> rows);
    // Such a copy `held` could not be kept (no file could be written for it),
    // so the write that would have replaced it was not sent.
    void NotKept(QString held, int profile, QList<int> rows);
    // A look's own write, which no action of the user's asked for, was not
    // taken by the mouse: the macros `names` owe it their change, which is
    // sent again at the next read.
    void LookNotTaken(QStringList names);
    // The agreed states could not be stored; once a run.
    void AgreementNotStored();
    // What stood in place of the agreed states (`unreadable`: theirs or the
    // earlier marks) could not be read: it was moved to `path` (empty: it
    // could not be moved, and nothing is stored over it). Once a run.
    void AgreementSetAside(QString path, QString unreadable);
    // The row of `oldFile` is about to take the name `newFile`.
    void FileRenamed(QString oldFile, QString newFile);

private:
    struct Entry {
        QString fileName;
        QString name;
        QString sortKey;
    };
    struct FolderStamp {
        qint64 device = -1;
        qint64 inode = -1;
        qint64 changedNs = -1;
        // The folder changed so shortly before it was looked at that a change
        // made right after may carry the same time (file times come from a
        // coarse clock): a listing of it is not trusted to be current.
        bool racy = false;
        bool operator==(const FolderStamp &other) const
        {
            return device == other.device && inode == other.inode && changedNs == other.changedNs;
        }
    };
    struct PendingSave;

    static Entry EntryOf(const QString &fileName);
    FolderStamp StampOf(const QString &folder) const;
    void List();
    void Watch();
    void AddRow(const QString &fileName);
    void RemoveRows(const QVector<int> &rows);
    void RebuildRowIndex() const;
    PendingSave &SaveOf(const QString &name);
    void WriteSave(const QString &name);
    void ScheduleSend(const QString &name, SendWhen when);
    void SendSave(const QString &name);
    void FinishSave(const QString &name, const SaveResult &result);
    // What the shown profile was given by one write: the buttons per macro
    // file, and that write's outcome.
    struct Payment {
        bool wrote = false;
        WriteResult result = WriteResult::Done;
        QHash<QString, QVector<int>> buttonsOfFile;
    };
    // A user's change sends even after a refusal on this read.
    enum class Asked { Automatically, ByTheUser };
    Payment LookAtShownProfile(Asked asked);
    bool Waits(const QString &name) const;
    WriteResult Send(int button, const KeyEntry &entry, const MacroRecord &record, const QString &file);
    // The agreed states, read for the per-user folder of the time.
    MacroAgreement &Agreement();
    void StoreAgreement();
    // `change` changes the agreed states, which are stored; then `changeFiles`
    // changes the files. False, with the states put back, when the files did
    // not change.
    bool AgreedBeforeTheFiles(const std::function<void(MacroAgreement &)> &change,
                              const std::function<bool()> &changeFiles);
    struct FileSide;
    // What the file of macro `name` holds as a mouse would hold it.
    FileSide FileSideOf(const QString &name, QHash<QString, FileSide> *cache) const;
    struct ButtonCase;
    // What is to become of the copy on `button` of `image` (profile `profile`
    // of `mouse`).
    ButtonCase CaseOf(const FlashDataMap &image, const QString &mouse, int profile, int button,
                      QHash<QString, FileSide> *files) const;
    // Writes the files that are to get a copy from the shown profile.
    void TakeFilesFromCopies(const FlashDataMap &image, const QString &mouse, int profile, Asked asked);
    struct KeptOnProfile;
    void TellKeptApart(const QString &mouse, int profile, const QMap<QString, KeptOnProfile> &kept);
    bool IsListedName(const QString &name) const;
    // The free name a copy `held` is kept as: `held` itself when it names no
    // file and no macro deleted here, else "held (2)", "held (3)", ...; a
    // file of one of those names holding `content` already is taken again.
    QString NameToKeep(const QString &held, const MacroSync::Digest &content, bool *alreadyKept) const;
    // Writes the copy on `button` of `image` as the file of macro `name`.
    bool WriteFileFromCopy(const FlashDataMap &image, int button, const QString &name);
    // A file was made for macro `name`: listed, and a deleted one of that name forgotten.
    void MadeFile(const QString &name);
    QString EditedMacro() const;
    void TakeImportedCopies(const FlashDataMap &image, const QString &mouse, int profile);
    void ScheduleSendToShownProfile();
    // The shown profile holds a copy of macro `name` that is to get its file.
    bool ShownProfileOwes(const QString &name);
    static QSet<int> GiveDefaults(const QVector<int> &buttons, FlashDataMap *wanted);

    QString fixedFolder;
    QString listedFolder;
    bool listed = false;
    bool stale = false;
    FolderStamp listedStamp;
    QVector<Entry> entries;
    mutable QHash<QString, int> rowOfFile;
    mutable bool rowIndexDirty = false;
    QFileSystemWatcher *watcher = nullptr;
    std::map<QString, std::unique_ptr<PendingSave>> saves;
    // Runs SendToShownProfile once the event that asked for it is over.
    QTimer *profileSend = nullptr;
    // Whole reads taken; the read on which a send to the shown profile was
    // refused does not ask the mouse again on its own (a mouse that keeps
    // refusing would be asked for ever); the next read does, and so does the
    // user's next change.
    uint64_t readsTaken = 0;
    // The image serial and profile of the last look at a known profile.
    uint64_t lookedSerial = 0;
    int lookedProfile = -1;
    uint64_t refusedOnRead = 0;
    uint64_t refusedOnSerial = 0;
    // A change of the user's waits for the profile to be known.
    bool usersChangeWaits = false;
    MacroAgreement agreement;
    QString agreementPath;
    // Something in place of the states could not be read nor set aside: it
    // is not written over.
    bool agreementBlocked = false;
    bool agreementNotStoredTold = false;
    // The macro page's edit not saved yet, and a look that waits for its end.
    QPointer<QObject> editOwner;
    std::function<QString()> editedMacro;
    bool lookWaitsForEdit = false;
    struct ImportedCopies {
        QString mouse;
        QHash<int, MacroSync::Digest> copies;
    };
    std::optional<ImportedCopies> importedCopies;
};
