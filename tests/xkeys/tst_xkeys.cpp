// Keys pressed and windows moved on a real X server reach the mouse and the
// screen as the user meant them, on every keyboard layout.
//
// The suite starts its own Xvfb with openbox, runs the real program window on
// the xcb platform against the simulated default world and presses keys by X
// keycode through XTEST under the layouts us, de, fr and ru. The keys go
// through a macro recording (saved and assigned to a row), the single-key
// dialog of the macro page (the macro saved and assigned) and the
// key-combination dialog; each time the simulated mouse's stored record holds
// the usages of the keys' positions, the same for every layout, and the
// names shown are the layout's labels. Then the capture's pairing on the
// server: a release whose press went elsewhere, fast taps, and a key held
// while busy threads split the server's events; keys that cannot be assigned
// to the mouse; a combination default restored on every layout. Then the
// window's place: where openbox put it, after a drag, and the notices and
// drop-down lists placed from it. Last, the pairing dialog, opened by Space
// tapped or held on the device page or by the settings page's pairing button:
// each new Space press in it starts a pairing, also after a failure and while
// one runs, and neither the opening press nor a held key's repeats start one.
// The modal firmware dialog closed under the pointer prints no X error.
//
// Without an X server or openbox the suite fails: it never skips.

#include "buttoninterface.h"
#include "configini.h"
#include "dialog.h"
#include "dialogmain.h"
#include "formsetting.h"
#include "addkey.h"
#include "groupkey.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "keyrecord.h"
#include "macro.h"
#include "macrorecord.h"
#include "match.h"
#include "panelfixture.h"
#include "programwindow.h"
#include "../macro/eventrows.h"
#include "startup.h"
#include "updaterepair.h"
#include "macrochoice.h"
#include "notices.h"
#include "testsupport.h"
#include "worldfixtures.h"
#include "xserver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <QWindow>
#include <QAbstractNativeEventFilter>
#include <QX11Info>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using TestSupport::OpenTile;
using TestSupport::Settled;

namespace {

const QString kMouse = QStringLiteral("m2");
// The device buttons behind the button page's rows BackKey and StartPause.
constexpr int kMacroButton = 2;
constexpr int kComboButton = 4;

XKeyboard *g_keyboard = nullptr;

const QStringList kLayouts{"us", "de", "fr", "ru"};

// A key by its X keycode (evdev code + 8), with NumLock set for the keypad
// (-1: left as it is), the usage and kind the mouse gets for its position,
// and its label under each of kLayouts.
struct PhysicalKey {
    unsigned keycode;
    int numLock;
    int code;
    int kind;
    QStringList labels;
    bool modifier;
};

QStringList Same(const char *label)
{
    QStringList labels;
    for (int i = 0; i < kLayouts.size(); ++i)
        labels << QString::fromUtf8(label);
    return labels;
}

const QVector<PhysicalKey> &KeyTable()
{
    static const QVector<PhysicalKey> keys{
        {24, -1, 0x14, kKindKeyboard, {"Q", "Q", "A", "Q"}, false},
        {25, -1, 0x1A, kKindKeyboard, {"W", "W", "Z", "W"}, false},
        {29, -1, 0x1C, kKindKeyboard, {"Y", "Z", "Y", "Y"}, false},
        {38, -1, 0x04, kKindKeyboard, {"A", "A", "Q", "A"}, false},
        {47, -1, 0x33, kKindKeyboard, {";", ";", "M", ";"}, false},
        {52, -1, 0x1D, kKindKeyboard, {"Z", "Y", "W", "Z"}, false},
        {58, -1, 0x10, kKindKeyboard, {"M", "M", ",", "M"}, false},
        {10, -1, 0x1E, kKindKeyboard, Same("1"), false},
        {20, -1, 0x2D, kKindKeyboard, Same("-"), false},
        {87, 1, 0x59, kKindKeyboard, Same("Num1"), false},
        {87, 0, 0x4D, kKindKeyboard, Same("End"), false},
        {50, -1, 0x02, kKindModifier, Same("LShift"), true},
        {62, -1, 0x20, kKindModifier, Same("RShift"), true},
        {108, -1, 0x40, kKindModifier, Same("RAlt"), true},  // AltGr
    };
    return keys;
}

QString Label(const PhysicalKey &key, const QString &layout)
{
    return key.labels.at(kLayouts.indexOf(layout));
}

void Press(const PhysicalKey &key)
{
    if (key.numLock >= 0)
        g_keyboard->SetNumLock(key.numLock == 1);
    g_keyboard->Tap(key.keycode);
}

FlashDataMap Stored()
{
    FlashDataMap image;
    std::memcpy(&image, HidSim::StoredImage(kMouse).constData(), sizeof image);
    return image;
}

template <typename T = QAbstractButton>
T *Find(QWidget *root, const char *name)
{
    T *child = root->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no %s", name);
    return child;
}

void Click(QWidget *root, const char *name)
{
    QTest::mouseClick(Find<QWidget>(root, name), Qt::LeftButton);
}

void Shot(QWidget *widget, const QString &name)
{
    if (!TestSupport::SaveShot(widget->grab().toImage(), "xkeys-" + name + ".png"))
        qWarning("could not save %s", qPrintable(name));
}

// The key items of the event list: name as shown, and press or release.
QStringList ShownKeys(const QListView *events)
{
    QStringList keys;
    for (int row = 0; row < EventRows::Count(events); ++row) {
        const QString text = EventRows::Text(events, row);
        if (!text.endsWith("ms"))
            keys << text + (EventRows::Type(events, row) == 0 ? "+" : "-");
    }
    return keys;
}

int KeyItems(const QListView *events)
{
    return ShownKeys(events).size();
}

// The events of the macro record of device button `button`: code, kind and
// press (0) or release (1) as "code/kind/action".
QStringList MacroEvents(int button)
{
    const MacroRecord record = LoadRecord(Stored().Macros[button]);
    QStringList events;
    for (int i = 0; i < record.Count && i < kMacroEventSlots; ++i)
        events << QStringLiteral("%1/%2/%3")
                      .arg(record.Events[i].Code, 2, 16, QLatin1Char('0'))
                      .arg(record.Events[i].Kind)
                      .arg(record.Events[i].Action);
    return events;
}

// Counts the presses of a key that reach a window.
class PressCounter : public QObject
{
public:
    PressCounter(QWindow *window, quint32 keycode) : m_keycode(keycode) { window->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->nativeScanCode() == m_keycode)
            ++presses;
        return false;
    }

private:
    quint32 m_keycode;
};

// Threads that keep every core busy while they live, so that Qt's reader of
// the X connection falls behind and reads a repeat's release apart from its
// press, as on a loaded machine.
class CpuBurners
{
public:
    CpuBurners()
    {
        const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~CpuBurners()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Where the server has a window's top-left pixel.
QPoint ServerPlace(const QWidget *window)
{
    int x = 0, y = 0;
    if (!g_keyboard->Place(window->winId(), &x, &y))
        qFatal("no place for %s", window->metaObject()->className());
    return QPoint(x, y);
}

// Waits until openbox has shown the window (its frame mapped, so placed).
bool ShownByTheWindowManager(const QWidget *window)
{
    return QTest::qWaitFor([window] { return g_keyboard->Viewable(window->winId()); }, TestSupport::kHangGuardMs);
}

// The screen as the server shows it, once the program's drawing has reached it.
void ScreenShot(const QString &name)
{
    SyncWithServer(QX11Info::display());
    if (!TestSupport::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "xkeys-" + name + ".png"))
        qWarning("could not save %s", qPrintable(name));
}


// Whether a GL driver or Qt's GL integration for xcb is loaded: the window
// is meant to run as the program's does, without them.
bool GlLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    const QByteArray mapped = maps.readAll();
    return mapped.contains("/xcbglintegrations/") || mapped.contains("libGLX_mesa") || mapped.contains("_dri.so");
}

// The X errors that come to Qt's connection while it lives: how many came and
// how many of them Qt printed. It sees them before the program's own filters.
class XErrors : public QAbstractNativeEventFilter
{
public:
    XErrors()
    {
        s_watch = this;
        m_passOn = qInstallMessageHandler(Message);
        qApp->installNativeEventFilter(this);
        const QByteArray name("VOGM_TEST_MARKER");
        xcb_connection_t *connection = QX11Info::connection();
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        m_marker = atom ? atom->atom : XCB_NONE;
        std::free(atom);
    }
    ~XErrors() override
    {
        qApp->removeNativeEventFilter(this);
        qInstallMessageHandler(m_passOn);
        s_watch = nullptr;
    }

    // Waits until every error of the requests made so far has come: a
    // client message sent to `window` now comes after them.
    bool AllCame(const QWidget *window)
    {
        xcb_client_message_event_t marker{};
        marker.response_type = XCB_CLIENT_MESSAGE;
        marker.format = 32;
        marker.window = xcb_window_t(window->winId());
        marker.type = m_marker;
        marker.data.data32[0] = ++m_sent;
        xcb_send_event(QX11Info::connection(), 0, marker.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&marker));
        xcb_flush(QX11Info::connection());
        return QTest::qWaitFor([this] { return m_seen == m_sent; }, TestSupport::kHangGuardMs);
    }

    int came = 0;
    int printed = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const int type = event->response_type & ~0x80;
        if (type == 0)
            ++came;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (type == XCB_CLIENT_MESSAGE && client->type == m_marker)
            m_seen = client->data.data32[0];
        return false;
    }

private:
    static void Message(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_watch && message.contains(QLatin1String("XCB error")))
            ++s_watch->printed;
        s_watch->m_passOn(type, context, message);
    }

    static XErrors *s_watch;
    QtMessageHandler m_passOn = nullptr;
    xcb_atom_t m_marker = XCB_NONE;
    uint32_t m_sent = 0;
    uint32_t m_seen = 0;
};
XErrors *XErrors::s_watch = nullptr;

QString Event(int code, int kind, int action)
{
    return QStringLiteral("%1/%2/%3").arg(code, 2, 16, QLatin1Char('0')).arg(kind).arg(action);
}

}  // namespace

class TestXKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void recordedMacroReachesTheMouse_data() { Layouts(); }
    void recordedMacroReachesTheMouse();
    void singleKeyDialogTakesPositions_data() { Layouts(); }
    void singleKeyDialogTakesPositions();
    void combinationDialogTakesPositions_data() { Layouts(); }
    void combinationDialogTakesPositions();
    void ctrlKeypadPlusReachesTheMouse();
    void menuKeyOpensNoMenu();

    void releaseOfAKeyPressedElsewhereIsLeftOut();
    void fastTapsKeepEveryPair_data();
    void fastTapsKeepEveryPair();
    void heldKeyGivesOnePressAndOneRelease();
    void heldKeyInTheDialogs_data();
    void heldKeyInTheDialogs();
    void keyTheMouseCannotTakeIsTold_data();
    void keyTheMouseCannotTakeIsTold();
    void defaultCombinationIsTheSameOnEveryLayout_data() { Layouts(); }
    void defaultCombinationIsTheSameOnEveryLayout();

    void windowIsWhereTheWindowManagerPutIt();
    void noticeIsCentredOnTheWindow();
    void modalDialogClosedUnderThePointerIsQuiet();
    void dropDownListsOpenAtTheirBoxes_data();
    void dropDownListsOpenAtTheirBoxes();
    void dragMovesTheWindowByThePointersTravel();

    void spaceInThePairingDialogPairsOncePerNewPress_data();
    void spaceInThePairingDialogPairsOncePerNewPress();

private:
    static void Layouts();
    void SetLayout(const QString &layout);
    void Activate(QWidget *window);
    Macro *ShowMacroPage();
    Buttoninterface *ShowButtonPage();
    void NewMacro(const QString &name);
    void StartRecording(const QString &macro);
    void SaveAndAssign(const QString &macro);
    void HoldUnderLoad(unsigned keycode, bool marker);
    void DeleteMacro(const QString &macro);

    DialogMain *m_window = nullptr;
    Dialog *m_page = nullptr;
    QListView *m_events = nullptr;
};

void TestXKeys::Layouts()
{
    QTest::addColumn<QString>("layout");
    for (const QString &layout : kLayouts)
        QTest::newRow(qPrintable(layout)) << layout;
}

void TestXKeys::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    m_window = new DialogMain;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window, TestSupport::kHangGuardMs));
    QVERIFY2(!GlLoaded(), "the window loaded the GL driver: QT_XCB_GL_INTEGRATION=none is missing");
    QVERIFY(OpenTile(m_window, "0xFF14"));
    m_page = m_window->DevicePage();
    m_events = Find<QListView>(ShowMacroPage(), "listWidgetKey");
    ShowButtonPage();
}

void TestXKeys::cleanupTestCase()
{
    delete m_window;
    g_keyboard->SetLayout("us");
}

// A case that failed half-way leaves no recording running for the next.
void TestXKeys::cleanup()
{
    if (g_MacroRecording)
        Click(m_page->findChild<Macro *>(), "StopRecord");
}

void TestXKeys::SetLayout(const QString &layout)
{
    QVERIFY(g_keyboard->SetLayout(layout));
}

// Keys go to the window with the X input focus. Qt may take a window for
// active before the server has moved the focus to it (a closing dialog hands
// the activation back at once): a key pressed then goes to the window that
// still has it, so both are waited for.
void TestXKeys::Activate(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window, TestSupport::kHangGuardMs));
    const unsigned long id = window->winId();
    QVERIFY2(QTest::qWaitFor([&] { return g_keyboard->FocusedWindow() == id; }, TestSupport::kHangGuardMs),
             qPrintable(QStringLiteral("the server's focus is on %1, not on %2")
                            .arg(g_keyboard->FocusedWindow())
                            .arg(id)));
}

Macro *TestXKeys::ShowMacroPage()
{
    Click(m_page, "MacroButton");
    return m_page->findChild<Macro *>();
}

Buttoninterface *TestXKeys::ShowButtonPage()
{
    Click(m_page, "ButtonMain");
    return m_page->findChild<Buttoninterface *>();
}

void TestXKeys::NewMacro(const QString &name)
{
    Macro *macro = ShowMacroPage();
    TestSupport::OnModal dialog("QuestionDialog", [&](QWidget *question) {
        QTest::keyClicks(Find<QLineEdit>(question, "lineEdit"), name);
        Click(question, "NewHong");
    });
    Click(macro, "NewHong");
    QVERIFY(dialog.done);
    const QModelIndex current = Find<QListView>(macro, "listWidgetHong")->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(current.data().toString(), name);
}

void TestXKeys::StartRecording(const QString &macro)
{
    NewMacro(macro);
    Click(m_page->findChild<Macro *>(), "StartRecord");
    Activate(m_window);
}

// Saves the macro shown and gives it to the row BackKey.
void TestXKeys::SaveAndAssign(const QString &macro)
{
    Click(m_page->findChild<Macro *>(), "Save");
    QVERIFY(TestSupport::WaitForMacroSaves());
    Buttoninterface *buttons = ShowButtonPage();
    Click(buttons, "BackKey");
    Click(buttons, "DPI_10");
    QVERIFY(TestSupport::ClickMacroChoice(buttons->MacroPanel, macro));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(Find(buttons, "BackKey")->text(), buttons->MacroPrefix + macro);
}

void TestXKeys::recordedMacroReachesTheMouse()
{
    QFETCH(QString, layout);
    SetLayout(layout);
    StartRecording("rec" + layout);

    QStringList shown;
    QStringList stored;
    for (const PhysicalKey &key : KeyTable()) {
        Press(key);
        shown << Label(key, layout) + "+" << Label(key, layout) + "-";
        stored << Event(key.code, key.kind, 0) << Event(key.code, key.kind, 1);
        QVERIFY2(QTest::qWaitFor([&] { return KeyItems(m_events) >= shown.size(); }, TestSupport::kHangGuardMs),
                 qPrintable(ShownKeys(m_events).join(' ')));
    }
    Click(m_page->findChild<Macro *>(), "StopRecord");
    QCOMPARE(ShownKeys(m_events), shown);
    if (layout == "fr")
        Shot(m_window, "macro-recording-fr");

    SaveAndAssign("rec" + layout);
    QCOMPARE(MacroEvents(kMacroButton), stored);
}

void TestXKeys::singleKeyDialogTakesPositions()
{
    QFETCH(QString, layout);
    SetLayout(layout);
    NewMacro("one" + layout);
    auto *menu = Find<QComboBox>(m_page->findChild<Macro *>(), "ChooseEvent");

    QStringList shownInDialog;
    QStringList expectedInDialog;
    QStringList stored;
    for (const PhysicalKey &key : KeyTable()) {
        const QString label = Label(key, layout);
        TestSupport::OnModal dialog("addKey", [&](QWidget *single) {
            Activate(single);
            auto *edit = Find<QLineEdit>(single, "lineEdit");
            Press(key);
            // The edit shows the press at once, and what it typed until the release.
            (void)QTest::qWaitFor([&] { return edit->text() == label; }, TestSupport::kHangGuardMs);
            shownInDialog << edit->text();
            if (layout == "fr" && key.keycode == 38)
                Shot(single, "single-key-fr-Q-position");
            if (layout == "fr" && key.keycode == 24)
                Shot(single, "single-key-fr-A");
            Click(single, "NewHong");
        });
        emit menu->activated(1);  // "key press"
        QVERIFY(dialog.done);
        expectedInDialog << label;
        stored << Event(key.code, key.kind, 0);
    }
    QCOMPARE(shownInDialog, expectedInDialog);
    QStringList shownInList;
    for (const QString &label : qAsConst(expectedInDialog))
        shownInList << label + "+";
    QCOMPARE(ShownKeys(m_events), shownInList);

    SaveAndAssign("one" + layout);
    QCOMPARE(MacroEvents(kMacroButton), stored);
}

void TestXKeys::combinationDialogTakesPositions()
{
    QFETCH(QString, layout);
    SetLayout(layout);
    Buttoninterface *buttons = ShowButtonPage();
    for (const PhysicalKey &key : KeyTable()) {
        if (key.modifier)
            continue;  // modifiers come from the dialog's boxes
        const QString label = Label(key, layout);
        Click(buttons, "StartPause");
        QString shown;
        TestSupport::OnModal dialog("GroupKey", [&](QWidget *combination) {
            Activate(combination);
            auto *edit = Find<QLineEdit>(combination, "lineEdit");
            Press(key);
            (void)QTest::qWaitFor([&] { return !edit->text().isEmpty(); }, TestSupport::kHangGuardMs);
            shown = edit->text();
            Click(combination, "NewHong");
        });
        Click(buttons, "DPI_8");
        QVERIFY(dialog.done);
        QVERIFY(HidSim::WaitUntilIdle());
        QCOMPARE(shown, label);
        const KeyRecord record = LoadKeyRecord(Stored().KeySequences[kComboButton]);
        QCOMPARE(int(record.Count), 2);
        QCOMPARE(int(record.Events[0].Code), key.code);
        QCOMPARE(int(record.Events[0].Kind), key.kind);
        QCOMPARE(Find(buttons, "StartPause")->text(), label);
    }
}

void TestXKeys::ctrlKeypadPlusReachesTheMouse()
{
    SetLayout("us");
    Buttoninterface *buttons = ShowButtonPage();
    Click(buttons, "StartPause");
    QString shown;
    TestSupport::OnModal dialog("GroupKey", [&](QWidget *combination) {
        Activate(combination);
        Find<QCheckBox>(combination, "Ctrl")->setChecked(true);
        auto *edit = Find<QLineEdit>(combination, "lineEdit");
        g_keyboard->Tap(86);  // keypad plus
        (void)QTest::qWaitFor([&] { return !edit->text().isEmpty(); }, TestSupport::kHangGuardMs);
        shown = edit->text();
        Shot(combination, "combination-ctrl-keypad-plus");
        Click(combination, "NewHong");
    });
    Click(buttons, "DPI_8");
    QVERIFY(dialog.done);
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(shown, QString("Num+"));

    const KeyRecord record = LoadKeyRecord(Stored().KeySequences[kComboButton]);
    QCOMPARE(int(record.Count), 4);
    const int events[][3] = {{0, kKindModifier, 0x01}, {0, kKindKeyboard, 0x57}, {1, kKindKeyboard, 0x57},
                             {1, kKindModifier, 0x01}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(int(record.Events[i].Action), events[i][0]);
        QCOMPARE(int(record.Events[i].Kind), events[i][1]);
        QCOMPARE(int(record.Events[i].Code), events[i][2]);
    }
    QToolButton *row = Find<QToolButton>(buttons, "StartPause");
    QCOMPARE(row->text(), QString("Ctrl+Num+"));
    Shot(m_window, "button-page-ctrl-keypad-plus");

    // Read back from the mouse after a profile switch there and back.
    auto *profiles = Find<QComboBox>(buttons, "ProjectChoose");
    PanelFixture::ChooseItem(profiles, 1);
    QVERIFY(QTest::qWaitFor([&] { return row->text() != "Ctrl+Num+" && Settled(); }, TestSupport::kHangGuardMs));
    PanelFixture::ChooseItem(profiles, 0);
    QVERIFY(QTest::qWaitFor([&] { return HidSim::ActiveProfile(kMouse) == 0 && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QVERIFY(QTest::qWaitFor([&] { return Settled(); }, TestSupport::kHangGuardMs));
    QCOMPARE(row->text(), QString("Ctrl+Num+"));
}

// The Menu key is a key like any other in the combination dialog; the
// right-click menu of its edit stays.
void TestXKeys::menuKeyOpensNoMenu()
{
    SetLayout("us");
    GroupKey dialog;
    QStringList popups;
    QTimer closer;
    connect(&closer, &QTimer::timeout, &closer, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popups << popup->metaObject()->className();
            popup->close();
        }
    });
    closer.start(10);
    QString shown;
    QTimer::singleShot(0, &dialog, [&] {
        TestSupport::WithModal([&](QWidget *) {
            Activate(&dialog);
            auto *edit = Find<QLineEdit>(&dialog, "lineEdit");
            g_keyboard->Tap(135);
            (void)QTest::qWaitFor([&] { return !edit->text().isEmpty(); }, TestSupport::kHangGuardMs);
            shown = edit->text();
            // The menu would open along with the key press.
            const bool menuAfterKey = !popups.isEmpty() || QApplication::activePopupWidget();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            const QPoint centre = edit->mapToGlobal(edit->rect().center());
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, edit->rect().center(), centre);
            QCoreApplication::sendEvent(edit, &rightClick);
            (void)QTest::qWaitFor([&] { return !popups.isEmpty(); }, TestSupport::kHangGuardMs);
            if (menuAfterKey)
                popups.prepend("after the Menu key");
            Click(&dialog, "NewHong_2");
        });
    });
    dialog.exec();
    QCOMPARE(shown, QString("APPs"));
    QCOMPARE(popups.join(", "), QString("QMenu"));
}

// The key's press went to another program's window (as to a window manager
// that grabs it); its release alone is left out. The press is made while the
// other window holds the keyboard, and the keyboard is given back once that
// window got it, so no focus change still in hand brings the press to the
// program. The key does not repeat: on a loaded machine it is held for longer
// than the repeat delay, and a repeat reaching the program once it has the
// focus is a press of the key held there.
void TestXKeys::releaseOfAKeyPressedElsewhereIsLeftOut()
{
    SetLayout("us");
    g_keyboard->SetRepeat(false);
    const auto repeatAgain = qScopeGuard([] { g_keyboard->SetRepeat(true); });
    StartRecording("elsewhere");
    QVERIFY(g_keyboard->GrabKeys(true));
    g_keyboard->Key(38, true);
    g_keyboard->Flush();
    QVERIFY(g_keyboard->WaitForPressAtOther(38, TestSupport::kHangGuardMs));
    QVERIFY(g_keyboard->GrabKeys(false));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isActiveWindow(), TestSupport::kHangGuardMs);
    // The program's own request would carry an older time than the focus change.
    g_keyboard->FocusWindow(m_window->winId());
    QVERIFY(QTest::qWaitForWindowActive(m_window, TestSupport::kHangGuardMs));
    g_keyboard->Key(38, false);
    g_keyboard->Tap(56);  // B: the events before it have been handled once it shows
    QVERIFY(QTest::qWaitFor([&] { return KeyItems(m_events) >= 2; }, TestSupport::kHangGuardMs));
    Click(m_page->findChild<Macro *>(), "StopRecord");
    QCOMPARE(ShownKeys(m_events).join(' '), QString("B+ B-"));
}

void TestXKeys::fastTapsKeepEveryPair_data()
{
    QTest::addColumn<unsigned>("gapMs");
    QTest::newRow("5 ms apart") << 5u;
    // A busy server takes the queued events in one go: a tap's release and
    // the next press of the key carry the same time, as a repeat's would.
    QTest::newRow("at one server time") << 0u;
}

// "aabb": each tap is a press and a release; the second tap of a key is a
// press of its own, never a repeat.
void TestXKeys::fastTapsKeepEveryPair()
{
    QFETCH(unsigned, gapMs);
    SetLayout("us");
    StartRecording("fast" + QString::number(gapMs));
    for (unsigned keycode : {38u, 38u, 56u, 56u}) {
        g_keyboard->Key(keycode, true, gapMs);
        g_keyboard->Key(keycode, false, gapMs);
    }
    g_keyboard->Key(54, true, 5);  // C: the taps before it have been handled once its release shows
    g_keyboard->Key(54, false, 5);
    g_keyboard->Flush();
    const QStringList expected{"A+", "A-", "A+", "A-", "B+", "B-", "B+", "B-", "C+", "C-"};
    QVERIFY2(QTest::qWaitFor([&] { return ShownKeys(m_events).contains("C-"); }, TestSupport::kHangGuardMs),
             qPrintable(ShownKeys(m_events).join(' ')));
    Click(m_page->findChild<Macro *>(), "StopRecord");
    QCOMPARE(ShownKeys(m_events), expected);
}

// Holds a key for 2 s while the server repeats it every 10 ms and every core
// is busy; with `marker`, a tap of B follows, so the held key's events have
// all been handled once B shows.
void TestXKeys::HoldUnderLoad(unsigned keycode, bool marker)
{
    g_keyboard->SetRepeatRate(100, 10);
    {
        CpuBurners busy;
        g_keyboard->Key(keycode, true);
        g_keyboard->Key(keycode, false, 2000);
        g_keyboard->Flush();
    }
    if (marker)
        g_keyboard->Tap(56);
    g_keyboard->SetRepeatRate(660, 40);  // the server's default
}

// The server repeats the held key; however its events are read, the
// recording keeps one press and one release.
void TestXKeys::heldKeyGivesOnePressAndOneRelease()
{
    SetLayout("us");
    StartRecording("held");
    PressCounter counter(m_window->windowHandle(), 38);
    HoldUnderLoad(38, true);
    QVERIFY2(QTest::qWaitFor([&] { return ShownKeys(m_events).contains("B-"); }, TestSupport::kHangGuardMs),
             qPrintable(ShownKeys(m_events).join(' ')));
    Click(m_page->findChild<Macro *>(), "StopRecord");
    QCOMPARE(ShownKeys(m_events), (QStringList{"A+", "A-", "B+", "B-"}));
    QVERIFY2(counter.presses > 2, "the server repeated the held key");
    // The server sends the program's connection no release for a repeat.
    QVERIFY(DetectableAutoRepeatOn(QX11Info::display()));
}

void TestXKeys::heldKeyInTheDialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("shown");
    QTest::newRow("single key: its name") << "addKey" << "A";
    QTest::newRow("combination: the key once") << "GroupKey" << "A+B";
}

void TestXKeys::heldKeyInTheDialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, shown);
    SetLayout("us");
    const bool single = dialog == "addKey";
    QString seen;
    const QByteArray className = dialog.toLatin1();  // OnModal keeps the pointer
    TestSupport::OnModal run(className.constData(), [&](QWidget *opened) {
        Activate(opened);
        auto *edit = Find<QLineEdit>(opened, "lineEdit");
        HoldUnderLoad(38, !single);
        // The single-key dialog shows what a key types until its release.
        (void)QTest::qWaitFor([&] { return edit->text() == shown; }, TestSupport::kHangGuardMs);
        seen = single ? static_cast<addKey *>(opened)->keyName : edit->text();
        Click(opened, "NewHong_2");
    });
    if (single) {
        NewMacro("heldname");
        emit Find<QComboBox>(m_page->findChild<Macro *>(), "ChooseEvent")->activated(1);
    } else {
        Buttoninterface *buttons = ShowButtonPage();
        Click(buttons, "StartPause");
        Click(buttons, "DPI_8");
    }
    QVERIFY(run.done);
    QCOMPARE(seen, shown);
}

void TestXKeys::keyTheMouseCannotTakeIsTold_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<unsigned>("keycode");
    QTest::newRow("ISO key, gb") << "gb" << 94u;
    QTest::newRow("ro, jp") << "jp" << 97u;
    QTest::newRow("yen, jp") << "jp" << 132u;
}

// One notice per dialog and per recording, however often the key is pressed;
// the key gives nothing, the keys after it are taken as usual.
void TestXKeys::keyTheMouseCannotTakeIsTold()
{
    QFETCH(QString, layout);
    QFETCH(unsigned, keycode);
    SetLayout(layout);

    TestSupport::ModalWatcher notices({{"UpDateWarning", "NewHong"}}, {"GroupKey", "QuestionDialog"});
    Buttoninterface *buttons = ShowButtonPage();
    Click(buttons, "StartPause");
    QString shown;
    TestSupport::OnModal combination("GroupKey", [&](QWidget *dialog) {
        Activate(dialog);
        auto *edit = Find<QLineEdit>(dialog, "lineEdit");
        g_keyboard->Tap(keycode);
        // Every wait below ends by itself; what went wrong shows after the dialog.
        (void)QTest::qWaitFor([&] { return notices.seen.size() == 1 && QApplication::activeModalWidget() == dialog; },
                              TestSupport::kHangGuardMs);
        Activate(dialog);
        g_keyboard->Tap(keycode);
        g_keyboard->Tap(56);
        (void)QTest::qWaitFor([&] { return !edit->text().isEmpty(); }, TestSupport::kHangGuardMs);
        shown = edit->text();
        Click(dialog, "NewHong_2");
    });
    Click(buttons, "DPI_8");
    QVERIFY(combination.done);
    QCOMPARE(shown, QString("B"));
    QCOMPARE(notices.Classes(), QStringList{"UpDateWarning"});

    StartRecording("told" + QString::number(keycode));
    for (unsigned key : {keycode, keycode, 56u})
        g_keyboard->Tap(key);
    QVERIFY(QTest::qWaitFor([&] { return KeyItems(m_events) >= 2; }, TestSupport::kHangGuardMs));
    Click(m_page->findChild<Macro *>(), "StopRecord");
    QCOMPARE(ShownKeys(m_events), (QStringList{"B+", "B-"}));
    QCOMPARE(notices.Classes(), (QStringList{"UpDateWarning", "UpDateWarning"}));
    QVERIFY(notices.seen.last().text != notices.seen.first().text);  // the recording's own text
}

void TestXKeys::DeleteMacro(const QString &macro)
{
    Macro *page = ShowMacroPage();
    auto *list = Find<QListView>(page, "listWidgetHong");
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, macro, -1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->setCurrentIndex(found.first());
    TestSupport::OnModal confirm("DeleteConfirm", [](QWidget *dialog) { Click(dialog, "NewHong"); });
    Click(page, "DeleteHong");
    QVERIFY(confirm.done);
}

// A model's default combination is key names: deleting the macro of a row
// brings back Ctrl+Z as the usages of Ctrl and of the Z position, whatever
// the layout labels that position.
void TestXKeys::defaultCombinationIsTheSameOnEveryLayout()
{
    QFETCH(QString, layout);
    SetLayout(layout);
    const QString group = ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
    Fixtures::ConfigVariant config({{group + QStringLiteral("/KeyParam%1").arg(kMacroButton + 1),
                                     "0x05,0x00,0x00,Ctrl+Z"}});
    const QString macro = "def" + layout;
    NewMacro(macro);
    SaveAndAssign(macro);
    DeleteMacro(macro);
    QVERIFY(HidSim::WaitUntilIdle());

    const KeyRecord record = LoadKeyRecord(Stored().KeySequences[kMacroButton]);
    QCOMPARE(int(record.Count), 4);
    const int events[][3] = {{0, kKindModifier, 0x01}, {0, kKindKeyboard, 0x1D}, {1, kKindKeyboard, 0x1D},
                             {1, kKindModifier, 0x01}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(int(record.Events[i].Action), events[i][0]);
        QCOMPARE(int(record.Events[i].Kind), events[i][1]);
        QCOMPARE(int(record.Events[i].Code), events[i][2]);
    }
}

// ---- the window's place ----

// Where openbox put the window is the program's idea of its place, from the
// first frame on. Each start is a new window that openbox places itself; the
// first is the program's own start (initTestCase).
void TestXKeys::windowIsWhereTheWindowManagerPutIt()
{
    for (int start = 0; start < 4; ++start) {
        if (start > 0) {
            m_window->hide();
            // A new window at the screen's corner, as a start makes it, with
            // no place asked: openbox chooses.
            m_window->windowHandle()->destroy();
            m_window->move(0, 0);
            m_window->setAttribute(Qt::WA_Moved, false);
            m_window->show();
        }
        QVERIFY(ShownByTheWindowManager(m_window));
        const QPoint place = ServerPlace(m_window);
        QVERIFY2(QTest::qWaitFor([&] { return m_window->pos() == place; }, TestSupport::kHangGuardMs),
                 qPrintable(QStringLiteral("start %1: the window is at %2,%3, the program has it at %4,%5")
                                .arg(start)
                                .arg(place.x())
                                .arg(place.y())
                                .arg(m_window->pos().x())
                                .arg(m_window->pos().y())));
        QCOMPARE(m_window->mapToGlobal(QPoint()), place);  // frameless: the frame is the window
    }
    Activate(m_window);
}

void TestXKeys::dragMovesTheWindowByThePointersTravel()
{
    Activate(m_window);
    const QPoint start = ServerPlace(m_window);
    // A point of the device page's top bar that no control covers.
    const QPoint grip = start + QPoint(450, 12);
    QVERIFY(!qobject_cast<QAbstractButton *>(QApplication::widgetAt(grip)));
    g_keyboard->MovePointer(grip.x(), grip.y());
    g_keyboard->Button(1, true);
    for (int step = 1; step <= 5; ++step)
        g_keyboard->MovePointer(grip.x() + 20 * step, grip.y() + 10 * step);
    g_keyboard->Button(1, false);
    const QPoint expected = start + QPoint(100, 50);
    QVERIFY2(QTest::qWaitFor([&] { return ServerPlace(m_window) == expected && m_window->pos() == expected; },
                             TestSupport::kHangGuardMs),
             qPrintable(QStringLiteral("moved to %1,%2").arg(ServerPlace(m_window).x()).arg(ServerPlace(m_window).y())));
    ScreenShot("window-after-drag");
}

void TestXKeys::noticeIsCentredOnTheWindow()
{
    UpDateWarning notice;
    PlaceOnOpener(&notice, m_window);
    notice.show();
    QVERIFY(ShownByTheWindowManager(&notice));
    const QPoint window = ServerPlace(m_window);
    QCOMPARE(ServerPlace(&notice),
             window + QPoint((m_window->width() - notice.width()) / 2, (m_window->height() - notice.height()) / 2));
}

// The firmware dialog (modal, in a frame of openbox's) closed with the
// pointer over it: Qt walks down to the window under the pointer as openbox
// takes the dialog's frame away, and a walk that reaches the frame as it goes
// fails. Such a failure is no message (on an idle machine about one close in
// fifteen fails).
void TestXKeys::modalDialogClosedUnderThePointerIsQuiet()
{
    constexpr int kCloses = 100;
    XErrors errors;
    for (int i = 0; i < kCloses; ++i) {
        UpDateRepair dialog;
        PlaceOnOpener(&dialog, m_window);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(ShownByTheWindowManager(&dialog));
        const QPoint centre = ServerPlace(&dialog) + QPoint(dialog.width() / 2, dialog.height() / 2);
        g_keyboard->MovePointer(centre.x(), centre.y());
        dialog.hide();
    }
    QVERIFY(errors.AllCame(m_window));
    QVERIFY2(errors.printed == 0, qPrintable(QStringLiteral("%1 of %2 errors printed").arg(errors.printed).arg(errors.came)));
}

void TestXKeys::dropDownListsOpenAtTheirBoxes_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("box");
    QTest::newRow("profile") << "ButtonMain" << "ProjectChoose";
    QTest::newRow("debounce") << "ButtonMain" << "Debunce";
    QTest::newRow("sleep time") << "FormSetting" << "StopClose";
}

// A list opens under its box (or over it, where the screen ends below), its
// left edge at the box's.
void TestXKeys::dropDownListsOpenAtTheirBoxes()
{
    QFETCH(QString, page);
    QFETCH(QString, box);
    Click(m_page, qPrintable(page));
    auto *combo = Find<QComboBox>(m_page, qPrintable(box));
    QVERIFY(QTest::qWaitFor([&] { return combo->isVisible(); }, TestSupport::kHangGuardMs));
    combo->showPopup();
    QWidget *list = combo->view()->window();
    QVERIFY(ShownByTheWindowManager(list));
    const QRect boxOnScreen(ServerPlace(m_window) + combo->mapTo(m_window, QPoint()), combo->size());
    const QRect listOnScreen(ServerPlace(list), list->size());
    QVERIFY(QTest::qWaitForWindowExposed(list, TestSupport::kHangGuardMs));
    list->repaint();  // a new window shows what lay under it until it is painted
    ScreenShot("list-" + box);
    combo->hidePopup();
    const QString where = QStringLiteral("box %1,%2 %3x%4, list %5,%6 %7x%8")
                              .arg(boxOnScreen.x())
                              .arg(boxOnScreen.y())
                              .arg(boxOnScreen.width())
                              .arg(boxOnScreen.height())
                              .arg(listOnScreen.x())
                              .arg(listOnScreen.y())
                              .arg(listOnScreen.width())
                              .arg(listOnScreen.height());
    QVERIFY2(qAbs(listOnScreen.left() - boxOnScreen.left()) <= 2, qPrintable(where));
    QVERIFY2(qAbs(listOnScreen.top() - boxOnScreen.bottom() - 1) <= 2
                 || qAbs(listOnScreen.bottom() + 1 - boxOnScreen.top()) <= 2,
             qPrintable(where));
}

namespace {

constexpr unsigned kSpaceKey = 65;
constexpr unsigned kEscapeKey = 9;
constexpr unsigned kMarkerKey = 56;  // B

// The shortcut checks (the first delivery of every press) and the releases of
// keys, by X keycode, as they reach the program's windows.
class KeysAtWindows : public QObject
{
public:
    KeysAtWindows() { qApp->installEventFilter(this); }
    ~KeysAtWindows() override { qApp->removeEventFilter(this); }

    int Presses(const QObject *window, unsigned keycode) const
    {
        return int(std::count(m_presses.begin(), m_presses.end(), qMakePair(window, keycode)));
    }
    int Releases(unsigned keycode) const { return m_releases.count(keycode); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!receiver->isWindowType() || (type != QEvent::ShortcutOverride && type != QEvent::KeyRelease))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (type == QEvent::ShortcutOverride)
            m_presses.append(qMakePair(static_cast<const QObject *>(receiver), unsigned(key->nativeScanCode())));
        else if (!key->isAutoRepeat())
            m_releases.append(key->nativeScanCode());
        return false;
    }

private:
    QList<QPair<const QObject *, unsigned>> m_presses;
    QList<unsigned> m_releases;
};

// Sets whether the server sends the program's connection a held key's
// repeats as presses alone; the setting before comes back at the end.
class DetectableRepeatFor
{
public:
    explicit DetectableRepeatFor(bool on) : m_before(DetectableAutoRepeatOn(QX11Info::display())) { Set(on); }
    ~DetectableRepeatFor() { Set(m_before); }

private:
    static void Set(bool on) { SetDetectableAutoRepeat(QX11Info::display(), on); }
    bool m_before;
};

int PairingCommands()
{
    return int(HidSim::CallsOf("UsbServer_EnterDonglePairOnlyCid").size());
}

}  // namespace

namespace {

// Repeats of a held Space that reach the pairing dialog before the key goes up.
constexpr int kRepeatsWanted = 3;

// Pairings without a mouse in pairing mode fail soon, or run until the case
// ends them.
void PairingsFailSoon(bool soon)
{
    HidSim::Timing timing = HidSim::CurrentTiming();
    timing.pairTimeoutMs = soon ? Fixtures::FastTiming().pairTimeoutMs : 10 * TestSupport::kHangGuardMs;
    HidSim::SetTiming(timing);
}

}  // namespace

void TestXKeys::spaceInThePairingDialogPairsOncePerNewPress_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("detectable");
    QTest::addColumn<bool>("busy");
    QTest::newRow("Space held on the device page, repeats as presses alone, us")
        << "us" << "held" << true << false;
    QTest::newRow("Space held on the device page, repeats as presses alone, ru")
        << "ru" << "held" << true << false;
    QTest::newRow("Space held on the device page, repeats as release and press pairs, fr")
        << "fr" << "held" << false << false;
    QTest::newRow("Space held on the device page, pairs, every core busy, de") << "de" << "held" << false << true;
    // The release reaches the device page's window after the dialog has
    // opened over it: Qt delivers nothing to a window a modal dialog blocks.
    QTest::newRow("Space tapped on the device page, us") << "us" << "tapped" << true << false;
    QTest::newRow("settings page's pairing button, de") << "de" << "settings" << true << false;
    QTest::newRow("settings page's pairing button, pairs, every core busy, fr")
        << "fr" << "settings" << false << true;
}

// The pairing dialog opened by Space on the device page (held: the key
// repeats into the dialog and goes up once a few repeats have reached it,
// however long a busy program takes to open it) or by the settings page's
// pairing button. Neither the opening press's repeats nor its release start a
// pairing, however the server sends them. Then every new press in the dialog
// does what a click on the start button does: it starts a pairing, after a
// failure a new one and while one runs it starts it again; a press held in
// the dialog starts one, its repeats none.
void TestXKeys::spaceInThePairingDialogPairsOncePerNewPress()
{
    QFETCH(QString, layout);
    QFETCH(QString, opener);
    QFETCH(bool, detectable);
    QFETCH(bool, busy);
    SetLayout(layout);
    const DetectableRepeatFor repeats(detectable);
    QCOMPARE(DetectableAutoRepeatOn(QX11Info::display()), detectable);
    QPushButton *pairingButton = nullptr;
    if (opener == "settings") {
        Click(m_page, "FormSetting");
        auto *settings = m_page->findChild<FormSetting *>();
        QVERIFY(settings);
        pairingButton = Find<QPushButton>(settings, "pushButton_2");
        QVERIFY(QTest::qWaitFor([&] { return pairingButton->isVisible(); }, TestSupport::kHangGuardMs));
    } else {
        ShowButtonPage();
    }
    Activate(m_window);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();  // nothing takes Space but the window
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    PairingsFailSoon(true);
    HidSim::ClearCallLog();
    KeysAtWindows keys;

    int repeatsInDialog = -1;
    QList<int> pairings;  // the pairing commands sent after each step in the dialog
    bool spaceDown = false;
    std::unique_ptr<CpuBurners> burners;
    TestSupport::ModalWatcher dialogs;
    dialogs.answer = false;
    dialogs.inspect = [&](QWidget *opened) {
        auto *match = qobject_cast<Match *>(opened);
        QVERIFY(match);
        // A case that failed half-way closes the dialog, so that its exec() returns.
        const auto closeAfterFailure = qScopeGuard([match] {
            if (QTest::currentTestFailed())
                match->reject();
        });
        auto *start = Find<QPushButton>(match, "MatchButton");
        // All of a key has been handled once a tap after it shows; a click
        // that Space started comes as the button goes up.
        const auto handled = [&] {
            const int markers = keys.Releases(kMarkerKey);
            g_keyboard->Tap(kMarkerKey);
            (void)QTest::qWaitFor([&] { return keys.Releases(kMarkerKey) > markers && !start->isDown(); },
                                  TestSupport::kHangGuardMs);
        };
        if (opener == "held") {
            (void)QTest::qWaitFor([&] { return keys.Presses(match->windowHandle(), kSpaceKey) >= kRepeatsWanted; },
                                  TestSupport::kHangGuardMs);
            g_keyboard->Key(kSpaceKey, false);
            g_keyboard->Flush();
            spaceDown = false;
            burners.reset();
        }
        Activate(match);
        handled();
        repeatsInDialog = keys.Presses(match->windowHandle(), kSpaceKey);
        pairings << PairingCommands();
        (void)QTest::qWaitFor([match] { return match->CanPair(); }, TestSupport::kHangGuardMs);

        // Each press is pressed where the dialog has the server's focus and
        // is Qt's active window without being asked to take them again.
        const auto pressSpace = [&](bool hold) {
            const unsigned long id = match->winId();
            QVERIFY2(QTest::qWaitFor([&] { return g_keyboard->FocusedWindow() == id; }, TestSupport::kHangGuardMs),
                     "the dialog kept the keyboard");
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(match));
            const int presses = keys.Presses(match->windowHandle(), kSpaceKey);
            const int releases = keys.Releases(kSpaceKey);
            if (hold) {
                std::unique_ptr<CpuBurners> load(busy ? new CpuBurners : nullptr);
                g_keyboard->Key(kSpaceKey, true);
                g_keyboard->Flush();
                (void)QTest::qWaitFor(
                    [&] { return keys.Presses(match->windowHandle(), kSpaceKey) > presses + kRepeatsWanted; },
                    TestSupport::kHangGuardMs);
                g_keyboard->Key(kSpaceKey, false);
                g_keyboard->Flush();
            } else {
                g_keyboard->Tap(kSpaceKey);
            }
            (void)QTest::qWaitFor([&] { return keys.Releases(kSpaceKey) > releases; }, TestSupport::kHangGuardMs);
            handled();
            pairings << PairingCommands();
        };

        pressSpace(false);  // idle: the first pairing, which fails soon
        QVERIFY(QTest::qWaitFor([] { return g_PairState == kPairFailed && !g_PairStarted; },
                                TestSupport::kHangGuardMs));
        // The answers to status polls asked before the failure are in before
        // the next press: they tell of the failed pairing, not of the next.
        QVERIFY(HidSim::WaitUntilIdle());
        PairingsFailSoon(false);
        pressSpace(false);  // after the failure: a new pairing
        QCOMPARE(int(g_PairState), int(kPairRunning));
        pressSpace(false);  // while it runs: started again
        QCOMPARE(int(g_PairState), int(kPairRunning));
        pressSpace(true);   // held: started again once
        QCOMPARE(int(g_PairState), int(kPairRunning));
        ScreenShot("pairing-by-space-" + opener);
        g_keyboard->Tap(kEscapeKey);  // ends the pairing and closes the dialog
    };

    if (opener == "held") {
        burners.reset(busy ? new CpuBurners : nullptr);
        g_keyboard->Key(kSpaceKey, true);
        g_keyboard->Flush();
        spaceDown = true;
    } else if (opener == "tapped") {
        g_keyboard->Tap(kSpaceKey);
    } else {
        const QPoint centre =
            ServerPlace(m_window) + pairingButton->mapTo(m_window, pairingButton->rect().center());
        g_keyboard->MovePointer(centre.x(), centre.y());
        g_keyboard->Button(1, true);
        g_keyboard->Button(1, false);
    }
    const bool closed = QTest::qWaitFor([&] { return !dialogs.seen.isEmpty() && Settled(); }, TestSupport::kHangGuardMs);
    burners.reset();
    if (spaceDown) {  // no dialog took the repeats
        g_keyboard->Key(kSpaceKey, false);
        g_keyboard->Flush();
    }
    PairingsFailSoon(true);
    QVERIFY(closed);

    QCOMPARE(dialogs.Classes(), QStringList{"Match"});
    if (opener == "held")
        QVERIFY2(repeatsInDialog >= kRepeatsWanted, "the held key's repeats reached the dialog");
    else
        QCOMPARE(repeatsInDialog, 0);
    QCOMPARE(pairings, (QList<int>{0, 1, 2, 3, 4}));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(PairingCommands(), 4);
}

int main(int argc, char **argv)
{
    TestSupport::IsolateUserFolders();
    // Goes last, after every connection to it (the program keeps some for its life).
    static XServer server;
    QString error;
    if (!server.Start(&error)) {
        fprintf(stderr, "FAIL: no X server of the test's own: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", server.DisplayName().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    XKeyboard keyboard;
    if (!keyboard.Open(server.DisplayName()) || !keyboard.SetLayout("us")) {
        fprintf(stderr, "FAIL: no XTEST keyboard or setxkbmap on %s\n", qPrintable(server.DisplayName()));
        return 1;
    }
    g_keyboard = &keyboard;
    static QTemporaryDir worldFolder;
    qputenv("VOGM_WORLD_DIR", worldFolder.path().toLocal8Bit());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
    Startup::PrepareUserFolders();
    TestXKeys test;
    return TestSupport::RunTest(&test, argc, argv);
}

#include "tst_xkeys.moc"
