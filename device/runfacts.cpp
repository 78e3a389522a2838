/*
 * Keeps the run's facts behind one mutex and turns each change into a numbered State for the
 * views. Changes on the run's thread go through Change, which announces at once unless a Batch is
 * open; in that case EndBatch announces the latest State once, when the outermost batch closes.
 * Changes from the flash thread go through Post, which queues their States and wakes the courier,
 * so that AnnouncePosted delivers them on the run's thread. Attach sets the publisher, and Detach
 * drops it along with every queued State. The publisher is only called after the lock is released.
 */
#include "runfacts.h"

#include "firmwareimages.h"
#include "updatefailinfo.h"

#include <QMetaObject>
#include <QThread>

namespace FirmwareRun {

bool State::operator==(const State &o) const
{
    // Every field takes part, so two States are equal only when everything the views are shown
    // matches.
    return kind == o.kind && stage == o.stage && target == o.target && stageIndex == o.stageIndex
        && stageCount == o.stageCount && progress == o.progress && outcome == o.outcome && record == o.record
        && receiverVersion == o.receiverVersion && mouseVersion == o.mouseVersion
        && receiverMarker == o.receiverMarker && mouseMarker == o.mouseMarker;
}

// The bar's halves: an update's mouse image fills the second half when both
// images share the bar; a repair's follow its stage.
State StateOf(const RunFacts &facts)
{
    const bool update = facts.kind == Kind::Update;
    State state;
    state.kind = facts.kind;
    state.stage = facts.stage;
    state.target = facts.target;
    state.stageCount = update ? facts.update.stageCount : facts.repair.stageCount;
    if (update)
        state.stageIndex = facts.update.stageCount == 2 && facts.target == kMouseFirmware ? 1 : 0;
    else
        state.stageIndex = facts.repair.stage;
    state.progress = facts.progress;
    state.outcome = facts.outcome;
    state.record = facts.record;
    state.receiverVersion = facts.receiverVersion;
    state.mouseVersion = facts.mouseVersion;
    state.receiverMarker = facts.update.receiverMarker;
    state.mouseMarker = facts.update.mouseMarker;
    return state;
}

// ---- the facts under their lock --------------------------------------------------------------

RunFacts SharedRunFacts::Copy() const
{
    // The copy is made under the lock, so a caller never reads fields the flash thread is halfway
    // through changing.
    const std::lock_guard<std::mutex> guard(lock);
    return facts;
}

// Called with the lock held.
State SharedRunFacts::Apply(const std::function<void(RunFacts &)> &change, quint64 *number)
{
    change(facts);
    *number = ++changes;
    return StateOf(facts);
}

void SharedRunFacts::Change(const std::function<void(RunFacts &)> &change, bool announceUnchanged)
{
    State state;
    quint64 number = 0;
    Publisher announce;
    {
        const std::lock_guard<std::mutex> guard(lock);
        Q_ASSERT(!courier || QThread::currentThread() == courier->thread());
        state = Apply(change, &number);
        // Inside a batch the change is kept but not announced. The flags ask EndBatch for one
        // announcement, and any change's announceUnchanged carries over to it.
        if (openBatches > 0) {
            batchChanged = true;
            batchAnnounces = batchAnnounces || announceUnchanged;
            return;
        }
        // The publisher is copied under the lock and called after its release, so a publisher that
        // calls Copy does not block on this non-recursive mutex.
        announce = publish;
    }
    if (announce)
        announce(state, number, announceUnchanged);
}

void SharedRunFacts::Post(const std::function<void(RunFacts &)> &change)
{
    const std::lock_guard<std::mutex> guard(lock);
    quint64 number = 0;
    const State state = Apply(change, &number);
    // Without an attached run the change is kept but no State is queued for it.
    if (!courier)
        return;
    posted.push_back({state, number});
    // Only the first queued State wakes the courier. For example, three Posts made before the
    // queued call runs are delivered in order by one Announce.
    if (posted.size() == 1)
        courier->Wake();
}

void SharedRunFacts::AnnouncePosted()
{
    std::vector<PostedState> states;
    Publisher announce;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Swapping empties the queue under the lock, so the next Post finds one entry and wakes
        // the courier again.
        states.swap(posted);
        announce = publish;
    }
    if (!announce)
        return;
    for (const PostedState &state : states)
        announce(state.state, state.number, false);
}

SharedRunFacts::Batch::Batch(SharedRunFacts &facts) : facts(facts)
{
    const std::lock_guard<std::mutex> guard(facts.lock);
    // Batches nest, and only the end that brings openBatches back to zero may announce.
    ++facts.openBatches;
}

SharedRunFacts::Batch::~Batch()
{
    facts.EndBatch();
}

// The facts as they are now hold every change of the batch, and every one
// the flash thread made meanwhile.
void SharedRunFacts::EndBatch()
{
    State state;
    quint64 number = 0;
    bool announceUnchanged = false;
    Publisher announce;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // A batch with no change of its own announces nothing, even if Posts came meanwhile; those
        // arrive through their own queue.
        if (--openBatches > 0 || !batchChanged)
            return;
        state = StateOf(facts);
        number = changes;
        announceUnchanged = batchAnnounces;
        batchChanged = false;
        batchAnnounces = false;
        announce = publish;
    }
    if (announce)
        announce(state, number, announceUnchanged);
}

void SharedRunFacts::Attach(QObject *run, Publisher publisher)
{
    // The courier is a QObject child of run, so it lives on run's thread and Qt deletes it with
    // run.
    auto *newCourier = new PostedStates(*this, run);
    const std::lock_guard<std::mutex> guard(lock);
    courier = newCourier;
    publish = std::move(publisher);
}

// The courier goes with the run, and with it every call still queued to it.
void SharedRunFacts::Detach()
{
    const std::lock_guard<std::mutex> guard(lock);
    courier = nullptr;
    publish = nullptr;
    // States not yet announced are dropped, and an Announce still queued finds no publisher and
    // returns.
    posted.clear();
}

PostedStates::PostedStates(SharedRunFacts &facts, QObject *run) : QObject(run), facts(facts) {}

void PostedStates::Wake()
{
    // Because the call is queued, Announce runs in the courier thread's event loop even when Wake
    // is called from the flash thread.
    QMetaObject::invokeMethod(this, "Announce", Qt::QueuedConnection);
}

void PostedStates::Announce()
{
    facts.AnnouncePosted();
}

// ---- what the run's parts share ------------------------------------------------------------

QString VersionOfImage(const QByteArray &image)
{
    FirmwareHeader header;
    return FirmwareHeader::Read(image, &header) ? FirmwareVersionText(header.Version) : QString();
}

void TakeRecord(SharedRunFacts &facts)
{
    const QString record = UpdateFailInfo::StoredText();
    // The stored record is read before Change takes the lock.
    facts.Change([&record](RunFacts &f) { f.record = record; });
}

void PostRecord(SharedRunFacts &facts)
{
    const QString record = UpdateFailInfo::StoredText();
    facts.Post([&record](RunFacts &f) { f.record = record; });
}

void PostProgress(SharedRunFacts &facts, int target, int percent)
{
    facts.Post([=](RunFacts &f) {
        f.target = target;
        f.progress = percent;
    });
}

void PostVersion(SharedRunFacts &facts, int target, const QString &version)
{
    // Capturing version by reference holds because Post runs the change before it returns.
    facts.Post([target, &version](RunFacts &f) {
        (target == kReceiverFirmware ? f.receiverVersion : f.mouseVersion) = version;
    });
}

}  // namespace FirmwareRun
