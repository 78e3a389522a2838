// The program: the start-up steps, the single-instance check, the main window
// and the event loop.

#include "compiledresources.h"
#include "dialogmain.h"
#include "notices.h"
#include "startup.h"
#include "terminationsignal.h"
#include "testhooks.h"
#include "updaterun.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The compiled-in :/qt/etc/qt.conf lives in a static library.
    Q_INIT_RESOURCE(qtconf);
    LoadCompiledResources();
    // The class X windows carry (WM_CLASS), which the desktop entry's
    // StartupWMClass names; Qt would take it from the name the program was
    // started by, which through the start link bin/veltrane-orvandel differs.
    QCoreApplication::setApplicationName(QStringLiteral("VeltraneOrvandel"));
    return Startup::Run<QApplication>(
        argc, argv,
        [] {
            // The firmware run of the whole program, handed to every view of it.
            auto *window = new DialogMain(new UpdateRun);
            TestHooks::ReportFirstShow(window);
            // SIGTERM and SIGINT take the close button's road.
            TerminationSignal::CloseOnRequest(window);
            return window;
        },
        [] {
            ExeIsRun notice;
            TestHooks::ReportFirstShow(&notice);
            TestHooks::AutoCloseAlreadyRunning(&notice);
            notice.exec();
        });
}
