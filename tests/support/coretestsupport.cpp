/*
 * Test helpers shared by the Qt Test suites. They give each run its own user folders through HOME
 * and the XDG variables, and a hang bound stretched by VOGM_TEST_TIME_FACTOR. They provide scoped
 * overrides of the wait divisor and of VOGM_APP_DIR that undo themselves in their destructors.
 * They also rerun this test program, list a folder's entries with their metadata, and hand work to
 * the GUI thread from a second thread while serving its events.
 */
#include "coretestsupport.h"

#include "guithread.h"
#include "hidusb.h"
#include "hidusb_control.h"
#include "macrolibrary.h"
#include "paths.h"
#include "startup.h"
#include "waits.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace TestSupport {

namespace {

// Unset or non-numeric gives 1, and other values are clamped to 1..20, so 0 becomes 1 and 50
// becomes 20.
int TimeFactor()
{
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("VOGM_TEST_TIME_FACTOR", &ok);
    return ok ? qBound(1, factor, 20) : 1;
}

}  // namespace

// With a factor of 4 the bound is 120000 ms.
const int kHangGuardMs = 30000 * TimeFactor();

void IsolateUserFolders()
{
    // Kept until the process ends: the folders must outlive every object of
    // the test; they are removed then.
    static std::vector<std::unique_ptr<QTemporaryDir>> homes;
    // Runs before HOME and the XDG variables change.
    Startup::HandOverProductFolder();
    homes.push_back(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vogm-test-XXXXXX"));
    const QByteArray root = homes.back()->path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    // Only the data folder is created; the config path is set but not made.
    QDir().mkpath(QString::fromLocal8Bit(root + "/.local/share"));
}

QString BaseFolder()
{
    return Paths::BaseFolder();
}

QString AppFolder()
{
    return Paths::AppFolder();
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool WaitForMacroSaves(int timeoutMs)
{
    return QTest::qWaitFor([] { return !MacroLibrary::Instance()->IsSaving(); }, timeoutMs);
}

ShorterWaits::ShorterWaits(int divisor)
{
    Waits::SetDivisor(divisor);
}

ShorterWaits::~ShorterWaits()
{
    Waits::SetDivisor(0);  // back to VOGM_WAIT_DIVISOR
}

bool SaveShot(const QImage &shot, const QString &fileName)
{
    const QString folder = qEnvironmentVariable("VOGM_TEST_SHOTS");
    // An unset or empty variable writes nothing yet reports success, so suites can check the
    // result either way.
    if (folder.isEmpty())
        return true;
    return QDir().mkpath(folder) && shot.save(QDir(folder).filePath(fileName));
}

int RunTest(QObject *test, int argc, char **argv)
{
    const int result = QTest::qExec(test, argc, argv);
    // A connection that a case left open must not deliver reports into a
    // process whose globals are being destroyed.
    UsbServer_Exit();
    HidSim::WaitUntilIdle();
    return result;
}

FolderWithoutImages::FolderWithoutImages()
    : m_staged(qEnvironmentVariable("VOGM_APP_DIR")), m_dir(std::make_unique<QTemporaryDir>())
{
    // Symlinks to the four entries only, so bin/ is absent. A failed link is not reported.
    for (const char *entry : {"Language", "Picture", "usersetting", "driver_sensor.h"})
        QFile::link(m_staged + "/" + entry, m_dir->path() + "/" + QLatin1String(entry));
    qputenv("VOGM_APP_DIR", m_dir->path().toLocal8Bit());
}

FolderWithoutImages::~FolderWithoutImages()
{
    // The temporary folder is removed after this body, when m_dir is destroyed.
    qputenv("VOGM_APP_DIR", m_staged.toLocal8Bit());
}

bool RunThisProgramAgain(const char *variable, int timeoutMs, QByteArray *output)
{
    QProcess next;
    // The child inherits this process's whole environment plus `variable`=1. Merged channels put
    // stderr into `output` too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    next.setProcessEnvironment(environment);
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QCoreApplication::applicationFilePath(), QStringList());
    const bool finished = next.waitForFinished(timeoutMs);
    *output = next.readAll();
    return finished && next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0;
}

QStringList EntriesBelow(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        // Each line reads path, octal mode (100644 is a regular rw-r--r-- file), size, then mtime
        // as tv_sec*1000000000+tv_nsec.
        found << QStringLiteral("%1 %2 %3 %4")
                     .arg(QDir(dir).relativeFilePath(path))
                     .arg(info.st_mode, 0, 8)
                     .arg(qint64(info.st_size))
                     .arg(qint64(info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL));
    }
    return found;
}

}  // namespace TestSupport

bool TestSupport::HandOverFromDeviceThread(const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    // The lambda holds `done` and `work` by reference, so join must run before this function
    // returns, even after a time-out.
    std::thread device([&] {
        RunOnGuiThread(work);
        done = true;
    });
    // This thread keeps serving events so the GUI thread can run `work`.
    const bool returned = QTest::qWaitFor([&] { return done.load(); }, kHangGuardMs);
    device.join();
    return returned;
}
