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
// Save. The file is written after a short wait, the macro marked as changed
// for every mouse holding it, and then the shown profile gets what it owes
// (the saved file on every button holding a copy of the macro, and anything
// else it owes) in one write: a change of the loop mode alone at once, changed
// events after a longer wait; a second Save of the same macro restarts both
// waits. The waits are timers. The outcome comes in Saved. A rename and a
// delete are sent the same way, at once, by the library alone: the pages only
// show what the buttons hold.
//
// Mice and profiles. One name is one macro on this computer: the saved file
// is the truth for every mouse and profile that holds the macro, also those
// not shown when it was saved, renamed or deleted. The marks (macromarks.h)
// follow each macro, whatever names come and go after a change: they name
// every mouse the program has seen holding it (it read the macro there or
// sent it there, or the mouse was shown when the user changed it), and which
// of its profiles have the user's last change. Whenever the image is the
// mouse's own dump and the mouse has named its profile, the shown profile's
// buttons that hold a copy of a macro whose last change the profile owes get
// that change in one write (SendToShownProfile): the saved file, or for a
// deleted macro the buttons' default functions. The profile is marked once
// the mouse took it; a refusal is told and the profile still owes it (asked
// again at its next read, or at the user's next change).
//
// The marks are read once (for the per-user folder of the time) and kept for
// the run; each change is stored whole, before the file of a save, rename or
// delete changes (and put back when the file cannot be changed), so a program
// ended between the two never leaves a changed file unmarked. When they
// cannot be read or stored,
// the user is told once (MarksNotKept), and no file is written from a mouse
// for as long as that lasts; a file in their place that cannot be read is
// not written over.
//
// A macro read back from the mouse (FromMouse) becomes the file of its name,
// as the mouse holds it, only where that can lose nothing the user did: the
// shown profile owes no change of it, and no mouse seen holding the macro of
// that name still owes the user's last change of it. A mouse never seen
// holding the macro keeps its own copy then (nothing is sent to it), and the
// file keeps the user's; a copy equal to the file is noted as held. Otherwise
// (or while its profile is not known yet) the file is kept, and the change
// goes to the mouse instead.
//
// GUI thread only.

#include "flashdatamap.h"
#include "macroitem.h"
#include "macromarks.h"
#include "macrorecord.h"
#include "writers.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMetaType>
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
    // Save waits this long before it writes the file, and this long after the
    // write before it sends changed events.
    static constexpr int kSaveWriteWaitMs = 100;
    static constexpr int kSaveSendWaitMs = 1500;

    enum Role {
        FileNameRole = Qt::UserRole + 1,
    };

    // The application's library, made on first use, over MacroFile::Folder().
    static MacroLibrary *Instance();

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

    // A row has the name, or anything of that name is in the folder.
    bool IsNameTaken(const QString &name) const;

    // ---- changes; each returns whether the folder changed
    // An empty file for a new macro; false when anything of that name is there.
    bool Create(const QString &name);
    // Moves the file; the row keeps its place. The marks follow the file, and
    // no profile of any mouse holding the macro (or of the current mouse) has
    // the rename yet; the shown profile is sent what it owes.
    bool Rename(const QString &oldName, const QString &newName);
    // True when no file of the macro is left; its row goes, every mouse
    // holding it (and the current mouse) owes the delete on every profile,
    // and the shown profile is sent what it owes.
    bool Remove(const QString &name);
    // Adds the macro of an exchange file (macroexport.h): decoded whole, a
    // name the folder lists back (cut to the record's 30 bytes), not taken,
    // the exchange tag, within the record's limits, then written from the
    // repaired events. `*name` is the macro's name once it is Added.
    ImportResult Import(const QByteArray &bytes, QString *name = nullptr);

    // Writes macro `name` with `items` and `loopCode` and sends it (see above).
    void Save(const QString &name, const MacroItems &items, int loopCode);
    // Sends macro `name`'s saved file again to every mouse holding it (the
    // shown profile after the events' wait or at once), and reports it in
    // Saved as a written save.
    enum class SendWhen { AfterWait, Now };
    void SendSaved(const QString &name, SendWhen when);
    // True from Save until its Saved (for any macro without a name).
    bool IsSaving(const QString &name = QString()) const;

    enum class FromMouseResult {
        Skipped,  // no macro entry, or a name unsafe as a file name
        Pending,  // the shown profile owes the macro's last change (or is not
                  // known yet): the file is kept
        Kept,     // a holder of the macro still owes the user's change, or the
                  // marks cannot be kept: the file and the mouse's copy stay
        Taken,    // the file holds the record now
    };
    // The macro that device button `button` holds in `image` becomes the file
    // of its name (its loop code the entry's), and a row when listed. A kept
    // file of the state's own image is decided again once its profile is known.
    FromMouseResult FromMouse(const FlashDataMap &image, int button);

    // Gives the shown profile of the current mouse the changes it owes (saved
    // files, defaults for deleted macros) on its buttons holding the macros,
    // in one write through the write path, and marks the profile once the
    // mouse took it. Nothing while the image is not the mouse's own dump or its
    // profile is not known (the read that brings them sends), and nothing
    // again after a refusal until the next read or the user's next change. A
    // macro whose Save waits is left for its send. Runs on its own once after
    // each whole read and each profile report.
    void SendToShownProfile();
    // The profile the image is of: known while the image is the mouse's own
    // dump and the mouse named its profile after that dump.
    static std::optional<int> ShownProfile();
    // The current mouse as the marks know it.
    static QString CurrentMouse();
    // Writes `record` with `entry` to button `button` of the mouse through the
    // one write path; once the mouse took it, the mouse holds the macro.
    static WriteResult SendToButton(int button, const KeyEntry &entry, const MacroRecord &record);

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
    // FromMouse rewrote (or found unchanged) the file of macro `name`.
    void TakenFromMouse(QString name);
    // The marks could not be read or stored; once a run.
    void MarksNotKept();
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
    Payment PayShownProfile(Asked asked);
    bool Waits(const QString &name) const;
    // The marks, read for the per-user folder of the time.
    MacroMarks &Marks();
    // The marks are read and could be stored.
    bool MarksKept();
    void StoreMarks();
    // `mark` changes the marks, which are stored; then `changeFiles` changes
    // the files. False, with the marks put back, when the files did not change.
    bool MarkedBeforeTheFiles(const std::function<void(MacroMarks &)> &mark, const std::function<bool()> &changeFiles);
    void TellMarksNotKept();
    // Device button `button` of `image` holds macro `name` as its file gives
    // it: its events (and name), or its loop code too.
    enum class Copy { Events, WithLoopCode };
    bool IsLiveCopy(const FlashDataMap &image, int button, const QString &name, Copy copy) const;
    void KeepUntilTheProfileIsKnown(const FlashDataMap &image, int button);
    void DropSavesWithoutFile(const QString &mouse, const QString &recordName);
    void ScheduleSendToShownProfile();
    void UploadKept(uint64_t serial);
    static QSet<int> GiveSaved(const FlashDataMap &image, const QVector<int> &buttons, const MacroRecord &record,
                               int loopCode, FlashDataMap *wanted);
    static QSet<int> GiveDefaults(const QVector<int> &buttons, FlashDataMap *wanted);
    // The current mouse holds macro `name`.
    void NoteHeld(const QString &name);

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
    // Buttons whose record FromMouse kept because the profile of the image
    // (of connection keptSerial) was not known yet.
    QSet<int> keptButtons;
    uint64_t keptSerial = 0;
    // Whole reads taken; the read on which a send to the shown profile was
    // refused does not ask the mouse again on its own (a mouse that keeps
    // refusing would be asked for ever); the next read does, and so does the
    // user's next change.
    uint64_t readsTaken = 0;
    uint64_t refusedOnRead = 0;
    uint64_t refusedOnSerial = 0;
    // A change of the user's waits for the profile to be known.
    bool usersChangeWaits = false;
    MacroMarks marks;
    QString marksPath;
    bool marksReadable = true;
    bool marksStored = true;
    bool marksTroubleTold = false;
};
