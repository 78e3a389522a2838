/*
 * Defines the process-wide state declared in globals.h: worker and timer pointers start null and
 * the one-byte flags start at 0, apart from g_LinkWatch. InternedPath keeps each distinct path
 * text for the whole run, so the pointer it gives out never dangles.
 */
#include "globals.h"

#include "paths.h"

#include <mutex>
#include <cstring>
#include <set>
#include <string>

Worker *g_Worker = nullptr;
QTimer *g_OnlineTimer = nullptr;
ElapsedClock g_StatusTimer;
QList<int> g_DefaultMacroKeys;
int g_ShowBatteryValue = 0;

const char *InternedPath(const QByteArray &path)
{
    // Never freed: a thread may still be handing an older path to the library.
    static std::mutex &lock = *new std::mutex;
    static std::set<std::string> &paths = *new std::set<std::string>;
    // The lock covers the insert. A text already in the set gives back its existing node, so equal
    // paths share one pointer.
    std::lock_guard<std::mutex> guard(lock);
    // Up to the first NUL, as the library reads it. Set nodes never move.
    return paths.insert(std::string(path.constData())).first->c_str();
}

unsigned char g_StatusChanges[7] = {0, 0, 0, 0, 0, 0, 0};
unsigned char g_AddressBuffer[16] = {0};
// Only the first byte is 0x31; the other fifteen are zero.
unsigned char g_TileAddressBuffer[16] = {0x31};

std::atomic<uint8_t> g_WritesAllowed{0};
std::atomic<int> g_SessionActive{0};
std::atomic<uint8_t> g_SensorRefreshing{0};
std::atomic<uint8_t> g_ButtonRefreshing{0};
std::atomic<uint8_t> g_LightRefreshing{0};
PageFilledFlag g_SensorFilled;
PageFilledFlag g_ButtonFilled;
std::atomic<uint8_t> g_MacroRecording{0};
std::atomic<uint8_t> g_WorkerRun{0};
std::atomic<uint8_t> g_RestartWorker{0};
std::atomic<uint8_t> g_ReloadRequested{0};
std::atomic<uint8_t> g_WaitOnline{0};
std::atomic<uint8_t> g_OpenedOnline{0};
std::atomic<uint8_t> g_DeviceOnline{0};
std::atomic<uint8_t> g_DeviceDataReady{0};
std::atomic<uint8_t> g_ApplyingSettings{0};
std::atomic<uint8_t> g_CheckDefaultMacros{0};
std::atomic<uint8_t> g_SkipDongleQuery{0};
// The only flag here that starts at 1.
std::atomic<uint8_t> g_LinkWatch{1};

// All three titles hold the same text, built once from Paths::kProductTitle during static
// initialisation.
const QString g_AppName = QString::fromLatin1(Paths::kProductTitle);
const QString g_DialogMainTitle = QString::fromLatin1(Paths::kProductTitle);
const QString g_ProductName = QString::fromLatin1(Paths::kProductTitle);

QString g_WiredModeText;

