#include "writers.h"

#include "connection.h"
#include "devicestate.h"
#include "discovery.h"
#include "globals.h"
#include "guithread.h"
#include "hidusb.h"
#include "postmsg.h"
#include "waits.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace {

// A change that waits for the dump of the connection `serial`.
struct HeldChange {
    uint64_t serial = 0;
    ImageChange change;
    WriteNotice notice = WriteNotice::Shown;
};

// Touched on the GUI thread only.
QList<HeldChange> &Held()
{
    static QList<HeldChange> held;
    return held;
}

bool ValidKey(int key)
{
    return key >= 0 && key < kKeyCount;
}

bool ValidLevel(int level)
{
    return level >= 0 && level < kDpiLevelSlots;
}

// A change may run long after its writer returned (held for a read, or sent
// again after a refusal), so it carries copies, never the caller's pointers.
template <typename T>
T Taken(const T &value)
{
    return value;
}

template <std::size_t Size>
std::array<uint8_t, Size> TakenBytes(const unsigned char *bytes)
{
    std::array<uint8_t, Size> copy;
    std::memcpy(copy.data(), bytes, Size);
    return copy;
}

bool DevicePresent()
{
    return CurrentDeviceAnswers();
}

bool PageFilling()
{
    return g_ButtonRefreshing.load() != 0 || g_SensorRefreshing.load() != 0;
}

void RaiseNotice(int kind)
{
    if (!PageFilling())
        PostMsg::GetInstance()->EmitMouseOffLineo(kind);
}

// Raised once the current event is done: a change made while a thread of the
// library waits for the GUI thread says nothing before that thread goes on.
void RaiseNoticeLater(int kind)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        RaiseNotice(kind);
        return;
    }
    QMetaObject::invokeMethod(app, [kind] { RaiseNotice(kind); }, Qt::QueuedConnection);
}

void TellKind(int kind, WriteNotice notice)
{
    if (notice == WriteNotice::Shown)
        RaiseNotice(kind);
    else if (notice == WriteNotice::Later)
        RaiseNoticeLater(kind);
}

void Tell(WriteResult result, WriteNotice notice)
{
    TellKind(NoticeKindOf(result), notice);
}

// A change that did not reach the mouse: the controls of its fields show the
// state's values again (the state did not change), and the user is told why.
// While a page fills itself it shows the state anyway, and nothing is said.
WriteResult Fail(WriteResult result, const ImageFields &fields, WriteNotice notice)
{
    if (notice == WriteNotice::Quiet || PageFilling())
        return result;
    DeviceState::Instance()->ShowAgain(fields);
    Tell(result, notice);
    return result;
}

bool SendImage(FlashDataMap image)
{
    return ProtocolDataUpdate(&image);
}

BeforeImageWrite &BeforeWriteHook()
{
    static BeforeImageWrite hook;
    return hook;
}

// The mouse's image `before` is about to become `after`: false when what it
// replaces could not be kept, and the write must not be sent.
bool BeforeWrite(const FlashDataMap &before, const FlashDataMap &after)
{
    return !BeforeWriteHook() || BeforeWriteHook()(before, after);
}

// The mouse is there, but nothing can be asked through the open handle: it
// died with a quick replug that the device list never saw. A small read
// tells a dead handle from a mouse that refused on a live one.
bool HandleDied()
{
    return DevicePresent() && !UsbServer_ReadBatteryLevel();
}

// Runs a call of the mouse that answers true when the mouse took it: Offline
// when the mouse is absent; a dead handle is opened anew and the call made
// once more; Refused when a live mouse said no.
WriteResult RunOnMouse(const std::function<bool()> &call)
{
    if (!DevicePresent())
        return WriteResult::Offline;
    if (call())
        return WriteResult::Done;
    if (!HandleDied())
        return WriteResult::Refused;
    if (OpenCurrentDevice() && call())
        return WriteResult::Done;
    return WriteResult::ConnectionLost;
}

// A receiver option the receiver did not take: its boxes show what the state
// has of the receiver again, and the user is told why.
WriteResult FailReceiver(WriteResult result, WriteNotice notice)
{
    if (notice == WriteNotice::Quiet)
        return result;
    DeviceState::Instance()->ShowReceiverAgain();
    TellKind(ReceiverNoticeKindOf(result), notice);
    return result;
}

// The open connection reaches `mouse`: the same model, by the same path, or
// the same mouse by its pairing address (followed from its receiver to its
// cable).
bool ReachesMouse(const DeviceAllInfo &mouse)
{
    const ConnectionSnapshot opened = OpenedConnection();
    if (!IsCurrentConnection(opened.serial))
        return false;
    const DeviceAllInfo &open = opened.device;
    if (open.Cid != mouse.Cid || open.Mid != mouse.Mid || open.DriveIndex != mouse.DriveIndex)
        return false;
    return open.Path == mouse.Path || (!mouse.Address.isEmpty() && open.Address == mouse.Address);
}

// ---- changes held for the dump ---------------------------------------------------

QTimer *PatienceTimer();

// The fields `changes` would set on the state's image.
ImageFields FieldsOf(const QList<HeldChange> &changes)
{
    const FlashDataMap before = ReadImage();
    FlashDataMap after = before;
    for (const HeldChange &held : changes)
        held.change(after);
    return ImageFields::Between(before, after);
}

bool AnyShown(const QList<HeldChange> &changes)
{
    return std::any_of(changes.cbegin(), changes.cend(),
                       [](const HeldChange &held) { return held.notice != WriteNotice::Quiet; });
}

// The held changes will not reach the mouse: they go, the controls show the
// state again, and the user is told once.
void DropHeld()
{
    if (Held().isEmpty())
        return;
    const QList<HeldChange> dropped = std::exchange(Held(), {});
    PatienceTimer()->stop();
    if (!AnyShown(dropped) || PageFilling())
        return;
    DeviceState::Instance()->ShowAgain(FieldsOf(dropped));
    RaiseNoticeLater(NoticeKindOf(WriteResult::Offline));
}

QTimer *PatienceTimer()
{
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] { DropHeld(); });
        return t;
    }();
    return timer;
}

// Asks the open connection for the whole image unless its read is under way.
// A connection that is no longer the current one (the device was selected
// again, or its handle died with a quick replug) is opened anew first. False
// when no read could be asked.
bool AskWholeRead()
{
    const ConnectionSnapshot opened = OpenedConnection();
    const bool current = IsCurrentConnection(opened.serial);
    if (current && WholeReadInFlight())
        return true;
    if (current && ReadWholeImage())
        return true;
    return OpenCurrentDevice() && ReadWholeImage();
}

void Keep(const ImageChange &change, WriteNotice notice)
{
    const uint64_t serial = OpenedConnection().serial;
    const bool staleHeld = std::any_of(Held().cbegin(), Held().cend(),
                                       [serial](const HeldChange &held) { return held.serial != serial; });
    if (staleHeld)
        DropHeld();
    Held().append(HeldChange{serial, change, notice});
    PatienceTimer()->start(Waits::Scaled(kWholeReadPatienceMs));
}

// Not yet read: the change waits for the whole read it asks for.
WriteResult Hold(const ImageChange &change, WriteNotice notice)
{
    AskWholeRead();
    Keep(change, notice);
    return WriteResult::NotYetRead;
}

// The common path of every writer: online test, then hold, or send and hand
// to the state what the mouse took. A dead handle is opened anew and the
// change waits for its read; the connection counts as lost only when that
// cannot be done.
WriteResult WriteImage(const ImageChange &change, WriteNotice notice = WriteNotice::Shown)
{
    const FlashDataMap before = ReadImage();
    FlashDataMap after = before;
    change(after);
    const ImageFields fields = ImageFields::Between(before, after);
    if (!DevicePresent())
        return Fail(WriteResult::Offline, fields, notice);
    if (!ImageIsDevicesOwn())
        return Hold(change, notice);
    if (!BeforeWrite(before, after)) {
        if (notice != WriteNotice::Quiet && !PageFilling())
            DeviceState::Instance()->ShowAgain(fields);
        return WriteResult::Refused;
    }
    if (SendImage(after)) {
        DeviceState::Instance()->TakeWritten(after);
        return WriteResult::Done;
    }
    if (!HandleDied())
        return Fail(WriteResult::Refused, fields, notice);
    if (!AskWholeRead())
        return Fail(WriteResult::ConnectionLost, fields, notice);
    Keep(change, notice);
    return WriteResult::NotYetRead;
}

WriteResult WriteByte(uint8_t FlashDataMap::*field, int value)
{
    return WriteImage([field, value](FlashDataMap &image) { image.*field = uint8_t(value); });
}

// The profile report asked with the dump may come before it, while the
// state still holds an earlier image: then it names no profile of this one,
// and the mouse is asked again.
void TakeDumpAndProfile(uint64_t serial, const FlashDataMap &image)
{
    if (DeviceState::Instance()->TakeDump(serial, image))
        UsbServer_ReadConfig();
}

// On the GUI thread: the dump of `serial` goes back to the mouse once, with
// the changes held for it applied, and becomes the state's image as the mouse
// then holds it.
void AdoptDumpHere(uint64_t serial, const FlashDataMap &dump)
{
    if (!IsCurrentConnection(serial))
        return;
    QList<HeldChange> mine;
    bool tellStale = false;
    for (const HeldChange &held : qAsConst(Held())) {
        if (held.serial == serial)
            mine.append(held);
        else
            tellStale = tellStale || held.notice == WriteNotice::Shown;
    }
    Held().clear();
    PatienceTimer()->stop();
    if (tellStale)
        RaiseNoticeLater(NoticeKindOf(WriteResult::Offline));
    if (mine.isEmpty()) {
        // The write-back the mouse expects; nothing of the user's rides on it.
        SendImage(dump);
        TakeDumpAndProfile(serial, dump);
        return;
    }
    FlashDataMap changed = dump;
    for (const HeldChange &held : qAsConst(mine))
        held.change(changed);
    const bool present = DevicePresent();
    // Not kept: the hook told why the changes were not sent.
    const bool kept = !present || BeforeWrite(dump, changed);
    const bool sent = present && kept && SendImage(changed);
    TakeDumpAndProfile(serial, sent ? changed : dump);
    // Not taken: the pages show the dump, and the user is told why.
    if (!sent && kept && AnyShown(mine))
        RaiseNoticeLater(NoticeKindOf(present ? WriteResult::Refused : WriteResult::Offline));
}

}  // namespace

WriteResult WriteReportRate(int code) { return WriteByte(&FlashDataMap::ReportRate, code); }
WriteResult WriteDpiLevelCount(int count) { return WriteByte(&FlashDataMap::DpiLevelCount, count); }
WriteResult WriteDpiLevel(int level) { return WriteByte(&FlashDataMap::DpiLevel, level); }
WriteResult WriteByte3(int value) { return WriteByte(&FlashDataMap::Byte3, value); }
WriteResult WriteByte4(int value) { return WriteByte(&FlashDataMap::Byte4, value); }
WriteResult WriteLod(int code) { return WriteByte(&FlashDataMap::Lod, code); }
WriteResult WriteDebounceTime(int ms) { return WriteByte(&FlashDataMap::DebounceTime, ms); }
WriteResult WriteMotionSync(int on) { return WriteByte(&FlashDataMap::MotionSync, on); }
WriteResult WriteStopCloseTime(int code) { return WriteByte(&FlashDataMap::StopCloseTime, code); }
WriteResult WriteStraightLine(int on) { return WriteByte(&FlashDataMap::StraightLine, on); }
WriteResult WriteRippeControl(int on) { return WriteByte(&FlashDataMap::RippeControl, on); }
WriteResult WriteMoveLightOff(int on) { return WriteByte(&FlashDataMap::MoveLightOff, on); }
WriteResult WritePerformance(int on) { return WriteByte(&FlashDataMap::Performance, on); }
WriteResult WritePerformanceOpen(int code) { return WriteByte(&FlashDataMap::PerformanceOpen, code); }
WriteResult WriteSensorMode(int mode) { return WriteByte(&FlashDataMap::SensorMode, mode); }
WriteResult WriteDpiLedBrightness(int code) { return WriteByte(&FlashDataMap::DpiLedBrightness, code); }
WriteResult WriteDpiLedSpeed(int speed) { return WriteByte(&FlashDataMap::DpiLedSpeed, speed); }
WriteResult WriteLightSpeed(int value) { return WriteByte(&FlashDataMap::LightSpeed, value); }
WriteResult WriteLightBrightness(int value) { return WriteByte(&FlashDataMap::LightBrightness, value); }

WriteResult WriteDpiLevelValue(int level, int x, int y, int flags)
{
    if (!ValidLevel(level))
        return WriteResult::Refused;
    return WriteImage([=](FlashDataMap &image) {
        DpiLevelRecord &record = image.DpiLevels[level];
        record.DpiX = uint8_t(x);
        record.DpiY = uint8_t(y);
        record.DpiFlags = uint8_t(flags);
    });
}

WriteResult WriteDpiLevelColor(int level, int r, int g, int b)
{
    if (!ValidLevel(level))
        return WriteResult::Refused;
    return WriteImage([=](FlashDataMap &image) {
        DpiLevelRecord &record = image.DpiLevels[level];
        record.Red = uint8_t(r);
        record.Green = uint8_t(g);
        record.Blue = uint8_t(b);
    });
}

WriteResult WriteDpiLevelSwap(const DpiLevelRecord *recA, const DpiLevelRecord *recB, int slotB, int slotA, int level)
{
    if (!recA || !recB || !ValidLevel(slotA) || !ValidLevel(slotB) || !ValidLevel(level))
        return WriteResult::Refused;
    const DpiLevelRecord a = Taken(*recA);
    const DpiLevelRecord b = Taken(*recB);
    return WriteImage([=](FlashDataMap &image) {
        image.DpiLevels[slotA] = a;
        image.DpiLevels[slotB] = b;
        image.DpiLevel = uint8_t(level);
        image.DpiLevelCount = uint8_t(level + 1);
    });
}

WriteResult WriteDpiLevelCountChange(int count, int current)
{
    if (count < 1 || count > kDpiLevelSlots)
        return WriteResult::Refused;
    const int last = count - 1;
    const bool moves = current >= count;
    const bool trades = moves && ValidLevel(current);
    return WriteImage([=](FlashDataMap &image) {
        if (trades)
            std::swap(image.DpiLevels[current], image.DpiLevels[last]);
        if (moves)
            image.DpiLevel = uint8_t(last);
        image.DpiLevelCount = uint8_t(count);
    });
}

WriteResult WriteDpiLedMode(int mode)
{
    return WriteImage([mode](FlashDataMap &image) {
        const uint8_t code = uint8_t(mode);
        image.DpiLedOn = code != 0 ? 1 : 0;
        if (code != 0)
            image.DpiLedMode = code;
    });
}

WriteResult WriteLightMode(int mode)
{
    return WriteImage([mode](FlashDataMap &image) {
        const uint8_t code = uint8_t(mode);
        image.LightOn = code != 0 ? 1 : 0;
        if (code != 0)
            image.LightMode = code;
    });
}

WriteResult WriteLightColor(int r, int g, int b)
{
    return WriteImage([=](FlashDataMap &image) {
        image.LightRed = uint8_t(r);
        image.LightGreen = uint8_t(g);
        image.LightBlue = uint8_t(b);
    });
}

WriteResult WriteKeyFunction(int key, int type, int p1, int p2)
{
    if (!ValidKey(key))
        return WriteResult::Refused;
    return WriteImage([=](FlashDataMap &image) {
        image.Keys[key] = KeyEntry{uint8_t(type), uint8_t(p1), uint8_t(p2)};
    });
}

WriteResult WriteKeySequence(int key, const KeyEntry *entry, const unsigned char *record)
{
    if (!ValidKey(key) || !entry || !record)
        return WriteResult::Refused;
    const KeyEntry keyEntry = Taken(*entry);
    const auto bytes = TakenBytes<kKeySequenceSize>(record);
    return WriteImage([=](FlashDataMap &image) {
        std::memcpy(image.KeySequences[key], bytes.data(), bytes.size());
        image.Keys[key] = keyEntry;
    });
}

WriteResult WriteKeyMacro(int key, const KeyEntry *entry, const unsigned char *record)
{
    if (!ValidKey(key) || !entry || !record)
        return WriteResult::Refused;
    const KeyEntry keyEntry = Taken(*entry);
    const auto bytes = TakenBytes<kMacroRecordSize>(record);
    return WriteImage([=](FlashDataMap &image) {
        std::memcpy(image.Macros[key], bytes.data(), bytes.size());
        image.Keys[key] = keyEntry;
    });
}

bool CheckDeviceOnline()
{
    if (DevicePresent())
        return true;
    RaiseNotice(NoticeKindOf(WriteResult::Offline));
    return false;
}

void SetBeforeImageWrite(BeforeImageWrite hook)
{
    BeforeWriteHook() = std::move(hook);
}

WriteResult WriteImageChange(const ImageChange &change, WriteNotice notice)
{
    return WriteImage(change, notice);
}

WriteResult WriteWholeImage(const FlashDataMap &image)
{
    return WriteImage([image](FlashDataMap &target) {
        FlashDataMap whole = image;
        KeepDeviceOwnedBytes(whole, target);
        target = whole;
    });
}

WriteResult WriteWholeImageFor(const FlashDataMap &image, const DeviceAllInfo &mouse)
{
    if (!ReachesMouse(mouse))
        return Fail(WriteResult::ConnectionLost, ImageFields(), WriteNotice::Shown);
    return WriteWholeImage(image);
}

WriteResult WriteFlashDataMap()
{
    return WriteImage([](FlashDataMap &) {});
}

WriteResult SwitchProfile(int index, const std::function<void()> &showMouseProfile)
{
    const auto profile = static_cast<unsigned char>(index & 0xFF);
    const WriteResult result = RunOnMouse([profile] { return UsbServer_SetCurrentConfig(profile); });
    if (result != WriteResult::Done) {
        showMouseProfile();
        Tell(result, WriteNotice::Shown);
        return result;
    }
    // The image still holds the old profile, which the next single-field
    // write would copy into the new one: writes are held until the new
    // profile's read, which also fills the pages.
    ForgetProfileImage();
    ReadWholeImage();
    return WriteResult::Done;
}

WriteResult WriteFactoryReset()
{
    if (!DevicePresent()) {
        Tell(WriteResult::Offline, WriteNotice::Shown);
        return WriteResult::Offline;
    }
    // The image goes once more before the reset, as the mouse expects; only
    // the mouse's own image of the profile it has now. While that profile is
    // still being read the state holds another profile's settings, which
    // would land in this one if the reset were refused.
    if (ImageIsDevicesOwn())
        SendImage(ReadImage());
    const WriteResult result = RunOnMouse([] { return UsbServer_SetClearSetting(); });
    if (result != WriteResult::Done) {
        Tell(result, WriteNotice::Shown);
        return result;
    }
    // Changes held for the read were made before the reset; the read the
    // reset brings holds the factory settings, and they stay so.
    Held().clear();
    PatienceTimer()->stop();
    return result;
}

bool HasReceiver(const DeviceAllInfo &device)
{
    return !device.Wired;
}

WriteResult WriteLongRange(bool on)
{
    if (!HasReceiver(g_CurrentDevice.Get())) {
        DeviceState::Instance()->ShowReceiverAgain();
        return WriteResult::Refused;
    }
    if (!DevicePresent())
        return FailReceiver(WriteResult::Offline, WriteNotice::Shown);
    return SetLongRangeOf(g_CurrentPath, on, WriteNotice::Shown);
}

WriteResult WriteReceiverLed(int mode)
{
    if (!HasReceiver(g_CurrentDevice.Get())) {
        DeviceState::Instance()->ShowReceiverAgain();
        return WriteResult::Refused;
    }
    if (!DevicePresent())
        return FailReceiver(WriteResult::Offline, WriteNotice::Shown);
    return SetReceiverLedOf(g_CurrentPath, mode, WriteNotice::Shown);
}

WriteResult SetLongRangeOf(const char *path, bool on, WriteNotice notice)
{
    if (!UsbFinderC_SetLongRangeMode(path, on))
        return FailReceiver(WriteResult::Refused, notice);
    DeviceState::Instance()->TakeLongRangeWritten(on);
    return WriteResult::Done;
}

WriteResult SetReceiverLedOf(const char *path, int mode, WriteNotice notice)
{
    DongleRGB record = ReadDongleRgb();
    record.Mode = uint8_t(mode);
    if (!UsbFinderC_Set4KDongleRGB(path, &record))
        return FailReceiver(WriteResult::Refused, notice);
    DeviceState::Instance()->TakeReceiverLedWritten(record);
    return WriteResult::Done;
}

void TellReceiverFailure(WriteResult result, WriteNotice notice)
{
    if (WriteFailed(result))
        FailReceiver(result, notice);
}

bool WriteFailed(WriteResult result)
{
    return result == WriteResult::Offline || result == WriteResult::Refused || result == WriteResult::ConnectionLost;
}

int ReceiverNoticeKindOf(WriteResult result)
{
    return result == WriteResult::Refused ? kNoticeReceiverRefused : NoticeKindOf(result);
}

int NoticeKindOf(WriteResult result)
{
    switch (result) {
    case WriteResult::Refused:
        return kNoticeRefused;
    case WriteResult::ConnectionLost:
        return kNoticeLost;
    default:
        return kNoticeOffline;
    }
}

void AdoptDump(uint64_t serial, const FlashDataMap &dump)
{
    RunOnGuiThread([serial, &dump] { AdoptDumpHere(serial, dump); });
}

void SendImageBack(uint64_t serial)
{
    if (!IsCurrentConnection(serial) || !ImageIsDevicesOwn())
        return;
    SendImage(ReadImage());
}

void EndOfWholeRead()
{
    RunOnGuiThread([] { DropHeld(); });
}

void ForgetHeldChanges()
{
    RunOnGuiThread([] {
        Held().clear();
        if (QCoreApplication::instance())
            PatienceTimer()->stop();
    });
}

int HeldChangeCount()
{
    return Held().size();
}
