#pragma once
// Which mice hold which of the user's macros, and which of their profiles
// still owe the user's last change of it.
//
// One name is one macro on this computer, and the file the user saved is its
// truth. A save, a rename or a delete reaches the mouse through the profile
// shown at the time; every other profile of every mouse that holds the macro
// keeps its older copy until it is shown.
//
// A mark belongs to one macro, not to a name. For one mouse it says: the
// mouse's copies of the macro carry the name `held` (a profile that had a
// rename carries the new one, the macro's file name), the macro's file is
// `file` while the macro lives (a rename moves every mark of the macro to the
// new file name; a delete leaves its marks with no file, so no later macro of
// that name is ever taken for it), what the user's last change of it was
// (`change`) and which profiles have it (`reached`); which profiles were last
// seen holding a copy (`holding`); and whether the mouse was ever seen holding
// it (`seen`: read there or sent there) or is only marked because it was shown
// when the user changed the macro. Nothing ever points a mark of one macro at
// another macro: a new macro of a used name has no mark until a button of a
// mouse is given it. A mark is known by its mouse, held name and file.
//
// Which mark a record on a profile stands for (Standing): a record that is the
// live macro's own copy stands for that macro; otherwise the oldest mark of
// the mouse owing a change on that profile under the record's name as its held
// name, then under its file name; otherwise the mouse's mark of the live macro
// of that name.
//
// Bounds. A change marks every mouse with a mark of the macro: no profile has
// it. Once every profile of the mouse has it, a delete's mark goes, so does a
// mark no profile holds a copy of (a mouse only marked because it was shown),
// and any other owes nothing more. A mark owing nothing goes once every
// profile was seen without a copy. A mouse keeps at most kMaxHeldPerMouse
// marks owing nothing (those no profile holds a copy of go first, then those
// least recently seen holding a copy)
// and kMaxUnseenPerMouse marks of changes made while it was shown that it was
// never seen holding (the oldest go first). The file is never larger than
// Load reads: Store drops marks owing nothing first (those no profile holds a
// copy of before the others), then unseen ones, then any, each from the mouse with the most of that kind, its oldest first (so
// no mouse's thousands push out another mouse's few changes owed), until it
// fits.
//
// A mouse is known by its model, customer id and pairing address (MouseOf);
// no mark of one mouse ever touches another mouse's buttons. Marks carried
// over from the earlier list of pending macros belong to no mouse yet: the
// first mouse whose profiles are compared with them takes them (Claim).
//
// The marks are one JSON file in the per-user folder (FilePath), written
// whole. A file that is not a regular file, larger than kMaxFileBytes, damaged
// or foreign is not readable; entries that do not make sense (unsafe names,
// profiles out of range, an unknown change) are left out. Files of the earlier
// formats read as before. Values: load, change, store.

#include "deviceallinfo.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

class MacroMarks
{
public:
    // A profile index the marks can hold: 0 to 31.
    static constexpr int kMaxProfiles = 32;
    // A file of marks is far below this; a larger one is no file of ours.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // Marks owing nothing that one mouse keeps: more than its buttons can hold.
    static constexpr int kMaxHeldPerMouse = 256;
    // Marks of changes made while a mouse was shown that it was never seen holding.
    static constexpr int kMaxUnseenPerMouse = 32;

    // The user's last change of the macro that the mouse's profiles are to get.
    enum class Change {
        None,     // nothing owed: the mouse holds the macro
        Saved,    // the saved file (after a save or a rename)
        Deleted,  // the buttons get their default functions back
    };

    struct Mark {
        QString mouse;
        QString held;
        QString file;  // empty once the macro was deleted
        Change change = Change::None;
        // Owing a change: the profiles that have it. Owing nothing: the
        // profiles seen since (their `holding` bit is known).
        quint32 reached = 0;
        quint32 holding = 0;  // profiles last seen holding a copy
        bool seen = true;     // the mouse was seen holding the macro

        bool Reached(int profile) const;
        // Profile `profile` has not had the change yet.
        bool Owes(int profile) const;
        bool OwesAnyOf(int profileCount) const;
        // A record whose name (as the mouse keeps it) is `recordName` may be a copy of this mark's macro.
        bool Covers(const QString &recordName) const;
        bool operator==(const Mark &other) const;
        bool operator!=(const Mark &other) const { return !(*this == other); }
    };

    // What a look at one profile of a mouse found, by index into All().
    struct Look {
        QSet<int> holding;  // marks a button of the profile stands for
        QSet<int> unpaid;   // owing marks whose buttons did not take the change
        QSet<int> gone;     // marks whose saved file is gone: nothing is left to send
    };

    // usersetting/MacroMarks.json in the per-user base folder.
    static QString FilePath();
    // The list of pending macros that the marks replace (one name a line);
    // its names are taken over once and the file then goes.
    static QString EarlierFilePath();
    // The key of `device`: model, customer id and pairing address. Empty for
    // no device.
    static QString MouseOf(const DeviceAllInfo &device);

    // The marks of FilePath, with the names of EarlierFilePath added.
    // `*readable` is false when something is in place of the file that is
    // not a readable file of marks (then no marks are read from it).
    static MacroMarks Load(bool *readable = nullptr);
    // `*ours` is false for content that is no file of marks.
    static MacroMarks Parse(const QByteArray &json, bool *ours = nullptr);
    QByteArray Serialized() const;
    // Drops marks until the file fits (see above), then writes FilePath
    // whole (and removes EarlierFilePath once its names are in it); false
    // when the file could not be written.
    bool Store();

    const QList<Mark> &All() const { return m_marks; }
    const Mark &At(int index) const { return m_marks.at(index); }
    // The mark of `mouse` for a record named `recordName` (marks taken over
    // from the earlier list count for any mouse), or null. A mark that owes a
    // change comes before one that does not.
    const Mark *Find(const QString &mouse, const QString &recordName) const;
    // The mark a record named `recordName` on profile `profile` of `mouse`
    // stands for (see above); -1 for none. `liveCopy`: the record is the
    // live macro of that name as its file gives it.
    int Standing(const QString &mouse, const QString &recordName, int profile, bool liveCopy) const;
    // A mark of `mouse` owes a change under the record name `recordName` on
    // some profile of the `profileCount`, or belongs to no mouse yet.
    bool OwesUnder(const QString &mouse, const QString &recordName, int profileCount) const;
    // A mouse seen holding macro `name` (its file) still owes the user's last change of it.
    bool HolderOwes(const QString &name) const;
    // Another macro's owing mark of `mouse` has `recordName` as its held name on `profile`.
    bool NameOwedByAnother(const QString &mouse, const QString &recordName, int profile) const;
    // Marks of `mouse`, those taken over from the earlier list now its own.
    QList<Mark> Claim(const QString &mouse);

    // `mouse` holds macro `name` (it was read or sent there), on `profile`
    // when that is known (-1 when not).
    void Held(const QString &mouse, const QString &name, int profile);
    // Macro `name` was saved with a change while `mouse` was the device:
    // no profile of any mouse holding it has it.
    void Saved(const QString &mouse, const QString &name);
    // Macro `oldName` is now `newName`: every mark of it follows the file,
    // and no profile of any mouse holding it has the rename.
    void Renamed(const QString &mouse, const QString &oldName, const QString &newName);
    // Macro `name` was deleted while `mouse` was the device: every mouse
    // holding it is to give its buttons their defaults back.
    void Removed(const QString &mouse, const QString &name);
    // A new macro takes the name `name`: marks of an earlier macro whose file
    // `name` went by other means than the program refer to nothing now.
    // True when any went.
    bool Forget(const QString &name);
    // Profile `profile` of `mouse` was looked at (its buttons given what they
    // owe, as far as `look` says), of `profileCount` profiles.
    void SawProfile(const QString &mouse, int profile, int profileCount, const Look &look);
    // The mark at `index` goes.
    void DropAt(int index);

private:
    int IndexOf(const QString &mouse, const QString &held, const QString &file) const;
    // The mouse shown at a change gets a mark of it unless it has one of the
    // macro, or another macro's mark under that name.
    void MarkShown(const QString &mouse, const QString &name, bool hadOwn, const Mark &mark);
    void Append(const Mark &mark);
    // Marks of one key become one.
    void Merge();
    void KeepWithinBounds(const QString &mouse);
    // The file as stored: marks dropped until it fits (see above).
    QByteArray FittedFile();
    // Drops up to `count` marks of `rank` (DropRank); returns how many went.
    int DropLevelled(int rank, int count);

    QList<Mark> m_marks;
    bool m_tookEarlierList = false;
};
