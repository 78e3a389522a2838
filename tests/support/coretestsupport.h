#pragma once
// Shared helpers for the Qt Test suites that need no widgets (testsupport.h
// adds those of the widget suites).
//
// VOGM_TEST_MAIN(Class) replaces QTEST_MAIN: before the application object
// exists it gives the test its own temporary HOME and XDG_DATA_HOME, so no
// suite sees another's per-user files, and hands the product folder to the
// platform layers as the program's start-up does. The application object is a
// QApplication in a suite that links the widgets, else a QGuiApplication.

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#else
#include <QGuiApplication>
#endif
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

class QImage;

namespace TestSupport {

// The bound of a wait for an event: it only stops a hang, so it is long
// enough for a loaded machine and a sanitizer tree; no result depends on it.
// 30 s, times the tree's time factor (VOGM_TEST_TIME_FACTOR: the sanitizer
// trees run several times slower).
extern const int kHangGuardMs;

// Creates a fresh temporary HOME and XDG_DATA_HOME and points the process at
// them. Called by VOGM_TEST_MAIN; suites may call it again for a clean slate.
void IsolateUserFolders();

// The per-user base folder ($XDG_DATA_HOME/<product title>).
QString BaseFolder();

// The folder with the staged data (Config.ini, Language/, Picture/, bin/).
QString AppFolder();

// Saves `shot` as `fileName` into the folder named by VOGM_TEST_SHOTS (made
// when missing), where suites put the pictures and contact sheets a person
// looks at; nothing is written when the variable is unset. False only when
// saving failed.
bool SaveShot(const QImage &shot, const QString &fileName);

// Divides the program's named waits by `divisor` instead of the suites' 10
// while it lives: for cases that look only at what follows a long timed wait.
class ShorterWaits
{
public:
    explicit ShorterWaits(int divisor = 100);
    ~ShorterWaits();
    ShorterWaits(const ShorterWaits &) = delete;
    ShorterWaits &operator=(const ShorterWaits &) = delete;
};

// Processes events until `condition` holds or timeoutMs passes.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = kHangGuardMs);

// Waits until every Save handed to the macro library has been written and
// sent (the library's waits are timers); false on a time-out.
bool WaitForMacroSaves(int timeoutMs = kHangGuardMs);

// Runs the suite, then closes a device connection it left open.
int RunTest(QObject *test, int argc, char **argv);

// Points VOGM_APP_DIR, while it lives, at a program folder with everything of
// the staged one but the firmware image folder bin/.
class FolderWithoutImages
{
public:
    FolderWithoutImages();
    ~FolderWithoutImages();
    FolderWithoutImages(const FolderWithoutImages &) = delete;
    FolderWithoutImages &operator=(const FolderWithoutImages &) = delete;

private:
    QString m_staged;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Hands `work` to the GUI thread from a thread of its own, as the data
// callback and the worker hand their results to the device state, and serves
// the GUI thread's events until the hand-over has returned.
bool HandOverFromDeviceThread(const std::function<void()> &work);

// Runs this test program again as a new process with `variable` set to 1 in
// its environment (its main() then runs the next run's test class); true when
// it ended with exit code 0. `output` receives what it printed.
bool RunThisProgramAgain(const char *variable, int timeoutMs, QByteArray *output);

// Every entry below `dir` (links not followed) with its kind, size and
// change time to the nanosecond: two listings differ when anything below
// was made, removed, written or touched.
QStringList EntriesBelow(const QString &dir);

}  // namespace TestSupport

#ifdef QT_WIDGETS_LIB
#define VOGM_TEST_APPLICATION QApplication
#else
#define VOGM_TEST_APPLICATION QGuiApplication
#endif

#define VOGM_TEST_MAIN(TestObject)                                   \
    int main(int argc, char **argv)                                  \
    {                                                                \
        TestSupport::IsolateUserFolders();                           \
        VOGM_TEST_APPLICATION app(argc, argv);                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                     \
        TestObject tc;                                               \
        return TestSupport::RunTest(&tc, argc, argv);                \
    }
