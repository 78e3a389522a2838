#pragma once
// Which mice hold which of the user's macros, and which of their profiles
// still owe the user's last change of it.
//
// One name is one macro on this computer, and the file the user saved is its
// truth. A save, a rename or a delete reaches the mouse through the profile
// shown at the time; every other profile of every mouse that holds the macro
// keeps its older copy until it is shown. A mark says, for one mouse, that
// its buttons holding records named `held` hold the macro whose file is
// `file` (a rename leaves the old name in `held` until every profile has the
// new one), what the user's last change of it was (`change`), and which
// profiles have that change already (`reached`). A record named `held` or
// `file` stands for the marked macro.
//
// A mouse gets a mark of a macro when the program reads the macro there or
// sends it there (Held), and when the user changes the macro while the mouse
// is shown. A change marks every mouse with a mark of the macro: no profile
// has it. Once every profile of the mouse has it, a save or a rename is done
// (the mark stays, with no change owed: the mouse still holds the macro) and
// a delete's mark goes. A profile that owes no change gives its records back
// to the file as the mouse holds them (MacroLibrary::FromMouse); so does a
// mouse without a mark, which the program has never seen holding the macro.
//
// A mouse is known by its model, customer id and pairing address (MouseOf);
// no mark of one mouse ever touches another mouse's buttons. Marks carried
// over from the earlier list of pending macros belong to no mouse yet: the
// first mouse whose profiles are compared with them takes them (Claim).
//
// The marks are one JSON file in the per-user folder (FilePath), written
// whole. A missing, damaged or foreign file holds no marks; entries that do
// not make sense (unsafe names, profiles out of range, an unknown change)
// are left out. A file of the earlier format, which knew saves and renames
// only, reads as before. Values: load, change, store.

#include "deviceallinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class MacroMarks
{
public:
    // A profile index the marks can hold: 0 to 31.
    static constexpr int kMaxProfiles = 32;
    // A file of marks is far below this; a larger one is no file of ours.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // The user's last change of the macro that the mouse's profiles are to get.
    enum class Change {
        None,     // nothing owed: the mouse holds the macro
        Saved,    // the saved file (after a save or a rename)
        Deleted,  // the buttons get their default functions back
    };

    struct Mark {
        QString mouse;
        QString held;
        QString file;
        Change change = Change::None;
        quint32 reached = 0;  // bit p: profile p has the change

        bool Reached(int profile) const;
        // Profile `profile` has not had the change yet.
        bool Owes(int profile) const;
        // A record whose name (as the mouse keeps it) is `recordName` stands for this mark.
        bool Covers(const QString &recordName) const;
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
    static MacroMarks Load();
    static MacroMarks Parse(const QByteArray &json);
    QByteArray Serialized() const;
    // Writes FilePath whole (and removes EarlierFilePath once its names are
    // in it); false when the file could not be written.
    bool Store() const;

    const QList<Mark> &All() const { return m_marks; }
    // The mark of `mouse` for a record named `recordName` (marks taken over
    // from the earlier list count for any mouse), or null. A mark that owes a
    // change comes before one that does not.
    const Mark *Find(const QString &mouse, const QString &recordName) const;
    // Marks of `mouse` (or of no mouse yet) whose file is `name`.
    QList<Mark> FilesOf(const QString &mouse, const QString &name) const;
    // Marks of `mouse`, those taken over from the earlier list now its own.
    QList<Mark> Claim(const QString &mouse);

    // `mouse` holds macro `name` (it was read or sent there): it gets a mark
    // unless one of its marks stands for the name already.
    void Held(const QString &mouse, const QString &name);
    // Macro `name` was saved with a change while `mouse` was the device:
    // no profile of any mouse holding it has it.
    void Saved(const QString &mouse, const QString &name);
    // Macro `oldName` is now `newName`: every mark of the old file follows
    // it, and no profile of any mouse holding it has the rename.
    void Renamed(const QString &mouse, const QString &oldName, const QString &newName);
    // Macro `name` was deleted while `mouse` was the device: every mouse
    // holding it is to give its buttons their defaults back.
    void Removed(const QString &mouse, const QString &name);
    // Profile `profile` of `mouse` has the change of the mark of `held`; once
    // all `profileCount` profiles have it, a delete's mark goes and any other
    // owes nothing more.
    void Reach(const QString &mouse, const QString &held, int profile, int profileCount);
    // The mark of `held` on `mouse` goes (its file is gone).
    void Drop(const QString &mouse, const QString &held);

private:
    Mark *Own(const QString &mouse, const QString &held);
    // Every mark whose file is `name` owes `change` on every profile.
    void ChangeAll(const QString &name, Change change);
    // The mark of `mouse` for `held` owes `change` (as `file`), made when missing.
    void ChangeOwn(const QString &mouse, const QString &held, const QString &file, Change change);
    void Settle(Mark &mark);

    QList<Mark> m_marks;
    bool m_tookEarlierList = false;
};
