/*
 * Folder::Open reaches a folder below the base folder by opening the base, then each part in turn
 * relative to the one above with O_NOFOLLOW (Below); a path outside the base is opened as it
 * stands (AsGiven). A Folder owns its descriptor and is move-only, and the descriptor is closed
 * when it goes. A refused Folder holds -1 with the problem and the missing or blocked flag. Every
 * file operation acts relative to that descriptor and fails when it is -1. TellLeftAlone keeps one
 * set of messages already told, behind a mutex, for the whole run.
 */
#include "ownfolder.h"

#include "productfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace OwnFolder {

namespace {

// How anything below a folder is opened: never through a link, never
// waiting for a writer (a FIFO), never becoming the process's terminal.
constexpr int kSafeOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Without O_NOFOLLOW: used only by AsGiven, for the base folder and folders outside it, which are
// reached as their path says.
constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

QByteArray Encoded(const QString &name)
{
    return QFile::encodeName(name);
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsDotOrDotDot(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

QString CleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString NotThe(mode_t mode, const char *wanted)
{
    // A link is tested first and `wanted` is ignored then; a device or socket gets no kind, e.g.
    // "not a regular file".
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link, not followed");
    const char *kind = S_ISFIFO(mode) ? "a FIFO, " : S_ISDIR(mode) ? "a folder, " : S_ISREG(mode) ? "a file, " : "";
    return QLatin1String(kind) + QLatin1String("not ") + QLatin1String(wanted);
}

void TellLeftAlone(const QString &problem)
{
    // Shared by every caller for the run; the set only grows, one entry for each distinct message.
    static std::mutex lock;
    static std::set<QString> told;
    const std::lock_guard<std::mutex> guard(lock);
    // insert reports false for a message already in the set, so each is printed only once.
    if (!told.insert(problem).second)
        return;
    std::fprintf(stderr, "%s; left as it is\n", problem.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool BelowBase(const QString &path)
{
    // The added slash keeps the base itself out, and a sibling such as "<base>2" too; an empty
    // path is false instead of meaning the current folder.
    return !path.isEmpty() && CleanAbsolute(path).startsWith(QDir::cleanPath(ProductFolder::Base()) + QLatin1Char('/'));
}

Folder::Folder(int fd, const QString &path) : m_fd(fd), m_path(path) {}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Folder::Folder(Folder &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_problem(std::move(other.m_problem)),
      m_missing(other.m_missing), m_blocked(other.m_blocked)
{
    // Only one object may close the descriptor.
    other.m_fd = -1;
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    // Without this guard a self-move would close the very descriptor it keeps.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_problem = std::move(other.m_problem);
        m_missing = other.m_missing;
        m_blocked = other.m_blocked;
        other.m_fd = -1;
    }
    return *this;
}

Folder Folder::Refused(const QString &path, const QString &problem, bool missing, bool blocked)
{
    Folder folder(-1, path);
    folder.m_problem = problem;
    folder.m_missing = missing;
    folder.m_blocked = blocked;
    return folder;
}

// The folder `path` reached as the path says, links included.
Folder Folder::AsGiven(const QString &path, bool create)
{
    // A failed mkpath is not reported here; the open below tells why.
    if (create)
        QDir().mkpath(path);
    const int fd = ::open(Encoded(path).constData(), kFolderOpen);
    if (fd >= 0)
        return Folder(fd, path);
    const int error = errno;
    // Missing only on ENOENT; never blocked, since nothing here lies below the base.
    return Refused(path, path + QStringLiteral(": ") + SystemError(error), error == ENOENT, false);
}

Folder Folder::Below(const QString &part, bool create) const
{
    const QString path = m_path + QLatin1Char('/') + part;
    const QByteArray name = Encoded(part);
    int fd = ::openat(m_fd, name.constData(), O_RDONLY | O_DIRECTORY | kSafeOpen);
    // Only a missing part is made; mkdirat's result is ignored, and the second openat decides.
    if (fd < 0 && errno == ENOENT && create) {
        ::mkdirat(m_fd, name.constData(), 0777);  // one made meanwhile by another is taken as it is
        fd = ::openat(m_fd, name.constData(), O_RDONLY | O_DIRECTORY | kSafeOpen);
    }
    if (fd >= 0)
        return Folder(fd, path);
    // Saved before Stat, which may change errno.
    const int error = errno;
    struct stat info {};
    const bool there = Stat(part, &info);
    const bool other = there && !S_ISDIR(info.st_mode);
    // Example: a link named "Log" gives "<path>/Log: a symbolic link, not followed" with blocked
    // true; missing needs both ENOENT and nothing there.
    return Refused(path, path + QStringLiteral(": ") + (other ? NotThe(info.st_mode, "a folder") : SystemError(error)),
                   !there && error == ENOENT, other);
}

Folder Folder::Open(const QString &path, bool create)
{
    // Cleaned and absolute, so a ".." in the path cannot climb out of the base before the prefix
    // test.
    const QString wanted = CleanAbsolute(path);
    const QString base = QDir::cleanPath(ProductFolder::Base());
    // Example: base "/h/P" and "/h/P/Exception/x" walk "Exception" then "x"; "/tmp/t" is opened
    // directly.
    if (!wanted.startsWith(base + QLatin1Char('/')))
        return AsGiven(wanted, create);
    Folder folder = AsGiven(base, create);
    for (const QString &part : wanted.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The walk stops at the first refused part, whose problem names that part.
        if (!folder.IsOpen())
            break;
        // The move assignment closes the folder above.
        folder = folder.Below(part, create);
    }
    // Only something in the way is told; a missing folder stays silent.
    if (folder.Blocked())
        TellLeftAlone(folder.Problem());
    return folder;
}

bool Folder::Stat(const QString &name, struct stat *info) const
{
    return m_fd >= 0 && ::fstatat(m_fd, Encoded(name).constData(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Folder::StatSelf(struct stat *info) const
{
    return m_fd >= 0 && ::fstat(m_fd, info) == 0;
}

QStringList Folder::Entries(bool (*keep)(const char *encodedName), Kind kind) const
{
    QStringList names;
    // A descriptor of its own: closedir closes it, and its position is its own.
    const int fd = m_fd < 0 ? -1 : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    // A closed folder, or a failed open or fdopendir, gives an empty list.
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        // keep sees the raw bytes before decoding, and the type check comes after it, so a stat is
        // only made for kept names.
        if (!IsDotOrDotDot(entry->d_name) && (!keep || keep(entry->d_name))
            && (kind == Kind::Any || IsRegularEntry(entry)))
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// The entry's type from the name's record, or from the entry itself when the
// file system does not report it.
bool Folder::IsRegularEntry(const dirent *entry) const
{
    // A link reports DT_LNK and so is never taken as a regular file.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_REG;
    struct stat info {};
    return ::fstatat(m_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool Folder::RemoveFile(const QString &name) const
{
    struct stat info {};
    if (!Stat(name, &info))
        return m_fd >= 0 && errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    // Swapped for a link since it was looked at: the link itself would go,
    // never what it points to.
    return ::unlinkat(m_fd, Encoded(name).constData(), 0) == 0 || errno == ENOENT;
}

int Folder::CreateFile(const QString &name, int extraFlags, mode_t mode) const
{
    if (m_fd < 0) {
        errno = ENOENT;
        return -1;
    }
    // O_CREAT with O_EXCL fails on any entry already there, a dangling link included, so nothing
    // is made behind a link.
    return ::openat(m_fd, Encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | kSafeOpen | extraFlags, mode);
}

int Folder::OpenFile(const QString &name, int flags, mode_t mode, QString *problem) const
{
    const auto refuse = [&](const QString &what) {
        if (problem)
            *problem = m_path + QLatin1Char('/') + name + QStringLiteral(": ") + what;
        return -1;
    };
    if (m_fd < 0)
        return refuse(m_problem);
    struct stat info {};
    // Looked at before it is opened: opening a device can do something.
    if (Stat(name, &info) && !S_ISREG(info.st_mode))
        return refuse(NotThe(info.st_mode, "a regular file"));
    const int fd = ::openat(m_fd, Encoded(name).constData(), flags | kSafeOpen, mode);
    if (fd < 0)
        return refuse(errno == ELOOP ? NotThe(S_IFLNK, "") : SystemError(errno));
    // Checked again on what was opened: swapped in since it was looked at.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return fd;
    ::close(fd);
    return refuse(NotThe(info.st_mode, "a regular file"));
}

bool Folder::RenameFile(const QString &from, const QString &to) const
{
    struct stat source {};
    if (!Stat(from, &source) || !S_ISREG(source.st_mode))
        return false;
    const QByteArray oldName = Encoded(from);
    const QByteArray newName = Encoded(to);
    // RENAME_NOREPLACE fails with EEXIST when `to` is taken by anything.
    if (::renameat2(m_fd, oldName.constData(), m_fd, newName.constData(), RENAME_NOREPLACE) == 0)
        return true;
    struct stat target {};
    // Only the case of the name changes, on a file system that ignores case.
    if (errno == EEXIST && Stat(to, &target) && target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return ::renameat(m_fd, oldName.constData(), m_fd, newName.constData()) == 0;
    // EINVAL or ENOSYS mean the file system or kernel lacks RENAME_NOREPLACE; other errors end
    // here.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without a rename that refuses to replace: a second name
    // cannot replace anything either.
    if (::linkat(m_fd, oldName.constData(), m_fd, newName.constData(), 0) != 0)
        return false;
    ::unlinkat(m_fd, oldName.constData(), 0);
    return true;
}

Folder FolderOf(const QString &path, QString *name, bool create)
{
    const QString absolute = CleanAbsolute(path);
    const int slash = absolute.lastIndexOf(QLatin1Char('/'));
    *name = absolute.mid(slash + 1);
    // Example: "/a/b/c.dmp" gives slash 4, name "c.dmp" and folder "/a/b"; "/c" gives slash 0 and
    // folder "/".
    return Folder::Open(slash <= 0 ? QStringLiteral("/") : absolute.left(slash), create);
}

bool MakeFolder(const QString &path)
{
    // True also when the folder was already there.
    return Folder::Open(path, true).IsOpen();
}

bool RemoveFile(const QString &path)
{
    QString name;
    // An empty path is refused instead of naming the current folder.
    return !path.isEmpty() && FolderOf(path, &name).RemoveFile(name);
}

}  // namespace OwnFolder
