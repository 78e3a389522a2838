// The table DPI panel against the simulated cable mouse: grid snapping at a
// slider, changes sent as they come and shown again when refused, the level
// count with its exchange, colours, a new panel's state and the host
// operations' level checks.

#include "panelfixture.h"
#include "sensordpib.h"
#include "testsupport.h"

#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "globals.h"
#include "hidusb_control.h"
#include "postmsg.h"
#include "sensorcoding.h"
#include "sensormodel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <memory>

using namespace PanelFixture;

namespace {

// The default DPI ranges, parsed by ParseDpiRange after a comma split. The snapping rows below
// read them as a first range of 100 to 10000 in steps of 100 and a second range of 10100 to 26000
// in steps of 200.
const char *const kRanges = "100,10000,100,10100,26000,200,0x22";
// Offset in the stored image of level 0's record. Each level takes six bytes, so level 5 starts at
// 15 + 30 = 45.
constexpr int kLevelRecords = 15;
// Offset of the current-level byte in the stored image.
constexpr int kCurrentLevelByte = 2;
// Offset of the level-count byte; it holds the count itself, not the count box's index.
constexpr int kLevelCountByte = 1;
// Row widgets are named by a prefix plus the level's letter, so level 3's spin box is "spinBoxD".
const char *const kLetters = "ABCDEFGH";
// Colour buttons have no letter scheme, so each level's button name is listed, in level order.
const char *const kButtons[SensorDPIB::kLevels] = {"BlueButtonA",  "BrightRedButtonA", "RedButtonA",
                                                   "YellowButtonA", "GreenButtonA",     "PurpleButtonA",
                                                   "LightBlueButtonA", "LightYellowButtonA"};

// Clears the sensor's define lists and applies the parsed ranges, so the panel snaps against
// exactly these ranges. init and the snapping rows both call it.
void UseRanges(const QString &ranges)
{
    g_SensorName = QStringLiteral("3395");
    g_SensorDefineNames = QStringList();
    g_SensorDefineValues = QList<int>();
    ApplyDpiRange(ParseDpiRange(ranges.split(',')));
}

// A missing widget stops the whole run with its name, rather than failing later on a null pointer.
template <typename T>
T *Row(SensorDPIB *panel, const char *prefix, int level)
{
    const QString name = QString::fromLatin1(prefix) + kLetters[level];
    auto *child = panel->findChild<T *>(name);
    if (!child)
        qFatal("no %s", qPrintable(name));
    return child;
}

QSlider *Slider(SensorDPIB *panel, int level)
{
    return Row<QSlider>(panel, "horizontalSlider", level);
}

QSpinBox *Spin(SensorDPIB *panel, int level)
{
    return Row<QSpinBox>(panel, "spinBox", level);
}

QCheckBox *Box(SensorDPIB *panel, int level)
{
    return Row<QCheckBox>(panel, "M", level);
}

QToolButton *ColourButton(SensorDPIB *panel, int level)
{
    return panel->findChild<QToolButton *>(kButtons[level]);
}

QComboBox *CountBox(SensorDPIB *panel)
{
    return panel->findChild<QComboBox *>("ChooseEvent");
}

// The six stored bytes of one level; level 2 gives bytes 27 to 32.
QByteArray StoredRecord(int level)
{
    return StoredImage().mid(kLevelRecords + 6 * level, 6);
}

// Lays out a record as the image holds it: the coded value twice, the flags byte, then red, green
// and blue, the same order as the DpiLevelRecord built in showsItsModel.
QByteArray RecordBytes(int x, int flags, int r, int g, int b)
{
    QByteArray record;
    for (int byte : {x, x, flags, r, g, b})
        record.append(char(byte));
    return record;
}

// Writes the record into the simulated mouse's stored image one byte at a time, at the same
// offsets StoredRecord reads.
void SeedRecord(int level, const QByteArray &record)
{
    for (int i = 0; i < record.size(); ++i)
        SeedByte(kLevelRecords + 6 * level + i, uint8_t(record.at(i)));
}

// Rows shown (1) or hidden (0), level 0 first.
QString ShownRows(SensorDPIB *panel)
{
    QString rows;
    for (int level = 0; level < SensorDPIB::kLevels; ++level)
        rows += Box(panel, level)->isHidden() ? '0' : '1';
    return rows;
}

QList<int> CheckedBoxes(SensorDPIB *panel)
{
    QList<int> checked;
    for (int level = 0; level < SensorDPIB::kLevels; ++level) {
        if (Box(panel, level)->isChecked())
            checked << level;
    }
    return checked;
}

// Every row shows the panel's model: its value on the slider and the number,
// its colour, whether it is in use and whether it is the selected one; and the
// count box shows the count.
void VerifyShowsTheModel(SensorDPIB *panel)
{
    // Compares against the model, not against fixed numbers, so it holds after any fill or any
    // refused change.
    const DpiLevelsModel *levels = panel->Levels();
    for (int level = 0; level < SensorDPIB::kLevels; ++level) {
        QCOMPARE(Spin(panel, level)->value(), levels->Value(level));
        QCOMPARE(Slider(panel, level)->value(), levels->Value(level));
        QVERIFY(ColourButton(panel, level)->styleSheet().contains(levels->Color(level).name()));
        // A row counts as in use while its level is below Count; with Count 5, rows 0 to 4 are
        // visible.
        QCOMPARE(Box(panel, level)->isVisibleTo(panel), level < levels->Count());
        QCOMPARE(Box(panel, level)->isChecked(), level == levels->Selected());
    }
    // The count box index is one below the count, so 5 levels show index 4.
    QCOMPARE(CountBox(panel)->currentIndex(), levels->Count() - 1);
}

// Eight different colours, so a swap between two rows shows up as each row holding the other's
// colour.
const QStringList kDistinctColors{"#110000", "#220000", "#330000", "#440000",
                                  "#550000", "#660000", "#770000", "#880000"};

// A panel filled the way a host fills it: eight levels of distinct values
// and colours, `count` levels in use, `current` current. Nothing is written.
SensorDPIB *FilledPanel(int count, int current)
{
    // Writes are switched off while filling and restored afterwards, so a fill never reaches the
    // mouse. The slider and count signals are blocked so that setting up values and the box does
    // not start the handlers' sends or exchanges. Level values are 400 times the level number plus
    // one: level 0 holds 400, level 7 holds 3200.
    auto *panel = new SensorDPIB;
    const uint8_t writes = g_WritesAllowed;
    g_WritesAllowed = 0;
    panel->BlockSliderSignals(true);
    panel->BlockCountSignals(true);
    panel->SetSliderMaximum(26000);
    for (int level = 0; level < SensorDPIB::kLevels; ++level) {
        panel->SetLevelColor(level, kDistinctColors.at(level));
        panel->SetLevelText(level, QString::number(400 * (level + 1)));
        panel->InsertCountItem(level, QString::number(level + 1));
    }
    panel->UpdateAllButtons();
    // The count index is set while count signals are blocked, so it shows the count without
    // starting an exchange; a count of 8 gives index 7.
    panel->SetCountIndex(count - 1);
    panel->ShowLevels(count - 1);
    panel->BlockCountSignals(false);
    // Count signals are already unblocked here, while slider signals stay blocked until the
    // selection is made.
    panel->SetCurrentLevel(current);
    panel->SetLevelCount(count);
    panel->SelectLevel(current);
    panel->BlockSliderSignals(false);
    g_WritesAllowed = writes;
    return panel;
}

}  // namespace

class TestSensorDPIB : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts with the mouse opened, no image being applied, and the default ranges.
    void init()
    {
        OpenMouse();
        g_ApplyingSettings = 0;
        UseRanges(kRanges);
    }

    void sliderValuesSnapToTheGrid_data()
    {
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("pageStep");
        // 1234 lies in the first range: it snaps down to a multiple of 100, giving 1200, and the
        // page step is that range's step.
        QTest::newRow("down to the step") << kRanges << 1234 << 1200 << 100;
        // 10050 falls between the ranges, so it takes the next range's minimum, 10100, and that
        // range's step, 200.
        QTest::newRow("gap: next minimum") << kRanges << 10050 << 10100 << 200;
        // Multiples of 200 are counted from zero, not from 10100: 10301 gives 10200, where
        // counting from the minimum would give 10300.
        QTest::newRow("second range, counted from zero") << kRanges << 10301 << 10200 << 200;
        // Outside every range the value is shown as given, and the page step falls back to 50.
        QTest::newRow("below the first range") << kRanges << 50 << 50 << 50;
        QTest::newRow("above the last range") << kRanges << 30000 << 30000 << 50;
        // A first range whose step is 0 or not a number leaves values unsnapped.
        QTest::newRow("step 0") << "100,10000,0,10100,26000,200,0x22" << 1234 << 1234 << 50;
        QTest::newRow("step no number") << "100,10000,ab,10100,26000,200,0x22" << 1234 << 1234 << 50;
        // The gap still leads to the next minimum when that range's step is 0, but the page step
        // is the fallback 50.
        QTest::newRow("gap before a step 0") << "100,10000,100,10100,26000,0,0x22" << 10050 << 10100 << 50;
    }
    // Level 3 is used throughout, and the maximum is raised to 30000 so the row above the last
    // range fits on the slider.
    void sliderValuesSnapToTheGrid()
    {
        QFETCH(QString, ranges);
        QFETCH(int, value);
        QFETCH(int, shown);
        QFETCH(int, pageStep);
        UseRanges(ranges);
        SensorDPIB panel;
        panel.SetSliderMaximum(30000);
        panel.SetSliderValue(value, 3);
        QCOMPARE(Slider(&panel, 3)->value(), value);  // the slider stays where it was put
        QCOMPARE(Spin(&panel, 3)->value(), shown);
        QCOMPARE(Slider(&panel, 3)->pageStep(), pageStep);
    }

    // Every slider change goes to the mouse as it comes, the first after a
    // fill or a selection too: the number never shows a value the mouse does
    // not have.
    void sliderChangesAreSentAsTheyCome()
    {
        auto *panel = new SensorDPIB;
        Page page(panel);
        panel->SetSliderMaximum(26000);

        // A single change sends exactly one image. Only the first three bytes, the coded value and
        // flags, are compared, because the colour bytes belong to the colour path.
        panel->SetSliderValue(1234, 2);
        QCOMPARE(Spin(panel, 2)->value(), 1200);
        QCOMPARE(ImagesSent(), 1);
        const DpiLevelCode code1200 = EncodeDpi(DpiCodingModel::Current(), 1200);
        QCOMPARE(StoredRecord(2).left(3), RecordBytes(code1200.X, code1200.Flags, 0, 0, 0).left(3));

        // A user's click, on which the slider jumps there, coded as
        // SendLevelDpi codes it.
        const QByteArray before = StoredImage();
        // The click lands at x 255 on slider 5. The value this gives depends on the slider's
        // width, so the checks only require the second range and its 200 grid.
        QTest::mouseClick(Slider(panel, 5), Qt::LeftButton, Qt::NoModifier, QPoint(255, 10));
        const int shown = Spin(panel, 5)->value();
        QVERIFY(shown > 10000);
        QCOMPARE(shown % 200, 0);
        QVERIFY(ImagesSent() >= 2);
        const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), shown);
        QCOMPARE(StoredRecord(5).left(3), RecordBytes(code.X, code.Flags, 0, 0, 0).left(3));
        // The changed bytes must stay within level 5's value bytes, 45 to 47, which shows that the
        // send touches no other level.
        for (int changed : ChangedBytes(before, StoredImage()))
            QVERIFY(changed >= kLevelRecords + 30 && changed < kLevelRecords + 33);

        // While a whole image is being applied: shown, not sent.
        const int sent = ImagesSent();
        // While the flag is set, the row takes the value but sends nothing, and the send count
        // stays where it was.
        g_ApplyingSettings = 1;
        panel->SetSliderValue(2000, 5);
        QCOMPARE(Spin(panel, 5)->value(), 2000);
        QCOMPARE(ImagesSent(), sent);
        g_ApplyingSettings = 0;

        // A selected level is written, and so is the next change.
        panel->SelectLevel(4);
        QCOMPARE(ImagesSent(), sent + 1);
        panel->SetSliderValue(3000, 4);
        QCOMPARE(ImagesSent(), sent + 2);
    }

    // A change the mouse did not get does not stay on screen: the row shows
    // the level's value again, and the notice says why, once.
    void offlineChangeShowsTheLevelAgain()
    {
        // Unplugged from the start, so the refused value brings the row back to a new panel's 50.
        auto *panel = new SensorDPIB;
        Page page(panel);
        UnplugMouse();
        std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());
        panel->SetSliderValue(1234, 1);
        QCOMPARE(Spin(panel, 1)->value(), 50);
        QCOMPARE(Slider(panel, 1)->value(), 50);
        QCOMPARE(notices->count(), 1);
        QCOMPARE(ImagesSent(), 0);

        // A level selection offline only tells.
        panel->SelectLevel(3);
        QCOMPARE(notices->count(), 2);
        QCOMPARE(CheckedBoxes(panel), QList<int>());
    }

    void fewerLevelsMoveTheCurrentOneOntoTheLast()
    {
        // Eight levels with level 5 current. Choosing index 2 leaves three levels, so level 5's
        // record has to move onto level 2, the new last level.
        auto *panel = FilledPanel(8, 5);
        Page page(panel);
        // Records with distinct coded values and colours, so the exchange can be seen in the
        // stored bytes.
        const QByteArray record2 = RecordBytes(7, 0, 1, 2, 3);
        const QByteArray record5 = RecordBytes(31, 0, 4, 5, 6);
        SeedRecord(2, record2);
        SeedRecord(5, record5);
        SeedByte(kCurrentLevelByte, 5);
        SeedByte(kLevelCountByte, 8);

        // The current level, the exchange and the count go in one image: the
        // first the state takes holds all of it.
        QByteArray firstImage;
        int imagesAtFirst = -1;
        // Keeps only the first image the device state takes, to prove that the current level, the
        // exchanged record and the count arrive together rather than across several sends.
        connect(DeviceState::Instance(), &DeviceState::ImageChanged, panel, [&] {
            if (imagesAtFirst < 0) {
                firstImage = StoredImage();
                imagesAtFirst = ImagesSent();
            }
        });
        ChooseItem(CountBox(panel), 2);

        QCOMPARE(imagesAtFirst, 1);
        QCOMPARE(int(uint8_t(firstImage.at(kCurrentLevelByte))), 2);
        // Offset 15 + 12 is level 2's record, which must already hold level 5's seeded bytes.
        QCOMPARE(firstImage.mid(kLevelRecords + 12, 6), record5);
        QCOMPARE(int(uint8_t(firstImage.at(kLevelCountByte))), 3);
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(StoredRecord(2), record5);
        QCOMPARE(StoredRecord(5), record2);
        QCOMPARE(StoredByte(kCurrentLevelByte), 2);
        QCOMPARE(StoredByte(kLevelCountByte), 3);

        QCOMPARE(panel->GetLevelColor(2), kDistinctColors.at(5));
        QCOMPARE(panel->GetLevelColor(5), kDistinctColors.at(2));
        QVERIFY(ColourButton(panel, 2)->styleSheet().contains(kDistinctColors.at(5)));
        QVERIFY(ColourButton(panel, 5)->styleSheet().contains(kDistinctColors.at(2)));
        // Level 2 now shows level 5's 2400 (400 × 6), and level 5 shows level 2's 1200 (400 × 3).
        QCOMPARE(Spin(panel, 2)->value(), 2400);
        QCOMPARE(Slider(panel, 2)->value(), 2400);
        QCOMPARE(Spin(panel, 5)->value(), 1200);
        QCOMPARE(CheckedBoxes(panel), QList<int>{2});
        // Captions belong to the rows, so row 2 keeps "DPI3" after the exchange.
        QCOMPARE(Box(panel, 2)->text(), QString("DPI3"));
        QCOMPARE(panel->GetCurrentLevel(), 2);
        QCOMPARE(panel->GetLevelCount(), 3);
        QCOMPARE(ShownRows(panel), QString("11100000"));
    }

    // The panel shows its model whoever fills it, and shows it again after a
    // change the mouse refused: neither the clicked row nor the dragged value
    // stays.
    void showsItsModel()
    {
        auto *panel = FilledPanel(8, 0);
        Page page(panel);
        FlashDataMap image = ReadImage();
        // Count 5 and level 3 are set in the image and shown through the model, so the panel is
        // filled without its own setters.
        image.DpiLevelCount = 5;
        image.DpiLevel = 3;
        const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), 2200);
        image.DpiLevels[1] = DpiLevelRecord{code.X, code.X, code.Flags, 0x12, 0x34, 0x56};
        panel->Levels()->ShowImage(image, SensorDPIB::kLevels);
        VerifyShowsTheModel(panel);
        QCOMPARE(Spin(panel, 1)->value(), 2200);

        const QByteArray before = StoredImage();
        // The next two writes fail: the click on box 1 and the slider change to 5000. Each still
        // sends an image, but the stored image stays as it was and the selection stays on level 3.
        QVERIFY(HidSim::FailNextWrites(kMouse, 2));
        QTest::mouseClick(Box(panel, 1), Qt::LeftButton);
        Slider(panel, 2)->setValue(5000);
        QCOMPARE(ImagesSent(), 2);
        QCOMPARE(StoredImage(), before);
        QCOMPARE(panel->Levels()->Selected(), 3);
        VerifyShowsTheModel(panel);
    }

    void moreLevelsOnlyShowAndCount()
    {
        auto *panel = FilledPanel(3, 2);
        Page page(panel);
        const QByteArray before = StoredImage();
        // Going from 3 to 7 levels only shows rows and stores the count. No exchange happens, so
        // only the count byte changes, to 7.
        ChooseItem(CountBox(panel), 6);
        QCOMPARE(ShownRows(panel), QString("11111110"));
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(ChangedBytes(before, StoredImage()), QList<int>{kLevelCountByte});
        QCOMPARE(StoredByte(kLevelCountByte), 7);
        QCOMPARE(panel->GetCurrentLevel(), 2);
        QCOMPARE(panel->GetLevelColor(2), kDistinctColors.at(2));
    }

    void countChangeDuringASensorFillDoesNothing()
    {
        auto *panel = FilledPanel(8, 5);
        Page page(panel);
        // While a sensor fill is running, a count change leaves rows, the current level and
        // colours alone and sends nothing.
        g_SensorRefreshing = 1;
        panel->SetCountIndex(2);
        g_SensorRefreshing = 0;
        QCOMPARE(ShownRows(panel), QString("11111111"));
        QCOMPARE(panel->GetCurrentLevel(), 5);
        QCOMPARE(panel->GetLevelColor(5), kDistinctColors.at(5));
        QCOMPARE(ImagesSent(), 0);
    }

    // Offline the move onto the last level is not taken, and nothing is sent
    // after it: nothing is stored, the level write tells, and the rows stay
    // as the mouse has them.
    void offlineCountChangeStopsAtTheExchange()
    {
        auto *panel = FilledPanel(8, 5);
        Page page(panel);
        UnplugMouse();
        const QByteArray before = StoredImage();
        std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());
        panel->SetCountIndex(2);
        QCOMPARE(ShownRows(panel), QString("11111111"));
        // The count box returns to index 7, the count the mouse still has.
        QCOMPARE(CountBox(panel)->currentIndex(), 7);
        QCOMPARE(StoredImage(), before);
        QCOMPARE(notices->count(), 1);
    }

    // Counts and current levels outside 0-7 name no row: nothing is exchanged.
    // A current level beyond the new count gives way to the new last level.
    void countChangeWithLevelsOutsideTheTable_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<QList<int>>("changed");  // bytes of the stored image
        // Current level 9 names no row, so nothing is exchanged. It gives way to the new last
        // level, 2, and both the count byte and the current-level byte change.
        QTest::newRow("current level 9") << 9 << 2 << "11100000" << 2
                                         << QList<int>{kLevelCountByte, kCurrentLevelByte};
        // -3 is below the new count, so it stays current, and only the count byte changes.
        QTest::newRow("current level -3") << -3 << 2 << "11100000" << -3 << QList<int>{kLevelCountByte};
        // Index -1 is no count, so nothing changes and all eight rows stay shown.
        QTest::newRow("count index -1") << 5 << -1 << "11111111" << 5 << QList<int>{};
    }
    void countChangeWithLevelsOutsideTheTable()
    {
        QFETCH(int, current);
        QFETCH(int, index);
        QFETCH(QString, rows);
        QFETCH(int, currentAfter);
        QFETCH(QList<int>, changed);
        auto *panel = FilledPanel(8, 5);
        Page page(panel);
        panel->SetCurrentLevel(current);
        SeedByte(kLevelCountByte, 8);
        SeedByte(kCurrentLevelByte, 5);
        const QByteArray before = StoredImage();
        panel->SetCountIndex(index);
        QCOMPARE(ShownRows(panel), rows);
        // Every row keeps its own colour in all rows, which shows that no exchange took place.
        for (int level = 0; level < SensorDPIB::kLevels; ++level)
            QCOMPARE(panel->GetLevelColor(level), kDistinctColors.at(level));
        QCOMPARE(panel->GetCurrentLevel(), currentAfter);
        QCOMPARE(ChangedBytes(before, StoredImage()), changed);
        if (changed.contains(kLevelCountByte))
            QCOMPARE(StoredByte(kLevelCountByte), index + 1);
        if (changed.contains(kCurrentLevelByte))
            QCOMPARE(StoredByte(kCurrentLevelByte), currentAfter);
    }

    void chosenColourGoesToTheLevelThatAskedForIt_data()
    {
        QTest::addColumn<bool>("writesAllowed");
        QTest::newRow("writes allowed") << true;
        QTest::newRow("writes not allowed") << false;
    }
    void chosenColourGoesToTheLevelThatAskedForIt()
    {
        QFETCH(bool, writesAllowed);
        auto *panel = new SensorDPIB;
        Page page(panel);
        g_WritesAllowed = writesAllowed ? 1 : 0;
        const QByteArray before = StoredImage();
        // Clicking colour button 4 opens a non-modal dialog and records level 4 as the target, so
        // the accepted colour goes to that level.
        QTest::mouseClick(ColourButton(panel, 4), Qt::LeftButton);
        QColorDialog *dialog = panel->GetColorDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(panel->GetColorTarget(), 4);

        dialog->setCurrentColor(QColor(1, 2, 255));
        dialog->accept();
        QCOMPARE(panel->GetLevelColor(4), QString("#0102ff"));
        QVERIFY(ColourButton(panel, 4)->styleSheet().contains("background-color:#0102ff;"));
        if (writesAllowed) {
            QCOMPARE(ImagesSent(), 1);
            // Bytes 3 to 5 of level 4's record hold red, green and blue, and the send changes at
            // most those three bytes.
            QCOMPARE(StoredRecord(4).mid(3), QByteArray("\x01\x02\xff", 3));
            QCOMPARE(ChangedBytes(before, StoredImage()).size() <= 3, true);
        } else {
            QCOMPARE(ImagesSent(), 0);
        }
    }

    void newPanel()
    {
        auto *panel = new SensorDPIB;
        Page page(panel);
        QCOMPARE(panel->size(), QSize(725, 444));
        for (int level = 0; level < SensorDPIB::kLevels; ++level) {
            QVERIFY(ColourButton(panel, level)->styleSheet().contains("rgb(255, 0, 0)"));
            QCOMPARE(Slider(panel, level)->value(), 50);
            QCOMPARE(Spin(panel, level)->value(), 50);
            QCOMPARE(Slider(panel, level)->hasTracking(), false);
            QCOMPARE(Box(panel, level)->geometry(), QRect(10, 60 + 50 * level, 61, 20));
            QCOMPARE(Box(panel, level)->text(), QString("DPI%1").arg(level + 1));
        }
        QCOMPARE(CheckedBoxes(panel), QList<int>());
        // A new panel reports level 1 as current while no box is checked and the count box is
        // still empty.
        QCOMPARE(panel->GetCurrentLevel(), 1);
        QCOMPARE(CountBox(panel)->count(), 0);
        QCOMPARE(panel->findChild<QLabel *>("label")->text(), QString("DPI级数"));
        QCOMPARE(MissingPictures(panel), QStringList());

        // The first item makes itself current: rows 0 and 1 trade places.
        const QString color0 = panel->GetLevelColor(0);
        const QString color1 = panel->GetLevelColor(1);
        panel->InsertCountItem(0, "1");
        QCOMPARE(panel->GetLevelColor(0), color1);
        QCOMPARE(panel->GetLevelColor(1), color0);
        QCOMPARE(CheckedBoxes(panel), QList<int>{0});
        QCOMPARE(ShownRows(panel), QString("10000000"));
    }

    void presetColoursAndBack()
    {
        auto *panel = FilledPanel(8, 0);
        Page page(panel);
        // The preset colours change only the buttons' styles; the model keeps its colours, and
        // UpdateAllButtons puts them back.
        panel->ApplyPresetButtonColours();
        QVERIFY(ColourButton(panel, 5)->styleSheet().contains("#ff557d"));
        QCOMPARE(panel->GetLevelColor(5), kDistinctColors.at(5));
        panel->UpdateAllButtons();
        for (int level = 0; level < SensorDPIB::kLevels; ++level)
            QVERIFY(ColourButton(panel, level)->styleSheet().contains(kDistinctColors.at(level)));
        panel->SetLabelText("DPI levels");
        QCOMPARE(panel->findChild<QLabel *>("label")->text(), QString("DPI levels"));
        QVERIFY(page.Shoot("sensordpib"));
    }

    void levelsOutsideTheTableChangeNothing()
    {
        auto *panel = FilledPanel(8, 0);
        Page page(panel);
        // -1 and 8 lie just outside 0 to 7. Every setter ignores them, so rows, values, colours
        // and the checked box stay as filled, and nothing is sent.
        for (int level : {-1, 8}) {
            panel->SetSliderValue(900, level);
            panel->SetSpinValue(900, level);
            panel->SetLevelText(level, "900");
            panel->SetLevelColor(level, "#123456");
            panel->CheckLevelButton(level);
            panel->ShowLevels(level);
        }
        QCOMPARE(ShownRows(panel), QString("11111111"));
        QCOMPARE(CheckedBoxes(panel), QList<int>{0});
        for (int level = 0; level < SensorDPIB::kLevels; ++level) {
            QCOMPARE(Spin(panel, level)->value(), 400 * (level + 1));
            QCOMPARE(panel->GetLevelColor(level), kDistinctColors.at(level));
        }
        QCOMPARE(ImagesSent(), 0);
    }
};

VOGM_TEST_MAIN(TestSensorDPIB)
#include "tst_sensordpib.moc"
