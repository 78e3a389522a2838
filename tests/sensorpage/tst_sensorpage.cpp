// The sensor page against the simulated mouse on cable: the form with its
// panels, whole-image fills on the different links and models, the defaults,
// the single values the mouse reports, the page's own three controls, the
// model keys out of bounds, Level.ini, the texts and the theme.

#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "myconmbobox.h"
#include "onoffpanel.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "sensor.h"
#include "sensordpi.h"
#include "sensoreffect.h"
#include "sensorlod.h"
#include "sensormodel.h"
#include "sensorrate.h"
#include "testsupport.h"
#include "worldfixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace PanelFixture;
using Fixtures::ConfigVariant;

namespace {

// Model indices as kept in DriveIndex and passed to ConfigIni::DriveGroup. As shipped, kDrive3
// gets the reduced layout and a sensor the rate lock does not list.
constexpr int kDrive1 = 0;
constexpr int kDrive3 = 2;

// Array order is the index CheckedRate returns: 3 is 1000 Hz, 4 is 2000 Hz, 5 is 4000 Hz and 6 is
// 8000 Hz.
const char *const kRateButtons[] = {"Button125HZ",  "Button250HZ",  "Button500HZ", "Button1000HZ",
                                    "Button2000HZ", "Button4000HZ", "Button8000HZ"};
// Button i shows the value of DPI level i; LevelTexts and ShownLevels read them in this order,
// eight levels at most.
const char *const kValueButtons[] = {"BlueButton",  "BrightRedButton", "RedButton",       "YellowButton",
                                     "GreenButton", "PurpleButton",    "LightBlueButton", "LightYellowButton"};

// A Drive1 ("3950", DPI defines, ranges 50-800 and 900-1600, mode 0x22) image:
// four levels of 400, 800, 1600 (800 doubled) and 1000 (500 doubled).
FlashDataMap Drive1Image(int rateCode)
{
    // Value-initialised, so every byte not set below is zero; level 0's green, for example, stays
    // 0 in the "255,0,160" colour.
    FlashDataMap image{};
    // The tests pass 1, shown as 1000 Hz, and 64, shown as 8000 Hz or as the highest rate the
    // current link offers.
    image.ReportRate = uint8_t(rateCode);
    image.DpiLevelCount = 4;
    // Zero-based, so the third level (1600) is current: RedButton is checked and the slider shows
    // 1600.
    image.DpiLevel = 2;
    // On the Drive1 LOD box this shows as "0.7mm".
    image.Lod = 3;
    // Byte 14 of the stored image; 1 is the "HP" item and 0 is "LP", as sensorModeChoice writes
    // them.
    image.SensorMode = 1;
    // Bytes 12 and 13 of the stored image: the checkbox state and the time code; 30 is item 3 of
    // the codes 3, 6, 12, 30, 60, 90.
    image.Performance = 1;
    image.PerformanceOpen = 30;
    // These three bytes drive the checked state of MotionSync_2, StraightLine_2 and
    // RippeControl_2.
    image.MotionSync = 0;
    image.StraightLine = 1;
    image.RippeControl = 1;
    // Pairs of code and flag byte. With flags 0x22 the code's value is doubled: 0x0F reads 800
    // alone and 1600 with the flags.
    const uint8_t codes[4][2] = {{0x07, 0x00}, {0x0F, 0x00}, {0x0F, 0x22}, {0x09, 0x22}};
    for (int i = 0; i < 4; ++i) {
        // X and Y always get the same code, so every level is one value.
        image.DpiLevels[i].DpiX = codes[i][0];
        image.DpiLevels[i].DpiY = codes[i][0];
        image.DpiLevels[i].DpiFlags = codes[i][1];
    }
    // Level 0's colour, read back by GetLevelColor(0) as "255,0,160".
    image.DpiLevels[0].Red = 255;
    image.DpiLevels[0].Blue = 160;
    // The wholeFill test expects these as Model item 2, SpeedH 4 and LightH 3.
    image.DpiLedOn = 1;
    image.DpiLedMode = 2;
    image.DpiLedSpeed = 4;
    image.DpiLedBrightness = 60;
    return image;
}

// Only these four fields of the current device change, so what init opened stays in place. The
// link types used are 0 (1 kHz receiver), 1 (4 kHz receiver), 2 and 3 (cable), and 4 (2 kHz
// receiver).
void UseDevice(int driveIndex, int linkType)
{
    g_CurrentDevice.Update([&](DeviceAllInfo &d) {
        d.DriveIndex = driveIndex;
        d.LinkType = uint8_t(linkType);
        // Wired follows from the link type, so a test never sets a receiver link with a wired
        // flag.
        d.Wired = DeviceAllInfo::IsWiredLink(uint8_t(linkType));
        d.Online = true;
    });
}

// Looks a widget up by object name and stops the whole run with qFatal when it is missing, so a
// mistyped name cannot go on as a null pointer.
template <typename T>
T *Child(QWidget *root, const char *name)
{
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Returns the index of the first checked rate button, or -1 when none is checked.
int CheckedRate(QWidget *page)
{
    for (int i = 0; i < 7; ++i) {
        if (Child<QToolButton>(page, kRateButtons[i])->isChecked())
            return i;
    }
    return -1;
}

// Which of 2000, 4000 and 8000 Hz the rate panel offers, as "110".
QString HighRatesShown(QWidget *page)
{
    // Covers buttons 4 to 6 only. For example, "110" means 2000 and 4000 Hz are offered and 8000
    // Hz is hidden.
    QString shown;
    for (int i = 4; i < 7; ++i)
        shown += Child<QToolButton>(page, kRateButtons[i])->isVisibleTo(page) ? '1' : '0';
    return shown;
}

// Texts of the first `count` value buttons, in level order.
QStringList LevelTexts(QWidget *page, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << Child<QToolButton>(page, kValueButtons[i])->text();
    return texts;
}

// One digit per value button for all eight; four levels give "11110000".
QString ShownLevels(QWidget *page)
{
    QString shown;
    for (const char *name : kValueButtons)
        shown += Child<QToolButton>(page, name)->isVisibleTo(page) ? '1' : '0';
    return shown;
}

bool IsShown(QWidget *page, const char *name)
{
    return Child<QWidget>(page, name)->isVisibleTo(page);
}

// Any old Level.ini is removed first, so a null `content` leaves the file missing. An empty array
// still creates an empty file.
void WriteLevelIniFile(const QString &folder, const QByteArray *content)
{
    QDir().mkpath(folder);
    QFile::remove(folder + "/Level.ini");
    if (!content)
        return;
    QFile file(folder + "/Level.ini");
    // If the open fails, QVERIFY records the failure and returns from this helper only; the caller
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(*content);
}

}  // namespace

// Each test slot runs between init and cleanup, so each test starts from the mouse opened by init
// and builds its own page.
class TestSensorPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formHostsThePanels();
    void wholeFillOn4kReceiver();
    void wholeFillOn1kReceiver();
    void importedFillLeavesFilledFlag();
    void supportAndLayout_data();
    void supportAndLayout();
    void modelKeysOutOfBounds();
    void reset_data();
    void reset();
    void reportedRateLocksAndFreesTheMode();
    void chosenRateLocksAndFreesTheMode_data();
    void chosenRateLocksAndFreesTheMode();
    void modeBoxWritesOnlyLpAndHp();
    void wheelNeverMakesCordedCurrent();
    void reportedLevelWritesNothing();
    void reportedIndicatorWritesNothing();
    void performanceTime_data();
    void performanceTime();
    void performanceTimeSilentWithoutWrites();
    void sensorModeChoice_data();
    void sensorModeChoice();
    void performanceClick();
    void levelIni_data();
    void levelIni();
    void texts_data();
    void texts();
    void shortThemeLists();

private:
    Sensor *MakePage();
    Sensor *FilledPage(int driveIndex, int linkType, const FlashDataMap &image);

    // Owns the page under test. MakePage replaces it, which destroys the earlier page.
    std::unique_ptr<Sensor> m_page;
};

// Every test starts on a cable Drive1 with the filled flag cleared, so the flag checks start from
// 0.
void TestSensorPage::init()
{
    OpenMouse();
    UseDevice(kDrive1, 2);
    g_SensorFilled = 0;
}

// Destroys the page after each test, so no page is kept from one test to the next.
void TestSensorPage::cleanup()
{
    m_page.reset();
}

// A page that is not exposed in time only gives a warning, so the tests that do not need painting
// still run.
Sensor *TestSensorPage::MakePage()
{
    m_page = std::make_unique<Sensor>();
    m_page->show();
    if (!QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs))
        qWarning("sensor page not exposed");
    return m_page.get();
}

// A page filled from `image` as the data callback hands it over: the image is
// the program's working copy too.
Sensor *TestSensorPage::FilledPage(int driveIndex, int linkType, const FlashDataMap &image)
{
    // The page is built while the device from init is current. Only after that are the device
    // switched and the image stored, and then the fill slot is called the way the data callback
    // calls it.
    Sensor *page = MakePage();
    UseDevice(driveIndex, linkType);
    // Stored before the fill, so later writes from the page change this copy, and StoredByte and
    // StoredImage read it.
    StoreImage(image);
    page->SlotUpDataSenSorUISensor(image);
    return page;
}

void TestSensorPage::formHostsThePanels()
{
    Sensor *page = MakePage();
    // The form's fixed size; the geometries below are relative to it.
    QCOMPARE(page->size(), QSize(883, 630));
    // For each object name, the class the form creates and its place.
    const struct {
        const char *name;
        QRect geometry;
        const char *className;
    } places[] = {
        {"frameDpi", {65, 26, 728, 194}, "SensorDPI"},       {"frameRate", {80, 208, 725, 82}, "SensorRate"},
        {"frameLOD", {255, 360, 131, 61}, "SensorLOD"},      {"frameEffect", {80, 456, 439, 96}, "SensorEffect"},
        {"frame", {600, 340, 275, 31}, "RippeControl"},      {"frame_4", {600, 370, 275, 31}, "StraightLine"},
        {"frame_3", {600, 400, 275, 31}, "MotionSync"},      {"ModelChoose", {80, 390, 130, 30}, "QComboBox"},
        {"PerformanceOpen", {430, 390, 130, 30}, "QComboBox"}, {"Performance", {430, 360, 201, 17}, "QCheckBox"},
        {"TitleButton_3", {40, 463, 16, 10}, "QToolButton"},
    };
    // Each entry must match both its class name and its exact geometry.
    for (const auto &place : places) {
        QWidget *widget = Child<QWidget>(page, place.name);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), QString::fromLatin1(place.className));
        QCOMPARE(widget->geometry(), place.geometry);
    }
    // The panels carry the form's names, so nothing answers to the class names.
    for (const char *name : {"RippeControl", "StraightLine", "MotionSync"})
        QVERIFY(!page->findChild<QWidget *>(name));
    // The form's own boxes are the program's combo box.
    QVERIFY(dynamic_cast<MyConmboBox *>(Child<QWidget>(page, "ModelChoose")));
    QVERIFY(dynamic_cast<MyConmboBox *>(Child<QWidget>(page, "PerformanceOpen")));
    // Before any fill the mode box holds LP, HP and Corded and is disabled, and so is the time
    // box.
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    QCOMPARE(mode->count(), 3);
    QCOMPARE(mode->itemText(2), QStringLiteral("Corded"));
    QVERIFY(!mode->isEnabled());
    QVERIFY(!Child<QComboBox>(page, "PerformanceOpen")->isEnabled());
    QCOMPARE(Child<QComboBox>(page, "PerformanceOpen")->maxVisibleItems(), 5);
    // The box's style sheet keeps its text black while it is disabled.
    QVERIFY(mode->styleSheet().contains("QComboBox:disabled{color: rgb(0, 0, 0);}"));
    QVERIFY(Child<QWidget>(page, "TitleButton_3")->styleSheet().startsWith("#TitleButton_3{border-image: url("));
    // Every picture the page refers to must exist.
    QCOMPARE(MissingPictures(page), QStringList());
}

void TestSensorPage::wholeFillOn4kReceiver()
{
    // Watches for offline notices, which a fill must not raise.
    QScopedPointer<QSignalSpy> notices(OfflineNoticeSpy());
    Sensor *page = FilledPage(kDrive1, 1, Drive1Image(64));

    QCOMPARE(CheckedRate(page), 5);  // 8000 Hz shows as 4000 Hz, which this link offers
    // This link offers 2000 and 4000 Hz but not 8000 Hz.
    QCOMPARE(HighRatesShown(page), QStringLiteral("110"));
    auto *lod = Child<QComboBox>(page, "LOD");
    QCOMPARE(lod->count(), 3);
    QCOMPARE(lod->currentText(), QStringLiteral("0.7mm"));
    QVERIFY(lod->isEnabled());
    // The image holds HP (mode 1), but a rate above 1000 Hz on this receiver shows Corded and
    // locks the box.
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    QCOMPARE(mode->currentText(), QStringLiteral("Corded"));
    QVERIFY(!mode->isEnabled());
    QVERIFY(Child<QCheckBox>(page, "Performance")->isChecked());
    QVERIFY(Child<QComboBox>(page, "PerformanceOpen")->isEnabled());
    // PerformanceOpen 30 is item 3 of the time box.
    QCOMPARE(Child<QComboBox>(page, "PerformanceOpen")->currentIndex(), 3);
    QVERIFY(Child<QToolButton>(page, "RippeControl_2")->isChecked());
    QVERIFY(Child<QToolButton>(page, "StraightLine_2")->isChecked());
    QVERIFY(!Child<QToolButton>(page, "MotionSync_2")->isChecked());
    QCOMPARE(Child<QComboBox>(page, "Model")->currentIndex(), 2);
    QCOMPARE(Child<QSlider>(page, "SpeedH")->value(), 4);
    QCOMPARE(Child<QSlider>(page, "LightH")->value(), 3);

    auto *dpi = Child<SensorDPI>(page, "frameDpi");
    QCOMPARE(LevelTexts(page, 4), QStringList({"400", "800", "1600", "1000"}));
    // DpiLevelCount 4 shows the first four value buttons.
    QCOMPARE(ShownLevels(page), QStringLiteral("11110000"));
    QCOMPARE(Child<QComboBox>(page, "ChooseEvent")->count(), 8);
    // The current item is the level count minus one: 4 levels give item 3, and the 6 levels after
    // a reset give item 5.
    QCOMPARE(Child<QComboBox>(page, "ChooseEvent")->currentIndex(), 3);
    QCOMPARE(dpi->GetLevelColor(0), QStringLiteral("255,0,160"));
    auto *slider = Child<QSlider>(page, "horizontalSliderC");
    // The slider's top is the last entry of g_DpiRangeMaxList (1600), not the form's limit.
    QCOMPARE(slider->minimum(), 50);
    QCOMPARE(slider->maximum(), 1600);
    QCOMPARE(slider->value(), 1600);
    QCOMPARE(Child<QSpinBox>(page, "spinBoxA")->value(), 1600);
    QVERIFY(slider->isEnabled());
    // The marker label follows the current level. The positions checked in this file fit x = 27 +
    // 91 × level: 27, 209 and 300 for levels 0, 2 and 3.
    QCOMPARE(Child<QLabel>(page, "label_8")->pos(), QPoint(209, 154));
    QVERIFY(Child<QToolButton>(page, "RedButton")->isChecked());
    QCOMPARE(dpi->GetCurrentLevel(), 2);
    // The fill publishes the device state's sensor name, range mode and range ends in these
    // globals.
    QCOMPARE(g_SensorName.Get(), QStringLiteral("3950"));
    QCOMPARE(g_DpiRangeMode.Get(), 0x22);
    QCOMPARE(g_DpiRangeMaxList.Get(), QList<int>({800, 1600}));

    // A fill only shows what the mouse holds: nothing is sent, the filled flag is set and the
    // refreshing flag is back to 0.
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(notices->count(), 0);
    QCOMPARE(int(g_SensorFilled), 1);
    QCOMPARE(int(g_SensorRefreshing), 0);
}

void TestSensorPage::wholeFillOn1kReceiver()
{
    // On the 1 kHz receiver at 1000 Hz the image's HP shows, and the box can be used.
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    QCOMPARE(mode->currentText(), QStringLiteral("HP"));
    QVERIFY(mode->isEnabled());
    auto *view = qobject_cast<QListView *>(mode->view());
    QVERIFY(view);
    // Row 2 is Corded; it stays in the model but is hidden from the list while the mode is free.
    QVERIFY(view->isRowHidden(2));
    QVERIFY(!view->isRowHidden(1));
    QCOMPARE(CheckedRate(page), 3);
    // This receiver offers none of the three high rates.
    QCOMPARE(HighRatesShown(page), QStringLiteral("000"));
    QCOMPARE(ImagesSent(), 0);

    // The same model by cable: the wired link always takes the mode over.
    UseDevice(kDrive1, 2);
    page->SlotUpDataSenSorUISensor(Drive1Image(1));
    QCOMPARE(mode->currentText(), QStringLiteral("Corded"));
    QVERIFY(!mode->isEnabled());
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::importedFillLeavesFilledFlag()
{
    Sensor *page = MakePage();
    UseDevice(kDrive1, 0);
    g_SensorFilled = 0;
    // SlotUpDataSenSorUIB fills the controls like the data callback does, but leaves
    // g_SensorFilled as it finds it, both at 0 and at 1.
    page->SlotUpDataSenSorUIB(Drive1Image(1));
    QCOMPARE(int(g_SensorFilled), 0);
    QCOMPARE(int(g_SensorRefreshing), 0);
    QCOMPARE(LevelTexts(page, 4), QStringList({"400", "800", "1600", "1000"}));
    g_SensorFilled = 1;
    page->SlotUpDataSenSorUIB(Drive1Image(1));
    QCOMPARE(int(g_SensorFilled), 1);
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::supportAndLayout_data()
{
    QTest::addColumn<int>("drive");
    // An empty value inserts no key, so the model's config is read as shipped.
    QTest::addColumn<QString>("xin1");  // empty: as shipped
    QTest::addColumn<bool>("reduced");
    // Three digits, one per panel in this order; "110" means motion sync is hidden.
    QTest::addColumn<QString>("onOffShown");  // ripple, straight line, motion sync
    QTest::addColumn<bool>("modeUsable");
    QTest::addColumn<bool>("lodUsable");
    QTest::addColumn<int>("lodItems");
    QTest::newRow("Drive1 full") << kDrive1 << QString() << false << "111" << true << true << 3;
    QTest::newRow("Drive3 reduced") << kDrive3 << QString() << true << "000" << false << false << 2;
    // A full layout still hides what the sensor does not support.
    QTest::newRow("Drive3 full") << kDrive3 << "1" << false << "110" << false << false << 2;
}

void TestSensorPage::supportAndLayout()
{
    QFETCH(int, drive);
    QFETCH(QString, xin1);
    QFETCH(bool, reduced);
    QFETCH(QString, onOffShown);
    QFETCH(bool, modeUsable);
    QFETCH(bool, lodUsable);
    QFETCH(int, lodItems);
    // Only a non-empty XIn1 goes into the map; the config variant it builds lasts until the end of
    // the test.
    QMap<QString, QString> replace;
    if (!xin1.isEmpty())
        replace.insert(ConfigIni::DriveGroup(drive) + "/XIn1", xin1);
    ConfigVariant config(replace);

    // From the other layout first, so every step of the switch shows.
    Sensor *page = FilledPage(drive == kDrive1 ? kDrive3 : kDrive1, 0, Drive1Image(1));
    // The second fill on the target model is the one whose layout is checked.
    UseDevice(drive, 0);
    page->SlotUpDataSenSorUISensor(Drive1Image(1));

    // frame, frame_4 and frame_3 are the ripple, straight-line and motion-sync panels, in the
    // order of the onOffShown column.
    const QString shown = QString(IsShown(page, "frame") ? "1" : "0") + (IsShown(page, "frame_4") ? "1" : "0")
        + (IsShown(page, "frame_3") ? "1" : "0");
    QCOMPARE(shown, onOffShown);
    // The reduced layout hides exactly these controls, and the full layout shows them all.
    for (const char *name : {"TitleButton_4", "label_5", "label_11", "ModelChoose", "frameLOD", "Performance",
                             "PerformanceOpen"})
        QVERIFY2(IsShown(page, name) == !reduced, name);
    // In the reduced layout the effect panel and its title move up by 140 pixels: 456 to 316 and
    // 463 to 323.
    QCOMPARE(Child<QWidget>(page, "frameEffect")->pos(), reduced ? QPoint(80, 316) : QPoint(80, 456));
    QCOMPARE(Child<QWidget>(page, "TitleButton_3")->pos(), reduced ? QPoint(40, 323) : QPoint(40, 463));
    // A model outside the rate lock's list leaves the mode box disabled even in the full layout,
    // and its LOD box has only two items.
    QCOMPARE(Child<QComboBox>(page, "ModelChoose")->isEnabled(), modeUsable);
    QCOMPARE(Child<QComboBox>(page, "LOD")->isEnabled(), lodUsable);
    QCOMPARE(Child<QComboBox>(page, "LOD")->count(), lodItems);
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::modelKeysOutOfBounds()
{
    // More levels than the image holds, and no range list at all.
    ConfigVariant config({{"Drive1/DPIMaxGrade", "12"}, {"Drive1/DPIRange", QString()}});
    // Opened again after the config variant, so the device state reads the replaced keys.
    OpenMouse();  // read with the model's keys, as the device state reads them
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    auto *slider = Child<QSlider>(page, "horizontalSliderC");
    // Twelve configured levels still give eight items, one per value button.
    QCOMPARE(Child<QComboBox>(page, "ChooseEvent")->count(), 8);
    // With an empty DPIRange the range mode, count and list stay empty.
    QCOMPARE(g_DpiRangeMode.Get(), 0);
    QCOMPARE(g_DpiRangeCount.Get(), 0);
    QVERIFY(g_DpiRangeMaxList.Get().isEmpty());
    // The form's limits stay: no range was ever read.
    QCOMPARE(slider->minimum(), 50);
    QCOMPARE(slider->maximum(), 32000);
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::reset_data()
{
    // For each link: which high rates the reset offers, the rate index it checks and the mode item
    // it picks, starting from the 1 kHz image (1000 Hz, HP).
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QString>("highRates");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    // The page showed a 1 kHz receiver's image (1000 Hz, HP) before the reset.
    QTest::newRow("1 kHz receiver") << 0 << "000" << 3 << 0;
    QTest::newRow("4 kHz receiver") << 1 << "110" << 5 << 2;
    QTest::newRow("second cable link") << 3 << "111" << 6 << 2;
    // On the 2 kHz receiver the reset keeps what the page showed: 1000 Hz and HP.
    QTest::newRow("2 kHz receiver keeps rate and mode") << 4 << "000" << 3 << 1;
}

void TestSensorPage::reset()
{
    QFETCH(int, linkType);
    QFETCH(QString, highRates);
    QFETCH(int, rate);
    QFETCH(int, mode);
    QScopedPointer<QSignalSpy> notices(OfflineNoticeSpy());
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    // Set to 1 before the reset, to show that the reset leaves the flag alone.
    g_SensorFilled = 1;
    // Switched after the fill, so the reset sees the new link and the page still shows the old
    // image.
    UseDevice(kDrive1, linkType);

    page->SlotFormReset();

    QCOMPARE(HighRatesShown(page), highRates);
    QCOMPARE(CheckedRate(page), rate);
    QCOMPARE(Child<QComboBox>(page, "ModelChoose")->currentIndex(), mode);
    auto *slider = Child<QSlider>(page, "horizontalSliderC");
    // The form's defaults: range 50 to 26000, 1200 on the slider, six levels with level 0 current,
    // LOD 1mm, the performance option off with time item 1, only motion sync on, and LED item 0
    // with speed 3 and light 5.
    QCOMPARE(slider->minimum(), 50);
    QCOMPARE(slider->maximum(), 26000);
    QCOMPARE(slider->value(), 1200);
    QCOMPARE(Child<QSpinBox>(page, "spinBoxA")->value(), 1200);
    QCOMPARE(ShownLevels(page), QStringLiteral("11111100"));
    QCOMPARE(Child<QComboBox>(page, "ChooseEvent")->count(), 6);
    QCOMPARE(Child<QComboBox>(page, "ChooseEvent")->currentIndex(), 5);
    QVERIFY(Child<QToolButton>(page, "BlueButton")->isChecked());
    QCOMPARE(Child<QLabel>(page, "label_8")->pos(), QPoint(27, 154));
    QCOMPARE(Child<QComboBox>(page, "LOD")->currentText(), QStringLiteral("1mm"));
    QVERIFY(!Child<QCheckBox>(page, "Performance")->isChecked());
    QVERIFY(!Child<QComboBox>(page, "PerformanceOpen")->isEnabled());
    QCOMPARE(Child<QComboBox>(page, "PerformanceOpen")->currentIndex(), 1);
    QVERIFY(Child<QToolButton>(page, "MotionSync_2")->isChecked());
    QVERIFY(!Child<QToolButton>(page, "StraightLine_2")->isChecked());
    QVERIFY(!Child<QToolButton>(page, "RippeControl_2")->isChecked());
    QCOMPARE(Child<QComboBox>(page, "Model")->currentIndex(), 0);
    QCOMPARE(Child<QSlider>(page, "SpeedH")->value(), 3);
    QCOMPARE(Child<QSlider>(page, "LightH")->value(), 5);

    // The reset changes only the page: nothing is sent and no notice is raised.
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(notices->count(), 0);
    QCOMPARE(int(g_SensorRefreshing), 0);
    QCOMPARE(int(g_SensorFilled), 1);
}

void TestSensorPage::reportedRateLocksAndFreesTheMode()
{
    // At 1000 Hz the 4 kHz receiver shows the image's HP and the box can be used.
    Sensor *page = FilledPage(kDrive1, 1, Drive1Image(1));
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    auto *view = qobject_cast<QListView *>(mode->view());
    QCOMPARE(mode->currentText(), QStringLiteral("HP"));

    // Rate code 16 shows as 2000 Hz (index 4), locks the box to Corded and unhides the Corded row.
    page->SlotUpDataReportRate(16);
    QCOMPARE(CheckedRate(page), 4);
    QCOMPARE(mode->currentText(), QStringLiteral("Corded"));
    QVERIFY(!mode->isEnabled());
    QVERIFY(!view->isRowHidden(2));
    QCOMPARE(ImagesSent(), 0);

    // Back at 1000 Hz, the box shows HP again and hides Corded.
    page->SlotUpDataReportRate(1);
    QCOMPARE(CheckedRate(page), 3);
    QCOMPARE(mode->currentText(), QStringLiteral("HP"));
    QVERIFY(mode->isEnabled());
    QVERIFY(view->isRowHidden(2));
    // The mouse changed its rate itself and holds the mode shown: nothing goes back.
    QCOMPARE(ImagesSent(), 0);
    // Byte 14 still holds 1 (HP), because nothing was written back.
    QCOMPARE(StoredByte(14), 1);

    // A single report shows 8000 Hz as it is, on every link; a strange code changes nothing.
    page->SlotUpDataReportRate(64);
    QCOMPARE(CheckedRate(page), 6);
    page->SlotUpDataReportRate(3);
    QCOMPARE(CheckedRate(page), 6);
}

void TestSensorPage::chosenRateLocksAndFreesTheMode_data()
{
    // The mode text expected after a chosen high rate and after a chosen low one.
    QTest::addColumn<int>("drive");
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QString>("afterHigh");
    QTest::addColumn<QString>("afterLow");
    QTest::newRow("4 kHz receiver") << kDrive1 << 1 << "Corded" << "HP";
    QTest::newRow("1 kHz receiver keeps the mode on high") << kDrive1 << 0 << "HP" << "HP";
    QTest::newRow("cable stays Corded") << kDrive1 << 2 << "Corded" << "Corded";
    // An empty text: the box keeps what it showed.
    QTest::newRow("unlisted sensor untouched") << kDrive3 << 1 << "" << "";
}

void TestSensorPage::chosenRateLocksAndFreesTheMode()
{
    QFETCH(int, drive);
    QFETCH(int, linkType);
    QFETCH(QString, afterHigh);
    QFETCH(QString, afterLow);
    // Makes Drive3 use the full layout, so its mode box shows in the unlisted-sensor row.
    ConfigVariant config({{ConfigIni::DriveGroup(kDrive3) + "/XIn1", "1"}});
    Sensor *page = FilledPage(drive, linkType, Drive1Image(1));
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    const QString shown = mode->currentText();
    // 1 is sent for a high rate and 0 for a low one.
    PostMsg::GetInstance()->EmitHideModel(1);
    QCOMPARE(mode->currentText(), afterHigh.isEmpty() ? shown : afterHigh);
    PostMsg::GetInstance()->EmitHideModel(0);
    QCOMPARE(mode->currentText(), afterLow.isEmpty() ? shown : afterLow);
    // Code 5 leaves the box as code 0 left it, in every row.
    PostMsg::GetInstance()->EmitHideModel(5);
    QCOMPARE(mode->currentText(), afterLow.isEmpty() ? shown : afterLow);
}

void TestSensorPage::modeBoxWritesOnlyLpAndHp()
{
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    const QByteArray before = StoredImage();
    // Setting Corded from code sends nothing: only LP and HP are ever written.
    mode->setCurrentIndex(2);
    QCOMPARE(ImagesSent(), 0);

    // The working image holds a mode that names no item: freeing the box
    // leaves it without an item, and that is not sent as a mode.
    FlashDataMap image = ReadImage();
    // 0xFF names no item of the box.
    image.SensorMode = 0xFF;
    StoreImage(image);
    page->SlotHideModel(0);
    // The box ends up with no item, and neither a send nor a change to the stored image follows.
    QCOMPARE(mode->currentIndex(), -1);
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(StoredImage(), before);
}

// "Corded" is hidden while the mode is free; the wheel over the box steps
// over it as over any item the list does not offer.
void TestSensorPage::wheelNeverMakesCordedCurrent()
{
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    auto *mode = Child<QComboBox>(page, "ModelChoose");
    QCOMPARE(mode->currentText(), QStringLiteral("HP"));
    QStringList shown;
    // Records every text the box takes, in order.
    connect(mode, &QComboBox::currentTextChanged, page, [&](const QString &text) { shown << text; });
    // Builds a vertical wheel event at the box's centre; a negative delta turns the wheel down.
    auto turn = [mode](int delta) {
        const QPointF centre = QRectF(mode->rect()).center();
        QWheelEvent wheel(centre, mode->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(mode, &wheel);
    };
    // Traced from HP: the two downward turns change nothing, because the only item past HP is the
    // hidden Corded. The upward turn gives LP, the next downward turn gives HP, and the last one
    // changes nothing.
    for (int delta : {-120, -120, 120, -120, -120})
        turn(delta);

    QCOMPARE(shown, (QStringList{"LP", "HP"}));
    // The mode byte ends at 1, the HP the box shows after the turns.
    QCOMPARE(StoredByte(14), 1);
    // Saves a picture of the page for inspection; it checks nothing.
    TestSupport::SaveShot(page->grab().toImage(), "sensor-mode-after-wheel.png");
}

void TestSensorPage::reportedLevelWritesNothing()
{
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    auto *dpi = Child<SensorDPI>(page, "frameDpi");
    // Level 3 is the fourth button; the slider shows its value, 1000, and the marker moves to 300.
    page->SlotUpDataDPI(3);
    QVERIFY(Child<QToolButton>(page, "YellowButton")->isChecked());
    QCOMPARE(dpi->GetCurrentLevel(), 3);
    QCOMPARE(Child<QLabel>(page, "label_8")->pos(), QPoint(300, 154));
    QCOMPARE(Child<QSlider>(page, "horizontalSliderC")->value(), 1000);
    QCOMPARE(ImagesSent(), 0);
    // A reported level leaves writes allowed when they were.
    QCOMPARE(int(g_WritesAllowed), 1);

    // Writes stay off when they were off; a level the panel has not changes nothing.
    g_WritesAllowed = 0;
    // Level 9 is past the four shown levels, so the level and the marker stay at 3.
    page->SlotUpDataDPI(9);
    QCOMPARE(int(g_WritesAllowed), 0);
    QCOMPARE(dpi->GetCurrentLevel(), 3);
    QCOMPARE(Child<QLabel>(page, "label_8")->pos(), QPoint(300, 154));
    // Level 0 is still shown while writes are off, and writes stay off afterwards.
    page->SlotUpDataDPI(0);
    QVERIFY(Child<QToolButton>(page, "BlueButton")->isChecked());
    QCOMPARE(int(g_WritesAllowed), 0);
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::reportedIndicatorWritesNothing()
{
    Sensor *page = FilledPage(kDrive1, 0, Drive1Image(1));
    FlashDataMap reported = Drive1Image(1);
    reported.DpiLedMode = 1;
    reported.DpiLedSpeed = 9;      // the panel bounds it to 5
    reported.DpiLedBrightness = 100;  // no step of its own: 10
    page->SlotUpDataDPILed(reported);
    // The speed above 5 is shown as 5, and brightness 100 as 10 on LightH.
    QCOMPARE(Child<QComboBox>(page, "Model")->currentIndex(), 1);
    QCOMPARE(Child<QSlider>(page, "SpeedH")->value(), 5);
    QCOMPARE(Child<QSlider>(page, "LightH")->value(), 10);
    QCOMPARE(int(g_SensorRefreshing), 0);
    QCOMPARE(ImagesSent(), 0);

    // With the LED off the box shows item 0, although DpiLedMode still holds 1.
    reported.DpiLedOn = 0;
    page->SlotUpDataDPILed(reported);
    QCOMPARE(Child<QComboBox>(page, "Model")->currentIndex(), 0);
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::performanceTime_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("code");
    // PerformanceOpen codes by item: the byte value for each entry of the time box.
    const int codes[] = {3, 6, 12, 30, 60, 90};
    for (int item = 0; item < 6; ++item)
        QTest::newRow(qPrintable(QString::number(codes[item]))) << item << codes[item];
}

void TestSensorPage::performanceTime()
{
    QFETCH(int, item);
    QFETCH(int, code);
    FlashDataMap image = Drive1Image(1);
    image.PerformanceOpen = item == 0 ? 90 : 3;  // a different item is shown first
    Sensor *page = FilledPage(kDrive1, 0, image);
    // The lookup from a code to its item must agree with this table.
    QCOMPARE(Sensor::PerformanceIndexForCode(code), item);
    // A user choice sends one image, and byte 13 of the stored copy then holds the code.
    ChooseItem(Child<QComboBox>(page, "PerformanceOpen"), item);
    QCOMPARE(ImagesSent(), 1);
    QCOMPARE(StoredByte(13), code);
}

void TestSensorPage::performanceTimeSilentWithoutWrites()
{
    FlashDataMap image = Drive1Image(1);
    image.PerformanceOpen = 3;
    Sensor *page = FilledPage(kDrive1, 0, image);
    auto *box = Child<QComboBox>(page, "PerformanceOpen");
    // With writes off a choice still moves the box but sends nothing.
    g_WritesAllowed = 0;
    ChooseItem(box, 4);
    QCOMPARE(box->currentIndex(), 4);
    QCOMPARE(ImagesSent(), 0);

    // A fill that moves the box (and every other control) sends nothing either,
    // and a byte that names no item leaves the box where it was.
    g_WritesAllowed = 1;
    image.PerformanceOpen = 12;
    page->SlotUpDataSenSorUISensor(image);
    // Code 12 is item 2.
    QCOMPARE(box->currentIndex(), 2);
    // Code 7 is not in the table, so the box stays at item 2.
    image.PerformanceOpen = 7;
    page->SlotUpDataSenSorUISensor(image);
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(ImagesSent(), 0);
}

void TestSensorPage::sensorModeChoice_data()
{
    QTest::addColumn<int>("shownMode");
    QTest::addColumn<int>("item");
    // The image shows the other mode first, so the choice is a real change.
    QTest::newRow("LP writes 0") << 1 << 0;
    QTest::newRow("HP writes 1") << 0 << 1;
}

void TestSensorPage::sensorModeChoice()
{
    QFETCH(int, shownMode);
    QFETCH(int, item);
    FlashDataMap image = Drive1Image(1);
    image.SensorMode = uint8_t(shownMode);
    Sensor *page = FilledPage(kDrive1, 0, image);
    ChooseItem(Child<QComboBox>(page, "ModelChoose"), item);
    QCOMPARE(ImagesSent(), 1);
    QCOMPARE(StoredByte(14), item);
}

void TestSensorPage::performanceClick()
{
    FlashDataMap image = Drive1Image(1);
    image.Performance = 0;
    Sensor *page = FilledPage(kDrive1, 0, image);
    auto *box = Child<QCheckBox>(page, "Performance");
    auto *time = Child<QComboBox>(page, "PerformanceOpen");
    QVERIFY(!time->isEnabled());
    // Clicks 8 pixels in, at mid-height, where the check indicator is.
    const QPoint indicator(8, box->height() / 2);
    // Each click with writes allowed toggles the box, enables or disables the time box, and sends
    // one image with the new byte 12.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    QVERIFY(box->isChecked());
    QVERIFY(time->isEnabled());
    QCOMPARE(ImagesSent(), 1);
    QCOMPARE(StoredByte(12), 1);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    QVERIFY(!time->isEnabled());
    QCOMPARE(ImagesSent(), 2);
    QCOMPARE(StoredByte(12), 0);
    // With writes off the click still toggles the box, but the count of sent images stays at 2.
    g_WritesAllowed = 0;
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    QVERIFY(box->isChecked());
    QCOMPARE(ImagesSent(), 2);
}

void TestSensorPage::levelIni_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    // Expected counts: "4\n" gives 4, "four\n" gives 0, and an empty or missing file gives 1.
    QTest::newRow("number") << true << QByteArray("4\n") << 4;
    QTest::newRow("not a number") << true << QByteArray("four\n") << 0;
    QTest::newRow("empty") << true << QByteArray() << 1;
    QTest::newRow("missing") << false << QByteArray() << 1;
}

void TestSensorPage::levelIni()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    // Level.ini lives in the page's own folder under usersetting.
    const QString folder = TestSupport::BaseFolder() + "/usersetting/SensorPage";
    WriteLevelIniFile(folder, exists ? &content : nullptr);
    // A mouse chosen and not read yet: the page shows the file's count until
    // an image comes.
    DeviceState::Instance()->Open(g_CurrentDevice.Get());
    Sensor *page = MakePage();
    QCOMPARE(page->PageFolder(), folder);
    QCOMPARE(Child<SensorDPI>(page, "frameDpi")->GetLevelCount(), count);
    QCOMPARE(QFile::exists(folder + "/Level.ini"), exists);

    // Writes the count with no line end, replacing any earlier content.
    QVERIFY(page->WriteLevelIni(7));
    QFile file(folder + "/Level.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("7"));
}

void TestSensorPage::texts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("steady");
    QTest::addColumn<QString>("ripple");
    QTest::addColumn<QString>("rate");
    // Language numbers as Macro.ini stores them: 0 English, 1 Simplified Chinese, 5 Japanese.
    QTest::newRow("English") << 0 << "Sensor settings" << "5 min" << "Steady" << "Ripple control" << "Polling rate";
    QTest::newRow("Simplified Chinese") << 1 << "传感器设置" << "5分钟" << "常亮" << "波纹控制" << "回报率";
    QTest::newRow("Japanese") << 5 << "センサー設定" << "5分" << "常時点灯" << "リップルコントロール"
                              << "報告レート";
}

void TestSensorPage::texts()
{
    QFETCH(int, language);
    QFETCH(QString, section);
    QFETCH(QString, time);
    QFETCH(QString, steady);
    QFETCH(QString, ripple);
    QFETCH(QString, rate);
    {
        QSettings macroIni(TestSupport::BaseFolder() + "/Macro.ini", QSettings::IniFormat);
        macroIni.setValue("Language/Language", QString::number(language));
    }
    Sensor *page = MakePage();
    // Checks the texts that follow the language, plus those that stay in every language: the
    // Corded item and the "Corded" in the mode tooltip.
    auto check = [&] {
        QCOMPARE(Child<QLabel>(page, "label_5")->text(), section);
        QCOMPARE(Child<QComboBox>(page, "PerformanceOpen")->itemText(3), time);
        QCOMPARE(Child<QComboBox>(page, "Model")->itemText(1), steady);
        QCOMPARE(Child<QWidget>(page, "frame")->findChild<QLabel *>("label")->text(), ripple);
        QCOMPARE(Child<QWidget>(page, "frameRate")->findChild<QLabel *>("label")->text(), rate);
        QVERIFY(Child<QLabel>(page, "label_11")->toolTip().contains("Corded"));
        QVERIFY(!Child<QWidget>(page, "frameLOD")->findChild<QLabel *>("label")->toolTip().isEmpty());
        QCOMPARE(Child<QComboBox>(page, "ModelChoose")->itemText(2), QStringLiteral("Corded"));
    };
    check();
    // A language change from elsewhere, then back.
    PostMsg::GetInstance()->EmitChangeLanguage(language == 1 ? 0 : 1);
    QVERIFY(Child<QLabel>(page, "label_5")->text() != section);
    PostMsg::GetInstance()->EmitChangeLanguage(language);
    check();
}

void TestSensorPage::shortThemeLists()
{
    // LabelColor has a single number and ComboxTextColor is empty.
    ConfigVariant config({{"Option/LabelColor", "255"}, {"Option/ComboxTextColor", QString()}});
    Sensor *page = MakePage();
    // A three-number rgb colour as the page writes it into a style sheet.
    const QRegularExpression triple(QStringLiteral("rgb\\(\\d{1,3},\\d{1,3},\\d{1,3};\\)"));
    QVERIFY2(triple.match(Child<QLabel>(page, "label_5")->styleSheet()).hasMatch(),
             qPrintable(Child<QLabel>(page, "label_5")->styleSheet()));
    QVERIFY(triple.match(Child<QCheckBox>(page, "Performance")->styleSheet()).hasMatch());
    // No style sheet may end up with an empty rgb().
    QVERIFY(!Child<QComboBox>(page, "ModelChoose")->styleSheet().contains("rgb()"));
}

VOGM_TEST_MAIN(TestSensorPage)
#include "tst_sensorpage.moc"
