#pragma once
// The firmware run: the checks, an update of the current device, a repair of
// a failed update, and the Space key's repair of an older receiver. One
// object for the whole program, made at start and handed to every view that
// shows the run (the device list, the settings page, the firmware dialogs);
// no view owns it, and it knows none of them.
//
// Its facts are one struct (runfacts.h), and what the views are shown is one
// value derived from them (State). Every change of it is announced by Changed
// on the GUI thread; the views set their looks, markers, versions and the
// Repair button from it, and map its outcome code to their own texts. The
// run still sends the hub signals of the firmware dialog's result codes, of
// the flashed versions and of the Repair button, for whoever listens to them.
//
// Its parts: the checks (runchecks.h), the update's step machine
// (updatesteps.h) and the repair (repairrun.h).
//
// Threads: the run lives on the GUI thread. The library reports a flash to
// the upgrade callbacks below on a thread of its own; they act on the facts
// of the flash under way (locked), keep the failed-update record
// (flashrecord.h: written before every UsbUpgrade_Start by the thread that
// starts the flash), send the hub signals, and hand the changes of the State
// to the GUI thread (queued, in the order they happened).

#include "runstate.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace FirmwareRun {
class SharedRunFacts;
class UpdateSteps;
}  // namespace FirmwareRun

// The callbacks handed to UsbUpgrade_Start: reports (7, 1, percent) and
// (7, 2, 1 success / anything else failure); every other report is ignored.
// DongleUpgradeCallBack and MouseUpgradeCallBack are one routine: whichever
// the library calls acts on each update target whose run state is
// kRunFlashing. RepairUpgradeCallBack reports a repair's flash.
void DongleUpgradeCallBack(const unsigned char *report);
void MouseUpgradeCallBack(const unsigned char *report);
void RepairUpgradeCallBack(const unsigned char *report);

class UpdateRun : public QObject
{
    Q_OBJECT
public:
    using Kind = FirmwareRun::Kind;
    using Stage = FirmwareRun::Stage;
    using Outcome = FirmwareRun::Outcome;
    using State = FirmwareRun::State;

    explicit UpdateRun(QObject *parent = nullptr);
    ~UpdateRun() override;

    // The run the library's flash callbacks report to: the last one made,
    // while it lives (null before the first and after its end).
    static UpdateRun *Current();

    const State &CurrentState() const { return m_state; }

    // ---- operations (GUI thread) ----
    // The check of a kind: the update's (the current device and what is
    // listed beside it) or the repair's (the record, the device list and the
    // devices in boot mode). True when a run can start. Refused while a run
    // is under way.
    bool Check(Kind kind);
    // An update: the receiver run (211), the mouse run (210), or, with
    // kOfferedTargets, what the last check offered (the firmware dialog's
    // Upgrade with a device chosen).
    static constexpr int kOfferedTargets = 0;
    void StartUpdate(int target);
    // The repair the last repair check allowed.
    void StartRepair();
    // The Space key found a receiver image of another version than the
    // listed receiver's and no newer mouse image: that image alone, of the
    // model of `driveGroup`, for the receiver class, with the key's ids.
    void StartRepairFromKey(int receiverClass, const QString &driveGroup, int cid, int mid);
    // Chains the update run that should follow.
    void Continue();
    // The dialog that showed the check or the run closed: no check is open.
    void CloseCheck();
    // The record may have changed outside the run: read it again.
    void ReadRecord();

    // ---- questions (GUI thread; ImageFlashing from any) ----
    bool UpdateBusy() const;      // an update runs
    bool RepairRunning() const;   // a repair runs
    // A check is shown (answered, dialog open) and no run is under way: a
    // change of the devices asks for it again.
    bool CheckIsOpen(Kind kind) const;
    // A repair's image is being written: its dialog cannot be closed.
    bool ImageFlashing() const;

    // ---- the update's parts, as the settings page uses them ----
    // The version texts the update compares images against (the ones the
    // settings page shows); without a source, those of the current device.
    void SetVersionSource(std::function<QString(int target)> source);
    // One tick of a target's step timer, against `versionText`.
    void Tick(int target, const QString &versionText);
    // A new device or version report: no run flag stands, no marker shows.
    void ClearRunFlags();
    void HideMarker(int target);
    // The last check found no receiver image newer than the receiver's.
    bool ReceiverHasNothingNewer() const;
    // The update button opens the check again.
    void ClearReceiverNoUpdate();

signals:
    void Changed(const UpdateRun::State &state);
    // A run the program chained found no device or several: the settings
    // page says so in its notice (NoDevice, SameDevice or WiredMode).
    void NoticeWanted(UpdateRun::Outcome outcome);

private:
    friend class UpdateRunTestAccess;
    friend void DongleUpgradeCallBack(const unsigned char *);
    friend void MouseUpgradeCallBack(const unsigned char *);
    friend void RepairUpgradeCallBack(const unsigned char *);
    static std::shared_ptr<FirmwareRun::SharedRunFacts> CurrentFacts();

    void Publish(const State &state, quint64 number, bool announceUnchanged);
    void ConnectHub();
    QString VersionText(int target) const;

    std::shared_ptr<FirmwareRun::SharedRunFacts> facts;
    std::unique_ptr<FirmwareRun::UpdateSteps> update;
    std::function<QString(int)> versionSource;
    State m_state;                 // as last announced
    quint64 announcedNumber = 0;   // of the change m_state was derived after
};

Q_DECLARE_METATYPE(UpdateRun::State)
Q_DECLARE_METATYPE(UpdateRun::Outcome)

// The flags other parts ask under their old names: questions put to the
// current run (false without one).
struct RunQuestion {
    bool (*ask)();
    operator bool() const { return ask(); }
};
extern const RunQuestion g_UpdateBusy;
extern const RunQuestion g_RepairRunning;
