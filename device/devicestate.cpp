/*
 * Holds the state of the current device behind one mutex, m_lock: the device record, the settings
 * image with its origin and serial, and the battery, receiver and profile state. It also holds the
 * sensor model, the device lists and the cache names. Report handlers call the Take methods; those
 * given a serial first drop reports from a connection that is no longer current. Each Take method
 * changes state under the lock, emits the state's own signals after releasing it, and then
 * forwards to the PostMsg hub. ImageFields is a per-byte mask over the image that names what a
 * change touched. The file also builds the default image and defines the g_ accessors, which route
 * global-style reads and writes to the state.
 */
#include "devicestate.h"

#include "configini.h"
#include "connection.h"
#include "discovery.h"
#include "dpilevelsmodel.h"
#include "firmwareimages.h"
#include "globals.h"
#include "postmsg.h"
#include "receiverclass.h"
#include "sensorcoding.h"
#include "sensordescription.h"
#include "sensormodel.h"
#include "sleeptime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The receiver-light record that the library reads and fills through a
// pointer; it exists from before main, like the buffer it stands for.
DongleRGB &ReceiverLedStorage()
{
    // A function-local static, built on first use; g_DongleRgb takes its address during static
    // initialisation, and Receiver() copies it into the state it returns.
    static DongleRGB record{};
    return record;
}

// The defaults the pages' resets show.
constexpr uint8_t kDefaultLevelCount = DpiLevelsModel::kResetLevelCount;
constexpr uint8_t kDefaultDebounceMs = 8;
constexpr uint8_t kDefaultLod = 1;
constexpr uint8_t kDefaultPerformanceTime = 6;
constexpr uint8_t kDefaultEffectSpeed = 3;
constexpr uint8_t kDefaultEffectBrightness = 128;  // step 5
constexpr uint8_t kDefaultLightMode = 1;
constexpr uint8_t kDefaultLightBrightness = 9;  // step 10
constexpr uint8_t kDefaultLightSpeed = 7;       // step 8
// The six rows: left, right, middle, back, forward, DPI cycle.
constexpr KeyEntry kDefaultKeys[] = {{1, 0x01, 0}, {1, 0x02, 0}, {1, 0x04, 0}, {1, 0x08, 0}, {1, 0x10, 0}, {2, 1, 0}};

// Report-rate codes of the defaults by link type.
uint8_t DefaultRateCode(int linkType)
{
    // Link type 1 gives 0x20, types 3 and 5 give 0x40, and any other type, for example 0, gives
    // code 1.
    switch (linkType) {
    case 1:
        return 0x20;  // 4000 Hz
    case 3:
    case 5:
        return 0x40;  // 8000 Hz
    default:
        return 1;  // 1000 Hz
    }
}

// The levels the sensor page's reset shows (dpilevelsmodel.h), coded into
// the image: the model's colours and values, the first level at the reset's
// value.
void DefaultLevels(const QString &group, FlashDataMap &image)
{
    const DpiLevelsModel::Defaults defaults = DpiLevelsModel::DefaultsOf(group);
    const DpiCodingModel coding = DpiCodingModel::Current();
    for (int level = 0; level < kDpiLevelSlots; ++level) {
        DpiLevelRecord &record = image.DpiLevels[level];
        // A level without a default colour keeps the colour bytes the image already has; from
        // DefaultImageOf, those are zero.
        if (const std::optional<QColor> &color = defaults.colors[level]) {
            record.Red = uint8_t(color->red());
            record.Green = uint8_t(color->green());
            record.Blue = uint8_t(color->blue());
        }
        // Without a values list, only level 0 is given a DPI; the other levels keep their zeroed
        // DPI bytes.
        if (!defaults.values && level > 0)
            continue;
        // Level 0 always takes ResetValue, even when the model's list holds another first value.
        const int value = level == 0 ? DpiLevelsModel::ResetValue() : (*defaults.values)[level];
        // Coded with the coding model current at the time of the call, so the bytes follow the
        // sensor that model describes.
        const DpiLevelCode code = EncodeDpi(coding, value);
        record.DpiX = code.X;
        record.DpiY = code.X;
        record.DpiFlags = code.Flags;
    }
}

}  // namespace

// ---- ImageFields -----------------------------------------------------------------------

ImageFields ImageFields::All()
{
    ImageFields fields;
    // Every one of the 10,428 bits is set, so every key and level test on this mask is true.
    fields.m_bytes = QBitArray(kFlashDataMapSize, true);
    return fields;
}

ImageFields ImageFields::Bytes(std::size_t offset, std::size_t size)
{
    ImageFields fields;
    fields.m_bytes = QBitArray(kFlashDataMapSize, false);
    // Clipped at the image's end: offset 10,420 with size 16 sets bits 10,420 to 10,427 only.
    for (std::size_t i = offset; i < offset + size && i < std::size_t(kFlashDataMapSize); ++i)
        fields.m_bytes.setBit(int(i));
    return fields;
}

ImageFields ImageFields::Between(const FlashDataMap &before, const FlashDataMap &after)
{
    const auto *a = reinterpret_cast<const uint8_t *>(&before);
    const auto *b = reinterpret_cast<const uint8_t *>(&after);
    ImageFields fields;
    for (int i = 0; i < kFlashDataMapSize; ++i) {
        if (a[i] == b[i])
            continue;
        // The array is allocated only at the first differing byte, so identical images give an
        // empty mask and IsEmpty is true.
        if (fields.m_bytes.isEmpty())
            fields.m_bytes = QBitArray(kFlashDataMapSize, false);
        fields.m_bytes.setBit(i);
    }
    return fields;
}

bool ImageFields::IsEmpty() const
{
    // An unallocated array and an allocated array with no bits set both count as empty.
    return m_bytes.isEmpty() || m_bytes.count(true) == 0;
}

bool ImageFields::Touches(std::size_t offset, std::size_t size) const
{
    if (m_bytes.isEmpty())
        return false;
    for (std::size_t i = offset; i < offset + size && i < std::size_t(kFlashDataMapSize); ++i) {
        if (m_bytes.testBit(int(i)))
            return true;
    }
    return false;
}

bool ImageFields::TouchesKey(int key) const
{
    if (key < 0 || key >= kKeyCount)
        return false;
    // A key's row spans three regions, each indexed by the key: its entry in Keys, its sequence in
    // KeySequences and its record in Macros. A change to any one of them touches the key.
    return Touches(offsetof(FlashDataMap, Keys) + sizeof(KeyEntry) * std::size_t(key), sizeof(KeyEntry))
           || Touches(offsetof(FlashDataMap, KeySequences) + std::size_t(kKeySequenceSize) * std::size_t(key),
                      kKeySequenceSize)
           || Touches(offsetof(FlashDataMap, Macros) + std::size_t(kMacroRecordSize) * std::size_t(key),
                      kMacroRecordSize);
}

bool ImageFields::TouchesLevel(int level) const
{
    // Out-of-range levels touch nothing, so they report false.
    if (level < 0 || level >= kDpiLevelSlots)
        return false;
    return Touches(offsetof(FlashDataMap, DpiLevels) + sizeof(DpiLevelRecord) * std::size_t(level),
                   sizeof(DpiLevelRecord));
}

ImageFields &ImageFields::operator|=(const ImageFields &other)
{
    if (other.m_bytes.isEmpty())
        return *this;
    // An empty mask takes a copy of the other mask instead of being ORed with it, which yields a
    // full-size mask.
    if (m_bytes.isEmpty())
        m_bytes = other.m_bytes;
    else
        m_bytes |= other.m_bytes;
    return *this;
}

bool ImageFields::operator==(const ImageFields &other) const
{
    // With an empty side, two masks are equal only when both are empty, whatever their array sizes
    // are.
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() == other.IsEmpty();
    return m_bytes == other.m_bytes;
}

// ---- the state ---------------------------------------------------------------------------

DeviceState *DeviceState::Instance()
{
    // Kept for the whole run, like the signal hub.
    static DeviceState *state = new DeviceState;
    return state;
}

DeviceState::DeviceState()
{
    // Registered so that these types can travel through queued signal connections.
    qRegisterMetaType<ImageFields>("ImageFields");
    qRegisterMetaType<DeviceState::Change>("DeviceState::Change");
    qRegisterMetaType<DeviceState::DeviceList>("DeviceState::DeviceList");
}

bool SensorModelState::operator==(const SensorModelState &other) const
{
    // SensorSupport is compared through these six fields only.
    const auto supportOf = [](const SensorSupport &s) {
        return QStringList{s.ModeSel, s.LodCal, s.Ripple, s.FixLine, s.MotionSync, s.MousepadCal};
    };
    return name == other.name && supportOf(support) == supportOf(other.support) && defineNames == other.defineNames
           && defineValues == other.defineValues && rangeMode == other.rangeMode && rangeCount == other.rangeCount
           && rangeMinList == other.rangeMinList && rangeMaxList == other.rangeMaxList
           && std::equal(std::begin(rangeTexts), std::end(rangeTexts), std::begin(other.rangeTexts));
}

SensorModelState DeviceState::SensorModel()
{
    // DescribeOnce runs before the lock is taken, because it locks m_lock itself and std::mutex is
    // not recursive.
    DescribeOnce();
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sensor;
}

void DeviceState::ChangeSensorModel(const std::function<void(SensorModelState &)> &change)
{
    DescribeOnce();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A copy from before the change lets equality decide whether to emit; the signal is sent
        // after the lock is released.
        const SensorModelState before = m_sensor;
        change(m_sensor);
        changed = m_sensor != before;
    }
    if (changed)
        emit SensorModelChanged();
}

DeviceState::DeviceListMember DeviceState::MemberOf(DeviceList list)
{
    // Found and Page map to their own members; PageCopy, and any other value, falls through to the
    // copy list.
    switch (list) {
    case DeviceList::Found:
        return &DeviceState::m_foundDevices;
    case DeviceList::Page:
        return &DeviceState::m_pageDevices;
    case DeviceList::PageCopy:
        break;
    }
    return &DeviceState::m_pageDevicesCopy;
}

QList<DeviceAllInfo> DeviceState::Devices(DeviceList list) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return this->*MemberOf(list);
}

void DeviceState::UpdateDevices(DeviceList list, const std::function<void(QList<DeviceAllInfo> &)> &change)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        change(this->*MemberOf(list));
    }
    // Emitted after every update, even when the change left the list as it was.
    emit DeviceListChanged(list);
}

QString DeviceState::LoadCacheName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_loadCacheName;
}

QString DeviceState::SaveCacheName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_saveCacheName;
}

void DeviceState::SetLoadCacheName(const QString &name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_loadCacheName = name;
}

void DeviceState::SetSaveCacheName(const QString &name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_saveCacheName = name;
}

FlashDataMap DeviceState::Image() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_image;
}

DeviceState::Whole DeviceState::LastWhole() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastWhole;
}

DeviceState::Origin DeviceState::ImageOrigin() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_origin;
}

uint64_t DeviceState::ImageSerial() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_imageSerial;
}

DeviceAllInfo DeviceState::Device() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_device;
}

BatteryState DeviceState::Battery() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_battery;
}

ReceiverState DeviceState::Receiver() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    ReceiverState receiver = m_receiver;
    // The LED record lives outside m_receiver, so it is merged into the copy here.
    receiver.led = ReceiverLedStorage();
    return receiver;
}

ProfileState DeviceState::Profiles() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_profiles;
}

bool DeviceState::VersionsDiffer(const DeviceAllInfo &a, const DeviceAllInfo &b)
{
    // Only the USB and firmware versions count; other changed fields do not raise VersionsChanged.
    return a.UsbVersion != b.UsbVersion || a.FirmwareVersion != b.FirmwareVersion;
}

void DeviceState::SetDevice(const DeviceAllInfo &device)
{
    UpdateDevice([&device](DeviceAllInfo &current) { current = device; });
}

void DeviceState::UpdateDevice(const std::function<void(DeviceAllInfo &)> &change)
{
    DeviceAllInfo before;
    DeviceAllInfo after;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        before = m_device;
        change(m_device);
        after = m_device;
    }
    // FollowModelOf runs outside the lock because it takes m_lock itself.
    FollowModelOf(after);
    if (VersionsDiffer(before, after))
        emit VersionsChanged();
}

void DeviceState::SetUpdatesFound(bool mouse, bool receiver)
{
    // Both flags are exchanged before deciding, so both are stored and at most one signal goes
    // out.
    const bool changed = m_mouseUpdate.exchange(mouse) != mouse;
    if ((m_receiverUpdate.exchange(receiver) != receiver) || changed)
        emit VersionsChanged();
}

void DeviceState::SetMouseUpdateFound(bool found)
{
    if (m_mouseUpdate.exchange(found) != found)
        emit VersionsChanged();
}

void DeviceState::SetReceiverUpdateFound(bool found)
{
    if (m_receiverUpdate.exchange(found) != found)
        emit VersionsChanged();
}

bool DeviceState::Stale(uint64_t serial) const
{
    return !IsCurrentConnection(serial);
}

// The model's name and DPI ranges, read again with every whole image, so a
// page that is built later finds the model of the image it shows.
void DeviceState::ReadSensorModel()
{
    // The group is looked up from a copy of the device record; ChangeSensorModel emits only when
    // the model actually differs.
    const ModelSensorKeys keys = ReadModelSensorKeys(ConfigIni::DriveGroup(Device().DriveIndex));
    ChangeSensorModel([&keys](SensorModelState &model) { keys.ApplyTo(model); });
}

// The whole description of the current device's model, before any page
// shows it: the model's keys and the sensor description file's support lists
// and DPI defines. Kept only while the device is still of that model (a
// record of another model, changed meanwhile on another thread, reads its own).
void DeviceState::ReadSensorDescription()
{
    // The drive is noted, and the files are read without the lock. The drive is checked again
    // under the lock, so a description read for a record that has since changed model is dropped.
    const int drive = Device().DriveIndex;
    const ModelSensorKeys keys = ReadModelSensorKeys(ConfigIni::DriveGroup(drive));
    const SensorDescription file = ReadInstalledSensorDescription();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_device.DriveIndex != drive)
            return;
        const SensorModelState before = m_sensor;
        keys.ApplyTo(m_sensor);
        ApplySensorFile(file, m_sensor);
        // Records the drive that was described, so FollowModelOf and DescribeOnce skip a second
        // read for the same model.
        m_describedDrive = drive;
        changed = m_sensor != before;
    }
    if (changed)
        emit SensorModelChanged();
}

// A record of another model than the one described brings its description.
void DeviceState::FollowModelOf(const DeviceAllInfo &device)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A record of the already described drive needs nothing; the reread happens outside the
        // lock, since it locks again.
        if (device.DriveIndex == m_describedDrive)
            return;
    }
    ReadSensorDescription();
}

// Before any device was opened the description is that of the record as it is.
void DeviceState::DescribeOnce()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A negative m_describedDrive means nothing has been described yet.
        if (m_describedDrive >= 0)
            return;
    }
    ReadSensorDescription();
}

void DeviceState::SetImage(const FlashDataMap &image, Origin origin, uint64_t serial)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Image, origin and serial are set together under the lock, so origin and serial always
    // describe the image they came with.
    m_image = image;
    m_origin = origin;
    m_imageSerial = serial;
}

void DeviceState::Open(const DeviceAllInfo &device)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The per-device facts of the previous device are reset together, before any signal can
        // show them.
        m_device = device;
        m_battery = BatteryState();
        m_receiver = ReceiverState();
        m_profiles = ProfileState();
        m_lastWhole = Whole::None;
    }
    // The description is read before the default image is built and before any signal, so slots
    // see the new device's model.
    ReadSensorDescription();
    // Serial 0 with NeverRead: ImageIsDevicesOwn stays false until a dump of this connection
    // arrives.
    SetImage(DefaultImageOf(device), Origin::NeverRead, 0);
    emit DeviceOpened();
    emit VersionsChanged();
    emit BatteryChanged();
    emit ReceiverChanged();
    emit ProfilesChanged();
}

// The hub's signals of a whole image, in the order the device's reports
// brought them.
void DeviceState::AnnounceWholeImage(Change change)
{
    FlashDataMap image;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        image = m_image;
        // Read and HandedOver map to themselves; every other change, Written and Reported
        // included, is recorded as Defaults.
        m_lastWhole = change == Change::Read ? Whole::Read
                      : change == Change::HandedOver ? Whole::HandedOver : Whole::Defaults;
        // The receiver's blocks follow the model and the link again.
        m_receiver.ledAnnounced = false;
        m_receiver.longRangeAnnounced = false;
    }
    // The state's own signal goes first, with every field; the hub's page signals follow in the
    // order of the switch below.
    emit ImageChanged(ImageFields::All(), change);
    PostMsg *hub = PostMsg::GetInstance();
    switch (change) {
    // A read dump refreshes the button, light and sensor pages, then EmitForm; a handover uses the
    // A, B and C variants and EmitFormB; defaults only emit EmitFormReset.
    case Change::Read:
        hub->EmitUpDataLightUIButton(image);
        hub->EmitUpDataLightLight(image);
        hub->EmitUpDataLightSensor(image);
        hub->EmitForm();
        break;
    case Change::HandedOver:
        hub->EmitUpDataLightUIA(image);
        hub->EmitUpDataSensorUIB(image);
        hub->EmitUpDataButtonUIC(image);
        hub->EmitFormB();
        break;
    case Change::Defaults:
        hub->EmitFormReset();
        break;
    case Change::Written:
    case Change::Reported:
        break;
    }
}

bool DeviceState::TakeDump(uint64_t serial, const FlashDataMap &image)
{
    // A dump from an earlier connection changes nothing and returns false.
    if (Stale(serial))
        return false;
    SetImage(image, Origin::Device, serial);
    bool reportBefore = false;
    {
        // A report asked before this dump may name the profile of another one.
        std::lock_guard<std::mutex> lock(m_lock);
        m_profiles.imageSerial = 0;
        // True when a profile report of this same connection arrived before this dump, so the
        // caller knows the report describes an earlier image.
        reportBefore = m_profiles.known && m_profileReportSerial == serial;
    }
    // The model is read before the announcement, so the pages that react see the model of this
    // dump.
    ReadSensorModel();
    // The wait popup now waits for both pages to show this image.
    g_SensorFilled = 0;
    g_ButtonFilled = 0;
    AnnounceWholeImage(Change::Read);
    return reportBefore;
}

void DeviceState::TakeCache(const FlashDataMap &image)
{
    // Cache images carry serial 0, so they never count as the mouse's own.
    SetImage(image, Origin::Cache, 0);
    ReadSensorModel();
    AnnounceWholeImage(Change::Read);
}

void DeviceState::TakeDefaults()
{
    ReadSensorModel();
    // The default image is built from a fresh copy of the device record and announced as Defaults.
    SetImage(DefaultImageOf(Device()), Origin::NeverRead, 0);
    AnnounceWholeImage(Change::Defaults);
}

void DeviceState::TakeImported(const FlashDataMap &image)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the image is replaced; origin and serial stay as they were.
        m_image = image;
    }
    ReadSensorModel();
    AnnounceWholeImage(Change::HandedOver);
}

void DeviceState::TakeCacheFallback(const FlashDataMap &image)
{
    // The same as TakeCache, but announced as a handover, so the pages take the A, B and C
    // signals.
    SetImage(image, Origin::Cache, 0);
    ReadSensorModel();
    AnnounceWholeImage(Change::HandedOver);
}

void DeviceState::TakeWritten(const FlashDataMap &image)
{
    FlashDataMap before;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        before = m_image;
        m_image = image;
    }
    // Only the bytes that differ are signalled; writing an identical image emits nothing.
    const ImageFields fields = ImageFields::Between(before, image);
    if (!fields.IsEmpty())
        emit ImageChanged(fields, Change::Written);
}

void DeviceState::StoreQuietly(const FlashDataMap &image)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_image = image;
    // A stored image no longer counts as never read; any other origin, and the serial, stay as
    // they are.
    if (m_origin == Origin::NeverRead)
        m_origin = Origin::Cache;
}

void DeviceState::TakeReportRate(uint64_t serial, uint8_t code)
{
    if (Stale(serial))
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // One byte is changed and signalled as Reported; the rest of the image stays as it was.
        m_image.ReportRate = code;
    }
    emit ImageChanged(ImageFields::Of(&FlashDataMap::ReportRate), Change::Reported);
    PostMsg::GetInstance()->EmitUpDataReportRate(code);
}

void DeviceState::TakeCurrentLevel(uint64_t serial, uint8_t level)
{
    if (Stale(serial))
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_image.DpiLevel = level;
    }
    emit ImageChanged(ImageFields::Of(&FlashDataMap::DpiLevel), Change::Reported);
    PostMsg::GetInstance()->EmitUpDataDPI(level);
}

void DeviceState::TakeDpiLed(uint64_t serial, const uint8_t (&bytes)[4])
{
    if (Stale(serial))
        return;
    FlashDataMap image;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The 4 report bytes are copied over the image starting at DpiLedMode; the signalled mask
        // covers the same 4 bytes.
        std::memcpy(&m_image.DpiLedMode, bytes, sizeof bytes);
        image = m_image;
    }
    emit ImageChanged(ImageFields::Bytes(offsetof(FlashDataMap, DpiLedMode), sizeof bytes), Change::Reported);
    PostMsg::GetInstance()->EmitUpDataDPILed(image);
}

void DeviceState::TakeLedBar(uint64_t serial, const uint8_t (&bytes)[7])
{
    if (Stale(serial))
        return;
    FlashDataMap image;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The 7 report bytes are copied starting at LightMode, and the same 7 bytes are signalled.
        std::memcpy(&m_image.LightMode, bytes, sizeof bytes);
        image = m_image;
    }
    emit ImageChanged(ImageFields::Bytes(offsetof(FlashDataMap, LightMode), sizeof bytes), Change::Reported);
    PostMsg::GetInstance()->EmitUpDataLightLight(image);
}

void DeviceState::TakeBattery(uint64_t serial, int level, bool charging, bool showPercent)
{
    if (Stale(serial))
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The state is marked known, with the reported level and charging flag; showPercent is
        // passed on to the hub only.
        m_battery = BatteryState{true, level, charging};
    }
    emit BatteryChanged();
    PostMsg::GetInstance()->EmitBattery(charging, level, showPercent, serial);
}

void DeviceState::TakeProfiles(uint64_t serial, int total, int selected, bool enabled)
{
    if (Stale(serial))
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The profile state is tied to the image only when the image is this connection's own
        // dump; otherwise it is tied to 0.
        const uint64_t dumped = m_origin == Origin::Device ? m_imageSerial : 0;
        m_profiles = ProfileState{true, total, selected, enabled, dumped == serial ? dumped : 0};
        // Remembered so that TakeDump can tell that this report came before the dump.
        m_profileReportSerial = serial;
    }
    emit ProfilesChanged();
    PostMsg::GetInstance()->EmitUpDataConfigUI(total, selected, enabled);
}

void DeviceState::TakeReceiverLed(uint64_t serial, const DongleRGB &record, bool announce)
{
    if (Stale(serial))
        return;
    // The record is stored even when announce is false; only an announce sets ledAnnounced and
    // reaches the hub.
    StoreReceiverLed(record);
    if (announce) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_receiver.ledAnnounced = true;
    }
    emit ReceiverChanged();
    if (announce)
        PostMsg::GetInstance()->EmitRGBValue(g_DongleRgb);
}

void DeviceState::StoreReceiverLed(const DongleRGB &record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ReceiverLedStorage() = record;
    m_receiver.ledKnown = true;
}

void DeviceState::TakeLongRangeWritten(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Written values are taken without a serial check and without telling the hub.
        m_receiver.longRangeKnown = true;
        m_receiver.longRange = on;
    }
    emit ReceiverChanged();
}

void DeviceState::TakeReceiverLedWritten(const DongleRGB &record)
{
    StoreReceiverLed(record);
    emit ReceiverChanged();
}

void DeviceState::AnnounceLongRange()
{
    bool on = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set here and cleared again by AnnounceWholeImage, so the next whole image announces the
        // mode anew.
        m_receiver.longRangeAnnounced = true;
        on = m_receiver.longRange;
    }
    PostMsg::GetInstance()->EmitLongRangeMode(on);
}

void DeviceState::AnnounceReceiverLed()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_receiver.ledAnnounced = true;
    }
    PostMsg::GetInstance()->EmitRGBValue(g_DongleRgb);
}

void DeviceState::ShowReceiverAgain()
{
    emit ReceiverChanged();
}

void DeviceState::TakeLongRange(uint64_t serial, bool on, bool announce)
{
    if (Stale(serial))
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_receiver.longRangeKnown = true;
        m_receiver.longRange = on;
        // Once set, the announced flag stays set until the next whole image clears it; a report
        // without announce does not reset it.
        m_receiver.longRangeAnnounced = m_receiver.longRangeAnnounced || announce;
    }
    emit ReceiverChanged();
    if (announce)
        PostMsg::GetInstance()->EmitLongRangeMode(on);
}

void DeviceState::TakeFirmwareVersion(uint64_t serial, const QString &path, const QString &version)
{
    if (Stale(serial))
        return;
    UpdateDevice([&](DeviceAllInfo &current) {
        // Only the record whose path matches is changed; a version for any other path leaves the
        // record as it is.
        if (current.Path == path)
            current.FirmwareVersion = version;
    });
    // The update search runs after the version is stored, so it compares against the new version.
    FindUpdatesOfCurrentDevice();
    PostMsg::GetInstance()->EmitSetver(0);
}

void DeviceState::ShowAgain(const ImageFields &fields)
{
    // An empty mask emits nothing.
    if (!fields.IsEmpty())
        emit FieldsShownAgain(fields);
}

// ---- the defaults --------------------------------------------------------------------------

FlashDataMap DefaultImageOf(const DeviceAllInfo &device)
{
    // Value-initialised: every field not set below is zero, including the key rows after the first
    // six and the records of every key.
    FlashDataMap image{};
    image.ReportRate = DefaultRateCode(device.LinkType);
    image.DpiLevelCount = kDefaultLevelCount;
    image.DpiLevel = 0;
    image.Lod = kDefaultLod;
    image.DebounceTime = kDefaultDebounceMs;
    image.MotionSync = 1;
    image.StopCloseTime = uint8_t(SleepTime::CodeOfItem(SleepTime::kDefaultItem));
    image.MoveLightOff = 1;
    image.PerformanceOpen = kDefaultPerformanceTime;
    image.DpiLedMode = 1;
    image.DpiLedSpeed = kDefaultEffectSpeed;
    image.DpiLedBrightness = kDefaultEffectBrightness;
    image.LightMode = kDefaultLightMode;
    image.LightOn = 1;
    image.LightBrightness = kDefaultLightBrightness;
    image.LightSpeed = kDefaultLightSpeed;
    for (int key = 0; key < int(std::size(kDefaultKeys)); ++key)
        image.Keys[key] = kDefaultKeys[key];
    // The levels come last, from the device model's group in the configuration.
    DefaultLevels(ConfigIni::DriveGroup(device.DriveIndex), image);
    return image;
}

// ---- the update search ------------------------------------------------------------------------

bool FindUpdatesOfCurrentDevice()
{
    // Without a firmware folder, the search returns false and both flags stay as they were.
    if (!QFileInfo(FirmwareFolder()).isDir())
        return false;
    QString receiver;
    QString mouse;
    CurrentDeviceVersions(&receiver, &mouse);
    // On its cable the mouse takes the class of the one receiver listed beside it.
    const DeviceAllInfo current = g_CurrentDevice.Get();
    // A wired mouse takes its partner receiver's class; a wireless one takes the class of its link
    // type.
    const int receiverClass =
        current.Wired ? FindReceiverPartner().receiverClass : ReceiverClass::OfLink(current.LinkType);
    // Both results are set in one call, so at most one VersionsChanged is emitted.
    DeviceState::Instance()->SetUpdatesFound(HasNewFirmwareForClass(kMouseFirmware, mouse, receiverClass),
                                             HasNewFirmwareForClass(kReceiverFirmware, receiver, receiverClass));
    return true;
}

// ---- the names the callers know ----------------------------------------------------------------

const ImageAccessor g_FlashDataMap;
const CurrentDeviceAccessor g_CurrentDevice;
// Points at the static record, which exists from before main.
DongleRGB *const g_DongleRgb = &ReceiverLedStorage();
const BatteryAccessor g_BatteryStatus;
const UpdateFoundAccessor g_MouseUpdateFound(UpdateFoundAccessor::Target::Mouse);
const UpdateFoundAccessor g_ReceiverUpdateFound(UpdateFoundAccessor::Target::Receiver);
const PathAccessor g_CurrentPath;
const CacheNameAccessor g_LoadCacheName(CacheNameAccessor::Of::Selected);
const CacheNameAccessor g_SaveCacheName(CacheNameAccessor::Of::LastImage);
const DeviceListAccessor g_FoundDevices(DeviceListAccessor::List::Found);
const DeviceListAccessor g_PageDevices(DeviceListAccessor::List::Page);
const DeviceListAccessor g_PageDevicesCopy(DeviceListAccessor::List::PageCopy);

namespace {

template <auto member>
auto &FactOf(SensorModelState &model)
{
    // Each instantiation returns a reference to one member and is handed to an accessor as a plain
    // function.
    return model.*member;
}

template <int index>
QString &RangeTextOf(SensorModelState &model)
{
    // Range n (1 to 4) keeps its min, max and step at indices 3(n-1), 3(n-1)+1 and 3(n-1)+2; for
    // example, range 3 has its min at 6.
    return model.rangeTexts[index];
}

}  // namespace

const SensorTextAccessor g_SensorName(FactOf<&SensorModelState::name>);
const SensorNamesAccessor g_SensorDefineNames(FactOf<&SensorModelState::defineNames>);
const SensorNumbersAccessor g_SensorDefineValues(FactOf<&SensorModelState::defineValues>);
const SensorNumberAccessor g_DpiRangeMode(FactOf<&SensorModelState::rangeMode>);
const SensorNumberAccessor g_DpiRangeCount(FactOf<&SensorModelState::rangeCount>);
const SensorNumbersAccessor g_DpiRangeMinList(FactOf<&SensorModelState::rangeMinList>);
const SensorNumbersAccessor g_DpiRangeMaxList(FactOf<&SensorModelState::rangeMaxList>);
const SensorTextAccessor g_DpiRange1Min(RangeTextOf<0>);
const SensorTextAccessor g_DpiRange1Max(RangeTextOf<1>);
const SensorTextAccessor g_DpiRange1Step(RangeTextOf<2>);
const SensorTextAccessor g_DpiRange2Min(RangeTextOf<3>);
const SensorTextAccessor g_DpiRange2Max(RangeTextOf<4>);
const SensorTextAccessor g_DpiRange2Step(RangeTextOf<5>);
const SensorTextAccessor g_DpiRange3Min(RangeTextOf<6>);
const SensorTextAccessor g_DpiRange3Max(RangeTextOf<7>);
const SensorTextAccessor g_DpiRange3Step(RangeTextOf<8>);
const SensorTextAccessor g_DpiRange4Min(RangeTextOf<9>);
const SensorTextAccessor g_DpiRange4Max(RangeTextOf<10>);
const SensorTextAccessor g_DpiRange4Step(RangeTextOf<11>);

void SetCurrentPath(const QByteArray &path)
{
    DeviceState::Instance()->SetPath(InternedPath(path));
}

QString CacheNameAccessor::Get() const
{
    DeviceState *state = DeviceState::Instance();
    // Selected reads the load name, and LastImage reads the save name.
    return m_of == Of::Selected ? state->LoadCacheName() : state->SaveCacheName();
}

void CacheNameAccessor::Set(const QString &name) const
{
    DeviceState *state = DeviceState::Instance();
    if (m_of == Of::Selected)
        state->SetLoadCacheName(name);
    else
        state->SetSaveCacheName(name);
}

FlashDataMap ReadImage()
{
    return DeviceState::Instance()->Image();
}

void StoreImage(const FlashDataMap &image)
{
    DeviceState::Instance()->StoreQuietly(image);
}

DongleRGB ReadDongleRgb()
{
    return DeviceState::Instance()->Receiver().led;
}

void StoreDongleRgb(const DongleRGB &record)
{
    DeviceState::Instance()->StoreReceiverLed(record);
}

unsigned char BatteryAccessor::operator[](int index) const
{
    const BatteryState battery = DeviceState::Instance()->Battery();
    // Index 0 gives the level, index 1 gives 1 while charging and 0 otherwise, and any other index
    // gives 0.
    if (index == 0)
        return uint8_t(battery.level);
    if (index == 1)
        return battery.charging ? 1 : 0;
    return 0;
}

bool UpdateFoundAccessor::load() const
{
    DeviceState *state = DeviceState::Instance();
    // Mouse reads the mouse flag, and the other target reads the receiver flag.
    return m_target == Target::Mouse ? state->MouseUpdateFound() : state->ReceiverUpdateFound();
}

void UpdateFoundAccessor::store(bool found) const
{
    DeviceState *state = DeviceState::Instance();
    if (m_target == Target::Mouse)
        state->SetMouseUpdateFound(found);
    else
        state->SetReceiverUpdateFound(found);
}
