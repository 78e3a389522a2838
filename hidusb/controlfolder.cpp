// The control folder seen from outside a program: whether a program runs on
// it, the world a command goes to, and a command given by the vogm-world
// tool, which goes to the running program or, with none running, to the saved
// world the next start uses.
//
// A process whose library runs holds program.lock in the folder (a shared
// flock) for its whole life, so the kernel lets go of it however the process
// ends, kill -9 included. A tool holds the same file exclusively while it
// changes the saved world, so a program that starts meanwhile reads the state
// file after the change; tools take turns through tool.lock.

#include "simcore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace HidSim {

namespace {

const char kProgramLock[] = "/program.lock";
const char kToolLock[] = "/tool.lock";

// An flock on a file of the control folder, let go when the object goes.
class FolderLock
{
public:
    FolderLock(const QString &file, int operation)
    {
        fd_ = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        int result = 0;
        while ((result = ::flock(fd_, operation)) != 0 && errno == EINTR) {
        }
        held_ = result == 0;
        taken_ = !held_ && errno == EWOULDBLOCK;
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Another process holds the file in a way that excludes this lock.
    bool Taken() const { return taken_; }
    // Keeps the lock for the rest of the process.
    void Keep() { fd_ = -1; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool taken_ = false;
};

QString Quoted(const QString &text)
{
    return '"' + text + '"';
}

// The running program's devices by name, from the file its library writes
// beside the state file. False when there is none yet (the program is
// starting).
bool ReadRunningWorld(World *world, bool *takesCommands)
{
    QByteArray text;
    if (!ReadRegularFile(RunningWorldFile(), &text))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    if (!o.value("receivers").isArray() || !o.value("mice").isArray())
        return false;
    World names;
    for (const QJsonValue &name : o.value("receivers").toArray()) {
        Receiver r;
        r.name = name.toString();
        names.receivers.push_back(r);
    }
    for (const QJsonValue &name : o.value("mice").toArray()) {
        Mouse m;
        m.name = name.toString();
        names.mice.push_back(m);
    }
    *world = names;
    *takesCommands = o.value("commands").toBool(true);
    return true;
}

World WorldOfRunningProgram(bool *takesCommands, QString *note)
{
    World world;
    *takesCommands = true;
    if (ReadRunningWorld(&world, takesCommands))
        return world;
    return StartingWorld(note);
}

bool WriteCommandFile(const QString &command, QString *problem)
{
    const QString inbox = ControlFolder() + "/inbox";
    const QString name = QStringLiteral("%1/%2-%3.cmd")
                             .arg(inbox)
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(QCoreApplication::applicationPid());
    QString error;
    if (!WriteRegularFile(name, (command + "\n").toUtf8(), &error)) {
        *problem = QStringLiteral("cannot write %1").arg(error);
        return false;
    }
    return true;
}

Submission SendToProgram(const QString &command)
{
    bool takesCommands = true;
    QString note;
    const World world = WorldOfRunningProgram(&takesCommands, &note);
    if (!takesCommands)
        return {Submitted::Refused, QStringLiteral("the running program takes no commands (VOGM_WORLD_CONTROL=off)")};
    QString problem = CheckCommand(command, world);
    if (problem.isEmpty() && WriteCommandFile(command.simplified(), &problem))
        return {Submitted::Sent, QStringLiteral("sent to the running program: %1 (vogm-world result: what it made of it)")
                                     .arg(command.simplified())};
    return {Submitted::Refused, problem};
}

Submission KeepForNextStart(const QString &command)
{
    QString note;
    World world = StartingWorld(&note);
    const CommandKeeping keeping = KeepCommand(command, &world);
    if (!keeping.problem.isEmpty())
        return {Submitted::Refused, keeping.problem};
    const QString notes = note.isEmpty() ? QString() : "\nnote: " + note;
    if (keeping.verb == QLatin1String("reset")) {
        const QString file = WorldStateFile();
        if (QFile::exists(file) && !QFile::remove(file))
            return {Submitted::Refused, QStringLiteral("cannot remove %1").arg(file)};
        return {Submitted::Kept, QStringLiteral("no program is running: every device starts from its factory state "
                                                "at the next start (%1 removed)")
                                     .arg(file)};
    }
    if (!keeping.kept) {
        return {Submitted::Refused, QStringLiteral("no program is running, and %1 is not kept for the next start: %2")
                                        .arg(Quoted(command.simplified()), keeping.notKept)};
    }
    QString problem;
    if (!SaveDeviceState(world, keeping.device, &problem))
        return {Submitted::Refused, problem};
    return {Submitted::Kept, QStringLiteral("no program is running: saved for the next start in %1:\n%2%3")
                                 .arg(WorldStateFile(), DescribeDeviceLine(world, keeping.device), notes)};
}

}  // namespace

void HoldProgramLock()
{
    const QString folder = ControlFolder();
    if (!QDir().mkpath(folder))
        return;  // the world runs all the same; the tool then sees no program
    FolderLock lock(folder + kProgramLock, LOCK_SH);
    lock.Keep();
}

bool ProgramRunning()
{
    FolderLock program(ControlFolder() + kProgramLock, LOCK_EX | LOCK_NB);
    return program.Taken();
}

World CommandWorld(bool *running, QString *note)
{
    const bool runs = ProgramRunning();
    if (running)
        *running = runs;
    bool takesCommands = true;
    return runs ? WorldOfRunningProgram(&takesCommands, note) : StartingWorld(note);
}

Submission SubmitCommand(const QString &command)
{
    const QString folder = ControlFolder();
    if (!QDir().mkpath(folder))
        return {Submitted::Refused, QStringLiteral("cannot create %1").arg(folder)};
    // One tool at a time: a tool that changes the saved world holds the program
    // lock, and another would take that for a running program.
    FolderLock tools(folder + kToolLock, LOCK_EX);
    FolderLock program(folder + kProgramLock, LOCK_EX | LOCK_NB);
    return program.Taken() ? SendToProgram(command) : KeepForNextStart(command);
}

}  // namespace HidSim
