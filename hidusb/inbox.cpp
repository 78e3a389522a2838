// The inbox of world commands: each command file taken once, whole, once its
// writer has closed it, applied and answered.

#include "inbox.h"

#include "simcore.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <vector>

namespace HidSim {

namespace {

constexpr uint32_t kInboxEvents =
    IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR | IN_DONT_FOLLOW;

struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// Marks the open file as taken by this program while the descriptor stays
// open (a lock of the open file description, which the kernel lets go of
// however the process ends).
void MarkTaken(int fd)
{
    struct flock lock = WholeFile(F_RDLCK);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

enum class Writer { Open, Closed, Unknown };

// Whether any process has the file open for writing: the kernel gives a read
// lease only when none has. The lease is given back at once; a writer opening
// the file meanwhile is told to this process by a signal whose default is to
// be ignored (the lease's own, SIGIO, would end it).
Writer WriterOf(int fd)
{
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return Writer::Closed;
    }
    return errno == EAGAIN ? Writer::Open : Writer::Unknown;
}

// A command as a result line names it; a very long one is cut.
QString ResultName(const QString &command)
{
    constexpr int kShownChars = 200;
    const QString cut = CutText(command, kShownChars);
    return cut.size() < command.size() ? cut + QStringLiteral("...") : command;
}

QStringList ApplyLines(const QByteArray &text)
{
    QStringList results;
    // Every byte: a NUL ends no file early.
    const QStringList lines = QString::fromUtf8(text.constData(), text.size()).split('\n');
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
            continue;
        // Each outcome names its command: a file may hold several.
        QString error;
        const QString command = ResultName(line.simplified());
        results << (ApplyCommand(line, &error) ? "ok: " + command : "error: " + command + ": " + error);
    }
    return results;
}

}  // namespace

Taker TakerOf(const FolderHandle &inbox, const QString &name)
{
    struct stat info {};
    if (!inbox.Stat(name, &info) || !S_ISREG(info.st_mode))
        return Taker::None;  // a program takes only regular files
    QString problem;
    const int fd = inbox.OpenRegular(name, &problem);
    if (fd < 0)
        return problem.isEmpty() ? Taker::None : Taker::Unknown;
    struct flock lock = WholeFile(F_WRLCK);
    const bool told = ::fcntl(fd, F_OFD_GETLK, &lock) == 0;
    ::close(fd);
    if (!told)
        return Taker::Unknown;
    return lock.l_type == F_UNLCK ? Taker::None : Taker::Alive;
}

CommandInbox::CommandInbox(ResultWriter writeResults, QObject *parent)
    : QObject(parent), writeResults_(std::move(writeResults))
{
}

CommandInbox::~CommandInbox()
{
    // A file still waiting for its writer stays taken; the next program that
    // keeps the world removes it, as it removes every file nobody holds.
    for (const Held &held : qAsConst(held_))
        ::close(held.fd);
    if (inotify_ >= 0)
        ::close(inotify_);
}

void CommandInbox::Begin()
{
    const FolderHandle inbox = FolderHandle::Control(true).Subfolder(QLatin1String(kInboxName), true);
    path_ = inbox.Path();
    if (!inbox.Open()) {
        Refuse(inbox.Problem());
        return;
    }
    Watch();
    // What came while the watch was being set up came before what it tells.
    NoteArrivals(inbox, inbox.Entries());
    Read();
}

void CommandInbox::Watch()
{
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0 && ::inotify_add_watch(inotify_, QFile::encodeName(path_).constData(), kInboxEvents) >= 0) {
        events_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
        connect(events_, &QSocketNotifier::activated, this, [this] { Read(); });
        return;
    }
    if (inotify_ >= 0)
        ::close(inotify_);
    inotify_ = -1;
    // No watch of its own left: Qt's watcher finds the files that come (its
    // fallback looks again now and then); a file still being written is then
    // taken at the next change of the inbox.
    fallback_ = new QFileSystemWatcher(this);
    fallback_->addPath(path_);
    connect(fallback_, &QFileSystemWatcher::directoryChanged, this, [this] { Read(); });
}

// Follows which command files are being written in place (made in the inbox
// and not yet closed by their writer) and when each arrived. True when a
// file came or was closed: the inbox is to be looked at again.
bool CommandInbox::TakeEvents(const FolderHandle &inbox)
{
    if (inotify_ < 0)
        return false;
    bool came = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    while ((length = ::read(inotify_, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                writing_.clear();  // not known any more: the lease tells
                // The files whose events were lost came before those told after this.
                const QStringList present = inbox.Entries();
                ForgetGone(present);
                NoteArrivals(inbox, present);
                came = true;
            }
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            const bool command = IsCommandFile(name);
            if ((event->mask & IN_CREATE) && !(event->mask & IN_ISDIR) && command) {
                writing_.insert(name);
                came = true;
            }
            if (event->mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM))
                writing_.remove(name);
            if ((event->mask & IN_CLOSE_WRITE) && command)
                closed_.insert(name);
            else if (event->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM))
                closed_.remove(name);
            // A taken file arrives only when a writer that still had it open closes it.
            const bool closed = (event->mask & IN_CLOSE_WRITE) && (command || held_.contains(name));
            if (closed || ((event->mask & IN_MOVED_TO) && command)) {
                arrival_.insert(name, ++arrivals_);
                came = true;
            }
            if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                arrival_.remove(name);
        }
    }
    return came;
}

// Command files of `names` whose arrival is not known arrive now, in the
// order of their last change (the inode's change time, which the kernel sets
// at a write or a move and nobody can set back), then by name.
void CommandInbox::NoteArrivals(const FolderHandle &inbox, const QStringList &names)
{
    struct Unseen {
        timespec changed;
        QString name;
        bool operator<(const Unseen &other) const
        {
            if (changed.tv_sec != other.changed.tv_sec)
                return changed.tv_sec < other.changed.tv_sec;
            if (changed.tv_nsec != other.changed.tv_nsec)
                return changed.tv_nsec < other.changed.tv_nsec;
            return name < other.name;
        }
    };
    std::vector<Unseen> unseen;
    for (const QString &name : names) {
        struct stat info {};
        if ((IsCommandFile(name) || held_.contains(name)) && !arrival_.contains(name) && inbox.Stat(name, &info))
            unseen.push_back({info.st_ctim, name});
    }
    std::sort(unseen.begin(), unseen.end());
    for (const Unseen &file : unseen)
        arrival_.insert(file.name, ++arrivals_);
}

// Forgets the arrival of files no longer there, where no event told it.
void CommandInbox::ForgetGone(const QStringList &present)
{
    const QSet<QString> there(present.cbegin(), present.cend());
    for (auto file = arrival_.begin(); file != arrival_.end();)
        file = there.contains(file.key()) ? std::next(file) : arrival_.erase(file);
}

// Reads the inbox until a look finds nothing new came meanwhile.
void CommandInbox::Read()
{
    while (ReadOnce()) {
    }
}

// Reads the inbox through a descriptor of its own (a link swapped in for it
// meanwhile is not followed, and every file is opened and deleted in it) and
// applies the command files whose writers have closed them, in the order
// they arrived. True when files came or were closed during the look.
bool CommandInbox::ReadOnce()
{
    const FolderHandle inbox = FolderHandle::Control(false).Subfolder(QLatin1String(kInboxName), false);
    if (!inbox.Open()) {
        if (!inbox.Missing())
            Refuse(inbox.Problem());
        return false;
    }
    TakeEvents(inbox);
    QStringList results;
    QList<Ready> ready;
    // The files taken earlier whose writer has closed them since.
    for (auto held = held_.cbegin(); held != held_.cend(); ++held) {
        if (WriterOf(held.value().fd) != Writer::Open)
            ready.append({held.key(), -1, 0});
    }
    QStringList writing;
    const QStringList names = inbox.Entries();
    if (inotify_ < 0)
        ForgetGone(names);
    for (const QString &name : names) {
        if (IsTakenCommandFile(name)) {
            if (!held_.contains(name) && TakerOf(inbox, name) == Taker::None)
                inbox.RemoveEntry(name);
            continue;
        }
        if (!IsCommandFile(name))
            continue;
        int fd = -1;
        const Look look = LookAt(inbox, name, &fd, &results);
        if (look == Look::Ready)
            ready.append({name, fd, 0});
        else if (look == Look::Writing)
            writing << name;
    }
    // A file still being written when it was looked at but closed since may
    // have been closed before one found ready: the watch has its close by
    // now (the kernel queues the event before it lets go of the writer's
    // access, which the lease looks at).
    const quint64 toldBefore = arrivals_;
    const bool came = TakeEvents(inbox);
    bool stillClosing = false;
    for (const QString &name : qAsConst(writing)) {
        int fd = -1;
        if (arrival_.value(name) > toldBefore && LookAt(inbox, name, &fd, &results) == Look::Ready)
            ready.append({name, fd, 0});
        else if (closed_.contains(name))
            stillClosing = true;  // told closed, yet its writer had not let go when looked at
    }
    if (stillClosing && !came)
        LookAgainSoon();
    else
        closingLooks_ = 0;
    QList<Held> done;
    for (const Ready &command : InArrivalOrder(inbox, ready))
        results << Take(inbox, command, &done);
    // The tool waits for the files it sent to go before it shows the running
    // world or the result: both come first.
    if (!done.isEmpty())
        WaitUntilWorldSaved();
    if (!results.isEmpty())
        writeResults_(results);
    for (const Held &command : qAsConst(done)) {
        inbox.RemoveEntry(TakenCommandFileName(command.name));
        ::close(command.fd);  // the lock goes after the file
    }
    return came;
}

// Whether the command file `name` can be taken: its writer has closed it
// (`fd` then holds it open). Anything but a regular file is removed at once
// and answered in `results`.
CommandInbox::Look CommandInbox::LookAt(const FolderHandle &inbox, const QString &name, int *fd, QStringList *results)
{
    struct stat info {};
    if (!inbox.Stat(name, &info))
        return Look::Gone;
    if (S_ISDIR(info.st_mode)) {
        *results << AnswerFolder(inbox, name);
        return Look::Answered;
    }
    QString problem;
    *fd = inbox.OpenRegular(name, &problem);
    if (*fd < 0) {
        if (problem.isEmpty())
            return Look::Gone;
        // A FIFO, a device or a link in place of a command file would hold
        // this thread (and every later command) or lead out of the folder.
        inbox.RemoveEntry(name);
        *results << "error: " + problem;
        return Look::Answered;
    }
    const Writer writer = WriterOf(*fd);
    if (writer == Writer::Open || (writer == Writer::Unknown && writing_.contains(name))) {
        ::close(*fd);  // taken once its writer has closed it, which the watch tells
        *fd = -1;
        return Look::Writing;
    }
    return Look::Ready;
}

// A writer told closed lets go of the file a moment later; one that opened
// it again meanwhile tells its own close, so the looks end after a while.
void CommandInbox::LookAgainSoon()
{
    // Long enough for the writer's close to finish, short enough not to be seen.
    constexpr int kCloseSettleMs = 5;
    constexpr int kMaxClosingLooks = 400;
    if (++closingLooks_ > kMaxClosingLooks)
        return;
    if (!closing_) {
        closing_ = new QTimer(this);
        closing_->setSingleShot(true);
        closing_->setInterval(kCloseSettleMs);
        connect(closing_, &QTimer::timeout, this, [this] { Read(); });
    }
    if (!closing_->isActive())
        closing_->start();
}

QList<CommandInbox::Ready> CommandInbox::InArrivalOrder(const FolderHandle &inbox, QList<Ready> ready)
{
    QStringList names;
    for (const Ready &command : qAsConst(ready))
        names << command.name;
    NoteArrivals(inbox, names);
    for (Ready &command : ready)
        command.arrival = arrival_.value(command.name);
    std::stable_sort(ready.begin(), ready.end(),
                     [](const Ready &a, const Ready &b) { return a.arrival < b.arrival; });
    return ready;
}

// Takes one command file whose writer has closed it: renamed to its taken
// name (of two programs on the folder only one would get it) under this
// program's lock, and applied unless a writer opened it again meanwhile.
// Its outcomes, one a line. A held file (taken earlier) is applied.
QStringList CommandInbox::Take(const FolderHandle &inbox, const Ready &command, QList<Held> *done)
{
    if (command.fd < 0)
        return Apply(command.name, done);
    const int fd = command.fd;
    const QString &name = command.name;
    MarkTaken(fd);
    const QString taken = TakenCommandFileName(name);
    if (!inbox.Rename(name, taken)) {
        const int error = errno;
        ::close(fd);
        if (error == ENOENT)
            return {};  // another program took it
        inbox.RemoveEntry(name);
        return {"error: " + inbox.PathOf(name) + ": not taken: " + QString::fromLocal8Bit(std::strerror(error))};
    }
    held_.insert(taken, {name, fd});
    // Opened for writing again since it was looked at: read once that writer closed it.
    if (WriterOf(fd) == Writer::Open)
        return {};
    return Apply(taken, done);
}

QStringList CommandInbox::Apply(const QString &taken, QList<Held> *done)
{
    const Held command = held_.take(taken);
    done->append(command);
    QByteArray text;
    const QString unreadable = ReadOpenFile(command.fd, &text);
    if (!unreadable.isEmpty())  // told by the name it was sent as
        return {"error: " + path_ + '/' + command.name + ": " + unreadable};
    return ApplyLines(text);
}

// A folder named as a command file: removed when empty, answered once.
QStringList CommandInbox::AnswerFolder(const FolderHandle &inbox, const QString &name)
{
    if (inbox.RemoveEntry(name))
        return {"error: " + inbox.PathOf(name) + ": a folder, not a command file"};
    if (answeredFolders_.contains(name))
        return {};
    answeredFolders_ << name;
    return {"error: " + inbox.PathOf(name) + ": a folder, not a command file; left as it is"};
}

// The inbox is not the folder's own: nothing in it is read or deleted, and
// the running world tells the tool that no command is taken.
void CommandInbox::Refuse(const QString &problem)
{
    if (refused_)
        return;
    refused_ = true;
    qWarning("HIDUsb: %s; this program takes no world commands", qPrintable(problem));
    RefuseCommands(problem);
}

}  // namespace HidSim
