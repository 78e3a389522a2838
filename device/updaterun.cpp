/*
 * Holds the program's firmware run and the globals through which the library's flash callbacks on
 * another thread reach it. Construction wires the shared facts to Publish, builds the update step
 * machine, takes the failed-update record and registers the run as current under s_currentLock.
 * Destruction detaches the facts and clears the globals if this run is still current. Operations
 * change the facts, which call Publish with a sequence number; Publish drops stale or unchanged
 * states before emitting Changed. Most questions read m_state, while ImageFlashing and
 * ReceiverHasNothingNewer read a copy of the facts.
 */
#include "updaterun.h"

#include "discovery.h"
#include "firmwareimages.h"
#include "postmsg.h"
#include "repairrun.h"
#include "runchecks.h"
#include "runfacts.h"
#include "updatefailinfo.h"
#include "updatesteps.h"

#include <mutex>

using namespace FirmwareRun;

namespace {

// Guards the two pointers below, which the callbacks read from the library's thread.
std::mutex s_currentLock;
UpdateRun *s_currentRun = nullptr;
// A shared pointer, so a callback holding a copy keeps the facts alive even if the run ends
// meanwhile.
std::shared_ptr<SharedRunFacts> s_currentFacts;

}  // namespace

// ---- the current run and its callbacks ------------------------------------------------------

std::shared_ptr<SharedRunFacts> UpdateRun::CurrentFacts()
{
    const std::lock_guard<std::mutex> guard(s_currentLock);
    return s_currentFacts;
}

UpdateRun *UpdateRun::Current()
{
    const std::lock_guard<std::mutex> guard(s_currentLock);
    return s_currentRun;
}

void DongleUpgradeCallBack(const unsigned char *report)
{
    // Without a current run the report is dropped; the local copy keeps the facts alive through
    // FlashReport.
    if (const auto facts = UpdateRun::CurrentFacts())
        UpdateSteps::FlashReport(*facts, report);
}

void MouseUpgradeCallBack(const unsigned char *report)
{
    if (const auto facts = UpdateRun::CurrentFacts())
        UpdateSteps::FlashReport(*facts, report);
}

void RepairUpgradeCallBack(const unsigned char *report)
{
    if (const auto facts = UpdateRun::CurrentFacts())
        RepairFlashReport(*facts, report);
}

const RunQuestion g_UpdateBusy{[] {
    // Asked again at every conversion to bool, so the answer always concerns the run current at
    // that moment.
    const UpdateRun *run = UpdateRun::Current();
    return run && run->UpdateBusy();
}};
const RunQuestion g_RepairRunning{[] {
    const UpdateRun *run = UpdateRun::Current();
    return run && run->RepairRunning();
}};

// ---- the run ----------------------------------------------------------------------------------

UpdateRun::UpdateRun(QObject *parent) : QObject(parent), facts(std::make_shared<SharedRunFacts>())
{
    qRegisterMetaType<UpdateRun::State>();
    qRegisterMetaType<UpdateRun::Outcome>();
    facts->Attach(this, [this](const State &state, quint64 number, bool announceUnchanged) {
        Publish(state, number, announceUnchanged);
    });
    update = std::make_unique<UpdateSteps>(
        *facts, [this](int target) { return VersionText(target); },
        [this](Outcome outcome) { emit NoticeWanted(outcome); });
    // The record is taken before the run becomes current, so no callback can reach these facts
    // yet.
    TakeRecord(*facts);
    {
        const std::lock_guard<std::mutex> guard(s_currentLock);
        // A newer run replaces an older one here; the older run's destructor then leaves the
        // globals alone.
        s_currentRun = this;
        s_currentFacts = facts;
    }
    ConnectHub();
}

UpdateRun::~UpdateRun()
{
    // Detaching first stops Publish calls from reaching an object being destroyed.
    facts->Detach();
    const std::lock_guard<std::mutex> guard(s_currentLock);
    if (s_currentRun == this) {
        s_currentRun = nullptr;
        s_currentFacts.reset();
    }
}

// The hub's requests of a check, an update start and a continuation reach the
// run, whichever view (or none) is built.
void UpdateRun::ConnectHub()
{
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigRepairCheckUpdate, this, [this] { Check(Kind::Repair); });
    connect(hub, &PostMsg::SigCheckUpdate, this, [this] { Check(Kind::Update); });
    connect(hub, &PostMsg::SigUpdateStart, this, [this] { StartUpdate(kOfferedTargets); });
    connect(hub, &PostMsg::SigContinue, this, [this] { Continue(); });
}

// A State derived before one already announced is older than it: the later
// one holds its changes.
void UpdateRun::Publish(const State &state, quint64 number, bool announceUnchanged)
{
    // If states numbered 6 and then 5 arrive, 5 is dropped: 6 already holds its changes.
    if (number <= announcedNumber)
        return;
    announcedNumber = number;
    // Check passes announceUnchanged, so asking again re-emits the same state.
    if (state == m_state && !announceUnchanged)
        return;
    m_state = state;
    emit Changed(m_state);
}

void UpdateRun::ReadRecord()
{
    TakeRecord(*facts);
}

void UpdateRun::CloseCheck()
{
    // An Idle run needs no change, and a closing dialog must not end a flash.
    if (m_state.stage == Stage::Idle || m_state.stage == Stage::Flashing)
        return;
    facts->Change([](RunFacts &f) { f.stage = Stage::Idle; });
}

bool UpdateRun::UpdateBusy() const
{
    return m_state.stage == Stage::Flashing && m_state.kind == Kind::Update;
}

bool UpdateRun::RepairRunning() const
{
    return m_state.stage == Stage::Flashing && m_state.kind != Kind::Update;
}

bool UpdateRun::CheckIsOpen(Kind kind) const
{
    const bool shown = m_state.stage == Stage::CheckOpen || m_state.stage == Stage::Ready;
    // Only Update against non-Update is compared, so Repair and any other non-Update kind match
    // each other.
    return shown && (m_state.kind == Kind::Update) == (kind == Kind::Update);
}

bool UpdateRun::ImageFlashing() const
{
    return facts->Copy().repair.imageFlashing;
}

// ---- the checks and the starts ----------------------------------------------------------------

bool UpdateRun::Check(Kind kind)
{
    // Refused during a flash; the caller gets false, as for a check that found no run to start.
    if (m_state.stage == Stage::Flashing)
        return false;
    const bool isUpdate = kind == Kind::Update;
    const auto versions = [this](int target) { return VersionText(target); };
    const SharedRunFacts::Batch withTheAnswer(*facts);
    const Outcome outcome = isUpdate ? CheckUpdate(*facts, versions) : CheckRepair(*facts);
    // A check answers every time it is asked, also when its answer is the last one.
    facts->Change(
        [isUpdate, outcome](RunFacts &f) {
            f.kind = isUpdate ? Kind::Update : Kind::Repair;
            // Only a Ready outcome makes the run Ready; any other outcome leaves the check open
            // with that outcome shown, and progress starts again at 0.
            f.stage = outcome == Outcome::Ready ? Stage::Ready : Stage::CheckOpen;
            f.outcome = outcome;
            f.progress = 0;
        },
        true);
    return outcome == Outcome::Ready;
}

void UpdateRun::StartUpdate(int target)
{
    if (m_state.stage == Stage::Flashing)
        return;
    // 211 is the receiver and 210 the mouse; any other number, kOfferedTargets (0) included,
    // starts what the last check offered.
    if (target == kReceiverFirmware)
        update->StartReceiverRun();
    else if (target == kMouseFirmware)
        update->StartMouseRun();
    else
        update->StartOfferedTargets();
}

void UpdateRun::Continue()
{
    update->Continue();
}

void UpdateRun::StartRepair()
{
    if (m_state.stage != Stage::Flashing)
        FirmwareRun::StartRepair(*facts, Kind::Repair);
}

void UpdateRun::StartRepairFromKey(int receiverClass, const QString &driveGroup, int cid, int mid)
{
    if (m_state.stage == Stage::Flashing)
        return;
    // What the key prepares is announced with the start, or with its failure.
    const SharedRunFacts::Batch withTheStart(*facts);
    FirmwareRun::StartRepairFromKey(*facts, receiverClass, driveGroup, cid, mid);
}

// ---- the update's parts, as the settings page uses them ---------------------------------------

QString UpdateRun::VersionText(int target) const
{
    // A source set by the settings page takes precedence over the current device's versions.
    if (versionSource)
        return versionSource(target);
    QString receiver;
    QString mouse;
    CurrentDeviceVersions(&receiver, &mouse);
    return target == kReceiverFirmware ? receiver : mouse;
}

void UpdateRun::SetVersionSource(std::function<QString(int)> source)
{
    versionSource = std::move(source);
}

void UpdateRun::Tick(int target, const QString &versionText)
{
    update->Tick(target, versionText);
}

void UpdateRun::ClearRunFlags()
{
    update->ClearRunFlags();
}

void UpdateRun::HideMarker(int target)
{
    update->HideMarker(target);
}

bool UpdateRun::ReceiverHasNothingNewer() const
{
    return facts->Copy().update.receiverNoUpdate;
}

void UpdateRun::ClearReceiverNoUpdate()
{
    // Clearing the flag lets the update button open the check again.
    facts->Change([](RunFacts &f) { f.update.receiverNoUpdate = false; });
}
