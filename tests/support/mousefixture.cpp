/*
 * Opens a fresh simulated default world with a chosen device as current. It remembers which mouse
 * the byte helpers read and seed, and counts sent images against a baseline taken at the open.
 * s_mouse starts as kMouse, but ImagesSent is meaningful only after an Open.
 */
#include "mousefixture.h"

#include "coretestsupport.h"
#include "devicesession.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "postmsg.h"
#include "worldfixtures.h"

#include <QSignalSpy>
#include <cstring>

namespace PanelFixture {

const char *const kMouse = "m1";
const char *const kReceiver = "r4k";
const char *const kReceiverMouse = "m2";

namespace {

int s_imagesBefore = 0;
// The mouse whose stored image the helpers read and seed.
const char *s_mouse = kMouse;

}  // namespace

namespace {

void Open(const char *device, const char *mouse)
{
    s_mouse = mouse;
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    if (!TestSupport::OpenAsCurrentDevice(device))
        qFatal("the device %s was not read", device);
    g_WritesAllowed = 1;
    g_SensorRefreshing = 0;
    g_ButtonRefreshing = 0;
    // Taken after opening, so calls logged during the open are not counted by ImagesSent.
    s_imagesBefore = int(HidSim::CallsOf("ProtocolDataUpdate").size());
}

}  // namespace

void OpenMouse()
{
    Open(kMouse, kMouse);
}

void OpenReceiverMouse()
{
    Open(kReceiver, kReceiverMouse);
}

void SeedByte(int offset, int value)
{
    // The stored image and the program's image get the same byte, so a later comparison sees them
    // agree.
    QByteArray stored = HidSim::StoredImage(s_mouse);
    stored[offset] = char(value);
    HidSim::SetStoredImage(s_mouse, stored);
    FlashDataMap image = ReadImage();
    reinterpret_cast<uint8_t *>(&image)[offset] = uint8_t(value);
    StoreImage(image);
}

void UnplugMouse()
{
    HidSim::SetCable(kMouse, false);
    HidSim::WaitUntilIdle();
}

QByteArray StoredImage()
{
    return HidSim::StoredImage(s_mouse);
}

int StoredByte(int offset)
{
    return uint8_t(StoredImage().at(offset));
}

QList<int> ChangedBytes(const QByteArray &before, const QByteArray &after)
{
    QList<int> changed;
    // Only the common length is compared: "01 02 03" against "01 FF 03 04" gives [1].
    for (int i = 0; i < qMin(before.size(), after.size()); ++i) {
        if (before.at(i) != after.at(i))
            changed << i;
    }
    return changed;
}

int ImagesSent()
{
    return int(HidSim::CallsOf("ProtocolDataUpdate").size()) - s_imagesBefore;
}

QSignalSpy *OfflineNoticeSpy()
{
    // The caller owns the spy and must delete it.
    return new QSignalSpy(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
}

}  // namespace PanelFixture
