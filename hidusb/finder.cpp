// Discovery, identification and the receiver options of the C interface.

#include "simcore.h"

#include <cstring>
#include <utility>

namespace HidSim {

namespace {

// Ids as Config.ini writes them: hexadecimal, with or without "0x", any case.
int ParseId(const char *text)
{
    // A null text gives -1, which lies outside the 0..0xFFFF range of every id this returns, so
    // callers can tell a usable id from a refused one.
    if (!text)
        return -1;
    QString s = QString::fromLatin1(text).trimmed();
    // The prefix is dropped before parsing. For example, " 0x046D " trims to "0x046D", becomes
    // "046D" and parses to 0x46D.
    if (s.startsWith("0x", Qt::CaseInsensitive))
        s = s.mid(2);
    bool ok = false;
    const int id = s.toInt(&ok, 16);
    // "10000" parses as 0x10000, which is over 16 bits and gives -1. "-5" parses, but fails the id
    // >= 0 test.
    return ok && id >= 0 && id <= 0xFFFF ? id : -1;
}

// On entry `*count` is the caller's capacity; on return it holds the number of paths in the array.
// Matching receivers are gathered before matching cable-connected mice, so when the list is cut
// short, mice are dropped first.
const char **FindDevices(const char *vidText, const char *pidText, int *count)
{
    if (!count)
        return nullptr;
    // A negative capacity counts as zero, e.g. -3 gives an empty array with `*count` set to 0.
    const int capacity = qMax(0, *count);
    const int vid = ParseId(vidText);
    const int pid = ParseId(pidText);
    std::vector<const char *> found;
    auto lock = Lock();
    Core &c = Lib();
    for (const ReceiverRt &r : c.receivers) {
        // A receiver must be plugged in, out of boot mode, match both ids and have a path entry to
        // be listed.
        if (r.desc.plugged && !r.desc.bootMode && r.desc.vid == vid && r.desc.pid == pid && r.path)
            found.push_back(r.path->text);
    }
    for (const MouseRt &m : c.mice) {
        if (m.desc.cable && !m.desc.bootMode && m.desc.vid == vid && m.desc.pid == pid && m.cablePath)
            found.push_back(m.cablePath->text);
    }
    // With capacity 2 and three matches, the last match found is dropped and `*count` becomes 2.
    if (int(found.size()) > capacity)
        found.resize(size_t(capacity));
    *count = int(found.size());
    return InternPathArray(found);
}

QString Text(const char *path)
{
    // A null argument is logged as "(null)" so that it reads differently from an empty string.
    return path ? QString::fromLatin1(path) : QStringLiteral("(null)");
}

// Through a receiver, this is the paired mouse's address, or the receiver's own if no mouse is
// paired. A path without a receiver gives the mouse's address.
Address AddressSeenThrough(Core &c, const Target &t)
{
    if (t.receiver) {
        const MouseRt *m = PairedMouse(c, *t.receiver);
        return m ? m->desc.address : t.receiver->desc.address;
    }
    return t.mouse->desc.address;
}

// Writes bytes 0-4 only: vid, then pid, each low byte first, then the link type. For example, vid
// 0x1234 gives out[0]=0x34 and out[1]=0x12. Callers zero the buffer beforehand.
void PutIds(const Target &t, unsigned char *out)
{
    const uint16_t vid = t.receiver ? t.receiver->desc.vid : t.mouse->desc.vid;
    const uint16_t pid = t.receiver ? t.receiver->desc.pid : t.mouse->desc.pid;
    out[0] = uint8_t(vid & 0xFF);
    out[1] = uint8_t(vid >> 8);
    out[2] = uint8_t(pid & 0xFF);
    out[3] = uint8_t(pid >> 8);
    out[4] = t.receiver ? t.receiver->desc.linkType : t.mouse->desc.linkType;
}

// An option write the receiver was told to refuse (failoption): nothing changes.
bool RefusesOption(ReceiverRt &receiver)
{
    // failOptions counts the writes still to be refused. Each refusal uses up one, so a count of 2
    // refuses the next two writes and lets the third through.
    if (receiver.desc.failOptions <= 0)
        return false;
    --receiver.desc.failOptions;
    return true;
}

void AnswerReceiverWrite(std::unique_lock<std::mutex> &lock, ReceiverRt &receiver, const char *call)
{
    // Taken before the lock is let go: the receiver may be gone once it is back.
    const bool kill = std::exchange(receiver.desc.killAfterWrite, false);
    // Because the flag is cleared as it is read, only the first write after it was set passes kill
    // as true.
    AnswerHostWrite(Lib(), lock, kill, receiver.desc.name, call);
}

}  // namespace

}  // namespace HidSim

using namespace HidSim;

extern "C" {

const char **UsbFinderC_FindHidDevicesByDefaultDeviceId(const char *vid, const char *pid, int *count)
{
    LogCall("UsbFinderC_FindHidDevicesByDefaultDeviceId",
            Text(vid) + "," + Text(pid) + "," + (count ? QString::number(*count) : QString("null")));
    // Unlike the ById variant, this one does not check any interface or collection.
    return FindDevices(vid, pid, count);
}

const char **UsbFinderC_FindHidDevicesByDeviceId(const char *vid, const char *pid, int interfaceId, int deviceId,
                                                 int *count)
{
    LogCall("UsbFinderC_FindHidDevicesByDeviceId",
            QStringLiteral("%1,%2,%3,%4,%5")
                .arg(Text(vid), Text(pid))
                .arg(interfaceId)
                .arg(deviceId)
                .arg(count ? QString::number(*count) : QString("null")));
    // Our devices carry their settings on interface 1, collection 5.
    if (interfaceId != 1 || deviceId != 5) {
        // Any other pair finds nothing. With a count pointer the result is an empty array and a
        // count of 0; without one it is nullptr, as FindDevices returns.
        if (count)
            *count = 0;
        return count ? InternPathArray({}) : nullptr;
    }
    return FindDevices(vid, pid, count);
}

const unsigned char *UsbFinderC_GetDeviceInfo(const char *path)
{
    LogCall("UsbFinderC_GetDeviceInfo", Text(path));
    // The buffer is per thread and zeroed on each call. A failed lookup therefore reads as cid 0,
    // mid 0 and link type 0, and the pointer stays valid until the same thread calls again.
    thread_local unsigned char info[3];
    std::memset(info, 0, sizeof info);
    auto lock = Lock();
    Core &c = Lib();
    const Target t = Resolve(c, path);
    if (!t)
        return info;
    // While zeroIdsLeft is above zero, calls give the link type but zero ids. With 2, the first
    // two calls after plug-in give zero ids and the third can give real ones.
    int &zeroLeft = t.receiver ? t.receiver->zeroIdsLeft : t.mouse->zeroIdsLeft;
    info[2] = t.receiver ? t.receiver->desc.linkType : t.mouse->desc.linkType;
    if (zeroLeft > 0) {
        --zeroLeft;  // the device has not settled yet after plug-in
        return info;
    }
    // Ids come back for a cable path, for a mouse that can be reached, or when the receiver is set
    // to report ids while its mouse is off.
    const bool answers = t.cable || (t.mouse && (MouseReachable(c, t) || t.receiver->desc.reportsIdsWhenOff));
    if (answers) {
        info[0] = t.mouse->desc.cid;
        info[1] = t.mouse->desc.mid;
    }
    return info;
}

bool UsbFinderC_GetUsbDeviceAttribute(const char *path, unsigned char *out)
{
    LogCall("UsbFinderC_GetUsbDeviceAttribute", Text(path));
    if (!out)
        return false;
    // The caller's buffer must hold 12 bytes. Bytes 5-7 and 10-11 stay zero.
    std::memset(out, 0, 12);
    auto lock = Lock();
    const Target t = Resolve(Lib(), path);
    if (!t)
        return false;
    PutIds(t, out);
    const uint16_t version = t.receiver ? t.receiver->desc.version : t.mouse->desc.version;
    out[8] = uint8_t(version & 0xFF);  // minor
    // Version 0x0102 gives out[8]=0x02 and out[9]=0x01.
    out[9] = uint8_t(version >> 8);    // major: the little-endian word at byte 8 has it high
    return true;
}

bool UsbFinderC_GetDeviceOnLine(const char *path)
{
    // Lock-free on purpose: the flags are refreshed after every world change.
    const PathEntry *entry = FindPath(path);
    // A path that is not known reads as offline.
    const bool online = entry && entry->online.load();
    LogCall("UsbFinderC_GetDeviceOnLine", Text(path) + (online ? " -> 1" : " -> 0"));
    return online;
}

bool UsbFinderC_GetDeviceOnLineWithUsbAddress(const char *path, unsigned char *out)
{
    LogCall("UsbFinderC_GetDeviceOnLineWithUsbAddress", Text(path));
    if (!out)
        return false;
    // The caller's buffer must hold 10 bytes: ids in bytes 0-4, the reachable flag in byte 6 and
    // the three address bytes in bytes 7-9.
    std::memset(out, 0, 10);
    auto lock = Lock();
    Core &c = Lib();
    const Target t = Resolve(c, path);
    if (!t)
        return false;
    PutIds(t, out);
    out[6] = MouseReachable(c, t) ? 1 : 0;
    const Address a = AddressSeenThrough(c, t);
    out[7] = a[0];
    out[8] = a[1];
    out[9] = a[2];
    return true;
}

int UsbFinderC_GetVersion(const char *path)
{
    LogCall("UsbFinderC_GetVersion", Text(path));
    auto lock = Lock();
    Core &c = Lib();
    const Target t = Resolve(c, path);
    // An unknown path, a path with no mouse and an unreachable mouse all return 0, the same value
    // as a real version 0.
    return t.mouse && MouseReachable(c, t) ? t.mouse->desc.version : 0;
}

bool UsbFinderC_GetSlaveVersion(const char *path, int *version)
{
    LogCall("UsbFinderC_GetSlaveVersion", Text(path));
    auto lock = Lock();
    const Target t = Resolve(Lib(), path);
    // Only receiver paths answer; the version given is the receiver's own.
    if (!t.receiver || !version)
        return false;
    *version = t.receiver->desc.version;
    return true;
}

bool UsbFinderC_SetDongleIDToMouse(const char *path, unsigned char *record)
{
    LogCall("UsbFinderC_SetDongleIDToMouse", Text(path));
    auto lock = Lock();
    Core &c = Lib();
    const Target t = Resolve(c, path);
    // Only cable paths accept a dongle id.
    if (!t.cable || !record)
        return false;
    // The record carries the receiver address last byte first.
    t.mouse->desc.address = {record[2], record[1], record[0]};
    // Every receiver whose address now equals the mouse's records the mouse's name as its pairing.
    for (ReceiverRt &r : c.receivers) {
        if (r.desc.address == t.mouse->desc.address)
            r.desc.mouse = t.mouse->desc.name;
    }
    WorldChanged(c);
    AnswerMouseWrite(c, lock, *t.mouse, "UsbFinderC_SetDongleIDToMouse");
    return true;
}

bool UsbFinderC_SetLongRangeMode(const char *path, bool on)
{
    LogCall("UsbFinderC_SetLongRangeMode", Text(path) + (on ? ",1" : ",0"));
    auto lock = Lock();
    const Target t = Resolve(Lib(), path);
    // The refusal is checked only once a receiver has been found, so writes to other paths do not
    // use up failOptions.
    if (!t.receiver || RefusesOption(*t.receiver))
        return false;
    t.receiver->desc.longRange = on;  // a host write: the receiver sends no report for it
    AnswerReceiverWrite(lock, *t.receiver, "UsbFinderC_SetLongRangeMode");
    return true;
}

bool UsbFinderC_GetLongRangeMode(const char *path, unsigned char *out)
{
    LogCall("UsbFinderC_GetLongRangeMode", Text(path));
    auto lock = Lock();
    const Target t = Resolve(Lib(), path);
    if (!t.receiver || !out)
        return false;  // no answer: the caller's preset stays
    *out = t.receiver->desc.longRange ? 1 : 0;
    return true;
}

bool UsbFinderC_Set4KDongleRGB(const char *path, DongleRGB *record)
{
    LogCall("UsbFinderC_Set4KDongleRGB", Text(path));
    auto lock = Lock();
    const Target t = Resolve(Lib(), path);
    // Because || short-circuits, a receiver without an LED returns false before RefusesOption
    // runs, so its refusal count is left untouched.
    if (!t.receiver || !t.receiver->desc.hasLed || !record || RefusesOption(*t.receiver))
        return false;
    // Ten bytes are copied raw from the caller's record into the stored LED state. The getter
    // below copies the same ten back.
    std::memcpy(t.receiver->desc.led.data(), record, 10);
    AnswerReceiverWrite(lock, *t.receiver, "UsbFinderC_Set4KDongleRGB");
    return true;
}

bool UsbFinderC_Get4KDongleRGBValue(const char *path, DongleRGB *record)
{
    LogCall("UsbFinderC_Get4KDongleRGBValue", Text(path));
    auto lock = Lock();
    const Target t = Resolve(Lib(), path);
    if (!t.receiver || !t.receiver->desc.hasLed || !record)
        return false;
    std::memcpy(record, t.receiver->desc.led.data(), 10);
    return true;
}

}  // extern "C"
