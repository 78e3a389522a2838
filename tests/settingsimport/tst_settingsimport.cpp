// The settings import as the core unit sees it: the verdict on a file for a
// model (fits with its image, unreadable, another model's) and the write of
// an image that fits, against the simulated cable mouse.

#include "connection.h"
#include "devicesession.h"
#include "devicestate.h"
#include "exportfile.h"
#include "hidusb_control.h"
#include "postmsg.h"
#include "settingsimport.h"
#include "coretestsupport.h"
#include "worldfixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstddef>
#include <cstring>

using Fixtures::ExportFile;
using SettingsImport::Verdict;
// Registered so Verdict and WriteResult can serve as data-table columns read by QFETCH.
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(WriteResult)

namespace {

const QString kMouse = QStringLiteral("m1");  // Drive1: sensor "3950", DPIMaxGrade 8
// The group whose ImageModel both the verdict rows and the fit check before Apply use.
const QString kModelGroup = QStringLiteral("Drive1");

// Views the struct's memory as kFlashDataMapSize bytes, so compares are byte for byte.
QByteArray Bytes(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

// Zero-initialised first, so a shorter input leaves the tail zero, and qMin keeps a longer input
// from writing past the struct.
FlashDataMap ImageFrom(const QByteArray &bytes)
{
    FlashDataMap image{};
    std::memcpy(&image, bytes.constData(), size_t(qMin(bytes.size(), kFlashDataMapSize)));
    return image;
}

// An image the mouse's model accepts, told apart by its mark.
FlashDataMap MarkedImage(uint8_t mark)
{
    FlashDataMap image = Fixtures::FactoryImageOf(1);
    // The mark goes into a macro byte and the red light byte, so images with different marks
    // differ in their bytes.
    image.Macros[3][7] = mark;
    image.LightRed = mark;
    return image;
}

// The changes of a damaged file: each leaves the tag, the sensor and the
// level count as they are.
struct Damage {
    const char *name;
    void (*change)(FlashDataMap &image);
};
// Each entry corrupts one field, so CheckFile still takes the image from the file yet must judge
// it Unreadable.
const Damage kDamages[] = {
    {"DPI flags 0x09", [](FlashDataMap &i) { i.DpiLevels[2].DpiFlags = 0x09; }},
    {"current level past the count", [](FlashDataMap &i) { i.DpiLevel = i.DpiLevelCount; }},
    {"report rate 3", [](FlashDataMap &i) { i.ReportRate = 3; }},
    {"key type 0x7F", [](FlashDataMap &i) { i.Keys[1].Type = 0x7F; }},
    {"macro of 200 events", [](FlashDataMap &i) { i.Macros[0][31] = 200; }},
};

}  // namespace

class TestSettingsImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void verdicts_data();
    void verdicts();
    void applyGoesThroughTheWritePath_data();
    void applyGoesThroughTheWritePath();

private:
    // Holds settings.bin for each verdict row and is removed together with the test object.
    QTemporaryDir m_files;
};

void TestSettingsImport::initTestCase()
{
    QVERIFY(m_files.isValid());
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    QVERIFY(HidSim::WaitUntilIdle());
}

void TestSettingsImport::cleanupTestCase()
{
    UsbServer_Exit();
}

void TestSettingsImport::verdicts_data()
{
    QTest::addColumn<QByteArray>("file");  // empty: no file at all
    QTest::addColumn<int>("maxGrade");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<bool>("imageTaken");

    // DpiLevelCount 8 makes the same image fit when 8 level slots are allowed and fail when 7 are.
    FlashDataMap eightLevels = MarkedImage(0x21);
    eightLevels.DpiLevelCount = 8;
    const QByteArray image = Bytes(eightLevels);
    ExportFile valid;
    valid.image = image;

    QTest::newRow("fits") << valid.Bytes() << 8 << Verdict::Fits << true;
    // Too many levels for the model gives WrongModel, yet the image is still taken.
    QTest::newRow("8 levels, 7 allowed") << valid.Bytes() << 7 << Verdict::WrongModel << true;
    ExportFile other = valid;
    other.sensor = ExportFile::NameBlock("3395");
    // A sensor name that differs is judged WrongModel, and no image is kept.
    QTest::newRow("another sensor") << other.Bytes() << 8 << Verdict::WrongModel << false;
    ExportFile emptyName = valid;
    emptyName.sensor.clear();
    QTest::newRow("empty sensor block") << emptyName.Bytes() << 8 << Verdict::WrongModel << false;
    ExportFile wrongTag = valid;
    wrongTag.tag = ExportFile::NameBlock("Qelvx");
    QTest::newRow("tag Qelvx") << wrongTag.Bytes() << 8 << Verdict::Unreadable << false;
    QTest::newRow("missing file") << QByteArray() << 8 << Verdict::Unreadable << false;
    ExportFile shortImage = valid;
    shortImage.image = image.left(100);
    QTest::newRow("100-byte image block") << shortImage.Bytes() << 8 << Verdict::Unreadable << false;
    ExportFile longImage = valid;
    longImage.image = image + QByteArray(1, '\x01');
    QTest::newRow("image block one byte long") << longImage.Bytes() << 8 << Verdict::Unreadable << false;
    ExportFile cut = valid;
    // The image block starts at byte 36, as the mid(36, …) compares show, so the file ends 5000
    // bytes into the image.
    cut.truncateTo = 36 + 5000;
    QTest::newRow("file ends inside the image") << cut.Bytes() << 8 << Verdict::Unreadable << false;
    ExportFile hugeImage = valid;
    hugeImage.image = image.left(64);
    // The declared length is far beyond the 64 bytes present, and the verdict must still be
    // Unreadable.
    hugeImage.imageLengthOverride = 0xFFFFFFF0;
    QTest::newRow("image length 0xFFFFFFF0, short file") << hugeImage.Bytes() << 8 << Verdict::Unreadable << false;
    ExportFile hugeTag = valid;
    hugeTag.tagLengthOverride = 0xFFFFFFF0;
    QTest::newRow("tag length 0xFFFFFFF0, short file") << hugeTag.Bytes() << 8 << Verdict::Unreadable << false;
    ExportFile longTag = valid;
    longTag.tag = QByteArray("Qelvo") + QByteArray(300, '\0');
    QTest::newRow("300-byte tag block") << longTag.Bytes() << 8 << Verdict::Unreadable << false;
    for (const Damage &damage : kDamages) {
        FlashDataMap damaged = eightLevels;
        damage.change(damaged);
        ExportFile file = valid;
        file.image = Bytes(damaged);
        QTest::newRow(damage.name) << file.Bytes() << 8 << Verdict::Unreadable << true;
    }
}

void TestSettingsImport::verdicts()
{
    QFETCH(QByteArray, file);
    QFETCH(int, maxGrade);
    QFETCH(Verdict, verdict);
    QFETCH(bool, imageTaken);
    ImageModel model = ImageModel::OfGroup(kModelGroup);
    // Overrides the group's level slot count, so the rows can test the level-count limit.
    model.LevelSlots = maxGrade;
    const QString path = m_files.filePath(QStringLiteral("settings.bin"));
    // Removed first, so the row with empty bytes finds no file at all.
    QFile::remove(path);
    if (!file.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }

    const SettingsImport::Checked checked = SettingsImport::CheckFile(path, model);

    QCOMPARE(checked.verdict, verdict);
    QCOMPARE(checked.image.has_value(), imageTaken);
    if (imageTaken)
        QCOMPARE(Bytes(*checked.image), file.mid(36, kFlashDataMapSize));
    // What the popup's check hands on: the code, and the image when there is one.
    FlashDataMap out = MarkedImage(0x33);
    const QByteArray untouched = Bytes(out);
    // Code returns the verdict as an int and writes into out only when an image was taken;
    // otherwise out keeps its 0x33-marked bytes.
    QCOMPARE(checked.Code(&out), int(verdict));
    QCOMPARE(Bytes(out), imageTaken ? file.mid(36, kFlashDataMapSize) : untouched);
}

void TestSettingsImport::applyGoesThroughTheWritePath_data()
{
    QTest::addColumn<QString>("mouse");  // "refuses", "away" or "takes"
    QTest::addColumn<WriteResult>("result");
    QTest::newRow("the mouse takes it") << "takes" << WriteResult::Done;
    QTest::newRow("the mouse refuses it") << "refuses" << WriteResult::Refused;
    QTest::newRow("the mouse is away") << "away" << WriteResult::Offline;
}

void TestSettingsImport::applyGoesThroughTheWritePath()
{
    QFETCH(QString, mouse);
    QFETCH(WriteResult, result);
    QVERIFY(HidSim::SetCable(kMouse, true));
    QVERIFY(TestSupport::OpenAsCurrentDevice(kMouse));
    // The mouse's image before Apply, for the values it must keep when the write is not taken.
    const QByteArray stored = HidSim::StoredImage(kMouse);
    FlashDataMap imported = Fixtures::FactoryImageOf(1);
    // Changes DebounceTime in every case: 12 becomes 13, and any other value becomes 12. The XOR
    // with 0x5A always changes LightRed.
    imported.DebounceTime = imported.DebounceTime == 12 ? 13 : 12;
    imported.LightRed ^= 0x5A;
    // The image fits the model, so a refusal can only come from the mouse or from its absence.
    QVERIFY(ImageFits(imported, ImageModel::OfGroup(kModelGroup)));
    if (mouse == QLatin1String("refuses"))
        QVERIFY(HidSim::FailNextWrites(kMouse));
    if (mouse == QLatin1String("away"))
        QVERIFY(HidSim::SetCable(kMouse, false) && HidSim::WaitUntilIdle());

    QSignalSpy handedToPages(PostMsg::GetInstance(), &PostMsg::SigUpDataButtonUIC);

    QCOMPARE(SettingsImport::Apply(imported), result);

    // Taken, the pages are handed the image as an import's; refused, nothing.
    const bool taken = result == WriteResult::Done;
    QCOMPARE(handedToPages.count(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(Bytes(handedToPages.first().first().value<FlashDataMap>()), Bytes(imported));
    // The program's read-back and the mouse's stored byte at DebounceTime's offset must both show
    // the new value only when the write was taken, and the old one otherwise.
    QCOMPARE(ReadImage().DebounceTime, taken ? imported.DebounceTime : ImageFrom(stored).DebounceTime);
    QCOMPARE(HidSim::StoredImage(kMouse).at(offsetof(FlashDataMap, DebounceTime)),
             char(taken ? imported.DebounceTime : ImageFrom(stored).DebounceTime));
}

VOGM_TEST_MAIN(TestSettingsImport)
#include "tst_settingsimport.moc"
