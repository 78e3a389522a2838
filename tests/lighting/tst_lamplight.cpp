// The lighting page on the simulated cable mouse: what a refresh shows, what
// each control writes into image bytes 67-73 and 11, the offline guard, the
// colour board's pick, the reset, and the texts of element "Light".

#include "lamplight.h"
#include "panelfixture.h"
#include "screencolor.h"
#include "stopclosetime.h"
#include "testsupport.h"

#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "writers.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

using namespace PanelFixture;

namespace {

// Image bytes of the lighting settings.
constexpr int kMoveLightOff = 11;
// Byte 8 holds the idle time as the mouse stores it. Choosing idle item 3 writes 30 here, and on
// refresh 30 shows item 3 and 240 shows item 10.
constexpr int kSleepTime = 8;
// Bytes 67 to 73 hold mode, red, green, blue, speed, brightness and the on flag, in that order.
// The checks below test for changes at these offsets only.
constexpr int kMode = 67;
constexpr int kRed = 68;
constexpr int kGreen = 69;
constexpr int kBlue = 70;
constexpr int kSpeed = 71;
// Brightness and speed are stored as the slider step less one, so a slider at 10 writes 9 and a
// stored 6 shows as 7.
constexpr int kBrightness = 72;
// Choosing mode entry 0 writes 0 here and leaves byte 67 as it was. Any other entry writes 1 here
// and the entry's number to byte 67.
constexpr int kLightOn = 73;

// Looks a widget up by object name and stops the whole run with qFatal if it is absent. A renamed
// widget therefore reports its name instead of crashing on a null pointer later in a test.
template <typename T>
T *Child(QWidget *page, const QString &name)
{
    T *child = page->findChild<T *>(name);
    if (!child)
        qFatal("the lighting page has no %s", qPrintable(name));
    return child;
}

// Entries by index: 0 off, 1 colour flow, 2 single-colour breathing, 3 mixed steady, 4 neon, 5
// mixed breathing. These are the rows of modeChoiceWritesAndShowsItsRows.
QComboBox *ModeBox(QWidget *page) { return Child<QComboBox>(page, "LightMod"); }
QSlider *Slider(QWidget *page, const QString &name) { return Child<QSlider>(page, name); }
QSpinBox *Box(QWidget *page, const QString &name) { return Child<QSpinBox>(page, name); }
QToolButton *Button(QWidget *page, const QString &name) { return Child<QToolButton>(page, name); }
// The colour board: a press on it asks the screen-colour reader for a colour and writes that
// colour as the custom colour.
QLabel *Board(QWidget *page) { return Child<QLabel>(page, "label_7"); }
// The idle-time combo is looked up inside the frameClose panel.
QComboBox *IdleBox(QWidget *page) { return Child<QComboBox>(Child<StopCloseTime>(page, "frameClose"), "StopClose"); }

// The colour as the three channel boxes show it, which may differ from what the mouse holds after
// a refused write.
QColor BoxColor(QWidget *page)
{
    return QColor(Box(page, "RSpinBox")->value(), Box(page, "GSpinBox")->value(), Box(page, "BSpinBox")->value());
}

// The colour held in the stored image bytes 68 to 70, that is, what the simulated mouse actually
// took.
QColor StoredColor()
{
    return QColor(StoredByte(kRed), StoredByte(kGreen), StoredByte(kBlue));
}

// The parts of the page that are shown, as names: "colour" (the custom colour
// group, checked widget by widget), "brightness", "speed" (slider and value
// display), and the grey bars "line", "line_2".
QStringList ShownParts(QWidget *page)
{
    // isVisibleTo(page) asks whether the widget would show if the page were shown. The result
    // therefore depends only on the page's own show/hide choices.
    const auto shown = [page](const QString &name) { return Child<QWidget>(page, name)->isVisibleTo(page); };
    // The custom colour group: eight labels, then per channel a minus button, a box and a plus
    // button, then fourteen presets.
    QStringList colourGroup{"label_6", "label_7", "label_8", "labelPreView", "label_10", "label_11", "label_12",
                            "label_13"};
    for (const QString &channel : QStringList{"R", "G", "B"})
        colourGroup << "Reduce" + channel << channel + "SpinBox" << "Add" + channel;
    // Letters A to N give the fourteen preset buttons, toolButtonColorA to toolButtonColorN.
    for (char letter = 'A'; letter <= 'N'; ++letter)
        colourGroup << QStringLiteral("toolButtonColor") + QChar(letter);
    int colourShown = 0;
    for (const QString &name : colourGroup)
        colourShown += shown(name) ? 1 : 0;
    // A group that is only partly visible returns a single entry that can match no expected list,
    // so every caller's comparison fails with this text.
    if (colourShown != 0 && colourShown != colourGroup.size())
        return {"colour group partly shown"};

    QStringList parts;
    if (colourShown != 0)
        parts << "colour";
    // A slider and its value display must show or hide together. If they differ, the check fails
    // here rather than listing a half-shown part.
    if (shown("horizontalLight") != shown("LightSpinBox_2") || shown("horizontalSpeed") != shown("SpeedSpinBox_2"))
        return {"slider and value display differ"};
    if (shown("horizontalLight"))
        parts << "brightness";
    if (shown("horizontalSpeed"))
        parts << "speed";
    // The two grey bars are reported by name. Mode off shows both, and mixed steady keeps only
    // line_2.
    for (const QString &bar : QStringList{"line", "line_2"}) {
        if (shown(bar))
            parts << bar;
    }
    // Always there, whatever the mode.
    for (const QString &name : QStringList{"label", "LightMod", "label_2", "label_3", "RippeControl", "label_4", "label_5",
                                "frameClose"}) {
        // A hidden fixed widget is added with a " hidden" suffix. Expected lists never contain
        // such entries, so any hidden one fails the comparison.
        if (!shown(name))
            parts << name + " hidden";
    }
    return parts;
}

// Reads the mouse's current image and applies the change to that returned map only. Pages are then
// filled with it while the stored image bytes stay as they were.
FlashDataMap ImageWith(const std::function<void(FlashDataMap &)> &change)
{
    FlashDataMap image = ReadImage();
    change(image);
    return image;
}

QString PreviewSheet(QWidget *page)
{
    return Child<QLabel>(page, "labelPreView")->styleSheet();
}

// The preview stylesheet writes the colour with no spaces, so QColor(10, 20, 30) must appear as
// "rgb(10,20,30)".
bool PreviewShows(QWidget *page, const QColor &colour)
{
    return PreviewSheet(page).contains(
        QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
}

// A click into a channel box's text, where a user clicks to type.
void ClickIntoBox(QSpinBox *box)
{
    // The spin box's inner line edit is clicked because that is where a user's click lands and
    // where the focus goes.
    QTest::mouseClick(box->findChild<QLineEdit *>(), Qt::LeftButton);
}

// Builds one mouse event of the given type and delivers it synchronously. This lets a lone press
// or a lone double-click event be tested without QTest's full press and release sequence. The
// global position comes from the target widget.
void SendPress(QWidget *to, QEvent::Type type, Qt::MouseButton button, const QPoint &at)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

}  // namespace

// Each test builds its own page through NewPage or FilledPage. init opens the simulated mouse
// first, and cleanup drops the host and the test colour reader afterwards.
class TestLampLight : public QObject
{
    Q_OBJECT

private:
    // m_host hosts m_page. Resetting m_host ends the current page before a new one is built or the
    // test ends.
    std::unique_ptr<Page> m_host;
    LampLight *m_page = nullptr;
    // m_picks counts the calls to the reader installed by PickerAnswers. A count of 0 shows the
    // page never asked for a screen colour.
    int m_picks = 0;

    // A fresh page hosted on a dark page, built with writes allowed.
    LampLight *NewPage()
    {
        // The previous host goes first, so only one lighting page exists at a time.
        m_host.reset();
        m_page = new LampLight;
        m_host = std::make_unique<Page>(m_page);
        // The channel boxes take the keyboard focus only in the active window.
        QApplication::setActiveWindow(m_host.get());
        // A window that does not become active in time gives only a warning. Tests that depend on
        // focus then fail on their own checks.
        if (!QTest::qWaitForWindowActive(m_host.get(), TestSupport::kHangGuardMs))
            qWarning("the page did not become the active window");
        return m_page;
    }

    // The page filled from the mouse's image with a few fields changed.
    LampLight *FilledPage(const std::function<void(FlashDataMap &)> &change)
    {
        LampLight *page = NewPage();
        // SlotUpDataLightUILight fills the page from the image without writing, as
        // refreshShowsTheImageAndWritesNothing checks.
        page->SlotUpDataLightUILight(ImageWith(change));
        return page;
    }

    // A page filled with single-colour breathing in `colour`.
    LampLight *BreathingPage(const QColor &colour)
    {
        // On flag 1 with mode 2 selects single-colour breathing, the mode that shows the colour
        // group, so the boxes, presets and board are visible.
        return FilledPage([colour](FlashDataMap &image) {
            image.LightOn = 1;
            image.LightMode = 2;
            image.LightRed = uint8_t(colour.red());
            image.LightGreen = uint8_t(colour.green());
            image.LightBlue = uint8_t(colour.blue());
        });
    }

    // std::nullopt makes the reader answer with no colour. A board press then changes nothing and
    // writes nothing.
    void PickerAnswers(std::optional<QColor> answer)
    {
        m_picks = 0;
        ScreenColor::SetReaderForTesting([this, answer] {
            ++m_picks;
            return answer;
        });
    }

private slots:
    void init()
    {
        // Each test starts from a freshly opened simulated mouse. The refreshing flag is cleared
        // so a value left by an earlier test cannot affect this one.
        OpenMouse();
        g_LightRefreshing = 0;
    }

    void cleanup()
    {
        m_host.reset();
        // The empty reader removes the test answer, so the page reads the real screen, as
        // realPickerReadsTheBoardUnderTheCursor relies on.
        ScreenColor::SetReaderForTesting({});
    }

    // A new page starts at mode entry 0 with only the bars shown. It shows five of its six mode
    // entries at once and uses the preview picture until a colour arrives.
    void buildingThePageWritesNothing()
    {
        const QByteArray before = StoredImage();
        LampLight *page = NewPage();
        QCOMPARE(StoredImage(), before);
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(page->size(), QSize(883, 630));
        QCOMPARE(ModeBox(page)->currentIndex(), 0);
        QCOMPARE(ShownParts(page), (QStringList{"line", "line_2"}));
        QCOMPARE(ModeBox(page)->maxVisibleItems(), 5);
        QCOMPARE(Child<QLabel>(page, "labelPreView")->styleSheet().contains("PreviewColor.png"), true);
        QCOMPARE(MissingPictures(page), QStringList());
    }

    // Speed is always stored as 6 and shown as 7. The colour 10, 20, 30 and the checked switch
    // from MoveLightOff 1 hold in every row.
    void refreshShowsTheImageAndWritesNothing_data()
    {
        QTest::addColumn<int>("lightOn");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("sleep");
        QTest::addColumn<int>("shownMode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("shownBrightness");
        QTest::addColumn<int>("idleItem");  // -1: the panel keeps its item
        const QStringList all{"colour", "brightness", "speed"};
        // With the on flag 0, entry 0 is shown even though byte 67 holds mode 3.
        QTest::newRow("off whatever the mode") << 0 << 3 << 4 << 6 << 0 << QStringList{"line", "line_2"} << 5 << 2;
        QTest::newRow("mixed steady: no speed") << 1 << 3 << 4 << 6 << 3
                                                << QStringList{"colour", "brightness", "line_2"} << 5 << 2;
        QTest::newRow("single-colour breathing") << 1 << 2 << 4 << 6 << 2 << all << 5 << 2;
        QTest::newRow("neon") << 1 << 4 << 4 << 6 << 4 << QStringList{"brightness", "speed"} << 5 << 2;
        // Stored brightness shows as value plus one, kept within 1 to 10: 0 shows 1, 9 shows 10,
        // and 200 also shows 10.
        QTest::newRow("brightness 0 shows 1") << 1 << 2 << 0 << 6 << 2 << all << 1 << 2;
        QTest::newRow("brightness 9 shows 10") << 1 << 2 << 9 << 6 << 2 << all << 10 << 2;
        QTest::newRow("brightness 200 shows 10") << 1 << 2 << 200 << 6 << 2 << all << 10 << 2;
        QTest::newRow("sleep 30 is 5 min") << 1 << 2 << 4 << 30 << 2 << all << 5 << 3;
        QTest::newRow("sleep 240 is 40 min") << 1 << 2 << 4 << 240 << 2 << all << 5 << 10;
        // 45 matches no idle item, so the panel keeps the item 7 set before the refresh.
        QTest::newRow("sleep 45 leaves the panel") << 1 << 2 << 4 << 45 << 2 << all << 5 << -1;
    }
    void refreshShowsTheImageAndWritesNothing()
    {
        QFETCH(int, lightOn);
        QFETCH(int, mode);
        QFETCH(int, brightness);
        QFETCH(int, sleep);
        QFETCH(int, shownMode);
        QFETCH(QStringList, shown);
        QFETCH(int, shownBrightness);
        QFETCH(int, idleItem);
        LampLight *page = NewPage();
        // Item 7 is set first so that a sleep value with no item is visible as an unchanged 7.
        Child<StopCloseTime>(page, "frameClose")->SetCurrentIndex(7);
        const QByteArray before = StoredImage();

        page->SlotUpDataLightUILight(ImageWith([&](FlashDataMap &image) {
            image.LightOn = uint8_t(lightOn);
            image.LightMode = uint8_t(mode);
            image.LightBrightness = uint8_t(brightness);
            image.LightSpeed = 6;
            image.LightRed = 10;
            image.LightGreen = 20;
            image.LightBlue = 30;
            image.MoveLightOff = 1;
            image.StopCloseTime = uint8_t(sleep);
        }));
        QCOMPARE(ModeBox(page)->currentIndex(), shownMode);
        QCOMPARE(ShownParts(page), shown);
        QCOMPARE(Slider(page, "horizontalLight")->value(), shownBrightness);
        QCOMPARE(Box(page, "LightSpinBox_2")->value(), shownBrightness);
        QCOMPARE(Slider(page, "horizontalSpeed")->value(), 7);
        QCOMPARE(Box(page, "SpeedSpinBox_2")->value(), 7);
        QCOMPARE(BoxColor(page), QColor(10, 20, 30));
        QVERIFY(Child<QLabel>(page, "labelPreView")->styleSheet().contains("rgb(10,20,30)"));
        QVERIFY(Button(page, "RippeControl")->isChecked());
        // Rows with -1 expect the 7 set above, and the others expect the item mapped from the
        // sleep value.
        QCOMPARE(IdleBox(page)->currentIndex(), idleItem < 0 ? 7 : idleItem);
        QVERIFY(Slider(page, "horizontalLight")->isEnabled());
        // The refresh leaves the refreshing flag at 0 again, so later control changes are treated
        // as the user's.
        QCOMPARE(g_LightRefreshing.load(), uint8_t(0));

        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(StoredImage(), before);
    }

    void importRefreshDisablesTheSlidersUntilTheNextRead()
    {
        LampLight *page = NewPage();
        // SlotUpDataLightUIA fills the page like a refresh, but it also disables both sliders.
        // Here brightness 3 still shows as 4.
        page->SlotUpDataLightUIA(ImageWith([](FlashDataMap &image) {
            image.LightOn = 1;
            image.LightMode = 2;
            image.LightBrightness = 3;
        }));
        QSlider *brightness = Slider(page, "horizontalLight");
        QSlider *speed = Slider(page, "horizontalSpeed");
        QCOMPARE(brightness->value(), 4);
        QVERIFY(!brightness->isEnabled() && !speed->isEnabled());
        // Neither a reset nor a mode change enables them.
        page->SlotFormResetLight();
        ChooseItem(ModeBox(page), 2);
        QVERIFY(!brightness->isEnabled() && !speed->isEnabled());
        // Only a later SlotUpDataLightUILight enables the sliders again.
        page->SlotUpDataLightUILight(ReadImage());
        QVERIFY(brightness->isEnabled() && speed->isEnabled());
        QCOMPARE(ImagesSent(), 1);  // the mode choice alone
    }

    void modeChoiceWritesAndShowsItsRows_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("lightOn");
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<QStringList>("shown");
        // The page starts at mode 2 (entry 2 starts at 1); mode 0 keeps the stored mode.
        QTest::newRow("off") << 0 << 0 << 2 << QStringList{"line", "line_2"};
        QTest::newRow("colour flow") << 1 << 1 << 1 << QStringList{"brightness", "speed"};
        QTest::newRow("single-colour breathing") << 2 << 1 << 2 << QStringList{"colour", "brightness", "speed"};
        QTest::newRow("mixed steady") << 3 << 1 << 3 << QStringList{"colour", "brightness", "line_2"};
        QTest::newRow("neon") << 4 << 1 << 4 << QStringList{"brightness", "speed"};
        QTest::newRow("mixed breathing") << 5 << 1 << 5 << QStringList{"brightness", "speed"};
    }
    void modeChoiceWritesAndShowsItsRows()
    {
        QFETCH(int, entry);
        QFETCH(int, lightOn);
        QFETCH(int, storedMode);
        QFETCH(QStringList, shown);
        // Entry 2 starts from mode 1 so that every row's choice differs from the starting entry
        // and actually writes.
        const int start = entry == 2 ? 1 : 2;
        SeedByte(kLightOn, 1);
        SeedByte(kMode, start);
        LampLight *page = FilledPage([](FlashDataMap &) {});
        QCOMPARE(ModeBox(page)->currentIndex(), start);
        const QByteArray before = StoredImage();

        ChooseItem(ModeBox(page), entry);
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(StoredByte(kLightOn), lightOn);
        QCOMPARE(StoredByte(kMode), storedMode);
        // A mode choice may touch only the on flag and the mode byte; every other changed offset
        // fails with its number.
        for (int offset : ChangedBytes(before, StoredImage()))
            QVERIFY2(offset == kLightOn || offset == kMode, qPrintable(QString::number(offset)));
        QCOMPARE(ShownParts(page), shown);
    }

    void slidersWriteTheStepLessOneOnRelease_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("offset");
        QTest::newRow("brightness at 1") << "horizontalLight" << "LightSpinBox_2" << 1 << kBrightness;
        QTest::newRow("brightness at 10") << "horizontalLight" << "LightSpinBox_2" << 10 << kBrightness;
        QTest::newRow("speed at 1") << "horizontalSpeed" << "SpeedSpinBox_2" << 1 << kSpeed;
        QTest::newRow("speed at 10") << "horizontalSpeed" << "SpeedSpinBox_2" << 10 << kSpeed;
    }
    void slidersWriteTheStepLessOneOnRelease()
    {
        QFETCH(QString, slider);
        QFETCH(QString, display);
        QFETCH(int, value);
        QFETCH(int, offset);
        // Both sliders start at stored 4, shown as 5, so dragging to either end (1 or 10) is a
        // real move.
        LampLight *page = FilledPage([](FlashDataMap &image) {
            image.LightOn = 1;
            image.LightMode = 2;
            image.LightBrightness = 4;
            image.LightSpeed = 4;
        });
        const QByteArray before = StoredImage();
        // The callback runs while the slider is still held. The display already follows, but
        // nothing is written until release.
        DragSlider(Slider(page, slider), value, [&] {
            // While held, only the display follows.
            QCOMPARE(Box(page, display)->value(), value);
            QCOMPARE(ImagesSent(), 0);
        });
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(ChangedBytes(before, StoredImage()), QList<int>{offset});
        // The release writes the step less one: brightness at 10 stores 9, and speed at 1 stores
        // 0.
        QCOMPARE(StoredByte(offset), value - 1);
        QCOMPARE(Box(page, display)->value(), value);
    }

    void aPresetIsWrittenWholeInOneWrite_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<int>("writes");
        // Clicking A while the mouse already holds A's colour writes nothing. Every other row
        // writes the three channels in a single image.
        QTest::newRow("A at its own colour") << "toolButtonColorA" << QColor(255, 0, 0) << 0;
        QTest::newRow("A from black") << "toolButtonColorA" << QColor(0, 0, 0) << 1;
        QTest::newRow("K from black") << "toolButtonColorK" << QColor(0, 0, 0) << 1;
        QTest::newRow("I from K") << "toolButtonColorI" << QColor(255, 255, 255) << 1;
    }
    void aPresetIsWrittenWholeInOneWrite()
    {
        QFETCH(QString, button);
        QFETCH(QColor, start);
        QFETCH(int, writes);
        SeedByte(kRed, start.red());
        SeedByte(kGreen, start.green());
        SeedByte(kBlue, start.blue());
        LampLight *page = FilledPage([](FlashDataMap &image) {
            image.LightOn = 1;
            image.LightMode = 2;
        });
        const QByteArray before = StoredImage();

        QTest::mouseClick(Button(page, button), Qt::LeftButton);
        // The button's last letter gives the preset index, for example 'K' - 'A' = 10.
        const QColor preset = LampLight::PresetColor(button.right(1).at(0).unicode() - 'A');
        QCOMPARE(ImagesSent(), writes);
        QCOMPARE(StoredColor(), preset);
        // A preset may change only the red, green and blue bytes.
        for (int offset : ChangedBytes(before, StoredImage()))
            QVERIFY2(offset >= kRed && offset <= kBlue, qPrintable(QString::number(offset)));
        QCOMPARE(BoxColor(page), preset);
        QVERIFY(PreviewShows(page, preset));
    }

    // A preset or the colour board's pick that the mouse does not take,
    // refused as the first write or after earlier changes were taken: the
    // mouse holds the colour it had before that change, and so do the boxes
    // and the preview; the user is told that the mouse did not take it.
    void aRefusedColourLeavesTheOldOneEverywhere_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("clicks");  // the last one is refused
        QTest::addColumn<QColor>("held");          // what the mouse holds after it
        // The page and the stored bytes both start at 0, 128, 255, the colour a first-write
        // refusal must leave behind.
        const QColor start(0, 128, 255);
        QTest::newRow("preset, first write") << "failwrite m1" << QStringList{"toolButtonColorK"} << start;
        QTest::newRow("preset, after a preset taken")
            << "failwrite m1 1 after 1" << QStringList{"toolButtonColorA", "toolButtonColorC"} << QColor(255, 0, 0);
        QTest::newRow("board, first write") << "failwrite m1" << QStringList{"label_7"} << start;
        QTest::newRow("board, after a preset and a step taken")
            << "failwrite m1 after 2" << QStringList{"toolButtonColorG", "AddR", "label_7"} << QColor(1, 0, 255);
    }
    void aRefusedColourLeavesTheOldOneEverywhere()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, clicks);
        QFETCH(QColor, held);
        // BreathingPage fills the page from a copy of the image, so the stored bytes are seeded to
        // match what the page shows.
        LampLight *page = BreathingPage(QColor(0, 128, 255));
        SeedByte(kRed, 0);
        SeedByte(kGreen, 128);
        SeedByte(kBlue, 255);
        // The reader answers white for any board press, and preset K writes the same white below.
        PickerAnswers(QColor(255, 255, 255));
        // The fault command from the row makes the last click's write refused.
        QVERIFY(HidSim::ApplyCommand(fault));
        std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());

        for (const QString &target : clicks)
            QTest::mouseClick(Child<QWidget>(page, target), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Every click sends one image, the refused one included.
        QCOMPARE(ImagesSent(), clicks.size());
        QCOMPARE(StoredColor(), held);
        // Reading the mouse back must give the same held colour as the stored bytes.
        QCOMPARE(QColor(ReadImage().LightRed, ReadImage().LightGreen, ReadImage().LightBlue), held);
        QCOMPARE(BoxColor(page), held);
        QVERIFY2(PreviewShows(page, held), qPrintable(PreviewSheet(page)));
        // Only the refused write raises a notice, and it carries the kNoticeRefused code.
        QCOMPARE(notices->count(), 1);
        QCOMPARE(notices->first().first().toInt(), int(kNoticeRefused));
        // The next change is the mouse's again, whole.
        QTest::mouseClick(Button(page, "toolButtonColorK"), Qt::LeftButton);
        QCOMPARE(StoredColor(), QColor(255, 255, 255));
        QCOMPARE(BoxColor(page), QColor(255, 255, 255));
    }

    void plusAndMinusStepOneChannel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("end");
        QTest::addColumn<int>("imagesSent");
        QTest::newRow("+R") << "AddR" << QColor(10, 10, 10) << QColor(11, 10, 10) << 1;
        QTest::newRow("-G") << "ReduceG" << QColor(10, 10, 10) << QColor(10, 9, 10) << 1;
        // At 255 a plus, or at 0 a minus, leaves the channel unchanged and sends no image.
        QTest::newRow("+B at 255") << "AddB" << QColor(0, 0, 255) << QColor(0, 0, 255) << 0;
        QTest::newRow("-R at 0") << "ReduceR" << QColor(0, 9, 9) << QColor(0, 9, 9) << 0;
    }
    void plusAndMinusStepOneChannel()
    {
        QFETCH(QString, button);
        QFETCH(QColor, start);
        QFETCH(QColor, end);
        QFETCH(int, imagesSent);
        LampLight *page = BreathingPage(start);
        QTest::mouseClick(Button(page, button), Qt::LeftButton);
        QCOMPARE(BoxColor(page), end);
        QCOMPARE(ImagesSent(), imagesSent);
        // The stored colour is checked only when a write happened. Without one, the stored bytes
        // keep whatever the mouse held before.
        if (imagesSent > 0)
            QCOMPARE(StoredColor(), end);
    }

    void typingAChannelWritesEveryChange()
    {
        LampLight *page = BreathingPage(QColor(0, 0, 0));
        QSpinBox *green = Box(page, "GSpinBox");
        // The click gives the green box focus, so keyClicks reaches its editor; without the active
        // window this check fails.
        ClickIntoBox(green);
        QVERIFY(green->hasFocus());
        green->selectAll();
        QTest::keyClicks(green, "128");
        // Each keystroke changes the value and writes: 1, then 12, then 128, three images in all.
        QCOMPARE(ImagesSent(), 3);  // 1, 12, 128
        QCOMPARE(StoredColor(), QColor(0, 128, 0));
    }

    void switchAndIdleTimeWriteTheirBytes()
    {
        LampLight *page = FilledPage([](FlashDataMap &image) {
            image.MoveLightOff = 0;
            image.StopCloseTime = 6;
        });
        // The switch toggles byte 11 between 1 and 0 on each click, each a separate write.
        QTest::mouseClick(Button(page, "RippeControl"), Qt::LeftButton);
        QCOMPARE(StoredByte(kMoveLightOff), 1);
        QTest::mouseClick(Button(page, "RippeControl"), Qt::LeftButton);
        QCOMPARE(StoredByte(kMoveLightOff), 0);
        // Idle item 3 is stored as 30, the same mapping the refresh reads back.
        ChooseItem(IdleBox(page), 3);
        QCOMPARE(StoredByte(kSleepTime), 30);
        QCOMPARE(ImagesSent(), 3);
    }

    void offlineClickRaisesOneNoticeAndChangesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("preset") << "toolButtonColorC";
        QTest::newRow("plus") << "AddR";
        QTest::newRow("minus") << "ReduceB";
        QTest::newRow("colour board") << "label_7";
    }
    void offlineClickRaisesOneNoticeAndChangesNothing()
    {
        QFETCH(QString, target);
        LampLight *page = BreathingPage(QColor(5, 6, 7));
        PickerAnswers(QColor(100, 110, 120));
        // With the mouse unplugged, every colour control checks first and stops before changing
        // anything.
        UnplugMouse();
        std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());
        const QString previewBefore = Child<QLabel>(page, "labelPreView")->styleSheet();

        QTest::mouseClick(Child<QWidget>(page, target), Qt::LeftButton);
        QCOMPARE(notices->count(), 1);
        // The offline notice carries code 0.
        QCOMPARE(notices->first().first().toInt(), 0);
        QCOMPARE(BoxColor(page), QColor(5, 6, 7));
        QCOMPARE(Child<QLabel>(page, "labelPreView")->styleSheet(), previewBefore);
        // The board asks no screen colour while offline, so the reader is never called.
        QCOMPARE(m_picks, 0);
        QCOMPARE(ImagesSent(), 0);
    }

    void withoutWritesEveryControlMovesAndNothingIsSent()
    {
        LampLight *page = FilledPage([](FlashDataMap &image) {
            image.LightOn = 1;
            // Mode 1 hides the colour group. Choosing entry 2 below shows it, so the board and
            // presets can be clicked.
            image.LightMode = 1;
            image.LightBrightness = 4;
            image.MoveLightOff = 0;
            image.StopCloseTime = 6;
        });
        // Pulled cable too: without writes the page does not even ask.
        UnplugMouse();
        // With writes off, controls change only the page, and the offline guard is not even
        // consulted, so no notice appears.
        g_WritesAllowed = 0;
        std::unique_ptr<QSignalSpy> notices(OfflineNoticeSpy());
        PickerAnswers(QColor(1, 2, 3));

        ChooseItem(ModeBox(page), 2);
        DragSlider(Slider(page, "horizontalLight"), 9);
        QTest::mouseClick(Button(page, "RippeControl"), Qt::LeftButton);
        ChooseItem(IdleBox(page), 5);
        QTest::mouseClick(Board(page), Qt::LeftButton, Qt::NoModifier, QPoint(150, 17));
        // The board pick still fills the boxes with the reader's 1, 2, 3.
        QCOMPARE(BoxColor(page), QColor(1, 2, 3));
        QTest::mouseClick(Button(page, "toolButtonColorE"), Qt::LeftButton);
        QTest::mouseClick(Button(page, "ReduceR"), Qt::LeftButton);

        QCOMPARE(ModeBox(page)->currentIndex(), 2);
        QCOMPARE(Box(page, "LightSpinBox_2")->value(), 9);
        QVERIFY(Button(page, "RippeControl")->isChecked());
        QCOMPARE(IdleBox(page)->currentIndex(), 5);
        // Preset E followed by -R gives 254, 255, 0: E's red 255 stepped down once.
        QCOMPARE(BoxColor(page), QColor(254, 255, 0));
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(notices->count(), 0);
    }

    void boardPressPicksTheScreenColour_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("picks");
        QTest::newRow("left press") << "left" << true << true;
        QTest::newRow("right press") << "right" << true << true;
        QTest::newRow("no colour") << "left" << false << false;
        // A double-click event alone picks nothing, and neither does a press on the board hidden
        // in mode off.
        QTest::newRow("press of a double click") << "double" << true << false;
        QTest::newRow("board hidden in mode off") << "hidden" << true << false;
    }
    void boardPressPicksTheScreenColour()
    {
        QFETCH(QString, how);
        QFETCH(bool, answers);
        QFETCH(bool, picks);
        LampLight *page = BreathingPage(QColor(200, 200, 200));
        if (how == "hidden")
            ChooseItem(ModeBox(page), 0);
        // The count is taken after the optional mode-off choice, which writes one image itself.
        const int sentBefore = ImagesSent();
        PickerAnswers(answers ? std::optional<QColor>(QColor(10, 20, 30)) : std::nullopt);
        QSpinBox *red = Box(page, "RSpinBox");
        // Focus goes to the red box first, so the check at the end can show whether the press took
        // it away.
        ClickIntoBox(red);
        const QString previewBefore = Child<QLabel>(page, "labelPreView")->styleSheet();

        const QPoint onBoard(100, 17);
        if (how == "double")
            SendPress(Board(page), QEvent::MouseButtonDblClick, Qt::LeftButton, onBoard);
        else
            SendPress(Board(page), QEvent::MouseButtonPress, how == "right" ? Qt::RightButton : Qt::LeftButton,
                      onBoard);

        if (picks) {
            QCOMPARE(BoxColor(page), QColor(10, 20, 30));
            QVERIFY(Child<QLabel>(page, "labelPreView")->styleSheet().contains("rgb(10,20,30)"));
            QCOMPARE(StoredColor(), QColor(10, 20, 30));
            QCOMPARE(ImagesSent() - sentBefore, 1);
        } else {
            QCOMPARE(BoxColor(page), QColor(200, 200, 200));
            QCOMPARE(Child<QLabel>(page, "labelPreView")->styleSheet(), previewBefore);
            QCOMPARE(ImagesSent(), sentBefore);
        }
        // The reader is consulted for any single press on a visible board, even when it answers
        // with no colour.
        QCOMPARE(m_picks, how == "double" || how == "hidden" ? 0 : 1);
        // Every press but the double click's takes the focus from the channel box.
        QCOMPARE(red->hasFocus(), how == "double");
    }

    void pressBesideTheBoardOnlyMovesTheFocus()
    {
        LampLight *page = FilledPage([](FlashDataMap &image) {
            image.LightOn = 1;
            image.LightMode = 2;
        });
        PickerAnswers(QColor(10, 20, 30));
        QSpinBox *blue = Box(page, "BSpinBox");
        ClickIntoBox(blue);
        QVERIFY(blue->hasFocus());
        const QColor before = BoxColor(page);

        // label_8 is next to the board. A press there moves focus to the page itself, with no pick
        // and no write.
        SendPress(Child<QLabel>(page, "label_8"), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
        QVERIFY(!blue->hasFocus());
        QVERIFY(page->hasFocus());
        QCOMPARE(m_picks, 0);
        QCOMPARE(BoxColor(page), before);
        QCOMPARE(ImagesSent(), 0);
    }

    void realPickerReadsTheBoardUnderTheCursor()
    {
        LampLight *page = FilledPage([](FlashDataMap &image) {
            image.LightOn = 1;
            image.LightMode = 2;
        });
        QLabel *board = Board(page);
        // The repaint puts the board on screen, so grab() and the real reader see the same pixels.
        m_host->repaint();  // the board on screen, not only in the widget tree
        // Three points across the board's width should give different colours, each compared with
        // the pixel under the moved cursor.
        for (int x : {20, 150, 290}) {
            const QPoint onBoard(x, 17);
            const QColor shown = board->grab().toImage().pixelColor(onBoard);
            QCursor::setPos(board->mapToGlobal(onBoard));
            SendPress(board, QEvent::MouseButtonPress, Qt::LeftButton, onBoard);
            QCOMPARE(BoxColor(page), shown);
            QCOMPARE(StoredColor(), shown);
        }
    }

    void resetSetsDefaultsAndKeepsColourAndSliders()
    {
        LampLight *page = NewPage();
        // The import refresh leaves the sliders disabled, and the reset must not enable them
        // again.
        page->SlotUpDataLightUIA(ImageWith([](FlashDataMap &image) {
            image.LightOn = 0;
            image.LightRed = 1;
            image.LightGreen = 2;
            image.LightBlue = 3;
            image.MoveLightOff = 0;
            image.StopCloseTime = 240;
        }));
        const QByteArray before = StoredImage();

        page->SlotFormResetLight();
        // The reset picks entry 1, brightness 10, speed 8, the switch on and idle item 2. It keeps
        // the imported colour and writes nothing.
        QCOMPARE(ModeBox(page)->currentIndex(), 1);
        QCOMPARE(ShownParts(page), (QStringList{"brightness", "speed"}));
        QCOMPARE(Slider(page, "horizontalLight")->value(), 10);
        QCOMPARE(Slider(page, "horizontalSpeed")->value(), 8);
        QCOMPARE(Box(page, "LightSpinBox_2")->value(), 10);
        QCOMPARE(Box(page, "SpeedSpinBox_2")->value(), 8);
        QVERIFY(Button(page, "RippeControl")->isChecked());
        QCOMPARE(IdleBox(page)->currentIndex(), 2);
        QCOMPARE(BoxColor(page), QColor(1, 2, 3));
        QVERIFY(!Slider(page, "horizontalLight")->isEnabled());
        QCOMPARE(g_LightRefreshing.load(), uint8_t(0));
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(StoredImage(), before);
    }

    void everyTagReachesItsWidget()
    {
        LampLight *page = NewPage();
        // Each tag is the element name the page looks up under Light for the widget or item of the
        // same name.
        QStringList tags{"label", "label_2", "label_3", "label_4", "label_5", "label_6", "label_8",
                         "label_10", "label_11", "label_12", "label_13", "LightMod"};
        for (int i = 1; i <= 5; ++i)
            tags << QString("LightMod%1").arg(i);
        tags << "StopCloseTime";
        for (int i = 1; i <= 10; ++i)
            tags << QString("StopCloseTime%1").arg(i);
        // A language file whose every text names its own tag.
        QTemporaryDir folder;
        QDir().mkpath(folder.path() + "/Language");
        QFile file(folder.path() + "/Language/0-English.xml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The root is Total with a Light element. An unknown child tests that extra tags are
        // skipped without harm.
        file.write("<Total><Light>");
        for (const QString &tag : tags)
            file.write(QString("<%1>text %1</%1>").arg(tag).toUtf8());
        file.write("<Unknown>skipped</Unknown></Light></Total>");
        file.close();
        // VOGM_APP_DIR is pointed at the temporary folder only for the language load, then
        // restored so later tests read the usual folder.
        const QByteArray appDir = qgetenv("VOGM_APP_DIR");
        qputenv("VOGM_APP_DIR", folder.path().toLocal8Bit());
        // Language 0 reads Language/0-English.xml from that folder.
        page->SlotChangeLanguage(0);
        qputenv("VOGM_APP_DIR", appDir);

        for (const QString &name : QStringList{"label", "label_2", "label_3", "label_4", "label_5", "label_6",
                                               "label_8", "label_10", "label_11", "label_12", "label_13"})
            QCOMPARE(Child<QLabel>(page, name)->text(), "text " + name);
        // The mode box takes item 0 from LightMod and items 1 to 5 from LightMod1 to LightMod5.
        // The idle box follows the same pattern with StopCloseTime and its 10 numbered tags.
        QCOMPARE(ModeBox(page)->itemText(0), QString("text LightMod"));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(ModeBox(page)->itemText(i), QString("text LightMod%1").arg(i));
        QCOMPARE(IdleBox(page)->itemText(0), QString("text StopCloseTime"));
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(IdleBox(page)->itemText(i), QString("text StopCloseTime%1").arg(i));
    }

    void storedLanguageIsLoadedAtConstruction()
    {
        QSettings macroIni(TestSupport::BaseFolder() + "/Macro.ini", QSettings::IniFormat);
        // The construction reads the stored language 5. The setting goes back to 0 right after, so
        // later pages load language 0.
        macroIni.setValue("Language/Language", "5");
        macroIni.sync();
        LampLight *page = NewPage();
        macroIni.setValue("Language/Language", "0");
        macroIni.sync();
        // These texts come from language 5's file, so they show the page was translated while it
        // was built.
        QCOMPARE(Child<QLabel>(page, "label_2")->text(), QString::fromUtf8("明るさ"));
        QCOMPARE(ModeBox(page)->itemText(2), QString::fromUtf8("単色呼吸"));
        QCOMPARE(IdleBox(page)->itemText(3), QString::fromUtf8("5分"));
    }
};

VOGM_TEST_MAIN(TestLampLight)
#include "tst_lamplight.moc"
