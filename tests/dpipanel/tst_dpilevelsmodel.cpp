// The DPI levels model without a window, against the simulated cable mouse:
// the grid the step buttons walk, what an image and the defaults show, and
// that each change is taken only when the mouse took it (a refused or offline
// change leaves the model and the mouse as they were, and still says Changed
// so a panel shows the model again), or only here while nothing may be sent.

#include "configini.h"
#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "globals.h"
#include "hidusb_control.h"
#include "mousefixture.h"
#include "sensorcoding.h"
#include "sensormodel.h"
#include "coretestsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <memory>

using namespace PanelFixture;

namespace {

const char *const kRanges = "100,3000,50,3100,26000,100,0x22";
const QList<int> kValues = {400, 800, 1200, 1600, 2000, 2400, 2800, 3200};

std::array<int, DpiLevelsModel::kLevels> FormValues()
{
    std::array<int, DpiLevelsModel::kLevels> values{};
    values.fill(100);
    return values;
}

std::array<QColor, DpiLevelsModel::kLevels> FormColors()
{
    std::array<QColor, DpiLevelsModel::kLevels> colors{};
    colors.fill(QColor(255, 0, 0));
    return colors;
}

void UseRanges(const char *ranges)
{
    g_SensorName = QStringLiteral("3395");
    g_SensorDefineNames = QStringList();
    g_SensorDefineValues = QList<int>();
    ApplyDpiRange(ParseDpiRange(QString::fromLatin1(ranges).split(QLatin1Char(','))));
}

QColor LevelColor(int level)
{
    return QColor(QColor::fromHsv(level * 45, 255, 255).rgb());
}

FlashDataMap ImageOf(const QByteArray &bytes)
{
    FlashDataMap image;
    std::memcpy(&image, bytes.constData(), sizeof image);
    return image;
}

// Eight distinct levels, `count` in use, `current` current, in the mouse and
// in the program's image alike.
FlashDataMap Install(int count, int current)
{
    FlashDataMap image = ReadImage();
    image.DpiLevelCount = uint8_t(count);
    image.DpiLevel = uint8_t(current);
    for (int level = 0; level < DpiLevelsModel::kLevels; ++level) {
        const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), kValues.at(level));
        const QColor color = LevelColor(level);
        image.DpiLevels[level] = DpiLevelRecord{code.X, code.X, code.Flags, uint8_t(color.red()),
                                                uint8_t(color.green()), uint8_t(color.blue())};
    }
    HidSim::SetStoredImage(kMouse, QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize));
    StoreImage(image);
    return image;
}

// What a panel shows of the model.
struct Shown {
    QList<int> values;
    QList<QColor> colors;
    int count = 0;
    int current = 0;
    int selected = 0;

    static Shown Of(const DpiLevelsModel &model)
    {
        Shown shown{{}, {}, model.Count(), model.Current(), model.Selected()};
        for (int level = 0; level < DpiLevelsModel::kLevels; ++level) {
            shown.values << model.Value(level);
            shown.colors << model.Color(level);
        }
        return shown;
    }
    bool operator==(const Shown &other) const
    {
        return values == other.values && colors == other.colors && count == other.count && current == other.current
               && selected == other.selected;
    }
};

using Act = std::function<WriteResult(DpiLevelsModel &)>;
using Expect = std::function<void(const DpiLevelsModel &, const FlashDataMap &stored)>;

}  // namespace

Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(Expect)

class TestDpiLevelsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<DpiLevelsModel> m_model;

    // The model as a panel holds it after the page's fill from `image`.
    DpiLevelsModel &Filled(const FlashDataMap &image)
    {
        m_model = std::make_unique<DpiLevelsModel>(FormValues(), FormColors());
        m_model->ShowImage(image, DpiLevelsModel::kLevels);
        return *m_model;
    }

private slots:
    void init()
    {
        OpenMouse();
        g_ApplyingSettings = 0;
        UseRanges(kRanges);
    }

    void cleanup()
    {
        m_model.reset();
        g_WritesAllowed = 1;
        g_SensorRefreshing = 0;
    }

    void stepsWalkTheGrid_data()
    {
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::newRow("inside the lower range") << kRanges << 2950 << 3000 << 2900;
        QTest::newRow("the lower maximum") << kRanges << 3000 << 3100 << 2950;
        QTest::newRow("the gap") << kRanges << 3050 << 3100 << 3000;
        QTest::newRow("the upper minimum") << kRanges << 3100 << 3200 << 3000;
        QTest::newRow("the last maximum") << kRanges << 26000 << 26100 << 25900;
        QTest::newRow("below every range") << kRanges << 50 << 50 << 50;
        QTest::newRow("above every range") << kRanges << 30000 << 30000 << 30000;
        QTest::newRow("no ranges") << "" << 1234 << 1234 << 1234;
    }
    void stepsWalkTheGrid()
    {
        QFETCH(QString, ranges);
        QFETCH(int, value);
        QFETCH(int, up);
        QFETCH(int, down);
        const QList<DpiRange> grid = DpiRangesOf(ParseDpiRange(ranges.split(QLatin1Char(','))));
        QCOMPARE(DpiLevelsModel::StepUpOn(grid, value), up);
        QCOMPARE(DpiLevelsModel::StepDownOn(grid, value), down);
    }

    void anImageShowsItsLevels()
    {
        DpiLevelsModel model(FormValues(), FormColors());
        QCOMPARE(model.Current(), 1);
        QCOMPARE(model.Selected(), -1);
        QSignalSpy changed(&model, &DpiLevelsModel::Changed);

        // A model offering five levels takes five records of the image.
        model.ShowImage(Install(4, 2), 5);
        QCOMPARE(changed.count(), 1);
        const Shown shown = Shown::Of(model);
        QCOMPARE(shown.values.mid(0, 5), kValues.mid(0, 5));
        QCOMPARE(shown.values.mid(5), (QList<int>{100, 100, 100}));
        for (int level = 0; level < 5; ++level)
            QCOMPARE(shown.colors.at(level), LevelColor(level));
        QCOMPARE(shown.colors.at(5), QColor(255, 0, 0));
        QCOMPARE(model.Count(), 4);
        QCOMPARE(model.Current(), 2);
        QCOMPARE(model.Selected(), 2);

        // A current-level byte beyond the table is kept, and selects nothing.
        FlashDataMap odd = ReadImage();
        odd.DpiLevel = 200;
        odd.DpiLevelCount = 0;
        model.ShowImage(odd, 8);
        QCOMPARE(model.Current(), 200);
        QCOMPARE(model.Selected(), -1);
        QVERIFY(!model.CountValid());
    }

    void theDefaultsComeFromTheModelsGroup_data()
    {
        QTest::addColumn<QString>("colors");
        QTest::addColumn<QString>("grades");
        QTest::addColumn<QColor>("color1");
        QTest::addColumn<int>("value7");
        QTest::newRow("complete keys") << "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24"
                                       << "400,800,1600,2400,3200,6400,12800,26000" << QColor(4, 5, 6) << 26000;
        // Only an eight-level DPIGrade gives values; a last colour short of
        // its three numbers is ignored.
        QTest::newRow("short keys") << "1,2,3,4,5" << "400,800" << QColor(255, 0, 0) << 100;
    }
    void theDefaultsComeFromTheModelsGroup()
    {
        QFETCH(QString, colors);
        QFETCH(QString, grades);
        QFETCH(QColor, color1);
        QFETCH(int, value7);
        QTemporaryDir dir;
        QFile ini(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Drive9]\nDPIColor=" + colors.toLatin1() + "\nDPIGrade=" + grades.toLatin1() + "\n");
        ini.close();
        ConfigIni::GetInstance()->UseFileForTesting(ini.fileName());
        DpiLevelsModel model(FormValues(), FormColors());
        model.ShowDefaults(QStringLiteral("Drive9"));
        DeviceAllInfo device = g_CurrentDevice.Get();
        device.DriveIndex = 8;
        const FlashDataMap stateDefaults = DefaultImageOf(device);
        ConfigIni::GetInstance()->UseFileForTesting(ConfigIni::DefaultPath());

        // The state's image of a mouse never read holds the levels the
        // defaults give (all of them, with complete keys).
        const bool complete = grades.count(QLatin1Char(',')) == 7;
        for (int level = 0; level < (complete ? DpiLevelsModel::kLevels : 1); ++level) {
            const DpiLevelRecord &record = stateDefaults.DpiLevels[level];
            QCOMPARE(DecodeLevelDpi(record), model.Value(level));
            QCOMPARE(QColor(record.Red, record.Green, record.Blue), model.Color(level));
        }
        QCOMPARE(int(stateDefaults.DpiLevelCount), model.Count());
        QCOMPARE(int(stateDefaults.DpiLevel), model.Current());

        QCOMPARE(model.Color(0), QColor(1, 2, 3));
        QCOMPARE(model.Color(1), color1);
        QCOMPARE(model.Value(7), value7);
        // Six levels, the first current at 1200 DPI.
        QCOMPARE(model.Count(), DpiLevelsModel::kResetLevelCount);
        QCOMPARE(model.Selected(), 0);
        QCOMPARE(model.Value(0), 1200);
        QCOMPARE(ImagesSent(), 0);
    }

    // Each change against the mouse that takes it, refuses it, or is away:
    // taken means the model and the mouse agree on the change; otherwise both
    // stay as they were, the notice names the cause, and the model still says
    // Changed (the panel puts its controls back on it).
    void aChangeIsTakenOnlyWhenTheMouseTookIt_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<Expect>("expect");
        QTest::addColumn<int>("writes");

        QTest::newRow("a level chosen")
            << Act([](DpiLevelsModel &m) { return m.ChooseLevel(5); })
            << Expect([](const DpiLevelsModel &m, const FlashDataMap &stored) {
                   QCOMPARE(m.Selected(), 5);
                   QCOMPARE(int(stored.DpiLevel), 5);
               })
            << 1;
        QTest::newRow("a value, snapped")
            << Act([](DpiLevelsModel &m) { return m.ChangeSelectedValue(2999); })
            << Expect([](const DpiLevelsModel &m, const FlashDataMap &stored) {
                   QCOMPARE(m.Value(2), 2950);
                   QCOMPARE(DecodeLevelDpi(stored.DpiLevels[2]), 2950);
               })
            << 1;
        QTest::newRow("a colour")
            << Act([](DpiLevelsModel &m) { return m.ChangeColor(6, QColor(1, 2, 3)); })
            << Expect([](const DpiLevelsModel &m, const FlashDataMap &stored) {
                   QCOMPARE(m.Color(6), QColor(1, 2, 3));
                   QCOMPARE(QColor(stored.DpiLevels[6].Red, stored.DpiLevels[6].Green, stored.DpiLevels[6].Blue),
                            QColor(1, 2, 3));
               })
            << 1;
        QTest::newRow("a count below the current level")
            << Act([](DpiLevelsModel &m) { return m.ChangeCount(2); })
            << Expect([](const DpiLevelsModel &m, const FlashDataMap &stored) {
                   // Levels 1 and 2 traded places; level 1 is current.
                   QCOMPARE(m.Selected(), 1);
                   QCOMPARE(m.Count(), 2);
                   QCOMPARE(m.Value(1), kValues.at(2));
                   QCOMPARE(m.Value(2), kValues.at(1));
                   QCOMPARE(m.Color(1), LevelColor(2));
                   QCOMPARE(int(stored.DpiLevel), 1);
                   QCOMPARE(int(stored.DpiLevelCount), 2);
                   QCOMPARE(DecodeLevelDpi(stored.DpiLevels[1]), kValues.at(2));
                   QCOMPARE(DecodeLevelDpi(stored.DpiLevels[2]), kValues.at(1));
               })
            << 1;
        QTest::newRow("a count above the current level")
            << Act([](DpiLevelsModel &m) { return m.ChangeCount(7); })
            << Expect([](const DpiLevelsModel &m, const FlashDataMap &stored) {
                   QCOMPARE(m.Count(), 7);
                   QCOMPARE(m.Selected(), 2);
                   QCOMPARE(int(stored.DpiLevelCount), 7);
               })
            << 1;
    }
    void aChangeIsTakenOnlyWhenTheMouseTookIt()
    {
        QFETCH(Act, act);
        QFETCH(Expect, expect);
        QFETCH(int, writes);
        for (const char *fault : {"", "failwrite", "offline"}) {
            OpenMouse();
            UseRanges(kRanges);
            DpiLevelsModel &model = Filled(Install(6, 2));
            const Shown before = Shown::Of(model);
            const QByteArray stored = StoredImage();
            QSignalSpy changed(&model, &DpiLevelsModel::Changed);
            std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());
            if (QLatin1String(fault) == QLatin1String("failwrite"))
                QVERIFY(HidSim::FailNextWrites(QString::fromLatin1(kMouse), 1));
            else if (QLatin1String(fault) == QLatin1String("offline"))
                UnplugMouse();

            const WriteResult result = act(model);

            QVERIFY(changed.count() >= 1);
            if (*fault == '\0') {
                QCOMPARE(result, WriteResult::Done);
                QCOMPARE(ImagesSent(), writes);
                expect(model, ImageOf(StoredImage()));
                QCOMPARE(notices->count(), 0);
                continue;
            }
            QVERIFY2(WriteFailed(result), fault);
            QVERIFY2(Shown::Of(model) == before, fault);
            QCOMPARE(StoredImage(), stored);
            QCOMPARE(notices->count(), 1);
            QCOMPARE(notices->first().first().toInt(), *fault == 'f' ? kNoticeRefused : kNoticeOffline);
        }
    }

    // Before writes are allowed, or while a setting is applied, a change is
    // only taken here; while the sensor page fills itself a count change does
    // nothing at all.
    void withNothingToSendAChangeIsOnlyTaken()
    {
        DpiLevelsModel &model = Filled(Install(6, 2));
        g_WritesAllowed = 0;
        QCOMPARE(model.ChooseLevel(4), WriteResult::Done);
        QCOMPARE(model.ChangeSelectedValue(1666), WriteResult::Done);
        QCOMPARE(model.ChangeCount(3), WriteResult::Done);
        QCOMPARE(model.Selected(), 2);
        QCOMPARE(model.Value(2), 1650);
        QCOMPARE(model.Value(4), kValues.at(2));
        QCOMPARE(model.Count(), 3);
        g_WritesAllowed = 1;
        g_ApplyingSettings = 1;
        QCOMPARE(model.ChangeSelectedValue(2999), WriteResult::Done);
        QCOMPARE(model.Value(2), 2950);
        g_ApplyingSettings = 0;
        QCOMPARE(ImagesSent(), 0);

        g_SensorRefreshing = 1;
        QSignalSpy changed(&model, &DpiLevelsModel::Changed);
        model.ChangeCount(1);
        QCOMPARE(model.Count(), 3);
        QCOMPARE(model.Selected(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ImagesSent(), 0);
    }

    // A current-level byte outside the table has nothing to trade: a smaller
    // count makes its last level current, and every level keeps its record.
    void aCountWithACurrentLevelOutsideTheTable()
    {
        FlashDataMap image = Install(6, 1);
        DpiLevelsModel &model = Filled(image);
        model.SetCurrent(200);
        QCOMPARE(model.ChangeCount(3), WriteResult::Done);
        QCOMPARE(model.Selected(), 2);
        const FlashDataMap stored = ImageOf(StoredImage());
        QCOMPARE(int(stored.DpiLevel), 2);
        QCOMPARE(int(stored.DpiLevelCount), 3);
        QVERIFY(std::memcmp(stored.DpiLevels, image.DpiLevels, sizeof image.DpiLevels) == 0);
        for (int level = 0; level < DpiLevelsModel::kLevels; ++level)
            QCOMPARE(model.Value(level), kValues.at(level));
    }
};

VOGM_TEST_MAIN(TestDpiLevelsModel)
#include "tst_dpilevelsmodel.moc"
