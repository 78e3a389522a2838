#pragma once
// The state each mouse button's copy of a macro and the macro's file last
// agreed on: per mouse, profile and button, the name the copy carries on the
// mouse, the macro it is a copy of (its file name; none once the macro was
// deleted here) and the content both last held alike (macrosync.h). It is
// set when a look at a profile finds copy and file equal, when the mouse
// takes a write of the file, and when the file is written from the copy.
//
// What is kept is bounded by what the mice can hold: the buttons that have a
// row (kButtons) of each of kMaxProfiles profiles of the kMaxMice mice looked
// at last; a look at a profile forgets whatever its buttons no longer hold.
// Trimming only forgets, and forgetting means "nothing agreed", which never
// overwrites anything.
//
// Besides, the conflicts the user was told of (a mouse holding another macro
// of a name than the file), so each is told once while it lasts; the
// versions of each macro this computer agreed with on each mouse (an older
// one found on a button is the user's own, not a stranger's); and the macros
// deleted here with the contents they are known to have had, until a new
// macro of the name is made (a copy holding one of them goes wherever it is).
//
// One JSON file in the per-user folder (FilePath), written whole. A file in
// its place that is not one of ours (a link, a folder, a FIFO, damaged, too
// large, another format) is set aside under a new name, never deleted, and a
// new one is started; a file of the earlier marks (EarlierFilePath, which kept
// no contents) is read where it says a profile holds the macro's saved file or
// owes its delete, and then goes. A mouse is known by its model, customer id
// and pairing address (MouseOf). Values: load, change, store.

#include "deviceallinfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class MacroAgreement
{
public:
    static constexpr int kMaxProfiles = 32;
    // The buttons of a profile whose copies are kept in step: those with a row.
    static constexpr int kButtons = 6;
    static constexpr int kMaxMice = 16;
    // States carried over from the earlier marks, per mouse and profile; a
    // profile's buttons hold no more names than this.
    static constexpr int kMaxCarriedPerProfile = kButtons;
    static constexpr int kMaxTold = 256;
    // Versions kept per macro and mouse, and macros (per mouse) kept at all.
    static constexpr int kMaxVersionsPerMacro = 16;
    static constexpr int kMaxVersionLists = 1024;
    // Macros deleted here kept, and contents kept per deleted macro.
    static constexpr int kMaxDeleted = 256;
    static constexpr int kMaxDeletedContents = 64;
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // Any button of the profile holding the name: a state carried over from
    // the earlier marks, which knew no buttons.
    static constexpr int kAnyButton = -1;

    struct Agreed {
        QString mouse;
        int profile = 0;
        int button = kAnyButton;
        QString held;       // the name the copy carries on the mouse
        QString file;       // the macro it is a copy of; empty once deleted here
        bool deleted = false;
        QByteArray content; // the digest both last held; empty when not known
        // The copy came with a settings import: `content` is what the import
        // put there, agreed with nothing.
        bool imported = false;

        // A state of button `button` of `profile` on `mouse`; an empty `file`
        // marks the macro deleted here.
        static Agreed Of(const QString &mouse, int profile, int button, const QString &held, const QString &file,
                         const QByteArray &content);

        bool operator==(const Agreed &other) const;
        bool operator!=(const Agreed &other) const { return !(*this == other); }
    };

    // The contents a macro deleted here is known to have had.
    struct Deleted {
        QString name;
        QList<QByteArray> contents;
    };

    // A conflict the user was told of: `mouse` holds another macro `name`
    // than the file of that name (or than the one deleted here), on the
    // profiles `profiles` (a bit each) as each was last looked at. Two are
    // the same conflict when mouse and name are the same.
    struct Told {
        QString mouse;
        QString name;
        quint32 profiles = 0;
        bool operator==(const Told &other) const;
    };

    // usersetting/MacroAgreed.json in the per-user base folder.
    static QString FilePath();
    // The marks an earlier version kept (usersetting/MacroMarks.json), and
    // its list of pending names before them (usersetting/PendingMacros).
    static QString EarlierFilePath();
    static QString EarlierListPath();
    static QString MouseOf(const DeviceAllInfo &device);

    // The digest of the content of macro file `name` as a mouse would hold
    // it, or empty when it cannot be read; used to carry the earlier marks over.
    using FileContent = std::function<QByteArray(const QString &name)>;

    struct Loaded;
    // Reads FilePath; when there is none, carries the earlier marks over. A
    // file in place that is not ours is set aside (Loaded says where).
    static Loaded Load(const FileContent &fileContent);
    // `*ours` is false for content that is no file of ours.
    static MacroAgreement Parse(const QByteArray &json, bool *ours = nullptr);
    // The earlier marks (formats 1 to 3) as agreed states.
    static MacroAgreement FromEarlierMarks(const QByteArray &json, const FileContent &fileContent,
                                           bool *ours = nullptr);
    QByteArray Serialized() const;
    // Writes FilePath whole, then lets the earlier files go once carried
    // over; false when it could not be written.
    bool Store();

    const QList<Agreed> &All() const { return m_agreed; }
    // The state of the copy `held` on `button` of `profile` of `mouse`: its
    // button's own, else one carried over for any button; null for none.
    const Agreed *Find(const QString &mouse, int profile, int button, const QString &held) const;
    // Sets the state of a button's copy (replacing any); the mouse was looked at now.
    void Set(const Agreed &agreed);
    void Drop(const QString &mouse, int profile, int button);
    // Profile `profile` of `mouse` was looked at: its buttons hold the names
    // `held` (button to name; a button missing holds no macro). Each button
    // takes a carried-over state of its name as its own, and states of
    // buttons that hold something else are forgotten.
    void Looked(const QString &mouse, int profile, const QHash<int, QString> &held);
    // Every copy of macro `oldName` is one of `newName` now.
    void Renamed(const QString &oldName, const QString &newName);
    // Every copy of macro `name` is one of a macro deleted here; the macro
    // is remembered as deleted with `fileContent` (its file's content, empty
    // when not known) and every version agreed with of it.
    void Removed(const QString &name, const QByteArray &fileContent = QByteArray());
    // A macro `name` was made here: one deleted before of the name is
    // forgotten. True when that changed anything.
    bool Made(const QString &name);
    // The macro deleted here of that name; null for none.
    const Deleted *DeletedNamed(const QString &name) const;
    const QList<Deleted> &AllDeleted() const { return m_deleted; }

    // `content` is a version of macro `file` this computer agreed with on `mouse`.
    bool IsVersionOf(const QString &mouse, const QString &file, const QByteArray &content) const;

    bool WasTold(const Told &told) const;
    // Adds the conflict, or its profiles to the one told already.
    void NoteTold(const Told &told);
    // The conflict is over (the copy and the file agree, or the copy went).
    void ForgetTold(const Told &told);
    // Profile `profile` of `mouse` was looked at: its copies of the names
    // `apart` are kept apart from their files, and those of `undecided` were
    // left as they are for now (a Save waits, a file cannot be read or
    // written). Every other conflict told of for the mouse is over on this
    // profile; one that no profile holds any more is forgotten, so a later
    // one of that name is told again.
    void LookedForConflicts(const QString &mouse, int profile, const QSet<QString> &apart,
                            const QSet<QString> &undecided);
    const QList<Told> &AllTold() const { return m_told; }

private:
    struct Versions {
        QString mouse;
        QString file;
        QList<QByteArray> contents;  // the latest first
    };
    void NoteVersion(const QString &mouse, const QString &file, const QByteArray &content);
    void NoteDeleted(const Deleted &deleted);
    void Touch(const QString &mouse);
    void KeepWithinBounds();

    QList<Agreed> m_agreed;
    QList<Told> m_told;
    // The latest noted first.
    QList<Versions> m_versions;
    // The latest deleted first.
    QList<Deleted> m_deleted;
    // Mice from the one looked at last.
    QStringList m_mice;
    // What Store lets go once the states are written.
    bool m_carriedEarlier = false;
};

struct MacroAgreement::Loaded {
    MacroAgreement agreement;
    // Where a file in place that was not ours went; empty when nothing was set aside.
    QString setAside;
    // Something in place could not be read and could not be set aside: it
    // must not be written over.
    bool blocked = false;
    // The file that could not be read (the states' own or the earlier marks).
    QString unreadable;
};
