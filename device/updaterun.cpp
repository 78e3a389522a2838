#include "updaterun.h"

#include "configini.h"
#include "discovery.h"
#include "firmwareimages.h"
#include "flashrecord.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "postmsg.h"
#include "receiverclass.h"
#include "registrystore.h"
#include "updatefailinfo.h"
#include "waits.h"

#include <QMetaObject>
#include <QTimer>

#include <mutex>

namespace {

constexpr int kStepIntervalMs = 1000;
// The third argument of every UsbUpgrade_Start.
constexpr int kUpgradeTimeout = 10000;
// What a check presets before the library counts the boot-mode devices.
constexpr int kUncountedBootDevices = 5;

// Result codes of SigProgress.
constexpr int kProgress = 0;
constexpr int kFailed = 1;
constexpr int kSucceeded = 2;
constexpr int kMouseCannotFollow = 5;
constexpr int kRepairFailed = 6;

constexpr int kFullBar = 100;
constexpr int kHalfBar = 50;

using Outcome = UpdateRun::Outcome;

ConfigIni *Config()
{
    return ConfigIni::GetInstance();
}

int TargetOfStage(int stage)
{
    return stage == 0 ? kReceiverFirmware : kMouseFirmware;
}

QString VersionOfImage(const QByteArray &image)
{
    FirmwareHeader header;
    return FirmwareHeader::Read(image, &header) ? FirmwareVersionText(header.Version) : QString();
}

int CableEntries(const QList<DeviceAllInfo> &devices)
{
    int count = 0;
    for (const DeviceAllInfo &device : devices)
        count += device.Wired ? 1 : 0;
    return count;
}

// Devices in boot mode that take the image just searched; none without one.
int BootDevicesFor(bool found)
{
    if (!found || g_UpdateFirmware.isEmpty())
        return 0;
    int count = kUncountedBootDevices;
    UsbUpgradeC_FindBootDevices(FirmwareImageData(g_UpdateFirmware.first()), &count);
    return count;
}

int BootDevicesTaking(const QByteArray &image)
{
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
    return Outcome::Error;
}

}  // namespace

// ---- what the flash thread shares with the run ----------------------------------------------

// The facts of the flash under way and the way back to the run's thread. The
// callbacks hold the lock only to copy or set facts: never across an emit, a
// library call or a record write.
struct UpdateRun::Shared {
    mutable std::mutex lock;
    UpdateFlash update;
    RepairFlash repair;
    bool lastFlash = true;  // no flash of the update follows the one under way
    // The last result code the update's flashes showed since the Upgrade.
    Outcome shownResult = Outcome::None;
    UpdateRun *run = nullptr;  // null once the run is gone

    UpdateFlash UpdateFacts() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return update;
    }
    RepairFlash RepairFacts() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return repair;
    }

    // A change of the state, made on the run's thread in the order it was posted.
    void Post(std::function<void(State &)> change)
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!run)
            return;
        UpdateRun *target = run;
        QMetaObject::invokeMethod(
            target, [target, change] { target->ChangeState(change); }, Qt::QueuedConnection);
    }
    void PostRecord()
    {
        const QString record = UpdateFailInfo::StoredText();
        Post([record](State &s) { s.record = record; });
    }
    void PostProgress(int target, int stageIndex, int percent)
    {
        Post([=](State &s) {
            s.target = target;
            s.stageIndex = stageIndex;
            s.progress = percent;
        });
    }
    void PostVersion(int target, const QString &version)
    {
        Post([target, version](State &s) {
            (target == kReceiverFirmware ? s.receiverVersion : s.mouseVersion) = version;
        });
    }
    void PostEnd(Outcome outcome, int progress)
    {
        Post([outcome, progress](State &s) {
            s.stage = outcome == Outcome::Succeeded ? Stage::Succeeded : Stage::Failed;
            s.outcome = outcome;
            if (progress >= 0)
                s.progress = progress;
        });
    }
    void ShowResult(Outcome outcome)
    {
        const std::lock_guard<std::mutex> guard(lock);
        shownResult = outcome;
    }

    // ---- an update's flash ----
    static FlashRun RunOf(const UpdateFlash &facts) { return {facts.receiverClass, g_UpdateCid, facts.mid}; }

    void UpdateReport(const unsigned char *report)
    {
        if (report[0] != 7)
            return;
        if (report[1] == 1)
            UpdateProgress(report[2]);
        else if (report[1] == 2 && report[2] == 1)
            UpdateSuccess();
        else if (report[1] == 2)
            UpdateFailure();
    }

    void UpdateProgress(int percent)
    {
        const UpdateFlash facts = UpdateFacts();
        PostMsg *hub = PostMsg::GetInstance();
        const bool twoImages = facts.stageCount != 1;
        if (facts.receiverState == kRunFlashing) {
            const int shown = twoImages ? percent / 2 : percent;
            hub->EmitProgress(shown, kProgress);
            PostProgress(kReceiverFirmware, 0, shown);
        }
        if (facts.mouseState == kRunFlashing) {
            const int shown = twoImages ? percent / 2 + kHalfBar : percent;
            hub->EmitProgress(shown, kProgress);
            PostProgress(kMouseFirmware, twoImages ? 1 : 0, shown);
        }
    }

    // Only this thread moves a run state away from kRunFlashing, so each
    // state is read, its signals emitted, and then set: the step machine,
    // which polls the state, sees the end only after the signals are on
    // their way.
    void UpdateSuccess()
    {
        const UpdateFlash facts = UpdateFacts();
        bool last = true;
        {
            const std::lock_guard<std::mutex> guard(lock);
            last = lastFlash;
        }
        PostMsg *hub = PostMsg::GetInstance();
        FlashRecord::AfterSuccess(RunOf(facts), facts.target, last);
        PostRecord();
        if (facts.receiverState == kRunFlashing) {
            if (facts.stageCount == 1)
                EmitSuccessCode(kReceiverFirmware, 0);
            hub->EmitLabelText(0, facts.version);
            PostVersion(kReceiverFirmware, facts.version);
            SetUpdateState(kReceiverFirmware, kRunSucceeded);
        }
        if (facts.mouseState == kRunFlashing) {
            RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), facts.mouseVersionName, facts.version);
            EmitSuccessCode(kMouseFirmware, facts.stageCount == 2 ? 1 : 0);
            hub->EmitLabelText(1, facts.version);
            PostVersion(kMouseFirmware, facts.version);
            SetUpdateState(kMouseFirmware, kRunSucceeded);
        }
    }

    void EmitSuccessCode(int target, int stageIndex)
    {
        PostMsg::GetInstance()->EmitProgress(0, kSucceeded);
        ShowResult(Outcome::Succeeded);
        PostProgress(target, stageIndex, kFullBar);
    }

    void UpdateFailure()
    {
        g_MouseUpdateFound = false;
        g_ReceiverUpdateFound = false;
        PostMsg::GetInstance()->EmitProgress(0, kFailed);
        ShowResult(Outcome::Failed);
        const UpdateFlash facts = UpdateFacts();
        FlashRecord::AfterFailure(RunOf(facts), facts.target);
        PostRecord();
        const std::lock_guard<std::mutex> guard(lock);
        for (int *state : {&update.receiverState, &update.mouseState}) {
            if (*state == kRunFlashing)
                *state = kRunFailed;
        }
    }

    void SetUpdateState(int target, int state)
    {
        const std::lock_guard<std::mutex> guard(lock);
        (target == kReceiverFirmware ? update.receiverState : update.mouseState) = state;
    }

    // ---- a repair's flash ----
    static FlashRun RunOf(const RepairFlash &facts) { return {facts.receiverClass, facts.cid, facts.mid}; }

    // Every flash of a repair starts here: the record first names what a
    // repair must do should the program die during this flash.
    bool StartRepairImage(int target, const QByteArray &image)
    {
        FlashRecord::BeforeFlash(RunOf(RepairFacts()), target);
        PostRecord();
        {
            const std::lock_guard<std::mutex> guard(lock);
            repair.version = VersionOfImage(image);
        }
        return UsbUpgrade_Start(FirmwareImageData(image), RepairUpgradeCallBack, kUpgradeTimeout);
    }

    void RepairReport(const unsigned char *report)
    {
        if (report[0] != 7)
            return;
        if (report[1] == 1) {
            RepairProgress(report[2]);
            return;
        }
        if (report[1] != 2)
            return;
        if (report[2] == 1)
            StageSucceeded();
        else
            StageFailed();
    }

    void RepairProgress(int percent)
    {
        int stage = 0;
        int shown = percent;
        {
            const std::lock_guard<std::mutex> guard(lock);
            repair.imageFlashing = true;
            stage = repair.stage;
            if (repair.stageCount == 2)
                shown = percent / 2 + (stage == 1 ? kHalfBar : 0);
        }
        PostMsg::GetInstance()->EmitAutoRepairProgress(shown);
        PostProgress(TargetOfStage(stage), stage, shown);
    }

    // Every finished report gives the device link its watch back and ends the
    // image's flashing (closing is allowed again).
    void EndOfImage()
    {
        g_LinkWatch = 1;
        const std::lock_guard<std::mutex> guard(lock);
        repair.imageFlashing = false;
    }

    // The run ends: the device-selection page's Repair button follows the record.
    void EndRepair(int autoRepair, int progressCode)
    {
        PostMsg *hub = PostMsg::GetInstance();
        hub->EmitAutoRepair(autoRepair);
        hub->EmitUpDateButton(!UpdateFailInfo::IsSet());
        hub->EmitProgress(0, progressCode);
        if (progressCode == kSucceeded)
            PostEnd(Outcome::Succeeded, kFullBar);
        else
            PostEnd(Outcome::FailedHalfWay, kHalfBar);
    }

    // A flashed image's version reaches the version texts at once; the
    // mouse's is also the version the program remembers for the model.
    void ReportFlashedVersion(int target)
    {
        const RepairFlash facts = RepairFacts();
        if (target == kMouseFirmware && !facts.mouseVersionName.isEmpty())
            RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), facts.mouseVersionName, facts.version);
        PostMsg::GetInstance()->EmitLabelText(target == kReceiverFirmware ? 0 : 1, facts.version);
        PostVersion(target, facts.version);
    }

    // After the receiver image: the mouse image follows when the mouse's
    // update was the one that failed, or when the mouse of the failed model
    // still answers on its cable. The receiver's image is over before the
    // mouse's may start.
    void ContinueWithTheMouse()
    {
        const RepairFlash facts = RepairFacts();
        // Only the receiver's image was there and the receiver was what
        // failed: the repair is done.
        if (facts.stageCount == 1 && facts.failedStage == 0) {
            FlashRecord::AfterSuccess(RunOf(facts), kReceiverFirmware, true);
            PostRecord();
            EndOfImage();
            EndRepair(0, kSucceeded);
            return;
        }
        {
            const std::lock_guard<std::mutex> guard(lock);
            repair.stage = 1;
        }
        QByteArray image;
        const bool found = FindRepairFirmwareImage(kMouseFirmware, QString(), facts.mouseModel, uint8_t(facts.cid),
                                                   uint8_t(facts.mid), &image);
        const bool mouseReachable
            = !facts.cableMousePath.isEmpty() && UsbFinderC_GetDeviceOnLine(facts.cableMousePath.constData());
        const bool allowed = facts.failedStage == 1 || mouseReachable;
        EndOfImage();
        if (found && allowed) {
            StartRepairImage(kMouseFirmware, image);
            return;
        }
        // The mouse image cannot follow: a record still owed to the mouse stays.
        FlashRecord::AfterSuccess(RunOf(facts), kReceiverFirmware, true);
        PostRecord();
        EndRepair(1, kMouseCannotFollow);
    }

    void StageSucceeded()
    {
        const RepairFlash facts = RepairFacts();
        ReportFlashedVersion(TargetOfStage(facts.stage));
        if (facts.stage == 0) {
            FlashRecord::AfterSuccess(RunOf(facts), kReceiverFirmware, false);
            PostRecord();
            ContinueWithTheMouse();
            return;
        }
        FlashRecord::AfterSuccess(RunOf(facts), kMouseFirmware, true);
        PostRecord();
        EndOfImage();
        EndRepair(0, kSucceeded);
    }

    void StageFailed()
    {
        const RepairFlash facts = RepairFacts();
        FlashRecord::AfterFailure(RunOf(facts), TargetOfStage(facts.stage));
        PostRecord();
        // As after a success: closing is allowed before the dialog hears of the end.
        EndOfImage();
        PostMsg *hub = PostMsg::GetInstance();
        hub->EmitAutoRepair(1);
        hub->EmitUpDateButton(false);
        hub->EmitProgress(0, kRepairFailed);
        PostEnd(Outcome::Failed, -1);
    }
};

namespace {

std::mutex s_currentLock;
std::shared_ptr<UpdateRun::Shared> s_current;

}  // namespace

std::shared_ptr<UpdateRun::Shared> UpdateRun::CurrentShared()
{
    const std::lock_guard<std::mutex> guard(s_currentLock);
    return s_current;
}

UpdateRun *UpdateRun::Current()
{
    const std::shared_ptr<Shared> current = CurrentShared();
    if (!current)
        return nullptr;
    const std::lock_guard<std::mutex> guard(current->lock);
    return current->run;
}

void DongleUpgradeCallBack(const unsigned char *report)
{
    if (const auto current = UpdateRun::CurrentShared())
        current->UpdateReport(report);
}

void MouseUpgradeCallBack(const unsigned char *report)
{
    if (const auto current = UpdateRun::CurrentShared())
        current->UpdateReport(report);
}

void RepairUpgradeCallBack(const unsigned char *report)
{
    if (const auto current = UpdateRun::CurrentShared())
        current->RepairReport(report);
}

const RunQuestion g_UpdateBusy{[] {
    const UpdateRun *run = UpdateRun::Current();
    return run && run->UpdateBusy();
}};
const RunQuestion g_RepairRunning{[] {
    const UpdateRun *run = UpdateRun::Current();
    return run && run->RepairRunning();
}};

bool UpdateRun::State::operator==(const State &o) const
{
    return kind == o.kind && stage == o.stage && target == o.target && stageIndex == o.stageIndex
        && stageCount == o.stageCount && progress == o.progress && outcome == o.outcome && record == o.record
        && receiverVersion == o.receiverVersion && mouseVersion == o.mouseVersion
        && receiverMarker == o.receiverMarker && mouseMarker == o.mouseMarker;
}

// ---- the run ----------------------------------------------------------------------------------

UpdateRun::UpdateRun(QObject *parent) : QObject(parent), shared(std::make_shared<Shared>())
{
    qRegisterMetaType<UpdateRun::State>();
    qRegisterMetaType<UpdateRun::Outcome>();
    shared->run = this;
    {
        const std::lock_guard<std::mutex> guard(s_currentLock);
        s_current = shared;
    }
    receiverTimer = new QTimer(this);
    mouseTimer = new QTimer(this);
    for (QTimer *timer : {receiverTimer, mouseTimer})
        timer->setInterval(Waits::Scaled(kStepIntervalMs));
    connect(receiverTimer, &QTimer::timeout, this, [this] { Tick(kReceiverFirmware); });
    connect(mouseTimer, &QTimer::timeout, this, [this] { Tick(kMouseFirmware); });
    m_state.record = UpdateFailInfo::StoredText();
    ConnectHub();
}

UpdateRun::~UpdateRun()
{
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->run = nullptr;
    }
    const std::lock_guard<std::mutex> guard(s_currentLock);
    if (s_current == shared)
        s_current.reset();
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

void UpdateRun::SetState(const State &next, bool announceUnchanged)
{
    if (next == m_state && !announceUnchanged)
        return;
    m_state = next;
    emit Changed(m_state);
}

void UpdateRun::ChangeState(const std::function<void(State &)> &change)
{
    State next = m_state;
    change(next);
    SetState(next);
}

void UpdateRun::RecordWritten()
{
    const QString record = UpdateFailInfo::StoredText();
    ChangeState([&record](State &s) { s.record = record; });
}

void UpdateRun::ReadRecord()
{
    RecordWritten();
}

void UpdateRun::CloseCheck()
{
    if (m_state.stage == Stage::Idle || m_state.stage == Stage::Flashing)
        return;
    ChangeState([](State &s) { s.stage = Stage::Idle; });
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
    return shown && (m_state.kind == Kind::Update) == (kind == Kind::Update);
}

bool UpdateRun::ImageFlashing() const
{
    return RepairFlashNow().imageFlashing;
}

UpdateRun::UpdateFlash UpdateRun::UpdateFlashNow() const
{
    return shared->UpdateFacts();
}

void UpdateRun::SetUpdateFlash(const UpdateFlash &facts)
{
    const std::lock_guard<std::mutex> guard(shared->lock);
    shared->update = facts;
}

UpdateRun::RepairFlash UpdateRun::RepairFlashNow() const
{
    return shared->RepairFacts();
}

void UpdateRun::SetRepairFlash(const RepairFlash &facts)
{
    const std::lock_guard<std::mutex> guard(shared->lock);
    shared->repair = facts;
}

void UpdateRun::ChangeUpdateFlash(const std::function<void(UpdateFlash &)> &change)
{
    const std::lock_guard<std::mutex> guard(shared->lock);
    change(shared->update);
}

void UpdateRun::ChangeRepairFlash(const std::function<void(RepairFlash &)> &change)
{
    const std::lock_guard<std::mutex> guard(shared->lock);
    change(shared->repair);
}

// ---- the checks -------------------------------------------------------------------------------

bool UpdateRun::Check(Kind kind)
{
    if (m_state.stage == Stage::Flashing)
        return false;
    const bool update = kind == Kind::Update;
    const Outcome outcome = update ? CheckUpdate() : CheckRepair();
    State next = m_state;
    next.kind = update ? Kind::Update : Kind::Repair;
    next.stage = outcome == Outcome::Ready ? Stage::Ready : Stage::CheckOpen;
    next.outcome = outcome;
    next.stageIndex = 0;
    next.progress = 0;
    next.stageCount = update ? UpdateFlashNow().stageCount : RepairFlashNow().stageCount;
    // A check answers every time it is asked, also when its answer is the last one.
    SetState(next, true);
    return outcome == Outcome::Ready;
}

QString UpdateRun::ModelKeyValue(const QString &key) const
{
    return Config()->Value(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), key);
}

int UpdateRun::ModelId() const
{
    return Config()->IntValue(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), QStringLiteral("MID"));
}

UpdateRun::Outcome UpdateRun::CheckUpdate()
{
    ChangeUpdateFlash([](UpdateFlash &f) { f.receiverClass = 0; });
    run.mouseBootPending = 0;
    run.receiverBootPending = false;
    g_UpdateCid = Config()->IntValue(QStringLiteral("Option"), QStringLiteral("CID"));
    DriveGroup = ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);

    const QList<DeviceAllInfo> listed = g_FoundDevices;
    if (listed.size() == 2)
        return CheckTwoListed();
    if (listed.size() >= 3) {
        const int cable = CableEntries(listed);
        Outcome hint = Outcome::MultiDongle;
        if (cable >= 2)
            hint = Outcome::MultiMouse;
        return hint;
    }
    return CheckRepairPath();
}

// Two listed devices: the mouse on its cable and its receiver.
UpdateRun::Outcome UpdateRun::CheckTwoListed()
{
    const QList<DeviceAllInfo> listed = g_FoundDevices;
    if (!listed[0].Wired && !listed[1].Wired)
        return Outcome::NoUSB;
    if (listed[0].Mid != listed[1].Mid)
        return Outcome::NoRecieve;
    const int receiverClass = FindReceiverPartner().receiverClass;
    if (receiverClass == 0)
        return Outcome::NoRecieve;
    ChangeUpdateFlash([receiverClass](UpdateFlash &f) { f.receiverClass = receiverClass; });
    ReceiverKey = ModelKeyValue(ReceiverClass::ModelKey(receiverClass));
    const int mid = ModelId();
    const bool receiverFound = FindUpdateFirmware(kReceiverFirmware, VersionText(kReceiverFirmware), ReceiverKey,
                                                  uint8_t(g_UpdateCid), uint8_t(mid));
    const bool mouseFound = FindUpdateFirmware(kMouseFirmware, VersionText(kMouseFirmware),
                                               ModelKeyValue(QStringLiteral("MM")), uint8_t(g_UpdateCid),
                                               uint8_t(mid));
    g_MouseUpdateFound = mouseFound;
    if (receiverFound || mouseFound) {
        const int stages = receiverFound && mouseFound ? 2 : 1;
        ChangeUpdateFlash([stages](UpdateFlash &f) { f.stageCount = stages; });
        return Outcome::Ready;
    }
    run.receiverNoUpdate = true;
    return Outcome::NothingNewer;
}

// One listed device, or none: a flash failed, or was cut off, earlier and its
// target waits in boot mode; a listed device is the other half of the pair.
// A mouse record takes its receiver listed or waiting in boot mode.
UpdateRun::Outcome UpdateRun::CheckRepairPath()
{
    const QList<DeviceAllInfo> listed = g_FoundDevices;
    const UpdateFailRecord record = UpdateFailInfo::Read();
    if (!record.IsComplete())
        return listed.isEmpty() ? Outcome::Error : listed.first().Wired ? Outcome::NoRecieve : Outcome::NoUSB;
    const int failedTarget = record.Target();
    const int mid = ModelId();
    const QString mouseKey = ModelKeyValue(QStringLiteral("MM"));
    const int receiverClass = ReceiverClass::OfText(record.ReceiverClassText());
    if (receiverClass != 0) {
        ChangeUpdateFlash([receiverClass](UpdateFlash &f) { f.receiverClass = receiverClass; });
        RepairReceiverKey = ModelKeyValue(ReceiverClass::ModelKey(receiverClass));
    }
    const bool receiverImage = FindUpdateFirmware(kReceiverFirmware, QString(), RepairReceiverKey,
                                                  uint8_t(record.Cid()), uint8_t(mid));
    const int receiverBoot = BootDevicesFor(receiverImage);
    const bool mouseImage = FindUpdateFirmware(kMouseFirmware, QString(), mouseKey, uint8_t(record.Cid()),
                                               uint8_t(mid));
    const int mouseBoot = BootDevicesFor(mouseImage);
    if (listed.isEmpty() && receiverBoot + mouseBoot == 0)
        return Outcome::Error;
    if (failedTarget == kReceiverFirmware) {
        if (RepairCheck::ListedCableMice(listed, record.Mid()) == 0)
            return Outcome::NoUSB;
    } else if (failedTarget == kMouseFirmware) {
        run.mouseBootPending = RepairCheck::ListedCableMice(listed, record.Mid()) == 0 ? 1 : 0;
        if (RepairCheck::ListedReceivers(listed, record.Mid()) == 0 && receiverBoot == 0)
            return Outcome::NoRecieve;
    } else {
        return Outcome::Error;
    }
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
    const int takers = RepairCheck::ImageTakers(situation);
    if (takers != 1)
        return takers == 0 ? Outcome::NoDevice : Outcome::SameDevice;
    run.receiverBootPending = receiverBoot > 0;
    const bool otherFound
        = failedTarget == kReceiverFirmware
              ? FindUpdateFirmware(kMouseFirmware, VersionText(kMouseFirmware), mouseKey, uint8_t(g_UpdateCid),
                                   uint8_t(mid))
              : receiverBoot > 0
                    || FindUpdateFirmware(kReceiverFirmware, VersionText(kReceiverFirmware), RepairReceiverKey,
                                          uint8_t(g_UpdateCid), uint8_t(mid));
    const int stages = otherFound ? 2 : 1;
    ChangeUpdateFlash([stages](UpdateFlash &f) { f.stageCount = stages; });
    return Outcome::Ready;
}

// The repair check against the failed-update record, the devices of the
// device-selection page (the scan's list: a receiver whose mouse is also on
// its cable shares that mouse's tile, but it is there for the repair all the
// same), the devices in boot mode and the installed images.
UpdateRun::Outcome UpdateRun::CheckRepair()
{
    const UpdateFailRecord record = UpdateFailInfo::Read();
    if (!record.IsComplete()) {
        StartAllowed = false;
        return Outcome::UnusableRecord;
    }
    ChangeRepairFlash([](RepairFlash &f) {
        f.receiverClass = 0;
        f.stage = 0;
    });
    FailedTarget = record.Target();
    RepairSituation situation;
    situation.record = record;
    situation.listed = g_PageDevicesCopy;
    PrepareRepair(record, &situation);
    const RepairAnswer answer = RepairCheck::Judge(situation);
    if (answer == RepairAnswer::FileError)
        StartAllowed = false;
    return OutcomeOf(answer);
}

bool UpdateRun::FindRepairGroup(int failedMid)
{
    const int total = Config()->IntValue(QStringLiteral("Option"), QStringLiteral("DeviceTotal"));
    for (int k = 1; k <= total; ++k) {
        const QString group = ConfigIni::DriveGroup(k - 1);
        if (Config()->IntValue(group, QStringLiteral("MID")) == failedMid) {
            RepairDriveGroup = group;
            return true;
        }
    }
    return false;
}

// The failed model's group, names, ids and images as the repair needs them;
// g_RepairFirmware keeps the failed target's image. The situation gets what
// the verdict needs of them.
void UpdateRun::PrepareRepair(const UpdateFailRecord &record, RepairSituation *situation)
{
    situation->modelKnown = FindRepairGroup(record.Mid());
    if (!situation->modelKnown)
        return;
    const QString &group = RepairDriveGroup;
    const QString mouseModel = Config()->Value(group, QStringLiteral("MM"));
    const int receiverClass = ReceiverClass::OfText(record.ReceiverClassText());
    if (receiverClass != 0)
        ReceiverModel = Config()->Value(group, ReceiverClass::ModelKey(receiverClass));
    const int cid = record.Cid();
    const int mid = Config()->IntValue(group, QStringLiteral("MID"));
    const QString versionName = RegistryStore::MouseVerName(Config()->Value(QStringLiteral("Option"), QStringLiteral("CID")),
                                                            Config()->Value(group, QStringLiteral("MID")));

    QByteArray mouseImage;
    QByteArray receiverImage;
    FindRepairFirmwareImage(kMouseFirmware, QString(), mouseModel, uint8_t(cid), uint8_t(mid), &mouseImage);
    FindRepairFirmwareImage(kReceiverFirmware, QString(), ReceiverModel, uint8_t(cid), uint8_t(mid), &receiverImage);
    const int failedStage = FailedTarget == kReceiverFirmware ? 0 : 1;
    ChangeRepairFlash([&](RepairFlash &f) {
        f.mouseModel = mouseModel;
        if (receiverClass != 0)
            f.receiverClass = receiverClass;
        f.cid = cid;
        f.mid = mid;
        f.mouseVersionName = versionName;
        f.stageCount = !mouseImage.isEmpty() && !receiverImage.isEmpty() ? 2 : 1;
        f.failedStage = failedStage;
    });
    situation->receiverBootCount = BootDevicesTaking(receiverImage);
    situation->mouseBootCount = BootDevicesTaking(mouseImage);
    StartAllowed = failedStage == 0
                       ? FindRepairFirmware(kReceiverFirmware, QString(), ReceiverModel, uint8_t(cid), uint8_t(mid))
                       : FindRepairFirmware(kMouseFirmware, QString(), mouseModel, uint8_t(cid), uint8_t(mid));
    situation->failedImage = StartAllowed;
}

// ---- the repair ---------------------------------------------------------------------------------

void UpdateRun::BeginRepair(Kind kind)
{
    const int stages = RepairFlashNow().stageCount;
    ChangeState([kind, stages](State &s) {
        s.kind = kind;
        s.stage = Stage::Flashing;
        s.outcome = Outcome::None;
        s.target = 0;
        s.stageIndex = 0;
        s.stageCount = stages;
        s.progress = 0;
        s.receiverVersion.clear();
        s.mouseVersion.clear();
    });
}

void UpdateRun::StartRepair()
{
    StartRepairOf(Kind::Repair);
}

void UpdateRun::StartRepairOf(Kind kind)
{
    if (!StartAllowed || m_state.stage == Stage::Flashing)
        return;
    BeginRepair(kind);
    g_LinkWatch = 0;

    const RepairFlash facts = RepairFlashNow();
    const auto cid = uint8_t(facts.cid);
    const auto mid = uint8_t(facts.mid);
    QByteArray cablePath;
    for (const DeviceAllInfo &device : qAsConst(g_PageDevices)) {
        if (device.Wired && device.Mid == facts.mid) {
            cablePath = device.Path.toUtf8();
            break;
        }
    }
    int stage = 0;
    if (!FindRepairFirmware(kReceiverFirmware, QString(), ReceiverModel, cid, mid)) {
        stage = 1;
        if (!FindRepairFirmware(kMouseFirmware, QString(), facts.mouseModel, cid, mid)) {
            // Nothing to flash: the record stays, and so does the Repair button.
            g_LinkWatch = 1;
            ChangeState([](State &s) {
                s.stage = Stage::Failed;
                s.outcome = Outcome::FileError;
            });
            return;
        }
    }
    ChangeRepairFlash([&](RepairFlash &f) {
        f.cableMousePath = cablePath;
        f.stage = stage;
    });
    ChangeState([stage](State &s) {
        s.target = TargetOfStage(stage);
        s.stageIndex = stage;
    });
    // A refused start still ends with the library's failure report.
    StartAllowed = shared->StartRepairImage(TargetOfStage(stage), g_RepairFirmware.first());
}

// The Space key found a receiver image of another version than the listed
// receiver's and no newer mouse image: that receiver image alone is flashed,
// and a failure leaves a receiver record behind like any repair.
void UpdateRun::StartRepairFromKey(int receiverClass, const QString &driveGroup, int cid, int mid)
{
    if (m_state.stage == Stage::Flashing)
        return;
    RepairDriveGroup = driveGroup;
    ReceiverModel = Config()->Value(driveGroup, ReceiverClass::ModelKey(receiverClass));
    const QString mouseModel = Config()->Value(driveGroup, QStringLiteral("MM"));
    ChangeRepairFlash([&](RepairFlash &f) {
        f.mouseModel = mouseModel;
        f.mouseVersionName.clear();
        f.receiverClass = receiverClass;
        f.cid = cid;
        f.mid = mid;
        f.stageCount = 1;
        f.failedStage = 0;
        f.stage = 0;
    });
    StartAllowed = !ReceiverModel.isEmpty() || receiverClass == 1;
    if (StartAllowed)
        StartAllowed = FindRepairFirmware(kReceiverFirmware, QString(), ReceiverModel, uint8_t(cid), uint8_t(mid));
    if (!StartAllowed) {
        ChangeState([](State &s) {
            s.kind = Kind::KeyRepair;
            s.stage = Stage::Failed;
            s.outcome = Outcome::FileError;
            s.progress = 0;
        });
        return;
    }
    StartRepairOf(Kind::KeyRepair);
}

// ---- the update: starters ---------------------------------------------------------------------

QString UpdateRun::VersionText(int target) const
{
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

int UpdateRun::RunStateOf(int target) const
{
    const UpdateFlash facts = UpdateFlashNow();
    return target == kReceiverFirmware ? facts.receiverState : facts.mouseState;
}

void UpdateRun::SetRunStateOf(int target, int state)
{
    shared->SetUpdateState(target, state);
}

FlashRun UpdateRun::EngineRun() const
{
    return Shared::RunOf(UpdateFlashNow());
}

QTimer *UpdateRun::TimerOf(int target) const
{
    return target == kReceiverFirmware ? receiverTimer : mouseTimer;
}

bool UpdateRun::TimerActive(int target) const
{
    return TimerOf(target)->isActive();
}

void UpdateRun::ClearRunFlags()
{
    run.receiverNoUpdate = false;
    run.mouseNoUpdate = false;
    run.mouseUpdating = false;
    run.receiverUpdating = false;
    ChangeState([](State &s) { s.receiverMarker = s.mouseMarker = false; });
}

void UpdateRun::HideMarker(int target)
{
    ChangeState([target](State &s) { (target == kReceiverFirmware ? s.receiverMarker : s.mouseMarker) = false; });
}

void UpdateRun::StartUpdate(int target)
{
    if (m_state.stage == Stage::Flashing)
        return;
    if (target == kReceiverFirmware)
        StartReceiverRun();
    else if (target == kMouseFirmware)
        StartMouseRun();
    else
        StartOfferedTargets();
}

void UpdateRun::EnterUpdateRun()
{
    if (m_state.stage == Stage::Flashing)
        return;
    ChangeState([](State &s) {
        s.kind = Kind::Update;
        s.stage = Stage::Flashing;
        s.outcome = Outcome::None;
        s.progress = 0;
        s.receiverVersion.clear();
        s.mouseVersion.clear();
    });
}

void UpdateRun::StartReceiverRun()
{
    const DeviceAllInfo current = g_CurrentDevice.Get();
    const int receiverClass
        = current.Wired ? FindReceiverPartner().receiverClass : ReceiverClass::OfLink(current.LinkType);
    ChangeUpdateFlash([receiverClass](UpdateFlash &f) { f.receiverClass = receiverClass; });
    if (run.receiverNoUpdate || run.mouseUpdating) {
        if (run.receiverNoUpdate)
            run.lastOutcome = Outcome::NothingNewer;
        return;
    }
    ArmRun(kReceiverFirmware);
}

// A run of `target` begins: its timer steps it from the search on, and the
// device link is not watched while it runs.
void UpdateRun::ArmRun(int target)
{
    EnterUpdateRun();
    step = Step::Search;
    ChangeState([](State &s) { s.receiverMarker = s.mouseMarker = false; });
    g_LinkWatch = 0;
    TimerOf(target)->start(Waits::Scaled(kStepIntervalMs));
    (target == kReceiverFirmware ? run.receiverUpdating : run.mouseUpdating) = true;
}

// The mouse follows on its cable only as the first listed device, of the
// current model; otherwise the dialog shows the half-way failure.
void UpdateRun::StartMouseRun()
{
    const DeviceAllInfo current = g_CurrentDevice.Get();
    if (current.Wired
        && (g_FoundDevices.isEmpty() || !g_FoundDevices.first().Wired || g_FoundDevices.first().Mid != current.Mid)) {
        PostMsg::GetInstance()->EmitProgress(0, kMouseCannotFollow);
        ShowHalfWay();
        return;
    }
    if (run.mouseNoUpdate || run.receiverUpdating) {
        if (run.mouseNoUpdate) {
            run.lastOutcome = Outcome::NothingNewer;
            ChangeState([](State &s) { s.target = kMouseFirmware; });
        }
        return;
    }
    ArmRun(kMouseFirmware);
}

void UpdateRun::ShowHalfWay()
{
    shared->ShowResult(Outcome::FailedHalfWay);
    awaitingResult = false;
    ChangeState([](State &s) {
        s.progress = kHalfBar;
        if (s.stage != Stage::Flashing) {
            s.kind = Kind::Update;
            s.stage = Stage::Failed;
            s.outcome = Outcome::FailedHalfWay;
        }
    });
}

// The firmware dialog's Upgrade with a device chosen: the receiver run first,
// as the check prepared it; the mouse run when the receiver has nothing and
// the record names the mouse.
void UpdateRun::StartOfferedTargets()
{
    run.bootCounts.fill(0);
    EnterUpdateRun();
    awaitingResult = true;
    shared->ShowResult(Outcome::None);
    run.flashEnded = false;
    run.lastFlashSucceeded = false;
    run.lastOutcome = Outcome::None;
    const UpdateFlash facts = UpdateFlashNow();
    // A receiver waiting in boot mode takes its image whatever version the
    // page shows for it.
    const bool receiverFound
        = run.receiverBootPending
          || FindUpdateFirmware(kReceiverFirmware, VersionText(kReceiverFirmware), RepairReceiverKey,
                                uint8_t(g_UpdateCid), uint8_t(Config()->IntValue(DriveGroup, QStringLiteral("MID"))));
    if (!receiverFound && run.mouseBootPending == 1) {
        run.followUpRun = true;
        StartMouseRun();
    } else if (facts.receiverState != kRunFlashing && facts.mouseState != kRunFlashing && !run.mouseUpdating
               && !run.receiverNoUpdate) {
        ArmRun(kReceiverFirmware);
    } else if (run.receiverNoUpdate) {
        ContinueAfterRun(true);
    }
    EndChainIfIdle();
}

void UpdateRun::Continue()
{
    ContinueAfterRun(true);
    EndChainIfIdle();
}

// Chains the run that should follow: the mouse after a receiver run that
// flashed or had nothing to flash, the receiver after such a mouse run. At
// the end of a receiver run the receiver is not chained again: a run that
// found no receiver or several would otherwise start itself anew for ever.
void UpdateRun::ContinueAfterRun(bool receiverMayFollow)
{
    run.bootCounts.fill(0);
    const auto ranOrHadNothing = [](int state) { return state == kRunSucceeded || state == kRunNothingToFlash; };
    if (g_MouseUpdateFound && ranOrHadNothing(RunStateOf(kReceiverFirmware))) {
        run.followUpRun = true;
        StartMouseRun();
    }
    if (receiverMayFollow && g_ReceiverUpdateFound && ranOrHadNothing(RunStateOf(kMouseFirmware))) {
        run.followUpRun = true;
        StartReceiverRun();
    }
}

// The chain stops: a last flash that succeeded ends the record (unless the
// mouse image is still owed), and the run gets its outcome: the result the
// flashes showed, or the Upgrade's success, or why nothing was flashed.
void UpdateRun::EndChainIfIdle()
{
    if (run.mouseUpdating || run.receiverUpdating)
        return;
    if (run.lastFlashSucceeded) {
        FlashRecord::AfterSuccess(EngineRun(), UpdateFlashNow().target, true);
        RecordWritten();
    }
    if (m_state.stage != Stage::Flashing || m_state.kind != Kind::Update)
        return;
    Outcome shown = Outcome::None;
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        shown = shared->shownResult;
    }
    Outcome outcome = shown;
    if (outcome == Outcome::None) {
        if (run.lastFlashSucceeded) {
            outcome = Outcome::Succeeded;
            if (awaitingResult)
                PostMsg::GetInstance()->EmitProgress(0, kSucceeded);
        } else if (run.flashEnded) {
            outcome = Outcome::Failed;
        } else {
            outcome = run.lastOutcome == Outcome::None ? Outcome::Error : run.lastOutcome;
        }
    }
    awaitingResult = false;
    ChangeState([outcome](State &s) {
        s.stage = outcome == Outcome::Succeeded ? Stage::Succeeded : Stage::Failed;
        s.outcome = outcome;
        if (outcome == Outcome::Succeeded)
            s.progress = kFullBar;
    });
}

// ---- the update: the step machine ---------------------------------------------------------------

void UpdateRun::Tick(int target)
{
    RunStep(step, target, VersionText(target));
}

void UpdateRun::RunStep(Step current, int target, const QString &versionText)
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
        step = Step::AwaitResult;
        break;
    case Step::AwaitResult:
        step = RunStateOf(target) == kRunFlashing ? Step::AwaitResult : Step::End;
        break;
    case Step::End:
        EndRunStep(target);
        break;
    }
}

void UpdateRun::SearchStep(int target, const QString &versionText)
{
    g_UpdateCid = Config()->IntValue(QStringLiteral("Option"), QStringLiteral("CID"));
    const int modelId = ModelId();
    ChangeUpdateFlash([modelId](UpdateFlash &f) { f.mid = modelId; });
    const auto cid = uint8_t(g_UpdateCid);
    const auto mid = uint8_t(modelId);
    const int receiverClass = UpdateFlashNow().receiverClass;
    bool found = false;
    if (target == kMouseFirmware) {
        found = FindUpdateFirmware(kMouseFirmware, versionText, ModelKeyValue(QStringLiteral("MM")), cid, mid);
    } else {
        ReceiverPaths.clear();
        const QString key = ReceiverClass::ModelKey(receiverClass);
        const QString model = key.isEmpty() ? QString() : ModelKeyValue(key);
        // A 1 kHz receiver is searched even without a model name.
        if (!key.isEmpty() && (!model.isEmpty() || receiverClass == 1)) {
            found = FindUpdateFirmware(kReceiverFirmware, QString(), model, cid, mid);
            if (found && !g_UpdateFirmware.isEmpty())
                UsbUpgradeC_FindBootDevices(FirmwareImageData(g_UpdateFirmware.first()),
                                            &run.bootCounts[size_t(ReceiverClass::IndexOf(receiverClass))]);
        }
        const DeviceAllInfo current = g_CurrentDevice.Get();
        for (const DeviceAllInfo &entry : qAsConst(g_FoundDevices)) {
            if (entry.Wired)
                continue;
            if (current.Wired)
                ReceiverPaths.append(entry.Path);
            else if (entry.Path == current.Path)
                ReceiverPaths.append(current.Path);
        }
    }
    if (!found && receiverClass != 0)
        EndWithoutImage(target);
    else
        step = Step::CountAndStart;
}

void UpdateRun::CountAndStartStep(int target, const QString &versionText)
{
    int devices = CableEntries(g_FoundDevices) + run.mouseBootPending;
    if (target == kReceiverFirmware) {
        devices = int(ReceiverPaths.size());
        for (const int count : run.bootCounts)
            devices += count;
    }
    if (devices != 1) {
        SetRunStateOf(target, kRunIdle);
        RestoreEndOf(target);
        ReportDeviceCount(target, devices);
        step = Step::End;
        return;
    }
    const bool found = target == kMouseFirmware
                           ? FindUpdateFirmware(kMouseFirmware, versionText, ModelKeyValue(QStringLiteral("MM")),
                                                uint8_t(g_UpdateCid), uint8_t(ModelId()))
                           : FindReceiverImageForCount(versionText);
    if (!found || g_UpdateFirmware.isEmpty()) {
        EndWithoutImage(target);
        return;
    }
    StartFlash(target);
    step = Step::MarkFlashing;
}

// The kept image goes to the library. The record names what a repair must
// do should the program die during this flash, and the callbacks learn
// whether a flash of the run follows this one.
void UpdateRun::StartFlash(int target)
{
    const QByteArray &image = g_UpdateFirmware.first();
    const QString versionName = RegistryStore::MouseVerName(
        Config()->Value(QStringLiteral("Option"), QStringLiteral("CID")),
        Config()->Value(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), QStringLiteral("MID")));
    const UpdateFlash facts = UpdateFlashNow();
    const bool last = target == kMouseFirmware || (facts.stageCount == 1 && run.mouseBootPending == 0);
    ChangeUpdateFlash([&](UpdateFlash &f) {
        f.version = VersionOfImage(image);
        f.mouseVersionName = versionName;
        f.target = target;
    });
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->lastFlash = last;
    }
    FlashRecord::BeforeFlash(EngineRun(), target);
    RecordWritten();
    SetRunStateOf(target, kRunFlashing);
    const int stageIndex = facts.stageCount == 2 && target == kMouseFirmware ? 1 : 0;
    ChangeState([&](State &s) {
        s.target = target;
        s.stageIndex = stageIndex;
        s.stageCount = facts.stageCount;
    });
    UsbUpgrade_Start(FirmwareImageData(image),
                     target == kReceiverFirmware ? DongleUpgradeCallBack : MouseUpgradeCallBack, kUpgradeTimeout);
}

// The receiver's image for a run that counted one receiver: one waiting in
// boot mode takes its class's image whatever version; otherwise the
// receiver's own version (2, 4 and 8 kHz) or the label's decides.
bool UpdateRun::FindReceiverImageForCount(const QString &versionText)
{
    const auto cid = uint8_t(g_UpdateCid);
    const auto mid = uint8_t(ModelId());
    for (int index = 0; index < ReceiverClass::kClassCount; ++index) {
        if (run.bootCounts[size_t(index)] == 1)
            return FindUpdateFirmware(kReceiverFirmware, QString(),
                                      ModelKeyValue(ReceiverClass::ModelKey(ReceiverClass::kClasses[index])), cid, mid);
    }
    const int receiverClass = UpdateFlashNow().receiverClass;
    if (receiverClass == 2 || receiverClass == 4 || receiverClass == 8) {
        QString current;
        int version = 0;
        if (!ReceiverPaths.isEmpty()) {
            const QByteArray path = ReceiverPaths.first().toLocal8Bit();
            if (UsbFinderC_GetSlaveVersion(path.constData(), &version))
                current = FirmwareVersionText(uint32_t(version));
        }
        return FindUpdateFirmware(kReceiverFirmware, current, ModelKeyValue(ReceiverClass::ModelKey(receiverClass)),
                                  cid, mid);
    }
    return FindUpdateFirmware(kReceiverFirmware, versionText, ModelKeyValue(QStringLiteral("DM")), cid, mid);
}

// A run that did not find exactly one device: a direct run marks its row, a
// follow-up run says why in the notice.
void UpdateRun::ReportDeviceCount(int target, int count)
{
    Outcome outcome = Outcome::SameDevice;
    if (count == 0)
        outcome = target == kReceiverFirmware ? Outcome::NoDevice : Outcome::WiredMode;
    run.lastOutcome = outcome;
    if (run.followUpRun) {
        emit NoticeWanted(outcome);
        run.followUpRun = false;
    } else {
        ChangeState([target](State &s) { (target == kReceiverFirmware ? s.receiverMarker : s.mouseMarker) = true; });
    }
}

void UpdateRun::EndWithoutImage(int target)
{
    SetRunStateOf(target, kRunNothingToFlash);
    RestoreEndOf(target);
    (target == kReceiverFirmware ? run.receiverNoUpdate : run.mouseNoUpdate) = true;
    run.lastOutcome = Outcome::NothingNewer;
    ChangeState([target](State &s) { s.target = target; });
    step = Step::End;
}

void UpdateRun::EndRunStep(int target)
{
    (target == kReceiverFirmware ? run.receiverUpdating : run.mouseUpdating) = false;
    RestoreEndOf(target);
    const int runState = RunStateOf(target);
    if (runState == kRunSucceeded || runState == kRunFailed) {
        run.flashEnded = true;
        run.lastFlashSucceeded = runState == kRunSucceeded;
    }
    run.followUpRun = false;
    receiverTimer->stop();
    mouseTimer->stop();
    if (target == kReceiverFirmware) {
        if (run.mouseBootPending == 1) {
            run.followUpRun = true;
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
void UpdateRun::RestoreEndOf(int target)
{
    const bool receiver = target == kReceiverFirmware;
    g_LinkWatch = 1;
    const int runState = RunStateOf(target);
    if (runState == kRunNothingToFlash || runState == kRunSucceeded || runState == kRunFlashing)
        ChangeState([receiver](State &s) { (receiver ? s.receiverMarker : s.mouseMarker) = false; });
    if (runState == kRunSucceeded)
        (receiver ? g_ReceiverUpdateFound : g_MouseUpdateFound) = false;
    step = Step::End;
}
