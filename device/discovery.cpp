/*
 * Finds the program's HID devices by the configured vendor and product ids, asks each for its ids
 * and matches them against Config.ini (Option CID, the DriveN groups' MID) to fill device records.
 * The device page's scan fills the page list and its copy; the main scan fills the found list and,
 * for the open device, refreshes its record and its path. The refresh functions read a tile's
 * online flag and address again into both page lists. Every list and record change goes through
 * the state's accessors, under its lock.
 */
#include "discovery.h"

#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "receiverclass.h"

#include <algorithm>

namespace {

// One answer of the library's id query: bytes 0, 1 and 2 of its buffer. An answer with both ids
// zero counts as no id.
struct IdAnswer {
    uint8_t cid = 0;
    uint8_t mid = 0;
    uint8_t link = 0;
    bool identified() const { return cid != 0 || mid != 0; }
};

// Asks for the ids up to kIdentifyAttempts times and stops at the first
// answer carrying an id. Every answer counts, the tenth included: a device
// that answers with ids only on the tenth call is identified by it (kept on
// purpose: a device still settling after plug-in is listed as itself, not as
// unknown).
IdAnswer ReadIds(const char *path)
{
    IdAnswer answer;
    for (int attempt = 0; attempt < kIdentifyAttempts; ++attempt) {
        const unsigned char *info = UsbFinderC_GetDeviceInfo(path);
        // A missing buffer gives a zeroed answer; if no attempt brings an id, the last answer,
        // with its link byte, is what the caller gets.
        answer = info ? IdAnswer{info[0], info[1], info[2]} : IdAnswer{};
        if (answer.identified())
            break;
    }
    return answer;
}

int ConfigInt(const QString &group, const QString &key)
{
    // A missing or non-numeric value reads as 0.
    return ConfigIni::GetInstance()->Value(group, key).toInt();
}

// N - 1 of the first group "DriveN" whose MID matches, or -1. The groups end
// at DeviceTotal or at the last group the file holds, whichever comes first: a
// DeviceTotal far beyond the file's groups must not keep the scan going.
int MatchGroup(const IdAnswer &ids, int deviceTotal)
{
    if (ids.cid != ConfigInt("Option", "CID"))
        return -1;
    // For example, DeviceTotal 3 with LastDriveGroup 2 checks k = 1 and 2 only.
    const int last = std::min(deviceTotal, ConfigIni::GetInstance()->LastDriveGroup());
    for (int k = 1; k <= last; ++k) {
        // The first matching group wins, so a MID repeated in later groups resolves to the lowest
        // index.
        if (ids.mid == ConfigInt(ConfigIni::DriveGroup(k - 1), "MID"))
            return k - 1;
    }
    return -1;
}

void SetIdentity(DeviceAllInfo &info, const IdAnswer &ids, int driveIndex)
{
    info.Cid = ids.cid;
    info.Mid = ids.mid;
    info.LinkType = ids.link;
    info.Wired = DeviceAllInfo::IsWiredLink(ids.link);
    info.DriveIndex = driveIndex;
}

QList<char> AddressFrom(const unsigned char *buffer)
{
    // Bytes 7 to 9 of the online-with-address buffer hold the address.
    return {char(buffer[7]), char(buffer[8]), char(buffer[9])};
}

DeviceAllInfo NewRecord(const char *path, const QString &vid, const QString &pid)
{
    DeviceAllInfo info;
    info.Path = QString::fromLatin1(path);
    info.Vid = vid;
    info.Pid = pid;
    // Zeroed first, so a failing attribute call gives "v0.0"; bytes 8 and 9 form the version word,
    // low byte first.
    unsigned char attribute[12] = {0};
    UsbFinderC_GetUsbDeviceAttribute(path, attribute);
    info.UsbVersion = VersionText(attribute[8] | (attribute[9] << 8));
    info.Online = false;
    return info;
}

void ReplacePageEntry(int index, const DeviceAllInfo &info)
{
    const auto replace = [index, &info](QList<DeviceAllInfo> &devices) {
        // Checked inside the locked change: the list may have shrunk since the caller copied it.
        if (index < devices.size())
            devices.replace(index, info);
    };
    g_PageDevices.Update(replace);
    g_PageDevicesCopy.Update(replace);
}

void ReadTileAddress(DeviceAllInfo &info)
{
    info.Online = false;
    const QByteArray path = info.Path.toLatin1();
    // Fills the shared tile buffer; ApplyTileAddress must read it before another read replaces it.
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), g_TileAddressBuffer);
}

void ApplyTileAddress(DeviceAllInfo &info)
{
    // Byte 6 equal to 1 means online; this overrides any Online the identification set.
    info.Online = g_TileAddressBuffer[6] == 1;
    info.Address = AddressFrom(g_TileAddressBuffer);
}

}  // namespace

bool DeviceAnswers(const QByteArray &path)
{
    return UsbFinderC_GetDeviceOnLine(path.constData());
}

bool CurrentDeviceAnswers()
{
    // Only the low byte of the library's answer counts.
    return UsbFinderC_GetDeviceOnLine(g_CurrentPath);
}

QString VersionText(int versionWord)
{
    // The minor part is shown in hex: word 0x0312 gives "v3.12", word 0x010A gives "v1.a".
    return QString("v%1.%2").arg((versionWord >> 8) & 0xFFFFFF).arg(versionWord & 0xFF, 0, 16);
}

QVector<QString> ConfiguredProductIds()
{
    QVector<QString> pids;
    // Every non-empty PID of the five keys, in key order; duplicates are kept, so a PID listed
    // twice is scanned twice.
    for (const char *key : {"USB_PID", "Wireless_PID", "Wireless2_PID", "Wireless4_PID", "Wireless8_PID"}) {
        for (const QString &pid : ConfigIni::GetInstance()->ValueList("Option", key)) {
            if (!pid.isEmpty())
                pids.append(pid);
        }
    }
    return pids;
}

void EnumeratePageDevices(const QString &vid, const QVector<QString> &pids)
{
    const QByteArray vidText = vid.toLatin1();
    for (const QString &pid : pids) {
        int count = 5;
        const QByteArray pidText = pid.toLatin1();
        const char **paths = UsbFinderC_FindHidDevicesByDefaultDeviceId(vidText.constData(), pidText.constData(), &count);
        // The count is used only when the library returned paths.
        for (int i = 0; paths && i < count; ++i) {
            DeviceAllInfo info = NewRecord(paths[i], vid, pid);
            if (IdentifyPageDevice(info)) {
                g_PageDevices.append(info);
                g_PageDevicesCopy.append(info);
            }
        }
    }
}

// Returns false only for a device that answered with an id matching no group while DeviceTotal is
// 0 or less; an unidentified or unmatched device is listed with DriveIndex set to DeviceTotal. A
// matched device is marked online only if it answers; Online is never cleared here.
bool IdentifyPageDevice(DeviceAllInfo &info)
{
    const QByteArray path = info.Path.toLatin1();
    const IdAnswer ids = ReadIds(path.constData());
    const int deviceTotal = ConfigInt("Option", "DeviceTotal");
    const int group = ids.identified() ? MatchGroup(ids, deviceTotal) : -1;
    if (group >= 0) {
        SetIdentity(info, ids, group);
        if (UsbFinderC_GetDeviceOnLine(path.constData()))
            info.Online = true;
        return true;
    }
    if (!ids.identified()) {
        // Never answered with an id: listed as unidentified.
        info.Wired = DeviceAllInfo::IsWiredLink(ids.link);
        info.DriveIndex = deviceTotal;
        return true;
    }
    if (deviceTotal <= 0)
        return false;
    info.Wired = DeviceAllInfo::IsWiredLink(ids.link);
    info.DriveIndex = deviceTotal;
    return true;
}

bool RefreshPageDevice(int index)
{
    const QList<DeviceAllInfo> listed = g_PageDevices.Get();
    if (index < 0 || index >= listed.size())
        return false;
    DeviceAllInfo info = listed.at(index);
    ReadTileAddress(info);
    ApplyTileAddress(info);
    ReplacePageEntry(index, info);
    // True when at most two address bytes are zero: {0,0,0} gives false, {0,5,0} true.
    return info.Address.count(char(0)) < 3;
}

bool RefreshPageEntry(int index)
{
    const QList<DeviceAllInfo> listed = g_PageDevices.Get();
    if (index < 0 || index >= listed.size())
        return false;
    DeviceAllInfo info = listed.at(index);
    ReadTileAddress(info);
    IdentifyPageDevice(info);
    ApplyTileAddress(info);
    ReplacePageEntry(index, info);
    return true;
}

void EnumerateMainDevices(const QString &vid, const QVector<QString> &pids)
{
    const QByteArray vidText = vid.toLatin1();
    for (const QString &pid : pids) {
        int count = 5;
        const QByteArray pidText = pid.toLatin1();
        const char **paths = UsbFinderC_FindHidDevicesByDeviceId(vidText.constData(), pidText.constData(), 1, 5, &count);
        for (int i = 0; paths && i < count; ++i) {
            DeviceAllInfo info = NewRecord(paths[i], vid, pid);
            // With no device open, every path is listed without asking for its ids.
            if (g_CurrentDevice.Get().Path.isEmpty()) {
                g_FoundDevices.append(info);
                continue;
            }
            const int result = IdentifyMainDevice(info, paths[i]);
            const DeviceAllInfo current = g_CurrentDevice.Get();
            // Results 0, 2 and 3 are listed; a matched device (1) only when it is of the open
            // device's model, so other known models are left out.
            if (result != 1) {
                g_FoundDevices.append(info);
            } else if (info.DriveIndex == current.DriveIndex) {
                g_FoundDevices.append(info);
                if (info.Path == current.Path)
                    DeviceState::Instance()->SetPath(paths[i]);  // interned by the library for the whole run
            }
        }
    }
}

// Returns 0 for no id or DeviceTotal 0 or less, 1 for a matched group, 2 when the CID matches but
// no MID does, 3 when the CID differs.
int IdentifyMainDevice(DeviceAllInfo &info, const char *path)
{
    const IdAnswer ids = ReadIds(path);
    if (!ids.identified()) {
        info.Wired = DeviceAllInfo::IsWiredLink(ids.link);
        info.DriveIndex = ConfigInt("Option", "DeviceTotal");
        return 0;
    }
    const int deviceTotal = ConfigInt("Option", "DeviceTotal");
    if (deviceTotal <= 0)
        return 0;
    const int group = MatchGroup(ids, deviceTotal);
    if (group < 0) {
        info.Wired = DeviceAllInfo::IsWiredLink(ids.link);
        info.DriveIndex = deviceTotal;
        return ids.cid == ConfigInt("Option", "CID") ? 2 : 3;
    }
    SetIdentity(info, ids, group);
    info.Address.clear();
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path, g_AddressBuffer);
    info.Online = g_AddressBuffer[6] == 1;
    info.Address = AddressFrom(g_AddressBuffer);
    // The device as it answers now: a flash changes its version, and the
    // change shows without going back to the device list. The mouse's
    // version comes from its cable, or from the mouse answering through the
    // receiver; otherwise the last version report's stays.
    QString firmwareVersion;
    // Wired: the USB attribute version; wireless and online: the version the library reads, if not
    // 0; otherwise empty, which keeps the last reported one below.
    if (info.Wired)
        firmwareVersion = info.UsbVersion;
    else if (info.Online && UsbFinderC_GetVersion(path) != 0)
        firmwareVersion = VersionText(UsbFinderC_GetVersion(path));
    // Only the record of this very path is replaced; an empty new USB version keeps the old one.
    g_CurrentDevice.Update([&info, &firmwareVersion](DeviceAllInfo &current) {
        if (info.Path != current.Path)
            return;
        const QString usbVersion = current.UsbVersion;
        const QString lastReported = current.FirmwareVersion;
        current = info;
        if (info.UsbVersion.isEmpty())
            current.UsbVersion = usbVersion;
        current.FirmwareVersion = firmwareVersion.isEmpty() ? lastReported : firmwareVersion;
    });
    return 1;
}

bool IntListsEqual(const QList<int> &a, const QList<int> &b)
{
    return a == b;
}

ReceiverPartner FindReceiverPartner()
{
    ReceiverPartner partner;
    const QList<DeviceAllInfo> found = g_FoundDevices.Get();
    // Only a scan of exactly two devices pairs a receiver with the mouse; otherwise the default
    // partner is returned.
    if (found.size() != 2)
        return partner;
    bool versionTaken = false;
    for (const DeviceAllInfo &entry : found) {
        if (entry.Address.isEmpty() || entry.Wired)
            continue;
        // The version comes from the first wireless entry with an address, even if a later entry
        // supplies the receiver class.
        if (!versionTaken) {
            partner.version = entry.UsbVersion;
            versionTaken = true;
        }
        const int receiverClass = ReceiverClass::OfLink(entry.LinkType);
        if (receiverClass != 0) {
            partner.receiverClass = receiverClass;
            break;
        }
    }
    return partner;
}

void CurrentDeviceVersions(QString *receiver, QString *mouse)
{
    // Receiver version: the device's own when it is offline or wireless, the paired receiver's
    // when it is wired and online. The mouse version is shown only while online.
    const DeviceAllInfo current = g_CurrentDevice.Get();
    *receiver = !current.Online || !current.Wired ? current.UsbVersion : FindReceiverPartner().version;
    *mouse = current.Online ? current.FirmwareVersion : QString();
}
