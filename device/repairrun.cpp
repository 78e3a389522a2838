#include "repairrun.h"

#include "configini.h"
#include "devicestate.h"
#include "firmwareimages.h"
#include "flashrecord.h"
#include "globals.h"
#include "hidusb.h"
#include "postmsg.h"
#include "receiverclass.h"
#include "registrystore.h"
#include "updatefailinfo.h"
#include "updaterun.h"

namespace FirmwareRun {

namespace {

int TargetOfStage(int stage)
{
    return stage == 0 ? kReceiverFirmware : kMouseFirmware;
}

int StageOfTarget(int target)
{
    return target == kReceiverFirmware ? 0 : 1;
}

FlashRun RunOf(const RepairFacts &repair)
{
    return {repair.receiverClass, repair.cid, repair.mid};
}

RepairFacts Repair(const SharedRunFacts &facts)
{
    return facts.Copy().repair;
}

// Every flash of a repair starts here: the record first names what a repair
// must do should the program die during this flash.
bool StartImage(SharedRunFacts &facts, int target, const QByteArray &image)
{
    FlashRecord::BeforeFlash(RunOf(Repair(facts)), target);
    const QString record = UpdateFailInfo::StoredText();
    const QString version = VersionOfImage(image);
    facts.Post([&](RunFacts &f) {
        f.record = record;
        f.target = target;
        f.repair.stage = StageOfTarget(target);
        f.repair.version = version;
    });
    return UsbUpgrade_Start(FirmwareImageData(image), RepairUpgradeCallBack, kUpgradeTimeout);
}

// ---- the flash thread ----

struct FlashReports {
    SharedRunFacts &facts;

    void Report(const unsigned char *report)
    {
        if (report[0] != 7)
            return;
        if (report[1] == 1) {
            Progress(report[2]);
            return;
        }
        if (report[1] != 2)
            return;
        if (report[2] == 1)
            StageSucceeded();
        else
            StageFailed();
    }

    void Progress(int percent)
    {
        int stage = 0;
        int shown = percent;
        facts.Post([&](RunFacts &f) {
            f.repair.imageFlashing = true;
            stage = f.repair.stage;
            if (f.repair.stageCount == 2)
                shown = percent / 2 + (stage == 1 ? kHalfBar : 0);
        });
        PostMsg::GetInstance()->EmitAutoRepairProgress(shown);
        PostProgress(facts, TargetOfStage(stage), shown);
    }

    // Every finished report gives the device link its watch back and ends the
    // image's flashing (closing is allowed again).
    void EndOfImage()
    {
        g_LinkWatch = 1;
        facts.Post([](RunFacts &f) { f.repair.imageFlashing = false; });
    }

    // The run ends: the device-selection page's Repair button follows the record.
    void EndRepair(int autoRepair, int progressCode)
    {
        PostMsg *hub = PostMsg::GetInstance();
        hub->EmitAutoRepair(autoRepair);
        hub->EmitUpDateButton(!UpdateFailInfo::IsSet());
        hub->EmitProgress(0, progressCode);
        if (progressCode == kSucceededCode)
            PostEnd(Outcome::Succeeded, kFullBar);
        else
            PostEnd(Outcome::FailedHalfWay, kHalfBar);
    }

    // `progress` below zero leaves the bar as it is.
    void PostEnd(Outcome outcome, int progress)
    {
        facts.Post([outcome, progress](RunFacts &f) {
            f.stage = outcome == Outcome::Succeeded ? Stage::Succeeded : Stage::Failed;
            f.outcome = outcome;
            if (progress >= 0)
                f.progress = progress;
        });
    }

    // A flashed image's version reaches the version texts at once; the
    // mouse's is also the version the program remembers for the model.
    void ReportFlashedVersion(int target)
    {
        const RepairFacts repair = Repair(facts);
        if (target == kMouseFirmware && !repair.mouseVersionName.isEmpty())
            RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), repair.mouseVersionName, repair.version);
        PostMsg::GetInstance()->EmitLabelText(target == kReceiverFirmware ? 0 : 1, repair.version);
        PostVersion(facts, target, repair.version);
    }

    // After the receiver image: the mouse image follows when the mouse's
    // update was the one that failed, or when the mouse of the failed model
    // still answers on its cable. The receiver's image is over before the
    // mouse's may start.
    void ContinueWithTheMouse()
    {
        const RepairFacts repair = Repair(facts);
        // Only the receiver's image was there and the receiver was what
        // failed: the repair is done.
        if (repair.stageCount == 1 && repair.failedStage == 0) {
            FlashRecord::AfterSuccess(RunOf(repair), kReceiverFirmware, true);
            PostRecord(facts);
            EndOfImage();
            EndRepair(0, kSucceededCode);
            return;
        }
        QByteArray image;
        const bool found = FindRepairFirmwareImage(kMouseFirmware, QString(), repair.mouseModel, uint8_t(repair.cid),
                                                   uint8_t(repair.mid), &image);
        const bool mouseReachable
            = !repair.cableMousePath.isEmpty() && UsbFinderC_GetDeviceOnLine(repair.cableMousePath.constData());
        const bool allowed = repair.failedStage == 1 || mouseReachable;
        EndOfImage();
        if (found && allowed) {
            StartImage(facts, kMouseFirmware, image);
            return;
        }
        // The mouse image cannot follow: a record still owed to the mouse stays.
        FlashRecord::AfterSuccess(RunOf(repair), kReceiverFirmware, true);
        PostRecord(facts);
        EndRepair(1, kMouseCannotFollowCode);
    }

    void StageSucceeded()
    {
        const RepairFacts repair = Repair(facts);
        ReportFlashedVersion(TargetOfStage(repair.stage));
        if (repair.stage == 0) {
            FlashRecord::AfterSuccess(RunOf(repair), kReceiverFirmware, false);
            PostRecord(facts);
            ContinueWithTheMouse();
            return;
        }
        FlashRecord::AfterSuccess(RunOf(repair), kMouseFirmware, true);
        PostRecord(facts);
        EndOfImage();
        EndRepair(0, kSucceededCode);
    }

    void StageFailed()
    {
        const RepairFacts repair = Repair(facts);
        FlashRecord::AfterFailure(RunOf(repair), TargetOfStage(repair.stage));
        PostRecord(facts);
        // As after a success: closing is allowed before the dialog hears of the end.
        EndOfImage();
        PostMsg *hub = PostMsg::GetInstance();
        hub->EmitAutoRepair(1);
        hub->EmitUpDateButton(false);
        hub->EmitProgress(0, kRepairFailedCode);
        PostEnd(Outcome::Failed, -1);
    }
};

void BeginRepair(SharedRunFacts &facts, Kind kind)
{
    facts.Change([kind](RunFacts &f) {
        f.kind = kind;
        f.stage = Stage::Flashing;
        f.outcome = Outcome::None;
        f.target = 0;
        f.progress = 0;
        f.receiverVersion.clear();
        f.mouseVersion.clear();
    });
}

// The listed cable mouse of model `mid`, whose answer decides whether the
// mouse image may follow the receiver's.
QByteArray CableMousePath(int mid)
{
    for (const DeviceAllInfo &device : g_PageDevices.Get()) {
        if (device.Wired && device.Mid == mid)
            return device.Path.toUtf8();
    }
    return QByteArray();
}

}  // namespace

void StartRepair(SharedRunFacts &facts, Kind kind)
{
    if (!Repair(facts).startAllowed)
        return;
    BeginRepair(facts, kind);
    g_LinkWatch = 0;

    const RepairFacts repair = Repair(facts);
    const auto cid = uint8_t(repair.cid);
    const auto mid = uint8_t(repair.mid);
    const QByteArray cablePath = CableMousePath(repair.mid);
    int target = kReceiverFirmware;
    if (!FindRepairFirmware(kReceiverFirmware, QString(), repair.receiverModel, cid, mid)) {
        target = kMouseFirmware;
        if (!FindRepairFirmware(kMouseFirmware, QString(), repair.mouseModel, cid, mid)) {
            // Nothing to flash: the record stays, and so does the Repair button.
            g_LinkWatch = 1;
            facts.Change([](RunFacts &f) {
                f.stage = Stage::Failed;
                f.outcome = Outcome::FileError;
            });
            return;
        }
    }
    facts.Change([&cablePath](RunFacts &f) { f.repair.cableMousePath = cablePath; });
    // A refused start still ends with the library's failure report.
    const bool started = StartImage(facts, target, g_RepairFirmware.first());
    facts.Change([started](RunFacts &f) { f.repair.startAllowed = started; });
}

void StartRepairFromKey(SharedRunFacts &facts, int receiverClass, const QString &driveGroup, int cid, int mid)
{
    ConfigIni *config = ConfigIni::GetInstance();
    const QString receiverModel = config->Value(driveGroup, ReceiverClass::ModelKey(receiverClass));
    const QString mouseModel = config->Value(driveGroup, QStringLiteral("MM"));
    const bool allowed = (!receiverModel.isEmpty() || receiverClass == 1)
                         && FindRepairFirmware(kReceiverFirmware, QString(), receiverModel, uint8_t(cid), uint8_t(mid));
    facts.Change([&](RunFacts &f) {
        RepairFacts &repair = f.repair;
        repair.receiverModel = receiverModel;
        repair.mouseModel = mouseModel;
        repair.mouseVersionName.clear();
        repair.receiverClass = receiverClass;
        repair.cid = cid;
        repair.mid = mid;
        repair.stageCount = 1;
        repair.failedStage = 0;
        repair.stage = 0;
        repair.startAllowed = allowed;
    });
    if (!allowed) {
        facts.Change([](RunFacts &f) {
            f.kind = Kind::KeyRepair;
            f.stage = Stage::Failed;
            f.outcome = Outcome::FileError;
            f.progress = 0;
        });
        return;
    }
    StartRepair(facts, Kind::KeyRepair);
}

void RepairFlashReport(SharedRunFacts &facts, const unsigned char *report)
{
    FlashReports{facts}.Report(report);
}

}  // namespace FirmwareRun
