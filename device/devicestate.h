#pragma once
// The state of the open device: what the pages show, in one place.
//
// It holds the settings image with the connection it came from (or the
// model's defaults, marked "never read", until an image of the device is
// there), the receiver's options (long range, LED record), the firmware
// versions and whether newer images exist, the model's sensor description and
// the battery. Reports of the mouse, the image cache, the import and the
// write path hand their results to it; it says what changed, and after each
// change it emits the hub's signals (postmsg.h) as the device's reports did.
//
// One object, made on first use and kept for the run; it belongs to the GUI
// thread. When another device is chosen (Open) it starts over for that
// device, so the pages never need to move their subscriptions. Every change
// happens on the GUI thread: a thread of the library or the device thread
// hands its result over with RunOnGuiThread (guithread.h) and waits. The
// readers marked "any thread" copy under a lock that is never held across an
// emit or a library call.
//
// A report of a connection that is no longer the current one (connection.h)
// is dropped: it belongs to a mouse the pages no longer show.

#include "deviceallinfo.h"
#include "flashdatamap.h"
#include "sensordescription.h"

#include <QBitArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// Which bytes of the settings image a change concerns.
class ImageFields
{
public:
    ImageFields() = default;  // none
    static ImageFields All();
    static ImageFields Bytes(std::size_t offset, std::size_t size);
    // The bytes in which two images differ.
    static ImageFields Between(const FlashDataMap &before, const FlashDataMap &after);

    template <typename T>
    static ImageFields Of(T FlashDataMap::*member)
    {
        return Bytes(OffsetOf(member), sizeof(T));
    }

    bool IsEmpty() const;
    bool Touches(std::size_t offset, std::size_t size) const;
    template <typename T>
    bool Touches(T FlashDataMap::*member) const
    {
        return Touches(OffsetOf(member), sizeof(T));
    }
    // The entry, the key record or the macro record of device button `key`.
    bool TouchesKey(int key) const;
    // The record of DPI level `level`.
    bool TouchesLevel(int level) const;

    ImageFields &operator|=(const ImageFields &other);
    bool operator==(const ImageFields &other) const;

private:
    template <typename T>
    static std::size_t OffsetOf(T FlashDataMap::*member)
    {
        static const FlashDataMap probe{};
        return std::size_t(reinterpret_cast<const char *>(&(probe.*member)) - reinterpret_cast<const char *>(&probe));
    }

    QBitArray m_bytes;  // empty: none
};

// The battery as the mouse last reported it.
struct BatteryState {
    bool known = false;  // no report of the open device yet
    int level = 0;
    bool charging = false;
};

// The receiver's options as it last reported them (or the write path last set them).
struct ReceiverState {
    DongleRGB led{};          // the whole record; byte 0 the LED mode
    bool ledKnown = false;
    bool longRangeKnown = false;
    bool longRange = false;
    // Announced since the last whole image (SigRGBValue, SigLongRangeMode):
    // the settings page shows the block that was announced.
    bool ledAnnounced = false;
    bool longRangeAnnounced = false;
};

// The mouse's profiles as it last reported them.
struct ProfileState {
    bool known = false;
    int total = 0;
    int selected = 0;
    bool enabled = false;
    // The connection whose whole dump was the image when the report came
    // (0: none). The mouse is asked for its profile after each dump, so a
    // report taken after the image's dump names the profile the image is of.
    uint64_t imageSerial = 0;
};

// The model's sensor description: its name and the DPI ranges of its DPIRange
// key from Config.ini, the support lists and the DPI defines of the sensor
// description file beside the program.
struct SensorModelState {
    QString name;
    SensorSupport support;
    QStringList defineNames;   // parallel to defineValues, in file order, duplicates kept
    QList<int> defineValues;
    int rangeMode = 0;         // 0x11, 0x22 or 0x33
    int rangeCount = 0;
    QList<int> rangeMinList;
    QList<int> rangeMaxList;
    QString rangeTexts[12];    // min, max, step of ranges 1 to 4

    bool operator==(const SensorModelState &other) const;
    bool operator!=(const SensorModelState &other) const { return !(*this == other); }
};

class DeviceState : public QObject
{
    Q_OBJECT
public:
    // What brought a new image, which decides how the pages show it.
    enum class Change {
        Read,        // a whole image of the mouse, or the model's cached image while it is away
        HandedOver,  // an imported settings file, or the cached image the wait popup falls back to
        Defaults,    // the mouse is away and no cached image exists
        Written,     // fields the mouse took from the write path
        Reported,    // a single value the mouse reported (rate, level, indicator, LED bar)
    };
    Q_ENUM(Change)

    // What the image is.
    enum class Origin { NeverRead, Cache, Device };
    Q_ENUM(Origin)

    // The lists of devices the scans found (discovery.h): the device page's
    // scan, the device list's tiles and the copy the device list keeps of them.
    enum class DeviceList { Found, Page, PageCopy };
    Q_ENUM(DeviceList)

    static DeviceState *Instance();

    // How the last whole image came, or None before any since Open (a page
    // built late shows the image as that change showed it).
    enum class Whole { None, Read, HandedOver, Defaults };
    Q_ENUM(Whole)

    // ---- any thread ----
    FlashDataMap Image() const;
    Origin ImageOrigin() const;
    Whole LastWhole() const;
    bool NeverRead() const { return ImageOrigin() == Origin::NeverRead; }
    // The connection whose whole dump the image is (0: none).
    uint64_t ImageSerial() const;
    DeviceAllInfo Device() const;
    // The path handed to every library call that takes one. It only ever
    // points at text that lives for the whole run (a path the library
    // interned, or one kept by SetCurrentPath), so a reader may use it while
    // it is replaced.
    const char *Path() const { return m_path.load(); }
    void SetPath(const char *stablePath) { m_path = stablePath; }
    // The cache file names of the selected model (set by the selection) and
    // of the last whole image (set by the data callback).
    QString LoadCacheName() const;
    QString SaveCacheName() const;
    void SetLoadCacheName(const QString &name);
    void SetSaveCacheName(const QString &name);
    BatteryState Battery() const;
    ReceiverState Receiver() const;
    ProfileState Profiles() const;
    bool MouseUpdateFound() const { return m_mouseUpdate.load(); }
    bool ReceiverUpdateFound() const { return m_receiverUpdate.load(); }
    QList<DeviceAllInfo> Devices(DeviceList list) const;

    // The current device record. Set and Update say when its versions changed.
    void SetDevice(const DeviceAllInfo &device);
    void UpdateDevice(const std::function<void(DeviceAllInfo &)> &change);
    void SetUpdatesFound(bool mouse, bool receiver);
    void SetMouseUpdateFound(bool found);
    void SetReceiverUpdateFound(bool found);
    // Changes a list of found devices in place by a short function (which
    // must neither emit, nor call the library, nor read the lists); says so
    // with DeviceListChanged.
    void UpdateDevices(DeviceList list, const std::function<void(QList<DeviceAllInfo> &)> &change);

    // The sensor description of the current device's model. It is read
    // whole (Config.ini and the sensor description file) when a device is
    // opened and whenever the device record names another model, and its
    // name and ranges again with every whole image. A change emits
    // SensorModelChanged.
    SensorModelState SensorModel();
    // Changes it by a short function run under the lock (which must neither
    // emit nor call the library).
    void ChangeSensorModel(const std::function<void(SensorModelState &)> &change);

    // ---- GUI thread ----

    // Another device was chosen: its record, no image yet (the model's
    // defaults), no battery, receiver or profile report.
    void Open(const DeviceAllInfo &device);

    // The whole dump of connection `serial` (as the write path sent it back).
    // True when the profile report of that connection came before the dump:
    // it may name the profile of an earlier one, so it is let go of, and the
    // mouse is to be asked again.
    bool TakeDump(uint64_t serial, const FlashDataMap &image);
    // The model's cached image, shown while the mouse is away.
    void TakeCache(const FlashDataMap &image);
    // The mouse is away and no cached image exists.
    void TakeDefaults();
    // An imported settings file the mouse took.
    void TakeImported(const FlashDataMap &image);
    // The cached image the wait popup falls back to when no read came.
    void TakeCacheFallback(const FlashDataMap &image);
    // The image after a change the mouse took.
    void TakeWritten(const FlashDataMap &image);
    // Without any announcement, keeping its connection (tests set the scene
    // with it): an image, no longer the model's defaults.
    void StoreQuietly(const FlashDataMap &image);

    // Single values the mouse reported through connection `serial`.
    void TakeReportRate(uint64_t serial, uint8_t code);
    void TakeCurrentLevel(uint64_t serial, uint8_t level);
    void TakeDpiLed(uint64_t serial, const uint8_t (&bytes)[4]);
    void TakeLedBar(uint64_t serial, const uint8_t (&bytes)[7]);
    void TakeBattery(uint64_t serial, int level, bool charging, bool showPercent);
    void TakeProfiles(uint64_t serial, int total, int selected, bool enabled);
    // The receiver's LED record; `announce`: SigRGBValue follows.
    void TakeReceiverLed(uint64_t serial, const DongleRGB &record, bool announce);
    void TakeLongRange(uint64_t serial, bool on, bool announce);
    // The LED record alone, without announcing it (any thread).
    void StoreReceiverLed(const DongleRGB &record);
    // Options the receiver took from the write path.
    void TakeLongRangeWritten(bool on);
    void TakeReceiverLedWritten(const DongleRGB &record);
    // The options a reset of the mouse set, announced as the receiver's own
    // report would be (SigLongRangeMode, SigRGBValue).
    void AnnounceLongRange();
    void AnnounceReceiverLed();
    // An option the receiver did not take: its boxes show the receiver again.
    void ShowReceiverAgain();
    // The mouse firmware version read through connection `serial`.
    void TakeFirmwareVersion(uint64_t serial, const QString &path, const QString &version);

    // A change the mouse did not take: the controls of these fields show the
    // state's values again.
    void ShowAgain(const ImageFields &fields);

signals:
    void ImageChanged(const ImageFields &fields, DeviceState::Change change);
    void FieldsShownAgain(const ImageFields &fields);
    void ReceiverChanged();
    void VersionsChanged();
    void BatteryChanged();
    void ProfilesChanged();
    // Another device was chosen (Open).
    void DeviceOpened();
    void DeviceListChanged(DeviceState::DeviceList list);
    void SensorModelChanged();

private:
    DeviceState();
    void SetImage(const FlashDataMap &image, Origin origin, uint64_t serial);
    bool Stale(uint64_t serial) const;
    void ReadSensorModel();
    void ReadSensorDescription();
    void FollowModelOf(const DeviceAllInfo &device);
    void DescribeOnce();
    void AnnounceWholeImage(Change change);
    static bool VersionsDiffer(const DeviceAllInfo &a, const DeviceAllInfo &b);
    using DeviceListMember = QList<DeviceAllInfo> DeviceState::*;
    static DeviceListMember MemberOf(DeviceList list);

    mutable std::mutex m_lock;  // guards everything below that "any thread" reads
    FlashDataMap m_image{};
    Origin m_origin = Origin::NeverRead;
    Whole m_lastWhole = Whole::None;
    uint64_t m_imageSerial = 0;
    DeviceAllInfo m_device;
    QString m_loadCacheName;
    QString m_saveCacheName;
    std::atomic<const char *> m_path{""};
    BatteryState m_battery;
    ReceiverState m_receiver;
    ProfileState m_profiles;
    uint64_t m_profileReportSerial = 0;  // the connection of the last profile report taken
    std::atomic<bool> m_mouseUpdate{false};
    std::atomic<bool> m_receiverUpdate{false};
    QList<DeviceAllInfo> m_foundDevices;
    QList<DeviceAllInfo> m_pageDevices;
    QList<DeviceAllInfo> m_pageDevicesCopy;
    SensorModelState m_sensor;
    int m_describedDrive = -1;  // the DriveIndex m_sensor was read for; -1: none yet
};

Q_DECLARE_METATYPE(ImageFields)

// The model's defaults for `device`, as the pages show them when the mouse is
// away and no image of it exists (the values of the pages' resets).
FlashDataMap DefaultImageOf(const DeviceAllInfo &device);

// The update search: whether images newer than the current device's
// firmware exist, handed to the state (g_MouseUpdateFound,
// g_ReceiverUpdateFound). False, with the state as it was, when there is no
// firmware folder. GUI thread.
bool FindUpdatesOfCurrentDevice();

// ---- The names the program's callers know, onto the state ----
//
// Every one of them only reads or changes the device state; none holds a
// value of its own.

// The settings image: copies in and out.
class ImageAccessor
{
public:
    FlashDataMap Get() const { return DeviceState::Instance()->Image(); }
    // There is no image at an address: read a copy.
    void operator&() const = delete;
};
extern const ImageAccessor g_FlashDataMap;
FlashDataMap ReadImage();
void StoreImage(const FlashDataMap &image);

// The current device record, copied out whole, replaced whole or changed in
// place by a short function (which must neither emit nor call the library).
class CurrentDeviceAccessor
{
public:
    DeviceAllInfo Get() const { return DeviceState::Instance()->Device(); }
    void Set(const DeviceAllInfo &device) const { DeviceState::Instance()->SetDevice(device); }
    template <typename Change>
    void Update(Change change) const
    {
        DeviceState::Instance()->UpdateDevice(change);
    }
};
extern const CurrentDeviceAccessor g_CurrentDevice;

// The current device's path, read like the pointer it is.
class PathAccessor
{
public:
    const char *load() const { return DeviceState::Instance()->Path(); }
    operator const char *() const { return load(); }
};
extern const PathAccessor g_CurrentPath;
// Keeps `path` for the rest of the run (one copy per distinct text) and makes
// it the current device's path.
void SetCurrentPath(const QByteArray &path);

// The cache file names, copied out whole or replaced whole.
class CacheNameAccessor
{
public:
    enum class Of { Selected, LastImage };
    explicit constexpr CacheNameAccessor(Of of) : m_of(of) {}
    QString Get() const;
    void Set(const QString &name) const;

private:
    Of m_of;
};
extern const CacheNameAccessor g_LoadCacheName;
extern const CacheNameAccessor g_SaveCacheName;

// The devices the scans found, read like the lists they were: each read
// copies under the state's lock (a loop that reads an entry more than once
// takes one copy of the whole list first, Get), and each change takes the
// lock and is announced (DeviceState::DeviceListChanged).
class DeviceListAccessor
{
public:
    using List = DeviceState::DeviceList;
    explicit constexpr DeviceListAccessor(List list) : m_list(list) {}

    QList<DeviceAllInfo> Get() const { return DeviceState::Instance()->Devices(m_list); }
    int size() const { return Get().size(); }
    bool isEmpty() const { return Get().isEmpty(); }
    // Entry `index`, which must exist.
    DeviceAllInfo at(int index) const { return Get().at(index); }
    DeviceAllInfo operator[](int index) const { return at(index); }
    DeviceAllInfo first() const { return Get().first(); }

    void Set(const QList<DeviceAllInfo> &devices) const
    {
        Update([&devices](QList<DeviceAllInfo> &list) { list = devices; });
    }
    const DeviceListAccessor &operator=(const QList<DeviceAllInfo> &devices) const
    {
        Set(devices);
        return *this;
    }
    void clear() const { Set({}); }
    void append(const DeviceAllInfo &device) const
    {
        Update([&device](QList<DeviceAllInfo> &list) { list.append(device); });
    }
    // Changes the list in place by a short function (which must neither
    // emit, nor call the library, nor read the lists).
    template <typename Change>
    void Update(Change change) const
    {
        DeviceState::Instance()->UpdateDevices(m_list, change);
    }

private:
    List m_list;
};
extern const DeviceListAccessor g_FoundDevices;
extern const DeviceListAccessor g_PageDevices;
extern const DeviceListAccessor g_PageDevicesCopy;

// The receiver-light record, a buffer the library reads and fills through a
// pointer; copied out and in whole under the state's lock.
extern DongleRGB *const g_DongleRgb;
DongleRGB ReadDongleRgb();
void StoreDongleRgb(const DongleRGB &record);

// The battery as the library decodes it: byte 0 the level, byte 1 charging.
class BatteryAccessor
{
public:
    unsigned char operator[](int index) const;
};
extern const BatteryAccessor g_BatteryStatus;

// Whether images newer than the current device's firmware exist (the update
// search sets them), read and set like the flags they were.
class UpdateFoundAccessor
{
public:
    enum class Target { Mouse, Receiver };
    explicit constexpr UpdateFoundAccessor(Target target) : m_target(target) {}
    bool load() const;
    void store(bool found) const;
    operator bool() const { return load(); }
    const UpdateFoundAccessor &operator=(bool found) const
    {
        store(found);
        return *this;
    }

private:
    Target m_target;
};
extern const UpdateFoundAccessor g_MouseUpdateFound;
extern const UpdateFoundAccessor g_ReceiverUpdateFound;

// One fact of the model's sensor description, read and set like the variable
// it was: a read copies it out, a change goes through the state, under its
// lock, and is announced (SensorModelChanged). Any thread.
template <typename T>
class SensorFactAccessor
{
public:
    using Field = T &(*)(SensorModelState &);
    explicit constexpr SensorFactAccessor(Field field) : m_field(field) {}
    T Get() const
    {
        SensorModelState model = DeviceState::Instance()->SensorModel();
        return m_field(model);
    }
    void Set(const T &value) const
    {
        DeviceState::Instance()->ChangeSensorModel([this, &value](SensorModelState &model) { m_field(model) = value; });
    }
    operator T() const { return Get(); }
    const SensorFactAccessor &operator=(const T &value) const
    {
        Set(value);
        return *this;
    }
    // There is no fact at an address: read a copy.
    void operator&() const = delete;

private:
    Field m_field;
};
using SensorTextAccessor = SensorFactAccessor<QString>;
using SensorNamesAccessor = SensorFactAccessor<QStringList>;
using SensorNumberAccessor = SensorFactAccessor<int>;
using SensorNumbersAccessor = SensorFactAccessor<QList<int>>;

extern const SensorTextAccessor g_SensorName;
extern const SensorNamesAccessor g_SensorDefineNames;     // parallel to g_SensorDefineValues,
extern const SensorNumbersAccessor g_SensorDefineValues;  // in file order, duplicates kept
extern const SensorNumberAccessor g_DpiRangeMode;         // 0x11, 0x22 or 0x33
extern const SensorNumberAccessor g_DpiRangeCount;
extern const SensorNumbersAccessor g_DpiRangeMinList;
extern const SensorNumbersAccessor g_DpiRangeMaxList;
extern const SensorTextAccessor g_DpiRange1Min, g_DpiRange1Max, g_DpiRange1Step;
extern const SensorTextAccessor g_DpiRange2Min, g_DpiRange2Max, g_DpiRange2Step;
extern const SensorTextAccessor g_DpiRange3Min, g_DpiRange3Max, g_DpiRange3Step;
extern const SensorTextAccessor g_DpiRange4Min, g_DpiRange4Max, g_DpiRange4Step;
