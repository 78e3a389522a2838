/*
 * Tests the USB-change callbacks against simulated HID worlds made of receivers and mice. The
 * scenarios are a receiver-paired wireless mouse gaining or losing its cable, the receiver being
 * unplugged with g_LinkWatch set to 0 or 1, a shown update check being asked to recheck, and the
 * firmware hint for a wired mouse. That hint depends on a paired receiver and on the images in the
 * application's bin folder. Choose does what a tile click does: it sets g_CurrentDevice and the
 * current path, registers MainUsbChangedCallback and waits for the worker. init resets the session
 * and link-watch flags, the current device and the call log. cleanup waits for the worker, stops
 * the USB-change registration and settles, so no callback crosses into the next test.
 */
#include "configini.h"
#include "discovery.h"
#include "firmwareimages.h"
#include "devicestate.h"
#include "globals.h"
#include "postmsg.h"
#include "selectionworlds.h"
#include "testsupport.h"
#include "updaterun.h"
#include "updaterunaccess.h"
#include "usbcallbacks.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>


using namespace SelectionWorlds;

namespace {

// The path HidSim assigns to a named simulated device, as a QString to compare with
// DeviceAllInfo::Path.
QString PathOf(const char *device)
{
    return QString::fromLatin1(HidSim::PathOf(QLatin1String(device)));
}

// The page entry of a product id, as the device list offers it for a click.
DeviceAllInfo PageEntry(const QString &pid)
{
    // Both page lists are emptied first so the entry comes only from this enumeration.
    g_PageDevices.clear();
    g_PageDevicesCopy.clear();
    // Enumerates with the VID from the Option group and the configured product ids.
    EnumeratePageDevices(ConfigIni::GetInstance()->Value("Option", "VID"), ConfiguredProductIds());
    for (const DeviceAllInfo &entry : g_PageDevices.Get()) {
        if (entry.Pid == pid)
            return entry;
    }
    // An empty entry when the pid is absent, and Choose then fails on its empty Path.
    return DeviceAllInfo();
}

// One path per UsbServerC_Start call since the last ClearCallLog, that is, one per device open.
QStringList Opens()
{
    QStringList paths;
    for (const HidSim::CallRecord &call : HidSim::CallsOf("UsbServerC_Start"))
        paths << call.arguments;
    return paths;
}

// A firmware image file in `folder`/bin.
bool WriteImage(const QString &folder, uint8_t target, const QByteArray &model, uint32_t version)
{
    // Only Version, Target and ModelName vary between images; Cid and Mid are fixed for every
    // image written here.
    FirmwareHeader header;
    header.Version = version;
    header.Target = target;
    header.Cid = 18;
    header.Mid = 1;
    header.ModelName = model;
    // QFile does not create directories, so the bin folder must already exist; the "no image
    // folder" row writes nothing.
    QFile file(folder + "/bin/" + QString::fromLatin1(model) + ".bin");
    // Fails if the file cannot be opened or nothing is written.
    return file.open(QIODevice::WriteOnly) && file.write(header.MakeImage(QByteArray(256, 'x'))) > 0;
}

// Points the application folder somewhere else while it lives.
class AppFolderOverride
{
public:
    // Saves the previous VOGM_APP_DIR value and puts it back in the destructor, so the override
    // lasts exactly as long as this object.
    explicit AppFolderOverride(const QString &folder) : m_saved(qgetenv("VOGM_APP_DIR"))
    {
        qputenv("VOGM_APP_DIR", folder.toLocal8Bit());
    }
    ~AppFolderOverride() { qputenv("VOGM_APP_DIR", m_saved); }

private:
    QByteArray m_saved;
};

}  // namespace

class TestUsbCallbacks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receiverMouseFollowedToItsCable();
    void pulledCableGoesBackToTheList();
    void everythingGone_data();
    void everythingGone();
    void shownRepairDialogIsAskedToCheck();
    void firmwareHintOfAWiredMouse_data();
    void firmwareHintOfAWiredMouse();

private:
    void Choose(const DeviceAllInfo &entry);
    void WaitForWorker();
};

void TestUsbCallbacks::initTestCase()
{
    // Creates the ConfigIni singleton before the world and the worker are set up.
    ConfigIni::GetInstance();
    HidSim::SetWorld(Fixtures::WorldOf({}, {}));
    // One worker shared by every test, which WaitForWorker joins.
    g_Worker = new Worker(nullptr);
    g_OnlineTimer->stop();  // nothing here waits for an offline device
}

void TestUsbCallbacks::init()
{
    // Every test starts with g_LinkWatch at 1; only everythingGone lowers it.
    g_SessionActive = 1;
    g_LinkWatch = 1;
    g_CurrentDevice.Set(DeviceAllInfo());
    HidSim::ClearCallLog();
}

void TestUsbCallbacks::cleanup()
{
    // The worker must finish before the USB-change registration stops.
    WaitForWorker();
    StopUsbChanged();
    QVERIFY(Settle());
    // Restores link watching after everythingGone has set it to 0.
    g_LinkWatch = 1;
}

void TestUsbCallbacks::WaitForWorker()
{
    // Fails the test if the worker is still running after kHangGuardMs, and then lets HidSim
    // finish its own pending work.
    QVERIFY(g_Worker->wait(TestSupport::kHangGuardMs));
    HidSim::WaitUntilIdle();
}

// As a tile click and the switch to the device page do: the device becomes
// current and the main-page callback is registered.
void TestUsbCallbacks::Choose(const DeviceAllInfo &entry)
{
    // An empty path means PageEntry found no entry for the pid.
    QVERIFY(!entry.Path.isEmpty());
    g_CurrentDevice.Set(entry);
    SetCurrentPath(entry.Path.toLocal8Bit());
    QVERIFY(Register(MainUsbChangedCallback));
    WaitForWorker();
}

void TestUsbCallbacks::receiverMouseFollowedToItsCable()
{
    // Receiver r4k is paired with wireless mouse m2 at AddressOf(3). Entry 0xFF14 is the receiver,
    // so the current path starts at r4k.
    HidSim::SetWorld(Fixtures::WorldOf({ReceiverOf("r4k", k4k, "m2", AddressOf(3))},
                                       {WirelessMouse("m2", 2, AddressOf(3))}));
    Choose(PageEntry("0xFF14"));
    QCOMPARE(g_CurrentDevice.Get().Path, PathOf("r4k"));
    QSignalSpy backToList(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    // Clearing the log makes Opens count only the opens caused by the cable change.
    HidSim::ClearCallLog();

    // Plugging in the cable moves the current device to m2 as wired, with exactly one open on m2's
    // path and no return to the list.
    QVERIFY(HidSim::SetCable("m2", true));
    QVERIFY(Settle());
    WaitForWorker();
    QCOMPARE(g_CurrentDevice.Get().Path, PathOf("m2"));
    QVERIFY(g_CurrentDevice.Get().Wired);
    QCOMPARE(QString::fromLatin1(g_CurrentPath), PathOf("m2"));
    QCOMPARE(Opens().size(), 1);
    QVERIFY2(Opens().first().contains(PathOf("m2")), qPrintable(Opens().first()));
    QCOMPARE(backToList.count(), 0);
}

// The mouse has its cable in from the start, so entry 0xFF01 is the wired m2.
void TestUsbCallbacks::pulledCableGoesBackToTheList()
{
    HidSim::Mouse m2 = WirelessMouse("m2", 2, AddressOf(3));
    m2.cable = true;
    HidSim::SetWorld(Fixtures::WorldOf({ReceiverOf("r4k", k4k, "m2", AddressOf(3))}, {m2}));
    Choose(PageEntry("0xFF01"));
    QCOMPARE(g_CurrentDevice.Get().Path, PathOf("m2"));
    QSignalSpy backToList(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    HidSim::ClearCallLog();

    // The mouse still answers through its receiver: no switch back to it.
    QVERIFY(HidSim::SetCable("m2", false));
    QVERIFY(Settle());
    // The page goes back to the list once, with argument 0, and keeps m2 as the current device
    // without opening anything.
    QCOMPARE(backToList.count(), 1);
    QCOMPARE(backToList.at(0).at(0).toInt(), 0);
    QCOMPARE(g_CurrentDevice.Get().Path, PathOf("m2"));
    QVERIFY(Opens().isEmpty());
}

void TestUsbCallbacks::everythingGone_data()
{
    // g_LinkWatch is 0 in the row labelled as a running firmware update.
    QTest::addColumn<int>("linkWatch");
    QTest::newRow("firmware update running") << 0;
    QTest::newRow("normal use") << 1;
}

void TestUsbCallbacks::everythingGone()
{
    QFETCH(int, linkWatch);
    HidSim::SetWorld(Fixtures::WorldOf({ReceiverOf("r4k", k4k, "m2", AddressOf(3))},
                                       {WirelessMouse("m2", 2, AddressOf(3))}));
    Choose(PageEntry("0xFF14"));
    g_LinkWatch = uint8_t(linkWatch);
    PostMsg *hub = PostMsg::GetInstance();
    QSignalSpy backToList(hub, &PostMsg::SigChangeMainDialog);
    QSignalSpy versions(hub, &PostMsg::SigSetver);
    QSignalSpy updateChecks(hub, &PostMsg::SigCheckUpdate);

    // With the receiver unplugged, SigSetver fires once with 4 in both rows. Only with link
    // watching on does the page return to the list and clear the current device; with it off, r4k
    // stays current.
    QVERIFY(HidSim::PlugReceiver("r4k", false));
    QVERIFY(Settle());
    QCOMPARE(versions.count(), 1);
    QCOMPARE(versions.at(0).at(0).toInt(), 4);
    QCOMPARE(backToList.count(), linkWatch ? 1 : 0);
    QCOMPARE(g_CurrentDevice.Get().Path, linkWatch ? QString() : PathOf("r4k"));
    QCOMPARE(updateChecks.count(), 0);  // no repair dialog is shown
}

void TestUsbCallbacks::shownRepairDialogIsAskedToCheck()
{
    // The run starts with a check open before Choose, so the first callback emits SigCheckUpdate
    // once, and the run's answer leaves an Update check open.
    UpdateRun run;
    UpdateRun::State checkShown;
    checkShown.stage = UpdateRun::Stage::CheckOpen;
    UpdateRunTestAccess(run).SetState(checkShown);
    HidSim::SetWorld(Fixtures::WorldOf({ReceiverOf("r4k", k4k, "m2", AddressOf(3))},
                                       {WirelessMouse("m2", 2, AddressOf(3))}));
    QSignalSpy checks(PostMsg::GetInstance(), &PostMsg::SigCheckUpdate);
    Choose(PageEntry("0xFF14"));
    QCOMPARE(checks.count(), 1);
    QVERIFY(run.CheckIsOpen(UpdateRun::Kind::Update));  // the run answered it
    UpdateRun::State updating = run.CurrentState();
    updating.stage = UpdateRun::Stage::Flashing;  // an update runs: no check is asked for
    UpdateRunTestAccess(run).SetState(updating);
    // Once the stage is Flashing, a further callback asks for no check.
    QVERIFY(Register(MainUsbChangedCallback));
    QCOMPARE(checks.count(), 1);
}

void TestUsbCallbacks::firmwareHintOfAWiredMouse_data()
{
    QTest::addColumn<QString>("partner");  // "", "4k" or "8k": a receiver paired with the wired mouse
    QTest::addColumn<bool>("binFolder");
    QTest::addColumn<bool>("mouseImage");  // a newer mouse image besides the 8 kHz receiver image
    QTest::addColumn<QString>("receiverText");
    QTest::addColumn<QString>("updateText");
    QTest::addColumn<bool>("receiverFound");
    QTest::addColumn<bool>("mouseFound");
    QTest::newRow("8 kHz partner") << "8k" << true << false << "v1.1" << "true" << true << false;
    QTest::newRow("4 kHz partner") << "4k" << true << false << "v1.1" << "" << false << false;
    QTest::newRow("no partner") << "" << true << false << "" << "" << false << false;
    QTest::newRow("no partner, newer mouse image") << "" << true << true << "" << "true" << false << true;
    QTest::newRow("no image folder") << "8k" << false << false << "v1.1" << "" << false << false;
}

void TestUsbCallbacks::firmwareHintOfAWiredMouse()
{
    QFETCH(QString, partner);
    QFETCH(bool, binFolder);
    QFETCH(bool, mouseImage);
    QFETCH(QString, receiverText);
    QFETCH(QString, updateText);
    QFETCH(bool, receiverFound);
    QFETCH(bool, mouseFound);

    // The temporary application folder is removed when the test ends.
    QTemporaryDir app;
    if (binFolder) {
        QVERIFY(QDir(app.path()).mkdir("bin"));
        // With the 8 kHz receiver image alone, the hint reports an update only for an 8 kHz
        // partner.
        QVERIFY(WriteImage(app.path(), kReceiverFirmware, "VOR-M1-8K", 0x0102));
        if (mouseImage)
            QVERIFY(WriteImage(app.path(), kMouseFirmware, "VOM-M1", 0x0103));
    }
    // A mouse on its cable at AddressOf(9), which the receivers below pair with.
    HidSim::Mouse m1 = Fixtures::CableMouse("m1", 1);
    m1.address = AddressOf(9);
    std::vector<HidSim::Receiver> receivers;
    if (partner == "8k")
        receivers.push_back(ReceiverOf("r8k", k8k, "m1", AddressOf(9)));
    else if (partner == "4k")
        receivers.push_back(ReceiverOf("r4k", k4k, "m1", AddressOf(9)));
    HidSim::SetWorld(Fixtures::WorldOf(receivers, {m1}));

    DeviceAllInfo wired = PageEntry("0xFF01");
    wired.FirmwareVersion = QStringLiteral("v1.2");  // as the version report leaves it
    // Both flags are cleared so they show only what this Choose sets.
    g_ReceiverUpdateFound = false;
    g_MouseUpdateFound = false;
    QSignalSpy hint(PostMsg::GetInstance(), &PostMsg::SigLabelTextB);
    {
        AppFolderOverride folder(app.path());
        Choose(wired);
    }
    // The found list holds the mouse plus its partner receiver when there is one.
    QCOMPARE(g_FoundDevices.size(), partner.isEmpty() ? 1 : 2);
    // Exactly one hint: the first argument is the receiver text, the second the update text.
    QCOMPARE(hint.count(), 1);
    QCOMPARE(hint.at(0).at(0).toString(), receiverText);
    QCOMPARE(hint.at(0).at(1).toString(), updateText);
    QCOMPARE(bool(g_ReceiverUpdateFound), receiverFound);
    QCOMPARE(bool(g_MouseUpdateFound), mouseFound);
}

VOGM_TEST_MAIN(TestUsbCallbacks)
#include "tst_usbcallbacks.moc"
