// Starts the device library in a process of its own and runs until it is
// ended: the program as far as the world-command folder is concerned.
//
// A line on its standard input is a change of its own world, as its pages
// would make it (e.g. "led r4k 3"): applied, and once the library has saved
// what it keeps, answered on standard output with "done: <line>".
#include "hidusb.h"
#include "hidusb_control.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

namespace {

void ApplyOwnChanges(QSocketNotifier *input)
{
    static QByteArray pending;
    char buffer[4096];
    const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (length <= 0) {
        input->setEnabled(false);  // the test closed it
        return;
    }
    pending.append(buffer, int(length));
    int end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
        QString error;
        const bool applied = HidSim::ApplyCommand(line, &error);
        HidSim::WaitUntilIdle();
        std::printf("%s: %s\n", applied ? "done" : "refused", qPrintable(applied ? line : error));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first call that reaches the devices starts the library and its watching.
    int count = 5;
    UsbFinderC_FindHidDevicesByDefaultDeviceId("0xFF5C", "0xFF14", &count);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] { ApplyOwnChanges(&input); });
    return app.exec();
}
