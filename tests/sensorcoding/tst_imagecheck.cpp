// The check of a settings image against its mouse model: the factory image
// of every model the simulated worlds hold fits and comes back through the
// export and the import; every DPI value and DPI lock the pages can write
// fits; each rule refuses the smallest change that breaks it; and what no page
// shows or writes is left alone.
#include "configini.h"
#include "dpilockcoding.h"
#include "imagecheck.h"
#include "settingsfile.h"
#include "settingsimport.h"
#include "coretestsupport.h"
#include "wholefile.h"
#include "worldfixtures.h"

#include <QTemporaryDir>
#include <functional>
#include <vector>

using Change = std::function<void(FlashDataMap &)>;
// Registering Change as a metatype lets addColumn<Change> and QFETCH carry a lambda in a data row.
// Without it, the data columns below do not compile.
Q_DECLARE_METATYPE(Change)

namespace {

// Model ids of the shipped Config.ini groups Drive1 to Drive3.
constexpr uint8_t k3950 = 1;
constexpr uint8_t k3395 = 2;
constexpr uint8_t kS100 = 3;  // DPIMaxGrade 4, DPI ranges in mode 0x33

// DriveGroup takes a zero-based index, so group n is looked up as n - 1 for n from 1 to
// LastDriveGroup. The first group whose MID equals mid wins. If no group matches, the result is an
// empty string, which the import test checks before it builds a model.
QString GroupOfModel(int mid)
{
    ConfigIni *config = ConfigIni::GetInstance();
    for (int n = 1; n <= config->LastDriveGroup(); ++n) {
        const QString group = ConfigIni::DriveGroup(n - 1);
        if (config->IntValue(group, QStringLiteral("MID")) == mid)
            return group;
    }
    return QString();
}

// The group name goes to ImageModel::OfGroup unchecked. For a mid that no group holds, an empty
// group is passed on, so a caller that must be sure of the model checks GroupOfModel first.
ImageModel ModelOf(int mid)
{
    return ImageModel::OfGroup(GroupOfModel(mid));
}

// The map starts zeroed, and the copy takes at most kFlashDataMapSize bytes. A short array leaves
// the tail of the map zero, and a longer one is cut to the map's size.
FlashDataMap ImageOf(const QByteArray &bytes)
{
    FlashDataMap image{};
    std::memcpy(&image, bytes.constData(), size_t(qMin(bytes.size(), kFlashDataMapSize)));
    return image;
}

// The result holds every byte of the map, so a QCOMPARE of two results compares the whole image,
// reserved bytes included.
QByteArray BytesOf(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

// X and Y get the same code because the check refuses a level whose Y code differs from X; the "Y
// code differs from X" row shows this.
void SetLevel(FlashDataMap &image, int level, uint8_t code, uint8_t flags)
{
    image.DpiLevels[level].DpiX = code;
    image.DpiLevels[level].DpiY = code;
    image.DpiLevels[level].DpiFlags = flags;
}

// The braces fill the entry in the order type, param1, param2.
void SetKey(FlashDataMap &image, int button, uint8_t type, uint8_t param1, uint8_t param2)
{
    image.Keys[button] = KeyEntry{type, param1, param2};
}

// name is the data-row tag, and mid picks the model whose factory image is changed. change is
// applied to that image, and field is the name UnfitField must return for it.
struct BreakRow {
    const char *name;
    uint8_t mid;
    Change change;
    // field must match a name from CheckedFields(). everyRuleHasABreakingRow needs each checked
    // field to appear here at least once; fields may repeat.
    const char *field;
};

// One row per rule (some rules have several ways to break), each the
// smallest change of a fitting image that breaks it.
std::vector<BreakRow> BreakRows()
{
    // Each row starts from the factory image of its model, and eachRuleRefusesItsSmallestBreak
    // first verifies that image fits. Level indexes are zero-based, so setting DpiLevel to
    // DpiLevelCount is the first index out of range. The key rows show, by type, which parameters
    // each key type accepts.
    return {
        {"report rate 3", k3395, [](FlashDataMap &i) { i.ReportRate = 3; }, "ReportRate"},
        {"no DPI level", k3395, [](FlashDataMap &i) { i.DpiLevelCount = 0; }, "DpiLevelCount"},
        {"5 levels, 4 offered", kS100, [](FlashDataMap &i) { i.DpiLevelCount = 5; }, "DpiLevelCount"},
        {"current level past the count", k3395, [](FlashDataMap &i) { i.DpiLevel = i.DpiLevelCount; }, "DpiLevel"},
        {"0.7 mm on a sensor without it", k3395, [](FlashDataMap &i) { i.Lod = 3; }, "Lod"},
        {"lift-off 0", k3950, [](FlashDataMap &i) { i.Lod = 0; }, "Lod"},
        {"debounce 21 ms", k3395, [](FlashDataMap &i) { i.DebounceTime = 21; }, "DebounceTime"},
        {"motion sync 2", k3395, [](FlashDataMap &i) { i.MotionSync = 2; }, "MotionSync"},
        {"sleep code 7", k3395, [](FlashDataMap &i) { i.StopCloseTime = 7; }, "StopCloseTime"},
        {"straight line 2", k3395, [](FlashDataMap &i) { i.StraightLine = 2; }, "StraightLine"},
        {"ripple control 2", k3395, [](FlashDataMap &i) { i.RippeControl = 2; }, "RippeControl"},
        {"light off while moving 2", k3395, [](FlashDataMap &i) { i.MoveLightOff = 2; }, "MoveLightOff"},
        {"performance 2", k3395, [](FlashDataMap &i) { i.Performance = 2; }, "Performance"},
        {"performance time 4", k3395, [](FlashDataMap &i) { i.PerformanceOpen = 4; }, "PerformanceOpen"},
        {"sensor mode 3", k3395, [](FlashDataMap &i) { i.SensorMode = 3; }, "SensorMode"},
        // 12000 DPI with the double-value bit and a write-only high bit in
        // place of the steps-of-100 bits: it decodes to 12000 all the same.
        {"level 6 flags 0x09", k3395, [](FlashDataMap &i) { i.DpiLevels[6].DpiFlags = 0x09; }, "DpiLevels"},
        {"26100 DPI, above the sensor's maximum", k3395, [](FlashDataMap &i) { SetLevel(i, 7, 4, 0x66); },
         "DpiLevels"},
        {"Y code differs from X", k3395, [](FlashDataMap &i) { i.DpiLevels[0].DpiY += 1; }, "DpiLevels"},
        {"3300 DPI, off the 200 steps", kS100, [](FlashDataMap &i) { SetLevel(i, 3, 32, 0x11); }, "DpiLevels"},
        {"2050 DPI, between two ranges", kS100, [](FlashDataMap &i) { SetLevel(i, 0, 40, 0); }, "DpiLevels"},
        // The define of 1600 itself, where the sensor page writes 800 doubled.
        {"1600 DPI coded another way", k3950, [](FlashDataMap &i) { SetLevel(i, 3, 0x1F, 0); }, "DpiLevels"},
        {"DPI light mode 3", k3395, [](FlashDataMap &i) { i.DpiLedMode = 3; }, "DpiLedMode"},
        {"DPI light brightness 3", k3395, [](FlashDataMap &i) { i.DpiLedBrightness = 3; }, "DpiLedBrightness"},
        {"DPI light speed 0", k3395, [](FlashDataMap &i) { i.DpiLedSpeed = 0; }, "DpiLedSpeed"},
        {"DPI light speed 6", k3395, [](FlashDataMap &i) { i.DpiLedSpeed = 6; }, "DpiLedSpeed"},
        {"DPI light 2", k3395, [](FlashDataMap &i) { i.DpiLedOn = 2; }, "DpiLedOn"},
        {"lighting effect 6", k3395, [](FlashDataMap &i) { i.LightMode = 6; }, "LightMode"},
        {"lighting speed step 11", k3395, [](FlashDataMap &i) { i.LightSpeed = 10; }, "LightSpeed"},
        {"lighting brightness step 11", k3395, [](FlashDataMap &i) { i.LightBrightness = 10; }, "LightBrightness"},
        {"lighting 2", k3395, [](FlashDataMap &i) { i.LightOn = 2; }, "LightOn"},
        {"key type 0x7F", k3395, [](FlashDataMap &i) { SetKey(i, 1, 0x7F, 0, 0); }, "Keys"},
        {"key type 12", k3395, [](FlashDataMap &i) { SetKey(i, 5, 12, 0, 0); }, "Keys"},
        {"no function with a parameter", k3395, [](FlashDataMap &i) { SetKey(i, 0, 0, 1, 0); }, "Keys"},
        {"mouse buttons 3", k3395, [](FlashDataMap &i) { SetKey(i, 0, 1, 3, 0); }, "Keys"},
        {"mouse button, second parameter", k3395, [](FlashDataMap &i) { SetKey(i, 0, 1, 1, 1); }, "Keys"},
        {"DPI action 4", k3395, [](FlashDataMap &i) { SetKey(i, 5, 2, 4, 0); }, "Keys"},
        {"tilt 3", k3395, [](FlashDataMap &i) { SetKey(i, 2, 3, 3, 0); }, "Keys"},
        {"fire interval 9", k3395, [](FlashDataMap &i) { SetKey(i, 2, 4, 9, 0); }, "Keys"},
        {"fire count 4", k3395, [](FlashDataMap &i) { SetKey(i, 2, 4, 10, 4); }, "Keys"},
        {"key sequence with a parameter", k3395, [](FlashDataMap &i) { SetKey(i, 2, 5, 0, 1); }, "Keys"},
        {"macro naming another button", k3395, [](FlashDataMap &i) { SetKey(i, 2, 6, 3, 0); }, "Keys"},
        {"report-rate switch with a parameter", k3395, [](FlashDataMap &i) { SetKey(i, 2, 7, 1, 0); }, "Keys"},
        {"lighting action 2", k3395, [](FlashDataMap &i) { SetKey(i, 2, 8, 2, 0); }, "Keys"},
        {"profile switch with a parameter", k3395, [](FlashDataMap &i) { SetKey(i, 2, 9, 0, 1); }, "Keys"},
        {"DPI lock code of no lock value", k3395, [](FlashDataMap &i) { SetKey(i, 2, 10, 2, 0); }, "Keys"},
        {"wheel 0", k3395, [](FlashDataMap &i) { SetKey(i, 2, 11, 0, 0); }, "Keys"},
        {"key record of 7 events", k3395, [](FlashDataMap &i) { i.KeySequences[5][0] = 7; }, "KeySequences"},
        {"macro record of 200 events", k3395, [](FlashDataMap &i) { i.Macros[0][31] = 200; }, "Macros"},
        {"macro name of 31 bytes", k3395, [](FlashDataMap &i) { i.Macros[5][0] = 31; }, "Macros"},
    };
}

}  // namespace

class TestImageCheck : public QObject
{
    Q_OBJECT
private slots:
    void worldImagesFitAndComeBackThroughTheImport_data();
    void worldImagesFitAndComeBackThroughTheImport();
    void everyDpiValueAndLockThePagesWriteFits_data();
    void everyDpiValueAndLockThePagesWriteFits();
    void eachRuleRefusesItsSmallestBreak_data();
    void eachRuleRefusesItsSmallestBreak();
    void everyRuleHasABreakingRow();
    void whatNoPageShowsIsLeftAlone_data();
    void whatNoPageShowsIsLeftAlone();
};

// Rows come from two worlds: the built-in default world and the scenario file. A mouse with an
// empty factory list contributes its model's default factory image as one profile. Each other
// mouse contributes one row per stored profile.
void TestImageCheck::worldImagesFitAndComeBackThroughTheImport_data()
{
    QTest::addColumn<int>("mid");
    QTest::addColumn<QByteArray>("image");

    HidSim::World scenario;
    QString error;
    // A QVERIFY2 failure in a _data function stops the collection, so an unreadable scenario file
    // fails the test before any row runs.
    QVERIFY2(HidSim::LoadScenario(QStringLiteral(VOGM_SCENARIO_FILE), &scenario, &error), qPrintable(error));
    // The first member of each pair becomes the prefix of the row tags.
    const std::pair<const char *, HidSim::World> worlds[] = {{"default world", HidSim::DefaultWorld()},
                                                             {"scenario", scenario}};
    for (const auto &[world, mice] : worlds) {
        for (const HidSim::Mouse &mouse : mice.mice) {
            // The fallback lets a mouse that keeps no factory profiles still be tested with a
            // single image.
            const std::vector<QByteArray> factory =
                mouse.factory.empty() ? std::vector<QByteArray>{HidSim::DefaultFactoryImage(mouse.mid)} : mouse.factory;
            for (size_t profile = 0; profile < factory.size(); ++profile) {
                // addRow formats its tag printf-style, so profile is cast to int to match %d.
                QTest::addRow("%s %s, profile %d", world, qPrintable(mouse.name), int(profile))
                    << int(mouse.mid) << factory[profile];
            }
        }
    }
}

// What the program exports is the image it read from the mouse.
void TestImageCheck::worldImagesFitAndComeBackThroughTheImport()
{
    QFETCH(int, mid);
    QFETCH(QByteArray, image);
    const QString group = GroupOfModel(mid);
    // An empty group means no shipped drive group has this mid. Stopping here keeps the test from
    // checking against a model built from nothing.
    QVERIFY(!group.isEmpty());
    const ImageModel model = ImageModel::OfGroup(group);
    // UnfitField returns an empty string when no field fails, so this asserts that the image fits
    // as read.
    QCOMPARE(UnfitField(ImageOf(image), model), QString());

    // The directory and the file written into it are removed when dir goes out of scope at the end
    // of the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.bin"));
    // The image is written as file content with the model's sensor name, so the import reads it
    // back through the real file path.
    QVERIFY(WholeFile::Write(path, SettingsFile::Content(model.SensorName, ImageOf(image))));
    const SettingsImport::Checked back = SettingsImport::CheckFile(path, model);
    QCOMPARE(back.verdict, SettingsImport::Verdict::Fits);
    // The imported image must match the factory bytes exactly, so exporting and importing changes
    // no byte.
    QCOMPARE(BytesOf(*back.image), image);
}

void TestImageCheck::everyDpiValueAndLockThePagesWriteFits_data()
{
    QTest::addColumn<int>("mid");
    for (uint8_t mid : {k3950, k3395, kS100})
        QTest::addRow("model %d", mid) << int(mid);
}

// The sensor page codes every value its DPI panel can set (the snapped values
// of the model's ranges) into each level in use, and the button page every
// DPI lock into each button.
void TestImageCheck::everyDpiValueAndLockThePagesWriteFits()
{
    QFETCH(int, mid);
    const ImageModel model = ModelOf(mid);
    // A model with no ranges would make both loops check nothing and pass silently.
    QVERIFY(!model.Ranges.isEmpty());
    // Starting from the factory image keeps every other field fitting, so a failure can only come
    // from the level or key being written.
    FlashDataMap image = Fixtures::FactoryImageOf(uint8_t(mid));
    for (const DpiRange &range : model.Ranges) {
        // The walk runs from min to max in steps of step. For example, a range with min 100, max
        // 400 and step 100 visits 100, 200, 300 and 400.
        for (int dpi = range.min; dpi <= range.max; dpi += range.step) {
            const DpiLevelCode code = EncodeDpi(model.Coding, dpi);
            // Each value overwrites the last level slot, so the image carries only one tested
            // value at a time.
            SetLevel(image, model.LevelSlots - 1, code.X, code.Flags);
            QVERIFY2(ImageFits(image, model), qPrintable(QString::number(dpi)));
            // Decoding the written code must give the DPI back, so encoding and decoding agree for
            // every grid value.
            QCOMPARE(DecodeDpi(model.Coding, code.X, code.Flags), dpi);
        }
    }
    for (int lock = 0; lock < kDpiLockValueCount; ++lock) {
        // The lock code is looked up from the lock value, the sensor name and the model's define
        // tables.
        const int code = DpiLockCodeOf(DpiLockValue(lock), model.SensorName, model.Coding.DefineNames,
                                       model.Coding.DefineValues);
        // Key type 10 carries the DPI lock code as its first parameter. The lock goes to the last
        // button and overwrites it for each lock value.
        SetKey(image, model.ButtonCount - 1, 10, uint8_t(code), 0);
        QVERIFY2(ImageFits(image, model), qPrintable(QString::number(DpiLockValue(lock))));
    }
}

void TestImageCheck::eachRuleRefusesItsSmallestBreak_data()
{
    QTest::addColumn<int>("mid");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("field");
    for (const BreakRow &row : BreakRows())
        QTest::newRow(row.name) << int(row.mid) << row.change << QString::fromLatin1(row.field);
}

void TestImageCheck::eachRuleRefusesItsSmallestBreak()
{
    QFETCH(int, mid);
    QFETCH(Change, change);
    QFETCH(QString, field);
    FlashDataMap image = Fixtures::FactoryImageOf(uint8_t(mid));
    const ImageModel model = ModelOf(mid);
    // Checking the fit before the change makes sure the refusal comes from the change and not from
    // the fixture.
    QVERIFY(ImageFits(image, model));
    change(image);
    // UnfitField's result must name the expected field. A change caught first by some other rule
    // also fails the test.
    QCOMPARE(UnfitField(image, model), field);
}

// The check runs in one direction only. Each field from CheckedFields needs a row, and rows may
// repeat a field.
void TestImageCheck::everyRuleHasABreakingRow()
{
    QStringList broken;
    for (const BreakRow &row : BreakRows())
        broken << QString::fromLatin1(row.field);
    for (const QString &field : CheckedFields())
        QVERIFY2(broken.contains(field), qPrintable(field));
}

void TestImageCheck::whatNoPageShowsIsLeftAlone_data()
{
    QTest::addColumn<int>("mid");
    QTest::addColumn<Change>("change");

    // Every change below must leave UnfitField empty. 0xEE is written into fields that the check
    // must not look at.
    QTest::newRow("device's own bytes") << int(k3395) << Change([](FlashDataMap &i) {
        i.Byte3 = 0xEE;
        i.Byte4 = 0xEE;
        i.Reserved[0] = 0xEE;
        i.Reserved[1] = 0xEE;
    });
    QTest::newRow("colours") << int(k3395) << Change([](FlashDataMap &i) {
        i.DpiLevels[2].Red = 0xEE;
        i.LightBlue = 0xEE;
    });
    // Slot 4 and beyond lie past the four levels the S100 model offers. Zeroing Y of slot 7 would
    // break the X-equals-Y rule in a slot that is used.
    QTest::newRow("levels past the ones the model offers") << int(kS100) << Change([](FlashDataMap &i) {
        SetLevel(i, 4, 0xEE, 0xEE);
        i.DpiLevels[7].DpiY = 0;
    });
    // Button slot 6, key sequence 15 and macro 6 are expected to lie past the buttons of the 3395
    // model, so even the key type 0x7F refused on button 1 passes here.
    QTest::newRow("buttons past the ones the model has") << int(k3395) << Change([](FlashDataMap &i) {
        SetKey(i, 6, 0x7F, 0xEE, 0xEE);
        i.KeySequences[15][0] = 0xEE;
        i.Macros[6][31] = 0xEE;
    });
    // With the DPI light off, its mode is not checked. Compare the "DPI light mode 3" break row,
    // which is refused.
    QTest::newRow("DPI light mode while the light is off") << int(k3395) << Change([](FlashDataMap &i) {
        i.DpiLedOn = 0;
        i.DpiLedMode = 0xEE;
    });
    QTest::newRow("lighting effect while the lighting is off") << int(k3395) << Change([](FlashDataMap &i) {
        i.LightOn = 0;
        i.LightMode = 0xEE;
    });
    // The same Lod value 3 is refused on the 3395 model by the "0.7 mm on a sensor without it"
    // break row.
    QTest::newRow("0.7 mm on the sensor that offers it") << int(k3950) << Change([](FlashDataMap &i) { i.Lod = 3; });
    // These are limits that still pass: a key record of 6 events, a macro name of 30 bytes and a
    // 70-event macro record. The break rows refuse 7 events, a 31-byte name and a 200-event
    // record.
    QTest::newRow("full records") << int(k3395) << Change([](FlashDataMap &i) {
        SetKey(i, 0, 5, 0, 0);
        i.KeySequences[0][0] = 6;
        SetKey(i, 1, 6, 1, 254);
        i.Macros[1][0] = 30;
        i.Macros[1][31] = 70;
    });
    // Interval 255 and count 3 pass here, while the break rows refuse interval 9 and count 4.
    QTest::newRow("fire key at its limits") << int(k3395) << Change([](FlashDataMap &i) {
        SetKey(i, 2, 4, 255, 0);
        SetKey(i, 3, 4, 10, 3);
    });
}

void TestImageCheck::whatNoPageShowsIsLeftAlone()
{
    QFETCH(int, mid);
    QFETCH(Change, change);
    FlashDataMap image = Fixtures::FactoryImageOf(uint8_t(mid));
    change(image);
    QCOMPARE(UnfitField(image, ModelOf(mid)), QString());
}

VOGM_TEST_MAIN(TestImageCheck)
#include "tst_imagecheck.moc"
