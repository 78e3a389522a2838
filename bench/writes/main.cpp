// What the device library sends for one one-field write (the report rate,
// through the program's one-field writer) and for one macro download (a
// two-key macro to button 3, through the macro writer) against a write in
// which every byte the mouse keeps has changed, that is the whole image. The mouse is the
// default world's wireless mouse behind its 4 kHz receiver; the counts come
// from the library's write statistics.
//
// It also times one-field writes on the caller's thread (the GUI thread in
// the program): the library answers a write only once the world's state file
// holds it, written whole and synced.
//
// Prints three lines.
#include "connection.h"
#include "discovery.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "macrorecord.h"
#include "startup.h"
#include "writers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QString kReceiver = QStringLiteral("r4k");
const QString kMouse = QStringLiteral("m2");

FlashDataMap StoredImage()
{
    const QByteArray bytes = HidSim::StoredImage(kMouse);
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    std::memcpy(&image, bytes.constData(), size_t(qMin(int(sizeof image), int(bytes.size()))));
    return image;
}

FlashDataMap EveryByteChanged(FlashDataMap image)
{
    auto *bytes = reinterpret_cast<unsigned char *>(&image);
    for (size_t i = 0; i < sizeof image; ++i)
        bytes[i] = static_cast<unsigned char>(~bytes[i]);
    return image;
}

// The record of a macro "bench": A and B pressed and released, 10 ms apart.
bool TwoKeyRecord(MacroRecordBytes *bytes)
{
    const MacroItems items{MacroItem::Key("A", true),  MacroItem::Delay(10), MacroItem::Key("A", false),
                           MacroItem::Delay(10),       MacroItem::Key("B", true), MacroItem::Delay(10),
                           MacroItem::Key("B", false)};
    MacroRecord record = EmptyMacroRecord();
    if (!BuildMacroRecord(QStringLiteral("bench"), items, &record))
        return false;
    *bytes = StoreRecord(record);
    return true;
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double At(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[size_t(share * double(values.size() - 1))];
}

// The caller's wall-clock and CPU time of `count` one-field writes, the rate
// going back and forth so that every write changes a byte.
bool TimeOneFieldWrites(int count, std::vector<double> *wallMs, std::vector<double> *cpuMs)
{
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        const double cpuBefore = ThreadCpuMs();
        clock.start();
        if (WriteReportRate(i % 2 == 0 ? 2 : 1) != WriteResult::Done)
            return false;
        wallMs->push_back(double(clock.nsecsElapsed()) / 1e6);
        cpuMs->push_back(ThreadCpuMs() - cpuBefore);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    Startup::HandOverProductFolder();
    QCoreApplication app(argc, argv);
    HidSim::SetWorld(HidSim::DefaultWorld());
    const QByteArray path = HidSim::PathOf(kReceiver);
    DeviceAllInfo info;
    info.Path = QString::fromLatin1(path);
    if (path.isEmpty() || IdentifyMainDevice(info, path.constData()) != 1) {
        std::fprintf(stderr, "write bench: cannot find the default world's receiver\n");
        return 1;
    }
    // Opened as a worker pass opens it: the writers send once the dump is in.
    g_CurrentDevice.Set(info);
    SetCurrentPath(path);
    if (!OpenCurrentDevice() || !ReadWholeImage() || !HidSim::WaitUntilIdle() || !ImageIsDevicesOwn()) {
        std::fprintf(stderr, "write bench: cannot read the default world's receiver mouse\n");
        return 1;
    }

    const FlashDataMap stored = StoredImage();
    HidSim::ResetWriteStats();
    const bool fieldSent = WriteReportRate(stored.ReportRate == 1 ? 2 : 1) == WriteResult::Done;
    const HidSim::WriteStats field = HidSim::CurrentWriteStats();

    constexpr int kMacroButton = 2;
    MacroRecordBytes macro{};
    const KeyEntry entry = ReadImage().Keys[kMacroButton];
    HidSim::ResetWriteStats();
    const bool macroSent = TwoKeyRecord(&macro) 
                           && WriteKeyMacro(kMacroButton, &entry, macro.data()) == WriteResult::Done;
    const HidSim::WriteStats download = HidSim::CurrentWriteStats();

    constexpr int kTimedWrites = 101;
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    const bool timed = TimeOneFieldWrites(kTimedWrites, &wallMs, &cpuMs);

    StoreImage(EveryByteChanged(ReadImage()));
    HidSim::ResetWriteStats();
    const bool wholeSent = WriteFlashDataMap() == WriteResult::Done;
    const HidSim::WriteStats whole = HidSim::CurrentWriteStats();
    CloseConnection();

    if (!timed || !fieldSent || !macroSent || !wholeSent || field.calls != 1 || whole.calls != 1 || field.reports == 0
        || download.reports == 0) {
        std::fprintf(stderr, "write bench: the mouse did not take the writes\n");
        return 1;
    }
    std::printf("device writes, one field vs whole image: %lld report / %lld wire bytes (%lld payload) vs "
                "%lld reports / %lld wire bytes (%lld payload) = 1/%lld of the reports\n",
                field.reports, field.wireBytes, field.payloadBytes, whole.reports, whole.wireBytes,
                whole.payloadBytes, whole.reports / field.reports);
    std::printf("device writes, one macro download vs whole image: %lld reports / %lld wire bytes (%lld payload) "
                "vs %lld reports = 1/%lld of the reports\n",
                download.reports, download.wireBytes, download.payloadBytes, whole.reports,
                whole.reports / download.reports);
    std::printf("one-field write on the caller's thread, answered once the saved world (%.1f KiB) holds it: "
                "median %.2f ms (quartiles %.2f-%.2f ms, most %.2f ms), the thread's CPU %.2f ms median, %d writes\n",
                double(QFileInfo(HidSim::WorldStateFile()).size()) / 1024.0, At(wallMs, 0.5), At(wallMs, 0.25),
                At(wallMs, 0.75), At(wallMs, 1.0), At(cpuMs, 0.5), kTimedWrites);
    return 0;
}
