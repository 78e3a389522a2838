/*
 * Keeps the program's one open connection: a snapshot of the device it was opened for, a serial
 * that names it, and two pieces of bookkeeping tied to it (rejected dumps in a row, and when the
 * whole read was asked). NewSerial is where every new serial comes from, and it also clears that
 * bookkeeping, so nothing counted for an earlier connection carries over. IsCurrentConnection and
 * ImageIsDevicesOwn both compare against s_serial. ReadWholeImage marks the read as asked before
 * calling the library. WholeReadInFlight then counts it as awaited until it is answered or the
 * patience runs out.
 */
#include "connection.h"

#include "devicestate.h"
#include "devicestate.h"
#include "globals.h"
#include "hidcallback.h"
#include "hidusb.h"
#include "waits.h"

#include <QElapsedTimer>
#include <atomic>

namespace {

Guarded<ConnectionSnapshot> s_opened;
// Pre-incremented in NewSerial, so the first serial is 1 and 0 never matches in
// IsCurrentConnection or ImageIsDevicesOwn.
std::atomic<uint64_t> s_serial{0};
std::atomic<int> s_rejectedDumps{0};
// Milliseconds from Now's clock, or -1 when no whole read is awaited.
std::atomic<qint64> s_wholeReadAskedAt{-1};  // ms on s_clock; -1: none awaited

qint64 Now()
{
    // Started on the first call; its readings are only ever compared with each other.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

uint64_t NewSerial()
{
    s_rejectedDumps = 0;
    s_wholeReadAskedAt = -1;
    return ++s_serial;
}

}  // namespace

void BeginConnection(const DeviceAllInfo &device, const QByteArray &path)
{
    ConnectionSnapshot snapshot;
    snapshot.device = device;
    snapshot.path = path;
    snapshot.serial = NewSerial();
    s_opened.Set(snapshot);
}

ConnectionSnapshot OpenedConnection()
{
    return s_opened.Get();
}

bool OpenCurrentDevice()
{
    const char *path = g_CurrentPath;
    // The snapshot is published before UsbServerC_Start, so the callback finds this connection's
    // device from its first report.
    BeginConnection(g_CurrentDevice.Get(), QByteArray(path));
    return UsbServerC_Start(path, path, HidInputCallback);
}

void CloseConnection()
{
    // The serial moves on before the exit, so any report still arriving from the old connection is
    // stale.
    NewSerial();
    UsbServer_Exit();
}

void SetDriverStatus(bool present)
{
    UsbServer_SetPCDriverStatus(present);
}

void ForgetDeviceImage()
{
    NewSerial();
}

void ForgetProfileImage()
{
    // The new serial is written into the snapshot under the same update, so the callback's serial
    // stays current after a profile switch, while earlier images stop counting as the mouse's own.
    s_opened.Update([](ConnectionSnapshot &opened) { opened.serial = NewSerial(); });
}

bool IsCurrentConnection(uint64_t serial)
{
    return serial != 0 && serial == s_serial;
}

void NoteDumpAccepted()
{
    s_rejectedDumps = 0;
}

bool ImageIsDevicesOwn()
{
    const uint64_t serial = DeviceState::Instance()->ImageSerial();
    return serial != 0 && serial == s_serial;
}

int NoteDumpRejected()
{
    return ++s_rejectedDumps;
}

bool ReadWholeImage()
{
    // Noted first: the answer may come before the call returns.
    NoteWholeReadAsked();
    if (UsbServer_ReadAllFlashData())
        return true;
    NoteWholeReadAnswered();
    return false;
}

void NoteWholeReadAsked()
{
    s_wholeReadAskedAt = Now();
}

void NoteWholeReadAnswered()
{
    s_wholeReadAskedAt = -1;
}

bool WholeReadInFlight()
{
    const qint64 askedAt = s_wholeReadAskedAt;
    // Example: asked at 1,000 ms with a scaled patience of 30,000 ms, the read is in flight until
    // 30,999 ms and counts as lost from 31,000 ms.
    return askedAt >= 0 && Now() - askedAt < Waits::Scaled(kWholeReadPatienceMs);
}
