/*
 * Tests the worker thread against a simulated world of three receivers and their mice. One worker
 * is created in initTestCase and shared by every case, with its online poll timer stopped. Each
 * case therefore drives passes through RunPass and the poll through SlotCheckOnline by hand, and
 * init resets the shared globals and logs between cases. A case selects a device through PostMsg,
 * runs a pass, then checks the simulated library's call log (opens are counted by
 * UsbServerC_Start) and the signals SignalRecorder caught. The last case shuts the worker down, so
 * it must stay declared last.
 */
#include "devicecache.h"
#include "devicestate.h"
#include "globals.h"
#include "signalrecorder.h"
#include "coretestsupport.h"
#include "waits.h"
#include "worker.h"
#include "worldfixtures.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cstring>

using namespace Fixtures;

class TestWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void selectionOpensTheChosenDevice();
    void passesActOnlyOnChange();
    void offlineDeviceFillsFromTheCache();
    void offlineDeviceWithoutCacheResetsThePages_data();
    void offlineDeviceWithoutCacheResetsThePages();
    void onlinePollBringsTheDeviceBack();
    void idleTickDoesNothing_data();
    void idleTickDoesNothing();
    // Last: it shuts down the worker the other cases share.
    void aShutWorkerStartsNoPass();

private:
    DeviceAllInfo Entry(const QString &receiver, uint8_t mid, uint8_t link) const;
    void Select(const DeviceAllInfo &info);
    void RunPass();
    QStringList Opens() const;
    SignalRecorder *m_recorder = nullptr;
};

namespace {
// r8k and r1k copy r4k and change only name, link type, pid, mouse and address. Each mouse takes
// its receiver's address, and m3 and m5 start unpowered, so selecting r8k or r1k meets an offline
// mouse. m5's cid 0x2A is the one the r1k case puts in its entry.
HidSim::World TestWorld()
{
    HidSim::Receiver r4k;
    r4k.name = "r4k";
    r4k.linkType = 1;
    r4k.pid = 0xFF14;
    r4k.mouse = "m2";
    r4k.address = {1, 2, 3};
    HidSim::Receiver r8k = r4k;
    r8k.name = "r8k";
    r8k.linkType = 5;
    r8k.pid = 0xFF18;
    r8k.mouse = "m3";
    r8k.address = {4, 5, 6};
    HidSim::Receiver r1k = r4k;
    r1k.name = "r1k";
    r1k.linkType = 0;
    r1k.pid = 0xFF11;
    r1k.mouse = "m5";
    r1k.address = {7, 8, 9};
    HidSim::Mouse m2 = CableMouse("m2", 2);
    m2.cable = false;
    m2.address = r4k.address;
    HidSim::Mouse m3 = CableMouse("m3", 3);
    m3.cable = false;
    m3.powered = false;
    m3.address = r8k.address;
    HidSim::Mouse m5 = CableMouse("m5", 1);
    m5.cid = 0x2A;
    m5.cable = false;
    m5.powered = false;
    m5.address = r1k.address;
    return WorldOf({r4k, r8k, r1k}, {m2, m3, m5});
}
}  // namespace

void TestWorker::initTestCase()
{
    m_recorder = new SignalRecorder(this);
    HidSim::SetWorld(TestWorld());
    g_Worker = new Worker(nullptr);
    QCOMPARE(QByteArray(g_CurrentPath), QByteArray("a"));
    // The constructor started the poll at the scaled kOnlinePollMs interval; it is stopped so no
    // tick lands inside a case.
    QVERIFY(g_OnlineTimer && g_OnlineTimer->isActive());
    QCOMPARE(g_OnlineTimer->interval(), Waits::Scaled(kOnlinePollMs));
    g_OnlineTimer->stop();  // the tests call the poll themselves
}

void TestWorker::init()
{
    // Waiting for the simulation to go idle and delivering queued signals first keeps the previous
    // case's late calls out of the logs cleared next.
    HidSim::WaitUntilIdle();
    QCoreApplication::sendPostedEvents();  // signals the last case's threads queued
    m_recorder->Clear();
    HidSim::ClearCallLog();
    g_SessionActive = 1;
    g_ReloadRequested = 0;
    g_ApplyingSettings = 0;
    g_RestartWorker = 0;
    g_WaitOnline = 0;
    // Cases below set these flags otherwise (the online poll case leaves g_LinkWatch at 0), so
    // each case starts from the same values.
    g_LinkWatch = 1;
}

DeviceAllInfo TestWorker::Entry(const QString &receiver, uint8_t mid, uint8_t link) const
{
    DeviceAllInfo info;
    // Cid is always 18 and DriveIndex is mid minus one: Entry("r4k", 2, 1) gives DriveIndex 1, and
    // its cache name reads CID12 because 18 is 0x12.
    info.Path = QString::fromLatin1(HidSim::PathOf(receiver));
    info.Cid = 18;
    info.Mid = mid;
    info.LinkType = link;
    info.DriveIndex = mid - 1;
    return info;
}

void TestWorker::Select(const DeviceAllInfo &info)
{
    PostMsg::GetInstance()->EmitSelectMouseInfo(info);
}

void TestWorker::RunPass()
{
    // Polled, not spied: QThread::finished comes from the worker thread itself.
    g_WorkerRun = 1;
    // The pass clears g_WorkerRun when it ends, which the check below relies on.
    g_Worker->start();
    QVERIFY(QTest::qWaitFor([] { return g_Worker->isFinished(); }, TestSupport::kHangGuardMs));
    QCOMPARE(int(g_WorkerRun), 0);
    HidSim::WaitUntilIdle();
    QCoreApplication::sendPostedEvents();  // the hub signals the finished worker queued
}

QStringList TestWorker::Opens() const
{
    QStringList args;
    // Each UsbServerC_Start record is one device open, so the list's size is the number of opens
    // since the log was last cleared.
    for (const HidSim::CallRecord &r : HidSim::CallsOf("UsbServerC_Start"))
        args << r.arguments;
    return args;
}

void TestWorker::selectionOpensTheChosenDevice()
{
    Select(Entry("r4k", 2, 1));
    QCOMPARE(g_LoadCacheName.Get(), QStringLiteral("Device_CID12_MID02.bin"));
    RunPass();
    const QStringList opens = Opens();
    QCOMPARE(opens.size(), 1);
    QVERIFY2(opens.first().contains(QString::fromLatin1(HidSim::PathOf("r4k"))), qPrintable(opens.first()));
    QStringList order;
    // Only the open, driver-status and flash-read calls are kept, in log order, so the checks
    // below prove the pass opens, then sets the status to 1, then reads the flash.
    for (const HidSim::CallRecord &r : HidSim::CallLog()) {
        if (r.function == "UsbServerC_Start" || r.function == "UsbServer_SetPCDriverStatus"
            || r.function == "UsbServer_ReadAllFlashData")
            order << r.function + "(" + r.arguments + ")";
    }
    QCOMPARE(order.size(), 3);
    QVERIFY(order[0].startsWith("UsbServerC_Start"));
    QVERIFY(order[1].startsWith("UsbServer_SetPCDriverStatus") && order[1].contains("1"));
    QVERIFY(order[2].startsWith("UsbServer_ReadAllFlashData"));
    QVERIFY(m_recorder->Names().contains("SigUpDataParam(0)"));
    // The answer fills the pages.
    QVERIFY(QTest::qWaitFor([&] { return m_recorder->Names().contains("SigForm"); }, TestSupport::kHangGuardMs));
}

void TestWorker::passesActOnlyOnChange()
{
    Select(Entry("r4k", 2, 1));
    RunPass();
    HidSim::ClearCallLog();
    m_recorder->Clear();
    // Same selection and no request: the pass must not reopen.
    RunPass();
    QVERIFY(Opens().isEmpty());

    // A reload request forces the open and SigUpDataParam(1), and the pass clears the flag.
    g_ReloadRequested = 1;
    RunPass();
    QCOMPARE(Opens().size(), 1);
    QVERIFY(m_recorder->Names().contains("SigUpDataParam(1)"));
    QCOMPARE(int(g_ReloadRequested), 0);

    HidSim::ClearCallLog();
    m_recorder->Clear();
    // While settings are applied, the forced reopen emits no SigUpDataParam.
    g_ApplyingSettings = 1;
    PostMsg::GetInstance()->EmitMainPageChange();  // forces a reopen
    RunPass();
    QCOMPARE(Opens().size(), 1);
    QVERIFY(m_recorder->Names().filter("SigUpDataParam").isEmpty());

    HidSim::ClearCallLog();
    // With no session active even a reload request opens nothing; the flag is cleared by hand
    // because this pass leaves it set.
    g_SessionActive = 0;
    g_ReloadRequested = 1;
    RunPass();
    QVERIFY(Opens().isEmpty());
    g_ReloadRequested = 0;
}

void TestWorker::offlineDeviceFillsFromTheCache()
{
    // The cache is saved under cid 18 and mid 3, the name Entry("r8k", 3, 5) loads. The changed
    // bytes make the memcmp prove it is this image that reaches the sensor page, not the factory
    // one.
    FlashDataMap cached = FactoryImageOf(3);
    cached.ReportRate = 0x20;
    cached.Reserved[0] = 0x5A;
    cached.Macros[15][591] = 0x77;
    QVERIFY(SaveDeviceCache(DeviceCacheName(18, 3), cached));
    FlashDataMap previous{};
    // A stored image with report rate 1 shows that the 0x20 read back below came from the cache.
    previous.ReportRate = 0x01;
    StoreImage(previous);

    Select(Entry("r8k", 3, 5));
    RunPass();
    const QStringList names = m_recorder->Names();
    QCOMPARE(names, (QStringList{"SigUpDataLightUIButton", "SigUpDataLightLight", "SigUpDataLightSensor", "SigForm"}));
    QVERIFY(std::memcmp(&m_recorder->lastSensorImage, &cached, sizeof cached) == 0);
    // The state shows the cached image, not as the mouse's own.
    QCOMPARE(int(ReadImage().ReportRate), 0x20);
    QCOMPARE(DeviceState::Instance()->ImageOrigin(), DeviceState::Origin::Cache);
    // The offline mouse leaves the worker waiting for it to come online after one open attempt,
    // with no device data ready.
    QCOMPARE(int(g_WaitOnline), 1);
    QCOMPARE(Opens().size(), 1);
    QCOMPARE(int(g_DeviceDataReady), 0);
}

void TestWorker::offlineDeviceWithoutCacheResetsThePages_data()
{
    QTest::addColumn<bool>("damagedCache");
    QTest::newRow("no cache file") << false;
    // A damaged cache counts as none.
    QTest::newRow("cache with a level its sensor cannot code") << true;
}

void TestWorker::offlineDeviceWithoutCacheResetsThePages()
{
    QFETCH(bool, damagedCache);
    DeviceAllInfo entry = Entry("r1k", 1, 0);
    entry.Cid = 0x2A;
    // Any file left by an earlier run is removed, so the first row really has no cache.
    QFile::remove(DeviceCacheFolder() + "/" + DeviceCacheName(0x2A, 1));
    if (damagedCache) {
        FlashDataMap damaged = FactoryImageOf(1);
        // Flags the row names as uncodable for this sensor; the worker must treat the whole file
        // as no cache.
        damaged.DpiLevels[2].DpiFlags = 0x09;
        QVERIFY(SaveDeviceCache(DeviceCacheName(0x2A, 1), damaged));
        // Another device first, so that the choice below opens r1k anew.
        Select(Entry("r8k", 3, 5));
        RunPass();
        m_recorder->Clear();
        HidSim::ClearCallLog();
    }
    Select(entry);
    RunPass();
    // Without a usable cache the pages only get reset.
    QCOMPARE(m_recorder->Names(), QStringList{"SigFormReset"});
    QCOMPARE(Opens().size(), 1);
}

void TestWorker::onlinePollBringsTheDeviceBack()
{
    Select(Entry("r8k", 3, 5));
    g_DeviceOnline = 0;
    g_WaitOnline = 1;
    // m3 is still unpowered, so the poll keeps waiting and closes nothing.
    g_Worker->SlotCheckOnline();
    QCOMPARE(int(g_WaitOnline), 1);
    QVERIFY(!m_recorder->Names().contains("SigCloseOffOnline"));

    QVERIFY(HidSim::SetPower("m3", true));
    HidSim::WaitUntilIdle();
    HidSim::ClearCallLog();
    // Now the mouse answers: the poll ends the wait without starting a pass or opening the device.
    g_Worker->SlotCheckOnline();
    QVERIFY(m_recorder->Names().contains("SigCloseOffOnline"));
    QCOMPARE(int(g_WaitOnline), 0);
    QVERIFY(!g_Worker->isRunning());
    QVERIFY(Opens().isEmpty());

    // With a restart asked for, the poll starts a pass that reopens the device.
    g_RestartWorker = 1;
    // The poll clears the restart request and starts a pass in the worker thread, hence the wait
    // for it to finish.
    g_Worker->SlotCheckOnline();
    QCOMPARE(int(g_RestartWorker), 0);
    QVERIFY(QTest::qWaitFor([] { return g_Worker->isFinished(); }, TestSupport::kHangGuardMs));
    QCOMPARE(Opens().size(), 1);

    // During a firmware update the poll asks nothing.
    g_LinkWatch = 0;
    g_WaitOnline = 1;
    HidSim::ClearCallLog();
    g_Worker->SlotCheckOnline();
    QVERIFY(HidSim::CallsOf("UsbFinderC_GetDeviceOnLine").empty());
    QCOMPARE(int(g_WaitOnline), 1);
    // m3 goes back unpowered, as the world built it, for the cases after this one.
    HidSim::SetPower("m3", false);
}

// The worker is shut down while a restart is asked for and its device is
// online: its poll, due before the deletion, starts no pass that would still
// run when the worker is deleted (deleting a running thread aborts).
void TestWorker::aShutWorkerStartsNoPass()
{
    Select(Entry("r4k", 2, 1));
    RunPass();
    QCOMPARE(int(g_DeviceOnline), 1);
    // QPointers, because ShutdownWorker clears g_Worker and the worker object is deleted later, as
    // the wait for isNull shows.
    QPointer<Worker> worker = g_Worker;
    QPointer<QTimer> poll = g_OnlineTimer;
    // Restarted so the test can see ShutdownWorker stop it.
    poll->start();
    std::atomic<int> passes{0};
    // A direct connection counts each start in the emitting thread itself, whether or not an event
    // loop delivers anything.
    connect(worker, &QThread::started, worker, [&passes] { ++passes; }, Qt::DirectConnection);
    g_RestartWorker = 1;

    ShutdownWorker();
    QVERIFY(g_Worker == nullptr);
    QVERIFY(!poll->isActive());
    worker->SlotCheckOnline();  // as the poll would, had it fired before the deletion
    QVERIFY(QTest::qWaitFor([&worker] { return worker.isNull(); }, TestSupport::kHangGuardMs));
    QCOMPARE(passes.load(), 0);
}

namespace {
// Counts the events the application delivers (posted calls, repaints, ...).
class EventCounter : public QObject
{
public:
    // The filter is installed on the whole application for the counter's lifetime only.
    EventCounter() { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Timer events are left out, so ticks of timers are not counted as work the poll posted.
        if (event->type() != QEvent::Timer)
            ++count;
        // Returning false lets every event still reach its receiver.
        return false;
    }
};
}  // namespace

// The 1300 ms poll with nothing to wait for returns at once: no library
// call, no signal, nothing posted.
void TestWorker::idleTickDoesNothing_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("waitOnline");
    QTest::addColumn<int>("deviceOnline");
    QTest::addColumn<int>("linkWatch");
    QTest::addColumn<int>("linkType");

    // Values are session, waitOnline, deviceOnline, linkWatch and linkType; each row is a state
    // where the poll must find nothing to do.
    QTest::newRow("device page, mouse answering") << 1 << 0 << 1 << 1 << 1;
    QTest::newRow("device page, mouse away, no restart asked") << 1 << 0 << 0 << 1 << 1;
    QTest::newRow("device list") << 0 << 0 << 0 << 1 << 1;
    QTest::newRow("device list, waiting for a 1 kHz receiver's mouse") << 0 << 1 << 0 << 1 << 0;
    QTest::newRow("firmware update running") << 1 << 1 << 0 << 0 << 1;
}

void TestWorker::idleTickDoesNothing()
{
    QFETCH(int, session);
    QFETCH(int, waitOnline);
    QFETCH(int, deviceOnline);
    QFETCH(int, linkWatch);
    QFETCH(int, linkType);
    Select(Entry("r8k", 3, uint8_t(linkType)));
    // The selection is delivered first and the flags set after it, so the poll sees exactly each
    // row's values.
    QCoreApplication::processEvents();
    g_SessionActive = session;
    g_WaitOnline = waitOnline;
    g_DeviceOnline = deviceOnline;
    g_LinkWatch = linkWatch;
    g_RestartWorker = 0;
    m_recorder->Clear();
    HidSim::ClearCallLog();
    EventCounter events;

    g_Worker->SlotCheckOnline();
    QCoreApplication::processEvents();

    // No library call, signal, delivered event or started pass, and the waiting flag unchanged.
    QVERIFY(HidSim::CallLog().empty());
    QVERIFY(m_recorder->Names().isEmpty());
    QCOMPARE(events.count, 0);
    QVERIFY(!g_Worker->isRunning());
    QCOMPARE(int(g_WaitOnline), waitOnline);
}

VOGM_TEST_MAIN(TestWorker)
#include "tst_worker.moc"
