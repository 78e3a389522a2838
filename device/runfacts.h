#pragma once
// The facts of the firmware run (updaterun.h): one struct for the run, with
// a part for an update and a part for a repair, and the State the views are
// shown, derived from it (StateOf).
//
// The library's flash thread reads and changes the facts as well as the run
// does, so they are kept in SharedRunFacts: every read copies them and every
// change is made under its lock, which is never held across an emit, a
// library call or a record write.

#include "runstate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Run states of one target of an update: the step machine and the flash
// callbacks hand a flash over through them.
enum UpdateRunState : int {
    kRunIdle = 0,       // no run, or one that ended before flashing
    kRunFlashing = 1,   // the library is expected to report
    kRunSucceeded = 2,
    kRunFailed = 3,
    kRunNothingToFlash = 4,
};

namespace FirmwareRun {

// The steps of one target's run of an update (updatesteps.h).
enum class Step { Search, CountAndStart, MarkFlashing, AwaitResult, End };

// An update of the current device: what its check found, the chain of its
// runs (receiver first, then the mouse) and the flash under way.
struct UpdateFacts {
    // The check's findings.
    int receiverClass = 0;      // 1, 2, 4, 8; 0 none
    int stageCount = 1;         // 2: both images share the bar, the receiver the first half
    int mouseBootPending = 0;   // 1: the record names the mouse; a mouse run follows the receiver run
    bool receiverBootPending = false;  // the repair path found the receiver waiting in boot mode
    QString driveGroup;         // the current device's model group
    QString repairReceiverKey;  // model name of the record's receiver class (a check without one keeps it)

    // The chain.
    Step step = Step::Search;
    bool receiverNoUpdate = false;  // no receiver image: the receiver starters do nothing
    bool mouseNoUpdate = false;     // no mouse image: the mouse starter only says so
    bool receiverUpdating = false;
    bool mouseUpdating = false;
    bool followUpRun = false;       // started by the program: no device / several say so in a notice
    // Devices in boot mode taking the receiver image of each class, in the
    // order of ReceiverClass::kClasses (1, 2, 4, 8).
    std::array<int, 4> bootCounts{};
    QStringList receiverPaths;      // receiver links a receiver run counts
    bool awaitingResult = false;    // the Upgrade's chain has shown no result code yet
    bool flashEnded = false;        // some flash of the chain reported its end
    bool lastFlashSucceeded = false;     // the last one that did took its image
    Outcome lastOutcome = Outcome::None; // why the last run flashed nothing
    // Rows whose run the user started found no device or several.
    bool receiverMarker = false;
    bool mouseMarker = false;

    // The flash under way.
    int receiverState = kRunIdle;
    int mouseState = kRunIdle;
    int flashTarget = 0;        // of the last flash started: the target its record is written for
    int mid = 0;
    QString version;            // of the image being flashed
    QString mouseVersionName;   // "MouseVer" + CID + MID: where a mouse's version is kept
    bool lastFlash = true;      // no flash of the chain follows the one under way
    Outcome shownResult = Outcome::None;  // the last result code the flashes showed since the Upgrade
};

// A repair of the failed update the record names (or the Space key's repair
// of a receiver): the failed model as its check found it and the flash under way.
struct RepairFacts {
    // The failed model.
    int failedStage = 0;        // 0: the receiver's update failed (211), 1: the mouse's (210)
    int receiverClass = 0;      // 1, 2, 4, 8 from the record; 0 for any other value
    int cid = 0;
    int mid = 0;
    QString receiverModel;      // the receiver image's model name (a record of no class keeps it)
    QString mouseModel;         // MM of the failed model's group
    QString mouseVersionName;   // empty: a flashed mouse's version is not kept
    int stageCount = 1;         // 2 when both images of the model are installed
    bool startAllowed = false;  // the failed target's image is installed and the last start took

    // The flash under way.
    int stage = 0;               // the image being flashed: 0 the receiver's, 1 the mouse's
    bool imageFlashing = false;  // the image reported progress and not yet its end
    QByteArray cableMousePath;   // the listed cable mouse of the model when the run started
    QString version;             // of the image being flashed
};

struct RunFacts {
    Kind kind = Kind::Update;   // of the last check or run
    Stage stage = Stage::Idle;
    Outcome outcome = Outcome::None;
    int target = 0;             // the image flashing or last flashed (or found nothing for)
    int progress = 0;
    QString record;             // the failed-update record as last written
    QString receiverVersion;    // versions the run flashed
    QString mouseVersion;
    UpdateFacts update;
    RepairFacts repair;
};

// What the views are shown of the facts.
State StateOf(const RunFacts &facts);

class SharedRunFacts;

// Tells the run's thread that the flash thread posted changes. The States
// wait in the facts' queue under their lock; the call is queued by name and
// carries nothing of them, so they pass from thread to thread only through
// that lock, which the thread sanitizer sees.
class PostedStates : public QObject
{
    Q_OBJECT
public:
    PostedStates(SharedRunFacts &facts, QObject *run);
    void Wake();

private slots:
    void Announce();

private:
    SharedRunFacts &facts;
};

class SharedRunFacts
{
public:
    // Announces a State on the run's thread. `number` counts the changes:
    // a State numbered below one already announced is older than it.
    using Publisher = std::function<void(const State &state, quint64 number, bool announceUnchanged)>;

    RunFacts Copy() const;

    // A change made on the run's thread, announced before it returns (with
    // `announceUnchanged`, also when the views' State stayed the same).
    void Change(const std::function<void(RunFacts &)> &change, bool announceUnchanged = false);
    // A change made on another thread: made at once, announced on the run's
    // thread in the order of the changes.
    void Post(const std::function<void(RunFacts &)> &change);
    // Announces the posted changes (the run's thread).
    void AnnouncePosted();

    // The run whose thread announces the changes; none after Detach.
    void Attach(QObject *run, Publisher publish);
    void Detach();

    // While a Batch lives, the changes of the run's thread are announced
    // once, at its end (a check's findings come with its answer).
    class Batch
    {
    public:
        explicit Batch(SharedRunFacts &facts);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        SharedRunFacts &facts;
    };

private:
    State Apply(const std::function<void(RunFacts &)> &change, quint64 *number);
    void EndBatch();

    struct PostedState {
        State state;
        quint64 number;
    };

    mutable std::mutex lock;
    RunFacts facts;
    quint64 changes = 0;
    PostedStates *courier = nullptr;  // a child of the run
    Publisher publish;
    std::vector<PostedState> posted;
    int openBatches = 0;
    bool batchChanged = false;    // a change of the open batches awaits its announcement
    bool batchAnnounces = false;  // one of them is announced even if the views' State stayed the same
};

// ---- what the run's parts share ----

// The third argument of every UsbUpgrade_Start.
constexpr int kUpgradeTimeout = 10000;

// Result codes of SigProgress.
constexpr int kProgressCode = 0;
constexpr int kFailedCode = 1;
constexpr int kSucceededCode = 2;
constexpr int kMouseCannotFollowCode = 5;
constexpr int kRepairFailedCode = 6;

constexpr int kFullBar = 100;
constexpr int kHalfBar = 50;

// The version text of a firmware image's header; empty when it has none.
QString VersionOfImage(const QByteArray &image);

// The record as it is stored now becomes the run's: on the run's thread
// (TakeRecord) or on the flash thread (PostRecord).
void TakeRecord(SharedRunFacts &facts);
void PostRecord(SharedRunFacts &facts);
// The flash thread's progress of `target`, and the version it flashed.
void PostProgress(SharedRunFacts &facts, int target, int percent);
void PostVersion(SharedRunFacts &facts, int target, const QString &version);

}  // namespace FirmwareRun
