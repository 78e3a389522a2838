#pragma once
// The control folder's own files, opened so that nothing put in their place
// is followed, waited for or gone through.
//
// A folder is opened once and every file operation is made relative to it
// (openat, unlinkat, renameat), so a link swapped in for one of its
// subfolders meanwhile is not followed. A symbolic link, a FIFO, a device or
// a folder where a regular file should be (anything but a folder where a
// folder should be) is refused with what it is: nothing is read from it,
// created or written through it, and nothing behind it is deleted. A file is
// written as a new file of its own in the folder (O_EXCL, so never an
// existing file, link or FIFO), renamed over the name once it is whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace HidSim {

enum class FileRead {
    Read,     // the content is the file's
    Absent,   // no such file
    Refused,  // something else is in its place, or it could not be read: `problem` says what
};

class FolderHandle
{
public:
    // The control folder itself (ControlFolder()), made first when `create`.
    // Reached the way its name says, links included: the user chose it.
    static FolderHandle Control(bool create);

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    bool Open() const { return fd_ >= 0; }
    // Not open because nothing is there (a file in it then reads as absent).
    bool Missing() const { return missing_; }
    // Why the folder is not open: "<path>: <what is there>".
    QString Problem() const { return problem_; }
    QString Path() const { return path_; }
    QString PathOf(const QString &name) const { return path_ + '/' + name; }

    // The folder `name` inside this one, never reached through a link;
    // made first when `create` and nothing is there.
    FolderHandle Subfolder(const QString &name, bool create) const;

    // What is at `name`, the entry itself (a link is not followed); false
    // when nothing is.
    bool Stat(const QString &name, struct stat *info) const;
    // The names in the folder, "." and ".." left out.
    QStringList Entries() const;

    // A regular file of at most 16 MiB, read whole.
    FileRead Read(const QString &name, QByteArray *content, QString *problem) const;
    // Opens the regular file `name` for reading and returns the descriptor,
    // which the caller closes; -1 when nothing is there (`problem` empty) or
    // anything else is (`problem` says what).
    int OpenRegular(const QString &name, QString *problem) const;
    // Replaces `name` with `content` whole; refused when anything but a
    // regular file is at `name`. Without `sync` the new content is in place
    // for every process (a killed one included) but not yet forced to the disk.
    bool Write(const QString &name, const QByteArray &content, QString *problem, bool sync = true) const;
    // Removes the regular file `name` (nothing there is fine); anything else
    // in its place is left as it is and refused.
    bool RemoveFile(const QString &name, QString *problem) const;
    // Removes the temporary files a writer of `name` left when it was killed
    // before its rename (regular files only).
    void RemoveLeftTemporaries(const QString &name) const;
    // Renames the entry `from` itself (a link, not what it points to) to
    // `to` in this folder; false with errno set when it could not.
    bool Rename(const QString &from, const QString &to) const;
    // Removes the entry `name` itself, whatever it is (a link, not what it
    // points to; a folder only when empty).
    bool RemoveEntry(const QString &name) const;
    // Opens the regular file `name` for reading and writing, made when
    // nothing is there; -1 (with `problem`) when anything else is there. The
    // caller closes the descriptor.
    int OpenLockFile(const QString &name, QString *problem) const;

private:
    FolderHandle(int fd, const QString &path, const QString &problem, bool missing);

    int fd_ = -1;
    QString path_;
    QString problem_;
    bool missing_ = false;  // not open because nothing is there
};

// Reads the open file `fd` whole, checked on the descriptor: a regular file
// of at most 16 MiB. Empty when `content` holds it, else what is wrong (and
// `content` is empty).
QString ReadOpenFile(int fd, QByteArray *content);

// Whether `entry` is the temporary file of a write of some name,
// ".<name>.<8 hex digits>"; `of` gets the name.
bool IsTemporaryFile(const QString &entry, QString *of = nullptr);

// A file of the control folder by its name, e.g. "world-state.json", with the
// folder made first for a write. Problems read "<path>: <what is wrong>".
FileRead ReadControlFile(const QString &name, QByteArray *content, QString *problem = nullptr);
bool WriteControlFile(const QString &name, const QByteArray &content, QString *problem = nullptr, bool sync = true);

}  // namespace HidSim
