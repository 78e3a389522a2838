/*
 * Drives the running main window against a simulated device world and checks what one click on a
 * device tile leads to. Each case starts from the idle globals set in init, opens a DialogMain on
 * a world through Open, and clicks a tile through ClickTile. It then compares the hub signals the
 * HubRecorder caught, the dialogs the ModalWatcher answered, the shared globals and the simulated
 * UsbServerC_Start calls. The order of steps matters: the recorder is made only after the window
 * has settled, so its startup signals stay out of the record, and the popup spy is made just
 * before the click. cleanup waits for the worker thread and then tears everything down.
 */
#include "../selection/selectionworlds.h"
#include "choosingkit.h"
#include "devicecache.h"
#include "devicetiles.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "formsetting.h"
#include "devicestate.h"
#include "globals.h"
#include "match.h"
#include "mytoolbuttonenter.h"
#include "noticedialog.h"
#include "registrystore.h"
#include "testsupport.h"
#include "updataparam.h"
#include "worker.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>

using namespace ChoosingKit;
using namespace SelectionWorlds;

// A click on a device tile of the running main window, against the simulated
// device library: which signals it sends, when it pairs, asks or warns, and
// how a selection ends with the device read and the wait popup closed.
class TestDeviceChoice : public QObject
{
    Q_OBJECT
private slots:
    // Set once for the whole run, before any case creates a window.
    void initTestCase();
    void init();
    void cleanup();
    void identifiedOnlineDeviceIsSelectedAndRead_data();
    void identifiedOnlineDeviceIsSelectedAndRead();
    void mouseIndexByModel_data();
    void mouseIndexByModel();
    void unidentifiedCabledDeviceOnlyClearsVersions();
    void unidentifiedReceiverWithoutVersionPairs();
    void pairingDecision_data();
    void pairingDecision();
    void tileIndexOutsideTheListIsIgnored();

private:
    void Open(const HidSim::World &world);
    int EntryWhere(const std::function<bool(const DeviceAllInfo &)> &match) const;
    void ClickTile(int entry);
    // The selected device was opened with its own path and, when it answered,
    // its wait popup ran and closed.
    void ExpectOpened(const QString &path, bool online);
    QStringList ChoiceSignals() const;

    std::unique_ptr<DialogMain> m_main;
    std::unique_ptr<HubRecorder> m_recorder;
    // Made before a tile is clicked: the popup may come and go within the click's events.
    std::unique_ptr<QSignalSpy> m_popupClosed;
};

namespace {

// "SigSetver(6)" includes its argument, so only that SigSetver passes the filter. The other
// prefixes match any argument.
const QStringList kChoicePrefixes{"SigSetver(6)", "SigMouseIndex", "SigSelectMouseInfo", "SigLabelTextB",
                                  "SigChangeMainDialog"};

// Two receivers of model 1, the 1 kHz one with its mouse on, the 4 kHz one
// with its mouse off: the offline twin of a device also listed online.
HidSim::World TwinWorld()
{
    HidSim::Mouse on = WirelessMouse("mA", 1, AddressOf(1));
    HidSim::Mouse off = WirelessMouse("mB", 1, AddressOf(2));
    // Unpowered, so mB is listed only as the offline twin through its receiver.
    off.powered = false;
    return Fixtures::WorldOf({ReceiverOf("ra", k1k, "mA", AddressOf(1)), ReceiverOf("rb", k4k, "mB", AddressOf(2))},
                             {on, off});
}

// Steady clock in milliseconds, so the measured pause does not move with changes to the wall
// clock.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes the version under the given value name in the store's MouseDriveTestKey.
void RecordMouseVersion(const QString &name, const QString &version)
{
    RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), name, version);
}

}  // namespace

void TestDeviceChoice::initTestCase()
{
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
}

// Every global the click path reads or writes goes back to its idle value, so one case's session,
// pairing target or receiver-update flag cannot carry into the next case.
void TestDeviceChoice::init()
{
    TestSupport::IsolateUserFolders();
    g_SessionActive = 0;
    g_DeviceOnline = 0;
    g_OpenedOnline = 0;
    g_DeviceDataReady = 0;
    g_WaitOnline = 0;
    g_RestartWorker = 0;
    g_ReloadRequested = 0;
    g_SensorFilled = 0;
    g_ButtonFilled = 0;
    g_PairFromDevicePage = false;
    g_PairDevice = DeviceAllInfo{};
    g_ReceiverUpdateFound = false;
}

void TestDeviceChoice::cleanup()
{
    // Waits for the worker thread, which may still be reading the chosen device, before destroying
    // the objects its signals reach.
    if (g_Worker)
        g_Worker->wait();
    // The spy watches the main window's wait popup, so it is dropped before the window.
    m_recorder.reset();
    m_popupClosed.reset();
    m_main.reset();
    UsbServer_Exit();
    g_SessionActive = 0;
    // The case fails if the events left by the teardown do not settle.
    QVERIFY(Settle());
}

void TestDeviceChoice::Open(const HidSim::World &world)
{
    // The world is set before the window exists, so the window's first scan already lists its
    // devices.
    HidSim::SetWorld(world);
    m_main = std::make_unique<DialogMain>();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), TestSupport::kHangGuardMs));
    QVERIFY(Settle());
    QVERIFY(!g_DeviceTiles.isEmpty());
    // Made after the window settles, so startup signals are never recorded. Clearing the call log
    // means that CallsOf later sees only calls made by the click.
    m_recorder = std::make_unique<HubRecorder>();
    HidSim::ClearCallLog();
}

// Returns the index in g_PageDevices of the first device that matches, or -1. ClickTile treats
// this index as the tile index.
int TestDeviceChoice::EntryWhere(const std::function<bool(const DeviceAllInfo &)> &match) const
{
    for (int i = 0; i < g_PageDevices.size(); ++i) {
        if (match(g_PageDevices.at(i)))
            return i;
    }
    return -1;
}

void TestDeviceChoice::ClickTile(int entry)
{
    // Precondition: a valid tile index whose button is named "btn" plus the index (entry 1 expects
    // "btn1") and is visible.
    QVERIFY(entry >= 0 && entry < g_DeviceTiles.size());
    mytoolButtonEnter *tile = g_DeviceTiles.at(entry);
    QCOMPARE(tile->objectName(), QStringLiteral("btn%1").arg(entry));
    QVERIFY(tile->isVisible());
    // A new spy for each click, so the count in ExpectOpened covers only closings after this
    // click.
    m_popupClosed = std::make_unique<QSignalSpy>(m_main->DevicePage()->WaitPopup(), &QDialog::finished);
    QTest::mouseClick(tile, Qt::LeftButton);
}

QStringList TestDeviceChoice::ChoiceSignals() const
{
    // Keeps only the signals that belong to the choice itself, in the order they were emitted.
    return m_recorder->Only(kChoicePrefixes);
}

void TestDeviceChoice::ExpectOpened(const QString &path, bool online)
{
    // The device is opened with its path twice, joined by a comma: path "p" gives arguments "p,p".
    // Only the first start call is checked.
    QVERIFY(TestSupport::WaitFor([] { return !HidSim::CallsOf("UsbServerC_Start").empty(); }));
    QCOMPARE(HidSim::CallsOf("UsbServerC_Start").front().arguments, path + QLatin1Char(',') + path);
    if (!online)
        return;
    // Exactly one closing of the wait popup, followed by the parameter update.
    QVERIFY(TestSupport::WaitFor([this] { return m_popupClosed->count() == 1; }, TestSupport::kHangGuardMs));
    QVERIFY(m_recorder->Names().contains("SigUpDataParam(0)"));
}

void TestDeviceChoice::identifiedOnlineDeviceIsSelectedAndRead_data()
{
    QTest::addColumn<bool>("imageFolder");
    // hint is the expected second argument of SigLabelTextB.
    QTest::addColumn<QString>("hint");
    // The staged images hold a newer 4 kHz receiver image of model 2.
    QTest::newRow("staged images") << true << "true";
    QTest::newRow("no image folder") << false << "";
}

void TestDeviceChoice::identifiedOnlineDeviceIsSelectedAndRead()
{
    QFETCH(bool, imageFolder);
    QFETCH(QString, hint);
    std::unique_ptr<FixtureAppFolder> noImages;
    // Without images: VOGM_APP_DIR is redirected to a temporary folder, so removing its firmware
    // folder leaves the staged one untouched.
    if (!imageFolder) {
        noImages = std::make_unique<FixtureAppFolder>();
        QVERIFY(QDir(FirmwareFolder()).removeRecursively());
        g_ReceiverUpdateFound = true;  // kept as it is without the folder
    }
    ModalWatcher watcher;
    Open(Fixtures::FastDefaultWorld());
    // The online device of model 2.
    const int entry = EntryWhere([](const DeviceAllInfo &d) { return d.Mid == 2 && d.Online; });
    QVERIFY(entry >= 0);
    const DeviceAllInfo chosen = g_PageDevices.at(entry);
    QCOMPARE(chosen.UsbVersion, QStringLiteral("v1.1"));

    // The worker starts a whole pause after the switch to the device page
    // began, the page's first build included in it.
    QVERIFY(m_main->DevicePage() && g_Worker);
    // Shared with the worker thread's handler, which may still run as the case ends.
    struct Stamps {
        // Atomic because the started handler runs on the worker thread through a direct
        // connection, while the test thread reads the stamps.
        std::atomic<qint64> switchedAt{-1}, startedAt{-1};
    };
    const auto stamps = std::make_shared<Stamps>();
    QObject context;
    // Restamped on every SigLabelTextB; the start stamp below depends only on the stamp present
    // when the worker starts.
    connect(PostMsg::GetInstance(), &PostMsg::SigLabelTextB, &context, [stamps] { stamps->switchedAt = SteadyMs(); });
    connect(g_Worker, &QThread::started, &context, [stamps] {
        const qint64 now = SteadyMs();
        qint64 none = -1;
        // A start counts only after a switch. compare_exchange keeps the first start and ignores
        // any later restart.
        if (stamps->switchedAt >= 0)
            stamps->startedAt.compare_exchange_strong(none, now);
    }, Qt::DirectConnection);

    {
        // The pause at its own length: a shortened one would be shorter than the page's build.
        TestSupport::ShorterWaits unscaled(1);
        ClickTile(entry);
        QVERIFY(QTest::qWaitFor([&] { return stamps->startedAt >= 0; }, TestSupport::kHangGuardMs));
    }
    // For example, a switch at 1000 ms and a start at 1180 ms give 180 and pass, while 140 fails
    // and the message prints the measured value.
    const qint64 pause = stamps->startedAt - stamps->switchedAt;
    QVERIFY2(pause >= 150, qPrintable(QString::number(pause)));
    // The full choice sequence in order, with the hint taken from the data row.
    QCOMPARE(ChoiceSignals(), (QStringList{"SigSetver(6)", "SigMouseIndex(1)", "SigSelectMouseInfo",
                                           "SigLabelTextB(v1.1," + hint + ")", "SigChangeMainDialog(1)"}));
    QCOMPARE(m_recorder->selected.Path, chosen.Path);
    QCOMPARE(g_SessionActive.load(), 1);
    QCOMPARE(g_ReceiverUpdateFound.load(), true);
    QCOMPARE(m_main->CurrentPage(), 1);
    QCOMPARE(g_CurrentDevice.Get().Path, chosen.Path);

    ExpectOpened(chosen.Path, true);
    // No offline notice of either kind is sent for a device that answered.
    QVERIFY(!m_recorder->Names().contains("SigMouseOffLineo(1)"));
    QVERIFY(!m_recorder->Names().contains("SigMouseOffLineo(0)"));
    QVERIFY(watcher.seen.isEmpty());
    // The confirmations were taken, and the model's first read left its cache.
    QCOMPARE(g_SensorFilled.load(), uint8_t(0));
    QCOMPARE(g_ButtonFilled.load(), uint8_t(0));
    QCOMPARE(QFileInfo(DeviceCacheFolder() + "/" + DeviceCacheName(18, 2)).size(), qint64(10432));
}

void TestDeviceChoice::mouseIndexByModel_data()
{
    QTest::addColumn<int>("mid");
    // The expected SigMouseIndex signals; model 3 expects none at all.
    QTest::addColumn<QStringList>("mouseIndex");
    QTest::newRow("MID 1") << 1 << QStringList{"SigMouseIndex(0)"};
    QTest::newRow("MID 2") << 2 << QStringList{"SigMouseIndex(1)"};
    QTest::newRow("MID 3") << 3 << QStringList{};
}

void TestDeviceChoice::mouseIndexByModel()
{
    QFETCH(int, mid);
    QFETCH(QStringList, mouseIndex);
    ModalWatcher watcher;
    // One cabled mouse and no receivers, so the single entry is tile 0.
    Open(Fixtures::WorldOf({}, {Fixtures::CableMouse("m", uint8_t(mid))}));
    QCOMPARE(g_PageDevices.size(), 1);
    const QString path = g_PageDevices.first().Path;
    ClickTile(0);
    QCOMPARE(m_recorder->Only({"SigMouseIndex"}), mouseIndex);
    QVERIFY(m_recorder->Names().contains("SigSelectMouseInfo"));
    ExpectOpened(path, true);
    QVERIFY(watcher.seen.isEmpty());
}

void TestDeviceChoice::unidentifiedCabledDeviceOnlyClearsVersions()
{
    ModalWatcher watcher;
    Open(Fixtures::WorldOf({}, {Fixtures::CableMouse("m9", 9)}));
    // A device that matches no known model carries DriveIndex equal to g_DeviceTotal.
    QCOMPARE(g_PageDevices.first().DriveIndex, g_DeviceTotal);
    QVERIFY(g_PageDevices.first().Wired);
    ClickTile(0);
    // The click's answer; whatever else it set off would have been posted by now.
    QVERIFY(TestSupport::WaitFor([this] { return m_recorder->Names().contains("SigSetver(6)"); }));
    // Flushes anything that was queued, so the exact comparison below would also catch a late
    // signal.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_recorder->Names(), QStringList{"SigSetver(6)"});
    QVERIFY(watcher.seen.isEmpty());
    QCOMPARE(g_SessionActive.load(), 0);
    QCOMPARE(m_main->CurrentPage(), 0);
    // The unidentified device is never opened.
    QVERIFY(HidSim::CallsOf("UsbServerC_Start").empty());
}

void TestDeviceChoice::unidentifiedReceiverWithoutVersionPairs()
{
    // A version recorded for a model does not count: the key of an
    // unidentified device is "MouseVer" + CID alone.
    RecordMouseVersion(QStringLiteral("MouseVer181"), QStringLiteral("v1.2"));
    ModalWatcher watcher;
    // A receiver with no mouse name behind it.
    Open(Fixtures::WorldOf({ReceiverOf("r1k", k1k, "", AddressOf(1))}, {}));
    const DeviceAllInfo receiver = g_PageDevices.first();
    QCOMPARE(receiver.DriveIndex, g_DeviceTotal);
    QVERIFY(!receiver.Wired);
    ClickTile(0);
    // The pairing dialog opens and is closed with the watcher's default CloseButton, and no
    // selection follows.
    QCOMPARE(watcher.Classes(), QStringList{"Match"});
    QCOMPARE(m_recorder->Names(), QStringList{"SigSetver(6)"});
    QVERIFY(g_PairFromDevicePage);
    QCOMPARE(g_PairDevice.Path, receiver.Path);
    QCOMPARE(g_SessionActive.load(), 0);
}

void TestDeviceChoice::pairingDecision_data()
{
    QTest::addColumn<int>("clicked");         // 0 the online twin, 1 the offline one
    QTest::addColumn<QString>("recorded");    // MouseVer181; "" none
    QTest::addColumn<uint>("mouseImage");     // version of the VOM-M1 image on disk; 0 none
    QTest::addColumn<uint>("receiverImage");  // version of the VOR-M1-4K image; 0 none
    QTest::addColumn<QString>("repairAnswer");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("selected");

    // The simulated mouse reports v1.2 (recorded), its 4 kHz receiver v1.1.
    QTest::newRow("never paired") << 1 << "" << 0x0103u << 0x0102u << "" << QStringList{"Match"} << false;
    QTest::newRow("no images: ask, OK pairs") << 1 << "v1.2" << 0u << 0u << "OK" << QStringList{"RePair", "Match"}
                                              << false;
    QTest::newRow("R-X-: ask, Cancel") << 1 << "v1.2" << 0x0102u << 0x0101u << "Cancel" << QStringList{"RePair"}
                                       << false;
    QTest::newRow("R-X-: ask, close button") << 1 << "v1.2" << 0x0102u << 0x0101u << "CloseButton"
                                             << QStringList{"RePair"} << false;
    QTest::newRow("R-X-: ask, Escape") << 1 << "v1.2" << 0x0102u << 0x0101u << "" << QStringList{"RePair"} << false;
    QTest::newRow("R-X+: warn") << 1 << "v1.2" << 0x0103u << 0x0101u << "" << QStringList{"UpDateWarning"} << false;
    QTest::newRow("R+X-: selected") << 1 << "v1.2" << 0x0102u << 0x0102u << "" << QStringList{} << true;
    QTest::newRow("R+X+: ask, OK pairs") << 1 << "v1.2" << 0x0103u << 0x0102u << "OK"
                                         << QStringList{"RePair", "Match"} << false;
    QTest::newRow("online twin: selected") << 0 << "" << 0u << 0u << "" << QStringList{} << true;
}

void TestDeviceChoice::pairingDecision()
{
    QFETCH(int, clicked);
    QFETCH(QString, recorded);
    QFETCH(uint, mouseImage);
    QFETCH(uint, receiverImage);
    QFETCH(QString, repairAnswer);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, selected);
    // Its bin folder starts empty, so only the images added here, for CID 18 and model 1, are
    // found.
    FixtureAppFolder app;
    if (mouseImage)
        QVERIFY(app.AddImage("mouse.bin", kMouseFirmware, mouseImage, 18, 1, "VOM-M1"));
    if (receiverImage)
        QVERIFY(app.AddImage("receiver.bin", kReceiverFirmware, receiverImage, 18, 1, "VOR-M1-4K"));
    if (!recorded.isEmpty())
        RecordMouseVersion(QStringLiteral("MouseVer181"), recorded);

    // RePair is answered with the row's answer; "" sends Escape.
    ModalWatcher watcher({{"RePair", repairAnswer}});
    Open(TwinWorld());
    QCOMPARE(g_PageDevices.size(), 2);
    QCOMPARE(g_PageDevices.at(1).Pid, QStringLiteral("0xFF14"));
    const DeviceAllInfo entry = g_PageDevices.at(clicked);
    ClickTile(clicked);

    // The classes of the dialogs, in the order they opened.
    QCOMPARE(watcher.Classes(), dialogs);
    if (dialogs.contains("Match")) {
        // Pairing starts from the device page and targets the clicked entry.
        QVERIFY(g_PairFromDevicePage);
        QCOMPARE(g_PairDevice.Path, entry.Path);
    }
    if (dialogs == QStringList{"UpDateWarning"}) {
        // The warning shows the wired-mode text and is placed by NoticePosition against the
        // selection page's global rectangle.
        QVERIFY(!g_WiredModeText.isEmpty());
        QCOMPARE(watcher.seen.first().text, g_WiredModeText);
        const QWidget *page = m_main->SelectionPage();
        QCOMPARE(watcher.seen.first().pos,
                 NoticePosition(QRect(page->mapToGlobal(QPoint(0, 0)), page->size()), QSize(300, 140), -20, 0));
    }
    QCOMPARE(m_recorder->Names().contains("SigSelectMouseInfo"), selected);
    QCOMPARE(g_SessionActive.load(), selected ? 1 : 0);
    QCOMPARE(m_main->CurrentPage(), selected ? 1 : 0);
    if (selected) {
        QCOMPARE(m_recorder->selected.Path, entry.Path);
        // The offline twin is opened too, but its wait popup is not expected to run.
        ExpectOpened(entry.Path, clicked == 0);
    }
}

void TestDeviceChoice::tileIndexOutsideTheListIsIgnored()
{
    ModalWatcher watcher;
    Open(Fixtures::FastDefaultWorld());
    // Names that match no listed tile: an index beyond the list, a negative one, a non-number and
    // an empty name.
    for (const char *name : {"btn7", "btn-1", "btnx", ""}) {
        QToolButton stale;
        stale.setObjectName(QLatin1String(name));
        // Wired straight to the selection page's slot, so the slot sees a sender that is none of
        // g_DeviceTiles.
        connect(&stale, &QToolButton::clicked, m_main->SelectionPage(), &DialogChange::slotButtonClicked);
        // Cleared for each name, so every comparison covers one click only.
        m_recorder->Clear();
        stale.click();
        QCOMPARE(m_recorder->Names(), QStringList{"SigSetver(6)"});
    }
    // None of the ignored clicks opens a dialog or starts a session.
    QVERIFY(watcher.seen.isEmpty());
    QCOMPARE(g_SessionActive.load(), 0);
}

VOGM_TEST_MAIN(TestDeviceChoice)
#include "tst_devicechoice.moc"
