// The main window: page switching, hiding and closing with their library
// calls, the tray, the offline notice, the language-index migration, window
// dragging and the keys, with the Space key's pairing and repair decision.

#include "compiledresources.h"
#include "configini.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "firmwareimages.h"
#include "keypresses.h"
#include "formsetting.h"
#include "languagereader.h"
#include "macroini.h"
#include "macrolibrary.h"
#include "devicecache.h"
#include "mainwindowkit.h"
#include "match.h"
#include "pagebackground.h"
#include "picturecache.h"
#include "postmsg.h"
#include "registrystore.h"
#include "testsupport.h"
#include "updaterepair.h"
#include "updataparam.h"
#include "worker.h"
#include "worldfixtures.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTextDocument>
#include <QtTest>
#include <memory>
#include <xcb/xcb.h>

using namespace MainWindowKit;

namespace {

// Page indices as SlotChangeMainDialog takes them and CurrentPage reports them; the cases also
// pair them with hide requests, 0 for the device page and 2 for the selection page.
constexpr int kSelectionPage = 0;
constexpr int kDevicePage = 1;

// A program folder whose bin/ holds only the firmware images a case asks for;
// everything else is the staged folder's.
class FixtureProgramFolder
{
public:
    // Remembers the staged folder from VOGM_APP_DIR, links its language, picture and user-setting
    // entries and driver_sensor.h into a temporary folder, gives that folder an empty bin/, and
    // only then points VOGM_APP_DIR at it.
    FixtureProgramFolder() : m_staged(QString::fromLocal8Bit(qgetenv("VOGM_APP_DIR")))
    {
        // Links rather than copies: every entry except bin/ is the staged folder's own, so a case
        // changes only which firmware images exist.
        for (const char *entry : {"Language", "Picture", "usersetting", "driver_sensor.h"})
            QFile::link(m_staged + "/" + entry, m_dir.path() + "/" + QLatin1String(entry));
        QDir(m_dir.path()).mkpath("bin");
        // Set last, once the folder is complete, so anything that reads the variable from here on
        // finds every linked entry and an empty bin/.
        qputenv("VOGM_APP_DIR", m_dir.path().toLocal8Bit());
    }
    // Points the variable back at the staged folder for the cases that follow; the temporary
    // folder and its links go when m_dir is destroyed after this body.
    ~FixtureProgramFolder() { qputenv("VOGM_APP_DIR", m_staged.toLocal8Bit()); }

    // Writes one firmware file into bin/: a header with the given version, target and model name
    // and the fixed Cid 18 and Mid 2 of ListedReceiverMouse, before a body of 256 equal bytes.
    void AddImage(const QString &file, uint8_t target, const QString &modelName, uint32_t version)
    {
        FirmwareHeader header;
        header.Version = version;
        header.Target = target;
        header.Cid = 18;
        header.Mid = 2;
        header.ModelName = modelName.toLatin1();
        QFile out(m_dir.path() + "/bin/" + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(header.MakeImage(QByteArray(256, '\x5A')));
    }

private:
    QString m_staged;
    QTemporaryDir m_dir;
};

// Shorthand for one value of the shared configuration, as the selection page's Space decision
// reads it.
QString ConfigValue(const QString &group, const QString &key)
{
    return ConfigIni::GetInstance()->Value(group, key);
}

// The wireless Drive2 mouse behind the 4 kHz receiver, as the selection page lists it.
DeviceAllInfo ListedReceiverMouse()
{
    // Online and not wired; the Space rows change only Wired and the number of listed copies, so
    // every other field stays as the decision expects.
    DeviceAllInfo device;
    // The simulated world's path for its receiver named r4k, so library calls that name this path
    // reach that simulated device.
    device.Path = QString::fromLatin1(HidSim::PathOf("r4k"));
    device.Vid = "0xFF5C";
    device.Pid = "0xFF14";
    // Cid 18 is also the argument the pairing call must carry in
    // heldSpacePairsNothingAFreshPressPairsOnce.
    device.Cid = 18;
    device.Mid = 2;
    device.LinkType = 1;
    device.DriveIndex = 1;
    device.Online = true;
    device.Wired = false;
    device.UsbVersion = "v1.1";
    return device;
}

// Reads one tagged text of a form element in the given language index through LanguageReader, so
// tray items can be compared with the language files rather than with literals.
QString Text(const QString &element, const QString &tag, int language)
{
    QString text;
    LanguageReader(element, {{tag, StoreTarget(&text)}}).Load(language);
    return text;
}

// Maps the global point into the window and sends the event at once; the event's own button is
// always the left one, so the dragging rows differ only in the buttons held.
void SendMouse(QWidget *window, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    const QPoint local = window->mapFromGlobal(global);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

}  // namespace

// Each case builds its own window through MakeWindow; init resets shared state, the tray use and
// both stored language settings first, and cleanup destroys the window, runs its deferred
// deletions and waits for the simulated library to go quiet.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formPicturesExist();
    void devicePageComesAfterTheFirstPaint_data();
    void devicePageComesAfterTheFirstPaint();
    void pageBackgroundsArePaintedFromSharedPictures();
    void hideAndOtherSizeRequests_data();
    void hideAndOtherSizeRequests();
    void closeSequencesEndTheProgram_data();
    void closeSequencesEndTheProgram();
    void dialogClosedWhileHiddenKeepsTheProgram_data();
    void dialogClosedWhileHiddenKeepsTheProgram();
    void offlineNotice();
    void macroNoticesShowTheNameAsItIs_data();
    void macroNoticesShowTheNameAsItIs();
    void trayActivation_data();
    void trayActivation();
    void trayMenuIsReplacedAtEveryHide();
    void minimisedWithoutTrayReattachesOnRestore();
    void pageSwitch_data();
    void pageSwitch();
    void languageIndexMigration_data();
    void languageIndexMigration();
    void dragging_data();
    void dragging();
    void keys_data();
    void keys();
    void spaceOnSelectionPage_data();
    void spaceOnSelectionPage();
    void spaceOnDevicePageFollowsTheMouseAgain();
    void keyPressBeginsOnlyWithTheKeyUp_data();
    void keyPressBeginsOnlyWithTheKeyUp();
    void heldSpacePairsNothingAFreshPressPairsOnce_data();
    void heldSpacePairsNothingAFreshPressPairsOnce();

private:
    // Builds, shows and exposes a fresh main window, then clears the call log so a case sees only
    // the calls its own steps cause.
    DialogMain *MakeWindow();
    // Switches the shown window to the device page and clears the call log after the switch's
    // calls have run.
    void ShowDevicePage();

    // Owned here so cleanup can destroy the window before it flushes deferred deletions, leaving
    // nothing of one case's window for the next.
    std::unique_ptr<DialogMain> m_window;
    // The cases look at the order of the window's timed steps, not their length.
    TestSupport::ShorterWaits m_shorterWaits;
};

// One simulated world serves every case; cases change shared state and files, never the world.
void TestMainWindow::initTestCase()
{
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
}

void TestMainWindow::init()
{
    ResetSharedState();
    // SetTrayUse is static and minimisedWithoutTrayReattachesOnRestore switches it to Minimise, so
    // every case starts again from the tray.
    DialogMain::SetTrayUse(DialogMain::TrayUse::Tray);
    // With the language removed from Macro.ini and from the registry store, cases read language
    // index 0, which hideAndOtherSizeRequests compares the tray texts with.
    MacroIni::GetInstance()->Remove("Language", "Language");
    RegistryStore().Remove(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex);
}

void TestMainWindow::cleanup()
{
    // The window goes first, then the objects it handed to deleteLater, then any callback the
    // simulated library still had running.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HidSim::WaitUntilIdle();
}

DialogMain *TestMainWindow::MakeWindow()
{
    // A warning rather than a failure when the window is not exposed: the case's own checks
    // decide.
    m_window = std::make_unique<DialogMain>();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get(), TestSupport::kHangGuardMs))
        qWarning("main window not exposed");
    // The selection page's callback has had its first call.
    HidSim::WaitUntilIdle();
    // The calls made while the window came up are dropped here, so ShutdownCalls and Calls show
    // only the case's own steps.
    HidSim::ClearCallLog();
    return m_window.get();
}

void TestMainWindow::ShowDevicePage()
{
    // Called directly, not through the hub signal, so a case that needs the device page does not
    // also record the hub's page-change signals.
    m_window->SlotChangeMainDialog(kDevicePage);
    // Waits for the callback the switch registered before the log is cleared, so its first call is
    // not counted as the case's.
    HidSim::WaitUntilIdle();
    HidSim::ClearCallLog();
}

void TestMainWindow::formPicturesExist()
{
    LoadCompiledResources();  // as the program does at start: the section marker the forms compile in
    DialogMain *window = MakeWindow();
    // Every page of the device page, each built when first chosen.
    Dialog *devicePage = window->DevicePage();
    // Each page is built the first time it is chosen; ButtonMain is clicked last, so the button
    // page ends up shown as it was.
    for (const char *navigation : {"SensorButton", "MacroButton", "FormSetting", "ButtonMain"})
        devicePage->findChild<QToolButton *>(navigation)->click();
    // The wait popup is built apart here because the device page builds its own only when it first
    // shows.
    UpDataParam waitPopup(nullptr);
    Match match;
    QStringList pictures = TestSupport::PicturesNamed(window);
    // These three are not children of the main window, so their style sheets are collected
    // separately.
    for (const QWidget *root : {static_cast<const QWidget *>(window->RepairDialog()),
                                static_cast<const QWidget *>(&waitPopup),
                                static_cast<const QWidget *>(&match)})
        pictures << TestSupport::PicturesNamed(root);
    for (const QString &path : qAsConst(pictures))
        QVERIFY2(QFile::exists(path), qPrintable("a style sheet names a missing picture " + path));
    // An empty or nearly empty list would pass the loop above; a lower bound makes a collection
    // that finds nothing fail.
    QVERIFY(pictures.size() > 30);
}

// The device page is built after the window's first paint, or at once when
// something needs it earlier: a hub signal (every tile click starts with
// one), the switch to the page, or a caller asking for it.
void TestMainWindow::devicePageComesAfterTheFirstPaint_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the first paint") << "paint";
    QTest::newRow("a device chosen") << "choice";
    QTest::newRow("the switch to the device page") << "switch";
    QTest::newRow("asked for") << "asked";
}

void TestMainWindow::devicePageComesAfterTheFirstPaint()
{
    QFETCH(QString, trigger);
    // Built but not shown, so no paint has happened yet and the device page must not exist.
    m_window = std::make_unique<DialogMain>();
    DialogMain *window = m_window.get();
    QVERIFY(!window->DevicePageBuilt());

    if (trigger == "paint") {
        bool builtAtFirstPaint = true;
        bool painted = false;
        // Records whether the device page exists at the moment of the first paint event; onPaint
        // is cleared after its one call, so later paints leave the result alone.
        struct PaintWatch : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && onPaint) {
                    onPaint();
                    onPaint = nullptr;
                }
                return false;
            }
        } watch;
        watch.onPaint = [&] {
            painted = true;
            builtAtFirstPaint = window->DevicePageBuilt();
        };
        window->installEventFilter(&watch);
        window->show();
        // After the first paint the window builds the page on its own; the case only waits for
        // that.
        QVERIFY(QTest::qWaitFor([&] { return window->DevicePageBuilt(); }, TestSupport::kHangGuardMs));
        window->removeEventFilter(&watch);
        QVERIFY(painted);
        QVERIFY(!builtAtFirstPaint);
    } else if (trigger == "choice") {
        // The device page's worker takes the choice, also before the page was built.
        DeviceAllInfo chosen;
        chosen.Path = "no-such-device";
        chosen.Cid = 18;
        chosen.Mid = 2;
        // A path no device has, with Cid 18 and Mid 2; the checks show the worker took the choice
        // and derived the cache name from those two numbers.
        PostMsg::GetInstance()->EmitSelectMouseInfo(chosen);
        QVERIFY(window->DevicePageBuilt());
        QCOMPARE(g_CurrentDevice.Get().Path, chosen.Path);
        QCOMPARE(g_LoadCacheName.Get(), DeviceCacheName(18, 2));
    } else if (trigger == "switch") {
        window->SlotChangeMainDialog(kDevicePage);
        QVERIFY(window->DevicePageBuilt());
        QCOMPARE(window->CurrentPage(), kDevicePage);
    } else {
        QVERIFY(window->DevicePage());
        QVERIFY(window->DevicePageBuilt());
    }
    // Built once, as a frame with the worker: its pages and popup come when first shown.
    Dialog *page = window->DevicePage();
    // Only the frame exists: neither its wait popup nor any of its pages has been built by the
    // trigger.
    QVERIFY(!page->WaitPopupBuilt());
    for (int index = 0; index < Dialog::kPageCount; ++index)
        QVERIFY(!page->BuiltPage(index));
    QVERIFY(g_Worker);
    // Exactly one device page, however many of the triggers above asked for it.
    QCOMPARE(window->findChildren<Dialog *>().size(), 1);
}

// The two full-window backgrounds are painted, not kept as pictures: no
// frame's style sheet names a picture, the window under them fills nothing
// first, and the two small pictures they draw are decoded once and shared,
// so a switch to the device page and back decodes nothing again.
void TestMainWindow::pageBackgroundsArePaintedFromSharedPictures()
{
    // Without clearing, a picture decoded by an earlier case's window would already sit in the
    // cache and the key compared at the end would prove nothing.
    QPixmapCache::clear();  // nothing left from the windows of earlier cases
    DialogMain *window = MakeWindow();
    // With this attribute Qt paints no background before the window's own paint event.
    QVERIFY(window->testAttribute(Qt::WA_OpaquePaintEvent));
    const QString brandPath = PageBackground::BrandPath(TestSupport::AppFolder() + "/Picture/");
    // True when red exceeds blue by more than 50: a pixel of (200, 30, 40) counts as accent, a
    // grey (120, 120, 120) does not.
    const auto isAccent = [](const QImage &image, const QPoint &at) {
        const QColor colour = image.pixelColor(at);
        return colour.red() > colour.blue() + 50;
    };
    auto *listFrame = window->SelectionPage()->findChild<QFrame *>("frameChange");
    QVERIFY(!listFrame->styleSheet().contains("url("));
    // The accent hairline under the title bar.
    QVERIFY(isAccent(listFrame->grab().toImage(), QPoint(510, 50)));
    // A pixmap's cache key changes whenever its data is decoded again, so the same key after the
    // round trip means the picture was shared.
    const qint64 brand = PictureCache::Get(brandPath).cacheKey();

    ShowDevicePage();
    auto *pageFrame = window->DevicePage()->findChild<QFrame *>("frame_2");
    QVERIFY(!pageFrame->styleSheet().contains("url("));
    // The accent hairline under the navigation bar.
    QVERIFY(isAccent(pageFrame->grab().toImage(), QPoint(420, 99)));
    // Back on the selection page, the grab repaints the list frame, which would decode the brand
    // picture again if it were not shared.
    window->SlotChangeMainDialog(kSelectionPage);
    listFrame->grab();
    QCOMPARE(PictureCache::Get(brandPath).cacheKey(), brand);
}

void TestMainWindow::hideAndOtherSizeRequests_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("hidden");

    // The index names the requesting page, not the one shown: this case never leaves the selection
    // page, yet 0 still makes the driver-status call.
    QTest::newRow("0 hides from the device page") << 0 << QStringList{"UsbServer_SetPCDriverStatus(0)"} << true;
    QTest::newRow("2 hides from the selection page") << 2 << QStringList{} << true;
    // Indices other than the two hide requests leave the window shown and call nothing.
    QTest::newRow("5 does nothing") << 5 << QStringList{} << false;
    QTest::newRow("-1 does nothing") << -1 << QStringList{} << false;
}

void TestMainWindow::hideAndOtherSizeRequests()
{
    QFETCH(int, index);
    QFETCH(QStringList, calls);
    QFETCH(bool, hidden);
    DialogMain *window = MakeWindow();

    PostMsg::GetInstance()->EmitChangeSize(index);

    QCOMPARE(ShutdownCalls(), calls);
    QCOMPARE(window->isHidden(), hidden);
    // The tray icon shows exactly while the window is hidden.
    QCOMPARE(window->TrayIcon()->isVisible(), hidden);
    if (hidden) {
        QMenu *menu = window->TrayMenu();
        QVERIFY(menu);
        QCOMPARE(window->TrayIcon()->contextMenu(), menu);
        QStringList items;
        // Separators are skipped, so only the two text items are compared.
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                items << action->text();
        }
        QCOMPARE(items, (QStringList{Text("DialogMain", "MainForm", 0), Text("DialogMain", "Exit", 0)}));
        // Guards against both sides being empty, which would happen if the language file gave no
        // text at all.
        QVERIFY(!items.first().isEmpty());
    }
}

void TestMainWindow::closeSequencesEndTheProgram_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("cacheSaved");
    // Leaving from the device page adds its driver-status call before the two calls every path to
    // the end makes.
    const QStringList fromDevicePage{"UsbServer_SetPCDriverStatus(0)", "StopUsbChanged", "UsbServer_Exit"};
    const QStringList fromSelectionPage{"StopUsbChanged", "UsbServer_Exit"};

    // The numbered rows pass their text to EmitChangeSize as the index; only the button, the tray
    // exit and the window-manager close from the device page save the cache.
    QTest::newRow("1: close from the device page") << kDevicePage << "1" << fromDevicePage << false;
    QTest::newRow("3: close from the selection page") << kSelectionPage << "3" << fromSelectionPage << false;
    QTest::newRow("device page's close button") << kDevicePage << "button" << fromDevicePage << true;
    QTest::newRow("tray exit on the device page") << kDevicePage << "exit" << fromDevicePage << true;
    QTest::newRow("tray exit on the selection page") << kSelectionPage << "exit" << fromSelectionPage << false;
    QTest::newRow("window manager close on the device page") << kDevicePage << "wm" << fromDevicePage << true;
}

void TestMainWindow::closeSequencesEndTheProgram()
{
    QFETCH(int, page);
    QFETCH(QString, trigger);
    QFETCH(QStringList, calls);
    QFETCH(bool, cacheSaved);
    DialogMain *window = MakeWindow();
    if (page == kDevicePage)
        ShowDevicePage();
    // The image of the selected model is saved on the way out through the device page.
    const QString cacheName = "Device_CID12_MID02.bin";
    // Removed first, so the file's presence afterwards shows what this close alone did.
    QFile::remove(TestSupport::BaseFolder() + "/Device_Info/" + cacheName);
    g_LoadCacheName.Set(cacheName);
    g_SaveCacheName.Set(cacheName);

    // Runs inside the event loop started below, so the program's own quit ends that loop.
    QTimer::singleShot(0, window, [window, trigger, page] {
        if (trigger == "exit") {
            // The exit item lives in the tray menu.
            PostMsg::GetInstance()->EmitChangeSize(page == kDevicePage ? 0 : 2);
            // The exit item is the menu's last action.
            window->TrayMenu()->actions().last()->trigger();
        } else if (trigger == "button") {
            window->DevicePage()->findChild<QToolButton *>("CloseButton")->click();
        } else if (trigger == "wm") {
            // A close event sent straight to the window, as a window manager's close arrives.
            QCloseEvent event;
            QCoreApplication::sendEvent(window, &event);
        } else {
            PostMsg::GetInstance()->EmitChangeSize(trigger.toInt());
        }
    });
    // Ends the loop with 99 if the program never quits on its own, so a hang fails the exit-code
    // check instead of stalling.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(TestSupport::kHangGuardMs);
    const int exitCode = QCoreApplication::exec();
    guard.stop();

    QCOMPARE(exitCode, 0);
    // The hide that put up the menu made its own driver-status call before the close sequence
    // began.
    if (trigger == "exit" && page == kDevicePage)
        calls.prepend("UsbServer_SetPCDriverStatus(0)");  // the hide to the tray that showed the menu
    QCOMPARE(ShutdownCalls(), calls);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->TrayIcon()->isVisible());
    QCOMPARE(QFile::exists(TestSupport::BaseFolder() + "/Device_Info/" + cacheName), cacheSaved);
}

void TestMainWindow::dialogClosedWhileHiddenKeepsTheProgram_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("offline notice") << "MouseOffLine";
    QTest::newRow("repair dialog (a plain window)") << "UpDateRepair";
}

void TestMainWindow::dialogClosedWhileHiddenKeepsTheProgram()
{
    QFETCH(QString, dialog);
    DialogMain *window = MakeWindow();
    // Records every modal dialog that opens while the loop runs; inspect runs with the dialog
    // open.
    ModalWatcher recorder;
    recorder.inspect = [window](QWidget *modal) {
        // Closes the dialog from inside its own modal run, which is when a program whose last
        // window closes would decide to quit.
        modal->close();
        // Closing the program's last visible window would have posted its
        // quit by now: this exit comes after it.
        QMetaObject::invokeMethod(
            window, [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
    };
    QTimer::singleShot(0, window, [window, dialog] {
        // Hidden as in a tray that shows no window of the program's own.
        window->hide();
        if (dialog == "MouseOffLine") {
            PostMsg::GetInstance()->EmitMouseOffLineo(0);
        } else {
            // Runs modal inside the timer's callback, so the watcher's inspect meets it while the
            // window is hidden.
            UpDateRepair repair;
            repair.exec();
        }
    });
    // Only against a hang; it goes with the case.
    QTimer guard;
    // Ends with 99 on a hang, so the check for 42 tells a hang apart from a quit.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(TestSupport::kHangGuardMs);
    const int exitCode = QCoreApplication::exec();

    QCOMPARE(recorder.Classes(), QStringList{dialog});
    // 42 comes only from the queued exit, so the program did not quit when the dialog closed.
    QCOMPARE(exitCode, 42);  // not ended by the closing dialog
    QVERIFY(window->isHidden());
}

void TestMainWindow::macroNoticesShowTheNameAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("deletedHere");
    QTest::addColumn<QString>("shown");
    // Number signs and markup in a name must reach the notice as typed: a %1 or %2 taken as a
    // place in the text, or a tag taken as markup, would change it.
    QTest::newRow("number signs")
        << "a%2b%1" << false
        << "Profile 2 of this mouse holds, on the button page's row 5, another macro named \u201ca%2b%1\u201d than yours";
    QTest::newRow("markup")
        << "<b>B" << false
        << "Profile 2 of this mouse holds, on the button page's row 5, another macro named \u201c<b>B\u201d than yours";
    // A name deleted in this program gets its own wording, so the expected text differs from the
    // other rows after the name.
    QTest::newRow("deleted here") << "<i>%1" << true
                                  << "Profile 2 of this mouse holds, on the button page's row 5, a macro named "
                                     "\u201c<i>%1\u201d other than";
}

// A macro's name in a notice of the macro library is the name the user gave,
// shown as it is: neither a place of the text nor markup.
void TestMainWindow::macroNoticesShowTheNameAsItIs()
{
    QFETCH(QString, name);
    QFETCH(bool, deletedHere);
    QFETCH(QString, shown);
    MakeWindow();
    ModalWatcher notices;
    bool asItIs = false;
    // The name is shown as it is if the label is set to plain text, or if its text does not look
    // like rich text at all.
    notices.inspect = [&asItIs](QWidget *modal) {
        const auto *label = modal->findChild<QLabel *>(QStringLiteral("label"));
        asItIs = label && (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()));
    };

    // The profile index 1 appears as Profile 2 in the expected text, and the row list {5} as row
    // 5.
    emit MacroLibrary::Instance()->KeptApart(name, 1, {5},
                                             deletedHere ? MacroLibrary::KeptBesideDeleted : MacroLibrary::KeptBesideYours);

    // The notice is not open when emit returns, so the case waits for the watcher to see it.
    QVERIFY(QTest::qWaitFor([&notices] { return !notices.seen.isEmpty(); }, TestSupport::kHangGuardMs));
    // Only the start is compared; the text goes on after the name.
    QVERIFY2(notices.seen.first().text.startsWith(shown), qPrintable(notices.seen.first().text));
    QVERIFY(asItIs);
}

void TestMainWindow::offlineNotice()
{
    DialogMain *window = MakeWindow();
    ModalWatcher recorder;
    // Kind 1 is the offline notice's argument here; the checks below read the same kind back from
    // shared state.
    PostMsg::GetInstance()->EmitMouseOffLineo(1);

    // The notice opens once the signal's handler has returned.
    QVERIFY(QTest::qWaitFor([&] { return !recorder.seen.isEmpty(); }, TestSupport::kHangGuardMs));
    QCOMPARE(recorder.Classes(), QStringList{"MouseOffLine"});
    // Placed over the window 20 pixels above its centre line, as the device page's wait popup is.
    QCOMPARE(recorder.seen.first().pos, PlaceOver(window, recorder.seen.first().size, 0, -20));
    QCOMPARE(g_OfflineNoticeKind, 1);
    // The notice also leaves the program waiting for the device to come back and the worker marked
    // for a restart.
    QCOMPARE(int(g_WaitOnline), 1);
    QCOMPARE(int(g_RestartWorker), 1);
}

void TestMainWindow::trayActivation_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("calls");

    // Only a restore onto the device page turns the driver status back on; a double click restores
    // with no library call at all.
    QTest::newRow("single click on the device page") << kDevicePage << "Trigger"
                                                     << QStringList{"UsbServer_SetPCDriverStatus(1)"};
    QTest::newRow("menu's first item on the device page") << kDevicePage << "menu"
                                                          << QStringList{"UsbServer_SetPCDriverStatus(1)"};
    QTest::newRow("double click on the device page") << kDevicePage << "DoubleClick" << QStringList{};
    QTest::newRow("single click on the selection page") << kSelectionPage << "Trigger" << QStringList{};
}

void TestMainWindow::trayActivation()
{
    QFETCH(int, page);
    QFETCH(QString, how);
    QFETCH(QStringList, calls);
    DialogMain *window = MakeWindow();
    if (page == kDevicePage)
        ShowDevicePage();
    // Hides with the request that matches the shown page, so the tray icon and its menu exist
    // before the case restores.
    PostMsg::GetInstance()->EmitChangeSize(page == kDevicePage ? 0 : 2);
    QVERIFY(window->isHidden());
    // The hide's own calls are dropped, so only the restore's are compared.
    HidSim::ClearCallLog();

    // The menu's first action is the item that shows the main form again.
    if (how == "menu")
        window->TrayMenu()->actions().first()->trigger();
    else
        emit window->TrayIcon()->activated(how == "Trigger" ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);

    QCOMPARE(ShutdownCalls(), calls);
    QVERIFY(window->isVisible());
    QVERIFY(!window->TrayIcon()->isVisible());
}

void TestMainWindow::trayMenuIsReplacedAtEveryHide()
{
    DialogMain *window = MakeWindow();
    // The first hide builds the menu that the second hide must replace.
    PostMsg::GetInstance()->EmitChangeSize(2);
    // A guarded pointer turns null when the old menu is deleted, which is what the case checks.
    QPointer<QMenu> first = window->TrayMenu();
    emit window->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    PostMsg::GetInstance()->EmitChangeSize(2);
    // The old menu is released with deleteLater, so deferred deletions are run before its pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(first.isNull());
    QVERIFY(window->TrayMenu());
    // Three actions: the two text items and a separator, the separator being what
    // hideAndOtherSizeRequests skips.
    QCOMPARE(window->TrayMenu()->actions().size(), 3);
}

void TestMainWindow::minimisedWithoutTrayReattachesOnRestore()
{
    // Reset to the tray by init before the next case.
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
    DialogMain *window = MakeWindow();
    ShowDevicePage();

    // Without a tray the hide request minimises the window and keeps it in the taskbar instead of
    // hiding it.
    PostMsg::GetInstance()->EmitChangeSize(0);
    QVERIFY(window->isMinimized());
    QVERIFY(!window->isHidden());
    QVERIFY(!window->TrayIcon()->isVisible());
    // The restore must turn the driver status back on, so the log shows the off call and then the
    // on call.
    window->showNormal();

    QCOMPARE(ShutdownCalls(), (QStringList{"UsbServer_SetPCDriverStatus(0)", "UsbServer_SetPCDriverStatus(1)"}));
}

void TestMainWindow::pageSwitch_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("hubSignals");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("mainCallback");

    // Going back to the list signals both hub page changes once and ends the library session;
    // going to the device page does neither.
    QTest::newRow("0: back to the device list") << 0 << kSelectionPage << 1 << QStringList{"UsbServer_Exit"} << false;
    QTest::newRow("1: the device page") << 1 << kDevicePage << 0 << QStringList{} << true;
}

void TestMainWindow::pageSwitch()
{
    QFETCH(int, index);
    QFETCH(int, page);
    QFETCH(int, hubSignals);
    QFETCH(QStringList, calls);
    QFETCH(bool, mainCallback);
    DialogMain *window = MakeWindow();
    // Only the return to the list needs to start from the device page.
    if (index == 0)
        ShowDevicePage();
    // Set opposite to what the switch must leave, so the checks see the switch itself set them.
    g_WritesAllowed = 0;
    g_SessionActive = 1;
    DeviceAllInfo sentinel = ListedReceiverMouse();
    sentinel.Path = "sentinel";
    // If the selection page's callback runs it lists the devices again and the sentinel entry
    // disappears.
    g_PageDevices = {sentinel};  // the selection callback lists afresh
    QSignalSpy secondPage(PostMsg::GetInstance(), &PostMsg::SigSecondPageChange);
    QSignalSpy mainPage(PostMsg::GetInstance(), &PostMsg::SigMainPageChange);
    QSignalSpy setver(PostMsg::GetInstance(), &PostMsg::SigSetver);

    PostMsg::GetInstance()->EmitChangeMainDialog(index);

    QCOMPARE(int(g_WritesAllowed), 1);
    QCOMPARE(int(g_SessionActive), index == 0 ? 0 : 1);
    QCOMPARE(secondPage.count(), hubSignals);
    QCOMPARE(mainPage.count(), hubSignals);
    QCOMPARE(ShutdownCalls(), calls);
    QCOMPARE(window->CurrentPage(), page);
    // Both switches register a new callback through the same call with the same argument.
    QCOMPARE(Calls({"StartUsbChanged"}), QStringList{"StartUsbChanged(600)"});
    // Which callback the library now calls shows in what its first call does.
    QVERIFY(HidSim::WaitUntilIdle());
    QVERIFY(!HidSim::CallsOf("callback:usb").empty());
    // The device page's callback signals a version update; the selection page's lists devices
    // afresh; exactly one of them must have run.
    QCOMPARE(setver.count(), mainCallback ? 1 : 0);
    const bool listedAfresh = g_PageDevices.isEmpty() || g_PageDevices.first().Path != "sentinel";
    QCOMPARE(listedAfresh, !mainCallback);
}

void TestMainWindow::languageIndexMigration_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("macroIniBefore");
    QTest::addColumn<QString>("macroIniAfter");

    // A stored index other than 0 moves into Macro.ini; 0 and a missing value leave Macro.ini as
    // it was.
    QTest::newRow("3 is taken over") << "3" << "1" << "3";
    QTest::newRow("0 leaves Macro.ini alone") << "0" << "2" << "2";
    QTest::newRow("missing leaves Macro.ini alone") << QString() << "" << "";
}

void TestMainWindow::languageIndexMigration()
{
    QFETCH(QString, stored);
    QFETCH(QString, macroIniBefore);
    QFETCH(QString, macroIniAfter);
    RegistryStore store;
    // A null string means the row stores nothing, which differs from storing an empty value.
    if (!stored.isNull())
        QVERIFY(store.SetValue(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex, stored));
    if (!macroIniBefore.isEmpty())
        MacroIni::GetInstance()->SetValue("Language", "Language", macroIniBefore);

    // The migration runs while the window is built and shown.
    DialogMain *window = MakeWindow();

    QCOMPARE(MacroIni::GetInstance()->Value("Language", "Language"), macroIniAfter);
    // The registry value is removed in every row, including the one whose value 0 was not taken
    // over.
    QVERIFY(!store.Contains(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex));
    // The tray texts come from the language now stored.
    PostMsg::GetInstance()->EmitChangeSize(2);
    QCOMPARE(window->TrayMenu()->actions().first()->text(),
             Text("DialogMain", "MainForm", macroIniAfter.toInt()));
}

void TestMainWindow::dragging_data()
{
    QTest::addColumn<QPoint>("press");  // relative to the window's top-left corner
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("moves");

    // The press is relative to the window's corner; the rows vary the press point and the buttons
    // held while moving.
    QTest::newRow("left button drags") << QPoint(100, 40) << int(Qt::LeftButton) << true;
    QTest::newRow("left and right do not") << QPoint(100, 40) << int(Qt::LeftButton | Qt::RightButton) << false;
    QTest::newRow("a press on the corner pixel arms nothing") << QPoint(0, 0) << int(Qt::LeftButton) << false;
}

void TestMainWindow::dragging()
{
    QFETCH(QPoint, press);
    QFETCH(int, buttons);
    QFETCH(bool, moves);
    DialogMain *window = MakeWindow();
    const QPoint start = window->pos();
    const QPoint pressGlobal = start + press;

    // The press always uses the left button; only the move's held buttons vary.
    SendMouse(window, QEvent::MouseButtonPress, pressGlobal, Qt::LeftButton);
    SendMouse(window, QEvent::MouseMove, pressGlobal + QPoint(30, 20), Qt::MouseButtons(buttons));
    SendMouse(window, QEvent::MouseButtonRelease, pressGlobal + QPoint(30, 20), Qt::NoButton);
    // A move after the release, even with the left button reported held, must not move the window
    // further: the window ends at the first move's offset of (30, 20), never (60, 60).
    SendMouse(window, QEvent::MouseMove, pressGlobal + QPoint(60, 60), Qt::LeftButton);

    QCOMPARE(window->pos(), moves ? start + QPoint(30, 20) : start);
}

void TestMainWindow::keys_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("enterKeys");
    QTest::addColumn<QStringList>("dialogs");

    // Return and Enter on the selection page each signal one Enter key; on the device page or
    // while a macro records, no key signals it.
    QTest::newRow("Return on the selection page") << kSelectionPage << int(Qt::Key_Return) << false << 1 << QStringList{};
    QTest::newRow("Enter on the selection page") << kSelectionPage << int(Qt::Key_Enter) << false << 1 << QStringList{};
    QTest::newRow("Return on the device page") << kDevicePage << int(Qt::Key_Return) << false << 0 << QStringList{};
    QTest::newRow("Return while recording") << kSelectionPage << int(Qt::Key_Return) << true << 0 << QStringList{};
    QTest::newRow("Escape on the selection page") << kSelectionPage << int(Qt::Key_Escape) << false << 0 << QStringList{};
    QTest::newRow("Escape on the device page") << kDevicePage << int(Qt::Key_Escape) << false << 0 << QStringList{};
    QTest::newRow("F12 on the device page") << kDevicePage << int(Qt::Key_F12) << false << 0 << QStringList{};
    // Space on the device page opens the pairing dialog, except while a macro records.
    QTest::newRow("Space on the device page") << kDevicePage << int(Qt::Key_Space) << false << 0
                                              << QStringList{"Match"};
    QTest::newRow("Space while recording") << kDevicePage << int(Qt::Key_Space) << true << 0 << QStringList{};
}

void TestMainWindow::keys()
{
    QFETCH(int, page);
    QFETCH(int, key);
    QFETCH(bool, recording);
    QFETCH(int, enterKeys);
    QFETCH(QStringList, dialogs);
    DialogMain *window = MakeWindow();
    if (page == kDevicePage)
        ShowDevicePage();
    // Set through shared state, which the window checks while handling the key.
    g_MacroRecording = recording ? 1 : 0;
    QSignalSpy enter(PostMsg::GetInstance(), &PostMsg::SigEnterKey);
    ModalWatcher recorder;

    // The window answers the key while handling it, dialogs included; only
    // what that posted is left to run.
    QTest::keyClick(window->windowHandle(), Qt::Key(key));
    // Runs only what handling the key posted; the modal dialogs it opened have already run inside
    // keyClick.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(enter.count(), enterKeys);
    QCOMPARE(recorder.Classes(), dialogs);
    // No key in the table hides the window or leaves the shown page, Escape included.
    QVERIFY(window->isVisible());
    QCOMPARE(window->CurrentPage(), page);
}

void TestMainWindow::spaceOnSelectionPage_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("wired");
    QTest::addColumn<QString>("storedVersion");
    QTest::addColumn<bool>("receiverImage");
    QTest::addColumn<bool>("mouseImage");
    // ContainReset is answered by clicking the named child; rows that never open it leave the
    // answer empty.
    QTest::addColumn<QString>("answer");  // the child ContainReset is answered with
    QTest::addColumn<QStringList>("dialogs");
    // The offset of each opened dialog from the window's centre, in opening order: the question
    // and the warning sit 20 pixels left, the pairing and repair dialogs centred.
    QTest::addColumn<QList<QPoint>>("offsets");

    const QList<QPoint> centred{QPoint(0, 0)};
    QTest::newRow("no receiver image, no mouse image: pair") << 1 << false << "v1.2" << false << false << ""
                                                             << QStringList{"Match"} << centred;
    QTest::newRow("mouse image only: wired-mode warning") << 1 << false << "v1.2" << false << true << ""
                                                          << QStringList{"UpDateWarning"}
                                                          << QList<QPoint>{QPoint(-20, 0)};
    QTest::newRow("both images: pair") << 1 << false << "v1.2" << true << true << "" << QStringList{"Match"}
                                       << centred;
    // Only a receiver image with a stored version and no mouse image asks first; OK then opens the
    // repair dialog.
    QTest::newRow("receiver image only: ask, then repair")
        << 1 << false << "v1.2" << true << false << "OK" << QStringList{"ContainReset", "UpDateRepair"}
        << QList<QPoint>{QPoint(-20, 0), QPoint(0, 0)};
    QTest::newRow("receiver image only, declined") << 1 << false << "v1.2" << true << false << "Cancel"
                                                   << QStringList{"ContainReset"} << QList<QPoint>{QPoint(-20, 0)};
    // Without a stored version the receiver image makes no difference and pairing opens at once.
    QTest::newRow("no stored version: pair at once") << 1 << false << "" << true << false << "" << QStringList{"Match"}
                                                     << centred;
    // Two listed devices, or one wired device, make Space do nothing on the selection page.
    QTest::newRow("two devices: nothing") << 2 << false << "v1.2" << true << false << "" << QStringList{}
                                          << QList<QPoint>{};
    QTest::newRow("one wired device: nothing") << 1 << true << "v1.2" << true << false << "" << QStringList{}
                                               << QList<QPoint>{};
}

void TestMainWindow::spaceOnSelectionPage()
{
    QFETCH(int, devices);
    QFETCH(bool, wired);
    QFETCH(QString, storedVersion);
    QFETCH(bool, receiverImage);
    QFETCH(bool, mouseImage);
    QFETCH(QString, answer);
    QFETCH(QStringList, dialogs);
    QFETCH(QList<QPoint>, offsets);
    // Made before the window, so the window reads the fixture folder with only the images of this
    // row.
    FixtureProgramFolder folder;
    const QString group = ConfigIni::DriveGroup(1);
    if (receiverImage)
        folder.AddImage("receiver.bin", kReceiverFirmware, ConfigValue(group, "D4M"), 0x0102);
    if (mouseImage)
        folder.AddImage("mouse.bin", kMouseFirmware, ConfigValue(group, "MM"), 0x0103);
    RegistryStore store;
    // The stored version is kept under a name built from the configuration's CID and the drive
    // group's MID.
    const QString versionName = RegistryStore::MouseVerName(ConfigValue("Option", "CID"), ConfigValue(group, "MID"));
    if (storedVersion.isEmpty())
        store.Remove(RegistryStore::MouseDriveTestKey(), versionName);
    else
        QVERIFY(store.SetValue(RegistryStore::MouseDriveTestKey(), versionName, storedVersion));
    DialogMain *window = MakeWindow();
    DeviceAllInfo device = ListedReceiverMouse();
    device.Wired = wired;
    g_PageDevices.clear();
    // The rows list one or two copies of the same mouse; only the count and Wired change the
    // decision.
    for (int i = 0; i < devices; ++i)
        g_PageDevices.append(device);
    bool repairStartedFromKey = false;
    ModalWatcher recorder({{"ContainReset", answer}});
    recorder.inspect = [&](QWidget *modal) {
        auto *repair = qobject_cast<UpDateRepair *>(modal);
        if (!repair)
            return;
        // Records whether the repair dialog knows it was started from outside, which must hold
        // exactly when the key opened it.
        repairStartedFromKey = repair->IsExternalStart();
        // The flash runs (tst_repairsession follows it); Escape closes the
        // dialog once it has a result.
        auto *close = repair->findChild<QToolButton *>("CloseButton");
        // The flash runs while this inspect waits; the dialog is left to close only after its
        // close button is enabled.
        QVERIFY(QTest::qWaitFor([close] { return close->isEnabled(); }, TestSupport::kHangGuardMs));
    };

    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCoreApplication::sendPostedEvents();

    QCOMPARE(recorder.Classes(), dialogs);
    // Every opened dialog is compared with PlaceOver at its row's offset, in order.
    for (int i = 0; i < offsets.size(); ++i) {
        const SeenModal &seen = recorder.seen.at(i);
        QCOMPARE(seen.pos, PlaceOver(window, seen.size, offsets.at(i).x(), offsets.at(i).y()));
    }
    QCOMPARE(repairStartedFromKey, dialogs.contains("UpDateRepair"));
    // After pairing the open connection gets the data callback back.
    QCOMPARE(Calls({"UsbServerC_Start"}).size(), dialogs.contains("Match") ? 1 : 0);
}

void TestMainWindow::spaceOnDevicePageFollowsTheMouseAgain()
{
    DialogMain *window = MakeWindow();
    ShowDevicePage();
    // One listed mouse, which must still be the only entry at the end.
    g_PageDevices = {ListedReceiverMouse()};
    QSignalSpy setver(PostMsg::GetInstance(), &PostMsg::SigSetver);
    ModalWatcher recorder({{"Match", "CloseButton"}});  // its close button registers the selection callback

    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    // Waits for the library to finish the calls that closing the dialog set off, so both
    // registrations are counted.
    QVERIFY(HidSim::WaitUntilIdle());

    QCOMPARE(recorder.Classes(), QStringList{"Match"});
    QCOMPARE(recorder.seen.first().pos, PlaceOver(window, recorder.seen.first().size, 0, 0));
    // The open connection is started again on the current path, passed as both arguments.
    QCOMPARE(Calls({"UsbServerC_Start"}), QStringList{QString("UsbServerC_Start(%1,%1)").arg(QString::fromLatin1(g_CurrentPath.load()))});
    // Two registrations: the selection callback from the dialog's close button, then the device
    // page's callback again.
    QCOMPARE(Calls({"StartUsbChanged"}).size(), 2);
    // The callback registered last is the device page's: it ran, and the
    // selection page's list was left alone.
    QVERIFY(setver.count() >= 1);
    QCOMPARE(g_PageDevices.size(), 1);
}

// One key event as a window system delivers it: `kind` is 'P' a press, 'R' a
// release, in lower case flagged as a repeat; `time` its server time; a scan
// code only when `native`, and then the X server's event comes first. 'X': a
// release the server sent that Qt never delivered (its window was blocked by
// a modal dialog). 'D': the program loses the keyboard to another.
struct KeyStep {
    char kind;
    // Relative to the row: the case adds a growing offset before use, since server times must only
    // grow.
    ulong time;
    bool native;
};
// Needed so the data table can carry the steps and QFETCH can read them back.
Q_DECLARE_METATYPE(QVector<KeyStep>)

namespace {

// The X server's key event as it comes off Qt's xcb connection, before Qt
// makes a key event of it.
void FromServer(bool press, xcb_keycode_t keycode, ulong time)
{
    // Zero-initialised, so every field the case does not set, window and state included, is zero.
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = keycode;
    event.time = xcb_timestamp_t(time);
    long result = 0;
    // Goes only through the dispatcher's installed native event filters, as events from Qt's xcb
    // connection do; no Qt key event is made from it and the result is not read.
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event, &result);
}

}  // namespace

void TestMainWindow::keyPressBeginsOnlyWithTheKeyUp_data()
{
    QTest::addColumn<QVector<KeyStep>>("steps");
    QTest::addColumn<int>("presses");

    // Two whole taps count two presses.
    QTest::newRow("two taps") << QVector<KeyStep>{{'P', 10, true}, {'R', 60, true}, {'P', 90, true}, {'R', 140, true}}
                              << 2;
    // Repeats that come as bare presses while the key is down count nothing further.
    QTest::newRow("held, detectable auto-repeat: presses alone")
        << QVector<KeyStep>{{'P', 10, true}, {'P', 670, true}, {'P', 710, true}, {'R', 750, true}} << 1;
    QTest::newRow("held, repeats read as flagged pairs")
        << QVector<KeyStep>{{'P', 10, true}, {'r', 670, true}, {'p', 670, true}, {'r', 710, true},
                            {'p', 710, true}, {'R', 750, true}}
        << 1;
    // Without the repeat flag, a release followed by a press of the same server time is still read
    // as one repeat of the held key.
    QTest::newRow("held, pairs read apart: release and press of one time")
        << QVector<KeyStep>{{'P', 10, true}, {'R', 670, true}, {'P', 670, true}, {'R', 710, true},
                            {'P', 710, true}, {'R', 750, true}}
        << 1;
    // Synthetic events carry no scan code: their times say nothing.
    QTest::newRow("synthetic taps of one time")
        << QVector<KeyStep>{{'P', 0, false}, {'R', 0, false}, {'P', 0, false}, {'R', 0, false}} << 2;
    // A flagged press while the key was up starts no press; only the later whole tap counts, one
    // in all.
    QTest::newRow("a flagged press of a key that was up")
        << QVector<KeyStep>{{'p', 10, true}, {'R', 50, true}, {'P', 90, true}, {'R', 130, true}} << 1;
    // Losing the keyboard marks the key up, so the next press counts as new: two in all.
    QTest::newRow("held, let go while another program had the keyboard")
        << QVector<KeyStep>{{'P', 10, true}, {'D', 300, true}, {'P', 900, true}, {'R', 950, true}} << 2;
    // The server's release is seen even though Qt never delivered it, so the next press is a new
    // one.
    QTest::newRow("tapped, its release not delivered")
        << QVector<KeyStep>{{'P', 10, true}, {'X', 60, true}, {'P', 90, true}, {'R', 140, true}} << 2;
    // The release at the press's own server time still marks the key up: two presses.
    QTest::newRow("tapped at one server time, its release not delivered")
        << QVector<KeyStep>{{'P', 10, true}, {'X', 10, true}, {'P', 90, true}, {'R', 140, true}} << 2;
    // A press at the same server time as the undelivered release is a repeat of the held key: one
    // press.
    QTest::newRow("held, a repeat pair's release not delivered")
        << QVector<KeyStep>{{'P', 10, true}, {'X', 670, true}, {'P', 670, true}, {'R', 750, true}} << 1;
}

void TestMainWindow::keyPressBeginsOnlyWithTheKeyUp()
{
    QFETCH(QVector<KeyStep>, steps);
    QFETCH(int, presses);
    // Starts the counting before any event of the row is sent.
    KeyPresses::Watch();
    const int key = Qt::Key_F20;
    // The same scan code goes into the server events and the Qt events, so the two can be matched.
    const xcb_keycode_t kKeycode = 198;
    QObject receiver;
    if (KeyPresses::IsDown(key)) {  // a row that failed half-way
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &release);
    }
    const quint64 before = KeyPresses::Number(key);
    // Server times only grow: each row runs later than the rows before it.
    static ulong rowStart = 0;
    rowStart += 100000;
    for (KeyStep step : steps) {
        step.time += rowStart;
        if (step.kind == 'D') {
            QEvent deactivate(QEvent::ApplicationDeactivate);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
            // Checked at once: losing the keyboard must leave the key up.
            QVERIFY(!KeyPresses::IsDown(key));
            continue;
        }
        if (step.kind == 'X') {
            // Only the server hears this release; no Qt event follows it.
            FromServer(false, kKeycode, step.time);
            continue;
        }
        // The letter's case carries the repeat flag: 'r' is a flagged release, 'P' an unflagged
        // press.
        const bool press = QChar(step.kind).toUpper() == 'P';
        const bool flagged = QChar(step.kind).isLower();
        // For a native step the server's event comes before Qt's own, as a window system delivers
        // them.
        if (step.native)
            FromServer(press, kKeycode, step.time);
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, step.native ? kKeycode : 0,
                        0, 0, QString(), flagged);
        event.setTimestamp(step.time);
        // A press is seen first by the shortcut check, then as itself by the
        // window and the widgets: each delivery counts once.
        if (press) {
            QKeyEvent check(QEvent::ShortcutOverride, key, Qt::NoModifier, step.native ? kKeycode : 0, 0, 0, QString(),
                            flagged);
            check.setTimestamp(step.time);
            // A press reaches the shortcut check first, as it does in a running program.
            QCoreApplication::sendEvent(&receiver, &check);
        }
        // The same event is sent twice, as the window and a widget each receive it; the count must
        // not double.
        QCoreApplication::sendEvent(&receiver, &event);
        QCoreApplication::sendEvent(&receiver, &event);
        // After a flagged release the key is still held, so it must read as down.
        QCOMPARE(KeyPresses::IsDown(key), press || flagged);
    }
    // Counted relative to before, since KeyPresses keeps counting across rows.
    QCOMPARE(int(KeyPresses::Number(key) - before), presses);
}

void TestMainWindow::heldSpacePairsNothingAFreshPressPairsOnce_data()
{
    QTest::addColumn<bool>("flaggedPairs");
    QTest::newRow("repeats as presses alone (detectable auto-repeat)") << false;
    QTest::newRow("repeats as flagged release and press pairs") << true;
}

// Space held on the device page opens the pairing dialog once; its repeats,
// into the dialog and into the window again once the dialog has closed, start
// nothing. A fresh press in a dialog starts one pairing.
void TestMainWindow::heldSpacePairsNothingAFreshPressPairsOnce()
{
    QFETCH(bool, flaggedPairs);
    constexpr int kRepeats = 5;
    DialogMain *window = MakeWindow();
    ShowDevicePage();
    // The device the pairing dialog pairs, whose Cid of 18 the pairing call must carry.
    g_PairDevice = ListedReceiverMouse();
    const auto repeat = [flaggedPairs](QWindow *to) {
        // Flagged pairs send a flagged release before each flagged press; otherwise a bare
        // unflagged press stands for a repeat.
        if (flaggedPairs)
            QTest::simulateEvent(to, false, Qt::Key_Space, Qt::NoModifier, " ", true);
        QTest::simulateEvent(to, true, Qt::Key_Space, Qt::NoModifier, " ", flaggedPairs);
    };
    QList<int> pairingsPerDialog;
    // An empty answer closes the dialog with Escape, which also works while pairing.
    ModalWatcher watcher({{"Match", ""}});  // Escape closes it, also while pairing
    watcher.inspect = [&](QWidget *modal) {
        auto *match = qobject_cast<Match *>(modal);
        QVERIFY(match);
        // Only the first dialog gets the repeats; the second gets the release and a fresh press.
        const bool first = pairingsPerDialog.isEmpty();
        // Pairable, so that only the key decides.
        QVERIFY(QTest::qWaitFor([match] { return match->CanPair(); }, TestSupport::kHangGuardMs));
        // Made active so the keys simulated on its window are handled by it.
        match->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(match));
        if (first) {
            for (int i = 0; i < kRepeats; ++i)
                repeat(match->windowHandle());
        } else {
            // The key that opened it goes up over the dialog; then a new press.
            QTest::simulateEvent(match->windowHandle(), false, Qt::Key_Space, Qt::NoModifier, " ", false);
            QTest::keyClick(match->windowHandle(), Qt::Key_Space);
        }
        // A click of the Space shortcut comes as the button goes up.
        auto *start = match->findChild<QPushButton *>("MatchButton");
        // A click of the Space shortcut comes on the key going up, so the pairing call is counted
        // only after the button is up.
        QVERIFY(TestSupport::WaitFor([start] { return !start->isDown(); }));
        // The call count is cumulative, so the second dialog's entry includes any call made in the
        // first.
        pairingsPerDialog << Calls({"UsbServer_EnterDonglePairOnlyCid"}).size();
    };

    // The modal pairing dialog opens and closes inside this press; the inspect above runs
    // meanwhile.
    QTest::simulateEvent(window->windowHandle(), true, Qt::Key_Space, Qt::NoModifier, " ", false);
    QCOMPARE(watcher.Classes(), QStringList{"Match"});
    // No pairing was started by the repeats into the first dialog.
    QCOMPARE(pairingsPerDialog, QList<int>{0});
    // Still held: the repeats come to the window now.
    for (int i = 0; i < kRepeats; ++i)
        repeat(window->windowHandle());
    // The repeats into the window opened no second dialog.
    QCOMPARE(watcher.Classes(), QStringList{"Match"});
    // The key goes up, so the next press is a fresh one.
    QTest::simulateEvent(window->windowHandle(), false, Qt::Key_Space, Qt::NoModifier, " ", false);

    QTest::simulateEvent(window->windowHandle(), true, Qt::Key_Space, Qt::NoModifier, " ", false);
    QCOMPARE(watcher.Classes(), (QStringList{"Match", "Match"}));
    // One pairing, made in the second dialog by its fresh press.
    QCOMPARE(pairingsPerDialog, (QList<int>{0, 1}));
    QCOMPARE(Calls({"UsbServer_EnterDonglePairOnlyCid"}), QStringList{"UsbServer_EnterDonglePairOnlyCid(18)"});
}

VOGM_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
