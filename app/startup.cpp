#include "startup.h"

#include "ownfolder.h"
#include "productfolder.h"
#include "wholefile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QVector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kMaxKeptAgeDays = 7;

// Whole days since `lastChange`; a time after `now` counts as age 0 rather
// than wrapping around into a huge age.
qint64 AgeInWholeDays(qint64 now, qint64 lastChange)
{
    if (lastChange >= now)
        return 0;
    return (now - lastChange) / kSecondsPerDay;
}

QtMessageHandler g_passOn = nullptr;
QByteArray g_program;
bool g_noDisplay = false;
QVector<QPair<QtMsgType, QString>> g_platformWarnings;
// The program's own runtime folder was refused and one line said why: Qt's
// announcement of the fallback it takes instead would be a second line.
bool g_runtimeRefusalTold = false;

bool FromCategory(const QMessageLogContext &context, const char *category)
{
    return context.category && qstrcmp(context.category, category) == 0;
}

// Qt's X11 platform could not open the display; what follows (the platform
// plugin not loaded, then the fatal end of the start) is about that.
void DisplayNeededHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (FromCategory(context, "qt.qpa.xcb") && message.startsWith(QLatin1String("could not connect to display"))) {
        g_noDisplay = true;
        return;
    }
    // The platforms tried before: told only when the start goes on.
    if (FromCategory(context, "qt.qpa.plugin") && type != QtFatalMsg) {
        g_platformWarnings.append({type, message});
        return;
    }
    if (g_runtimeRefusalTold && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to")))
        return;
    if (g_noDisplay && type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray reason = display.isEmpty() ? QByteArray("DISPLAY is not set")
                                                    : "the display \"" + display + "\" could not be opened";
        std::fprintf(stderr, "%s needs an X display, and %s; without a desktop session, run it under Xvfb: "
                             "xvfb-run -a %s\n",
                     g_program.constData(), reason.constData(), g_program.constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_passOn(type, context, message);
}

// The runtime folder's rules, as Qt checks them before it takes one: a
// folder itself (Qt refuses a link, even to a folder), ours, and no one
// else's to read or write.
constexpr mode_t kRuntimeFolderMode = 0700;

// Makes the folder `path` (not its parents) with mode 700, whatever the
// umask; false when it could not be made.
bool MakeRuntimeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), kRuntimeFolderMode) != 0)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, kRuntimeFolderMode);
        ::close(fd);
    }
    return true;
}

// Whether Qt takes `path` as its runtime folder without a word; a missing
// one is made, as Qt would make it.
bool UsableRuntimeFolder(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0
        && (errno != ENOENT || !MakeRuntimeFolder(path) || ::lstat(path.constData(), &status) != 0))
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 0777) == kRuntimeFolderMode;
}

// Why the folder open as `fd` is not one the program may take as its own;
// empty when it may.
QByteArray RefusalOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::strerror(errno);
    if (status.st_uid != ::geteuid())
        return "it belongs to user id " + QByteArray::number(uint(status.st_uid));
    if ((status.st_mode & 0777) != kRuntimeFolderMode)
        return "its mode is " + QByteArray::number(uint(status.st_mode & 0777), 8) + ", not 700";
    return {};
}

// The temporary folder: TMPDIR's when it names a folder, else /tmp. Qt names
// it "" when TMPDIR names nothing that is there, and a folder made below ""
// would be made in the root folder.
QByteArray TemporaryFolder()
{
    const QString given = QDir::tempPath();
    return QFile::encodeName(!given.isEmpty() && QFileInfo(given).isDir() ? given : QStringLiteral("/tmp"));
}

// The program's own runtime folder, vogm-runtime-<user id> in the temporary
// folder, made when it is not there. One that is there already is taken only
// when it is a folder itself (no link), ours and 700; else `refusal` says why.
QByteArray OwnRuntimeFolder(QByteArray *refusal)
{
    const QByteArray path = TemporaryFolder() + "/vogm-runtime-" + QByteArray::number(uint(::geteuid()));
    if (!MakeRuntimeFolder(path) && errno != EEXIST) {
        *refusal = path + ": " + QByteArray(std::strerror(errno));
        return {};
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const QByteArray error = std::strerror(errno);
        struct stat status {};
        const bool there = ::lstat(path.constData(), &status) == 0;
        *refusal = path + ": "
            + (there && S_ISLNK(status.st_mode) ? QByteArray("it is a symbolic link")
               : there && !S_ISDIR(status.st_mode) ? QByteArray("it is no folder")
                                                    : error);
        return {};
    }
    const QByteArray why = RefusalOf(fd);
    ::close(fd);
    if (!why.isEmpty()) {
        *refusal = path + ": " + why;
        return {};
    }
    return path;
}

// Qt asks for the runtime folder while it makes the application object;
// without a usable XDG_RUNTIME_DIR (a root shell, a service) it makes one of
// its own in the temporary folder and says so at every start.
void ProvideRuntimeFolder()
{
    if (UsableRuntimeFolder(qgetenv("XDG_RUNTIME_DIR")))
        return;
    QByteArray refusal;
    const QByteArray own = OwnRuntimeFolder(&refusal);
    if (own.isEmpty()) {
        std::fprintf(stderr, "The program's runtime folder is not used: %s\n", refusal.constData());
        std::fflush(stderr);
        g_runtimeRefusalTold = true;
        return;
    }
    qputenv("XDG_RUNTIME_DIR", own);
}

}  // namespace

namespace Startup {

void HandOverProductFolder()
{
    ProductFolder::HandOver(Paths::kProductTitle, &Paths::BaseFolder);
}

QStringList UserFolderNames()
{
    return {"/Log", "/Device_Info", "/Exception", "/usersetting", "/usersetting/MainPage",
            "/usersetting/MacroPage", "/usersetting/SensorPage"};
}

DisplayNeeded::DisplayNeeded(const char *program)
{
    g_program = program ? QByteArray(program) : QByteArray("VeltraneOrvandel");
    g_passOn = qInstallMessageHandler(DisplayNeededHandler);
}

DisplayNeeded::~DisplayNeeded()
{
    qInstallMessageHandler(g_passOn);
    const QMessageLogContext context(nullptr, 0, nullptr, "qt.qpa.plugin");
    for (const auto &warning : qExchange(g_platformWarnings, {}))
        g_passOn(warning.first, context, warning.second);
}

void PrepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Without TZ the C library stats /etc/localtime at every local-time
    // conversion, and Qt converts a file time for every picture a style sheet
    // names (its pixmap cache key): hundreds of stats per page fill. Naming
    // the same zone file lets it keep what it read.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The plugin folder beside the program holds the xcb and offscreen
    // platforms only; a session that asks for another (wayland) still gets a window.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray name = platform.split(':').value(0);
    if (!platform.isEmpty() && !platform.contains(';') && name != "xcb" && name != "offscreen")
        qputenv("QT_QPA_PLATFORM", platform + ";xcb");
    ProvideRuntimeFolder();
}

void PrepareUserFolders()
{
    const QString base = Paths::BaseFolder();
    // Anything in the way is told by the open, once however many folders lie behind it.
    for (const QString &name : UserFolderNames())
        OwnFolder::Folder::Open(base + name, true);

    // A new file only (O_EXCL): never truncate a Macro.ini that exists (or
    // that a second instance starting at the same moment has just made), and
    // never make one behind a link in its place.
    const QString macroIni = QStringLiteral("Macro.ini");
    const OwnFolder::Folder folder = OwnFolder::Folder::Open(base, true);
    const int fd = folder.CreateFile(macroIni);
    struct stat info {};
    if (fd >= 0)
        ::close(fd);
    else if (errno == EEXIST && folder.Stat(macroIni, &info) && !S_ISREG(info.st_mode))
        OwnFolder::TellLeftAlone(folder.Path() + '/' + macroIni + ": "
                                 + OwnFolder::NotThe(info.st_mode, "a regular file"));
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveInterruptedSaves(const QDateTime &startedAt)
{
    WholeFile::RemoveJournaledSaves();
    const QString base = Paths::BaseFolder();
    WholeFile::RemoveInterruptedSaves(base, startedAt);
    for (const QString &name : UserFolderNames())
        WholeFile::RemoveInterruptedSaves(base + name, startedAt);
}

}  // namespace Startup

void PurgeOldFiles(const QString &dir)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Listed once and walked as a list, so removing an entry never skips the
    // next; only regular files go, a link is neither followed nor removed.
    const OwnFolder::Folder folder = OwnFolder::Folder::Open(dir);
    for (const QString &name : folder.Entries()) {
        struct stat info {};
        if (folder.Stat(name, &info) && S_ISREG(info.st_mode)
            && AgeInWholeDays(now, qint64(info.st_mtim.tv_sec)) > kMaxKeptAgeDays)
            folder.RemoveFile(name);
    }
}

void LogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);

    // Only debug messages are written; critical and fatal ones are labelled
    // but dropped, warnings and information do nothing.
    if (type != QtDebugMsg)
        return;

    const QString where = QString("File:(%1) Line:(%2)")
                              .arg(QString::fromUtf8(context.file ? context.file : ""),
                                   QString::number(context.line));
    const QString when = QString("(%1)").arg(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz"));
    const QString line = QString("%1 %2 %3 %4").arg("Debug:", where, message, when) + "\r\n";

    QString name;
    const OwnFolder::Folder folder = OwnFolder::FolderOf(
        Paths::BaseFolder() + "/Log/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt", &name);
    const int fd = folder.OpenFile(name, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return;
    const QByteArray bytes = line.toUtf8();
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    Q_UNUSED(written)  // a line that could not be written is lost, as a message to a full disk is
    ::close(fd);
}

namespace SingleInstance {

bool TryAcquire()
{
    static int lockFd = -1;
    if (lockFd >= 0)
        return true;

    const OwnFolder::Folder base = OwnFolder::Folder::Open(Paths::BaseFolder(), true);
    const QString name = QString::fromLatin1(Paths::kProductTitle) + ".lock";
    // Never through a link (a dangling one would make its target), never
    // waiting on a FIFO. CLOEXEC: a program we launch (browser, desktop
    // tools) must not inherit the lock and keep it after we end.
    QString problem;
    const int fd = base.OpenFile(name, O_RDWR | O_CREAT, 0644, &problem);
    if (fd < 0) {
        struct stat info {};
        if (base.Stat(name, &info) && !S_ISREG(info.st_mode))
            OwnFolder::TellLeftAlone(problem);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd = fd;  // kept open: the lock lives as long as the process
        return true;
    }
    const bool heldByOther = (errno == EWOULDBLOCK);
    ::close(fd);
    return !heldByOther;
}

}  // namespace SingleInstance
