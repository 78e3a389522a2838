/*
 * Drives a firmware update of a receiver and/or mouse as one timer-driven step machine per target,
 * sharing all state through SharedRunFacts. A starter arms a target's timer; each tick runs the
 * current Step (Search, CountAndStart, MarkFlashing, AwaitResult, End) and stores the next one.
 * Meanwhile the library's flash thread feeds reports to FlashReports, which emits hub signals,
 * keeps the flash record and finally moves the run state away from kRunFlashing. AwaitResult polls
 * that state, End stops both timers and may chain the other target, and EndChainIfIdle gives the
 * whole update its stage and outcome once neither target is still updating.
 */
#include "updatesteps.h"

#include "configini.h"
#include "devicestate.h"
#include "discovery.h"
#include "firmwareimages.h"
#include "flashrecord.h"
#include "globals.h"
#include "hidusb.h"
#include "postmsg.h"
#include "receiverclass.h"
#include "registrystore.h"
#include "updaterun.h"
#include "waits.h"

#include <QTimer>

namespace FirmwareRun {

namespace {

// Both step timers use this tick, scaled by Waits::Scaled, so a run advances at most one Step per
// tick.
constexpr int kStepIntervalMs = 1000;

ConfigIni *Config()
{
    return ConfigIni::GetInstance();
}

FlashRun RunOf(const UpdateFacts &update)
{
    return {update.receiverClass, g_UpdateCid, update.mid};
}

bool &MarkerOf(UpdateFacts &update, int target)
{
    // Any target other than kReceiverFirmware selects the mouse's field; the two helpers below
    // choose the same way.
    return target == kReceiverFirmware ? update.receiverMarker : update.mouseMarker;
}

bool &UpdatingOf(UpdateFacts &update, int target)
{
    return target == kReceiverFirmware ? update.receiverUpdating : update.mouseUpdating;
}

int &RunStateIn(UpdateFacts &update, int target)
{
    return target == kReceiverFirmware ? update.receiverState : update.mouseState;
}

// ---- the flash thread ----

// Only this thread moves a run state away from kRunFlashing, so each state
// is read, its signals emitted, and then set: the step machine, which polls
// the state, sees the end only after the signals are on their way.
struct FlashReports {
    // Held by reference, so every call rereads the shared facts rather than a snapshot taken at
    // construction.
    SharedRunFacts &facts;

    void Report(const unsigned char *report)
    {
        // Only reports whose first byte is 7 are acted on: second byte 1 carries a percentage in
        // the third byte, and second byte 2 ends the flash, as success when the third byte is 1
        // and as failure otherwise.
        if (report[0] != 7)
            return;
        if (report[1] == 1)
            Progress(report[2]);
        else if (report[1] == 2 && report[2] == 1)
            Success();
        else if (report[1] == 2)
            Failure();
    }

    void Progress(int percent)
    {
        const UpdateFacts update = facts.Copy().update;
        PostMsg *hub = PostMsg::GetInstance();
        // With two images the bar is split: for percent 60 the receiver shows 30 and the mouse
        // shows 30 + kHalfBar, so the mouse's flash continues where the receiver's half ended.
        const bool twoImages = update.stageCount != 1;
        if (update.receiverState == kRunFlashing) {
            const int shown = twoImages ? percent / 2 : percent;
            hub->EmitProgress(shown, kProgressCode);
            PostProgress(facts, kReceiverFirmware, shown);
        }
        if (update.mouseState == kRunFlashing) {
            const int shown = twoImages ? percent / 2 + kHalfBar : percent;
            hub->EmitProgress(shown, kProgressCode);
            PostProgress(facts, kMouseFirmware, shown);
        }
    }

    void Success()
    {
        const UpdateFacts update = facts.Copy().update;
        PostMsg *hub = PostMsg::GetInstance();
        FlashRecord::AfterSuccess(RunOf(update), update.flashTarget, update.lastFlash);
        PostRecord(facts);
        if (update.receiverState == kRunFlashing) {
            // With more than one stage the receiver's success code is not emitted, so only the
            // final flash sends one; the label and version are updated either way.
            if (update.stageCount == 1)
                EmitSuccessCode(kReceiverFirmware);
            hub->EmitLabelText(0, update.version);
            PostVersion(facts, kReceiverFirmware, update.version);
            SetRunState(kReceiverFirmware, kRunSucceeded);
        }
        if (update.mouseState == kRunFlashing) {
            // The flashed mouse version is stored in the registry under the name StartFlash worked
            // out from the configured CID and MID.
            RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), update.mouseVersionName, update.version);
            EmitSuccessCode(kMouseFirmware);
            hub->EmitLabelText(1, update.version);
            PostVersion(facts, kMouseFirmware, update.version);
            SetRunState(kMouseFirmware, kRunSucceeded);
        }
    }

    void EmitSuccessCode(int target)
    {
        PostMsg::GetInstance()->EmitProgress(0, kSucceededCode);
        facts.Post([target](RunFacts &f) {
            f.update.shownResult = Outcome::Succeeded;
            f.target = target;
            f.progress = kFullBar;
        });
    }

    void Failure()
    {
        // Clearing both found flags keeps ContinueAfterRun from chaining any further run after a
        // failure.
        g_MouseUpdateFound = false;
        g_ReceiverUpdateFound = false;
        PostMsg::GetInstance()->EmitProgress(0, kFailedCode);
        facts.Post([](RunFacts &f) { f.update.shownResult = Outcome::Failed; });
        const UpdateFacts update = facts.Copy().update;
        FlashRecord::AfterFailure(RunOf(update), update.flashTarget);
        const QString record = UpdateFailInfo::StoredText();
        facts.Post([&record](RunFacts &f) {
            f.record = record;
            // Each target still in kRunFlashing becomes kRunFailed together with the stored record
            // text, which lets AwaitResult end that run on its next tick.
            for (int *state : {&f.update.receiverState, &f.update.mouseState}) {
                if (*state == kRunFlashing)
                    *state = kRunFailed;
            }
        });
    }

    void SetRunState(int target, int state)
    {
        facts.Post([target, state](RunFacts &f) { RunStateIn(f.update, target) = state; });
    }
};

}  // namespace

UpdateSteps::UpdateSteps(SharedRunFacts &facts, VersionTexts versions, std::function<void(Outcome)> noticeWanted)
    : facts(facts),
      versions(std::move(versions)),
      noticeWanted(std::move(noticeWanted)),
      receiverTimer(std::make_unique<QTimer>()),
      mouseTimer(std::make_unique<QTimer>())
{
    for (const int target : {int(kReceiverFirmware), int(kMouseFirmware)}) {
        QTimer *timer = &TimerOf(target);
        timer->setInterval(Waits::Scaled(kStepIntervalMs));
        // The version text is fetched on every tick rather than captured once, and the timer is
        // also the connection's context object, so the connection ends with the timer.
        QObject::connect(timer, &QTimer::timeout, timer, [this, target] { Tick(target, this->versions(target)); });
    }
}

UpdateSteps::~UpdateSteps() = default;

void UpdateSteps::FlashReport(SharedRunFacts &facts, const unsigned char *report)
{
    // A temporary FlashReports is built on the calling (flash) thread for each report; it holds no
    // state of its own.
    FlashReports{facts}.Report(report);
}

UpdateFacts UpdateSteps::Update() const
{
    // Each call takes a fresh copy, so a value read earlier does not see changes made since;
    // callers reread after changing.
    return facts.Copy().update;
}

void UpdateSteps::ChangeUpdate(const std::function<void(UpdateFacts &)> &change)
{
    facts.Change([&change](RunFacts &f) { change(f.update); });
}

void UpdateSteps::SetStep(Step step)
{
    ChangeUpdate([step](UpdateFacts &u) { u.step = step; });
}

QTimer &UpdateSteps::TimerOf(int target) const
{
    return target == kReceiverFirmware ? *receiverTimer : *mouseTimer;
}

bool UpdateSteps::TimerActive(int target) const
{
    return TimerOf(target).isActive();
}

int UpdateSteps::RunStateOf(int target) const
{
    const UpdateFacts update = Update();
    return target == kReceiverFirmware ? update.receiverState : update.mouseState;
}

void UpdateSteps::SetRunStateOf(int target, int state)
{
    ChangeUpdate([target, state](UpdateFacts &u) { RunStateIn(u, target) = state; });
}

void UpdateSteps::ClearRunFlags()
{
    ChangeUpdate([](UpdateFacts &u) {
        u.receiverNoUpdate = false;
        u.mouseNoUpdate = false;
        u.mouseUpdating = false;
        u.receiverUpdating = false;
        u.receiverMarker = false;
        u.mouseMarker = false;
    });
}

void UpdateSteps::HideMarker(int target)
{
    ChangeUpdate([target](UpdateFacts &u) { MarkerOf(u, target) = false; });
}

// ---- starters -------------------------------------------------------------------------------

void UpdateSteps::EnterUpdateRun()
{
    // A chained second run inside the same update keeps the progress and the versions gathered so
    // far instead of resetting them.
    if (facts.Copy().stage == Stage::Flashing)
        return;
    facts.Change([](RunFacts &f) {
        f.kind = Kind::Update;
        f.stage = Stage::Flashing;
        f.outcome = Outcome::None;
        f.progress = 0;
        f.receiverVersion.clear();
        f.mouseVersion.clear();
    });
}

void UpdateSteps::StartReceiverRun()
{
    const DeviceAllInfo current = g_CurrentDevice.Get();
    // A wired device takes the receiver class of its paired receiver; a wireless one derives it
    // from its link type.
    const int receiverClass
        = current.Wired ? FindReceiverPartner().receiverClass : ReceiverClass::OfLink(current.LinkType);
    ChangeUpdate([receiverClass](UpdateFacts &u) {
        u.receiverClass = receiverClass;
        if (u.receiverNoUpdate)
            u.lastOutcome = Outcome::NothingNewer;
    });
    const UpdateFacts update = Update();
    // A receiver with nothing newer is not armed, and neither is one while the mouse run is under
    // way, so the two timers never step at the same time from these starters.
    if (update.receiverNoUpdate || update.mouseUpdating)
        return;
    ArmRun(kReceiverFirmware);
}

// A run of `target` begins: its timer steps it from the search on, and the
// device link is not watched while it runs.
void UpdateSteps::ArmRun(int target)
{
    EnterUpdateRun();
    ChangeUpdate([](UpdateFacts &u) {
        u.step = Step::Search;
        u.receiverMarker = false;
        u.mouseMarker = false;
    });
    // With link watching off, SlotCheckOnline does not poll the device's online state during the
    // run; RestoreEndOf sets it back to 1.
    g_LinkWatch = 0;
    TimerOf(target).start(Waits::Scaled(kStepIntervalMs));
    ChangeUpdate([target](UpdateFacts &u) { UpdatingOf(u, target) = true; });
}

// The mouse follows on its cable only as the first listed device, of the
// current model; otherwise the dialog shows the half-way failure.
void UpdateSteps::StartMouseRun()
{
    const DeviceAllInfo current = g_CurrentDevice.Get();
    const QList<DeviceAllInfo> found = g_FoundDevices.Get();
    // A wired current device may only follow when the first listed device is also wired and has
    // the same Mid; an empty list fails the check as well.
    if (current.Wired && (found.isEmpty() || !found.first().Wired || found.first().Mid != current.Mid)) {
        PostMsg::GetInstance()->EmitProgress(0, kMouseCannotFollowCode);
        ShowHalfWay();
        return;
    }
    const UpdateFacts update = Update();
    // A mouse with nothing newer records NothingNewer for the mouse target; while the receiver run
    // is under way the call returns silently.
    if (update.mouseNoUpdate || update.receiverUpdating) {
        if (update.mouseNoUpdate) {
            facts.Change([](RunFacts &f) {
                f.update.lastOutcome = Outcome::NothingNewer;
                f.target = kMouseFirmware;
            });
        }
        return;
    }
    ArmRun(kMouseFirmware);
}

void UpdateSteps::ShowHalfWay()
{
    facts.Change([](RunFacts &f) {
        f.update.shownResult = Outcome::FailedHalfWay;
        f.update.awaitingResult = false;
        f.progress = kHalfBar;
        // EndChainIfIdle finalizes only a Flashing update, so outside a run this path sets stage
        // and outcome itself; inside one, shownResult FailedHalfWay becomes the outcome at the
        // chain's end.
        if (f.stage != Stage::Flashing) {
            f.kind = Kind::Update;
            f.stage = Stage::Failed;
            f.outcome = Outcome::FailedHalfWay;
        }
    });
}

// The receiver run first, as the check prepared it; the mouse run when the
// receiver has nothing and the record names the mouse.
void UpdateSteps::StartOfferedTargets()
{
    // Boot-device counts from an earlier run are reset so CountAndStartStep counts only what this
    // run's searches find.
    ChangeUpdate([](UpdateFacts &u) { u.bootCounts.fill(0); });
    EnterUpdateRun();
    ChangeUpdate([](UpdateFacts &u) {
        u.awaitingResult = true;
        u.shownResult = Outcome::None;
        u.flashEnded = false;
        u.lastFlashSucceeded = false;
        u.lastOutcome = Outcome::None;
    });
    const UpdateFacts update = Update();
    // A receiver waiting in boot mode takes its image whatever version the
    // page shows for it.
    const bool receiverFound
        = update.receiverBootPending
          || FindUpdateFirmware(kReceiverFirmware, versions(kReceiverFirmware), update.repairReceiverKey,
                                uint8_t(g_UpdateCid),
                                uint8_t(Config()->IntValue(update.driveGroup, QStringLiteral("MID"))));
    // No receiver image plus exactly one pending mouse boot device starts the mouse run directly;
    // otherwise the receiver is armed unless a run is flashing or updating or the receiver has
    // nothing newer, in which case the chain moves on to the mouse.
    if (!receiverFound && update.mouseBootPending == 1) {
        ChangeUpdate([](UpdateFacts &u) { u.followUpRun = true; });
        StartMouseRun();
    } else if (update.receiverState != kRunFlashing && update.mouseState != kRunFlashing && !update.mouseUpdating
               && !update.receiverNoUpdate) {
        ArmRun(kReceiverFirmware);
    } else if (update.receiverNoUpdate) {
        ContinueAfterRun(true);
    }
    // If nothing was armed, no updating flag is set and the update ends here with its outcome;
    // otherwise it ends later, from EndRunStep.
    EndChainIfIdle();
}

void UpdateSteps::Continue()
{
    ContinueAfterRun(true);
    EndChainIfIdle();
}

// Chains the run that should follow: the mouse after a receiver run that
// flashed or had nothing to flash, the receiver after such a mouse run. At
// the end of a receiver run the receiver is not chained again: a run that
// found no receiver or several would otherwise start itself anew for ever.
void UpdateSteps::ContinueAfterRun(bool receiverMayFollow)
{
    ChangeUpdate([](UpdateFacts &u) { u.bootCounts.fill(0); });
    // A receiver run counts as done when it flashed successfully or found nothing to flash;
    // kRunFailed and kRunIdle stop the chain.
    const auto ranOrHadNothing = [](int state) { return state == kRunSucceeded || state == kRunNothingToFlash; };
    if (g_MouseUpdateFound && ranOrHadNothing(RunStateOf(kReceiverFirmware))) {
        ChangeUpdate([](UpdateFacts &u) { u.followUpRun = true; });
        StartMouseRun();
    }
    // If the first branch armed the mouse run, mouseUpdating is now set and StartReceiverRun
    // returns without arming, so at most one run is started.
    if (receiverMayFollow && g_ReceiverUpdateFound && ranOrHadNothing(RunStateOf(kMouseFirmware))) {
        ChangeUpdate([](UpdateFacts &u) { u.followUpRun = true; });
        StartReceiverRun();
    }
}

// The chain stops: a last flash that succeeded ends the record (unless the
// mouse image is still owed), and the run gets its outcome: the result the
// flashes showed, or the Upgrade's success, or why nothing was flashed.
void UpdateSteps::EndChainIfIdle()
{
    const UpdateFacts update = Update();
    // While either target still runs, the run's EndRunStep calls this again later, so returning
    // here loses nothing.
    if (update.mouseUpdating || update.receiverUpdating)
        return;
    // The record is closed as the final flash (true) only after the whole chain has stopped.
    if (update.lastFlashSucceeded) {
        FlashRecord::AfterSuccess(RunOf(update), update.flashTarget, true);
        TakeRecord(facts);
    }
    const RunFacts now = facts.Copy();
    if (now.stage != Stage::Flashing || now.kind != Kind::Update)
        return;
    // An outcome already shown (success, failure, half-way) wins; otherwise it is derived: e.g. no
    // flash and lastOutcome NothingNewer gives stage Failed with outcome NothingNewer, and no
    // flash and no lastOutcome gives Error.
    Outcome outcome = now.update.shownResult;
    if (outcome == Outcome::None) {
        if (now.update.lastFlashSucceeded) {
            outcome = Outcome::Succeeded;
            if (now.update.awaitingResult)
                PostMsg::GetInstance()->EmitProgress(0, kSucceededCode);
        } else if (now.update.flashEnded) {
            outcome = Outcome::Failed;
        } else {
            outcome = now.update.lastOutcome == Outcome::None ? Outcome::Error : now.update.lastOutcome;
        }
    }
    facts.Change([outcome](RunFacts &f) {
        f.update.awaitingResult = false;
        // Every outcome other than Succeeded, NothingNewer included, leaves the stage at Failed.
        f.stage = outcome == Outcome::Succeeded ? Stage::Succeeded : Stage::Failed;
        f.outcome = outcome;
        if (outcome == Outcome::Succeeded)
            f.progress = kFullBar;
    });
}

// ---- the step machine -----------------------------------------------------------------------

void UpdateSteps::Tick(int target, const QString &versionText)
{
    // The step is read anew on each tick, so a SetStep made by the previous tick takes effect on
    // this one.
    RunStep(Update().step, target, versionText);
}

void UpdateSteps::RunStep(Step current, int target, const QString &versionText)
{
    switch (current) {
    case Step::Search:
        SearchStep(target, versionText);
        break;
    case Step::CountAndStart:
        CountAndStartStep(target, versionText);
        break;
    case Step::MarkFlashing:
        // The run state became kRunFlashing before the start, so a flash that
        // ended within a tick is not overwritten here.
        SetStep(Step::AwaitResult);
        break;
    case Step::AwaitResult:
        // AwaitResult repeats each tick until the flash thread moves the run state off
        // kRunFlashing.
        SetStep(RunStateOf(target) == kRunFlashing ? Step::AwaitResult : Step::End);
        break;
    case Step::End:
        EndRunStep(target);
        break;
    }
}

void UpdateSteps::SearchStep(int target, const QString &versionText)
{
    // CID is reread from the configuration and the model id refreshed at each search, so later
    // steps and RunOf use current values.
    g_UpdateCid = Config()->IntValue(QStringLiteral("Option"), QStringLiteral("CID"));
    const int modelId = CurrentModelId();
    ChangeUpdate([modelId](UpdateFacts &u) { u.mid = modelId; });
    const auto cid = uint8_t(g_UpdateCid);
    const auto mid = uint8_t(modelId);
    const int receiverClass = Update().receiverClass;
    bool found = false;
    if (target == kMouseFirmware) {
        found = FindUpdateFirmware(kMouseFirmware, versionText, CurrentModelValue(QStringLiteral("MM")), cid, mid);
    } else {
        const QString key = ReceiverClass::ModelKey(receiverClass);
        // An empty model key means the receiver is not searched at all and found stays false.
        const QString model = key.isEmpty() ? QString() : CurrentModelValue(key);
        // A 1 kHz receiver is searched even without a model name.
        if (!key.isEmpty() && (!model.isEmpty() || receiverClass == 1)) {
            found = FindUpdateFirmware(kReceiverFirmware, QString(), model, cid, mid);
            if (found && !g_UpdateFirmware.isEmpty()) {
                const auto index = size_t(ReceiverClass::IndexOf(receiverClass));
                // The count stored for this class is passed in and the library writes the boot
                // devices it finds back into it.
                int count = Update().bootCounts[index];
                UsbUpgradeC_FindBootDevices(FirmwareImageData(g_UpdateFirmware.first()), &count);
                ChangeUpdate([index, count](UpdateFacts &u) { u.bootCounts[index] = count; });
            }
        }
        const DeviceAllInfo current = g_CurrentDevice.Get();
        QStringList paths;
        // Wired entries never count as receivers; a wired current device takes every wireless
        // entry, and a wireless one takes only its own path if it is listed.
        for (const DeviceAllInfo &entry : g_FoundDevices.Get()) {
            if (entry.Wired)
                continue;
            if (current.Wired)
                paths.append(entry.Path);
            else if (entry.Path == current.Path)
                paths.append(current.Path);
        }
        ChangeUpdate([&paths](UpdateFacts &u) { u.receiverPaths = paths; });
    }
    // For receiverClass 0 a failed search still goes on to CountAndStart, which searches again and
    // ends without an image if that fails too.
    if (!found && receiverClass != 0)
        EndWithoutImage(target);
    else
        SetStep(Step::CountAndStart);
}

void UpdateSteps::CountAndStartStep(int target, const QString &versionText)
{
    const UpdateFacts update = Update();
    // The mouse counts cable entries plus pending mouse boot devices; the receiver counts its
    // paths plus every class's boot devices, e.g. one path and one boot device gives 2.
    int devices = CableEntries(g_FoundDevices.Get()) + update.mouseBootPending;
    if (target == kReceiverFirmware) {
        devices = int(update.receiverPaths.size());
        for (const int count : update.bootCounts)
            devices += count;
    }
    // Anything but exactly one device ends the run idle: 0 or 2+ devices are reported rather than
    // flashed.
    if (devices != 1) {
        SetRunStateOf(target, kRunIdle);
        RestoreEndOf(target);
        ReportDeviceCount(target, devices);
        SetStep(Step::End);
        return;
    }
    const bool found = target == kMouseFirmware
                           ? FindUpdateFirmware(kMouseFirmware, versionText, CurrentModelValue(QStringLiteral("MM")),
                                                uint8_t(g_UpdateCid), uint8_t(CurrentModelId()))
                           : FindReceiverImageForCount(versionText);
    // The image is searched again here because the search step may have found it for a different
    // version text or model.
    if (!found || g_UpdateFirmware.isEmpty()) {
        EndWithoutImage(target);
        return;
    }
    StartFlash(target);
    SetStep(Step::MarkFlashing);
}

// The kept image goes to the library. The record names what a repair must
// do should the program die during this flash, and the callbacks learn
// whether a flash of the run follows this one.
void UpdateSteps::StartFlash(int target)
{
    const QByteArray image = g_UpdateFirmware.first();
    const QString versionName = RegistryStore::MouseVerName(
        Config()->Value(QStringLiteral("Option"), QStringLiteral("CID")),
        Config()->Value(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), QStringLiteral("MID")));
    const QString version = VersionOfImage(image);
    ChangeUpdate([&](UpdateFacts &u) {
        u.version = version;
        u.mouseVersionName = versionName;
        u.flashTarget = target;
        // A mouse flash is always the last; a receiver flash is last only in a single-stage update
        // with no mouse boot device pending.
        u.lastFlash = target == kMouseFirmware || (u.stageCount == 1 && u.mouseBootPending == 0);
    });
    // The record is written before the flash starts, so a program that dies mid-flash leaves it
    // for a repair.
    FlashRecord::BeforeFlash(RunOf(Update()), target);
    TakeRecord(facts);
    // The state is set before UsbUpgrade_Start, so a report arriving at once finds kRunFlashing
    // and acts on it.
    SetRunStateOf(target, kRunFlashing);
    facts.Change([target](RunFacts &f) { f.target = target; });
    UsbUpgrade_Start(FirmwareImageData(image),
                     target == kReceiverFirmware ? DongleUpgradeCallBack : MouseUpgradeCallBack, kUpgradeTimeout);
}

// The receiver's image for a run that counted one receiver: one waiting in
// boot mode takes its class's image whatever version; otherwise the
// receiver's own version (2, 4 and 8 kHz) or the label's decides.
bool UpdateSteps::FindReceiverImageForCount(const QString &versionText)
{
    const auto cid = uint8_t(g_UpdateCid);
    const auto mid = uint8_t(CurrentModelId());
    const UpdateFacts update = Update();
    for (int index = 0; index < ReceiverClass::kClassCount; ++index) {
        // The first class with exactly one boot device decides, searched with an empty version
        // text.
        if (update.bootCounts[size_t(index)] == 1)
            return FindUpdateFirmware(kReceiverFirmware, QString(),
                                      CurrentModelValue(ReceiverClass::ModelKey(ReceiverClass::kClasses[index])), cid,
                                      mid);
    }
    const int receiverClass = update.receiverClass;
    if (receiverClass == 2 || receiverClass == 4 || receiverClass == 8) {
        QString current;
        int version = 0;
        if (!update.receiverPaths.isEmpty()) {
            const QByteArray path = update.receiverPaths.first().toLocal8Bit();
            // If the path's version cannot be read, current stays empty and the search runs
            // without a version.
            if (UsbFinderC_GetSlaveVersion(path.constData(), &version))
                current = FirmwareVersionText(uint32_t(version));
        }
        return FindUpdateFirmware(kReceiverFirmware, current,
                                  CurrentModelValue(ReceiverClass::ModelKey(receiverClass)), cid, mid);
    }
    return FindUpdateFirmware(kReceiverFirmware, versionText, CurrentModelValue(QStringLiteral("DM")), cid, mid);
}

// A run that did not find exactly one device: a direct run marks its row, a
// follow-up run says why in the notice.
void UpdateSteps::ReportDeviceCount(int target, int count)
{
    // For count 2 or more the outcome is SameDevice; for 0 it is NoDevice on the receiver and
    // WiredMode on the mouse.
    Outcome outcome = Outcome::SameDevice;
    if (count == 0)
        outcome = target == kReceiverFirmware ? Outcome::NoDevice : Outcome::WiredMode;
    ChangeUpdate([outcome](UpdateFacts &u) { u.lastOutcome = outcome; });
    // A follow-up run reports once through noticeWanted and clears its flag; a run started
    // directly marks its row instead.
    if (Update().followUpRun) {
        noticeWanted(outcome);
        ChangeUpdate([](UpdateFacts &u) { u.followUpRun = false; });
    } else {
        ChangeUpdate([target](UpdateFacts &u) { MarkerOf(u, target) = true; });
    }
}

void UpdateSteps::EndWithoutImage(int target)
{
    SetRunStateOf(target, kRunNothingToFlash);
    RestoreEndOf(target);
    // The no-update flag makes the starters skip this target afterwards instead of arming it
    // again.
    facts.Change([target](RunFacts &f) {
        (target == kReceiverFirmware ? f.update.receiverNoUpdate : f.update.mouseNoUpdate) = true;
        f.update.lastOutcome = Outcome::NothingNewer;
        f.target = target;
    });
    SetStep(Step::End);
}

void UpdateSteps::EndRunStep(int target)
{
    // The updating flag falls first so EndChainIfIdle below, or a chained starter, does not treat
    // this target as still running.
    ChangeUpdate([target](UpdateFacts &u) { UpdatingOf(u, target) = false; });
    RestoreEndOf(target);
    const int runState = RunStateOf(target);
    ChangeUpdate([runState](UpdateFacts &u) {
        // Only a run that actually flashed marks flashEnded; idle and nothing-to-flash runs leave
        // the earlier flash result as it was.
        if (runState == kRunSucceeded || runState == kRunFailed) {
            u.flashEnded = true;
            u.lastFlashSucceeded = runState == kRunSucceeded;
        }
        u.followUpRun = false;
    });
    // Both timers stop whichever target ended; a chained run restarts its own timer through
    // ArmRun.
    receiverTimer->stop();
    mouseTimer->stop();
    // Only the end of a receiver run chains: to a pending mouse boot device first, else through
    // ContinueAfterRun without the receiver again.
    if (target == kReceiverFirmware) {
        if (Update().mouseBootPending == 1) {
            ChangeUpdate([](UpdateFacts &u) { u.followUpRun = true; });
            StartMouseRun();
        } else {
            ContinueAfterRun(false);
        }
    }
    EndChainIfIdle();
}

// The end of a run of `target`, by its run state: the device link is watched
// again, the row's marker goes, and a flashed image is no longer newer. The
// record is the callbacks' and the chain's end's (flashrecord.h).
void UpdateSteps::RestoreEndOf(int target)
{
    // Link watching resumes whichever way the run ended.
    g_LinkWatch = 1;
    const int runState = RunStateOf(target);
    ChangeUpdate([target, runState](UpdateFacts &u) {
        // Idle and failed runs keep their marker, so a device-count or failure marker stays
        // visible on the row.
        if (runState == kRunNothingToFlash || runState == kRunSucceeded || runState == kRunFlashing)
            MarkerOf(u, target) = false;
        u.step = Step::End;
    });
    // Clearing the found flag on success stops ContinueAfterRun from chaining the same target
    // again.
    if (runState == kRunSucceeded)
        (target == kReceiverFirmware ? g_ReceiverUpdateFound : g_MouseUpdateFound) = false;
}

}  // namespace FirmwareRun
