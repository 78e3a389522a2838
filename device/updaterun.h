#pragma once
// The firmware run: the checks, an update of the current device, a repair of
// a failed update, and the Space key's repair of an older receiver. One
// object for the whole program, made at start and handed to every view that
// shows the run (the device list, the settings page, the firmware dialogs);
// no view owns it, and it knows none of them.
//
// Its state is one value (State). Every change of it is announced by Changed
// on the GUI thread; the views set their looks, markers, versions and the
// Repair button from it, and map its outcome code to their own texts. The
// run still sends the hub signals of the firmware dialog's result codes, of
// the flashed versions and of the Repair button, for whoever listens to them.
//
// An update (Kind::Update) flashes the receiver (target 211) and/or the mouse
// (210) of the current device: a step machine that a timer advances one step
// a tick, per run of one target, chained receiver first:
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
// A repair (Kind::Repair) flashes the failed model's receiver image and then
// its mouse image; the second flash is started by the flash callback of the
// first. The Space key's repair (Kind::KeyRepair) flashes a receiver image
// alone.
//
// Threads: the run lives on the GUI thread. The library reports a flash to
// the upgrade callbacks below on a thread of its own; they act on the facts
// of the flash under way (locked), keep the failed-update record
// (flashrecord.h: written before every UsbUpgrade_Start by the thread that
// starts the flash), send the hub signals, and hand the state's changes to
// the GUI thread (queued, in the order they happened).

#include "repaircheck.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QTimer;
struct FlashRun;

// Run states of one target of an update: the step machine and the flash
// callbacks hand a flash over through them.
enum UpdateRunState : int {
    kRunIdle = 0,       // no run, or one that ended before flashing
    kRunFlashing = 1,   // the library is expected to report
    kRunSucceeded = 2,
    kRunFailed = 3,
    kRunNothingToFlash = 4,
};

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
    enum class Kind { Update, Repair, KeyRepair };
    enum class Stage {
        Idle,       // no check shown, nothing flashing
        CheckOpen,  // a check answered something else than ready; its dialog shows why
        Ready,      // a check answered ready: a run may start
        Flashing,   // a run is under way
        Succeeded,  // the run ended, its flashes took
        Failed,     // the run ended otherwise (outcome says how)
    };
    enum class Outcome {
        None,
        // The check's answers (the first ones are RepairAnswer's).
        Ready,
        UnusableRecord,  // no record of four fields: nothing to say
        NoDevice,
        MultiMouse,
        MultiDongle,
        NoUSB,
        NoRecieve,
        FileError,
        SameDevice,
        Error,         // the update's check: no fitting device
        NothingNewer,  // no image newer than the device's
        WiredMode,     // a mouse run found no mouse on its cable
        // How a run ended.
        Failed,         // a flash failed
        FailedHalfWay,  // the receiver took its image, the mouse's cannot follow
        Succeeded,
    };

    struct State {
        Kind kind = Kind::Update;
        Stage stage = Stage::Idle;
        int target = 0;       // the image flashing or last flashed: 211 receiver, 210 mouse; 0 none yet
        int stageIndex = 0;   // 0 the receiver image, 1 the mouse image
        int stageCount = 1;   // 2 when both images share the bar
        int progress = 0;     // the shared bar, percent
        Outcome outcome = Outcome::None;
        QString record;       // the failed-update record as last written; empty: none
        QString receiverVersion;  // versions the run flashed; empty: none yet
        QString mouseVersion;
        // Rows whose run the user started found no device or several.
        bool receiverMarker = false;
        bool mouseMarker = false;

        bool operator==(const State &other) const;
        bool operator!=(const State &other) const { return !(*this == other); }
    };

    // ---- the update's step machine, as tests see it ----
    enum class Step { Search, CountAndStart, MarkFlashing, AwaitResult, End };
    // The flags of the runs of one chain, as the starters, the steps and the
    // check leave them.
    struct RunContext {
        bool receiverNoUpdate = false;  // no receiver image: the receiver starters do nothing
        bool mouseNoUpdate = false;     // no mouse image: the mouse starter only says so
        bool mouseUpdating = false;
        bool receiverUpdating = false;
        bool followUpRun = false;       // started by the program: no device / several say so in a notice
        int mouseBootPending = 0;       // 1: the record names the mouse; a mouse run follows the receiver run
        bool receiverBootPending = false;  // the repair path found the receiver waiting in boot mode
        // Devices in boot mode taking the receiver image of each class, in
        // the order of ReceiverClass::kClasses (1, 2, 4, 8).
        std::array<int, 4> bootCounts{};
        // How the runs of the chain went, for its end.
        bool flashEnded = false;          // some flash of the chain reported its end
        bool lastFlashSucceeded = false;  // the last one that did took its image
        Outcome lastOutcome = Outcome::None;  // why the last run flashed nothing
    };

    // What the update's flash callbacks act on (locked; tests set it to feed
    // a report).
    struct UpdateFlash {
        int receiverState = kRunIdle;
        int mouseState = kRunIdle;
        int stageCount = 1;   // 2: the receiver fills the first half of the bar
        int target = 0;       // of the last flash started
        int receiverClass = 0;
        int mid = 0;
        QString version;           // of the image being flashed
        QString mouseVersionName;  // "MouseVer" + CID + MID: where a mouse's version is kept
    };
    // What the repair's flash callback acts on (locked).
    struct RepairFlash {
        bool imageFlashing = false;  // the image reported progress and not yet its end
        int stage = 0;               // 0 the receiver image, 1 the mouse image
        int stageCount = 1;
        int failedStage = 0;         // 0: the receiver's update failed (211), 1: the mouse's (210)
        int receiverClass = 0;       // 1, 2, 4, 8 from the record; 0 for any other value
        int cid = 0;
        int mid = 0;
        QString mouseModel;          // MM of the failed model's group
        QByteArray cableMousePath;   // the listed cable mouse of the model when the run started
        QString mouseVersionName;    // empty: a flashed mouse's version is not kept
        QString version;             // of the image being flashed
    };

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

    // ---- the update's parts, as the settings page and tests use them ----
    // The version texts the update compares images against (the ones the
    // settings page shows); without a source, those of the current device.
    void SetVersionSource(std::function<QString(int target)> source);
    const RunContext &Context() const { return run; }
    Step CurrentStep() const { return step; }
    bool TimerActive(int target) const;
    void RunStep(Step step, int target, const QString &versionText);
    // A new device or version report: no run flag stands, no marker shows.
    void ClearRunFlags();
    void HideMarker(int target);
    // The update button opens the check again.
    void ClearReceiverNoUpdate() { run.receiverNoUpdate = false; }

    // Puts the run into a state without running it, for tests of its views.
    void SetStateForTesting(const State &state) { SetState(state); }

    // ---- the flash facts (any thread) ----
    UpdateFlash UpdateFlashNow() const;
    void SetUpdateFlash(const UpdateFlash &facts);
    RepairFlash RepairFlashNow() const;
    void SetRepairFlash(const RepairFlash &facts);

    // What the flash thread shares with the run (updaterun.cpp).
    struct Shared;

signals:
    void Changed(const UpdateRun::State &state);
    // A run the program chained found no device or several: the settings
    // page says so in its notice (NoDevice, SameDevice or WiredMode).
    void NoticeWanted(UpdateRun::Outcome outcome);

private:
    friend void DongleUpgradeCallBack(const unsigned char *);
    friend void MouseUpgradeCallBack(const unsigned char *);
    friend void RepairUpgradeCallBack(const unsigned char *);
    static std::shared_ptr<Shared> CurrentShared();

    void SetState(const State &next, bool announceUnchanged = false);
    void ChangeState(const std::function<void(State &)> &change);
    void ConnectHub();
    void RecordWritten();
    void ChangeUpdateFlash(const std::function<void(UpdateFlash &)> &change);
    void ChangeRepairFlash(const std::function<void(RepairFlash &)> &change);

    // The update's check.
    Outcome CheckUpdate();
    Outcome CheckTwoListed();
    Outcome CheckRepairPath();
    // The update's starters, steps and ends.
    void StartReceiverRun();
    void StartMouseRun();
    void StartOfferedTargets();
    void EnterUpdateRun();
    void ArmRun(int target);
    void ShowHalfWay();
    void ContinueAfterRun(bool receiverMayFollow);
    void EndChainIfIdle();
    void Tick(int target);
    void SearchStep(int target, const QString &versionText);
    void CountAndStartStep(int target, const QString &versionText);
    bool FindReceiverImageForCount(const QString &versionText);
    void StartFlash(int target);
    void ReportDeviceCount(int target, int count);
    void EndWithoutImage(int target);
    void EndRunStep(int target);
    void RestoreEndOf(int target);
    QTimer *TimerOf(int target) const;
    int RunStateOf(int target) const;
    void SetRunStateOf(int target, int state);
    QString VersionText(int target) const;
    QString ModelKeyValue(const QString &key) const;
    int ModelId() const;
    FlashRun EngineRun() const;
    // The repair's check and start.
    Outcome CheckRepair();
    void PrepareRepair(const UpdateFailRecord &record, RepairSituation *situation);
    bool FindRepairGroup(int failedMid);
    void BeginRepair(Kind kind);
    void StartRepairOf(Kind kind);

    State m_state;
    std::shared_ptr<Shared> shared;

    // The update.
    RunContext run;
    Step step = Step::Search;
    std::function<QString(int)> versionSource;
    QTimer *receiverTimer = nullptr;
    QTimer *mouseTimer = nullptr;
    QStringList ReceiverPaths;   // receiver links a receiver run counts
    QString RepairReceiverKey;   // model key value of the record's receiver class
    QString DriveGroup;          // the current device's model group, set by the check
    QString ReceiverKey;         // model key value of the receiver class the check found
    bool awaitingResult = false;  // the Upgrade's chain has shown no result code yet

    // The repair.
    int FailedTarget = 0;
    QString RepairDriveGroup;
    QString ReceiverModel;
    bool StartAllowed = false;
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
