#pragma once
// Process-wide state shared by the pages, the worker, the library callbacks and
// the one-field writers. Created before main runs and never destroyed.
//
// Threads: the GUI thread, the Worker thread and the device library's delivery
// thread all touch this state. One-byte flags are std::atomic; the cache
// names are Guarded values, read and written only as whole copies under their
// own lock. No such lock is ever held across a PostMsg emit or a library
// call. What the pages show of the open device (its image, record, battery,
// receiver options, versions) is the device state's (device/devicestate.h).

#include "deviceallinfo.h"
#include "elapsedclock.h"
#include "flashdatamap.h"
#include "pagefilled.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <mutex>

class QTimer;
class Worker;

// A value that several threads share: it is only ever copied out whole
// (Get), replaced whole (Set) or changed in place by a short function that
// runs under the lock (Update, which must neither emit nor call the library).
template <typename T>
class Guarded
{
public:
    T Get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_value;
    }
    void Set(const T &value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_value = value;
    }
    template <typename Change>
    void Update(Change change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        change(m_value);
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

// --- The device's worker and the data callback ---
// (The device's path, image, cache names and the devices found are the
// device state's: device/devicestate.h.)
extern Worker *g_Worker;
extern QTimer *g_OnlineTimer;
extern ElapsedClock g_StatusTimer;  // since the last reload a status report asked for
extern QList<int> g_DefaultMacroKeys;
extern int g_ShowBatteryValue;

// `path` kept for the rest of the run (one copy per distinct text).
const char *InternedPath(const QByteArray &path);

// --- Buffers handed to the library (owned for the whole run) ---
extern unsigned char g_StatusChanges[7];
extern unsigned char g_AddressBuffer[16];
extern unsigned char g_TileAddressBuffer[16];

// --- Shared flags ---
extern std::atomic<uint8_t> g_WritesAllowed;
extern std::atomic<int> g_SessionActive;
extern std::atomic<uint8_t> g_SensorRefreshing;
extern std::atomic<uint8_t> g_ButtonRefreshing;
extern std::atomic<uint8_t> g_LightRefreshing;
// Set to 1 by the sensor page and the button page at the end of a fill from a
// device read; counted and announced (pagefilled.h).
extern PageFilledFlag g_SensorFilled;
extern PageFilledFlag g_ButtonFilled;
extern std::atomic<uint8_t> g_MacroRecording;
extern std::atomic<uint8_t> g_WorkerRun;
extern std::atomic<uint8_t> g_RestartWorker;
extern std::atomic<uint8_t> g_ReloadRequested;
extern std::atomic<uint8_t> g_WaitOnline;
extern std::atomic<uint8_t> g_OpenedOnline;
extern std::atomic<uint8_t> g_DeviceOnline;
extern std::atomic<uint8_t> g_DeviceDataReady;
extern std::atomic<uint8_t> g_ApplyingSettings;
extern std::atomic<uint8_t> g_CheckDefaultMacros;
extern std::atomic<uint8_t> g_SkipDongleQuery;
extern std::atomic<uint8_t> g_LinkWatch;

// --- Product title ---
extern const QString g_AppName;
extern const QString g_DialogMainTitle;
extern const QString g_ProductName;

// --- Texts of one page that others show ---
// The settings page's text of tag WiredMode (empty until a language is
// loaded); the main window's Space key and the tile click show it in an
// UpDateWarning. GUI thread only.
extern QString g_WiredModeText;
