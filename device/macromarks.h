#pragma once
// Which profiles of which mouse already hold the macros the user saved or
// renamed.
//
// The file the user saved is the truth for a macro. A save or a rename reaches
// the mouse through the profile shown at the time; the other profiles keep
// their older copies until they are shown. A mark says, for one mouse, that
// its buttons holding records named `held` are to get the saved file of macro
// `file`, and which of its profiles have it already (`reached`). A save marks
// the macro with held = file; a rename marks the old name, held, with the new
// one as file. A record named `held` or `file` stands for the marked macro.
// Once every profile of the mouse has it, the mark goes: the mouse's copies
// are the saved version, and the upload of a record as the mouse holds it
// (MacroLibrary::FromMouse) is right again.
//
// A mouse is known by its model, customer id and pairing address (MouseOf);
// no mark of one mouse ever touches another mouse's buttons. Marks carried
// over from the earlier list of pending macros belong to no mouse yet: the
// first mouse whose profiles are compared with them takes them (Claim).
//
// The marks are one JSON file in the per-user folder (FilePath), written
// whole. A missing, damaged or foreign file holds no marks; entries that do
// not make sense (unsafe names, profiles out of range) are left out.
// Values: load, change, store.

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

    struct Mark {
        QString mouse;
        QString held;
        QString file;
        quint32 reached = 0;  // bit p: profile p has the saved file

        bool Reached(int profile) const;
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
    // from the earlier list count for any mouse), or null.
    const Mark *Find(const QString &mouse, const QString &recordName) const;
    // Marks of `mouse` (or of no mouse yet) whose file is `name`.
    QList<Mark> FilesOf(const QString &mouse, const QString &name) const;
    // Marks of `mouse`, those taken over from the earlier list now its own.
    QList<Mark> Claim(const QString &mouse);

    // Macro `name` was saved with a change while `mouse` was the device: no
    // profile of the mouse has it.
    void Saved(const QString &mouse, const QString &name);
    // Macro `oldName` is now `newName`: every mark of the old file follows
    // it, and no profile of `mouse` has the rename.
    void Renamed(const QString &mouse, const QString &oldName, const QString &newName);
    // Macro `name` is gone: its marks go, on every mouse.
    void Removed(const QString &name);
    // Profile `profile` of `mouse` has the saved file of the mark of `held`;
    // the mark goes once all `profileCount` profiles have it.
    void Reach(const QString &mouse, const QString &held, int profile, int profileCount);
    // The mark of `held` on `mouse` goes (its file is gone).
    void Drop(const QString &mouse, const QString &held);

private:
    Mark *Own(const QString &mouse, const QString &held);

    QList<Mark> m_marks;
    bool m_tookEarlierList = false;
};
