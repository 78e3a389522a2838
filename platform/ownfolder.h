#pragma once
// The program's own folders and files in the per-user base folder
// (ProductFolder::Base), reached so that nothing put in their place is
// followed, waited for or gone through.
//
// Below the base folder every folder on the way is opened relative to the one
// above it with O_NOFOLLOW, and every file operation is made relative to the
// open folder (openat, mkdirat, unlinkat, renameat): a symbolic link in place
// of one of the program's folders or files is never followed, so nothing is
// created, written or removed behind it, and a link swapped in for a folder
// meanwhile changes nothing either. A file is only ever removed when it is a
// regular file; anything else in its place is left as it is.
//
// The base folder itself is reached as its path says (a user may keep it
// elsewhere through a link), and so is a folder outside it (one the user
// picked, or a test's temporary folder); what lies below it is still handled
// through the open folder.
//
// Reading keeps the same rule as writing: a folder below the base folder is
// opened and listed, and a file in it read, only through this walk. Whatever
// stands in the way (a link, a file in place of a folder) is told once on
// standard error (TellLeftAlone) and used by nothing.

#include <QString>
#include <QStringList>

#include <sys/stat.h>

struct dirent;

namespace OwnFolder {

class Folder
{
public:
    // The folder `path`. With `create`, each missing folder on the way is
    // made first (the umask applies). A folder blocked below the base folder
    // is told once (TellLeftAlone).
    static Folder Open(const QString &path, bool create = false);

    Folder() = default;
    ~Folder();
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    QString Path() const { return m_path; }
    // Not open because nothing is there (and nothing was to be made).
    bool Missing() const { return m_missing; }
    // Why the folder is not open: "<the path on the way>: <what is there>",
    // e.g. "…/Log: a symbolic link, not followed".
    QString Problem() const { return m_problem; }
    // Not open because something other than a folder (a link among them)
    // stands in place of a folder on the way below the base folder.
    bool Blocked() const { return m_blocked; }

    // What is at `name`, the entry itself (a link is not followed); false
    // when nothing is.
    bool Stat(const QString &name, struct stat *info) const;
    // The names in the folder, "." and ".." left out; with `keep`, only the
    // names whose encoded form it takes (no stat for the others); with
    // Kind::RegularFile only regular files (the type the file system reports
    // with each name, else a look at the entry itself, never through a link).
    enum class Kind { Any, RegularFile };
    QStringList Entries(bool (*keep)(const char *encodedName) = nullptr, Kind kind = Kind::Any) const;
    // What the open folder itself is; false when it is not open.
    bool StatSelf(struct stat *info) const;

    // Removes `name` when it is a regular file. True when it is gone now:
    // removed, or nothing was there; false, with the entry left as it is,
    // when anything else is there or it could not be removed.
    bool RemoveFile(const QString &name) const;
    // Makes the new regular file `name` and returns its descriptor for
    // writing; -1 with errno set when anything at all is there (a link or a
    // FIFO included: EEXIST) or it could not be made.
    int CreateFile(const QString &name, int extraFlags = 0, mode_t mode = 0666) const;
    // Opens `name` with `flags` (O_NOFOLLOW and O_NONBLOCK added) and keeps
    // it only when it is a regular file; -1 otherwise, with `problem` saying
    // what is there when asked for.
    int OpenFile(const QString &name, int flags, mode_t mode = 0666, QString *problem = nullptr) const;
    // Renames the regular file `from` to `to` in this folder; false when
    // `from` is anything else or `to` is taken by any entry at all.
    bool RenameFile(const QString &from, const QString &to) const;

private:
    Folder(int fd, const QString &path);
    static Folder AsGiven(const QString &path, bool create);
    static Folder Refused(const QString &path, const QString &problem, bool missing, bool blocked);
    // The folder `part` in this one, never reached through a link.
    Folder Below(const QString &part, bool create) const;
    bool IsRegularEntry(const dirent *entry) const;

    int m_fd = -1;
    QString m_path;
    QString m_problem;
    bool m_missing = false;
    bool m_blocked = false;
};

// The folder that holds `path`, opened as Folder::Open opens it, with the
// last part of the path in `name`.
Folder FolderOf(const QString &path, QString *name, bool create = false);

// Makes the folder `path` with each missing folder on the way, as
// Folder::Open does; true when it is a folder now.
bool MakeFolder(const QString &path);

// Removes the regular file `path` (FolderOf, then Folder::RemoveFile).
bool RemoveFile(const QString &path);

// What an entry of `mode` is when it is not `wanted`, e.g. "a symbolic link,
// not followed" or "a FIFO, not a regular file".
QString NotThe(mode_t mode, const char *wanted);

// True for a path below the per-user base folder (the base itself is not).
bool BelowBase(const QString &path);

// "<problem>; left as it is" on standard error, as one line, once a run for
// each problem however often it is met.
void TellLeftAlone(const QString &problem);

}  // namespace OwnFolder
