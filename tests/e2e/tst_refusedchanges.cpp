// Changes the mouse does not take, made the way a person makes them on the
// sensor page of the program's main window and on the page host's lighting
// page, against the simulated world's write fault: a row per change. After
// each row every profile the mouse stores is what the row expects, the
// controls show the device state, the notices are counted by kind, and the
// page idles (no timer of its controls runs, a slider's click repeat
// included). The mouse events of the presses go through the window as the
// window system delivers them, so a notice that opened while the button was
// held would keep the release from the control, as it would from a person.
// A second table holds the button down on the groove of each plain slider
// (the sensor page's, the page host's lighting page's and alternative
// panels'): a refused first step ends the press, Qt's click repeat with it.
// A third table holds what reaches the page without a change of the user's
// (a handle dropped where it changes nothing, a rate the mouse reports
// itself): with a refusal armed, nothing is told. A last case checks that a
// writer called from a control's signal returns before its notice opens.

#include "dialog.h"
#include "dialogmain.h"
#include "devicelist.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "hostedpages.h"
#include "mouseimages.h"
#include "notices.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "programwindow.h"
#include "sensor.h"
#include "sensordpi.h"
#include "sensorcoding.h"
#include "sensormodel.h"
#include "testsupport.h"
#include "worldfixtures.h"
#include "writers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const char *const kValueButtons[] = {"BlueButton",  "BrightRedButton", "RedButton",       "YellowButton",
                                     "GreenButton", "PurpleButton",    "LightBlueButton", "LightYellowButton"};
constexpr int kSteady = 1;        // the indicator's steady and breathing modes
constexpr int kBreathing = 2;
constexpr int kColourFlow = 1;    // the lighting page's modes
constexpr int kSingleBreath = 2;
// Report-rate codes of the image.
constexpr int kRateCode1000 = 1;
constexpr int kRateCode4000 = 32;

using Fixtures::ImageOf;
using Fixtures::StoredProfiles;
using Profiles = QList<QByteArray>;

// What a row sees of the program.
struct Scene {
    DialogMain *window = nullptr;
    // A page of the page host (the lighting page, the alternative panels),
    // for the rows that use one.
    std::unique_ptr<QWidget> hosted;
    // A press whose release is still to come: given as soon as a notice
    // shows (a person lets go of the button before reading it), or after the
    // press if none shows.
    QWidget *pressedOn = nullptr;
    QPoint pressedAt;

    Dialog *Page() const { return window->DevicePage(); }
    QWidget *Shown() const { return hosted ? hosted.get() : static_cast<QWidget *>(window); }
    template <typename T = QAbstractButton>
    T *Child(const char *name) const
    {
        QWidget *root = hosted ? hosted.get() : static_cast<QWidget *>(Page());
        T *child = root->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no %s", name);
        return child;
    }
    void Click(const char *name) const { QTest::mouseClick(Child(name), Qt::LeftButton); }
    void Press(QWidget *widget, const QPoint &at)
    {
        pressedOn = widget;
        pressedAt = at;
        TestSupport::LeftButtonAt(QEvent::MouseButtonPress, widget, at);
        Release();
    }
    void Release()
    {
        if (!pressedOn)
            return;
        QWidget *widget = std::exchange(pressedOn, nullptr);
        TestSupport::LeftButtonAt(QEvent::MouseButtonRelease, widget, pressedAt);
    }
    QStringList RunningTimers() const
    {
        QStringList running = TestSupport::RunningTimers(Page());
        if (hosted)
            running << TestSupport::RunningTimers(hosted.get());
        return running;
    }
    // No timer of the page is left running, a slider's click repeat included.
    bool Idles() const
    {
        return QTest::qWaitFor([this] { return RunningTimers().isEmpty(); }, TestSupport::kHangGuardMs);
    }
    bool Settle() const
    {
        return HidSim::WaitUntilIdle() && QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs);
    }
};

// ---- the controls against the device state ----

void DpiPanelShowsTheState(Scene &s)
{
    const FlashDataMap state = ReadImage();
    const int current = state.DpiLevel;
    for (int level = 0; level < state.DpiLevelCount; ++level) {
        auto *button = s.Child<QToolButton>(kValueButtons[level]);
        QCOMPARE(button->text(), QString::number(DecodeLevelDpi(state.DpiLevels[level])));
        QCOMPARE(button->isChecked(), level == current);
    }
    const int value = DecodeLevelDpi(state.DpiLevels[current]);
    QCOMPARE(s.Child<QSpinBox>("spinBoxA")->value(), value);
    QCOMPARE(SnapDpi(s.Child<QSlider>("horizontalSliderC")->value()).value, SnapDpi(value).value);
}

void IndicatorShowsTheState(Scene &s)
{
    const FlashDataMap state = ReadImage();
    const int step = Sensor::BrightnessStepForCode(state.DpiLedBrightness);
    QCOMPARE(s.Child<QSlider>("LightH")->value(), step);
    QCOMPARE(s.Child<QSpinBox>("LightSpinBox")->value(), step);
}

// The custom colour's boxes and preview show the colour the state holds.
void ColourShowsTheState(Scene &s)
{
    const FlashDataMap state = ReadImage();
    QCOMPARE(s.Child<QComboBox>("LightMod")->currentIndex(), kSingleBreath);
    QCOMPARE(s.Child<QSpinBox>("RSpinBox")->value(), int(state.LightRed));
    QCOMPARE(s.Child<QSpinBox>("GSpinBox")->value(), int(state.LightGreen));
    QCOMPARE(s.Child<QSpinBox>("BSpinBox")->value(), int(state.LightBlue));
    QVERIFY(s.Child<QWidget>("labelPreView")->styleSheet().contains(
        QStringLiteral("rgb(%1,%2,%3)").arg(state.LightRed).arg(state.LightGreen).arg(state.LightBlue)));
}

void LightingShowsTheState(Scene &s)
{
    const FlashDataMap state = ReadImage();
    const int mode = state.LightOn != 0 ? state.LightMode : 0;
    QCOMPARE(s.Child<QComboBox>("LightMod")->currentIndex(), mode);
    // Colour flow shows no colour of its own: neither the board nor the boxes.
    QCOMPARE(mode, kColourFlow);
    QVERIFY(!s.Child<QWidget>("label_7")->isVisibleTo(s.hosted.get()));
    QVERIFY(!s.Child<QWidget>("RSpinBox")->isVisibleTo(s.hosted.get()));
    QVERIFY(s.Child<QWidget>("horizontalSpeed")->isVisibleTo(s.hosted.get()));
}

// ---- the rows' steps ----

bool ShowSensorPage(Scene &s)
{
    s.Click("SensorButton");
    return s.Settle();
}

// The sensor page with the indicator in `mode`, which shows its slider.
bool ShowIndicator(Scene &s, int mode)
{
    if (!ShowSensorPage(s))
        return false;
    PanelFixture::ChooseItem(s.Child<QComboBox>("Model"), mode);
    return s.Settle() && ReadImage().DpiLedMode == mode && ReadImage().DpiLedOn == 1;
}

bool ShowSteadyIndicator(Scene &s)
{
    return ShowIndicator(s, kSteady) && s.Child<QSlider>("LightH")->isVisible();
}

// A page of the page host over the program's current mouse.
bool ShowHosted(Scene &s, const QString &title)
{
    for (const HostedPage &hosted : HostedPages()) {
        if (hosted.title == title)
            s.hosted.reset(DarkPage(hosted.build(ReadImage())));
    }
    if (!s.hosted)
        return false;
    s.hosted->show();
    return QTest::qWaitForWindowExposed(s.hosted.get(), TestSupport::kHangGuardMs);
}

// The page host's lighting page, showing colour flow.
bool ShowHostedLighting(Scene &s)
{
    if (!ShowHosted(s, QStringLiteral("Lighting page")))
        return false;
    PanelFixture::ChooseItem(s.Child<QComboBox>("LightMod"), kColourFlow);
    return s.Settle() && ReadImage().LightMode == kColourFlow && ReadImage().LightOn == 1;
}

// The page host's alternative panels; `modeBox`, when given, is a mode of
// the indicator panel to click first (it shows that mode's slider).
bool ShowAlternativePanels(Scene &s, const char *modeBox = nullptr)
{
    if (!ShowHosted(s, QStringLiteral("Alternative panels")))
        return false;
    QAbstractButton *box = nullptr;
    if (modeBox) {
        // The lift-off panel has boxes of the same names.
        box = s.Child<QWidget>("SensorEffectB")->findChild<QAbstractButton *>(QLatin1String(modeBox));
        if (!box)
            return false;
        // On its box: the text beside it may end before the middle.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }
    return s.Settle() && (!box || box->isChecked());
}

// The level the mouse is on, and the level whose value lies furthest above it.
struct Levels {
    int current = -1;
    int clicked = -1;
};

Levels PickLevels()
{
    const FlashDataMap state = ReadImage();
    Levels levels{state.DpiLevel, -1};
    int highest = DecodeLevelDpi(state.DpiLevels[levels.current]);
    for (int level = 0; level < state.DpiLevelCount; ++level) {
        const int value = DecodeLevelDpi(state.DpiLevels[level]);
        if (value > highest) {
            highest = value;
            levels.clicked = level;
        }
    }
    return levels;
}

// The press, a move and the release of the left button on `widget`,
// delivered to it as the panel's own handlers take them.
void DragOn(QWidget *widget, const QPoint &from, const QPoint &to)
{
    const auto send = [widget](QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The sensor page with the first of two levels current.
bool ShowTwoLevels(Scene &s)
{
    if (!ShowSensorPage(s))
        return false;
    s.Click(kValueButtons[0]);
    PanelFixture::ChooseItem(s.Child<QComboBox>("ChooseEvent"), 1);
    return s.Settle() && ReadImage().DpiLevel == 0 && ReadImage().DpiLevelCount == 2;
}

// The sensor page on 4000 Hz, which shows the sensor mode as "Corded".
bool ShowHighRate(Scene &s)
{
    if (!ShowSensorPage(s))
        return false;
    s.Click("Button4000HZ");
    const auto *mode = s.Child<QComboBox>("ModelChoose");
    return s.Settle() && ReadImage().ReportRate == kRateCode4000 && mode->currentText() == QLatin1String("Corded");
}

// The mouse's own rate, shown on the page, with the sensor mode it holds.
void RateShowsTheState(Scene &s)
{
    const FlashDataMap state = ReadImage();
    QCOMPARE(int(state.ReportRate), kRateCode1000);
    QVERIFY(s.Child("Button1000HZ")->isChecked());
    const auto *mode = s.Child<QComboBox>("ModelChoose");
    QVERIFY(mode->isEnabled());
    QCOMPARE(mode->currentIndex(), int(state.SensorMode));
}

void HandleShowsTheState(Scene &s)
{
    QCOMPARE(int(ReadImage().DpiLevel), 0);
    QVERIFY(s.Child<QToolButton>(kValueButtons[0])->isChecked());
    QCOMPARE(s.Child<QWidget>("label_8")->pos(), s.Child<SensorDPI>("frameDpi")->SnapPoint(0));
    DpiPanelShowsTheState(s);
}

}  // namespace

using Step = std::function<bool(Scene &)>;
using Expect = std::function<Profiles(const Profiles &before, int activeProfile)>;
using Check = std::function<void(Scene &)>;
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(Check)

class TestRefusedChanges : public TestSupport::MainWindowSuite
{
    Q_OBJECT
private slots:
    void aRefusedChangeLeavesEverythingAsItWas_data();
    void aRefusedChangeLeavesEverythingAsItWas();
    void aRefusalEndsAHeldPressOnASlider_data();
    void aRefusalEndsAHeldPressOnASlider();
    void noNoticeWithoutAChangeOfTheUser_data();
    void noNoticeWithoutAChangeOfTheUser();
    void aWriterReturnsBeforeItsNoticeOpens();
};

void TestRefusedChanges::aRefusedChangeLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<Step>("setUp");
    QTest::addColumn<Step>("act");
    QTest::addColumn<Expect>("stored");
    QTest::addColumn<Check>("shows");

    const Expect unchanged = [](const Profiles &before, int) { return before; };

    // A level tile clicked, refused, and then "+": the step goes to the level
    // the mouse is on, from its own value, not from the refused tile's.
    QTest::newRow("DPI level tile refused, then plus")
        << "0xFF14" << "m2" << Step(ShowSensorPage)
        << Step([](Scene &s) {
               const Levels levels = PickLevels();
               if (levels.clicked < 0 || !Fixtures::World("failwrite m2"))
                   return false;
               s.Click(kValueButtons[levels.clicked]);
               if (!s.Settle())
                   return false;
               s.Click("AddLevelA");
               return s.Settle();
           })
        << Expect([](const Profiles &before, int active) {
               // Only the current level's record: one step up from its value.
               Profiles after = before;
               const FlashDataMap image = ImageOf(before.at(active));
               const int current = image.DpiLevel;
               const int value = DecodeLevelDpi(image.DpiLevels[current]);
               // (The mouse's levels lie inside a range, off its maximum.)
               int next = -1;
               for (const DpiRange &range : CurrentDpiRanges()) {
                   if (next < 0 && value >= range.min && value < range.max)
                       next = value + range.step;
               }
               const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), next);
               const int at = int(offsetof(FlashDataMap, DpiLevels)) + current * int(sizeof(DpiLevelRecord));
               after[active][at] = char(code.X);
               after[active][at + 1] = char(code.X);
               after[active][at + 2] = char(code.Flags);
               return after;
           })
        << Check(DpiPanelShowsTheState);

    // A press on the DPI slider's groove far right of the knob.
    QTest::newRow("DPI slider groove refused")
        << "0xFF14" << "m2" << Step(ShowSensorPage)
        << Step([](Scene &s) {
               auto *slider = s.Child<QSlider>("horizontalSliderC");
               if (!Fixtures::World("failwrite m2"))
                   return false;
               s.Press(slider, QPoint(slider->width() - 4, slider->height() / 2));
               return s.Settle();
           })
        << unchanged << Check(DpiPanelShowsTheState);

    // The same on the indicator's brightness slider (a plain slider, which
    // pages towards the press and repeats while the button is held).
    QTest::newRow("indicator brightness groove refused")
        << "0xFF14" << "m2" << Step(ShowSteadyIndicator)
        << Step([](Scene &s) {
               auto *slider = s.Child<QSlider>("LightH");
               if (slider->value() >= slider->maximum() - 1 || !Fixtures::World("failwrite m2"))
                   return false;
               s.Press(slider, QPoint(slider->width() - 4, slider->height() / 2));
               return s.Settle();
           })
        << unchanged << Check(IndicatorShowsTheState);

    // The page host's lighting page on the cable mouse, from colour flow to
    // single-colour breathing.
    QTest::newRow("lighting mode refused")
        << "0xFF01" << "m1" << Step(ShowHostedLighting)
        << Step([](Scene &s) {
               if (!Fixtures::World("failwrite m1"))
                   return false;
               PanelFixture::ChooseItem(s.Child<QComboBox>("LightMod"), kSingleBreath);
               return s.Settle();
           })
        << unchanged << Check(LightingShowsTheState);

    // A preset on the lighting page in single-colour breathing: the colour
    // is refused whole, no channel of it reaches the mouse.
    QTest::newRow("lighting preset refused")
        << "0xFF01" << "m1"
        << Step([](Scene &s) {
               if (!ShowHostedLighting(s))
                   return false;
               PanelFixture::ChooseItem(s.Child<QComboBox>("LightMod"), kSingleBreath);
               return s.Settle() && ReadImage().LightMode == kSingleBreath;
           })
        << Step([](Scene &s) {
               const FlashDataMap state = ReadImage();
               const char *preset = state.LightRed == 255 && state.LightGreen == 255 && state.LightBlue == 255
                                        ? "toolButtonColorG"
                                        : "toolButtonColorK";
               if (!Fixtures::World("failwrite m1"))
                   return false;
               s.Click(preset);
               return s.Settle();
           })
        << unchanged << Check(ColourShowsTheState);
}

void TestRefusedChanges::aRefusalEndsAHeldPressOnASlider_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<Step>("setUp");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<bool>("refused");

    const Step steady = [](Scene &s) { return ShowIndicator(s, kSteady); };
    const Step breathing = [](Scene &s) { return ShowIndicator(s, kBreathing); };
    const Step panels = [](Scene &s) { return ShowAlternativePanels(s); };
    QTest::newRow("indicator brightness") << "0xFF14" << "m2" << steady << "LightH" << true;
    QTest::newRow("indicator speed") << "0xFF14" << "m2" << breathing << "SpeedH" << true;
    QTest::newRow("lighting brightness") << "0xFF01" << "m1" << Step(ShowHostedLighting) << "horizontalLight" << true;
    QTest::newRow("lighting speed") << "0xFF01" << "m1" << Step(ShowHostedLighting) << "horizontalSpeed" << true;
    QTest::newRow("indicator panel B brightness")
        << "0xFF01" << "m1" << Step([](Scene &s) { return ShowAlternativePanels(s, "MM1"); }) << "LightH" << true;
    QTest::newRow("indicator panel B speed")
        << "0xFF01" << "m1" << Step([](Scene &s) { return ShowAlternativePanels(s, "MM2"); }) << "SpeedH" << true;
    QTest::newRow("debounce slider") << "0xFF01" << "m1" << panels << "Debunce" << true;
    QTest::newRow("sleep-time slider") << "0xFF01" << "m1" << panels << "StopClose" << true;
    // Without a refusal Qt's click repeat goes on, each step written.
    QTest::newRow("debounce slider taken") << "0xFF01" << "m1" << panels << "Debunce" << false;
}

// The left button held down on a slider's groove beside the handle: the
// handle steps at once, and Qt's click repeat steps on while the button is
// held. When the mouse refuses the first step, nothing of the press reaches
// it: the repeat ends at once (no timer runs on the slider while the button
// is still down), the slider shows what the mouse holds, the release writes
// nothing, and the notice that follows it says what is true.
void TestRefusedChanges::aRefusalEndsAHeldPressOnASlider()
{
    QFETCH(QString, pid);
    QFETCH(QString, mouse);
    QFETCH(Step, setUp);
    QFETCH(QString, slider);
    QFETCH(bool, refused);
    QVERIFY(TestSupport::OpenTile(m_window, pid));
    Scene scene;
    scene.window = m_window;
    QVERIFY(setUp(scene));
    auto *held = scene.Child<QSlider>(qPrintable(slider));
    QVERIFY(held->isVisible() && held->isEnabled());

    QList<int> kinds;
    const QString shot =
        QStringLiteral("heldpress-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    TestSupport::ModalWatcher notices({{QStringLiteral("MouseOffLine"), QStringLiteral("NewHong")}});
    notices.inspect = [&](QWidget *modal) {
        if (qobject_cast<MouseOffLine *>(modal))
            kinds << g_OfflineNoticeKind;
        TestSupport::SaveShot(TestSupport::WithPopup(scene.Shown(), modal), shot);
    };
    // Towards the end with more room, so that a repeat has steps to take.
    const int value = held->value();
    const bool up = held->maximum() - value >= value - held->minimum();
    QVERIFY(qAbs((up ? held->maximum() : held->minimum()) - value) >= 2);
    const QPoint groove(up ? held->width() - 4 : 4, held->height() / 2);
    const auto writes = [] { return int(HidSim::CallsOf("ProtocolDataUpdate").size()); };
    if (refused)
        QVERIFY(Fixtures::World("failwrite " + mouse));
    const QByteArray before = HidSim::StoredImage(mouse);
    const int writesBefore = writes();

    TestSupport::LeftButtonAt(QEvent::MouseButtonPress, held, groove);
    // A failed check still lets go of the button, or the next rows would
    // find it held.
    bool down = true;
    const auto letGo = [&] {
        if (std::exchange(down, false))
            TestSupport::LeftButtonAt(QEvent::MouseButtonRelease, held, groove);
    };
    const auto letGoAnyway = qScopeGuard(letGo);
    // Held until the repeat has taken a step, or until no timer of the
    // slider is left to take one.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return writes() > writesBefore + 1
                   || (writes() == writesBefore + 1 && TestSupport::RunningTimers(held).isEmpty());
        },
        TestSupport::kHangGuardMs));
    if (refused) {
        QCOMPARE(writes(), writesBefore + 1);
        QCOMPARE(held->value(), value);
        QCOMPARE(HidSim::StoredImage(mouse), before);
    }
    letGo();
    QVERIFY(QTest::qWaitFor([&] { return (!refused || !kinds.isEmpty()) && scene.Settle(); },
                            TestSupport::kHangGuardMs));

    QCOMPARE(kinds, refused ? QList<int>{kNoticeRefused} : QList<int>{});
    // The mouse, the state and the slider agree.
    QCOMPARE(HidSim::StoredImage(mouse), Fixtures::ImageBytes(ReadImage()));
    if (refused) {
        QCOMPARE(writes(), writesBefore + 1);
        QCOMPARE(HidSim::StoredImage(mouse), before);
        QCOMPARE(held->value(), value);
    } else {
        QVERIFY(HidSim::StoredImage(mouse) != before);
        QCOMPARE(qAbs(held->value() - value), writes() - writesBefore);
    }
    QVERIFY2(scene.Idles(), qPrintable(scene.RunningTimers().join(QStringLiteral(", "))));
}

void TestRefusedChanges::aRefusedChangeLeavesEverythingAsItWas()
{
    QFETCH(QString, pid);
    QFETCH(QString, mouse);
    QFETCH(Step, setUp);
    QFETCH(Step, act);
    QFETCH(Expect, stored);
    QFETCH(Check, shows);
    QVERIFY(TestSupport::OpenTile(m_window, pid));
    Scene scene;
    scene.window = m_window;
    QVERIFY(setUp(scene));

    // Each notice: the release a person gives before reading it, a picture of
    // the page under it, and the answer.
    QList<int> kinds;
    const QString shot =
        QStringLiteral("refusedchanges-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    TestSupport::ModalWatcher notices({{QStringLiteral("MouseOffLine"), QStringLiteral("NewHong")}});
    notices.inspect = [&](QWidget *modal) {
        if (qobject_cast<MouseOffLine *>(modal))
            kinds << g_OfflineNoticeKind;
        scene.Release();
        TestSupport::SaveShot(TestSupport::WithPopup(scene.Shown(), modal), shot);
    };
    const Profiles before = StoredProfiles(mouse);
    const int active = HidSim::ActiveProfile(mouse);

    QVERIFY(act(scene));
    QVERIFY(scene.Settle());

    QCOMPARE(kinds, QList<int>{kNoticeRefused});
    const Profiles after = StoredProfiles(mouse);
    const Profiles expected = stored(before, active);
    for (int profile = 0; profile < HidSim::kProfileCount; ++profile)
        QVERIFY2(after.at(profile) == expected.at(profile), qPrintable(QStringLiteral("profile %1").arg(profile)));
    QCOMPARE(HidSim::StoredImage(mouse), Fixtures::ImageBytes(ReadImage()));
    shows(scene);
    // The page idles: a timer a control started for a moment (the list of a
    // box that just closed) ends, and none is left running, a slider's click
    // repeat included.
    QVERIFY2(scene.Idles(), qPrintable(scene.RunningTimers().join(QStringLiteral(", "))));
}

void TestRefusedChanges::noNoticeWithoutAChangeOfTheUser_data()
{
    QTest::addColumn<Step>("setUp");
    QTest::addColumn<Step>("act");
    QTest::addColumn<int>("sent");   // ProtocolDataUpdate calls
    QTest::addColumn<int>("taken");  // of them, writes the mouse stored
    QTest::addColumn<Check>("shows");

    // Two levels in use: a drop under the fourth is beyond the last one, and
    // the handle goes back with the level unchanged.
    QTest::newRow("handle dropped beyond the last level")
        << Step(ShowTwoLevels)
        << Step([](Scene &s) {
               auto *panel = s.Child<SensorDPI>("frameDpi");
               const QPoint handle = s.Child<QWidget>("label_8")->geometry().center();
               DragOn(panel, handle, QPoint(panel->SnapPoint(3).x() + 5, handle.y()));
               return s.Settle();
           })
        << 0 << 0 << Check(HandleShowsTheState);
    // The mouse went to 1000 Hz itself and says so: the page shows it, the
    // sensor mode box with the mode the mouse holds. Only the image the mouse
    // expects back after a report goes to it, and its refusal is not told.
    QTest::newRow("rate reported by the mouse")
        << Step(ShowHighRate)
        << Step([](Scene &s) {
               FlashDataMap stored = ImageOf(HidSim::StoredImage("m2"));
               stored.ReportRate = kRateCode1000;
               if (!HidSim::SetStoredImage("m2", Fixtures::ImageBytes(stored)) || !HidSim::SendStatusChange("m2", 1 << 1))
                   return false;
               return QTest::qWaitFor([&s] { return s.Child("Button1000HZ")->isChecked(); }, TestSupport::kHangGuardMs)
                      && s.Settle();
           })
        << 1 << 0 << Check(RateShowsTheState);
}

// What the page does on its own is never told as a refusal of the user's
// change: with the mouse's refusal armed, no notice shows, the write count is
// the row's, and the mouse, the state and the page agree.
void TestRefusedChanges::noNoticeWithoutAChangeOfTheUser()
{
    QFETCH(Step, setUp);
    QFETCH(Step, act);
    QFETCH(int, sent);
    QFETCH(int, taken);
    QFETCH(Check, shows);
    QVERIFY(TestSupport::OpenTile(m_window, QStringLiteral("0xFF14")));
    Scene scene;
    scene.window = m_window;
    QVERIFY(setUp(scene));
    TestSupport::ModalWatcher notices({{QStringLiteral("MouseOffLine"), QStringLiteral("NewHong")}});
    QVERIFY(Fixtures::World("failwrite m2"));
    HidSim::ResetWriteStats();
    const auto calls = [] { return int(HidSim::CallsOf("ProtocolDataUpdate").size()); };
    const int callsBefore = calls();

    QVERIFY(act(scene));

    QCOMPARE(notices.Classes(), QStringList());
    QCOMPARE(calls() - callsBefore, sent);
    QCOMPARE(int(HidSim::CurrentWriteStats().calls), taken);
    QCOMPARE(HidSim::StoredImage("m2"), Fixtures::ImageBytes(ReadImage()));
    shows(scene);
}

// A writer called from a control's value signal returns its result to the
// handler at once; the notice opens after the handler is done.
void TestRefusedChanges::aWriterReturnsBeforeItsNoticeOpens()
{
    QVERIFY(TestSupport::OpenTile(m_window, QStringLiteral("0xFF14")));
    QSlider slider;
    slider.setRange(1, 5);
    WriteResult result = WriteResult::Done;
    bool returned = false;
    connect(&slider, &QSlider::valueChanged, this, [&](int value) {
        result = WriteDpiLedSpeed(value);
        returned = true;
    });
    bool returnedWhenShown = false;
    TestSupport::ModalWatcher notices({{QStringLiteral("MouseOffLine"), QStringLiteral("NewHong")}});
    notices.inspect = [&](QWidget *) { returnedWhenShown = returned; };
    QVERIFY(Fixtures::World("failwrite m2"));

    slider.setValue(4);

    QVERIFY(returned);
    QCOMPARE(result, WriteResult::Refused);
    QVERIFY(QTest::qWaitFor([&] { return !notices.seen.isEmpty() && Settled(); }, TestSupport::kHangGuardMs));
    QCOMPARE(notices.Classes(), QStringList{"MouseOffLine"});
    QVERIFY(returnedWhenShown);
}

VOGM_TEST_MAIN(TestRefusedChanges)
#include "tst_refusedchanges.moc"
