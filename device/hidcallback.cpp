#include "hidcallback.h"

#include "configini.h"
#include "connection.h"
#include "devicecache.h"
#include "discovery.h"
#include "devicestate.h"
#include "globals.h"
#include "guithread.h"
#include "hidusb.h"
#include "registrystore.h"
#include "waits.h"
#include "writers.h"

#include <cstring>

namespace {

constexpr unsigned char kLongRangeUnanswered = 0x73;

// A header byte counts only when the report reaches it; an unread byte is 0.
int HeaderByte(const uchar *report, int reportLen, int index)
{
    return (report && reportLen > index) ? report[index] : 0;
}

QString GroupOf(const DeviceAllInfo &device)
{
    return ConfigIni::DriveGroup(device.DriveIndex);
}

// Each report's result goes to the device state on the GUI thread, and the
// callback waits until the state and the pages have taken it.
DeviceState *State()
{
    return DeviceState::Instance();
}

void OnBattery(const uchar *data, uint64_t serial)
{
    unsigned char decoded[4] = {0, 0, 0, 0};
    GetDeviceBatteryStatus(data, decoded);
    const bool showPercent = g_ShowBatteryValue == 1;
    RunOnGuiThread([&] { State()->TakeBattery(serial, decoded[0], decoded[1] > 0, showPercent); });
}

// The receiver's LED mode (4 kHz receiver only) and its long-range state.
// Nothing is said of a long range that is off.
void QueryReceiver(const ConnectionSnapshot &connection)
{
    const DeviceAllInfo &device = connection.device;
    const QByteArray path = device.Path.toLatin1();
    if (!device.Wired && device.LinkType == 1) {
        DongleRGB record = ReadDongleRgb();
        UsbFinderC_Get4KDongleRGBValue(path.constData(), &record);
        RunOnGuiThread([&] { State()->TakeReceiverLed(connection.serial, record, record.Mode != 0); });
    }
    unsigned char longRange = kLongRangeUnanswered;
    UsbFinderC_GetLongRangeMode(path.constData(), &longRange);
    if (longRange != kLongRangeUnanswered) {
        const bool on = longRange != 0;
        RunOnGuiThread([&] { State()->TakeLongRange(connection.serial, on, on); });
    }
}

// After a command-9 report: buttons whose default (KeyParamN, item 0) is a key
// keep their key and macro records; every other record is cleared.
void ClearRecordsWithoutKeyDefault(const QString &group, FlashDataMap &image)
{
    for (int i = 1; i <= 6; ++i) {
        const QStringList param = ConfigIni::GetInstance()->ValueList(group, QString("KeyParam%1").arg(i));
        if (!param.isEmpty() && param.first() == QLatin1String("0x05"))
            g_DefaultMacroKeys.append(i - 1);
    }
    for (int key = 0; key < kKeyCount; ++key) {
        if (g_DefaultMacroKeys.contains(key))
            continue;
        std::memset(image.KeySequences[key], 0, kKeySequenceSize);
        std::memset(image.Macros[key], 0, kMacroRecordSize);
    }
}

// A dump that fails the library's own check is dropped whole: not stored,
// not written back, not shown, not cached. The read is asked once more; a
// second bad dump in a row is left at that, so a broken mouse is not read
// over and over.
void OnRejectedDump()
{
    NoteWholeReadAnswered();
    if (NoteDumpRejected() == 1)
        ReadWholeImage();
    else
        EndOfWholeRead();
}

void OnWholeDump(const ConnectionSnapshot &connection, const uchar *data)
{
    // A dump still on its way when its connection was closed, or another
    // device was chosen, belongs to no page: it would fill the pages with the
    // old mouse and end the run flag of the new mouse's pass.
    if (!IsCurrentConnection(connection.serial))
        return;
    FlashDataMap parsed{};
    if (!ProtocolDataParser(data, &parsed)) {
        OnRejectedDump();
        return;
    }
    const DeviceAllInfo &device = connection.device;
    NoteDumpAccepted();
    NoteWholeReadAnswered();
    g_SaveCacheName.Set(DeviceCacheName(device.Cid, device.Mid));

    UsbServer_ReadDPILed();
    UsbServer_ReadBatteryLevel();
    UsbServer_ReadVersion();
    UsbServer_ReadConfig();
    const bool queryReceiver = !g_SkipDongleQuery;
    g_SkipDongleQuery = 0;

    if (g_CheckDefaultMacros) {
        ClearRecordsWithoutKeyDefault(GroupOf(device), parsed);
        g_CheckDefaultMacros = 0;
    }
    // The dump goes back to the mouse once, with the changes made while it
    // was awaited; the state and the pages take what the mouse then holds.
    AdoptDump(connection.serial, parsed);
    g_DefaultMacroKeys.clear();
    // After the form: it hides the receiver's LED block on every receiver
    // link, and the receiver's answers show what it has.
    if (queryReceiver)
        QueryReceiver(connection);
    g_DeviceDataReady = 1;
    g_WorkerRun = 0;
}

void OnReportRate(const ConnectionSnapshot &connection, uchar code)
{
    if (connection.device.Wired && code > 15)
        return;
    RunOnGuiThread([&] {
        State()->TakeReportRate(connection.serial, code);
        SendImageBack(connection.serial);
    });
}

void OnCurrentLevel(const ConnectionSnapshot &connection, uchar level)
{
    RunOnGuiThread([&] { State()->TakeCurrentLevel(connection.serial, level); });
}

// Decodes a report into `size` image bytes at `offset`: the decoder sees the
// bytes as they stand and fills what the report carries.
template <std::size_t size, typename Decoder>
void DecodeImageBytes(std::size_t offset, uint8_t (&decoded)[size], Decoder decode)
{
    const FlashDataMap image = ReadImage();
    std::memcpy(decoded, reinterpret_cast<const unsigned char *>(&image) + offset, size);
    decode(decoded);
}

void OnDpiLed(const ConnectionSnapshot &connection, const uchar *data)
{
    uint8_t decoded[4];
    DecodeImageBytes(offsetof(FlashDataMap, DpiLedMode), decoded, [data](unsigned char *out) { BufferToDPILed(data, out); });
    RunOnGuiThread([&] { State()->TakeDpiLed(connection.serial, decoded); });
}

void OnLedBar(const ConnectionSnapshot &connection, const uchar *data)
{
    uint8_t decoded[7];
    DecodeImageBytes(offsetof(FlashDataMap, LightMode), decoded, [data](unsigned char *out) { BufferToLedBar(data, out); });
    RunOnGuiThread([&] { State()->TakeLedBar(connection.serial, decoded); });
}

void OnSettings(const ConnectionSnapshot &connection, int status, int subCommand, const uchar *data, int dataLen)
{
    if (status != 0 || !data)
        return;
    if (subCommand == HIDUSB_SUB_FLASH && dataLen == HIDUSB_DUMP_SIZE)
        OnWholeDump(connection, data);
    else if (subCommand == HIDUSB_SUB_FLASH && dataLen == 1)
        OnReportRate(connection, data[0]);
    else if (subCommand == HIDUSB_SUB_CURRENT_DPI && dataLen == 1)
        OnCurrentLevel(connection, data[0]);
    else if (subCommand == HIDUSB_SUB_DPI_LED && dataLen == 8)
        OnDpiLed(connection, data);
    else if (subCommand == HIDUSB_SUB_LED_BAR && dataLen == 9)
        OnLedBar(connection, data);
}

// The receiver's LED mode was changed on the receiver: the report carries its
// whole record. Taking it keeps the page from showing, and writing back, the
// mode the receiver had before.
void OnReceiverLed(const ConnectionSnapshot &connection, const uchar *data, int dataLen)
{
    DongleRGB record = ReadDongleRgb();
    if (data && dataLen == int(sizeof(DongleRGB)))
        std::memcpy(&record, data, sizeof record);
    RunOnGuiThread([&] { State()->TakeReceiverLed(connection.serial, record, true); });
}

void OnLongRangeOff(const ConnectionSnapshot &connection)
{
    RunOnGuiThread([&] { State()->TakeLongRange(connection.serial, false, true); });
}

// The model's receiver options go to the receiver through the write path;
// the state and its announcements follow only what the receiver took. A
// mouse on its cable has no receiver: both options stay as they are.
void OnReceiverOptions(const ConnectionSnapshot &connection)
{
    const DeviceAllInfo &device = connection.device;
    const QString group = GroupOf(device);
    const QByteArray path = device.Path.toLatin1();
    const int ledMode = ConfigIni::GetInstance()->AdvancedItem(group, 1).toInt();
    const int longRange = ConfigIni::GetInstance()->AdvancedItem(group, 0).toInt();
    const bool receiver = HasReceiver(device);
    RunOnGuiThread([&] {
        if (!IsCurrentConnection(connection.serial))
            return;
        WriteResult led = WriteResult::Done;
        WriteResult range = WriteResult::Done;
        if (ledMode > 0 && receiver && device.LinkType == 1) {
            led = SetReceiverLedOf(path.constData(), ledMode, WriteNotice::Quiet);
            if (led == WriteResult::Done)
                State()->AnnounceReceiverLed();
        }
        if (receiver && (longRange == 0 || longRange == 1)) {
            range = SetLongRangeOf(path.constData(), longRange == 1, WriteNotice::Quiet);
            if (range == WriteResult::Done)
                State()->AnnounceLongRange();
        }
        // Told once, whichever option the receiver did not take.
        TellReceiverFailure(WriteFailed(led) ? led : range, WriteNotice::Later);
    });
    ReadWholeImage();
    g_CheckDefaultMacros = 1;
    g_SkipDongleQuery = 1;
}

void OnProfile(const ConnectionSnapshot &connection, const uchar *data, int dataLen)
{
    const bool one = data && dataLen == 1;
    const int selected = one ? data[0] : 0;
    RunOnGuiThread([&] { State()->TakeProfiles(connection.serial, one ? 4 : 0, selected, one); });
}

void OnVersion(const ConnectionSnapshot &connection)
{
    const DeviceAllInfo &device = connection.device;
    const QByteArray path = device.Path.toLocal8Bit();
    const QString version = VersionText(UsbFinderC_GetVersion(path.constData()));
    RunOnGuiThread([&] { State()->TakeFirmwareVersion(connection.serial, device.Path, version); });
    const QString name = "MouseVer" + ConfigIni::GetInstance()->Value("Option", "CID")
                         + ConfigIni::GetInstance()->Value(GroupOf(device), "MID");
    RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), name, version);
}

}  // namespace

void HidInputCallback(const uchar *report, int reportLen, const uchar *data, int dataLen)
{
    const int command = HeaderByte(report, reportLen, HIDUSB_HEADER_COMMAND);
    const int status = HeaderByte(report, reportLen, HIDUSB_HEADER_STATUS);
    const int subCommand = HeaderByte(report, reportLen, HIDUSB_HEADER_SUBCOMMAND);
    if (dataLen < 0 || (dataLen > 0 && !data))
        return;
    const ConnectionSnapshot connection = OpenedConnection();
    switch (command) {
    case HIDUSB_CMD_BATTERY:
        if (dataLen >= 2)
            OnBattery(data, connection.serial);
        break;
    case HIDUSB_CMD_SETTINGS:
        OnSettings(connection, status, subCommand, data, dataLen);
        break;
    case HIDUSB_CMD_RESET_DONE:
        OnReceiverOptions(connection);
        break;
    case HIDUSB_CMD_STATUS:
        if (dataLen >= 1) {
            GetDeviceStatusChanged(data, g_StatusChanges);
            RunStatusReads();
        }
        break;
    case HIDUSB_CMD_PROFILE:
        OnProfile(connection, data, dataLen);
        break;
    case HIDUSB_CMD_VERSION:
        OnVersion(connection);
        break;
    case HIDUSB_CMD_RECEIVER_LED:
        OnReceiverLed(connection, data, dataLen);
        break;
    case HIDUSB_CMD_LONG_RANGE_OFF:
        if (dataLen == 10)
            OnLongRangeOff(connection);
        break;
    default:
        break;
    }
}

void RunStatusReads()
{
    if (g_StatusChanges[0])
        UsbServer_ReadCurrentDPI();
    if (g_StatusChanges[1])
        UsbServer_ReadReportRate();
    if (g_StatusChanges[6])
        UsbServer_ReadBatteryLevel();
    if (g_StatusChanges[5])
        UsbServer_ReadLedBar();
    if (g_StatusChanges[3])
        UsbServer_ReadDPILed();
    if (g_StatusChanges[2] && g_StatusTimer.isValid() && g_StatusTimer.elapsed() > Waits::Scaled(kStatusReloadGateMs)) {
        g_StatusTimer.restart();
        g_RestartWorker = 1;
        g_ReloadRequested = 1;
    }
}
