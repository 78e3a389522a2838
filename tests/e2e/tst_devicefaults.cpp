// The device page against faults of real mice, with the real main window and
// the simulated default world: a change made before a mouse's whole image has
// arrived, a read slower than the wait popup, a dump that fails the library's
// check, a refused write, an unplug with a quick replug, and a mouse plugged
// in by cable while the device thread is still opening it by radio.

#include "connection.h"
#include "devicecache.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "mouseimages.h"
#include "mousefixture.h"
#include "notices.h"
#include "postmsg.h"
#include "devicelist.h"
#include "programwindow.h"
#include "testsupport.h"
#include "waits.h"
#include "worker.h"
#include "writers.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

using Fixtures::CallCount;
using PanelFixture::ChangedBytes;

constexpr int kRateOffset = 0x000;  // the report-rate code in the image
constexpr int k125HzCode = 8;

// Closes every modal dialog that opens (the offline notice with its button)
// and remembers which ones did. A dialog is remembered when it is shown, not
// when the poll finds it: the program may close it first (the online poll
// closes the offline notice once the mouse answers). Paused, it only
// remembers: its poll does not run, and the program's own closing is what
// ends the dialog.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || IsWaitPopup(modal))
                return;
            m_last = modal;
            TestSupport::AnswerModal(modal, QString());
        });
        m_timer.start(10);
    }
    QStringList seen;
    void SetPaused(bool paused) { paused ? m_timer.stop() : m_timer.start(10); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && widget->isModal()
            && !IsWaitPopup(widget))
            seen << QString::fromLatin1(widget->metaObject()->className());
        return false;
    }

private:
    // The wait popup closes itself after its wait.
    static bool IsWaitPopup(const QWidget *widget)
    {
        return QLatin1String(widget->metaObject()->className()) == QLatin1String("UpDataParam");
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};

int DumpsDelivered()
{
    int dumps = 0;
    for (const HidSim::CallRecord &r : HidSim::CallsOf("callback:data"))
        dumps += r.arguments.contains(QStringLiteral("length=%1").arg(HidSim::kDumpSize)) ? 1 : 0;
    return dumps;
}

// What a failed wait saw: the open modal, the worker, the connection's calls.
QByteArray State()
{
    QWidget *modal = QApplication::activeModalWidget();
    QStringList calls;
    for (const HidSim::CallRecord &r : HidSim::CallLog()) {
        if (r.function.startsWith("UsbServer") || r.function == "callback:data")
            calls << r.function + "(" + r.arguments + ")";
    }
    return QString("modal %1, worker %2, own image %3, calls: %4")
        .arg(modal ? modal->metaObject()->className() : "none")
        .arg(g_Worker && g_Worker->isRunning() ? "running" : "idle")
        .arg(ImageIsDevicesOwn())
        .arg(calls.mid(qMax(0, calls.size() - 12)).join(' '))
        .toLocal8Bit();
}

QByteArray CacheFileOf(uint8_t mid)
{
    QFile file(DeviceCacheFolder() + "/" + DeviceCacheName(18, mid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestDeviceFaults : public TestSupport::MainWindowSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aChangeBeforeTheDumpWaitsForIt_data();
    void aChangeBeforeTheDumpWaitsForIt();
    void aReadSlowerThanThePopupCompletesOnce();
    void aGarbageDumpIsDropped();
    void aRefusedWriteSaysSoUntilClosed_data();
    void aRefusedWriteSaysSoUntilClosed();
    void aQuickReplugIsFollowedByAReopen();
    void aMouseCabledWhileItsReceiverOpensIsReadOnItsCable();

private:
    void Choose(const QString &pid);
    QAbstractButton *PageButton(const char *name) const;

    ModalCloser *m_closer = nullptr;
};

// The closer watches from before the window is built.
void TestDeviceFaults::initTestCase()
{
    m_closer = new ModalCloser;
    MainWindowSuite::initTestCase();
}

void TestDeviceFaults::cleanupTestCase()
{
    MainWindowSuite::cleanupTestCase();
    delete m_closer;
}

void TestDeviceFaults::init()
{
    MainWindowSuite::init();
    HidSim::ClearCallLog();
    m_closer->seen.clear();
}

void TestDeviceFaults::cleanup()
{
    HidSim::HoldOpens("m2", false);
    MainWindowSuite::cleanup();
}

void TestDeviceFaults::Choose(const QString &pid)
{
    QVERIFY(TestSupport::ClickTile(m_window, pid));
    QTest::mouseClick(PageButton("SensorButton"), Qt::LeftButton);
}

QAbstractButton *TestDeviceFaults::PageButton(const char *name) const
{
    return TestSupport::PageButton(m_window, name);
}

void TestDeviceFaults::aChangeBeforeTheDumpWaitsForIt_data()
{
    QTest::addColumn<bool>("m2First");
    QTest::addColumn<int>("clickAfterMs");
    QTest::newRow("fresh start, 100 ms") << false << 100;
    QTest::newRow("fresh start, 250 ms") << false << 250;
    QTest::newRow("after m2, 100 ms") << true << 100;
    QTest::newRow("after m2, 250 ms") << true << 250;
}

// m3 is chosen while it is off and switched on; its whole dump takes the
// world's usual 300 ms. A rate clicked before it arrived must not send the
// program's image (zeros, or m2's) into m3: nothing reaches m3 until its dump
// is in, and then the click changes exactly the rate.
void TestDeviceFaults::aChangeBeforeTheDumpWaitsForIt()
{
    QFETCH(bool, m2First);
    QFETCH(int, clickAfterMs);
    if (m2First) {
        Choose("0xFF14");
        QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
        QVERIFY(TestSupport::BackToList(m_window));
    }
    const QByteArray before = HidSim::StoredImage("m3");
    Choose("0xFF18");
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(!ImageIsDevicesOwn());

    QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    // The dump is held back long enough that the click lands well before it,
    // however loaded the machine.
    QVERIFY(HidSim::ApplyCommand("slowread m3 5000"));
    QVERIFY(HidSim::SetPower("m3", true));
    QTest::qWait(clickAfterMs);  // the user's pause before the click, the case's own column
    QVERIFY2(!ImageIsDevicesOwn(), "the dump came before the click; the case shows nothing");
    // The held click waits for the dump on the program's own, unscaled
    // patience, which outlasts the held dump.
    Waits::SetDivisor(1);
    QTest::mouseClick(PageButton("Button125HZ"), Qt::LeftButton);
    Waits::SetDivisor(0);
    QCOMPARE(HidSim::StoredImage("m3"), before);
    QCOMPARE(notices.count(), 0);  // the mouse is there: the write waits for the read

    QVERIFY2(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs),
             State().constData());
    QVERIFY(HidSim::WaitUntilIdle());
    const QByteArray after = HidSim::StoredImage("m3");
    QCOMPARE(ChangedBytes(before, after), QList<int>{kRateOffset});
    QCOMPARE(int(after[kRateOffset]), k125HzCode);
    QVERIFY2(PageButton("Button125HZ")->isChecked(), "the page shows the rate the mouse now has");
    QCOMPARE(notices.count(), 0);
}

// Every read of the mouse takes 12 s (scaled like the program's waits): longer
// than the wait popup with its page wait. The offline notice that follows
// reopens the device; the reopen keeps the read, which completes once.
void TestDeviceFaults::aReadSlowerThanThePopupCompletesOnce()
{
    HidSim::Timing slow = HidSim::CurrentTiming();
    slow.fullReadMs = Waits::Scaled(12000);
    HidSim::SetTiming(slow);
    Choose("0xFF14");
    QVERIFY(QTest::qWaitFor([] { return DumpsDelivered() == 1 && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(CallCount("UsbServer_ReadAllFlashData"), 1);
    QCOMPARE(DumpsDelivered(), 1);
    QVERIFY(ImageIsDevicesOwn());
    QCOMPARE(Fixtures::ImageBytes(ReadImage()),
             HidSim::StoredImage("m2"));
}

// A dump that fails the library's check (the world's "garbage" fault, and the
// same bytes injected as a report) is not stored, written back, shown or
// cached; the whole read is asked once more and its good dump is taken.
void TestDeviceFaults::aGarbageDumpIsDropped()
{
    Choose("0xFF14");
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    const QByteArray stored = HidSim::StoredImage("m2");
    // The cache of the good image (the first read makes it, unless the read
    // outlasted the wait popup on a loaded machine: then leaving the page does).
    QByteArray cache;
    QDataStream(&cache, QIODevice::WriteOnly).writeBytes(stored.constData(), uint(stored.size()));
    QSignalSpy fills(PostMsg::GetInstance(), &PostMsg::SigUpDataLightSensor);
    HidSim::ClearCallLog();

    QVERIFY(HidSim::InjectReport(8, 0, QByteArray(HidSim::kDumpSize, char(0xEE))));
    QVERIFY(HidSim::ApplyCommand("garbage m2"));  // and the re-read's dump too
    QVERIFY(QTest::qWaitFor([] { return CallCount("UsbServer_ReadAllFlashData") == 1; }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(DumpsDelivered(), 2);
    QCOMPARE(CallCount("UsbServer_ReadAllFlashData"), 1);  // once more, not over and over
    QCOMPARE(CallCount("ProtocolDataUpdate"), 0);
    QCOMPARE(fills.count(), 0);
    QCOMPARE(HidSim::StoredImage("m2"), stored);
    QCOMPARE(Fixtures::ImageBytes(ReadImage()), stored);

    // Leaving the page saves the image the program holds: still the good one.
    QVERIFY(TestSupport::BackToList(m_window));
    QCOMPARE(CacheFileOf(2), cache);
}

void TestDeviceFaults::aRefusedWriteSaysSoUntilClosed_data()
{
    QTest::addColumn<bool>("userCloses");
    QTest::newRow("closed by the user") << true;
    // Nobody answers the notice at first: the online poll, which closes an
    // offline notice once the mouse is there, leaves this one open.
    QTest::newRow("left open by the online poll") << false;
}

// A write the mouse refuses says so (kind 2) and stays open until the user
// closes it; the image stays the mouse's, no read is asked, and the next
// change reaches the mouse.
void TestDeviceFaults::aRefusedWriteSaysSoUntilClosed()
{
    QFETCH(bool, userCloses);
    Choose("0xFF14");
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    const QByteArray before = HidSim::StoredImage("m2");
    QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    QVERIFY(HidSim::ApplyCommand("failwrite m2"));
    const int dumps = DumpsDelivered();
    m_closer->SetPaused(!userCloses);
    bool openAfterPolls = false;
    QTimer watch;
    QSignalSpy polls(g_OnlineTimer, &QTimer::timeout);
    connect(&watch, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (userCloses || !modal || polls.count() < 3)
            return;
        openAfterPolls = modal->isVisible();
        watch.stop();
        m_closer->SetPaused(false);
    });
    watch.start(10);
    polls.clear();
    QTest::mouseClick(PageButton("Button125HZ"), Qt::LeftButton);
    // The notice opens after the click: answered by the user, or still open
    // after the polls.
    QVERIFY(QTest::qWaitFor([&] { return userCloses ? !m_closer->seen.isEmpty() : !watch.isActive(); },
                            TestSupport::kHangGuardMs));
    m_closer->SetPaused(false);
    QCOMPARE(openAfterPolls, !userCloses);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toInt(), kNoticeRefused);
    QCOMPARE(m_closer->seen, QStringList{"MouseOffLine"});
    QCOMPARE(HidSim::StoredImage("m2"), before);
    QCOMPARE(int(ReadImage().ReportRate), int(before[kRateOffset]));
    QVERIFY2(QTest::qWaitFor([] { return Settled() && ImageIsDevicesOwn(); }, TestSupport::kHangGuardMs),
             State().constData());
    QCOMPARE(DumpsDelivered(), dumps);

    QTest::mouseClick(PageButton("Button125HZ"), Qt::LeftButton);
    QCOMPARE(ChangedBytes(before, HidSim::StoredImage("m2")), QList<int>{kRateOffset});
}

// The receiver is pulled and put back within the library's change interval:
// the program's handle is dead, although the device looks unchanged. The
// refused change brings the notice and a reopen; the next change arrives.
void TestDeviceFaults::aQuickReplugIsFollowedByAReopen()
{
    Choose("0xFF14");
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    const QByteArray before = HidSim::StoredImage("m2");
    const int opens = CallCount("UsbServerC_Start");
    QVERIFY(HidSim::ApplyCommand("unplug r4k"));
    QVERIFY(HidSim::ApplyCommand("plug r4k"));

    QTest::mouseClick(PageButton("Button125HZ"), Qt::LeftButton);
    QCOMPARE(HidSim::StoredImage("m2"), before);
    QVERIFY(QTest::qWaitFor([&] { return CallCount("UsbServerC_Start") > opens && ImageIsDevicesOwn() && Settled(); },
                            TestSupport::kHangGuardMs));
    QCOMPARE(m_window->CurrentPage(), 1);

    QTest::mouseClick(PageButton("Button125HZ"), Qt::LeftButton);
    QCOMPARE(ChangedBytes(before, HidSim::StoredImage("m2")), QList<int>{kRateOffset});
}

// The page follows the mouse to its cable while the pass that opens it
// through its receiver still runs (held in its open): the pass for the cable
// follows that one, and the mouse is read there with no offline notice. The
// wait popup keeps its real length: the follow waits for the library's
// change interval.
void TestDeviceFaults::aMouseCabledWhileItsReceiverOpensIsReadOnItsCable()
{
    const TestSupport::ShorterWaits realWaits(1);
    const QByteArray cable = HidSim::PathOf("m2");
    QVERIFY(HidSim::HoldOpens("m2", true));
    // The popup's event loop runs while the pass waits in its open, so the
    // steps run from the event loop: the cable once the open is held, the
    // open let go once the page has followed the mouse to its cable.
    bool cabled = false;
    bool followedWhileThePassRan = false;
    QTimer step;
    connect(&step, &QTimer::timeout, this, [&] {
        if (!cabled && CallCount("UsbServerC_Start") == 1) {
            cabled = HidSim::ApplyCommand("cable m2 on");
        } else if (cabled && g_CurrentDevice.Get().Path.toLatin1() == cable) {
            followedWhileThePassRan = g_Worker->isRunning();
            HidSim::HoldOpens("m2", false);
            step.stop();
        }
    });
    step.start(10);
    Choose("0xFF14");

    QVERIFY2(QTest::qWaitFor(
                 [&] { return !step.isActive() && OpenedConnection().path == cable && ImageIsDevicesOwn() && Settled(); },
                 TestSupport::kHangGuardMs),
             State());
    QVERIFY(followedWhileThePassRan);
    QCOMPARE(m_closer->seen, QStringList());
    QCOMPARE(Fixtures::ImageBytes(ReadImage()), HidSim::StoredImage("m2"));
}

VOGM_TEST_MAIN(TestDeviceFaults)
#include "tst_devicefaults.moc"
