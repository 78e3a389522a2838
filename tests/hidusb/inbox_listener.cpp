// Starts the device library in a process of its own and runs until it is
// ended: the program as far as the world-command folder is concerned.
//
// A line on its standard input is a change of its own world (e.g. "led r4k
// 3"), or a host write as the program's writers make it through the C
// interface (e.g. "host settings m1 0x000 8", below): applied, and once the
// library has saved what it keeps, answered on standard output with "done:
// <line>".
#include "hidusb.h"
#include "hidusb_control.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>

namespace {

void Ignore(const unsigned char *, int, const unsigned char *, int) {}

bool Number(const QString &word, int *value)
{
    bool ok = false;
    *value = word.toInt(&ok, 0);
    return ok;
}

// "host settings MOUSE OFFSET VALUE" (one byte of the stored image changed),
// "host profile MOUSE N", "host reset MOUSE", "host address MOUSE AA:BB:CC"
// (each through the mouse's cable), "host longrange RECEIVER on|off",
// "host led RECEIVER MODE".
bool HostWrite(const QStringList &words)
{
    if (words.size() < 3)
        return false;
    const QString &call = words[1];
    const QByteArray path = HidSim::PathOf(words[2]);
    int value = 0;
    const bool numbered = words.size() > 3 && Number(words.last(), &value);
    if (call == "longrange" && words.size() == 4)
        return UsbFinderC_SetLongRangeMode(path.constData(), words[3] == "on");
    if (call == "led" && numbered) {
        unsigned char record[10] = {uint8_t(value)};
        return UsbFinderC_Set4KDongleRGB(path.constData(), reinterpret_cast<DongleRGB *>(record));
    }
    if (call == "address" && words.size() == 4) {
        // The record carries the address last byte first.
        const QStringList bytes = words[3].split(':');
        unsigned char record[5] = {};
        for (int i = 0; i < 3 && bytes.size() == 3; ++i)
            record[2 - i] = uint8_t(bytes[i].toUInt(nullptr, 16));
        return bytes.size() == 3 && UsbFinderC_SetDongleIDToMouse(path.constData(), record);
    }
    if (!UsbServerC_Start(path.constData(), path.constData(), Ignore))
        return false;
    if (call == "profile" && numbered)
        return UsbServer_SetCurrentConfig(uint8_t(value));
    if (call == "reset")
        return UsbServer_SetClearSetting();
    int offset = 0;
    QByteArray image = HidSim::StoredImage(words[2]);
    if (call != "settings" || words.size() != 5 || !Number(words[3], &offset) || offset < 0 || offset >= image.size()
        || !numbered)
        return false;
    image[offset] = char(value);
    return ProtocolDataUpdate(reinterpret_cast<FlashDataMap *>(image.data()));
}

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
        QString error = QStringLiteral("not taken");
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const bool applied = words.value(0) == "host" ? HostWrite(words) : HidSim::ApplyCommand(line, &error);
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
