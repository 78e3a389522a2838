/*
 * Puts a simulated device into the program's global current-device state. Listed reruns the device
 * scan and picks the entry by path. OpenSession only records that entry as current with an active
 * session. OpenAsCurrentDevice identifies, opens and reads the device.
 */
#include "devicesession.h"

#include "connection.h"
#include "discovery.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "coretestsupport.h"

#include <QTest>

namespace TestSupport {

DeviceAllInfo Listed(const QString &name)
{
    const QString path = QString::fromLatin1(HidSim::PathOf(name));
    // Cleared first so only this scan's results are searched.
    g_PageDevices.clear();
    EnumeratePageDevices(QStringLiteral("0xFF5C"), ConfiguredProductIds());
    for (const DeviceAllInfo &info : g_PageDevices.Get()) {
        if (info.Path == path)
            return info;
    }
    qFatal("device %s is not listed", qPrintable(name));
    // Unreached after qFatal; it only satisfies the return type.
    return {};
}

void OpenSession(const QString &name)
{
    g_CurrentDevice.Set(Listed(name));
    SetCurrentPath(g_CurrentDevice.Get().Path.toLatin1());
    g_SessionActive = 1;
}

bool OpenAsCurrentDevice(const QString &name)
{
    const QByteArray path = HidSim::PathOf(name);
    // An unknown name gives an empty path and returns before any global changes.
    if (path.isEmpty())
        return false;
    DeviceAllInfo info;
    info.Path = QString::fromLatin1(path);
    IdentifyMainDevice(info, path.constData());
    g_CurrentDevice.Set(info);
    SetCurrentPath(path);
    OpenCurrentDevice();
    ReadWholeImage();
    const bool read =
        QTest::qWaitFor([] { return ImageIsDevicesOwn(); }, kHangGuardMs) && HidSim::WaitUntilIdle(kHangGuardMs);
    // As the wait popup does once the pages confirmed their fill.
    g_SensorFilled = 0;
    g_ButtonFilled = 0;
    return read;
}

}  // namespace TestSupport
