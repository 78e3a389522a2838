// What a new user met on the device list and the device page, with the real
// main window and the simulated default world: the popup after a tile click
// closes once the pages are filled, a short debounce warns on the screen, a
// press on the DPI knob writes nothing, the colour dialog of a level opens at
// its colour and goes with the page, a switched-off mouse shows no battery,
// a re-read keeps the window served, and leaving the page ends the wait and
// a macro recording, whichever way the device goes.

#include "connection.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macrorows.h"
#include "postmsg.h"
#include "mytoolbuttonenter.h"
#include "notices.h"
#include "sensordpi.h"
#include "steppedclock.h"
#include "devicelist.h"
#include "testsupport.h"
#include "updataparam.h"
#include "waits.h"
#include "worker.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <functional>

namespace {

constexpr int kDevicePage = 1;
constexpr int kSelectionPage = 0;
// The named waits run at a quarter of their length here: long enough that a
// popup closed by its timer and one closed by the fill are told apart.
constexpr int kWaitDivisor = 4;

// The press, moves and release of the left button on `widget`.
void Mouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QPoint KnobCentre(QSlider *slider)
{
    // As QSlider describes itself to its style (a horizontal, not inverted one).
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.upsideDown = false;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

}  // namespace

class TestNewUser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void tileClickClosesThePopupOnTheFill();
    void shortDebounceNoticeOpensOnTheScreen();
    void pressOnTheKnobWritesNothing();
    void colourDialogOpensAtTheLevelColourAndGoesWithThePage();
    void switchedOffMouseShowsNoBattery();
    void reReadKeepsTheWindowServed();
    void leavingThePageEndsTheWait();
    void aDeviceGoneEndsTheRecording_data();
    void aDeviceGoneEndsTheRecording();

private:
    void ChooseTile(const QString &pid);
    void OpenReceiverMouse();
    void OpenMouse(const QString &pid);
    void BackToTheList();
    bool StartRecording();
    // The device page's settings page `index` shows after a click on `button`.
    bool Reaches(const char *button, int index) const;
    UpDataParam *Popup() const { return m_window->DevicePage()->WaitPopup(); }
    QTimer *PopupTimer() const { return Popup()->findChild<QTimer *>(); }

    DialogMain *m_window = nullptr;
};

void TestNewUser::initTestCase()
{
    Waits::SetDivisor(kWaitDivisor);
    HidSim::SetWorld(HidSim::DefaultWorld());  // its own timings: a whole read takes 300 ms
    m_window = new DialogMain;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window, TestSupport::kHangGuardMs));
    QVERIFY(QTest::qWaitFor([] { return g_PageDevices.size() == 3; }, TestSupport::kHangGuardMs));
}

void TestNewUser::cleanupTestCase()
{
    delete m_window;
    Waits::SetDivisor(0);
}

void TestNewUser::ChooseTile(const QString &pid)
{
    QVERIFY(QTest::qWaitFor([&] { return PageIndexOfPid(pid) >= 0; }, TestSupport::kHangGuardMs));
    auto *tile = m_window->SelectionPage()->findChild<mytoolButtonEnter *>(
        QString("btn%1").arg(PageIndexOfPid(pid)));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(m_window->CurrentPage(), kDevicePage);
}

// Until both pages have been filled from the mouse's image and the popup is gone.
void TestNewUser::OpenReceiverMouse()
{
    const quint64 sensorFills = g_SensorFilled.Confirmations();
    const quint64 buttonFills = g_ButtonFilled.Confirmations();
    ChooseTile("0xFF14");
    QVERIFY(QTest::qWaitFor(
        [&] {
            return g_SensorFilled.Confirmations() > sensorFills && g_ButtonFilled.Confirmations() > buttonFills
                   && !Popup()->isVisible() && Settled();
        },
        TestSupport::kHangGuardMs));
}

void TestNewUser::OpenMouse(const QString &pid)
{
    QVERIFY(QTest::qWaitFor([&] { return PageIndexOfPid(pid) >= 0 && g_PageDevices[PageIndexOfPid(pid)].Online; },
                            TestSupport::kHangGuardMs));
    ChooseTile(pid);
    QVERIFY(QTest::qWaitFor([&] { return ImageIsDevicesOwn() && !Popup()->isVisible() && Settled(); },
                            TestSupport::kHangGuardMs));
}

// On the macro page, with a macro of its own selected; "A" typed once.
bool TestNewUser::StartRecording()
{
    Dialog *page = m_window->DevicePage();
    const QString name = QStringLiteral("recorded");
    if (!QFile::exists(MacroFile::Folder() + "/" + name + ".ini")
        && !(QDir().mkpath(MacroFile::Folder()) && MacroLibrary::Instance()->Create(name)))
        return false;
    if (!Reaches("MacroButton", Dialog::kMacroPage))
        return false;
    auto *macros = page->findChild<QListView *>("listWidgetHong");
    QTest::mouseClick(macros->viewport(), Qt::LeftButton, {}, MacroRows::CenterOf(macros, name));
    QTest::mouseClick(page->findChild<QAbstractButton *>("StartRecord"), Qt::LeftButton);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_A);
    return MacroRows::Current(macros) == name && g_MacroRecording
           && !page->findChild<QAbstractButton *>("SensorButton")->isEnabled();
}

bool TestNewUser::Reaches(const char *button, int index) const
{
    Dialog *page = m_window->DevicePage();
    QTest::mouseClick(page->findChild<QAbstractButton *>(button), Qt::LeftButton);
    const QWidget *shown = page->BuiltPage(index);
    return shown && shown->isVisible();
}

void TestNewUser::BackToTheList()
{
    QTest::mouseClick(m_window->DevicePage()->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return m_window->CurrentPage() == kSelectionPage && Settled(); }, TestSupport::kHangGuardMs));
}

// The popup ends as soon as both pages are filled from the mouse's image, not
// when its timer runs out, and with no notice after it.
void TestNewUser::tileClickClosesThePopupOnTheFill()
{
    QSignalSpy timeouts(PopupTimer(), &QTimer::timeout);
    QStringList modals;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            const QString name = modal->metaObject()->className();
            if (!modals.contains(name))
                modals << name;
        }
    });
    watch.start(5);
    QElapsedTimer clock;
    clock.start();
    // Once the popup is up its timer runs on a clock of the case's own: only
    // the fill can end the wait, however long the read takes here.
    SteppedClock popupClock;
    TestSupport::OnModal hold("UpDataParam", [&](QWidget *) { popupClock.Hold(PopupTimer()); });

    OpenReceiverMouse();
    qInfo("tile click to closed popup: %lld ms", clock.elapsed());
    const bool closedOnTheFill = hold.done && !Popup()->isVisible();
    popupClock.Advance(TestSupport::kHangGuardMs);  // a popup left waiting ends, for the next case

    QVERIFY(closedOnTheFill);
    QCOMPARE(modals, QStringList{"UpDataParam"});
    QCOMPARE(timeouts.count(), 0);
    QCOMPARE(int(g_SensorFilled), 0);  // seen and cleared by the popup
}

// 3 ms or less warns; the warning opens over the window, on the screen, and a
// click on its button closes it.
void TestNewUser::shortDebounceNoticeOpensOnTheScreen()
{
    auto *box = m_window->DevicePage()->findChild<QComboBox *>("Debunce");
    QVERIFY(box && box->isVisible());
    QRect notice;
    TestSupport::OnModal answer("LessThree", [&](QWidget *modal) {
        notice = modal->geometry();
        QTest::mouseClick(modal->findChild<QAbstractButton *>("NewHong"), Qt::LeftButton);
    });

    box->setCurrentIndex(3);

    // The notice opens once the box's handler has returned, and is answered.
    QVERIFY(QTest::qWaitFor([&] { return answer.done && Settled(); }, TestSupport::kHangGuardMs));
    const QRect screen = m_window->screen()->availableGeometry();
    QVERIFY2(screen.contains(notice), qPrintable(QString("notice at %1,%2").arg(notice.x()).arg(notice.y())));
    QVERIFY(m_window->frameGeometry().intersects(notice));
    QCOMPARE(int(uint8_t(HidSim::StoredImage("m2").at(offsetof(FlashDataMap, DebounceTime)))), 3);
}

// Taking hold of the knob changes nothing; the release after a drag writes once.
void TestNewUser::pressOnTheKnobWritesNothing()
{
    QTest::mouseClick(m_window->DevicePage()->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
    auto *slider = m_window->DevicePage()->findChild<QSlider *>("horizontalSliderC");
    QVERIFY(slider && slider->isVisible());
    const int before = slider->value();
    const QPoint knob = KnobCentre(slider);
    HidSim::ResetWriteStats();

    Mouse(slider, QEvent::MouseButtonPress, knob);
    QCOMPARE(slider->value(), before);
    QCOMPARE(HidSim::CurrentWriteStats().calls, 0);

    Mouse(slider, QEvent::MouseMove, knob + QPoint(60, 0));
    Mouse(slider, QEvent::MouseMove, knob + QPoint(120, 0));
    QCOMPARE(HidSim::CurrentWriteStats().calls, 0);
    Mouse(slider, QEvent::MouseButtonRelease, knob + QPoint(120, 0));

    QVERIFY(slider->value() > before);
    QCOMPARE(HidSim::CurrentWriteStats().calls, 1);
}

void TestNewUser::colourDialogOpensAtTheLevelColourAndGoesWithThePage()
{
    auto *dpi = m_window->DevicePage()->findChild<SensorDPI *>();
    const int level = dpi->GetCurrentLevel();
    const DpiLevelRecord record = [&] {
        FlashDataMap image;
        std::memcpy(&image, HidSim::StoredImage("m2").constData(), sizeof image);
        return image.DpiLevels[level];
    }();
    const char *markers[] = {"BlueButtonA",  "BrightRedButtonA", "RedButtonA",       "YellowButtonA",
                             "GreenButtonA", "PurpleButtonA",    "LightBlueButtonA", "LightYellowButtonA"};
    QTest::mouseClick(dpi->findChild<QAbstractButton *>(markers[level]), Qt::LeftButton);

    QColorDialog *dialog = dpi->GetColorDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->currentColor(), QColor(record.Red, record.Green, record.Blue));

    BackToTheList();
    QVERIFY(!dialog->isVisible());
}

// The 8 kHz receiver's mouse is off: no level and no charging mark, not the
// last mouse's.
void TestNewUser::switchedOffMouseShowsNoBattery()
{
    ChooseTile("0xFF18");
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));

    Dialog *page = m_window->DevicePage();
    QCOMPARE(page->findChild<QLabel *>("label_2")->text(), QString());
    QVERIFY(page->findChild<QLabel *>("label")->isHidden());
    QCOMPARE(page->findChild<QProgressBar *>("progressBar")->value(), 0);
    BackToTheList();
}

// The pause after a re-read the mouse asked for keeps serving events: once
// both pages have taken the re-read and the popup has stopped its timer, it
// only settles, and events handled while it is still up show that the pause
// does not hold the event loop. A pause without events would close the popup
// before any of them ran.
void TestNewUser::reReadKeepsTheWindowServed()
{
    OpenReceiverMouse();
    const quint64 sensorFills = g_SensorFilled.Confirmations();
    const quint64 buttonFills = g_ButtonFilled.Confirmations();
    bool popupSeen = false;
    int servedWhileSettling = 0;
    QTimer ping;
    connect(&ping, &QTimer::timeout, [&] {
        if (!Popup()->isVisible())
            return;
        popupSeen = true;
        const bool bothTookTheReRead
            = g_SensorFilled.Confirmations() > sensorFills && g_ButtonFilled.Confirmations() > buttonFills;
        if (bothTookTheReRead && !PopupTimer()->isActive())
            ++servedWhileSettling;
    });
    ping.start(10);

    QVERIFY(HidSim::SendStatusChange("m2", 1 << 2));  // the mouse asks for a whole re-read
    QVERIFY(QTest::qWaitFor([&] { return popupSeen; }, TestSupport::kHangGuardMs));
    QVERIFY(QTest::qWaitFor([&] { return !Popup()->isVisible() && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY2(servedWhileSettling > 0, "no event was handled while the popup settled");
}

// An unplug during the wait takes the user back to the list, and the popup
// goes with the page.
void TestNewUser::leavingThePageEndsTheWait()
{
    BackToTheList();
    HidSim::Timing timing = HidSim::CurrentTiming();
    timing.fullReadMs = 60000;  // the read does not end while we watch
    HidSim::SetTiming(timing);
    QSignalSpy timeouts(PopupTimer(), &QTimer::timeout);
    bool unplugged = false;
    TestSupport::OnModal unplug("UpDataParam", [&](QWidget *) { unplugged = HidSim::PlugReceiver("r4k", false); });

    ChooseTile("0xFF14");

    QVERIFY(QTest::qWaitFor(
        [&] { return unplug.done && m_window->CurrentPage() == kSelectionPage && !Popup()->isVisible(); },
        TestSupport::kHangGuardMs));
    QVERIFY(unplugged);
    QCOMPARE(timeouts.count(), 0);  // it went with the page, not at the end of its wait
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    timing.fullReadMs = 300;
    HidSim::SetTiming(timing);
    QVERIFY(HidSim::PlugReceiver("r4k", true));
}

void TestNewUser::aDeviceGoneEndsTheRecording_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("back");
    QTest::newRow("receiver unplugged") << "0xFF14" << "unplug r4k" << "plug r4k";
    QTest::newRow("cable pulled") << "0xFF01" << "cable m1 off" << "cable m1 on";
}

// The device goes while a macro is being recorded: the program goes back to
// the device list, and the recording ends there as the back arrow ends it.
// The main window takes its keys again at once, the recorded keys stay (Save
// enabled), and once the device is back its page's navigation works.
void TestNewUser::aDeviceGoneEndsTheRecording()
{
    QFETCH(QString, pid);
    QFETCH(QString, leave);
    QFETCH(QString, back);
    OpenMouse(pid);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(StartRecording());
    Dialog *page = m_window->DevicePage();
    auto *events = page->findChild<QListView *>("listWidgetKey");
    const int recorded = events->model()->rowCount();
    QCOMPARE(recorded, 3);

    QVERIFY(HidSim::ApplyCommand(leave));
    QVERIFY(QTest::qWaitFor([&] { return m_window->CurrentPage() == kSelectionPage && Settled(); },
                            TestSupport::kHangGuardMs));

    QVERIFY(!g_MacroRecording);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_B);
    QCOMPARE(events->model()->rowCount(), recorded);
    QSignalSpy enter(PostMsg::GetInstance(), &PostMsg::SigEnterKey);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    QCOMPARE(enter.count(), 1);

    QVERIFY(HidSim::ApplyCommand(back));
    OpenMouse(pid);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(Reaches("SensorButton", Dialog::kSensorPage));
    QVERIFY(Reaches("FormSetting", Dialog::kSettingsPage));
    QVERIFY(Reaches("MacroButton", Dialog::kMacroPage));
    TestSupport::SaveShot(m_window->grab().toImage(),
                          QStringLiteral("recording-ended-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY(page->findChild<QAbstractButton *>("StartRecord")->isVisible());
    QVERIFY(page->findChild<QAbstractButton *>("Save")->isEnabled());
    QCOMPARE(events->model()->rowCount(), recorded);
    QVERIFY(Reaches("ButtonMain", Dialog::kButtonPage));
    // Space on the device page opens the pairing dialog again.
    TestSupport::ModalWatcher dialogs;
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QVERIFY(QTest::qWaitFor([&] { return !dialogs.seen.isEmpty() && Settled(); }, TestSupport::kHangGuardMs));
    QCOMPARE(dialogs.Classes(), QStringList{"Match"});
    BackToTheList();
}

VOGM_TEST_MAIN(TestNewUser)
#include "tst_newuser.moc"
