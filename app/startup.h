#pragma once
// Process start-up: the per-user folders, the purge of old log and dump files,
// the single-instance guard and the (uninstalled) log-message handler.
//
// main() is one call:
//
//     Q_INIT_RESOURCE(qtconf);   // the compiled-in :/qt/etc/qt.conf lives in a static library
//     return Startup::Run<QApplication>(argc, argv,
//                                       [] { return new DialogMain; },
//                                       [] { ExeIsRun notice; notice.exec(); });

#include "paths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace Startup {

// Hands the product title and the base folder (Paths) to the platform
// layers, which keep their files there. The first step of Run; every other
// program that uses a platform layer (tests, benchmarks, tools) calls it first.
void HandOverProductFolder();

// The folders below the base folder that every start makes sure exist.
QStringList UserFolderNames();

// The process environment Qt reads when the application object is made:
// QT_XCB_GL_INTEGRATION=none unless it is set already (the program draws
// nothing with OpenGL, so the GL driver is not loaded for its windows), and a
// QT_QPA_PLATFORM that names a platform the program does not bring gets "xcb"
// to fall back to; TZ=":/etc/localtime" when TZ is not set; and, when
// XDG_RUNTIME_DIR names no folder Qt would take (unset, a file, a link, not
// ours, open to others; a missing one is made, as Qt makes it), the program's
// own runtime folder: vogm-runtime-<user id>
// in the temporary folder (TMPDIR when it names a folder, else /tmp), made
// with mode 700 when it is not there, and taken only when it is a folder
// itself (no link), ours and 700. A refused folder
// is named with the reason in one line on standard error, and Qt then looks
// for a runtime folder as it would have (while DisplayNeeded lives, without
// its line that announces the fallback).
void PrepareEnvironment();

// Creates the base folder's subfolders (with missing parents) and an empty
// "Macro.ini" when there is none, never through a link: a link (or anything
// but a folder) in place of one of these folders, or anything in place of
// Macro.ini, is left as it is and told in one line on standard error
// ("<path>: a symbolic link, not followed; left as it is"), once however many
// folders lie behind it. Other failures are ignored: later reads of the
// settings file then see empty values.
void PrepareUserFolders();

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, as on
// a full disk, instead of ending the process with SIGXFSZ. The first step of Run.
void IgnoreFileSizeSignal();

// Removes what saves interrupted by a kill or a crash left behind: the
// temporary files (e.g. "registry.ini.vogm-save-AbCdEf") in the base folder
// and its subfolders that were last changed before `startedAt`, and the
// temporary files elsewhere (exports, the autostart entry) that the journal
// of whole-file writes lists.
void RemoveInterruptedSaves(const QDateTime &startedAt);

}  // namespace Startup

// Removes every regular file (never a folder or a link, never descending) of
// `dir` whose age in whole days is more than 7. A file changed "in the future"
// counts as age 0. Below the base folder, `dir` is reached without following a
// link: a link in place of it is not purged.
void PurgeOldFiles(const QString &dir);

// Appends debug messages to "<base>/Log/yyyy-MM-dd.txt". Not installed by the
// program; kept for diagnosing a build by hand (qInstallMessageHandler).
void LogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

namespace SingleInstance {

// Takes the per-user instance lock (a file named by the product title in the
// base folder, held with flock). Returns false only when another running
// process holds it; any other failure lets this process start all the same.
// Anything but a regular file in the lock's place (a link, even a dangling
// one, a FIFO, a folder) is neither followed nor made: it is left as it is and
// told in one line on standard error.
// The kernel drops the lock when the holder ends, however it ends, so a
// crashed instance never blocks the next start. Held until the process ends.
bool TryAcquire();

}  // namespace SingleInstance

namespace Startup {

// While it lives, a start without a display that Qt can open (no DISPLAY, or
// an X server that is not there) ends with one line on standard error saying
// that the program needs an X display and how to run it under Xvfb, and exit
// code 1, instead of Qt's abort with its plugin advice. Every other message
// passes on as before. Made just before the application object.
class DisplayNeeded
{
public:
    explicit DisplayNeeded(const char *program);
    ~DisplayNeeded();
    DisplayNeeded(const DisplayNeeded &) = delete;
    DisplayNeeded &operator=(const DisplayNeeded &) = delete;
};

// The whole start-up, in order: the product folder handed to the platform layers, SIGXFSZ ignored, folders and Macro.ini, the environment for Qt, purge of "/Log" then
// "/Exception", the application object, the single-instance check, the
// removal of interrupted saves (only by the instance that holds the lock, so
// it never takes a running instance's save away), the main window and the
// event loop. `Application` is QApplication (this library is
// widget-free, so the caller names it). A second start runs
// `showAlreadyRunning` and returns 0. The main window is never deleted.
template <typename Application, typename MakeMainWindow, typename ShowAlreadyRunning>
int Run(int &argc, char **argv, MakeMainWindow makeMainWindow, ShowAlreadyRunning showAlreadyRunning)
{
    HandOverProductFolder();
    IgnoreFileSizeSignal();
    const QDateTime startedAt = QDateTime::currentDateTime();
    PrepareUserFolders();
    PrepareEnvironment();
    PurgeOldFiles(Paths::BaseFolder() + "/Log");
    PurgeOldFiles(Paths::BaseFolder() + "/Exception");
    auto displayNeeded = std::make_unique<DisplayNeeded>(argv[0]);
    Application app(argc, argv);
    displayNeeded.reset();
    if (!SingleInstance::TryAcquire()) {
        showAlreadyRunning();
        return 0;
    }
    RemoveInterruptedSaves(startedAt);
    auto *mainWindow = makeMainWindow();
    mainWindow->show();
    return app.exec();
}

}  // namespace Startup
