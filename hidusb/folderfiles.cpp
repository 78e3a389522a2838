// The control folder's own files: every open cannot follow a link or block,
// and what it opened is checked on the descriptor before it is used.

#include "folderfiles.h"

#include "hidusb_control.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace HidSim {

namespace {

// 16 MiB is 16,777,216 bytes. ReadOpenFile refuses anything larger, and its message gives the same
// figure.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
// How a file of the folder is opened: never through a link, never waiting
// for a writer (a FIFO), never becoming the process's terminal.
constexpr int kSafeOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What an entry is when it is not the `wanted` kind, e.g. "a FIFO, not a folder".
QString NotThe(mode_t mode, const char *wanted)
{
    // Links are named first. Kinds with no word of their own, such as sockets or devices, read as
    // "not a regular file".
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link, not followed");
    const char *kind = S_ISFIFO(mode) ? "a FIFO, " : S_ISDIR(mode) ? "a folder, " : S_ISREG(mode) ? "a file, " : "";
    return QLatin1String(kind) + QLatin1String("not ") + QLatin1String(wanted);
}

constexpr char kRegularFile[] = "a regular file";

bool WriteAll(int fd, const QByteArray &content)
{
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Reads an open regular file to its end, `size` bytes being expected.
bool ReadAll(int fd, qint64 size, QByteArray *content)
{
    // The size comes from an earlier fstat. A file that grew since is read only up to that size;
    // one that shrank gives fewer bytes, and the buffer is cut to what was read.
    content->resize(int(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, content->data() + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;  // it shrank meanwhile: what is there is what is read
        done += n;
    }
    content->resize(int(done));
    return true;
}

// An open refused with O_NOFOLLOW's error: a link was swapped in.
QString OpenError(int error)
{
    // ELOOP is the error O_NOFOLLOW gives when the last part of the path is a link.
    return error == ELOOP ? QStringLiteral("a symbolic link, not followed") : SystemError(error);
}

// Sets `problem` when asked for; false, for the caller's refusal.
bool Tell(QString *problem, const QString &what)
{
    // Returns false so that callers can write `return Tell(...)` or `missing_ || Tell(...)`.
    if (problem)
        *problem = what;
    return false;
}

constexpr int kTemporarySuffixDigits = 8;

QString TemporaryName(const QString &name)
{
    // The name is a dot, the name, a dot and a 32-bit random number as eight zero-padded hex
    // digits, e.g. "state" gives ".state.0000a3f1". IsTemporaryFile undoes this.
    return QStringLiteral(".%1.%2")
        .arg(name)
        .arg(QRandomGenerator::global()->generate(), kTemporarySuffixDigits, 16, QLatin1Char('0'));
}

}  // namespace

QString ReadOpenFile(int fd, QByteArray *content)
{
    // Returns an empty string on success and the reason otherwise. The checks run on the
    // descriptor itself, so they concern the file that was actually opened, and content is empty
    // on any failure.
    content->clear();
    struct stat info {};
    QString what;
    if (::fstat(fd, &info) != 0)
        what = SystemError(errno);
    else if (!S_ISREG(info.st_mode))
        what = NotThe(info.st_mode, kRegularFile);
    else if (info.st_size > kMaxFileBytes)
        what = QStringLiteral("larger than 16 MiB");
    else if (!ReadAll(fd, info.st_size, content))
        what = SystemError(errno);
    if (!what.isEmpty())
        content->clear();
    return what;
}

bool IsTemporaryFile(const QString &entry, QString *of)
{
    // For ".state.0000a3f1" (15 characters), suffixAt is 7, the dot before it is at 6, and `of`
    // becomes mid(1, 5) = "state". suffixAt < 3 rejects names shorter than 11 characters. isxdigit
    // accepts either letter case.
    const int suffixAt = entry.size() - kTemporarySuffixDigits;
    if (suffixAt < 3 || !entry.startsWith('.') || entry.at(suffixAt - 1) != '.')
        return false;
    for (int at = suffixAt; at < entry.size(); ++at) {
        if (!isxdigit(entry.at(at).toLatin1()))
            return false;
    }
    if (of)
        *of = entry.mid(1, suffixAt - 2);
    return true;
}

FolderHandle::FolderHandle(int fd, const QString &path, const QString &problem, bool missing)
    : fd_(fd), path_(path), problem_(problem), missing_(missing)
{
}

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), problem_(std::move(other.problem_)), missing_(other.missing_)
{
    // Setting the source to -1 leaves exactly one handle that closes the descriptor.
    other.fd_ = -1;
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    // The self-check keeps a handle from closing the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        problem_ = std::move(other.problem_);
        missing_ = other.missing_;
        other.fd_ = -1;
    }
    return *this;
}

FolderHandle FolderHandle::Control(bool create)
{
    const QString path = ControlFolder();
    // mkpath's result is ignored; a failure shows up as the open's error.
    if (create)
        QDir().mkpath(path);
    // The control folder path itself is opened without O_NOFOLLOW. Only entries below it are
    // opened through kSafeOpen.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    // errno is saved right away because building the strings that follow can change it. missing_
    // is set only for ENOENT, so an absent folder reads as absent rather than refused.
    const int error = errno;
    return FolderHandle(fd, path, fd < 0 ? path + ": " + SystemError(error) : QString(), fd < 0 && error == ENOENT);
}

FolderHandle FolderHandle::Subfolder(const QString &name, bool create) const
{
    const QString path = PathOf(name);
    // A handle made from a failed parent carries the parent's problem and missing flag.
    if (fd_ < 0)
        return FolderHandle(-1, path, problem_, missing_);
    const QByteArray encoded = QFile::encodeName(name);
    if (create)
        ::mkdirat(fd_, encoded.constData(), 0777);  // the umask applies; one that is there stays
    const int fd = ::openat(fd_, encoded.constData(), O_RDONLY | O_DIRECTORY | kSafeOpen);
    if (fd >= 0)
        return FolderHandle(fd, path, QString(), false);
    const int error = errno;
    struct stat info {};
    // Stat does not follow links, so a link here reads as "a symbolic link, not followed".
    const bool there = Stat(name, &info);
    // A folder there that cannot be opened is told by the system's reason.
    const bool other = there && !S_ISDIR(info.st_mode);
    return FolderHandle(-1, path, path + ": " + (other ? NotThe(info.st_mode, "a folder") : SystemError(error)),
                        !there && error == ENOENT);
}

bool FolderHandle::Stat(const QString &name, struct stat *info) const
{
    // Returns false without a call on a closed handle, leaving errno as it was.
    return fd_ >= 0 && ::fstatat(fd_, QFile::encodeName(name).constData(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList FolderHandle::Entries() const
{
    QStringList names;
    // A descriptor of its own: closedir closes it, and its position is its own.
    const int fd = fd_ < 0 ? -1 : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    return names;
}

FileRead FolderHandle::Read(const QString &name, QByteArray *content, QString *problem) const
{
    content->clear();
    if (fd_ < 0)
        return missing_ ? FileRead::Absent : (Tell(problem, problem_), FileRead::Refused);
    const auto refuse = [&](const QString &what) {
        Tell(problem, PathOf(name) + ": " + what);
        return FileRead::Refused;
    };
    struct stat info {};
    if (!Stat(name, &info))
        return errno == ENOENT ? FileRead::Absent : refuse(SystemError(errno));
    // Looked at before it is opened: opening a device can do something.
    if (!S_ISREG(info.st_mode))
        return refuse(NotThe(info.st_mode, kRegularFile));
    const int fd = ::openat(fd_, QFile::encodeName(name).constData(), O_RDONLY | kSafeOpen);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Absent : refuse(OpenError(errno));
    const QString what = ReadOpenFile(fd, content);  // checked again: swapped in since it was looked at
    ::close(fd);
    return what.isEmpty() ? FileRead::Read : refuse(what);
}

int FolderHandle::OpenRegular(const QString &name, QString *problem) const
{
    // Returns a descriptor the caller must close. -1 with an empty problem means the file is
    // absent; -1 with a problem means it was refused.
    problem->clear();
    if (fd_ < 0) {
        if (!missing_)
            *problem = problem_;
        return -1;
    }
    struct stat info {};
    if (!Stat(name, &info)) {
        if (errno != ENOENT)
            *problem = PathOf(name) + ": " + SystemError(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = PathOf(name) + ": " + NotThe(info.st_mode, kRegularFile);
        return -1;
    }
    const int fd = ::openat(fd_, QFile::encodeName(name).constData(), O_RDONLY | kSafeOpen);
    if (fd < 0) {
        if (errno != ENOENT)
            *problem = PathOf(name) + ": " + OpenError(errno);
        return -1;
    }
    // Checked again on the descriptor: something may have been swapped in since.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = PathOf(name) + ": " + NotThe(info.st_mode, kRegularFile);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool FolderHandle::Write(const QString &name, const QByteArray &content, QString *problem, bool sync) const
{
    // The file is replaced by writing a fresh temporary file in the same folder and renaming it
    // over the name.
    if (fd_ < 0)
        return Tell(problem, problem_);
    const auto refuse = [&](const QString &what) { return Tell(problem, PathOf(name) + ": " + what); };
    struct stat info {};
    const bool there = Stat(name, &info);
    if (there && !S_ISREG(info.st_mode))
        return refuse(NotThe(info.st_mode, kRegularFile));
    QByteArray temporary;
    int fd = -1;
    // Up to 16 random names are tried. A name that is already taken (EEXIST) leads to another try;
    // any other error stops the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(TemporaryName(name));
        fd = ::openat(fd_, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | kSafeOpen, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return refuse(SystemError(errno));
    // Without this the new file would get 0666 less the umask.
    if (there)
        ::fchmod(fd, info.st_mode & 07777);  // the file keeps its permissions
    // fdatasync runs only when sync is asked for.
    bool whole = WriteAll(fd, content) && (!sync || ::fdatasync(fd) == 0);
    const int writeError = errno;
    // close runs even after a failed write, and a failing close also counts as failure.
    whole = ::close(fd) == 0 && whole;
    // Renaming replaces the name itself: whatever was swapped in for it
    // meanwhile, nothing behind it is written.
    if (whole && ::renameat(fd_, temporary.constData(), fd_, QFile::encodeName(name).constData()) == 0)
        return true;
    // After a failed rename, errno comes from renameat; after a failed write or close, it is the
    // error saved from the write.
    const int error = whole ? errno : writeError;
    ::unlinkat(fd_, temporary.constData(), 0);
    return refuse(SystemError(error));
}

bool FolderHandle::RemoveFile(const QString &name, QString *problem) const
{
    // An absent folder or an absent file counts as removed. An entry that is not a regular file is
    // refused and stays where it is.
    if (fd_ < 0)
        return missing_ || Tell(problem, problem_);
    const auto refuse = [&](const QString &what) { return Tell(problem, PathOf(name) + ": " + what); };
    struct stat info {};
    if (!Stat(name, &info))
        return errno == ENOENT || refuse(SystemError(errno));
    if (!S_ISREG(info.st_mode))
        return refuse(NotThe(info.st_mode, kRegularFile) + QStringLiteral(", left as it is"));
    if (::unlinkat(fd_, QFile::encodeName(name).constData(), 0) != 0 && errno != ENOENT)
        return refuse(SystemError(errno));
    return true;
}

void FolderHandle::RemoveLeftTemporaries(const QString &name) const
{
    // Each removal goes through RemoveFile, so a leftover name that is not a regular file is kept.
    // Problems are dropped.
    for (const QString &entry : Entries()) {
        QString of;
        if (IsTemporaryFile(entry, &of) && of == name)
            RemoveFile(entry, nullptr);
    }
}

bool FolderHandle::Rename(const QString &from, const QString &to) const
{
    if (fd_ < 0) {
        // EBADF is set so that callers reading errno after a false return find a reason.
        errno = EBADF;
        return false;
    }
    return ::renameat(fd_, QFile::encodeName(from).constData(), fd_, QFile::encodeName(to).constData()) == 0;
}

bool FolderHandle::RemoveEntry(const QString &name) const
{
    struct stat info {};
    if (!Stat(name, &info))
        return errno == ENOENT;
    // Folders are removed with AT_REMOVEDIR, which fails unless they are empty. An entry already
    // gone counts as success.
    return ::unlinkat(fd_, QFile::encodeName(name).constData(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

int FolderHandle::OpenLockFile(const QString &name, QString *problem) const
{
    if (fd_ < 0) {
        Tell(problem, problem_);
        return -1;
    }
    struct stat info {};
    QString what;
    int fd = -1;
    if (Stat(name, &info) && !S_ISREG(info.st_mode))
        what = NotThe(info.st_mode, kRegularFile);
    else if ((fd = ::openat(fd_, QFile::encodeName(name).constData(), O_RDWR | O_CREAT | kSafeOpen, 0644)) < 0)
        what = OpenError(errno);
    else if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        what = NotThe(info.st_mode, kRegularFile);
    if (what.isEmpty())
        return fd;
    if (fd >= 0)
        ::close(fd);
    Tell(problem, PathOf(name) + ": " + what);
    return -1;
}

FileRead ReadControlFile(const QString &name, QByteArray *content, QString *problem)
{
    // Reading never creates the control folder; writing does. Each call opens the folder anew.
    return FolderHandle::Control(false).Read(name, content, problem);
}

bool WriteControlFile(const QString &name, const QByteArray &content, QString *problem, bool sync)
{
    return FolderHandle::Control(true).Write(name, content, problem, sync);
}

}  // namespace HidSim
