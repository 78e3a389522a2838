/*
 * Decides a RepairAnswer for a failed-update record from the listed devices and the boot-mode
 * counts. Judge checks in a fixed order: the record's completeness, any device at all, the mix of
 * several listed devices, the partner device the repair also flashes, the model and image, and
 * finally that exactly one device takes the failed target's image. The first check that fails
 * gives the answer.
 */
#include "repaircheck.h"

#include "firmwareimages.h"
#include "receiverclass.h"

namespace RepairCheck {

namespace {

// Several listed devices: one cable mouse and one receiver, and the one that
// matters for the failed target must be of the failed model.
RepairAnswer SeveralListed(const QList<DeviceAllInfo> &listed, int target, int mid)
{
    int wired = 0;
    for (const DeviceAllInfo &device : listed)
        wired += device.Wired ? 1 : 0;
    // Two cable entries or two receiver entries end the check before any model id is compared.
    if (wired >= 2)
        return RepairAnswer::MultiMouse;
    if (listed.size() - wired >= 2)
        return RepairAnswer::MultiDongle;
    // Example: a mouse target with failed mid 3, a cable mouse of mid 3 and a receiver of mid 5
    // gives Ready, since the receiver's mid is compared only for a receiver target.
    for (const DeviceAllInfo &device : listed) {
        if (target == kMouseFirmware && device.Wired && device.Mid != mid)
            return RepairAnswer::MultiMouse;
        if (target == kReceiverFirmware && !device.Wired && device.Mid != mid)
            return RepairAnswer::MultiDongle;
    }
    return RepairAnswer::Ready;
}

// The listed receivers that count for a receiver repair: any receiver, or,
// when exactly one is listed, one of the record's class.
int ListedReceiverPids(const QList<DeviceAllInfo> &listed, const QString &classText)
{
    int receivers = 0;
    for (const DeviceAllInfo &device : listed)
        receivers += ReceiverClass::IsReceiverPid(device.Pid) ? 1 : 0;
    // With zero or several receivers the raw count is returned; a single receiver must also be in
    // the record's class list, so a lone receiver of another class counts as zero.
    if (receivers != 1)
        return receivers;
    const QStringList &classPids = ReceiverClass::PidList(ReceiverClass::OfText(classText));
    int ofClass = 0;
    for (const DeviceAllInfo &device : listed)
        ofClass += classPids.contains(device.Pid) ? 1 : 0;
    return ofClass;
}

// The device the repair flashes beside the failed one must be there.
RepairAnswer PartnerPresent(const RepairSituation &s)
{
    const int target = s.record.Target();
    const int mid = s.record.Mid();
    if (target == kReceiverFirmware && ListedCableMice(s.listed, mid) == 0)
        return RepairAnswer::NoUSB;
    // A mouse repair can still go ahead with no listed receiver when one waits in boot mode.
    if (target == kMouseFirmware && ListedReceivers(s.listed, mid) == 0 && s.receiverBootCount == 0)
        return RepairAnswer::NoRecieve;
    return RepairAnswer::Ready;
}

}  // namespace

int ListedCableMice(const QList<DeviceAllInfo> &listed, int mid)
{
    int count = 0;
    for (const DeviceAllInfo &device : listed)
        count += device.Wired && device.Mid == mid ? 1 : 0;
    return count;
}

int ListedReceivers(const QList<DeviceAllInfo> &listed, int mid)
{
    int count = 0;
    for (const DeviceAllInfo &device : listed)
        count += !device.Wired && device.Mid == mid ? 1 : 0;
    return count;
}

int ImageTakers(const RepairSituation &s)
{
    if (s.record.Target() == kReceiverFirmware)
        return s.receiverBootCount + ListedReceiverPids(s.listed, s.record.ReceiverClassText());
    return s.mouseBootCount + ListedCableMice(s.listed, s.record.Mid());
}

RepairAnswer Judge(const RepairSituation &s)
{
    if (!s.record.IsComplete())
        return RepairAnswer::UnusableRecord;
    if (s.listed.isEmpty() && s.receiverBootCount + s.mouseBootCount == 0)
        return RepairAnswer::NoDevice;
    if (s.listed.size() > 1) {
        const RepairAnswer fit = SeveralListed(s.listed, s.record.Target(), s.record.Mid());
        if (fit != RepairAnswer::Ready)
            return fit;
    }
    const RepairAnswer partner = PartnerPresent(s);
    if (partner != RepairAnswer::Ready)
        return partner;
    if (!s.modelKnown || !s.failedImage)
        return RepairAnswer::FileError;
    const int takers = ImageTakers(s);
    // Example: one receiver waiting in boot mode plus one listed receiver of the class gives 2, so
    // SameDevice.
    if (takers == 1)
        return RepairAnswer::Ready;
    return takers == 0 ? RepairAnswer::NoDevice : RepairAnswer::SameDevice;
}

}  // namespace RepairCheck
