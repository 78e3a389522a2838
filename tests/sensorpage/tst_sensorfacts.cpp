// The sensor description has one owner, the device state, which reads it when
// a device is opened. With a sensor description file whose DPI codes do not
// follow the DPI values (fixtures/driver_sensor_unordered.h), a level is coded
// the same before and after the sensor page and the button page are built,
// and what the pages show of the sensor is what the state holds.

#include "buttoninterface.h"
#include "devicestate.h"
#include "dpilockcoding.h"
#include "globals.h"
#include "sensor.h"
#include "sensorcoding.h"
#include "sensormodel.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <map>
#include <memory>

namespace {

const QString kFixture = QStringLiteral(VOGM_FIXTURE_DIR "/driver_sensor_unordered.h");

// The levels of the image the pages are filled from.
const QList<int> kShownLevels{400, 600, 1200, 1600};
const char *const kValueButtons[] = {"BlueButton", "BrightRedButton", "RedButton", "YellowButton"};

// The cable mouse of model Drive1, whose sensor "3950" the fixture describes.
DeviceAllInfo CableMouseOfDrive1()
{
    DeviceAllInfo mouse;
    mouse.DriveIndex = 0;
    mouse.LinkType = 2;
    mouse.Wired = true;
    return mouse;
}

QByteArray Bytes(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

// The staged program folder with the fixture in place of the installed
// sensor description file, as VOGM_APP_DIR while it lives.
class FolderWithFixture
{
public:
    FolderWithFixture() : m_staged(qEnvironmentVariable("VOGM_APP_DIR"))
    {
        for (const char *entry : {"Language", "Picture", "usersetting", "bin"})
            QFile::link(m_staged + "/" + entry, m_dir.filePath(QLatin1String(entry)));
        QFile::copy(kFixture, m_dir.filePath(QStringLiteral("driver_sensor.h")));
        qputenv("VOGM_APP_DIR", m_dir.path().toLocal8Bit());
    }
    ~FolderWithFixture() { qputenv("VOGM_APP_DIR", m_staged.toLocal8Bit()); }
    FolderWithFixture(const FolderWithFixture &) = delete;
    FolderWithFixture &operator=(const FolderWithFixture &) = delete;

private:
    QString m_staged;
    QTemporaryDir m_dir;
};

// What a level of `dpi` becomes: code and flag byte.
QPair<int, int> CodeOf(int dpi)
{
    const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), dpi);
    return {code.Code, code.Flags};
}

}  // namespace

class TestSensorFacts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void levelCodesStayWhenThePagesAreBuilt_data();
    void levelCodesStayWhenThePagesAreBuilt();
    void defaultsOfTheOpenAreTheDefaultsAfterThePages();
    void sensorPageShowsTheStatesSensor();
    void buttonPageCodesWithTheStatesSensor();

private:
    std::unique_ptr<FolderWithFixture> m_folder;
    std::map<int, QPair<int, int>> m_codesBeforePages;
    FlashDataMap m_imageOfTheOpen{};
    std::unique_ptr<Sensor> m_sensorPage;
    std::unique_ptr<Buttoninterface> m_buttonPage;
};

void TestSensorFacts::initTestCase()
{
    m_folder = std::make_unique<FolderWithFixture>();
    DeviceState::Instance()->Open(CableMouseOfDrive1());
    m_imageOfTheOpen = ReadImage();
    for (int dpi : {50, 400, 600, 800, 1200, 1600})
        m_codesBeforePages[dpi] = CodeOf(dpi);

    m_sensorPage = std::make_unique<Sensor>();
    m_buttonPage = std::make_unique<Buttoninterface>();
    m_sensorPage->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sensorPage.get(), TestSupport::kHangGuardMs));

    FlashDataMap image = m_imageOfTheOpen;
    image.DpiLevelCount = uint8_t(kShownLevels.size());
    image.DpiLevel = 1;
    for (int level = 0; level < kShownLevels.size(); ++level) {
        const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), kShownLevels.at(level));
        image.DpiLevels[level].DpiX = code.X;
        image.DpiLevels[level].DpiY = code.X;
        image.DpiLevels[level].DpiFlags = code.Flags;
    }
    DeviceState::Instance()->TakeCache(image);
}

void TestSensorFacts::cleanupTestCase()
{
    m_buttonPage.reset();
    m_sensorPage.reset();
    m_folder.reset();
}

void TestSensorFacts::levelCodesStayWhenThePagesAreBuilt_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("flags");
    // Drive1's first range ends at 800; above it the define of half the value, doubled.
    QTest::newRow("lowest") << 50 << 0x02 << 0x00;
    QTest::newRow("400") << 400 << 0x21 << 0x00;
    QTest::newRow("600, plain code 11") << 600 << 0x30 << 0x00;
    QTest::newRow("end of the first range") << 800 << 0x3F << 0x00;
    QTest::newRow("1200, doubled 600") << 1200 << 0x30 << 0x22;
    QTest::newRow("1600, doubled 800") << 1600 << 0x3F << 0x22;
}

void TestSensorFacts::levelCodesStayWhenThePagesAreBuilt()
{
    QFETCH(int, dpi);
    QFETCH(int, code);
    QFETCH(int, flags);
    const QPair<int, int> expected{code, flags};
    QCOMPARE(m_codesBeforePages.at(dpi), expected);
    QCOMPARE(CodeOf(dpi), expected);
}

void TestSensorFacts::defaultsOfTheOpenAreTheDefaultsAfterThePages()
{
    // The levels of a mouse never read are coded when the device is opened.
    QCOMPARE(Bytes(m_imageOfTheOpen), Bytes(DefaultImageOf(CableMouseOfDrive1())));
}

void TestSensorFacts::sensorPageShowsTheStatesSensor()
{
    const SensorModelState sensor = DeviceState::Instance()->SensorModel();
    QCOMPARE(sensor.name, QStringLiteral("3950"));
    Sensor *page = m_sensorPage.get();

    for (int level = 0; level < kShownLevels.size(); ++level) {
        auto *value = page->findChild<QToolButton *>(QLatin1String(kValueButtons[level]));
        QCOMPARE(value->text(), QString::number(kShownLevels.at(level)));
    }
    const std::optional<DpiSpan> span = DpiSpanOf(sensor);
    QVERIFY(span);
    auto *slider = page->findChild<QSlider *>(QStringLiteral("horizontalSliderC"));
    QCOMPARE(slider->minimum(), span->min.toInt());
    QCOMPARE(slider->maximum(), span->max.toInt());
    QCOMPARE(slider->value(), kShownLevels.at(1));

    // The fixture lists the sensor for some features only.
    const auto listed = [&sensor](const QString &supportText) { return SensorSupport::Lists(supportText, sensor.name); };
    QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("LOD"))->isEnabled(), listed(sensor.support.LodCal));
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("frame"))->isVisibleTo(page), listed(sensor.support.Ripple));
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("frame_4"))->isVisibleTo(page), listed(sensor.support.FixLine));
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("frame_3"))->isVisibleTo(page),
             listed(sensor.support.MotionSync));
    QVERIFY(!listed(sensor.support.Ripple));
    QVERIFY(listed(sensor.support.FixLine));
}

void TestSensorFacts::buttonPageCodesWithTheStatesSensor()
{
    const SensorModelState sensor = DeviceState::Instance()->SensorModel();
    Buttoninterface *page = m_buttonPage.get();
    QCOMPARE(page->SensorName.Get(), sensor.name);
    for (int lock = 0; lock < kDpiLockValueCount; ++lock) {
        const int value = DpiLockValue(lock);
        const int code = DpiLockCodeOf(value, sensor.name, sensor.defineNames, sensor.defineValues);
        QCOMPARE(page->DpiValueToCode(value), code);
        QCOMPARE(page->DpiCodeToValue(code), DpiLockValueOf(code, sensor.name, sensor.defineNames, sensor.defineValues));
    }
    QCOMPARE(page->DpiValueToCode(600), 0x30);
    QCOMPARE(page->DpiCodeToValue(0x30), 600);
}

VOGM_TEST_MAIN(TestSensorFacts)
#include "tst_sensorfacts.moc"
