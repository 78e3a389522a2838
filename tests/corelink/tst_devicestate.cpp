// The device state takes what the mouse reports through the data callback,
// says so with the hub's signals, and drops what a connection that is no
// longer current reports.

#include "configini.h"
#include "connection.h"
#include "devicestate.h"
#include "globals.h"
#include "hidcallback.h"
#include "sensorcoding.h"
#include "sensormodel.h"
#include "signalrecorder.h"
#include "coretestsupport.h"
#include "worldfixtures.h"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace Fixtures;

namespace {

// Delivers a report from a thread of its own, as the library's delivery
// thread does, while the GUI thread keeps serving the hand-overs.
void Deliver(int command, int subCommand, const QByteArray &data)
{
    unsigned char header[8] = {0xA5, uchar(command), 0, 0, uchar(subCommand), uchar(data.size()), 0, 0};
    const QByteArray padded = data + QByteArray(16, '\0');
    std::atomic<bool> done{false};
    std::thread library([&] {
        HidInputCallback(header, sizeof header, reinterpret_cast<const uchar *>(padded.constData()), data.size());
        done = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return done.load(); }, TestSupport::kHangGuardMs));
    library.join();
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

}  // namespace

// What the state shows of one report's subject.
using Look = std::function<QString()>;
Q_DECLARE_METATYPE(Look)

class TestDeviceState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reportsReachTheStateOnce_data();
    void reportsReachTheStateOnce();
    void fieldsNameTheBytesThatDiffer();
    void anOpenedDeviceStartsFromItsModelsDefaults();
    void deviceListsChangeThroughTheState_data();
    void deviceListsChangeThroughTheState();
    void sensorDescriptionFollowsTheRecordsModel();
    void sensorDescriptionIsReadAndChangedFromAnyThread();

private:
    SignalRecorder *m_recorder = nullptr;
};

void TestDeviceState::initTestCase()
{
    m_recorder = new SignalRecorder(this);
}

void TestDeviceState::init()
{
    HidSim::SetWorld(FastDefaultWorld());
    const QByteArray path = HidSim::PathOf("r4k");
    DeviceAllInfo device;
    device.Path = QString::fromLatin1(path);
    device.LinkType = 1;
    device.DriveIndex = 1;
    DeviceState::Instance()->Open(device);
    SetCurrentPath(path);
    BeginConnection(device, path);
    m_recorder->Clear();
}

void TestDeviceState::reportsReachTheStateOnce_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("subCommand");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("signal");

    DeviceState *state = DeviceState::Instance();
    const Look battery = [state] {
        const BatteryState b = state->Battery();
        return QString("%1 %2 %3").arg(b.known).arg(b.level).arg(b.charging);
    };
    const Look rate = [state] { return QString::number(state->Image().ReportRate); };
    const Look level = [state] { return QString::number(state->Image().DpiLevel); };
    const Look profiles = [state] {
        const ProfileState p = state->Profiles();
        return QString("%1 %2 %3 %4").arg(p.known).arg(p.total).arg(p.selected).arg(p.enabled);
    };
    const Look led = [state] { return QString::number(state->Receiver().led.Mode); };
    const Look longRange = [state] {
        const ReceiverState r = state->Receiver();
        return QString("%1 %2").arg(r.longRangeKnown).arg(r.longRange);
    };

    QTest::newRow("battery") << 4 << 0 << Bytes({12, 1, 0, 0}) << battery << "0 0 0" << "1 12 1"
                             << "SigBattery(1,12,0)";
    QTest::newRow("report rate") << 8 << 0 << Bytes({4}) << rate << "32" << "4" << "SigUpDataReportRate(4)";
    QTest::newRow("current level") << 8 << 4 << Bytes({3}) << level << "0" << "3" << "SigUpDataDPI(3)";
    QTest::newRow("profile") << 14 << 0 << Bytes({2}) << profiles << "0 0 0 0" << "1 4 2 1"
                             << "SigUpDataConfigUI(4,2,1)";
    QTest::newRow("receiver LED") << 21 << 0 << Bytes({2, 9, 9, 9, 9, 9, 9, 9, 9, 9}) << led << "0" << "2"
                                  << "SigRGBValue(2)";
    QTest::newRow("long range off") << 23 << 0 << QByteArray(10, '\0') << longRange << "0 0" << "1 0"
                                    << "SigLongRangeMode(0)";
}

// Each report changes the state and is announced once; the same report of a
// connection that has been left changes nothing and says nothing.
void TestDeviceState::reportsReachTheStateOnce()
{
    QFETCH(int, command);
    QFETCH(int, subCommand);
    QFETCH(QByteArray, data);
    QFETCH(Look, look);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, signal);

    QCOMPARE(look(), before);
    const DeviceAllInfo device = g_CurrentDevice.Get();
    ForgetDeviceImage();  // the report's connection is no longer the current one
    Deliver(command, subCommand, data);
    QCOMPARE(look(), before);
    QCOMPARE(m_recorder->Names(), QStringList());

    BeginConnection(device, QByteArray(g_CurrentPath));
    Deliver(command, subCommand, data);
    QCOMPARE(look(), after);
    QCOMPARE(m_recorder->Names(), QStringList{signal});
}

void TestDeviceState::fieldsNameTheBytesThatDiffer()
{
    FlashDataMap before{};
    FlashDataMap after = before;
    after.Lod = 2;
    after.Macros[3][100] = 7;
    const ImageFields fields = ImageFields::Between(before, after);
    QVERIFY(fields.Touches(&FlashDataMap::Lod));
    QVERIFY(fields.TouchesKey(3));
    QVERIFY(!fields.TouchesKey(2));
    QVERIFY(!fields.Touches(&FlashDataMap::DebounceTime));
    QVERIFY(!fields.TouchesLevel(0));
    QVERIFY(ImageFields::Between(before, before).IsEmpty());
    QVERIFY(ImageFields::All().TouchesLevel(7));

    // A change the mouse took is announced with exactly its fields.
    QSignalSpy changes(DeviceState::Instance(), &DeviceState::ImageChanged);
    DeviceState::Instance()->TakeWritten(after);
    DeviceState::Instance()->TakeWritten(after);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).value<ImageFields>(), ImageFields::Between(DefaultImageOf(g_CurrentDevice.Get()), after));
}

// Until an image of the chosen mouse exists the state holds its model's
// defaults, marked as never read, and nothing reported of the mouse before.
void TestDeviceState::anOpenedDeviceStartsFromItsModelsDefaults()
{
    Deliver(4, 0, Bytes({40, 0, 0, 0}));
    DeviceState *state = DeviceState::Instance();
    QVERIFY(state->Battery().known);
    QVERIFY(state->NeverRead());
    QVERIFY(!ImageIsDevicesOwn());
    DeviceAllInfo cable;
    cable.LinkType = 2;
    cable.DriveIndex = 0;
    QSignalSpy opened(state, &DeviceState::DeviceOpened);
    state->Open(cable);
    QCOMPARE(opened.count(), 1);
    QVERIFY(!state->Battery().known);
    QVERIFY(state->NeverRead());
    const FlashDataMap image = state->Image();
    QCOMPARE(int(image.ReportRate), 1);
    QCOMPARE(int(image.DpiLevelCount), 6);
    QCOMPARE(int(image.DebounceTime), 8);
    QCOMPARE(int(image.Keys[5].Type), 2);
    // The model's sensor description comes with it.
    QCOMPARE(g_SensorName.Get(), QString("3950"));
    QCOMPARE(g_DpiRangeCount.Get(), 2);
}

// The description is the model's of the current record; its names change it
// through the state, which says so once for each change.
void TestDeviceState::sensorDescriptionFollowsTheRecordsModel()
{
    DeviceState *state = DeviceState::Instance();
    QCOMPARE(state->SensorModel().name, QString("3395"));  // the Drive2 receiver init opened
    QSignalSpy changed(state, &DeviceState::SensorModelChanged);

    g_CurrentDevice.Update([](DeviceAllInfo &d) { d.DriveIndex = 0; });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(state->SensorModel().name, QString("3950"));
    QCOMPARE(g_DpiRangeMaxList.Get(), QList<int>({800, 1600}));

    g_DpiRangeCount = 3;
    QCOMPARE(changed.count(), 2);
    QCOMPARE(state->SensorModel().rangeCount, 3);
    g_DpiRangeCount = 3;
    QCOMPARE(changed.count(), 2);
    // A change of the record that keeps its model keeps the description.
    g_CurrentDevice.Update([](DeviceAllInfo &d) { d.Online = !d.Online; });
    QCOMPARE(g_DpiRangeCount.Get(), 3);
    QCOMPARE(changed.count(), 2);
}

// The worker changes the record (and with it the model) while the GUI thread
// codes levels with the description.
void TestDeviceState::sensorDescriptionIsReadAndChangedFromAnyThread()
{
    constexpr int kRounds = 200;
    std::thread worker([] {
        for (int round = 1; round <= kRounds; ++round)
            g_CurrentDevice.Update([round](DeviceAllInfo &d) { d.DriveIndex = round % 3; });
    });
    for (int round = 0; round < kRounds; ++round) {
        const DpiCodingModel coding = DpiCodingModel::Current();
        QCOMPARE(coding.DefineNames.size(), coding.DefineValues.size());
    }
    worker.join();
    QCOMPARE(g_SensorName.Get(), ReadModelSensorKeys(ConfigIni::DriveGroup(kRounds % 3)).name);
}

namespace {

const DeviceListAccessor *const kDeviceLists[] = {&g_FoundDevices, &g_PageDevices, &g_PageDevicesCopy};

DeviceAllInfo DeviceAt(const char *path)
{
    DeviceAllInfo device;
    device.Path = QString::fromLatin1(path);
    return device;
}

}  // namespace

// Each list changes only through the state, which says which one changed;
// the other lists stay as they were.
void TestDeviceState::deviceListsChangeThroughTheState_data()
{
    QTest::addColumn<int>("list");  // DeviceState::DeviceList, also the index into kDeviceLists
    QTest::newRow("the device page's scan") << int(DeviceState::DeviceList::Found);
    QTest::newRow("the device list's tiles") << int(DeviceState::DeviceList::Page);
    QTest::newRow("the device list's copy") << int(DeviceState::DeviceList::PageCopy);
}

void TestDeviceState::deviceListsChangeThroughTheState()
{
    QFETCH(int, list);
    for (const DeviceListAccessor *each : kDeviceLists)
        each->clear();
    const DeviceListAccessor &changed = *kDeviceLists[list];
    QSignalSpy said(DeviceState::Instance(), &DeviceState::DeviceListChanged);

    changed = {DeviceAt("a")};
    changed.append(DeviceAt("b"));
    changed.Update([](QList<DeviceAllInfo> &devices) { devices.removeFirst(); });

    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().Path, QString("b"));
    QCOMPARE(said.count(), 3);
    for (const QList<QVariant> &signal : qAsConst(said))
        QCOMPARE(int(signal.first().value<DeviceState::DeviceList>()), list);
    for (const DeviceListAccessor *each : kDeviceLists) {
        if (each != &changed)
            QVERIFY(each->isEmpty());
    }
    changed.clear();
    QVERIFY(changed.isEmpty());
    QCOMPARE(said.count(), 4);
}

VOGM_TEST_MAIN(TestDeviceState)
#include "tst_devicestate.moc"
