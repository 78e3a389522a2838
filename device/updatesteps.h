#pragma once
// The update of the current device (updaterun.h): it flashes the receiver
// (target 211) and/or the mouse (210), a step machine per run of one target
// that its timer advances one step a tick, chained receiver first:
//
//   a starter ──▶ Search ──no image for the receiver class──────────────┐
//                   │ image found (or no class: searched again below)   │
//                   ▼                                                    │
//                 CountAndStart ──not exactly one device──▶ marker or ───┤
//                   │ exactly one: the record is written,   notice      │
//                   │ UsbUpgrade_Start                                   │
//                   ▼                                                    ▼
//                 MarkFlashing ──▶ AwaitResult ──run state not Flashing──▶ End
//                                    ⟲ while the library reports          │
//                                                                         ▼
//                        timers stop; after a receiver run the mouse run may
//                        follow (a mouse record, or a newer mouse image), and
//                        the chain's end gives the run its outcome
//
// The library reports a flash on a thread of its own (FlashReport): the
// report acts on the facts of the flash under way, keeps the failed-update
// record (flashrecord.h) and sends the hub signals; the step machine, which
// polls the run state, sees the end only after them.

#include "runchecks.h"
#include "runfacts.h"

#include <functional>
#include <memory>

class QTimer;

namespace FirmwareRun {

class UpdateSteps
{
public:
    // `versions` gives the version texts the steps compare images against;
    // `noticeWanted` hears of a chained run that found no device or several.
    UpdateSteps(SharedRunFacts &facts, VersionTexts versions, std::function<void(Outcome)> noticeWanted);
    ~UpdateSteps();

    // The starters: the receiver run, the mouse run, and the firmware
    // dialog's Upgrade with a device chosen (what the last check offered).
    void StartReceiverRun();
    void StartMouseRun();
    void StartOfferedTargets();
    // Chains the run that should follow.
    void Continue();

    // One tick of `target`'s timer: the step the machine stands at.
    void Tick(int target, const QString &versionText);
    void RunStep(Step step, int target, const QString &versionText);
    bool TimerActive(int target) const;

    // A new device or version report: no run flag stands, no marker shows.
    void ClearRunFlags();
    void HideMarker(int target);

    // A report of an update's flash (the library's flash thread).
    static void FlashReport(SharedRunFacts &facts, const unsigned char *report);

private:
    UpdateFacts Update() const;
    void ChangeUpdate(const std::function<void(UpdateFacts &)> &change);
    void SetStep(Step step);

    void EnterUpdateRun();
    void ArmRun(int target);
    void ShowHalfWay();
    void ContinueAfterRun(bool receiverMayFollow);
    void EndChainIfIdle();

    void SearchStep(int target, const QString &versionText);
    void CountAndStartStep(int target, const QString &versionText);
    bool FindReceiverImageForCount(const QString &versionText);
    void StartFlash(int target);
    void ReportDeviceCount(int target, int count);
    void EndWithoutImage(int target);
    void EndRunStep(int target);
    void RestoreEndOf(int target);

    QTimer &TimerOf(int target) const;
    int RunStateOf(int target) const;
    void SetRunStateOf(int target, int state);

    SharedRunFacts &facts;
    VersionTexts versions;
    std::function<void(Outcome)> noticeWanted;
    std::unique_ptr<QTimer> receiverTimer;
    std::unique_ptr<QTimer> mouseTimer;
};

}  // namespace FirmwareRun
