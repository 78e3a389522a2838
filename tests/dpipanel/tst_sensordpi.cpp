// The DPI levels panel and its current-level handle, driven through real
// widget events against the simulated mouse on cable: level selection, value
// snapping and the step buttons, the first user change after a fill, colours,
// the level count with its exchange, the defaults and the handle's drops.
#include "configini.h"
#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "globals.h"
#include "hidusb_control.h"
#include "myslider.h"
#include "postmsg.h"
#include "sensorcoding.h"
#include "sensordpi.h"
#include "sensormodel.h"
#include "devicesession.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstring>
#include <memory>

namespace {

// The mouse the tests drive: initTestCase opens it as the current device, init restores its path
// before each test, and DeviceImage reads its stored image.
const QString kMouse = QStringLiteral("m1");  // on cable, online
// Tests that switch the current path to this receiver expect exactly one SigMouseOffLineo notice
// and no ProtocolDataUpdate call for the change they attempt.
const QString kSilentReceiver = QStringLiteral("r8k");  // its mouse is switched off

// Object names of the value buttons in level order; Marker appends 'A' to get the level's marker,
// so level 2's marker is "RedButtonA", the one renderFilledPanel inspects.
const char *const kValueNames[SensorDPI::kLevels] = {"BlueButton",  "BrightRedButton", "RedButton",
                                                     "YellowButton", "GreenButton",     "PurpleButton",
                                                     "LightBlueButton", "LightYellowButton"};

// Two ranges around a gap, as the shipped models have them.
const char *const kGapRanges = "100,3000,50,3100,26000,100,0x22";
// One range whose slider maps exactly ten DPI onto each of its 561 pixels.
const char *const kPixelRanges = "50,5660,50,0x22";

// Eight different values, so a level's DPI tells which record it came from; tests index it by
// level, e.g. level 3 gives 1600 and level 6 gives 2800.
const QList<int> kDistinctValues = {400, 800, 1200, 1600, 2000, 2400, 2800, 3200};

// Counts the ProtocolDataUpdate calls in the simulator's log since the last ClearCallLog; every
// test treats one such call as one write to the mouse, including a write the simulator was told to
// fail.
int Updates()
{
    return int(HidSim::CallsOf(QStringLiteral("ProtocolDataUpdate")).size());
}

// Precondition: bytes holds at least sizeof(FlashDataMap) bytes, since the copy reads that many
// unconditionally.
FlashDataMap ImageOf(const QByteArray &bytes)
{
    FlashDataMap image;
    std::memcpy(&image, bytes.constData(), sizeof image);
    return image;
}

// The reverse of ImageOf: the struct's first kFlashDataMapSize bytes, in the form
// HidSim::SetStoredImage takes.
QByteArray BytesOf(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

// What the simulated mouse holds now; tests compare it with ReadImage, the program's own copy, to
// check a write reached both.
FlashDataMap DeviceImage()
{
    return ImageOf(HidSim::StoredImage(kMouse));
}

// The sensor name is set before the list is parsed and applied, so the ranges are applied for that
// sensor; RangeMin and RangeMax then read the result back from the globals.
void UseRanges(const char *ranges)
{
    g_SensorName = QStringLiteral("3395");
    ApplyDpiRange(ParseDpiRange(QString::fromLatin1(ranges).split(QLatin1Char(','))));
}

int RangeMin()
{
    return g_DpiRange1Min.Get().toInt();
}

// The last entry of the maxima list is the top of the highest range; with no range applied this
// gives 0, which FillPanel would pass as the slider maximum.
int RangeMax()
{
    const QList<int> maxima = g_DpiRangeMaxList;
    return maxima.isEmpty() ? 0 : maxima.last();
}

// Hues 45 degrees apart give each of the eight levels its own full-saturation colour: level 0 is
// pure red (hue 0), level 2 is hue 90.
QColor LevelColor(int level)
{
    return QColor::fromHsv(level * 45, 255, 255);
}

// Formats a colour the way GetLevelColor returns it, e.g. QColor(255, 0, 160) becomes "255,0,160",
// so the two can be compared as strings.
QString Triple(const QColor &color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Encodes the DPI through the current coding model and stores the same code for both axes,
// followed by the colour bytes; tests compare the mouse's records with this byte for byte, so the
// expected record must go through the same encoder.
DpiLevelRecord RecordFor(int dpi, const QColor &color)
{
    const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), dpi);
    return DpiLevelRecord{code.X, code.X, code.Flags, uint8_t(color.red()), uint8_t(color.green()),
                          uint8_t(color.blue())};
}

// Byte-wise comparison: codes, flags and all three colour bytes must match.
bool SameRecord(const DpiLevelRecord &a, const DpiLevelRecord &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two-digit lowercase hex per channel, zero-padded: red 255, green 0, blue 160 gives "#ff00a0";
// FillPanel hands this to SetLevelColor.
QString Hex(const DpiLevelRecord &record)
{
    return QStringLiteral("#%1%2%3")
        .arg(record.Red, 2, 16, QLatin1Char('0'))
        .arg(record.Green, 2, 16, QLatin1Char('0'))
        .arg(record.Blue, 2, 16, QLatin1Char('0'));
}

// The sensor page's fill of the panel from an image, in the page's order.
void FillPanel(SensorDPI *panel, const FlashDataMap &image)
{
    // Slider signals are blocked and g_SensorRefreshing is raised before any value is set, so none
    // of the programmatic changes below count as a user change or write to the mouse.
    panel->ClearCountItems();
    panel->BlockSliderSignals(true);
    panel->SetSliderEnabled(true);
    g_SensorRefreshing = 1;
    panel->SetLevelCount(image.DpiLevelCount);
    panel->SetCurrentLevel(image.DpiLevel);
    // The count box's signals stay blocked while its eight items are inserted, so the inserts do
    // not act as a count chosen by the user.
    panel->BlockCountSignals(true);
    for (int i = 0; i < SensorDPI::kLevels; ++i) {
        panel->SetLevelColor(i, Hex(image.DpiLevels[i]));
        panel->InsertCountItem(i, QString::number(i + 1));
    }
    panel->BlockCountSignals(false);
    panel->HighlightMarker(image.DpiLevel);
    panel->SetSliderMaximum(RangeMax());
    panel->SetSliderMinimum(RangeMin());
    for (int i = 0; i < SensorDPI::kLevels; ++i) {
        // Every level's text is decoded from its record, but only the current level's DPI goes to
        // the slider and the spin box.
        const int dpi = DecodeLevelDpi(image.DpiLevels[i]);
        panel->SetLevelText(i, QString::number(dpi));
        if (i == image.DpiLevel) {
            panel->SetSliderValue(dpi);
            panel->SetSpinValue(dpi);
        }
    }
    // ShowLevels and SetCountIndex take the zero-based index of the last level in use, so a count
    // of 8 passes 7.
    panel->ShowLevels(image.DpiLevelCount - 1);
    panel->SetCountIndex(image.DpiLevelCount - 1);
    // MoveHandle takes a one-based level, unlike CheckLevelButton: DpiLevel 2 passes 3;
    // pageCallsWriteNothing shows MoveHandle(3) leaving the handle at SnapPoint(2).
    panel->MoveHandle(image.DpiLevel + 1);
    panel->CheckLevelButton(image.DpiLevel);
    // Reopening the slider and clearing the flag come last; firstSliderReleaseIsSent checks that
    // the first user change after this point still reaches the mouse.
    panel->BlockSliderSignals(false);
    g_SensorRefreshing = 0;
}

// The page's reset to defaults (device away, no cached image); the slider's
// signals stay open during it.
void ResetPanel(SensorDPI *panel)
{
    // Unlike FillPanel, the slider's signals stay open here; pageCallsWriteNothing expects this
    // reset, including SetSliderValue(1200), to write nothing.
    g_SensorRefreshing = 1;
    // The slider range is fixed at 50 to 26000 here, whatever ranges UseRanges applied.
    panel->SetSliderMaximum(26000);
    panel->SetSliderMinimum(50);
    panel->LoadDefaultLevels();
    panel->ClearCountItems();
    // Six count items and count index 5: the reset shows six levels, with level 0 (one-based 1 for
    // MoveHandle) selected.
    for (int i = 0; i < 6; ++i)
        panel->InsertCountItem(i, QString::number(i + 1));
    // The count box is unblocked here without having been blocked in this function.
    panel->BlockCountSignals(false);
    panel->ShowLevels(5);
    panel->SetCountIndex(5);
    panel->MoveHandle(1);
    panel->CheckLevelButton(0);
    panel->SetSliderValue(1200);
    panel->SetSpinValue(1200);
    g_SensorRefreshing = 0;
}

// A mouse event delivered to the widget under the panel point, as the window
// system would; ignored events travel up to the panel.
void SendMouse(SensorDPI *panel, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // childAt gives the deepest visible child under the point, e.g. the handle label; with no
    // child there, the panel itself receives the event.
    QWidget *target = panel->childAt(at);
    if (!target)
        target = panel;
    // The position is mapped into the target's coordinates, and the global position is derived
    // from that local point.
    const QPoint local = target->mapFrom(panel, at);
    QMouseEvent event(type, local, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// One press, one move and one release: the press and move report the button as held, the release
// reports nothing held, as a real drag would.
void DragHandle(SensorDPI *panel, const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(panel, QEvent::MouseButtonPress, from, button, button);
    SendMouse(panel, QEvent::MouseMove, to, Qt::NoButton, button);
    SendMouse(panel, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// Events land on the slider's vertical middle; moves carry NoButton as their button as Qt's moves
// do, presses and releases the left button, and the caller supplies the held buttons.
void SendSliderMouse(QSlider *slider, QEvent::Type type, int x, Qt::MouseButtons held)
{
    const QPoint at(x, slider->height() / 2);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, at, slider->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
}

// Fills the style option from the slider's state by hand so the style reports the rectangle it
// paints the knob in; upsideDown false keeps the horizontal slider increasing left to right.
QRect KnobRect(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = false;
    option.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderGroove;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// A point on the knob where a press leaves the value as it is (the slider
// jumps to the pressed point's value).
int NeutralKnobX(QSlider *slider)
{
    // Scans the knob's columns left to right and returns the first one MySlider::ValueAt maps to
    // the current value, or -1 if none does; a press anywhere else on the knob would move the
    // value.
    const QRect knob = KnobRect(slider);
    for (int x = knob.left(); x <= knob.right(); ++x) {
        if (MySlider::ValueAt(x, slider->width(), slider->minimum(), slider->maximum()) == slider->value())
            return x;
    }
    return -1;
}

}  // namespace

// init gives each test a fresh, shown and exposed panel and clears the call log, so Updates counts
// only the test's own writes; cleanup destroys the panel.
class TestSensorDpi : public QObject {
    Q_OBJECT

    QByteArray m_onlinePath;
    // Owned by the fixture; renderFilledPanel releases it to a page widget, after which cleanup's
    // reset has nothing to delete.
    std::unique_ptr<SensorDPI> m_panel;

    SensorDPI *Panel() { return m_panel.get(); }
    template <typename T>
    T *Child(const QString &name)
    {
        // findChild searches recursively by object name; a missing child stops the whole run with
        // qFatal, since every caller dereferences the result.
        T *child = m_panel->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    QToolButton *ValueButton(int level) { return Child<QToolButton>(QString::fromLatin1(kValueNames[level])); }
    QToolButton *Marker(int level) { return Child<QToolButton>(QString::fromLatin1(kValueNames[level]) + 'A'); }
    QSlider *Slider() { return Child<QSlider>(QStringLiteral("horizontalSliderC")); }
    QSpinBox *Spin() { return Child<QSpinBox>(QStringLiteral("spinBoxA")); }
    QComboBox *CountBox() { return Child<QComboBox>(QStringLiteral("ChooseEvent")); }
    // The current-level handle is this label; tests compare its position with SnapPoint of the
    // selected level.
    QLabel *Handle() { return Child<QLabel>(QStringLiteral("label_8")); }

    // Puts `image` into the mouse and the program's image and fills the panel.
    void InstallAndFill(const QList<int> &values, int count, int current)
    {
        // Starts from the mouse's image so fields the test does not set keep the device's values;
        // levels beyond the given list get 800 through values.value(i, 800).
        FlashDataMap image = DeviceImage();
        image.DpiLevelCount = uint8_t(count);
        image.DpiLevel = uint8_t(current);
        for (int i = 0; i < SensorDPI::kLevels; ++i)
            image.DpiLevels[i] = RecordFor(values.value(i, 800), LevelColor(i));
        QVERIFY(HidSim::SetStoredImage(kMouse, BytesOf(image)));
        // The same image goes to the simulated mouse and to the program's copy before the fill, so
        // ReadImage and DeviceImage agree when the test begins.
        StoreImage(image);
        FillPanel(Panel(), image);
        // The log is cleared after the fill, so installing and filling count as no write.
        HidSim::ClearCallLog();
    }

    // Every control shows the panel's model: the values, the colours, the
    // levels in use, the one selected level with its value and the handle
    // under it, the count.
    void VerifyShowsTheModel()
    {
        // Expectations come from the panel's DpiLevelsModel rather than from an image, so the
        // check holds whichever way the model was filled.
        const DpiLevelsModel *levels = Panel()->Levels();
        const int selected = levels->Selected();
        QVERIFY(selected >= 0);
        for (int level = 0; level < SensorDPI::kLevels; ++level) {
            const QColor color = levels->Color(level);
            QCOMPARE(ValueButton(level)->text(), QString::number(levels->Value(level)));
            QVERIFY(Marker(level)->styleSheet().contains(
                QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue())));
            // isVisibleTo(Panel()) judges visibility relative to the panel alone.
            QCOMPARE(ValueButton(level)->isVisibleTo(Panel()), level < levels->Count());
            QCOMPARE(ValueButton(level)->isChecked(), level == selected);
            QCOMPARE(Marker(level)->isChecked(), level == selected);
            // The selected level's button is drawn larger: 68 pixels wide against 54 for the
            // others.
            QCOMPARE(ValueButton(level)->width(), level == selected ? 68 : 54);
        }
        QCOMPARE(Spin()->value(), levels->Value(selected));
        QCOMPARE(Slider()->value(), levels->Value(selected));
        QCOMPARE(Handle()->pos(), Panel()->SnapPoint(selected));
        QCOMPARE(CountBox()->currentIndex(), levels->Count() - 1);
    }

    // Picks count item `index` in the count box's popup with the mouse.
    void ChooseCount(int index)
    {
        // Goes through the real popup: it waits for the view's window, clicks the item's centre in
        // the viewport, and checks the box took the index; index 2 means a count of three levels.
        QComboBox *box = CountBox();
        box->showPopup();
        QAbstractItemView *view = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window(), TestSupport::kHangGuardMs));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        QCOMPARE(box->currentIndex(), index);
    }

private slots:
    void initTestCase()
    {
        // The online mouse's path is kept so init can restore it after tests that switch to the
        // silent receiver.
        HidSim::SetWorld(HidSim::DefaultWorld());
        m_onlinePath = HidSim::PathOf(kMouse);
        QVERIFY(!m_onlinePath.isEmpty());
        QVERIFY(TestSupport::OpenAsCurrentDevice(kMouse));
        // Waiting for the simulator to go idle lets the traffic from opening the device finish
        // before any test.
        QVERIFY(HidSim::WaitUntilIdle());
    }

    void cleanupTestCase()
    {
        UsbServer_Exit();
    }

    void init()
    {
        // Restores the path and clears the global flags, since tests switch to the receiver, raise
        // g_SensorRefreshing or clear g_WritesAllowed; the gap ranges are applied before the panel
        // is constructed.
        SetCurrentPath(m_onlinePath);
        g_SensorRefreshing = 0;
        g_ButtonRefreshing = 0;
        g_ApplyingSettings = 0;
        g_WritesAllowed = 1;
        UseRanges(kGapRanges);
        m_panel = std::make_unique<SensorDPI>();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get(), TestSupport::kHangGuardMs));
        HidSim::ClearCallLog();
    }

    void cleanup()
    {
        m_panel.reset();
    }

    // Value buttons sit 91 pixels apart from x 15, so level 3's button starts at 288; every snap
    // point lies at y 154, and a fresh panel reports current level 1 before any fill.
    void formHasTheLayoutThePageExpects()
    {
        QCOMPARE(Panel()->size(), QSize(728, 194));
        QVERIFY(!Slider()->hasTracking());
        QVERIFY(Spin()->isReadOnly());
        for (int level = 0; level < SensorDPI::kLevels; ++level) {
            QCOMPARE(ValueButton(level)->geometry(), QRect(15 + 91 * level, 99, 54, 56));
            QCOMPARE(Marker(level)->geometry(), QRect(17 + 91 * level, 141, 50, 12));
            QCOMPARE(Panel()->SnapPoint(level).y(), 154);
        }
        QCOMPARE(Panel()->SnapPoint(5), QPoint(483, 154));
        QCOMPARE(Panel()->GetCurrentLevel(), 1);
    }

    // Every picture the panel's style sheets name was produced by the build.
    void styleSheetsNameOnlyPicturesThatExist()
    {
        // At least 20 picture paths must be named, and each must exist on disk; QVERIFY2 reports
        // the missing file.
        InstallAndFill(kDistinctValues, 8, 2);
        const QStringList named = TestSupport::PicturesNamed(Panel());
        QVERIFY(named.size() >= 20);
        for (const QString &file : named)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }

    // The panel shows its model whoever fills it, and shows it again after a
    // click the mouse refused: neither the clicked level nor its value stays.
    void showsItsModel()
    {
        // The model is filled through ShowImage instead of FillPanel; swapping records 1 and 6
        // makes level 1 show 2800, and count 5 with current level 4 makes the selected value 2000.
        InstallAndFill(kDistinctValues, 8, 0);
        FlashDataMap image = DeviceImage();
        image.DpiLevelCount = 5;
        image.DpiLevel = 4;
        std::swap(image.DpiLevels[1], image.DpiLevels[6]);
        Panel()->Levels()->ShowImage(image, SensorDPI::kLevels);
        VerifyShowsTheModel();
        QCOMPARE(ValueButton(1)->text(), QStringLiteral("2800"));

        // The one failed write is still counted by Updates; afterwards the selection is back at
        // level 4 and the spin box at 2000.
        QVERIFY(HidSim::FailNextWrites(kMouse, 1));
        QTest::mouseClick(ValueButton(1), Qt::LeftButton);
        QCOMPARE(Updates(), 1);
        QCOMPARE(Panel()->Levels()->Selected(), 4);
        VerifyShowsTheModel();
        QCOMPARE(Spin()->value(), 2000);
    }

    // A click on level 3 writes once and both images then hold level 3; the handle goes to (300,
    // 154) and the selected button grows to 68 by 70, shifted 7 pixels up and left.
    void clickOnAnotherLevelSelectsAndWritesItOnce()
    {
        InstallAndFill(kDistinctValues, 8, 0);
        QTest::mouseClick(ValueButton(3), Qt::LeftButton);

        QCOMPARE(Updates(), 1);
        QCOMPARE(int(ReadImage().DpiLevel), 3);
        QCOMPARE(int(DeviceImage().DpiLevel), 3);
        QCOMPARE(Slider()->value(), 1600);
        QCOMPARE(Spin()->value(), 1600);
        QCOMPARE(Handle()->pos(), QPoint(300, 154));
        QCOMPARE(Panel()->GetCurrentLevel(), 3);
        QCOMPARE(ValueButton(3)->geometry(), QRect(288 - 7, 99 - 7, 68, 70));
        // The selected marker grows from 50 by 12 to 66 by 14, moving 8 pixels left and 6 down,
        // while level 0's controls return to their form geometry.
        QCOMPARE(Marker(3)->geometry(), QRect(290 - 8, 141 + 6, 66, 14));
        QCOMPARE(ValueButton(0)->geometry(), QRect(15, 99, 54, 56));
        QCOMPARE(Marker(0)->geometry(), QRect(17, 141, 50, 12));
        QVERIFY(Marker(3)->styleSheet().contains(QStringLiteral("MaxB.png")));
        QVERIFY(Marker(0)->styleSheet().contains(QStringLiteral("MinB.png")));

        HidSim::ClearCallLog();
        // A second click on the already selected level writes nothing.
        QTest::mouseClick(ValueButton(3), Qt::LeftButton);
        QCOMPARE(Updates(), 0);
        QCOMPARE(Spin()->value(), 1600);
    }

    // The page's fill and reset and the mouse's own level report write nothing.
    void pageCallsWriteNothing()
    {
        // After the reset the spin box shows 1200 and level 0 shows the default 1200, even though
        // the fill had selected level 4.
        InstallAndFill(kDistinctValues, 8, 4);
        ResetPanel(Panel());
        QCOMPARE(Spin()->value(), 1200);
        QCOMPARE(ValueButton(0)->text(), QStringLiteral("1200"));

        // As the page follows a level the mouse reports.
        g_WritesAllowed = 0;
        // Writes are switched off around the calls the page makes when the mouse reports a level;
        // MoveHandle(3) is one-based and puts the handle at SnapPoint(2).
        Panel()->MoveHandle(3);
        Panel()->CheckLevelButton(2);
        Panel()->SetCurrentLevel(2);
        g_WritesAllowed = 1;
        QCOMPARE(Updates(), 0);
        QCOMPARE(Handle()->pos(), Panel()->SnapPoint(2));
    }

    // The user's first change after a fill, or after selecting a level whose
    // value the slider already shows, reaches the mouse.
    void firstSliderReleaseIsSent_data()
    {
        QTest::addColumn<bool>("selectSameValueFirst");
        QTest::newRow("after a fill") << false;
        QTest::newRow("after selecting a level with the slider's value") << true;
    }

    void firstSliderReleaseIsSent()
    {
        QFETCH(bool, selectSameValueFirst);
        // One range from 50 to 5660 in steps of 50; levels 2 and 5 both hold 800, so in the second
        // row the click on level 2 selects a level whose value the slider already shows.
        UseRanges(kPixelRanges);
        QList<int> values = kDistinctValues;
        values[2] = 800;
        values[5] = 800;
        InstallAndFill(values, 8, selectSameValueFirst ? 5 : 2);
        if (selectSameValueFirst) {
            QTest::mouseClick(ValueButton(2), Qt::LeftButton);
            HidSim::ClearCallLog();
        }
        QSlider *slider = Slider();
        QCOMPARE(slider->value(), 800);

        // A press on the neutral column leaves the value at 800 and writes nothing; grab keeps the
        // pointer's offset from the knob's left edge during the move.
        const int pressX = NeutralKnobX(slider);
        QVERIFY(pressX >= 0);
        const int grab = pressX - KnobRect(slider).left();
        SendSliderMouse(slider, QEvent::MouseButtonPress, pressX, Qt::LeftButton);
        QCOMPARE(Updates(), 0);
        // The knob's left edge for 1675 (between the grid values 1650 and 1700).
        const int knobLeft = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), 1675,
                                                             slider->width() - KnobRect(slider).width());
        // Slider tracking is off, so the move writes nothing; the spin box already shows 1650, the
        // grid value the test expects for a knob at 1675.
        SendSliderMouse(slider, QEvent::MouseMove, knobLeft + grab, Qt::LeftButton);
        QCOMPARE(Updates(), 0);
        QCOMPARE(Spin()->value(), 1650);
        SendSliderMouse(slider, QEvent::MouseButtonRelease, knobLeft + grab, Qt::NoButton);

        // The release sends exactly one write: level 2's record with DPI 1650 and its colour
        // unchanged.
        QCOMPARE(Updates(), 1);
        const DpiLevelRecord expected = RecordFor(1650, LevelColor(2));
        QVERIFY(SameRecord(ReadImage().DpiLevels[2], expected));
        QVERIFY(SameRecord(DeviceImage().DpiLevels[2], expected));
        QCOMPARE(ValueButton(2)->text(), QStringLiteral("1650"));
        QCOMPARE(Spin()->value(), 1650);
    }

    // The value the mouse did not get does not stay on screen: the slider and
    // the spin box show the level's value again.
    void valueChangeWhileOfflineSendsNothing()
    {
        // With the receiver as the current device, one offline notice is raised, nothing is
        // written, and slider, spin box and level text return to level 1's 800.
        InstallAndFill(kDistinctValues, 8, 1);
        SetCurrentPath(HidSim::PathOf(kSilentReceiver));
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        Panel()->SetSliderValue(2999);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(Spin()->value(), 800);
        QCOMPARE(Slider()->value(), 800);
        QCOMPARE(ValueButton(1)->text(), QStringLiteral("800"));
        QCOMPARE(Updates(), 0);
    }

    void valuesSnapToTheRanges_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("pageStep");
        // 2999 snaps down to 2950 on the lower range's grid, 3050 in the gap goes up to 3100,
        // 25990 snaps down to 25900, and 3000, the lower maximum, is kept.
        QTest::newRow("2999 in the lower range") << 2999 << 2950 << 50;
        QTest::newRow("3050 in the gap") << 3050 << 3100 << 100;
        QTest::newRow("25990 in the upper range") << 25990 << 25900 << 100;
        QTest::newRow("3000, the lower maximum") << 3000 << 3000 << 50;
    }

    void valuesSnapToTheRanges()
    {
        QFETCH(int, value);
        QFETCH(int, shown);
        QFETCH(int, pageStep);
        InstallAndFill(kDistinctValues, 8, 1);
        Panel()->SetSliderValue(value);
        QCOMPARE(Spin()->value(), shown);
        QCOMPARE(ValueButton(1)->text(), QString::number(shown));
        // The slider keeps the raw value while the spin box and level text show the snapped one;
        // the page step follows the range the value falls in.
        QCOMPARE(Slider()->value(), value);
        QCOMPARE(Slider()->pageStep(), pageStep);
        QCOMPARE(Updates(), 1);
        QVERIFY(SameRecord(DeviceImage().DpiLevels[1], RecordFor(shown, LevelColor(1))));
    }

    void stepButtonsWalkTheGrid_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("writes");
        // Add from 3000 crosses the gap to 3100, add at 26000 stays put and writes nothing, and
        // reduce from 3100 or from 3050 in the gap lands on 3000.
        QTest::newRow("add from the lower maximum") << "AddLevelA" << 3000 << 3100 << 1;
        QTest::newRow("add inside a range") << "AddLevelA" << 2950 << 3000 << 1;
        QTest::newRow("add at the slider's maximum") << "AddLevelA" << 26000 << 26000 << 0;
        QTest::newRow("reduce from the upper minimum") << "ReduceLevelA" << 3100 << 3000 << 1;
        QTest::newRow("reduce from the gap") << "ReduceLevelA" << 3050 << 3000 << 1;
    }

    void stepButtonsWalkTheGrid()
    {
        QFETCH(QString, button);
        QFETCH(int, start);
        QFETCH(int, result);
        QFETCH(int, writes);
        InstallAndFill(kDistinctValues, 8, 1);
        // The start value is placed with slider signals blocked so placing it writes nothing; the
        // spin box is set separately to the same value.
        Panel()->BlockSliderSignals(true);
        Panel()->SetSliderValue(start);
        Panel()->BlockSliderSignals(false);
        Panel()->SetSpinValue(start);  // the page may show a value off the grid

        QTest::mouseClick(Child<QToolButton>(button), Qt::LeftButton);
        QCOMPARE(Spin()->value(), result);
        QCOMPARE(Updates(), writes);
        if (writes)
            QVERIFY(SameRecord(DeviceImage().DpiLevels[1], RecordFor(result, LevelColor(1))));
    }

    void stepButtonOfflineOnlyRaisesTheNotice()
    {
        // Offline, a step click raises one notice, writes nothing and leaves the spin box at level
        // 1's 800.
        InstallAndFill(kDistinctValues, 8, 1);
        SetCurrentPath(HidSim::PathOf(kSilentReceiver));
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
        QTest::mouseClick(Child<QToolButton>(QStringLiteral("AddLevelA")), Qt::LeftButton);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(Spin()->value(), 800);
        QCOMPARE(Updates(), 0);
    }

    void acceptedColourGoesToTheCheckedLevel()
    {
        InstallAndFill(kDistinctValues, 8, 0);
        // The log is cleared after the marker click, so its selection write is not counted and the
        // single Update below is the colour's.
        QTest::mouseClick(Marker(3), Qt::LeftButton);  // selects level 3 and opens the dialog
        QColorDialog *dialog = Panel()->GetColorDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(Panel()->GetCurrentLevel(), 3);
        HidSim::ClearCallLog();

        dialog->setCurrentColor(QColor(255, 0, 160));
        QDialogButtonBox *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);

        QCOMPARE(Updates(), 1);
        const DpiLevelRecord record = DeviceImage().DpiLevels[3];
        // The accepted colour reaches the mouse's record for level 3, its text form and its
        // marker, which still carries the selected picture.
        QCOMPARE(QColor(record.Red, record.Green, record.Blue), QColor(255, 0, 160));
        QCOMPARE(Panel()->GetLevelColor(3), QStringLiteral("255,0,160"));
        QVERIFY(Marker(3)->styleSheet().contains(QStringLiteral("rgb(255,0,160)")));
        QVERIFY(Marker(3)->styleSheet().contains(QStringLiteral("MaxB.png")));
    }

    void colourWithNoLevelCheckedChangesNothing()
    {
        // The panel has not been filled here; SetColor then writes nothing and leaves level 0's
        // colour as it was.
        const QString before = Panel()->GetLevelColor(0);
        Panel()->SetColor(QColor(1, 2, 3));
        QCOMPARE(Updates(), 0);
        QCOMPARE(Panel()->GetLevelColor(0), before);
    }

    void countBelowTheCurrentLevelExchangesIt()
    {
        // Six levels with level 4 current; choosing count 3 moves level 4's record, value 2000 and
        // colour, into slot 2 and level 2's 1200 into slot 4.
        InstallAndFill(kDistinctValues, 6, 4);
        const FlashDataMap before = DeviceImage();
        ChooseCount(2);

        QCOMPARE(ValueButton(2)->text(), QStringLiteral("2000"));
        QCOMPARE(ValueButton(4)->text(), QStringLiteral("1200"));
        QCOMPARE(Panel()->GetLevelColor(2), Triple(LevelColor(4)));
        QCOMPARE(Panel()->GetLevelColor(4), Triple(LevelColor(2)));
        QVERIFY(ValueButton(2)->isChecked());
        QCOMPARE(Panel()->GetCurrentLevel(), 2);
        QCOMPARE(Spin()->value(), 2000);
        // The handle follows to level 2's snap point, (209, 154), and only levels 0 to 2 stay
        // visible.
        QCOMPARE(Handle()->pos(), QPoint(209, 154));
        for (int level = 0; level < SensorDPI::kLevels; ++level) {
            QCOMPARE(ValueButton(level)->isVisible(), level <= 2);
            QCOMPARE(Marker(level)->isVisible(), level <= 2);
        }

        // The current level, the exchange and the count: one write.
        QCOMPARE(Updates(), 1);
        // Both the program's image and the mouse's hold the exchanged records, level 2 and count
        // 3.
        for (const FlashDataMap &image : {ReadImage(), DeviceImage()}) {
            QVERIFY(SameRecord(image.DpiLevels[2], before.DpiLevels[4]));
            QVERIFY(SameRecord(image.DpiLevels[4], before.DpiLevels[2]));
            QCOMPARE(int(image.DpiLevel), 2);
            QCOMPARE(int(image.DpiLevelCount), 3);
        }
    }

    void countAboveTheCurrentLevelOnlyHides()
    {
        // Count 5 with level 2 current needs no exchange: one write changes only the count, and
        // the records stay byte-for-byte the same.
        InstallAndFill(kDistinctValues, 6, 2);
        const FlashDataMap before = DeviceImage();
        ChooseCount(4);
        QVERIFY(ValueButton(4)->isVisible());
        QVERIFY(!ValueButton(5)->isVisible());
        QCOMPARE(Panel()->GetCurrentLevel(), 2);
        QCOMPARE(Updates(), 1);
        const FlashDataMap after = DeviceImage();
        QCOMPARE(int(after.DpiLevelCount), 5);
        QCOMPARE(int(after.DpiLevel), 2);
        QVERIFY(std::memcmp(after.DpiLevels, before.DpiLevels, sizeof before.DpiLevels) == 0);
    }

    // The page stores the image's current-level byte unchecked; a count change
    // with a level beyond the eighth selects the new last level instead.
    void countWithACurrentLevelBeyondTheEighth()
    {
        InstallAndFill(kDistinctValues, 6, 1);
        // Level 200 is stored as is; choosing count 3 then selects level 2, the new last one,
        // without exchanging any record, so levels 1 and 2 keep 800 and 1200.
        Panel()->SetCurrentLevel(200);
        const FlashDataMap before = DeviceImage();
        ChooseCount(2);
        QCOMPARE(Panel()->GetCurrentLevel(), 2);
        QVERIFY(ValueButton(2)->isChecked());
        QCOMPARE(Handle()->pos(), QPoint(209, 154));
        const FlashDataMap after = DeviceImage();
        QCOMPARE(int(after.DpiLevel), 2);
        QCOMPARE(int(after.DpiLevelCount), 3);
        QVERIFY(std::memcmp(after.DpiLevels, before.DpiLevels, sizeof before.DpiLevels) == 0);
        QCOMPARE(ValueButton(1)->text(), QStringLiteral("800"));
        QCOMPARE(ValueButton(2)->text(), QStringLiteral("1200"));
    }

    void countChangeDuringAFillDoesNothing()
    {
        InstallAndFill(kDistinctValues, 6, 4);
        // While g_SensorRefreshing is set, the index change leaves six levels shown, current level
        // 4 kept and nothing written.
        g_SensorRefreshing = 1;
        Panel()->SetCountIndex(1);
        g_SensorRefreshing = 0;
        QVERIFY(ValueButton(5)->isVisible());
        QCOMPARE(Panel()->GetCurrentLevel(), 4);
        QCOMPARE(Updates(), 0);
    }

    void defaultLevelsFromTheModel_data()
    {
        QTest::addColumn<QString>("colors");
        QTest::addColumn<QString>("grades");
        QTest::addColumn<QStringList>("expectedColors");
        QTest::addColumn<QStringList>("expectedTexts");
        // The form's own colours and texts, which the panel keeps wherever the configuration
        // supplies no usable value.
        const QStringList formColors = {"255,0,0", "0,255,0", "0,0,255", "255,255,0",
                                        "0,255,255", "255,0,255", "159,0,0", "0,212,252"};
        const QStringList formTexts = {"100", "200", "200", "100", "100", "200", "100", "200"};
        QStringList full;
        QStringList fullTriples;
        for (int i = 0; i < 8; ++i) {
            // The complete row gives level i the colour i, 10+i, 20+i, so a misplaced triple shows
            // up as a wrong level.
            full << QString::number(i) << QString::number(10 + i) << QString::number(20 + i);
            fullTriples << QStringLiteral("%1,%2,%3").arg(i).arg(10 + i).arg(20 + i);
        }
        const QString grades = QStringLiteral("400,800,1600,2400,3200,6400,12800,26000");
        QTest::newRow("complete") << full.join(',') << grades << fullTriples << grades.split(',');
        QStringList partial = formColors;
        partial[0] = QStringLiteral("1,2,3");
        partial[1] = QStringLiteral("4,5,6");
        // Seven numbers fill only two whole triples, which replace levels 0 and 1 while the
        // trailing 7 is dropped; a two-entry grade list is not applied at all, so every text stays
        // the form's.
        QTest::newRow("incomplete last colour, short grades")
            << "1,2,3,4,5,6,7" << "400,800" << partial << formTexts;
        QTest::newRow("missing keys") << QString() << QString() << formColors << formTexts;
    }

    void defaultLevelsFromTheModel()
    {
        QFETCH(QString, colors);
        QFETCH(QString, grades);
        QFETCH(QStringList, expectedColors);
        QFETCH(QStringList, expectedTexts);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Config.ini"));
        QFile ini(file);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The section is the drive group of the current device's drive index, and a key is written
        // only when its row supplies it.
        ini.write("[" + ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex).toLatin1() + "]\n");
        if (!colors.isEmpty())
            ini.write("DPIColor=" + colors.toLatin1() + "\n");
        if (!grades.isEmpty())
            ini.write("DPIGrade=" + grades.toLatin1() + "\n");
        ini.close();
        ConfigIni *config = ConfigIni::GetInstance();
        config->UseFileForTesting(file);
        Panel()->LoadDefaultLevels();
        // The default path is restored before any comparison, so a failing QCOMPARE leaves the
        // configuration pointing at the real file.
        config->UseFileForTesting(ConfigIni::DefaultPath());

        for (int level = 0; level < SensorDPI::kLevels; ++level) {
            QCOMPARE(Panel()->GetLevelColor(level), expectedColors.at(level));
            QCOMPARE(ValueButton(level)->text(), expectedTexts.at(level));
        }
        // Loading defaults writes nothing to the mouse.
        QCOMPARE(Updates(), 0);
    }

    void highlightMarkerPaintsOneSelected()
    {
        // Highlighting 7 gives only its marker the selected picture; highlighting 0 afterwards
        // returns marker 7 to the plain picture and its form geometry at x 654.
        Panel()->HighlightMarker(7);
        for (int level = 0; level < 7; ++level)
            QVERIFY(Marker(level)->styleSheet().contains(QStringLiteral("MinB.png")));
        QVERIFY(Marker(7)->styleSheet().contains(QStringLiteral("MaxB.png")));
        Panel()->HighlightMarker(0);
        QVERIFY(Marker(7)->styleSheet().contains(QStringLiteral("MinB.png")));
        QCOMPARE(Marker(7)->geometry(), QRect(654, 141, 50, 12));
    }

    void handleDrops_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("releaseX");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("writes");
        // The press at (35, 160) is on the handle at level 0; 120 drops on level 1, 400 on level 4
        // and 690 on level 7, while 100, 420, 710, a drop on an unused level and a plain click
        // leave level 0 and write nothing.
        QTest::newRow("one level right") << 8 << 120 << 1 << 1;
        QTest::newRow("short of one level") << 8 << 100 << 0 << 0;
        QTest::newRow("four levels right") << 8 << 400 << 4 << 1;
        QTest::newRow("between the windows") << 8 << 420 << 0 << 0;
        QTest::newRow("seven levels right") << 8 << 690 << 7 << 1;
        QTest::newRow("beyond the third level") << 3 << 300 << 0 << 0;
        QTest::newRow("past the strip") << 8 << 710 << 0 << 0;
        QTest::newRow("a click") << 8 << 35 << 0 << 0;
    }

    void handleDrops()
    {
        QFETCH(int, count);
        QFETCH(int, releaseX);
        QFETCH(int, level);
        QFETCH(int, writes);
        InstallAndFill(kDistinctValues, count, 0);
        // The handle starts at level 0's snap point.
        QCOMPARE(Handle()->pos(), QPoint(27, 154));

        DragHandle(Panel(), QPoint(35, 160), QPoint(releaseX, 160));

        QCOMPARE(Panel()->GetCurrentLevel(), level);
        QCOMPARE(Handle()->pos(), Panel()->SnapPoint(level));
        QVERIFY(ValueButton(level)->isChecked());
        QCOMPARE(Updates(), writes);
        // Where nothing was written, the device still holds level 0 from InstallAndFill, so this
        // check holds in every row.
        QCOMPARE(int(DeviceImage().DpiLevel), level);
        QCOMPARE(Spin()->value(), kDistinctValues.at(level));
    }

    void handleFollowsThePointerAndAnyButtonDrags()
    {
        InstallAndFill(kDistinctValues, 8, 0);
        // A right-button press starts a drag too; the move puts the handle at (52, 114), keeping
        // the press's offset of 8 and 6 pixels from the handle's corner.
        SendMouse(Panel(), QEvent::MouseButtonPress, QPoint(35, 160), Qt::RightButton, Qt::RightButton);
        SendMouse(Panel(), QEvent::MouseMove, QPoint(60, 120), Qt::NoButton, Qt::RightButton);
        QCOMPARE(Handle()->pos(), QPoint(52, 114));
        // The release outside any level's drop area sends the handle back to (27, 154) with no
        // write.
        SendMouse(Panel(), QEvent::MouseButtonRelease, QPoint(60, 120), Qt::RightButton, Qt::NoButton);
        QCOMPARE(Handle()->pos(), QPoint(27, 154));
        QCOMPARE(Updates(), 0);
    }

    void offlineDropKeepsTheLevelWithOneNotice()
    {
        InstallAndFill(kDistinctValues, 8, 0);
        // A drop that would select level 1 while offline raises one notice, keeps level 0 checked
        // and the handle at its snap point.
        SetCurrentPath(HidSim::PathOf(kSilentReceiver));
        QSignalSpy notices(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

        DragHandle(Panel(), QPoint(35, 160), QPoint(120, 160));

        QCOMPARE(notices.count(), 1);
        QCOMPARE(Panel()->GetCurrentLevel(), 0);
        QCOMPARE(Handle()->pos(), QPoint(27, 154));
        QVERIFY(ValueButton(0)->isChecked());
        QCOMPARE(Updates(), 0);
    }

    // For a look at the panel: with VOGM_TEST_SHOTS set it is saved as a picture.
    void renderFilledPanel()
    {
        InstallAndFill({400, 800, 1600, 2400, 3200, 6400, 12800, 26000}, 8, 2);
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        page.setStyleSheet(QStringLiteral("#page{background-color: rgb(30, 31, 36);}"));
        page.resize(760, 220);
        // After release the page deletes the panel when it goes out of scope, and cleanup's reset
        // finds nothing to delete.
        SensorDPI *panel = m_panel.release();  // the page owns it from here
        panel->setParent(&page);
        panel->move(16, 13);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, TestSupport::kHangGuardMs));
        const QImage picture = page.grab().toImage();
        QCOMPARE(picture.size(), QSize(760, 220));
        QVERIFY(TestSupport::SaveShot(picture, QStringLiteral("sensordpi.png")));
        // The selected level's marker shows its colour under the gloss.
        const QRect marker =
            panel->findChild<QToolButton *>(QStringLiteral("RedButtonA"))->geometry().translated(panel->pos());
        const QColor expected = LevelColor(2);
        // 3 * 255 is the largest possible summed channel distance; the scan keeps the smallest
        // distance along the marker's middle row to level 2's colour, which must be under 60.
        int nearest = 3 * 255;
        for (int x = marker.left(); x <= marker.right(); ++x) {
            const QColor seen = picture.pixelColor(x, marker.center().y());
            nearest = qMin(nearest, qAbs(seen.red() - expected.red()) + qAbs(seen.green() - expected.green())
                                        + qAbs(seen.blue() - expected.blue()));
        }
        QVERIFY2(nearest < 60, qPrintable(QString::number(nearest)));
    }
};

VOGM_TEST_MAIN(TestSensorDpi)
#include "tst_sensordpi.moc"
