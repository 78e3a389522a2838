/*
 * Runs the checks that decide whether an update or a repair may start, and stores what the run
 * needs in the shared RunFacts. CheckUpdate resets the update facts, then splits on the number of
 * found devices: two go through CheckTwoListed, three or more give a multi-device outcome, and
 * fewer take the path a failed-update record allows. CheckRepair reads the record, has
 * PrepareRepair fill the repair facts and the situation, and maps RepairCheck::Judge's answer to
 * an Outcome. BootDevicesFor counts against the first of g_UpdateFirmware, so each call follows
 * the search it belongs to.
 */
#include "runchecks.h"

#include "configini.h"
#include "devicestate.h"
#include "discovery.h"
#include "firmwareimages.h"
#include "hidusb.h"
#include "receiverclass.h"
#include "registrystore.h"
#include "repaircheck.h"
#include "updatefailinfo.h"

namespace FirmwareRun {

namespace {

// What a check presets before the library counts the boot-mode devices.
constexpr int kUncountedBootDevices = 5;

ConfigIni *Config()
{
    return ConfigIni::GetInstance();
}

// Devices in boot mode that take the image just searched; none without one.
int BootDevicesFor(bool found)
{
    // Without a found image, or with g_UpdateFirmware empty, the library is not asked and no boot
    // device is counted.
    if (!found || g_UpdateFirmware.isEmpty())
        return 0;
    // The count starts at kUncountedBootDevices and comes back as whatever
    // UsbUpgradeC_FindBootDevices leaves in it.
    int count = kUncountedBootDevices;
    UsbUpgradeC_FindBootDevices(FirmwareImageData(g_UpdateFirmware.first()), &count);
    return count;
}

int BootDevicesTaking(const QByteArray &image)
{
    // Unlike BootDevicesFor, this counts against the image it is given, so PrepareRepair can count
    // for both images it found; an empty image counts no device.
    if (image.isEmpty())
        return 0;
    int count = kUncountedBootDevices;
    UsbUpgradeC_FindBootDevices(FirmwareImageData(image), &count);
    return count;
}

Outcome OutcomeOf(RepairAnswer answer)
{
    switch (answer) {
    case RepairAnswer::Ready: return Outcome::Ready;
    case RepairAnswer::UnusableRecord: return Outcome::UnusableRecord;
    case RepairAnswer::NoDevice: return Outcome::NoDevice;
    case RepairAnswer::MultiMouse: return Outcome::MultiMouse;
    case RepairAnswer::MultiDongle: return Outcome::MultiDongle;
    case RepairAnswer::NoUSB: return Outcome::NoUSB;
    case RepairAnswer::NoRecieve: return Outcome::NoRecieve;
    case RepairAnswer::FileError: return Outcome::FileError;
    case RepairAnswer::SameDevice: return Outcome::SameDevice;
    }
    // Reached only for a value outside the enum's listed cases.
    return Outcome::Error;
}

void ChangeUpdate(SharedRunFacts &facts, const std::function<void(UpdateFacts &)> &change)
{
    // The callback sees only the update part of the facts, and the change goes through
    // facts.Change like every other one.
    facts.Change([&change](RunFacts &f) { change(f.update); });
}

// ---- the update's check ----

Outcome CheckTwoListed(SharedRunFacts &facts, const QList<DeviceAllInfo> &listed, const VersionTexts &versions)
{
    // Two listed entries must include a cable mouse; two receivers give NoUSB.
    if (!listed[0].Wired && !listed[1].Wired)
        return Outcome::NoUSB;
    // Example: a cable mouse of mid 3 and a receiver of mid 4 give NoRecieve before any image
    // search.
    if (listed[0].Mid != listed[1].Mid)
        return Outcome::NoRecieve;
    const int receiverClass = FindReceiverPartner().receiverClass;
    // A receiver partner of no class stops the check as a missing receiver.
    if (receiverClass == 0)
        return Outcome::NoRecieve;
    ChangeUpdate(facts, [receiverClass](UpdateFacts &u) { u.receiverClass = receiverClass; });
    const QString receiverKey = CurrentModelValue(ReceiverClass::ModelKey(receiverClass));
    const auto cid = uint8_t(g_UpdateCid);
    const auto mid = uint8_t(CurrentModelId());
    // Each search gets the device's current version text; when neither image is found, the check
    // ends with NothingNewer and marks receiverNoUpdate.
    const bool receiverFound = FindUpdateFirmware(kReceiverFirmware, versions(kReceiverFirmware), receiverKey, cid, mid);
    const bool mouseFound = FindUpdateFirmware(kMouseFirmware, versions(kMouseFirmware),
                                               CurrentModelValue(QStringLiteral("MM")), cid, mid);
    g_MouseUpdateFound = mouseFound;
    if (receiverFound || mouseFound) {
        // Both images found gives two stages; either one alone gives one.
        const int stages = receiverFound && mouseFound ? 2 : 1;
        ChangeUpdate(facts, [stages](UpdateFacts &u) { u.stageCount = stages; });
        return Outcome::Ready;
    }
    ChangeUpdate(facts, [](UpdateFacts &u) { u.receiverNoUpdate = true; });
    return Outcome::NothingNewer;
}

// A mouse record takes its receiver listed or waiting in boot mode.
Outcome CheckRepairPath(SharedRunFacts &facts, const QList<DeviceAllInfo> &listed, const VersionTexts &versions)
{
    const UpdateFailRecord record = UpdateFailInfo::Read();
    if (!record.IsComplete())
        return listed.isEmpty() ? Outcome::Error : listed.first().Wired ? Outcome::NoRecieve : Outcome::NoUSB;
    const int failedTarget = record.Target();
    const int mid = CurrentModelId();
    const QString mouseKey = CurrentModelValue(QStringLiteral("MM"));
    const int receiverClass = ReceiverClass::OfText(record.ReceiverClassText());
    // A record class text of no known class keeps the key from an earlier check; a known class
    // replaces the key and keeps it for later checks.
    QString receiverKey = facts.Copy().update.repairReceiverKey;
    if (receiverClass != 0) {
        receiverKey = CurrentModelValue(ReceiverClass::ModelKey(receiverClass));
        ChangeUpdate(facts, [&](UpdateFacts &u) {
            u.receiverClass = receiverClass;
            u.repairReceiverKey = receiverKey;
        });
    }
    const auto recordCid = uint8_t(record.Cid());
    // These searches pass an empty version and the record's cid, so they look for the failed
    // model's images whatever is installed; each boot count follows its own search.
    const bool receiverImage = FindUpdateFirmware(kReceiverFirmware, QString(), receiverKey, recordCid, uint8_t(mid));
    const int receiverBoot = BootDevicesFor(receiverImage);
    const bool mouseImage = FindUpdateFirmware(kMouseFirmware, QString(), mouseKey, recordCid, uint8_t(mid));
    const int mouseBoot = BootDevicesFor(mouseImage);
    // No listed entry and nothing in boot mode leaves no device to repair.
    if (listed.isEmpty() && receiverBoot + mouseBoot == 0)
        return Outcome::Error;
    if (failedTarget == kReceiverFirmware) {
        if (RepairCheck::ListedCableMice(listed, record.Mid()) == 0)
            return Outcome::NoUSB;
    } else if (failedTarget == kMouseFirmware) {
        // A mouse record with no listed cable mouse of the model sets mouseBootPending to 1,
        // before the receiver check may return.
        const int pending = RepairCheck::ListedCableMice(listed, record.Mid()) == 0 ? 1 : 0;
        ChangeUpdate(facts, [pending](UpdateFacts &u) { u.mouseBootPending = pending; });
        // The receiver may also be waiting in boot mode, as the boot count for the receiver image
        // shows.
        if (RepairCheck::ListedReceivers(listed, record.Mid()) == 0 && receiverBoot == 0)
            return Outcome::NoRecieve;
    } else {
        return Outcome::Error;
    }
    // The first listed entry must carry the record's cid; an empty list passes.
    if (!listed.isEmpty() && listed.first().Cid != record.Cid())
        return Outcome::Error;
    // The failed target's image, again with an empty current version.
    const bool failedImageFound = failedTarget == kReceiverFirmware ? receiverImage : mouseImage;
    if (!failedImageFound)
        return Outcome::Error;
    RepairSituation situation;
    situation.record = record;
    situation.listed = listed;
    situation.receiverBootCount = receiverBoot;
    situation.mouseBootCount = mouseBoot;
    // Only the boot counts and the listed devices feed this count. Example: a receiver record with
    // one receiver in boot mode and no listed receiver gives 1, so the check goes on.
    const int takers = RepairCheck::ImageTakers(situation);
    if (takers != 1)
        return takers == 0 ? Outcome::NoDevice : Outcome::SameDevice;
    ChangeUpdate(facts, [receiverBoot](UpdateFacts &u) { u.receiverBootPending = receiverBoot > 0; });
    // The other target's search uses g_UpdateCid and the current version, unlike the record's cid
    // and the empty version above. For a mouse record, a receiver in boot mode counts as the
    // second stage without a search.
    const auto cid = uint8_t(g_UpdateCid);
    const bool otherFound
        = failedTarget == kReceiverFirmware
              ? FindUpdateFirmware(kMouseFirmware, versions(kMouseFirmware), mouseKey, cid, uint8_t(mid))
              : receiverBoot > 0
                    || FindUpdateFirmware(kReceiverFirmware, versions(kReceiverFirmware), receiverKey, cid,
                                          uint8_t(mid));
    const int stages = otherFound ? 2 : 1;
    ChangeUpdate(facts, [stages](UpdateFacts &u) { u.stageCount = stages; });
    return Outcome::Ready;
}

// ---- the repair's check ----

// The group of the failed model's id; empty when no group has it.
QString RepairGroupOf(int failedMid)
{
    // Groups are numbered 1 to Option/DeviceTotal and looked up by index k - 1. The first group
    // with a matching MID wins, and a total of zero or less finds none.
    const int total = Config()->IntValue(QStringLiteral("Option"), QStringLiteral("DeviceTotal"));
    for (int k = 1; k <= total; ++k) {
        const QString group = ConfigIni::DriveGroup(k - 1);
        if (Config()->IntValue(group, QStringLiteral("MID")) == failedMid)
            return group;
    }
    return QString();
}

// The failed model's names, ids and images as the repair needs them;
// g_RepairFirmware keeps the failed target's image. The situation gets what
// the verdict needs of them.
void PrepareRepair(SharedRunFacts &facts, const UpdateFailRecord &record, RepairSituation *situation)
{
    const QString group = RepairGroupOf(record.Mid());
    // Without a group, modelKnown stays false and the repair facts keep their old values; Judge
    // then answers FileError unless an earlier check fails.
    situation->modelKnown = !group.isEmpty();
    if (!situation->modelKnown)
        return;
    const QString mouseModel = Config()->Value(group, QStringLiteral("MM"));
    const int receiverClass = ReceiverClass::OfText(record.ReceiverClassText());
    // A record class text of no known class keeps the receiver model from before.
    QString receiverModel = facts.Copy().repair.receiverModel;
    if (receiverClass != 0)
        receiverModel = Config()->Value(group, ReceiverClass::ModelKey(receiverClass));
    const int cid = record.Cid();
    // Read back from the group that RepairGroupOf matched on this same MID key, so it equals the
    // record's mid.
    const int mid = Config()->IntValue(group, QStringLiteral("MID"));
    const QString versionName = RegistryStore::MouseVerName(
        Config()->Value(QStringLiteral("Option"), QStringLiteral("CID")), Config()->Value(group, QStringLiteral("MID")));

    QByteArray mouseImage;
    QByteArray receiverImage;
    FindRepairFirmwareImage(kMouseFirmware, QString(), mouseModel, uint8_t(cid), uint8_t(mid), &mouseImage);
    FindRepairFirmwareImage(kReceiverFirmware, QString(), receiverModel, uint8_t(cid), uint8_t(mid), &receiverImage);
    const int failedStage = record.Target() == kReceiverFirmware ? 0 : 1;
    // Boot devices are counted against each image found; an image not found counts none.
    situation->receiverBootCount = BootDevicesTaking(receiverImage);
    situation->mouseBootCount = BootDevicesTaking(mouseImage);
    // The start is allowed only when the failed target's image is found, and the same answer
    // becomes failedImage for Judge.
    const bool startAllowed
        = failedStage == 0 ? FindRepairFirmware(kReceiverFirmware, QString(), receiverModel, uint8_t(cid), uint8_t(mid))
                           : FindRepairFirmware(kMouseFirmware, QString(), mouseModel, uint8_t(cid), uint8_t(mid));
    situation->failedImage = startAllowed;
    facts.Change([&](RunFacts &f) {
        RepairFacts &repair = f.repair;
        repair.receiverModel = receiverModel;
        repair.mouseModel = mouseModel;
        if (receiverClass != 0)
            repair.receiverClass = receiverClass;
        repair.cid = cid;
        repair.mid = mid;
        repair.mouseVersionName = versionName;
        // Two stages only when both images were found; otherwise one.
        repair.stageCount = !mouseImage.isEmpty() && !receiverImage.isEmpty() ? 2 : 1;
        repair.failedStage = failedStage;
        repair.startAllowed = startAllowed;
    });
}

}  // namespace

Outcome CheckUpdate(SharedRunFacts &facts, const VersionTexts &versions)
{
    // g_UpdateCid is refreshed from Option/CID on every check, before any search reads it.
    g_UpdateCid = Config()->IntValue(QStringLiteral("Option"), QStringLiteral("CID"));
    const QString driveGroup = ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
    // The class and the pending marks reset on every check, so a check that returns early carries
    // none over from the last one.
    ChangeUpdate(facts, [&driveGroup](UpdateFacts &u) {
        u.receiverClass = 0;
        u.mouseBootPending = 0;
        u.receiverBootPending = false;
        u.driveGroup = driveGroup;
    });
    const QList<DeviceAllInfo> listed = g_FoundDevices.Get();
    // With three or more entries, two cable entries mean several mice; otherwise the result is
    // several receivers.
    if (listed.size() == 2)
        return CheckTwoListed(facts, listed, versions);
    if (listed.size() >= 3)
        return CableEntries(listed) >= 2 ? Outcome::MultiMouse : Outcome::MultiDongle;
    return CheckRepairPath(facts, listed, versions);
}

Outcome CheckRepair(SharedRunFacts &facts)
{
    // A check starts from the receiver's image.
    facts.Change([](RunFacts &f) { f.repair.stage = 0; });
    const UpdateFailRecord record = UpdateFailInfo::Read();
    // An incomplete record also withdraws the permission to start, so a later StartRepair does
    // nothing.
    if (!record.IsComplete()) {
        facts.Change([](RunFacts &f) { f.repair.startAllowed = false; });
        return Outcome::UnusableRecord;
    }
    // Cleared so that PrepareRepair sets the class only from this record's text.
    facts.Change([](RunFacts &f) { f.repair.receiverClass = 0; });
    RepairSituation situation;
    situation.record = record;
    // The verdict uses g_PageDevicesCopy, while the update check uses g_FoundDevices.
    situation.listed = g_PageDevicesCopy.Get();
    PrepareRepair(facts, record, &situation);
    const RepairAnswer answer = RepairCheck::Judge(situation);
    // PrepareRepair may have allowed the start; a FileError verdict takes it back, while other
    // answers other than Ready leave it as set.
    if (answer == RepairAnswer::FileError)
        facts.Change([](RunFacts &f) { f.repair.startAllowed = false; });
    return OutcomeOf(answer);
}

QString CurrentModelValue(const QString &key)
{
    // Read from the group of the current device's DriveIndex, the same group CheckUpdate stores as
    // driveGroup.
    return Config()->Value(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), key);
}

int CurrentModelId()
{
    return Config()->IntValue(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), QStringLiteral("MID"));
}

int CableEntries(const QList<DeviceAllInfo> &devices)
{
    int count = 0;
    for (const DeviceAllInfo &device : devices)
        count += device.Wired ? 1 : 0;
    return count;
}

}  // namespace FirmwareRun
