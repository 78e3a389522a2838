// The control folder seen from outside a program: whether a program runs on
// it, the world a command goes to, and a command given by the vogm-world
// tool, which goes to the running program or, with none running, to the saved
// world the next start uses.
//
// A process whose library runs holds program.lock in the folder (a shared
// flock) for its whole life, so the kernel lets go of it however the process
// ends, kill -9 included. A tool holds the same file exclusively while it
// changes the saved world, so a program that starts meanwhile reads the state
// file after the change; tools take turns through tool.lock. The program that
// keeps the folder's world (the first one started on it) also holds a lock of
// its own on world.lock, which tools look at without taking it: they send
// commands to that program only. Something else in place of a lock file (a
// link, a FIFO) is refused, never created through.

#include "inbox.h"
#include "simcore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace HidSim {

namespace {

const char kProgramLock[] = "program.lock";
const char kToolLock[] = "tool.lock";
const char kWorldLock[] = "world.lock";

// An flock on a lock file of the control folder, let go when the object goes.
class FolderLock
{
public:
    FolderLock(const FolderHandle &folder, const char *name, int operation)
    {
        fd_ = folder.OpenLockFile(QLatin1String(name), &problem_);
        if (fd_ >= 0)
            Take(operation);
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Takes the lock (again): an exclusive lock held becomes a shared one.
    void Take(int operation)
    {
        int result = 0;
        while ((result = ::flock(fd_, operation)) != 0 && errno == EINTR) {
        }
        held_ = result == 0;
        taken_ = !held_ && errno == EWOULDBLOCK;
        if (!held_ && !taken_)
            problem_ = QString::fromLocal8Bit(std::strerror(errno));
    }

    bool Held() const { return held_; }
    // Another process holds the file in a way that excludes this lock.
    bool Taken() const { return taken_; }
    // The lock file is not the folder's own (a link, a FIFO) or cannot be locked.
    bool Refused() const { return !problem_.isEmpty(); }
    QString Problem() const { return problem_; }
    // Keeps the lock for the rest of the process.
    void Keep() { fd_ = -1; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool taken_ = false;
    QString problem_;
};

Submission Refused(const QString &why)
{
    return {Submitted::Refused, why};
}

struct flock WholeFileLock(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

enum class Claim { Kept, Copy, Unsure };

// Takes world.lock for the rest of the process when no other program holds
// it (a lock of the open file description: the kernel lets go of it however
// the process ends).
Claim ClaimWorld(const FolderHandle &folder, QString *problem)
{
    const int fd = folder.OpenLockFile(QLatin1String(kWorldLock), problem);
    if (fd < 0)
        return Claim::Unsure;
    struct flock lock = WholeFileLock(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return Claim::Kept;  // the descriptor stays open for the process's life
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES)
        return Claim::Copy;
    *problem = folder.PathOf(QLatin1String(kWorldLock)) + ": " + QString::fromLocal8Bit(std::strerror(error));
    return Claim::Unsure;
}

// Whether the program that keeps the world runs, looked at without taking
// the lock (a program starting meanwhile must get it). A folder whose file
// system keeps no such locks counts every running program as keeping it.
bool WorldKept(const FolderHandle &folder, bool *kept, QString *problem)
{
    QString refused;
    const int fd = folder.OpenLockFile(QLatin1String(kWorldLock), &refused);
    if (fd < 0) {
        *problem = QStringLiteral("cannot tell which program keeps the world: %1").arg(refused);
        return false;
    }
    struct flock lock = WholeFileLock(F_WRLCK);
    *kept = ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return true;
}

// Who runs on the folder.
struct FolderRun {
    bool program = false;  // a program's library
    bool keeper = false;   // the program that keeps the world, which takes the commands
};

// False (with `problem`) when the folder cannot tell.
bool ProbeFolder(const FolderHandle &folder, FolderRun *run, QString *problem)
{
    if (folder.Missing())
        return true;
    FolderLock program(folder, kProgramLock, LOCK_EX | LOCK_NB);
    if (program.Refused()) {
        *problem = QStringLiteral("cannot tell whether a program runs: %1").arg(program.Problem());
        return false;
    }
    run->program = program.Taken();
    return !run->program || WorldKept(folder, &run->keeper, problem);
}

QString CopiesOnly(const FolderHandle &folder)
{
    return QStringLiteral("the program that kept the world of %1 has ended: the one running there now runs on a "
                          "copy of it and takes no commands")
        .arg(folder.Path());
}

// Wakes a waiter when an entry of the inbox goes or comes (the program takes,
// answers or removes a command file). Without a watch (no inotify left) the
// waiter looks again after a short while.
class InboxWatch
{
public:
    explicit InboxWatch(const QString &inbox) : fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;
        if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(inbox).constData(), events) < 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~InboxWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    InboxWatch(const InboxWatch &) = delete;
    InboxWatch &operator=(const InboxWatch &) = delete;

    // Until a change of the inbox, or `ms` at most.
    void Wait(int ms) const
    {
        constexpr int kLookAgainMs = 50;
        if (fd < 0) {
            QThread::msleep(qMin(ms, kLookAgainMs));
            return;
        }
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, ms) <= 0)
            return;
        alignas(inotify_event) char events[4096];
        while (::read(fd, events, sizeof events) > 0) {
        }
    }

private:
    int fd = -1;
};

// Whether the inbox holds a command that the running program has not yet
// applied and answered: a command file, or one it has taken and still holds
// (a taken file nobody holds was left by a program that ended).
bool CommandsPending(const FolderHandle &folder)
{
    const FolderHandle inbox = folder.Subfolder(QLatin1String(kInboxName), false);
    for (const QString &name : inbox.Entries()) {
        struct stat info {};
        // A folder named like a command file is answered and left as it is.
        if (IsCommandFile(name) && inbox.Stat(name, &info) && !S_ISDIR(info.st_mode))
            return true;
        if (IsTakenCommandFile(name) && TakerOf(inbox, name) != Taker::None)
            return true;
    }
    return false;
}

// Waits until the running program has applied the commands sent to it, so
// that its running world and its result, which it writes before it removes
// a command file, tell what came of them. Bounded: a program that does not
// take them (its inbox went while it ran) still gets an answer, and `note`
// says so.
void WaitForSentCommands(const FolderHandle &folder, QString *note)
{
    constexpr int kMaxWaitMs = 2000;
    const QString inbox = folder.PathOf(QLatin1String(kInboxName));
    // The watch comes first, so a command taken between the look and the
    // wait still wakes it.
    const InboxWatch watch(inbox);
    QElapsedTimer clock;
    clock.start();
    while (CommandsPending(folder)) {
        const qint64 left = kMaxWaitMs - clock.elapsed();
        if (left <= 0) {
            *note = QStringLiteral("the running program has not taken the commands in %1 (after %2 s)")
                        .arg(inbox, QString::number(kMaxWaitMs / 1000));
            return;
        }
        watch.Wait(int(left));
    }
}

// The running program's world from the file its library writes; the saved
// world while there is none yet (the program is starting).
void ReadRunningWorld(const FolderHandle &folder, FolderWorld *out)
{
    QByteArray text;
    QString problem;
    switch (folder.Read(QLatin1String(kRunningWorldName), &text, &problem)) {
    case FileRead::Absent:
        out->world = StartingWorld(&out->note);
        return;
    case FileRead::Refused:
        out->problem = QStringLiteral("the running program's world is not known: %1").arg(problem);
        return;
    case FileRead::Read:
        break;
    }
    out->fromProgram = ParseRunningWorld(text, &out->world, &out->takesCommands, &out->noCommands, &out->program);
    if (!out->fromProgram)
        out->problem = QStringLiteral("the running program's world is not known: %1 does not read")
                           .arg(folder.PathOf(QLatin1String(kRunningWorldName)));
}

// Whether the running program takes the commands of its inbox, as it last said.
bool TakesCommands(const FolderHandle &folder)
{
    FolderWorld told;
    ReadRunningWorld(folder, &told);
    return told.problem.isEmpty() && told.fromProgram && told.takesCommands;
}

bool WriteCommandFile(const FolderHandle &folder, const QString &command, QString *problem)
{
    const FolderHandle inbox = folder.Subfolder(QLatin1String(kInboxName), true);
    if (!inbox.Open()) {
        *problem = QStringLiteral("cannot send: %1; nothing is written through it").arg(inbox.Problem());
        return false;
    }
    const QString name =
        QStringLiteral("%1-%2.cmd").arg(QDateTime::currentMSecsSinceEpoch()).arg(QCoreApplication::applicationPid());
    QString error;
    if (!inbox.Write(name, (command + "\n").toUtf8(), &error)) {
        *problem = QStringLiteral("cannot send: %1").arg(error);
        return false;
    }
    return true;
}

Submission SendToProgram(const FolderHandle &folder, const QString &command)
{
    FolderWorld target;
    ReadRunningWorld(folder, &target);
    if (!target.problem.isEmpty())
        return Refused(target.problem);
    if (!target.takesCommands)
        return Refused(QStringLiteral("the running program takes no commands (%1)").arg(target.noCommands));
    QString problem = CheckCommand(command, target.world);
    if (problem.isEmpty() && WriteCommandFile(folder, command.simplified(), &problem))
        return {Submitted::Sent, QStringLiteral("sent to the running program: %1 (vogm-world result: what it made of it)")
                                     .arg(command.simplified())};
    return Refused(problem);
}

Submission KeepForNextStart(const FolderHandle &folder, const QString &command)
{
    QString note;
    World world = StartingWorld(&note);
    const CommandKeeping keeping = KeepCommand(command, &world);
    if (!keeping.problem.isEmpty())
        return Refused(keeping.problem);
    const QString notes = note.isEmpty() ? QString() : "\nnote: " + note;
    if (keeping.verb == QLatin1String("reset")) {
        struct stat info {};
        const bool saved = folder.Stat(QLatin1String(kStateFileName), &info);
        QString problem;
        if (!folder.RemoveFile(QLatin1String(kStateFileName), &problem))
            return Refused(QStringLiteral("the saved world is not reset: %1").arg(problem));
        return {Submitted::Kept, QStringLiteral("no program is running: every device starts from its factory state "
                                                "at the next start (%1 %2)")
                                     .arg(WorldStateFile(), saved ? QStringLiteral("removed")
                                                                  : QStringLiteral("was not there: nothing was saved"))};
    }
    if (!keeping.kept) {
        return Refused(QStringLiteral("no program is running, and %1 is not kept for the next start: %2")
                           .arg(QuotedWord(command.simplified(), 100), keeping.notKept));
    }
    QString problem;
    if (!SaveDeviceState(world, keeping.device, &problem))
        return Refused(QStringLiteral("the saved world is not changed: %1").arg(problem));
    return {Submitted::Kept, QStringLiteral("no program is running: saved for the next start in %1:\n%2%3")
                                 .arg(WorldStateFile(), DescribeDeviceLine(world, keeping.device), notes)};
}

// What a program that kept the world and ended left: its running world, its
// last result, and in the inbox (as it was before this program kept the
// world) the command files sent to it or while none kept the world, those it
// had taken and those a killed tool was writing.
void ClearWhatTheLastKeeperLeft(const FolderHandle &folder, const QStringList &inboxBefore)
{
    for (const char *name : {kRunningWorldName, kResultName}) {
        folder.RemoveFile(QLatin1String(name), nullptr);
        folder.RemoveLeftTemporaries(QLatin1String(name));
    }
    const FolderHandle inbox = folder.Subfolder(QLatin1String(kInboxName), false);
    for (const QString &entry : inboxBefore) {
        struct stat info {};
        QString of;
        if (IsCommandFile(entry) && inbox.Stat(entry, &info) && !S_ISDIR(info.st_mode))
            inbox.RemoveEntry(entry);
        else if (IsTakenCommandFile(entry) && TakerOf(inbox, entry) != Taker::Alive)
            inbox.RemoveEntry(entry);
        else if (IsTemporaryFile(entry, &of) && IsCommandFile(of))
            inbox.RemoveFile(entry, nullptr);
    }
}

}  // namespace

bool HoldProgramLock()
{
    const FolderHandle folder = FolderHandle::Control(true);
    // Listed before the claim: what comes after it is sent to this program.
    const QStringList inboxBefore = folder.Subfolder(QLatin1String(kInboxName), false).Entries();
    QString problem;
    const Claim claim = ClaimWorld(folder, &problem);
    if (claim == Claim::Copy) {
        qWarning("HIDUsb: another program keeps the world of %s (vogm-world's commands go to it): this one runs on "
                 "a copy of the saved world, takes no world commands and keeps nothing for the next start",
                 qPrintable(folder.Path()));
    } else if (claim == Claim::Unsure && folder.Open()) {
        qWarning("HIDUsb: %s; this program keeps the world as if no other ran on the folder", qPrintable(problem));
    }
    if (claim == Claim::Kept)
        ClearWhatTheLastKeeperLeft(folder, inboxBefore);
    FolderLock lock(folder, kProgramLock, LOCK_EX | LOCK_NB);
    if (lock.Refused()) {
        // The world runs all the same; the tool then sees no program.
        qWarning("HIDUsb: %s; vogm-world cannot tell that this program runs", qPrintable(lock.Problem()));
        return claim != Claim::Copy;
    }
    if (lock.Held()) {
        // Alone on the folder: the temporary file of a writer of the saved
        // world killed before its rename is left over (a tool writes it only
        // while it holds this lock, a program only while it keeps the world).
        folder.RemoveLeftTemporaries(QLatin1String(kStateFileName));
        if (claim == Claim::Unsure)
            ClearWhatTheLastKeeperLeft(folder, inboxBefore);
    }
    lock.Take(LOCK_SH);  // waits while a tool changes the saved world
    lock.Keep();
    return claim != Claim::Copy;
}

bool ProgramRunning()
{
    FolderRun run;
    QString problem;
    ProbeFolder(FolderHandle::Control(false), &run, &problem);
    return run.program;
}

FolderWorld WorldOfFolder()
{
    FolderWorld out;
    const FolderHandle folder = FolderHandle::Control(false);
    FolderRun run;
    if (!ProbeFolder(folder, &run, &out.problem))
        return out;
    out.running = run.keeper;
    if (run.keeper) {
        QString waited;
        if (TakesCommands(folder))
            WaitForSentCommands(folder, &waited);
        ReadRunningWorld(folder, &out);
        if (out.note.isEmpty())
            out.note = waited;
    } else {
        out.onCopy = run.program;
        out.world = StartingWorld(&out.note);
    }
    return out;
}

CommandResult LastResult()
{
    CommandResult out;
    const FolderHandle folder = FolderHandle::Control(false);
    FolderRun run;
    QString probeProblem;
    const bool probed = ProbeFolder(folder, &run, &probeProblem);
    const bool running = run.keeper;
    QByteArray text;
    QString problem;
    // Something else in place of the result is told at once; else the
    // commands sent are waited for.
    struct stat info {};
    const bool resultRefused = folder.Stat(QLatin1String(kResultName), &info) && !S_ISREG(info.st_mode);
    QString waited;
    if (running && !resultRefused && TakesCommands(folder))
        WaitForSentCommands(folder, &waited);
    switch (folder.Read(QLatin1String(kResultName), &text, &problem)) {
    case FileRead::Absent:
        out.problem = QStringLiteral("no result yet");
        return out;
    case FileRead::Refused:
        out.problem = QStringLiteral("%1; the program writes no result there").arg(problem);
        return out;
    case FileRead::Read:
        break;
    }
    out.text = QString::fromUtf8(text.constData(), text.size());  // every outcome: a NUL ends none early
    if (probed) {
        out.stale = !running;
        out.onCopy = run.program && !running;
    }
    out.note = probed ? waited : probeProblem;
    return out;
}

Submission SubmitCommand(const QString &command)
{
    const FolderHandle folder = FolderHandle::Control(true);
    if (!folder.Open())
        return Refused(QStringLiteral("cannot use the control folder: %1").arg(folder.Problem()));
    // One tool at a time: a tool that changes the saved world holds the program
    // lock, and another would take that for a running program.
    FolderLock tools(folder, kToolLock, LOCK_EX);
    if (tools.Refused())
        return Refused(QStringLiteral("tools cannot take turns: %1").arg(tools.Problem()));
    FolderLock program(folder, kProgramLock, LOCK_EX | LOCK_NB);
    if (program.Refused())
        return Refused(QStringLiteral("cannot tell whether a program runs: %1").arg(program.Problem()));
    if (!program.Taken())
        return KeepForNextStart(folder, command);
    bool kept = false;
    QString problem;
    if (!WorldKept(folder, &kept, &problem))
        return Refused(problem);
    return kept ? SendToProgram(folder, command) : Refused(CopiesOnly(folder));
}

}  // namespace HidSim
