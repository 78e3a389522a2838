// SendLevelDpi against the simulated mouse, with the shipped models: every
// grid value is written with X equal to Y and reads back as it was sent; the
// mice's factory levels decode onto their model's grid; no level, or no mouse,
// writes nothing.
#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "postmsg.h"
#include "sensorcoding.h"
#include "sensordescription.h"
#include "sensormodel.h"
#include "devicesession.h"
#include "coretestsupport.h"

#include <QSignalSpy>
#include <cstring>

namespace {

// The cable mouse of the default world, which every test opens as the current device.
const QString kCableMouse = QStringLiteral("m1");
// The path of this receiver becomes the current path in the offline test, where no write and one
// offline notice are expected.
const QString kSilentReceiver = QStringLiteral("r8k");

// The sensor description of a model, as the device state reads it.
DpiRangeTable UseModel(const QString &group)
{
    ConfigIni *config = ConfigIni::GetInstance();
    g_SensorName = config->Value(group, QStringLiteral("Sensor"));
    const DpiRangeTable ranges = ParseDpiRange(config->ValueList(group, QStringLiteral("DPIRange")));
    ApplyDpiRange(ranges);
    return ranges;
}

// The range texts hold three entries per range, with the step third. A step of 0 or below adds
// nothing for that range instead of looping forever. For example, min 100, max 400 and step 100
// give 100, 200, 300 and 400.
QList<int> GridValues(const DpiRangeTable &ranges)
{
    QList<int> values;
    for (int range = 0; range < ranges.Count; ++range) {
        const int step = ranges.Texts.at(3 * range + 2).toInt();
        for (int dpi = ranges.MinList.at(range); step > 0 && dpi <= ranges.MaxList.at(range); dpi += step)
            values << dpi;
    }
    return values;
}

// ProtocolDataUpdate calls are counted from the last ClearCallLog, which init runs before each
// test.
int UpdateCalls()
{
    return int(HidSim::CallsOf(QStringLiteral("ProtocolDataUpdate")).size());
}

QByteArray Bytes(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

}  // namespace

class TestSendDpi : public QObject {
    Q_OBJECT

    QByteArray m_onlinePath;

private slots:
    void initTestCase()
    {
        HidSim::SetWorld(HidSim::DefaultWorld());
        m_onlinePath = HidSim::PathOf(kCableMouse);
        QVERIFY(!m_onlinePath.isEmpty());
        QVERIFY(TestSupport::OpenAsCurrentDevice(kCableMouse));
        QVERIFY(HidSim::WaitUntilIdle());
    }

    void cleanupTestCase()
    {
        UsbServer_Exit();
    }

    // The current path is reset because the offline test changes it. The refreshing flags are
    // cleared, and the call log is emptied so that update counts belong to one test.
    void init()
    {
        SetCurrentPath(m_onlinePath);
        g_SensorRefreshing = 0;
        g_ButtonRefreshing = 0;
        HidSim::ClearCallLog();
    }

    void everyGridValueIsWrittenAndReadBack_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("Drive1") << "Drive1";
        QTest::newRow("Drive2") << "Drive2";
        QTest::newRow("Drive3") << "Drive3";
    }

    void everyGridValueIsWrittenAndReadBack()
    {
        QFETCH(QString, group);
        const QList<int> values = GridValues(UseModel(group));
        QVERIFY(!values.isEmpty());
        int level = 0;
        for (int dpi : values) {
            // The level cycles through every slot, so each slot gets written and the values wrap
            // around when there are more values than slots.
            SendLevelDpi(level, dpi);
            const DpiLevelRecord record = ReadImage().DpiLevels[level];
            QCOMPARE(record.DpiY, record.DpiX);
            QCOMPARE(DecodeLevelDpi(record), dpi);
            level = (level + 1) % kDpiLevelSlots;
        }
        // Each sent value must cause exactly one update call.
        QCOMPARE(UpdateCalls(), values.size());
    }

    // The factory levels of the simulated mice are codes this coding writes.
    void factoryLevelsDecodeOntoTheModelsGrid_data()
    {
        QTest::addColumn<QString>("mouse");
        QTest::addColumn<QString>("group");
        QTest::newRow("m1") << "m1" << "Drive1";
        QTest::newRow("m2") << "m2" << "Drive2";
        QTest::newRow("m3") << "m3" << "Drive3";
    }

    void factoryLevelsDecodeOntoTheModelsGrid()
    {
        QFETCH(QString, mouse);
        QFETCH(QString, group);
        const QList<int> grid = GridValues(UseModel(group));
        const QByteArray factory = HidSim::FactoryImage(mouse, 0);
        // The size is checked before the memcpy of sizeof image, so the copy never reads past the
        // factory bytes.
        QCOMPARE(factory.size(), kFlashDataMapSize);
        FlashDataMap image;
        std::memcpy(&image, factory.constData(), sizeof image);
        for (const DpiLevelRecord &record : image.DpiLevels) {
            const int dpi = DecodeLevelDpi(record);
            QVERIFY2(grid.contains(dpi), qPrintable(QString::number(dpi)));
            // Re-encoding the decoded DPI must give back the stored X code and flags, so the
            // factory codes are the ones this coding writes.
            const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), dpi);
            QCOMPARE(int(code.X), int(record.DpiX));
            QCOMPARE(int(code.Flags), int(record.DpiFlags));
        }
    }

    void noLevelWritesNothing()
    {
        UseModel(QStringLiteral("Drive1"));
        const QByteArray before = Bytes(ReadImage());
        // Level -1 is below the first slot, and 8 is expected to lie past the last. Both calls
        // must leave the image and the call log as they were.
        SendLevelDpi(-1, 800);
        SendLevelDpi(8, 800);
        QCOMPARE(Bytes(ReadImage()), before);
        QVERIFY(HidSim::CallLog().empty());
    }

    void offlineWritesNothingAndRaisesOneNotice()
    {
        UseModel(QStringLiteral("Drive1"));
        // The current path now points at the receiver, while the cable mouse stays connected.
        SetCurrentPath(HidSim::PathOf(kSilentReceiver));
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        const QByteArray before = Bytes(ReadImage());
        const QByteArray deviceBefore = HidSim::StoredImage(kCableMouse);
        SendLevelDpi(2, 800);
        QCOMPARE(Bytes(ReadImage()), before);
        // The cable mouse's stored image is compared as well, so the send cannot fall back to the
        // device that was current before.
        QCOMPARE(HidSim::StoredImage(kCableMouse), deviceBefore);
        QCOMPARE(UpdateCalls(), 0);
        // Exactly one offline notice is expected for the one failed send.
        QCOMPARE(notices.count(), 1);
    }
};

VOGM_TEST_MAIN(TestSendDpi)
#include "tst_senddpi.moc"
