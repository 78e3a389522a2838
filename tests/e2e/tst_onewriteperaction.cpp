// Every action of a person that changes the mouse, made through the real
// pages against the simulated world, reaches it in one write of the settings
// image, so the mouse takes all of it or none of it. One table, a row per
// action (each control of the sensor page and of the page host's alternative
// panels and lighting page, the button page's functions, a macro on a button
// and a macro saved, renamed and deleted while two rows hold it, the
// profile, the reset, an import, the settings page's options), each run three
// ways: without a fault, with its first write refused, and with a refusal
// armed after one write taken (`failwrite M 1 after 1`). Each row lists the
// device calls that change something, in order, and counts them in the
// library's call log and write statistics. After it the mouse (with its
// receiver) holds either everything it held before or everything the action
// chose, never a mix, and for a macro both buttons alike; a refusal notice
// was shown exactly when it holds the old; the program's image is the
// mouse's, and the DPI panels show it. What cannot be one image write (a
// profile switch, a reset with its receiver options, a receiver option) has
// its own device calls; a refused image write around them changes nothing
// they did, and a reset the mouse refuses leaves the receiver's options too.
// A row clicks only what its page shows.

#include "buttoninterface.h"
#include "configini.h"
#include "connection.h"
#include "dialog.h"
#include "dialogmain.h"
#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "formsetting.h"
#include "globals.h"
#include "groupkey.h"
#include "hidusb_control.h"
#include "hostedpages.h"
#include "keycombination.h"
#include "keyrecord.h"
#include "lamplight.h"
#include "macro.h"
#include "macrochoice.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macrorecord.h"
#include "macrorows.h"
#include "mouseimages.h"
#include "myslider.h"
#include "notices.h"
#include "onoffpanelsb.h"
#include "panelfixture.h"
#include "programwindow.h"
#include "questiondialog.h"
#include "sensor.h"
#include "sensorcoding.h"
#include "sensordpi.h"
#include "sensordpib.h"
#include "sensoreffect.h"
#include "sensoreffectb.h"
#include "sensorlod.h"
#include "sensorlodb.h"
#include "sensorrate.h"
#include "sensorrateb.h"
#include "settingsfile.h"
#include "sleeptime.h"
#include "debouncetime.h"
#include "debouncetimeb.h"
#include "debouncetimec.h"
#include "stopclosetimeb.h"
#include "testsupport.h"
#include "worldfixtures.h"
#include "writers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const char *const kValueButtons[] = {"BlueButton",  "BrightRedButton", "RedButton",       "YellowButton",
                                     "GreenButton", "PurpleButton",    "LightBlueButton", "LightYellowButton"};
const char *const kLevelBoxes[] = {"MA", "MB", "MC", "MD", "ME", "MF", "MG", "MH"};
const char *const kLevelSpins[] = {"spinBoxA", "spinBoxB", "spinBoxC", "spinBoxD",
                                   "spinBoxE", "spinBoxF", "spinBoxG", "spinBoxH"};

const char kReceiverMousePid[] = "0xFF14";  // m2 through r4k
const char kCableMousePid[] = "0xFF01";     // m1

// The macro two rows of m2 hold: the rows of device buttons 4 and 3.
const char kMacro[] = "mac1";
const char kRenamed[] = "mac2";
const QList<int> kMacroButtons{4, 3};
constexpr int kMacroLoop = 1;
constexpr int kSavedLoop = 3;
const MacroItems kMacroEvents{MacroItem::Key("A", true), MacroItem::Delay(20), MacroItem::Key("A", false)};

// The ways a row meets the mouse: the three every row has, and a refusal of
// the mouse's own call for an action that makes one besides its image writes.
enum Way { NoFault, FirstRefused, RefusedAfterOne, OwnCallRefused };

// What the mouse stores in each profile, its active profile, and its
// receiver's options (none for a mouse on its cable).
struct Held {
    QList<QByteArray> profiles;
    int active = 0;
    bool longRange = false;
    int led = 0;

    bool operator==(const Held &other) const
    {
        return profiles == other.profiles && active == other.active && longRange == other.longRange
               && led == other.led;
    }
    bool operator!=(const Held &other) const { return !(*this == other); }

    // The active profile's image, changed by `change`.
    void Change(const std::function<void(FlashDataMap &)> &change)
    {
        FlashDataMap image = Fixtures::ImageOf(profiles.at(active));
        change(image);
        profiles[active] = Fixtures::ImageBytes(image);
    }
    FlashDataMap Image() const { return Fixtures::ImageOf(profiles.at(active)); }
};

Held HeldBy(const QString &mouse)
{
    Held held;
    held.profiles = Fixtures::StoredProfiles(mouse);
    held.active = HidSim::ActiveProfile(mouse);
    for (const HidSim::Receiver &receiver : HidSim::CurrentWorld().receivers) {
        if (receiver.mouse == mouse) {
            held.longRange = receiver.longRange;
            held.led = receiver.led[0];
        }
    }
    return held;
}

// Where the two states differ, for a failure's message.
QString Differences(const Held &a, const Held &b)
{
    QStringList found;
    for (int profile = 0; profile < a.profiles.size(); ++profile) {
        const QList<int> bytes = PanelFixture::ChangedBytes(a.profiles.at(profile), b.profiles.at(profile));
        QStringList offsets;
        for (int offset : bytes.mid(0, 12))
            offsets << QStringLiteral("0x%1").arg(offset, 3, 16, QLatin1Char('0'));
        if (!bytes.isEmpty())
            found << QStringLiteral("profile %1 at %2").arg(profile).arg(offsets.join(' '));
    }
    if (a.active != b.active)
        found << QStringLiteral("active profile %1/%2").arg(a.active).arg(b.active);
    if (a.longRange != b.longRange)
        found << QStringLiteral("long range");
    if (a.led != b.led)
        found << QStringLiteral("LED %1/%2").arg(a.led).arg(b.led);
    return found.isEmpty() ? QStringLiteral("nothing") : found.join(", ");
}

// The device calls that change what a mouse or a receiver holds, by the
// names the rows give them.
const QList<QPair<QString, QString>> kWritingCalls{
    {"ProtocolDataUpdate", "image"},
    {"UsbServer_SetCurrentConfig", "profile"},
    {"UsbServer_SetClearSetting", "reset"},
    {"UsbFinderC_SetLongRangeMode", "long range"},
    {"UsbFinderC_Set4KDongleRGB", "LED"},
};

QStringList WritingCalls()
{
    QStringList calls;
    for (const HidSim::CallRecord &call : HidSim::CallLog()) {
        for (const auto &writing : kWritingCalls) {
            if (call.function == writing.first)
                calls << writing.second;
        }
    }
    return calls;
}

// What a row sees of the program: the device page of the main window, or a
// page of the page host over the program's current mouse.
struct Scene {
    DialogMain *window = nullptr;
    QString mouse;
    std::unique_ptr<QWidget> hosted;
    QTemporaryDir files;
    // How the row answers the dialogs its action opens.
    QString filePath;
    QList<const char *> modifiers;
    int key = 0;
    QString newName;

    QWidget *Root() const { return hosted ? hosted.get() : static_cast<QWidget *>(window->DevicePage()); }
    template <typename T = QAbstractButton>
    T *Child(const char *name) const
    {
        T *child = Root()->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no %s", name);
        return child;
    }
    // A child of the panel of class `Panel` (the alternative panels share names).
    template <typename Panel, typename T = QAbstractButton>
    T *In(const char *name) const
    {
        auto *panel = Root()->findChild<Panel *>();
        T *child = panel ? panel->template findChild<T *>(QLatin1String(name)) : nullptr;
        if (!child)
            qFatal("no %s in %s", name, Panel::staticMetaObject.className());
        return child;
    }
    void Click(const char *name) const { Click(Child(name)); }
    // A person clicks only what the page shows: a click on a hidden button is
    // noted, and fails the row.
    void Click(QAbstractButton *button) const
    {
        if (!button->isVisible())
            hiddenClicked << button->objectName();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    mutable QStringList hiddenClicked;
    bool Settle() const
    {
        return HidSim::WaitUntilIdle()
               && QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs);
    }
    QCheckBox *SettingsBox(const char *name) const
    {
        auto *box = window->DevicePage()->findChild<FormSetting *>()->findChild<QCheckBox *>(QLatin1String(name));
        if (!box)
            qFatal("no %s", name);
        return box;
    }
    Macro *MacroPage() const { return window->DevicePage()->findChild<Macro *>(); }
};

using Step = std::function<bool(Scene &)>;
using Expect = std::function<void(Scene &, Held &)>;
using Check = std::function<void(Scene &)>;

void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The colour dialog `dialog` takes `colour` with its OK button.
bool AcceptColour(QColorDialog *dialog, const QColor &colour)
{
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->setCurrentColor(colour);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    if (!buttons)
        return false;
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return true;
}

// One step of a plain slider with the arrow key, as the keyboard gives it;
// false for a slider the page does not show.
bool StepRight(QSlider *slider)
{
    if (!slider->isVisible())
        return false;
    QTest::keyClick(slider, Qt::Key_Right);
    return true;
}

// ---- the rows' pages ----------------------------------------------------------------

bool OpenMouse(Scene &s, const char *pid, const char *mouse)
{
    s.mouse = QString::fromLatin1(mouse);
    return TestSupport::OpenTile(s.window, QString::fromLatin1(pid));
}

bool SensorPage(Scene &s)
{
    if (!OpenMouse(s, kReceiverMousePid, "m2"))
        return false;
    s.Click("SensorButton");
    return s.Settle();
}

// The DPI indicator's breathing mode, chosen on the sensor page.
void ChooseBreathing(Scene &s)
{
    PanelFixture::ChooseItem(s.In<SensorEffect, QComboBox>("Model"), SensorEffect::kModeBreathing);
}

bool ButtonPage(Scene &s)
{
    if (!OpenMouse(s, kReceiverMousePid, "m2"))
        return false;
    s.Click("ButtonMain");
    return s.Settle();
}

// The button page with row `row` chosen: its function list is open.
Step ButtonPageRow(const char *row)
{
    return [row](Scene &s) {
        if (!ButtonPage(s))
            return false;
        s.Click(row);
        return s.Settle();
    };
}

bool SettingsPage(Scene &s)
{
    if (!OpenMouse(s, kReceiverMousePid, "m2"))
        return false;
    s.Click("FormSetting");
    return s.Settle();
}

// A page of the page host over the cable mouse, the host's own mouse.
bool ShowHostedPage(Scene &s, const QString &title)
{
    if (!OpenMouse(s, kCableMousePid, "m1"))
        return false;
    for (const HostedPage &page : HostedPages()) {
        if (page.title == title)
            s.hosted.reset(DarkPage(page.build(ReadImage())));
    }
    if (!s.hosted)
        return false;
    s.hosted->show();
    return QTest::qWaitForWindowExposed(s.hosted.get(), TestSupport::kHangGuardMs) && s.Settle();
}

bool AlternativePanels(Scene &s)
{
    return ShowHostedPage(s, QStringLiteral("Alternative panels"));
}

// The lighting page in `mode` (chosen first when it shows another).
Step LightingIn(int mode)
{
    return [mode](Scene &s) {
        if (!ShowHostedPage(s, QStringLiteral("Lighting page")))
            return false;
        auto *box = s.Child<QComboBox>("LightMod");
        if (box->currentIndex() != mode)
            PanelFixture::ChooseItem(box, mode);
        return s.Settle() && ReadImage().LightMode == mode && ReadImage().LightOn == 1;
    };
}

// The macro's file in the user's macro folder. Each row has a user of its
// own, whose folder the library lists anew (a running program keeps its one).
bool MacroFileOnly(Scene &)
{
    const bool written = QDir().mkpath(MacroFile::Folder())
                         && MacroFile::Write(MacroFile::Folder() + "/" + kMacro + ".ini", kMacroLoop, kMacroEvents);
    MacroLibrary::Instance()->Refresh();
    return written;
}

// The macro two rows of the mouse hold, and its file, before the program
// opens the mouse.
bool GiveTwoRowsTheMacro(Scene &s)
{
    const QByteArray record = Fixtures::RecordBytes(QString::fromLatin1(kMacro), kMacroEvents);
    QByteArray image = HidSim::StoredImage("m2", 0);
    for (int button : kMacroButtons)
        image = Fixtures::WithMacroRow(image, button, record, kMacroLoop);
    return HidSim::SetStoredImage("m2", image, 0) && MacroFileOnly(s);
}

// The macro page with the macro chosen in its list.
bool MacroChosen(Scene &s)
{
    if (!OpenMouse(s, kReceiverMousePid, "m2"))
        return false;
    s.Click("ButtonMain");
    if (!s.Settle())
        return false;
    const QString caption = s.window->DevicePage()->findChild<Buttoninterface *>()->MacroPrefix + kMacro;
    for (int button : kMacroButtons) {
        const QString shown = s.window->DevicePage()->findChild<Buttoninterface *>()->RowOfDeviceButton(button)->text();
        if (shown != caption) {
            qWarning("button %d: %s", button, qPrintable(shown));
            return false;
        }
    }
    s.Click("MacroButton");
    auto *list = s.MacroPage()->findChild<QListView *>("listWidgetHong");
    if (MacroRows::Row(list, kMacro) < 0) {
        qWarning("list: %s", qPrintable(MacroRows::Names(list).join(',')));
        return false;
    }
    MacroRows::Click(list, kMacro);
    return s.Settle();
}

// ---- what the pages show ------------------------------------------------------------

QString Triple(const DpiLevelRecord &record)
{
    return QStringLiteral("%1,%2,%3").arg(record.Red).arg(record.Green).arg(record.Blue);
}

// The sensor page's DPI panel shows the levels the program's image holds:
// the count box, the levels in use with their values and colours, the
// current one selected with its value.
void SensorDpiShowsTheState(Scene &s)
{
    auto *panel = s.Root()->findChild<SensorDPI *>();
    QVERIFY(panel);
    const FlashDataMap state = ReadImage();
    QCOMPARE(panel->findChild<QComboBox *>("ChooseEvent")->currentIndex(), state.DpiLevelCount - 1);
    for (int level = 0; level < SensorDPI::kLevels; ++level) {
        auto *button = panel->findChild<QToolButton *>(kValueButtons[level]);
        QCOMPARE(button->isVisibleTo(panel), level < state.DpiLevelCount);
        if (level >= state.DpiLevelCount)
            continue;
        QCOMPARE(button->text(), QString::number(DecodeLevelDpi(state.DpiLevels[level])));
        QCOMPARE(button->isChecked(), level == state.DpiLevel);
        QCOMPARE(panel->GetLevelColor(level), Triple(state.DpiLevels[level]));
    }
    QCOMPARE(panel->findChild<QSpinBox *>("spinBoxA")->value(), DecodeLevelDpi(state.DpiLevels[state.DpiLevel]));
}

// The same for the alternative DPI panel's rows.
void AlternativeDpiShowsTheState(Scene &s)
{
    auto *panel = s.Root()->findChild<SensorDPIB *>();
    QVERIFY(panel);
    const FlashDataMap state = ReadImage();
    QCOMPARE(panel->findChild<QComboBox *>("ChooseEvent")->currentIndex(), state.DpiLevelCount - 1);
    for (int level = 0; level < SensorDPIB::kLevels; ++level) {
        auto *box = panel->findChild<QAbstractButton *>(kLevelBoxes[level]);
        QCOMPARE(box->isVisibleTo(panel), level < state.DpiLevelCount);
        if (level >= state.DpiLevelCount)
            continue;
        QCOMPARE(panel->findChild<QSpinBox *>(kLevelSpins[level])->value(), DecodeLevelDpi(state.DpiLevels[level]));
        QCOMPARE(box->isChecked(), level == state.DpiLevel);
        const DpiLevelRecord &record = state.DpiLevels[level];
        QCOMPARE(QColor(panel->GetLevelColor(level)), QColor(record.Red, record.Green, record.Blue));
    }
}

// The macro's file holds what the user saved last.
Check MacroFileHolds(const char *name, int loop)
{
    return [name, loop](Scene &) {
        QFile file(MacroFile::Folder() + "/" + name + ".ini");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), MacroFile::Content(loop, kMacroEvents));
    };
}

// ---- what the actions choose --------------------------------------------------------

// The current level of `image` takes `value`, coded for the mouse's sensor.
void SetCurrentLevelValue(FlashDataMap &image, int value)
{
    const DpiLevelCode code = EncodeDpi(DpiCodingModel::Current(), DpiLevelsModel::Snap(value).value);
    DpiLevelRecord &record = image.DpiLevels[image.DpiLevel];
    record.DpiX = code.X;
    record.DpiY = code.X;
    record.DpiFlags = code.Flags;
}

// The count `count` below the current level: the level moves onto the new
// last one, trading records with it.
void LowerCount(FlashDataMap &image, int count)
{
    std::swap(image.DpiLevels[image.DpiLevel], image.DpiLevels[count - 1]);
    image.DpiLevel = uint8_t(count - 1);
    image.DpiLevelCount = uint8_t(count);
}

// The DPI panel `Panel` gives level 1, the current one, the colour
// (10, 20, 30) through its marker and the colour dialog.
template <typename Panel>
bool ColourOfLevel1(Scene &s)
{
    s.Click(s.In<Panel>("BrightRedButtonA"));
    return AcceptColour(s.Root()->findChild<Panel *>()->GetColorDialog(), QColor(10, 20, 30));
}

void Level1Coloured(FlashDataMap &image)
{
    image.DpiLevels[1].Red = 10;
    image.DpiLevels[1].Green = 20;
    image.DpiLevels[1].Blue = 30;
}

Expect ImageChange(const std::function<void(FlashDataMap &)> &change)
{
    return [change](Scene &, Held &held) { held.Change(change); };
}

Expect KeyEntryOf(int device, KeyEntry entry)
{
    return ImageChange([device, entry](FlashDataMap &image) { image.Keys[device] = entry; });
}

Expect KeysOf(int device, const KeyRecord &keys)
{
    return ImageChange([device, keys](FlashDataMap &image) {
        image.Keys[device] = KeyEntry{5, 0, 0};
        const KeyRecordBytes bytes = StoreKeyRecord(keys);
        std::memcpy(image.KeySequences[device], bytes.data(), bytes.size());
    });
}

// The macro's buttons hold `record` with `loop`.
Expect MacroRowsHold(const QList<int> &buttons, const char *name, int loop)
{
    return [buttons, name, loop](Scene &, Held &held) {
        QByteArray image = held.profiles.at(held.active);
        for (int button : buttons)
            image = Fixtures::WithMacroRow(image, button, Fixtures::RecordBytes(name, kMacroEvents), loop);
        held.profiles[held.active] = image;
    };
}

// The answer of the key combination dialog.
void AnswerKeys(Scene &s, QList<const char *> modifiers, int key)
{
    s.modifiers = std::move(modifiers);
    s.key = key;
}

// Chooses the macro page's context menu's `action` (Export, Rename, Delete,
// Import) on the row of `name`, as a user does with the right button.
void ContextMenuOnMacro(Scene &s, const QString &name, int action)
{
    QTimer::singleShot(0, s.MacroPage(), [action] {
        if (!TestSupport::WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
            return;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        menu->setActiveAction(menu->actions().value(action));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    auto *list = s.MacroPage()->findChild<QListView *>("listWidgetHong");
    QWidget *window = list->window();
    const QPoint onItem = list->viewport()->mapTo(window, MacroRows::CenterOf(list, name));
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, onItem);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, onItem);
}

// ---- the rows -------------------------------------------------------------------------

struct Action {
    QString name;
    Step prepare;  // before the program opens the mouse
    Step setUp;    // opens the mouse and the page
    Step act;
    Expect expect;
    // The changing device calls of the action, in order, without a fault.
    QStringList writes{"image"};
    // Its first image write carries the change (a refused one leaves the old state).
    bool refusalReachesIt = true;
    // What refuses its first write, when not the mouse's image write.
    QString refusal;
    // What refuses the mouse's own call of the action (a reset), and the
    // changing calls it then makes; a row of its own, which leaves the old state.
    QString ownCallRefusal;
    QStringList writesWhenOwnCallRefused;
    Check shows;

    Action() = default;
    Action(QString name, Step setUp, Step act, Expect expect)
        : name(std::move(name)), setUp(std::move(setUp)), act(std::move(act)), expect(std::move(expect))
    {
    }
    Action &Prepared(Step step) { prepare = std::move(step); return *this; }
    Action &Writes(QStringList calls) { writes = std::move(calls); return *this; }
    Action &FirstImageWriteCarriesNothing() { refusalReachesIt = false; return *this; }
    Action &RefusedBy(QString command) { refusal = std::move(command); return *this; }
    Action &OwnCallRefusedBy(QString command, QStringList calls)
    {
        ownCallRefusal = std::move(command);
        writesWhenOwnCallRefused = std::move(calls);
        return *this;
    }
    Action &Shows(Check check) { shows = std::move(check); return *this; }
};

QList<Action> Actions()
{
    const Check dpiShown = SensorDpiShowsTheState;
    const Check altDpiShown = AlternativeDpiShowsTheState;
    QList<Action> actions;

    // ---- the sensor page of the receiver mouse (4 levels, level 1 at 800 DPI current)
    actions << Action("report rate 500 Hz", SensorPage,
                      [](Scene &s) { s.Click("Button500HZ"); return true; },
                      ImageChange([](FlashDataMap &i) { i.ReportRate = uint8_t(SensorRate::RateCode(2)); }));
    // Back from a rate that locks the sensor mode: the mode box shows the
    // mouse's mode again without writing it.
    actions << Action("report rate 4000 Hz to 1000 Hz", [](Scene &s) {
                          if (!SensorPage(s))
                              return false;
                          s.Click("Button4000HZ");
                          return s.Settle() && ReadImage().ReportRate == SensorRate::RateCode(5);
                      },
                      [](Scene &s) { s.Click("Button1000HZ"); return true; },
                      ImageChange([](FlashDataMap &i) { i.ReportRate = uint8_t(SensorRate::RateCode(3)); }));
    actions << Action("DPI level tile", SensorPage,
                      [](Scene &s) { s.Click("RedButton"); return true; },
                      ImageChange([](FlashDataMap &i) { i.DpiLevel = 2; }))
                   .Shows(dpiShown);
    actions << Action("DPI slider", SensorPage,
                      [](Scene &s) {
                          auto *slider = s.Child<QSlider>("horizontalSliderC");
                          const QPoint groove(slider->width() * 3 / 4, slider->height() / 2);
                          TestSupport::LeftButtonAt(QEvent::MouseButtonPress, slider, groove);
                          TestSupport::LeftButtonAt(QEvent::MouseButtonRelease, slider, groove);
                          return true;
                      },
                      [](Scene &s, Held &held) {
                          auto *slider = s.Child<QSlider>("horizontalSliderC");
                          const int value = MySlider::ValueAt(slider->width() * 3 / 4, slider->width(),
                                                              slider->minimum(), slider->maximum());
                          held.Change([value](FlashDataMap &i) { SetCurrentLevelValue(i, value); });
                      })
                   .Shows(dpiShown);
    actions << Action("DPI plus", SensorPage,
                      [](Scene &s) { s.Click(s.In<SensorDPI>("AddLevelA")); return true; },
                      ImageChange([](FlashDataMap &i) {
                          SetCurrentLevelValue(i, DpiLevelsModel::StepUp(DecodeLevelDpi(i.DpiLevels[i.DpiLevel])));
                      }))
                   .Shows(dpiShown);
    actions << Action("DPI minus", SensorPage,
                      [](Scene &s) { s.Click(s.In<SensorDPI>("ReduceLevelA")); return true; },
                      ImageChange([](FlashDataMap &i) {
                          SetCurrentLevelValue(i, DpiLevelsModel::StepDown(DecodeLevelDpi(i.DpiLevels[i.DpiLevel])));
                      }))
                   .Shows(dpiShown);
    actions << Action("DPI colour", SensorPage, ColourOfLevel1<SensorDPI>, ImageChange(Level1Coloured))
                   .Shows(dpiShown);
    // The level count below the current level: the current level, the
    // exchange of the two level records and the count, taken whole or not.
    actions << Action("DPI count below the current level", SensorPage,
                      [](Scene &s) { PanelFixture::ChooseItem(s.Child<QComboBox>("ChooseEvent"), 0); return true; },
                      ImageChange([](FlashDataMap &i) { LowerCount(i, 1); }))
                   .Shows(dpiShown);
    actions << Action("DPI count below the last level chosen", [](Scene &s) {
                          if (!SensorPage(s))
                              return false;
                          s.Click("YellowButton");
                          return s.Settle() && ReadImage().DpiLevel == 3;
                      },
                      [](Scene &s) { PanelFixture::ChooseItem(s.Child<QComboBox>("ChooseEvent"), 1); return true; },
                      ImageChange([](FlashDataMap &i) { LowerCount(i, 2); }))
                   .Shows(dpiShown);
    actions << Action("DPI count above the current level", SensorPage,
                      [](Scene &s) { PanelFixture::ChooseItem(s.Child<QComboBox>("ChooseEvent"), 5); return true; },
                      ImageChange([](FlashDataMap &i) { i.DpiLevelCount = 6; }))
                   .Shows(dpiShown);
    // The current-level handle carried one level right.
    actions << Action("DPI handle drop", SensorPage,
                      [](Scene &s) {
                          auto *panel = s.Root()->findChild<SensorDPI *>();
                          const QPoint from = panel->SnapPoint(1) + QPoint(8, 6);
                          const QPoint to = from + QPoint(93, 0);
                          SendMouse(panel, QEvent::MouseButtonPress, from, Qt::LeftButton);
                          SendMouse(panel, QEvent::MouseMove, to, Qt::LeftButton);
                          SendMouse(panel, QEvent::MouseButtonRelease, to, Qt::NoButton);
                          return true;
                      },
                      ImageChange([](FlashDataMap &i) { i.DpiLevel = 2; }))
                   .Shows(dpiShown);
    actions << Action("lift-off distance", SensorPage,
                      [](Scene &s) {
                          auto *box = s.In<SensorLOD, QComboBox>("LOD");
                          PanelFixture::ChooseItem(box, box->count() - 1);
                          return true;
                      },
                      [](Scene &s, Held &held) {
                          auto *box = s.In<SensorLOD, QComboBox>("LOD");
                          const int code = SensorLOD::CodeForIndex(box->count(), box->count() - 1);
                          held.Change([code](FlashDataMap &i) { i.Lod = uint8_t(code); });
                      });
    actions << Action("DPI indicator mode", SensorPage,
                      [](Scene &s) {
                          ChooseBreathing(s);
                          return true;
                      },
                      ImageChange([](FlashDataMap &i) { i.DpiLedMode = SensorEffect::kModeBreathing; }));
    actions << Action("DPI indicator brightness", SensorPage,
                      [](Scene &s) { return StepRight(s.In<SensorEffect, QSlider>("LightH")); },
                      [](Scene &s, Held &held) {
                          const int step = s.In<SensorEffect, QSlider>("LightH")->value() + 1;
                          const int code = SensorEffect::BrightnessCode(step);
                          held.Change([code](FlashDataMap &i) { i.DpiLedBrightness = uint8_t(code); });
                      });
    actions << Action("DPI indicator speed", [](Scene &s) {
                          if (!SensorPage(s))
                              return false;
                          ChooseBreathing(s);
                          return s.Settle() && s.In<SensorEffect, QSlider>("SpeedH")->isVisible();
                      },
                      [](Scene &s) { return StepRight(s.In<SensorEffect, QSlider>("SpeedH")); },
                      [](Scene &s, Held &held) {
                          const int speed = s.In<SensorEffect, QSlider>("SpeedH")->value() + 1;
                          held.Change([speed](FlashDataMap &i) { i.DpiLedSpeed = uint8_t(speed); });
                      });
    actions << Action("motion sync", SensorPage,
                      [](Scene &s) { s.Click("MotionSync_2"); return true; },
                      ImageChange([](FlashDataMap &i) { i.MotionSync = 1; }));
    actions << Action("ripple control", SensorPage,
                      [](Scene &s) { s.Click("RippeControl_2"); return true; },
                      ImageChange([](FlashDataMap &i) { i.RippeControl = 1; }));
    actions << Action("straight line", SensorPage,
                      [](Scene &s) { s.Click("StraightLine_2"); return true; },
                      ImageChange([](FlashDataMap &i) { i.StraightLine = 1; }));
    actions << Action("full performance", SensorPage,
                      [](Scene &s) { s.Click(s.Child<QCheckBox>("Performance")); return true; },
                      ImageChange([](FlashDataMap &i) { i.Performance = 1; }));
    actions << Action("performance time", [](Scene &s) {
                          if (!SensorPage(s))
                              return false;
                          s.Click(s.Child<QCheckBox>("Performance"));
                          return s.Settle() && s.Child<QComboBox>("PerformanceOpen")->isEnabled();
                      },
                      [](Scene &s) { PanelFixture::ChooseItem(s.Child<QComboBox>("PerformanceOpen"), 0); return true; },
                      ImageChange([](FlashDataMap &i) {
                          i.PerformanceOpen = uint8_t(Sensor::PerformanceCodeForIndex(0));
                      }));
    actions << Action("sensor mode", SensorPage,
                      [](Scene &s) { PanelFixture::ChooseItem(s.Child<QComboBox>("ModelChoose"), 0); return true; },
                      ImageChange([](FlashDataMap &i) { i.SensorMode = 0; }));

    // ---- the button page of the receiver mouse
    actions << Action("button function", ButtonPageRow("RightKey"),
                      [](Scene &s) { s.Click("MidKey"); return true; },
                      KeyEntryOf(1, KeyEntry{1, 4, 0}));
    actions << Action("key combination", ButtonPageRow("TopMusic"),
                      [](Scene &s) {
                          AnswerKeys(s, {"Ctrl"}, 'C');
                          s.Click("DPI_8");
                          return true;
                      },
                      KeysOf(3, ComboTextToKeyRecord("Ctrl+C")));
    actions << Action("single key", ButtonPageRow("BackKey"),
                      [](Scene &s) {
                          AnswerKeys(s, {}, 'A');
                          s.Click("DPI_8");
                          return true;
                      },
                      KeysOf(2, ComboTextToKeyRecord("A")));
    // 300 DPI: the receiver mouse's sensor codes a value as value / 50 - 1.
    actions << Action("DPI lock", ButtonPageRow("BackKey"),
                      [](Scene &s) {
                          s.Click("DPI_4");
                          s.Click("VolumeUp_13");
                          return true;
                      },
                      KeyEntryOf(2, KeyEntry{10, 5, 0}));
    actions << Action("media key", ButtonPageRow("StartPause"),
                      [](Scene &s) {
                          s.Click("DPI_12");
                          s.Click("Mute");
                          return true;
                      },
                      KeysOf(4, MediaKeyRecord(0xB7)));
    actions << Action("fire key", ButtonPageRow("BackMusic"),
                      [](Scene &s) { s.Click("DPI_6"); return true; },
                      KeyEntryOf(5, KeyEntry{4, 10, 3}));
    actions << Action("debounce", ButtonPage,
                      [](Scene &s) {
                          PanelFixture::ChooseItem(s.In<DebounceTime, QComboBox>("Debunce"), 12);
                          return true;
                      },
                      ImageChange([](FlashDataMap &i) { i.DebounceTime = 12; }));
    actions << Action("macro on a button", ButtonPageRow("BackKey"),
                      [](Scene &s) {
                          s.Click("DPI_10");
                          auto *page = s.window->DevicePage()->findChild<Buttoninterface *>();
                          return TestSupport::ClickMacroChoice(page->MacroPanel, kMacro);
                      },
                      MacroRowsHold({2}, kMacro, kMacroLoop))
                   .Prepared(MacroFileOnly);
    // A profile switch is the mouse's own call; the read of the new profile
    // hands its image back once, as the mouse expects after a read.
    actions << Action("profile switch", ButtonPage,
                      [](Scene &s) {
                          PanelFixture::ChooseItem(s.Child<QComboBox>("ProjectChoose"), 1);
                          return QTest::qWaitFor([] { return ImageIsDevicesOwn() && TestSupport::Settled(); },
                                                 TestSupport::kHangGuardMs);
                      },
                      [](Scene &, Held &held) { held.active = 1; })
                   .Writes({"profile", "image"})
                   .FirstImageWriteCarriesNothing();
    // The reset: the image once more as the mouse expects, the reset, the
    // model's receiver options, and the read's hand-back. The receiver holds
    // other options than the model's, so the reset changes them; a reset the
    // mouse refused leaves them.
    actions << Action("reset", [](Scene &s) {
                          if (!SettingsPage(s))
                              return false;
                          s.Click(s.SettingsBox("checkBox_2"));
                          s.Click(s.SettingsBox("ReUntil_2"));
                          s.Click("SensorButton");
                          s.Click("Button500HZ");
                          s.Click("ButtonMain");
                          if (!s.Settle())
                              return false;
                          const Held changed = HeldBy(s.mouse);
                          return changed.longRange && changed.led == 2;
                      },
                      [](Scene &s) {
                          s.Click("Reset");
                          return QTest::qWaitFor([] { return ImageIsDevicesOwn() && TestSupport::Settled(); },
                                                 TestSupport::kHangGuardMs);
                      },
                      [](Scene &s, Held &held) {
                          held.profiles[held.active] = HidSim::FactoryImage(s.mouse, held.active);
                          const QString group = ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
                          held.longRange = ConfigIni::GetInstance()->AdvancedItem(group, 0).toInt() == 1;
                          held.led = ConfigIni::GetInstance()->AdvancedItem(group, 1).toInt();
                      })
                   .Writes({"image", "reset", "LED", "long range", "image"})
                   .FirstImageWriteCarriesNothing()
                   .OwnCallRefusedBy("failreset m2", {"image", "reset"});
    // A settings file of this mouse with another rate, level, lighting and button.
    actions << Action("import", [](Scene &s) {
                          if (!ButtonPage(s))
                              return false;
                          FlashDataMap file = Fixtures::ImageOf(HidSim::StoredImage(s.mouse));
                          file.ReportRate = uint8_t(SensorRate::RateCode(2));
                          file.DpiLevel = 3;
                          file.LightRed = 11;
                          file.Keys[1] = KeyEntry{1, 4, 0};
                          s.filePath = s.files.filePath("settings.bin");
                          QFile out(s.filePath);
                          return out.open(QIODevice::WriteOnly)
                                 && out.write(SettingsFile::Content(g_SensorName.Get(), file)) > 0;
                      },
                      [](Scene &s) {
                          s.Click("ImportData");
                          return s.Settle();
                      },
                      ImageChange([](FlashDataMap &i) {
                          i.ReportRate = uint8_t(SensorRate::RateCode(2));
                          i.DpiLevel = 3;
                          i.LightRed = 11;
                          i.Keys[1] = KeyEntry{1, 4, 0};
                      }));

    // ---- a macro two rows hold (the rows of device buttons 4 and 3), changed on the macro page
    actions << Action("macro saved", MacroChosen,
                      [](Scene &s) {
                          Macro *page = s.MacroPage();
                          s.Click(page->findChild<QAbstractButton *>("ReNumber"));
                          page->findChild<QSpinBox *>("NumberEdit")->setValue(kSavedLoop);
                          s.Click(page->findChild<QAbstractButton *>("Save"));
                          return TestSupport::WaitForMacroSaves() && s.Settle();
                      },
                      MacroRowsHold(kMacroButtons, kMacro, kSavedLoop))
                   .Prepared(GiveTwoRowsTheMacro)
                   .Shows(MacroFileHolds(kMacro, kSavedLoop));
    actions << Action("macro renamed", MacroChosen,
                      [](Scene &s) {
                          s.newName = kRenamed;
                          ContextMenuOnMacro(s, kMacro, 1);
                          return TestSupport::WaitForMacroSaves() && s.Settle();
                      },
                      MacroRowsHold(kMacroButtons, kRenamed, kMacroLoop))
                   .Prepared(GiveTwoRowsTheMacro)
                   .Shows(MacroFileHolds(kRenamed, kMacroLoop));
    // A deleted macro's buttons get their defaults (back and forward); the
    // record stays where it was.
    actions << Action("macro deleted", MacroChosen,
                      [](Scene &s) {
                          s.Click(s.MacroPage()->findChild<QAbstractButton *>("DeleteHong"));
                          return TestSupport::WaitForMacroSaves() && s.Settle();
                      },
                      ImageChange([](FlashDataMap &i) {
                          i.Keys[4] = KeyEntry{1, 16, 0};
                          i.Keys[3] = KeyEntry{1, 8, 0};
                      }))
                   .Prepared(GiveTwoRowsTheMacro);

    // ---- the page host's lighting page on the cable mouse
    actions << Action("lighting mode", LightingIn(1),
                      [](Scene &s) { PanelFixture::ChooseItem(s.Child<QComboBox>("LightMod"), 2); return true; },
                      ImageChange([](FlashDataMap &i) { i.LightMode = 2; }));
    actions << Action("lighting colour", LightingIn(2),
                      [](Scene &s) { s.Click("toolButtonColorK"); return true; },
                      ImageChange([](FlashDataMap &i) {
                          const QColor colour = LampLight::PresetColor(10);
                          i.LightRed = uint8_t(colour.red());
                          i.LightGreen = uint8_t(colour.green());
                          i.LightBlue = uint8_t(colour.blue());
                      }));
    actions << Action("lighting colour channel", LightingIn(2),
                      [](Scene &s) { s.Click("AddR"); return true; },
                      ImageChange([](FlashDataMap &i) { i.LightRed = uint8_t(i.LightRed + 1); }));
    actions << Action("lighting speed", LightingIn(1),
                      [](Scene &s) { return StepRight(s.Child<QSlider>("horizontalSpeed")); },
                      [](Scene &s, Held &held) {
                          const int code = s.Child<QSlider>("horizontalSpeed")->value();
                          held.Change([code](FlashDataMap &i) { i.LightSpeed = uint8_t(code); });
                      });
    actions << Action("lighting brightness", LightingIn(2),
                      [](Scene &s) { return StepRight(s.Child<QSlider>("horizontalLight")); },
                      [](Scene &s, Held &held) {
                          const int code = s.Child<QSlider>("horizontalLight")->value();
                          held.Change([code](FlashDataMap &i) { i.LightBrightness = uint8_t(code); });
                      });
    actions << Action("lighting off while moving", LightingIn(1),
                      [](Scene &s) { s.Click("RippeControl"); return true; },
                      ImageChange([](FlashDataMap &i) { i.MoveLightOff = uint8_t(i.MoveLightOff ? 0 : 1); }));

    // ---- the page host's alternative panels on the cable mouse (4 levels, level 1 current)
    actions << Action("panel report rate", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<SensorRateB>("Button500HZ")); return true; },
                      ImageChange([](FlashDataMap &i) { i.ReportRate = uint8_t(SensorRate::RateCode(2)); }));
    actions << Action("panel DPI level", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<SensorDPIB>("MC")); return true; },
                      ImageChange([](FlashDataMap &i) { i.DpiLevel = 2; }))
                   .Shows(altDpiShown);
    actions << Action("panel DPI slider", AlternativePanels,
                      [](Scene &s) { return StepRight(s.In<SensorDPIB, QSlider>("horizontalSliderB")); },
                      [](Scene &s, Held &held) {
                          auto *slider = s.In<SensorDPIB, QSlider>("horizontalSliderB");
                          const int value = qMin(slider->value() + slider->singleStep(), slider->maximum());
                          held.Change([value](FlashDataMap &i) { SetCurrentLevelValue(i, value); });
                      })
                   .Shows(altDpiShown);
    actions << Action("panel DPI colour", AlternativePanels, ColourOfLevel1<SensorDPIB>, ImageChange(Level1Coloured))
                   .Shows(altDpiShown);
    actions << Action("panel DPI count below the current level", AlternativePanels,
                      [](Scene &s) {
                          PanelFixture::ChooseItem(s.In<SensorDPIB, QComboBox>("ChooseEvent"), 0);
                          return true;
                      },
                      ImageChange([](FlashDataMap &i) { LowerCount(i, 1); }))
                   .Shows(altDpiShown);
    actions << Action("panel DPI count above the current level", AlternativePanels,
                      [](Scene &s) {
                          PanelFixture::ChooseItem(s.In<SensorDPIB, QComboBox>("ChooseEvent"), 5);
                          return true;
                      },
                      ImageChange([](FlashDataMap &i) { i.DpiLevelCount = 6; }))
                   .Shows(altDpiShown);
    actions << Action("panel lift-off distance", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<SensorLODB>("MM2")); return true; },
                      ImageChange([](FlashDataMap &i) { i.Lod = 2; }));
    actions << Action("panel indicator mode", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<SensorEffectB>("MM2")); return true; },
                      ImageChange([](FlashDataMap &i) { i.DpiLedMode = SensorEffect::kModeBreathing; }));
    actions << Action("panel indicator brightness", AlternativePanels,
                      [](Scene &s) { return StepRight(s.In<SensorEffectB, QSlider>("LightH")); },
                      [](Scene &s, Held &held) {
                          const int step = s.In<SensorEffectB, QSlider>("LightH")->value() + 1;
                          const int code = SensorEffect::BrightnessCode(step);
                          held.Change([code](FlashDataMap &i) { i.DpiLedBrightness = uint8_t(code); });
                      });
    actions << Action("panel indicator speed", [](Scene &s) {
                          if (!AlternativePanels(s))
                              return false;
                          s.Click(s.In<SensorEffectB>("MM2"));
                          return s.Settle() && ReadImage().DpiLedMode == SensorEffect::kModeBreathing;
                      },
                      [](Scene &s) { return StepRight(s.In<SensorEffectB, QSlider>("SpeedH")); },
                      [](Scene &s, Held &held) {
                          const int speed = s.In<SensorEffectB, QSlider>("SpeedH")->value() + 1;
                          held.Change([speed](FlashDataMap &i) { i.DpiLedSpeed = uint8_t(speed); });
                      });
    actions << Action("panel ripple control", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<RippeControlB>("RippeControl_2")); return true; },
                      ImageChange([](FlashDataMap &i) { i.RippeControl = 1; }));
    actions << Action("panel straight line", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<StraightLineB>("StraightLine_2")); return true; },
                      ImageChange([](FlashDataMap &i) { i.StraightLine = 1; }));
    actions << Action("panel motion sync", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<MotionSyncB>("MotionSync_2")); return true; },
                      ImageChange([](FlashDataMap &i) { i.MotionSync = 1; }));
    actions << Action("panel debounce slider", AlternativePanels,
                      [](Scene &s) { return StepRight(s.In<DebouncetimeB, QSlider>("Debunce")); },
                      ImageChange([](FlashDataMap &i) { i.DebounceTime = uint8_t(i.DebounceTime + 1); }));
    actions << Action("panel debounce plus", AlternativePanels,
                      [](Scene &s) { s.Click(s.In<DebouncetimeC>("AddLevelA")); return true; },
                      ImageChange([](FlashDataMap &i) { i.DebounceTime = uint8_t(i.DebounceTime + 1); }));
    actions << Action("panel sleep time", AlternativePanels,
                      [](Scene &s) { return StepRight(s.In<StopCloseTimeB, QSlider>("StopClose")); },
                      [](Scene &s, Held &held) {
                          // Position p is item p - 1: one step right is the item of the old position.
                          const int code = SleepTime::CodeOfItem(s.In<StopCloseTimeB, QSlider>("StopClose")->value());
                          held.Change([code](FlashDataMap &i) { i.StopCloseTime = uint8_t(code); });
                      });

    // ---- the settings page of the receiver mouse
    actions << Action("sleep time", SettingsPage,
                      [](Scene &s) {
                          PanelFixture::ChooseItem(s.Child<QComboBox>("StopClose"), SleepTime::kItemCount - 1);
                          return true;
                      },
                      ImageChange([](FlashDataMap &i) {
                          i.StopCloseTime = uint8_t(SleepTime::CodeOfItem(SleepTime::kItemCount - 1));
                      }));
    // The receiver's options are the receiver's own calls, refused by the receiver.
    actions << Action("receiver long range", SettingsPage,
                      [](Scene &s) { s.Click(s.SettingsBox("checkBox_2")); return true; },
                      [](Scene &, Held &held) { held.longRange = true; })
                   .Writes({"long range"})
                   .RefusedBy("failoption r4k");
    actions << Action("receiver LED", SettingsPage,
                      [](Scene &s) { s.Click(s.SettingsBox("ReUntil_2")); return true; },
                      [](Scene &, Held &held) { held.led = 2; })
                   .Writes({"LED"})
                   .RefusedBy("failoption r4k");
    return actions;
}

}  // namespace

Q_DECLARE_METATYPE(Action)

class TestOneWritePerAction : public TestSupport::MainWindowSuite
{
    Q_OBJECT
private slots:
    void init();
    void anActionIsTakenWholeOrNotAtAll_data();
    void anActionIsTakenWholeOrNotAtAll();
};

// The devices answer at once: what a row looks at is which writes were
// made and what the mouse holds, not how long its reads take.
void TestOneWritePerAction::init()
{
    MainWindowSuite::init();
    HidSim::SetTiming(Fixtures::FastTiming());
}

void TestOneWritePerAction::anActionIsTakenWholeOrNotAtAll_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("way");
    for (const Action &action : Actions()) {
        QTest::newRow(qPrintable(action.name)) << action << int(NoFault);
        QTest::newRow(qPrintable(action.name + ", first write refused")) << action << int(FirstRefused);
        QTest::newRow(qPrintable(action.name + ", refused after one")) << action << int(RefusedAfterOne);
        if (!action.ownCallRefusal.isEmpty())
            QTest::newRow(qPrintable(action.name + ", " + action.ownCallRefusal)) << action << int(OwnCallRefused);
    }
}

void TestOneWritePerAction::anActionIsTakenWholeOrNotAtAll()
{
    QFETCH(Action, action);
    QFETCH(int, way);
    Scene scene;
    scene.window = m_window;
    if (action.prepare)
        QVERIFY(action.prepare(scene));

    // Every notice is answered as a person answers it; a refusal is counted.
    QList<int> kinds;
    TestSupport::ModalWatcher dialogs({{"MouseOffLine", "NewHong"}, {"ContainReset", "OK"}, {"GroupKey", "NewHong"},
                                       {"FireKey", "NewHong"}, {"DeleteConfirm", "NewHong"},
                                       {"QuestionDialog", "NewHong"}},
                                      {"UpDataParam"}, "NewHong");
    dialogs.inspect = [&](QWidget *modal) {
        if (qobject_cast<MouseOffLine *>(modal)) {
            kinds << g_OfflineNoticeKind;
        } else if (auto *keys = qobject_cast<GroupKey *>(modal)) {
            for (const char *modifier : qAsConst(scene.modifiers))
                QTest::mouseClick(keys->findChild<QCheckBox *>(modifier), Qt::LeftButton);
            keys->UpdateCapslockTip(scene.key, true, false);
        } else if (qobject_cast<QuestionDialog *>(modal)) {
            QTest::keyClicks(modal->findChild<QLineEdit *>("lineEdit"), scene.newName);
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            files->findChild<QLineEdit *>("fileNameEdit")->setText(scene.filePath);
            static_cast<QDialog *>(files)->accept();
        }
    };
    QVERIFY(action.setUp(scene));
    QVERIFY2(scene.hiddenClicked.isEmpty(), qPrintable("hidden: " + scene.hiddenClicked.join(' ')));
    QVERIFY(scene.Settle());
    kinds.clear();

    const Held before = HeldBy(scene.mouse);
    Held chosen = before;
    action.expect(scene, chosen);
    QVERIFY2(chosen != before, "the action must change something");
    if (way == FirstRefused) {
        const QString refusal = action.refusal.isEmpty() ? "failwrite " + scene.mouse : action.refusal;
        QVERIFY(Fixtures::World(refusal));
    } else if (way == RefusedAfterOne) {
        QVERIFY(Fixtures::World("failwrite " + scene.mouse + " 1 after 1"));
    } else if (way == OwnCallRefused) {
        QVERIFY(Fixtures::World(action.ownCallRefusal));
    }
    HidSim::ClearCallLog();
    HidSim::ResetWriteStats();

    QVERIFY(action.act(scene));
    QVERIFY2(scene.hiddenClicked.isEmpty(), qPrintable("hidden: " + scene.hiddenClicked.join(' ')));
    QVERIFY(scene.Settle());
    // A notice the last of it raised opens now, and is answered.
    QCoreApplication::processEvents();
    QVERIFY(scene.Settle());

    // Every finding of the row is named together, so a failing row says all
    // that went wrong with it.
    QStringList wrong;
    // The writes, in order, and the images the mouse took.
    const QStringList calls = WritingCalls();
    const QStringList writes = way == OwnCallRefused ? action.writesWhenOwnCallRefused : action.writes;
    if (calls != writes)
        wrong << QStringLiteral("writes %1, not %2").arg(calls.join('+'), writes.join('+'));
    const int images = int(writes.count("image"));
    const bool imageRefused = action.refusal.isEmpty() && images > 0;
    const int refusedImages =
        way == FirstRefused ? (imageRefused ? 1 : 0) : (way == RefusedAfterOne && images > 1 ? 1 : 0);
    const int taken = int(HidSim::CurrentWriteStats().calls);
    if (taken != images - refusedImages)
        wrong << QStringLiteral("%1 images taken, not %2").arg(taken).arg(images - refusedImages);

    // Whole or not at all, and told exactly when not taken.
    const Held after = HeldBy(scene.mouse);
    const bool old = after == before;
    if (!old && after != chosen) {
        wrong << QStringLiteral("a third state (against the old: %1; against the chosen: %2)")
                     .arg(Differences(before, after), Differences(chosen, after));
    } else if (old != ((way == FirstRefused && action.refusalReachesIt) || way == OwnCallRefused)) {
        wrong << (old ? QStringLiteral("the old state") : QStringLiteral("the chosen state"));
    }
    QStringList notices;
    for (int kind : qAsConst(kinds))
        notices << QString::number(kind);
    const bool told =
        kinds.size() == 1 && (kinds.first() == kNoticeRefused || kinds.first() == kNoticeReceiverRefused);
    if ((old && !told) || (!old && !kinds.isEmpty()))
        wrong << QStringLiteral("notices of kinds [%1] over the %2 state").arg(notices.join(','), old ? "old" : "new");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));

    // The program holds what the mouse holds, and shows it.
    QCOMPARE(HidSim::StoredImage(scene.mouse), Fixtures::ImageBytes(ReadImage()));
    if (action.shows)
        action.shows(scene);
}

VOGM_TEST_MAIN(TestOneWritePerAction)
#include "tst_onewriteperaction.moc"
