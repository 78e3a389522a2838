// The button page's controls for the whole mouse: the profile box and the
// profile switch, the reset to factory settings, and the settings file's
// export and import. The page alone runs against the simulated cable mouse;
// what needs the other pages and the data callback runs in the real main
// window on the default world's receiver mouse.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "dialog.h"
#include "dialogmain.h"
#include "devicetiles.h"
#include "mytoolbuttonenter.h"
#include "worldfixtures.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "hidusb_control.h"
#include "myconmbobox.h"
#include "notices.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "settingsfile.h"
#include "smallfilesystem.h"
#include "testsupport.h"
#include "updataparam.h"
#include "worker.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

using Fixtures::ConfigVariant;

using DamageOf = void (*)(FlashDataMap &);
// Registers the damage function pointer type with Qt's meta-type system so that
// `damagedExportIsRefused_data` can put it in a data column and `QFETCH` can take it back out.
Q_DECLARE_METATYPE(DamageOf)

using namespace ButtonPageKit;

namespace {

// Three bytes per button entry: `resetAccepted` reads one row as `mid(kKeys, 3)`, and row 2 starts
// at `kKeys + 3`. So 48 bytes cover 16 entries from `kKeys` on.
constexpr int kKeyBytes = 16 * 3;
// The simulator's name for the receiver mouse in the default world; every `HidSim` stored-image
// call in the main-window tests is keyed by it.
const QString kReceiverMouse = "m2";

// The receiver mouse's model (Drive2) in the shipped Config.ini.
constexpr int kReceiverModel = 1;

QByteArray Bytes(const FlashDataMap &image)
{
    // Copies the raw `kFlashDataMapSize` bytes of the struct. Image comparisons with stored
    // images, factory images and file contents are therefore byte for byte.
    return QByteArray(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
}

// A recognisable image that the receiver mouse's model accepts, whatever its
// sensor is called: its factory image without the one level only a 10-bit
// sensor codes, and with a pattern in every byte of the macro records' events.
FlashDataMap PatternImage()
{
    // Level 7 is overwritten with level 6, so the image does not depend on the sensor that
    // `exportBytes` configures. Its round trip then passes the import checks for each sensor row.
    FlashDataMap image = Fixtures::FactoryImageOf(2);
    image.DpiLevels[7] = image.DpiLevels[6];
    // The event pattern starts at byte 32 of each record. The bytes before it, including byte 31
    // that `damagedExportIsRefused` treats as the event count, stay as the factory image has them.
    constexpr int kFirstEventByte = 32;
    // Each byte gets `i * 7 + record` truncated to 8 bits. For example, record 2 at byte 40 gives
    // 282, stored as 26. Records therefore differ from each other and from the factory image.
    for (int record = 0; record < kKeyCount; ++record) {
        for (int i = kFirstEventByte; i < kMacroRecordSize; ++i)
            image.Macros[record][i] = uint8_t(i * 7 + record);
    }
    return image;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing export fails a content
    // comparison instead of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

int CallCount(const QString &function)
{
    // Counts the simulator's logged calls since the last `ClearCallLog`. `OpenPage` clears the
    // log, so the counts cover only what the test itself did.
    return int(HidSim::CallsOf(function).size());
}

// Index of the first logged call of `function` at or after `from`; -1 none.
int FirstCall(const std::vector<HidSim::CallRecord> &log, const QString &function, int from = 0)
{
    // The `from` argument lets a test chain searches, as `resetAccepted` does, to check that one
    // call comes after another in the same log.
    for (int i = from; i < int(log.size()); ++i) {
        if (log[size_t(i)].function == function)
            return i;
    }
    return -1;
}

// Answers a file dialog with `path`, or cancels it when `path` is empty.
void AnswerFileDialog(QWidget *modal, const QString &path)
{
    // Any modal that is not a file dialog is simply closed, so the same answer function can sit in
    // a handler that also sees other popups.
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    if (!dialog) {
        modal->close();
        return;
    }
    if (path.isEmpty()) {
        // Rejecting takes the dialog's cancel path, which `importOfflineOrCancelled` expects to
        // leave no file and to clear the flags.
        dialog->reject();
        return;
    }
    // Typed into the name field, as a user does.
    dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
    // Accepting with the typed name lets the dialog apply its own name handling, such as the
    // default suffix, which `exportedSettingsComeBackByImport` checks.
    static_cast<QDialog *>(dialog)->accept();
}

// Polls for modal dialogs and hands each new one to `answer` once.
class ModalHandler : public QObject
{
public:
    // The dialogs under test run their own event loops inside a click. A timer is the only way the
    // test gets control while a dialog is open, so each answer runs from the timer's slot.
    explicit ModalHandler(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        // Only the active modal widget is considered. A modal that is hidden or already answered
        // is skipped, so a dialog still closing on the next tick is not answered twice.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_seen.contains(modal))
                return;
            // `m_seen` holds `QPointer`s, so a deleted dialog's entry becomes null. A new dialog
            // later created at the same address is then not mistaken for the old one.
            m_seen << modal;
            // Class names are recorded in the order the modals appear. The tests compare this list
            // to check both which popups opened and their sequence.
            classes << QString::fromLatin1(modal->metaObject()->className());
            m_answer(modal);
        });
        // A 10 ms poll period. The timer is a member, so it stops when the handler goes out of
        // scope; the scoped blocks in the tests use this to swap handlers between steps.
        m_timer.start(10);
    }
    // Filled only by the timer slot. Read it after the click that opened the dialogs has returned.
    QStringList classes;

private:
    std::function<void(QWidget *)> m_answer;
    QList<QPointer<QWidget>> m_seen;
    QTimer m_timer;
};

void Click(QWidget *dialog, const char *child)
{
    // Looks the child up by object name and clicks its centre. The name must exist in the dialog,
    // otherwise the click gets a null widget.
    QTest::mouseClick(dialog->findChild<QWidget *>(QLatin1String(child)), Qt::LeftButton);
}

}  // namespace

class TestWholeMouse : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void profileItems_data();
    void profileItems();
    void profileReportFillsTheBox();
    void profileSwitchReadsTheNewProfile();
    void rePickingAndOffline();

    void resetOfflineShowsOnlyTheNotice();
    void resetDeclined_data();
    void resetDeclined();
    void resetAccepted();

    void exportBytes_data();
    void exportBytes();
    void exportIsWholeOrNothing();

    void importOfflineOrCancelled();
    void exportShowsTheRowsImage();
    void failedExportSaysSo();
    void exportedSettingsComeBackByImport();
    void exportTakesTheSuffixInAFolderWithADot();
    void damagedExportIsRefused_data();
    void damagedExportIsRefused();

private:
    // The page alone, on the simulated cable mouse.
    void OpenPage();
    // The program's main window with the receiver mouse chosen and read.
    void OpenProgramOnReceiverMouse();
    // Looked up by object name on each call, so it follows whichever page `m_page` points to,
    // whether the page alone or the one inside the main window.
    MyConmboBox *Profiles() const { return m_page->findChild<MyConmboBox *>("ProjectChoose"); }

    // Set only by `OpenPage`. `cleanup` uses it to tell the page-alone tests, which also own a
    // worker to shut down, from the main-window ones.
    std::unique_ptr<Buttoninterface> m_ownPage;
    // Set only by `OpenProgramOnReceiverMouse`. The page inside it is owned by the window, so
    // `m_page` only borrows it.
    std::unique_ptr<DialogMain> m_main;
};

void TestWholeMouse::initTestCase()
{
    // Set once, before any test builds a main window, so each `DialogMain` in this suite starts
    // with the same tray setting.
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
}

void TestWholeMouse::cleanup()
{
    // Waits for the worker's current job before tearing down the page and the simulated server, so
    // no job runs against objects being destroyed.
    if (g_Worker)
        g_Worker->wait();
    if (m_ownPage)
        ShutdownWorker();
    // The page and the window are destroyed before `UsbServer_Exit`, and `m_page` is nulled so no
    // later test reaches a deleted page through `Profiles` or `Button`.
    m_ownPage.reset();
    m_main.reset();
    m_page = nullptr;
    UsbServer_Exit();
    // The session and applying flags are globals, so a test that fails midway would otherwise
    // leave them set for the next one.
    g_SessionActive = 0;
    g_ApplyingSettings = 0;
    HidSim::WaitUntilIdle();
    // Flushes objects queued with `deleteLater` during the test, so they are gone before the next
    // test creates its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWholeMouse::OpenPage()
{
    // The worker that the device page frame would have made.
    if (!g_Worker)
        g_Worker = new Worker(nullptr);
    m_ownPage = std::make_unique<Buttoninterface>(nullptr);
    m_page = m_ownPage.get();
    m_page->show();
    // The guard bounds the wait, so a window that never appears fails the test instead of hanging
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    PanelFixture::OpenMouse();
    // Cleared after the mouse is opened, so the calls made while opening do not count in the
    // tests' `CallCount` checks.
    HidSim::ClearCallLog();
}

void TestWholeMouse::OpenProgramOnReceiverMouse()
{
    HidSim::World world = HidSim::DefaultWorld();
    // Fast timing keeps the device reads short. `profileSwitchReadsTheNewProfile` later slows only
    // the full read.
    world.timing = Fixtures::FastTiming();
    HidSim::SetWorld(world);
    m_main = std::make_unique<DialogMain>();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), TestSupport::kHangGuardMs));
    // Tiles are built asynchronously after the window shows, so the test waits for at least one
    // before clicking.
    QVERIFY(TestSupport::WaitFor([] { return !g_DeviceTiles.isEmpty(); }));
    int entry = -1;
    // Keeps the last online entry whose `Mid` is 2, since later matches overwrite `entry`. The
    // tile at that same index is clicked below.
    for (int i = 0; i < g_PageDevices.size(); ++i) {
        if (g_PageDevices.at(i).Mid == 2 && g_PageDevices.at(i).Online)
            entry = i;
    }
    QVERIFY(entry >= 0);
    // The spy is attached before the click, so the wait popup's `finished` signal cannot be missed
    // if the read completes quickly.
    QSignalSpy popupClosed(m_main->DevicePage()->WaitPopup(), &QDialog::finished);
    QTest::mouseClick(g_DeviceTiles.at(entry), Qt::LeftButton);
    QVERIFY(TestSupport::WaitFor([&] { return popupClosed.count() == 1; }));
    m_page = m_main->findChild<Buttoninterface *>();
    QVERIFY(m_page);
    // Waits until the simulator has no pending work, so each test starts after the whole initial
    // read.
    QVERIFY(HidSim::WaitUntilIdle(TestSupport::kHangGuardMs));
}

// ---- profiles ---------------------------------------------------------------------

void TestWholeMouse::profileItems_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("select");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");

    // Four profiles with index 2: four items named from the prefix, and the third one current.
    QTest::newRow("four, third current") << 4 << 2 << true << QStringList{"P1", "P2", "P3", "P4"} << 2;
    // A count of zero still shows one item, and the box is disabled.
    QTest::newRow("none reported") << 0 << 0 << false << QStringList{"P1"} << 0;
    // An index past the count fills the items but leaves none current.
    QTest::newRow("index outside") << 4 << 7 << true << QStringList{"P1", "P2", "P3", "P4"} << -1;
    // A negative count leaves the box empty and nothing current.
    QTest::newRow("negative count") << -1 << 0 << true << QStringList{} << -1;
}

void TestWholeMouse::profileItems()
{
    QFETCH(int, total);
    QFETCH(int, select);
    QFETCH(bool, enable);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    OpenPage();
    m_page->ConfigPrefix = "P";
    // Fills the box first with three items and the opposite enabled state. This shows that the
    // real call below replaces the contents and the state instead of adding to them.
    m_page->SlotUpDataConfigUI(3, 1, !enable);  // a box filled before
    QSignalSpy activated(Profiles(), QOverload<int>::of(&QComboBox::activated));

    m_page->SlotUpDataConfigUI(total, select, enable);

    QCOMPARE(Items(Profiles()), items);
    QCOMPARE(Profiles()->currentIndex(), current);
    QCOMPARE(Profiles()->isEnabled(), enable);
    // Filling from a report must not echo back: signals are unblocked again afterwards, yet no
    // `activated` signal fired and no profile switch was sent.
    QVERIFY(!Profiles()->signalsBlocked());
    QCOMPARE(activated.count(), 0);
    QCOMPARE(CallCount("UsbServer_SetCurrentConfig"), 0);
}

void TestWholeMouse::profileReportFillsTheBox()
{
    OpenProgramOnReceiverMouse();
    // The mouse reported its profile after the read: four items, the first current.
    QVERIFY(TestSupport::WaitFor([this] { return Profiles()->count() == 4; }));
    QCOMPARE(Profiles()->currentIndex(), 0);

    // A profile report whose single byte is 2 selects index 2. The names are one-based, so the
    // current text ends in "3".
    QVERIFY(HidSim::InjectReport(HIDUSB_CMD_PROFILE, 0, QByteArray(1, '\x02')));
    QVERIFY(TestSupport::WaitFor([this] { return Profiles()->currentIndex() == 2; }));
    QCOMPARE(Profiles()->count(), 4);
    QVERIFY(Profiles()->isEnabled());
    QCOMPARE(Profiles()->currentText(), m_page->ConfigPrefix + "3");
}

void TestWholeMouse::profileSwitchReadsTheNewProfile()
{
    OpenProgramOnReceiverMouse();
    // Profile 1 gives button 0 the right mouse button; profile 0 keeps the left one.
    QByteArray second = HidSim::StoredImage(kReceiverMouse, 0);
    // Profile 1's first entry becomes 1, 2, 0, which the comment above calls the right mouse
    // button. Profile 0 is read back unchanged for the later comparison.
    second[kKeys] = 1;
    second[kKeys + 1] = 2;
    second[kKeys + 2] = 0;
    QVERIFY(HidSim::SetStoredImage(kReceiverMouse, second, 1));
    const QByteArray first = HidSim::StoredImage(kReceiverMouse, 0);
    const QByteArray secondBefore = HidSim::StoredImage(kReceiverMouse, 1);
    QVERIFY(TestSupport::WaitFor([this] { return Profiles()->count() == 4; }));
    // The new profile's read takes a while.
    HidSim::Timing slow = HidSim::CurrentTiming();
    // A one-second full read leaves time for the clicks below to happen before the new profile's
    // image arrives.
    slow.fullReadMs = 1000;
    HidSim::SetTiming(slow);
    HidSim::ClearCallLog();
    QSignalSpy read(PostMsg::GetInstance(), &PostMsg::SigForm);

    PanelFixture::ChooseItem(Profiles(), 1);

    QCOMPARE(HidSim::CallsOf("UsbServer_SetCurrentConfig").size(), size_t(1));
    QCOMPARE(HidSim::CallsOf("UsbServer_SetCurrentConfig").front().arguments, QString("1"));
    // The switch is sent at once with the index as its argument, and the simulator's active
    // profile follows.
    QCOMPARE(HidSim::ActiveProfile(kReceiverMouse), 1);
    // A write before the new profile has been read sends nothing yet: the
    // image still holds profile 0. It waits for the new profile's read.
    QTest::mouseClick(Button("Number1"), Qt::LeftButton);
    m_page->findChild<QStackedWidget *>("stackedWidget")->setCurrentIndex(1);
    QTest::mouseClick(Button("DPI_5"), Qt::LeftButton);
    // Neither the read nor a write has happened yet, so profile 1's stored bytes are still those
    // of `secondBefore`.
    QCOMPARE(read.count(), 0);
    QCOMPARE(CallCount("ProtocolDataUpdate"), 0);
    QCOMPARE(HidSim::StoredImage(kReceiverMouse, 1), secondBefore);

    QVERIFY(TestSupport::WaitFor([&] { return read.count() >= 1; }));
    QVERIFY(HidSim::WaitUntilIdle());
    // Then it changes profile 1's entry alone, sent once with the read's image.
    QCOMPARE(PanelFixture::ChangedBytes(secondBefore, HidSim::StoredImage(kReceiverMouse, 1)),
             (QList<int>{kKeys, kKeys + 1}));
    // Only the first two bytes differ from 1, 2, 0, so the blank entry's third byte is 0 as well.
    // One `ProtocolDataUpdate` means the pending change was sent once, after the read.
    QCOMPARE(CallCount("ProtocolDataUpdate"), 1);
    QCOMPARE(Button("FireKey")->text(), Button("DPI_5")->text());
    QCOMPARE(HidSim::StoredImage(kReceiverMouse, 0), first);
}

void TestWholeMouse::rePickingAndOffline()
{
    OpenPage();
    m_page->SlotUpDataConfigUI(4, 1, true);

    // Picking the same item twice sends the switch twice: the page does not skip a pick equal to
    // the current profile.
    PanelFixture::ChooseItem(Profiles(), 1);
    PanelFixture::ChooseItem(Profiles(), 1);
    const auto calls = HidSim::CallsOf("UsbServer_SetCurrentConfig");
    QCOMPARE(calls.size(), size_t(2));
    QCOMPARE(calls.back().arguments, QString("1"));

    PanelFixture::UnplugMouse();
    std::unique_ptr<QSignalSpy> offline(PanelFixture::OfflineNoticeSpy());
    // While offline the pick is undone, so the box returns to index 1. The offline notice fires
    // once with argument 0, and no third switch is sent.
    PanelFixture::ChooseItem(Profiles(), 3);
    QCOMPARE(Profiles()->currentIndex(), 1);
    QCOMPARE(offline->count(), 1);
    QCOMPARE(offline->first().first().toInt(), 0);
    QCOMPARE(CallCount("UsbServer_SetCurrentConfig"), 2);
}

// ---- reset ------------------------------------------------------------------------

void TestWholeMouse::resetOfflineShowsOnlyTheNotice()
{
    OpenPage();
    PanelFixture::UnplugMouse();
    std::unique_ptr<QSignalSpy> offline(PanelFixture::OfflineNoticeSpy());
    // Any modal would be recorded. The empty class list below proves that the offline reset asks
    // nothing and only raises the notice.
    ModalHandler modals([](QWidget *modal) { modal->close(); });

    QTest::mouseClick(Button("Reset"), Qt::LeftButton);
    QVERIFY(TestSupport::WaitFor([&] { return !offline->isEmpty(); }));

    QCOMPARE(modals.classes, QStringList());
    QCOMPARE(offline->count(), 1);
    QCOMPARE(CallCount("UsbServer_SetClearSetting"), 0);
    QCOMPARE(CallCount("ProtocolDataUpdate"), 0);
}

void TestWholeMouse::resetDeclined_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("close button") << "CloseButton";
    // An empty answer stands for Escape, as the row name says.
    QTest::newRow("Escape") << "";
}

void TestWholeMouse::resetDeclined()
{
    QFETCH(QString, answer);
    OpenPage();
    QPoint questionPos;
    ModalHandler modals([&](QWidget *modal) {
        questionPos = modal->pos();
        TestSupport::AnswerModal(modal, answer);
    });

    QTest::mouseClick(Button("Reset"), Qt::LeftButton);

    QCOMPARE(modals.classes, QStringList{"ContainReset"});
    const QPoint page = m_page->mapToGlobal(QPoint(0, 0));
    // The question sits 300×140 centred on the page, then shifted by −75 and −65. On an 800×600
    // page that is (175, 165) from the page's top-left corner.
    QCOMPARE(questionPos, page + QPoint((m_page->width() - 300) / 2 - 75, (m_page->height() - 140) / 2 - 65));
    QCOMPARE(CallCount("UsbServer_SetClearSetting"), 0);
    QCOMPARE(CallCount("ProtocolDataUpdate"), 0);
    QCOMPARE(g_ApplyingSettings.load(), uint8_t(0));
    // A declined reset leaves the online timer running and the applying flag at 0, as if Reset had
    // not been pressed.
    QVERIFY(g_OnlineTimer->isActive());
}

void TestWholeMouse::resetAccepted()
{
    OpenProgramOnReceiverMouse();
    // Row 1 loses its function first: the mouse and the program's image no
    // longer hold the factory entry.
    QTest::mouseClick(Button("Number1"), Qt::LeftButton);
    m_page->findChild<QStackedWidget *>("stackedWidget")->setCurrentIndex(1);
    QTest::mouseClick(Button("DPI_5"), Qt::LeftButton);
    // After the change, row 1's three stored bytes are zero, so the key entries differ from the
    // factory image and the reset has a visible effect.
    QCOMPARE(HidSim::StoredImage(kReceiverMouse).mid(kKeys, 3), QByteArray(3, '\0'));
    QVERIFY(HidSim::StoredImage(kReceiverMouse).mid(kKeys, kKeyBytes)
            != HidSim::FactoryImage(kReceiverMouse).mid(kKeys, kKeyBytes));
    HidSim::ClearCallLog();
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    bool timerActiveDuringPopup = true;
    int applyingDuringPopup = -1;
    ModalHandler modals([&](QWidget *modal) {
        // Confirms the reset question with its OK button. When the progress popup appears, records
        // the timer and flag state, which can only be seen while the popup is open.
        if (qobject_cast<ContainReset *>(modal)) {
            Click(modal, "OK");
        } else if (qobject_cast<UpDataParam *>(modal)) {
            timerActiveDuringPopup = g_OnlineTimer->isActive();
            applyingDuringPopup = g_ApplyingSettings.load();
        }
    });
    QTest::mouseClick(Button("Reset"), Qt::LeftButton);

    QCOMPARE(modals.classes, (QStringList{"ContainReset", "UpDataParam"}));
    QVERIFY(!timerActiveDuringPopup);
    // During the popup the online timer is stopped and the applying flag is 1. Both are restored
    // once it closes.
    QCOMPARE(applyingDuringPopup, 1);
    QVERIFY(g_OnlineTimer->isActive());
    QCOMPARE(g_ApplyingSettings.load(), uint8_t(0));
    QCOMPARE(offline.count(), 0);

    const auto log = HidSim::CallLog();
    // The expected order is an online check, then a data write after it, then the clear command
    // after that write.
    const int online = FirstCall(log, "UsbFinderC_GetDeviceOnLine");
    const int written = FirstCall(log, "ProtocolDataUpdate", online);
    const int cleared = FirstCall(log, "UsbServer_SetClearSetting");
    QVERIFY(online >= 0);
    QVERIFY(written > online);
    QVERIFY(cleared > written);
    // The mouse's key entries, the program's own image and row 1's caption all return to the
    // factory values.
    QCOMPARE(HidSim::StoredImage(kReceiverMouse).mid(kKeys, kKeyBytes),
             HidSim::FactoryImage(kReceiverMouse).mid(kKeys, kKeyBytes));
    QCOMPARE(Bytes(ReadImage()).mid(kKeys, kKeyBytes), HidSim::FactoryImage(kReceiverMouse).mid(kKeys, kKeyBytes));
    QCOMPARE(Button("FireKey")->text(), Button("LeftKey_3")->text());
}

// ---- export and import ------------------------------------------------------------

void TestWholeMouse::exportBytes_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<QByteArray>("nameBlock");

    // A sensor name padded into the name block.
    QTest::newRow("AB12") << kReceiverModel << "AB12" << QByteArray::fromHex("0000000C414231320000000000000000");
    // Model 99 has no entry in the configuration, so the name block is all zeros.
    QTest::newRow("no model") << 99 << "" << QByteArray::fromHex("0000000C000000000000000000000000");
    // A 13-byte name makes an 18-byte block with a different length field and a trailing zero, so
    // the file grows by 2 bytes.
    QTest::newRow("13-byte name") << kReceiverModel << "ABCDEFGHIJKLM"
                                  << (QByteArray::fromHex("0000000E") + "ABCDEFGHIJKLM" + QByteArray(1, '\0'));
}

void TestWholeMouse::exportBytes()
{
    QFETCH(int, model);
    QFETCH(QString, sensor);
    QFETCH(QByteArray, nameBlock);
    // Overrides the receiver model's sensor name with its base64 form for this row only. The
    // `ConfigVariant` object holds the override while it is in scope.
    ConfigVariant config({{"Drive2/Sensor", QString::fromLatin1(sensor.toUtf8().toBase64())}});
    OpenPage();
    g_CurrentDevice.Update([model](DeviceAllInfo &d) { d.DriveIndex = model; });
    QTemporaryDir dir;
    const FlashDataMap image = PatternImage();

    QVERIFY(m_page->ExportSettings(dir.filePath("a.bin"), image));
    // Two exports of the same image must give identical files, so nothing varying between runs is
    // written.
    QVERIFY(m_page->ExportSettings(dir.filePath("b.bin"), image));

    const QByteArray file = ReadAll(dir.filePath("a.bin"));
    QCOMPARE(file, ReadAll(dir.filePath("b.bin")));
    // Head layout: 4 bytes, a 12-byte name padded with zeros, the name block, then 4 more bytes.
    // With a 16-byte block the head is 4 + 12 + 16 + 4 = 36 bytes, the offset where the image
    // starts.
    const QByteArray head = QByteArray::fromHex("0000000C") + QByteArray("Qelvo").leftJustified(12, '\0') + nameBlock
                            + QByteArray::fromHex("000028BC");
    QCOMPARE(file.left(head.size()), head);
    QCOMPARE(file.mid(head.size()), Bytes(image));
    QCOMPARE(file.size(), 10464 + (nameBlock.size() - 16));

    // The program's own import takes it back, image for image.
    if (model == kReceiverModel) {
        FlashDataMap back{};
        QCOMPARE(UpDataParam::CheckImportFile(dir.filePath("a.bin"), &back), 0);
        QCOMPARE(Bytes(back), Bytes(image));
    }
}

void TestWholeMouse::exportIsWholeOrNothing()
{
    OpenPage();
    g_CurrentDevice.Update([](DeviceAllInfo &d) { d.DriveIndex = kReceiverModel; });
    SmallFileSystem disk;
    // A small file system that can be made read-only, so both writes below fail for real.
    QVERIFY(disk.IsValid());
    const QString kept = disk.Path() + "/kept.bin";
    QVERIFY(m_page->ExportSettings(kept, PatternImage()));
    const QByteArray before = ReadAll(kept);
    QVERIFY2(disk.MakeReadOnly(), qPrintable(disk.Kind()));

    const FlashDataMap other{};
    const bool replaced = m_page->ExportSettings(kept, other);
    // Both a replacement and a new file are tried: a failed write must neither damage the old file
    // nor leave anything behind.
    const bool created = m_page->ExportSettings(disk.Path() + "/new.bin", other);
    // Listing hidden files too means a leftover temporary file would show up in the comparison.
    const QStringList files = QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray after = ReadAll(kept);
    // Everything is read before the disk is released, and the checks come afterwards, so a failing
    // check cannot leave the file system read-only.
    disk.Release();

    QVERIFY(!replaced);
    QVERIFY(!created);
    QCOMPARE(after, before);
    QCOMPARE(files, QStringList{"kept.bin"});
}

void TestWholeMouse::importOfflineOrCancelled()
{
    OpenPage();
    int applyingInDialog = -1;
    ModalHandler modals([&](QWidget *modal) {
        applyingInDialog = g_ApplyingSettings.load();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });

    // Cancelled: no popup, the flags are back.
    QTest::mouseClick(Button("ImportData"), Qt::LeftButton);
    QCOMPARE(modals.classes, QStringList{"QFileDialog"});
    // The applying flag is already 1 while the file dialog is open, and it returns to 0 after the
    // cancel.
    QCOMPARE(applyingInDialog, 1);
    QCOMPARE(g_ApplyingSettings.load(), uint8_t(0));
    QCOMPARE(g_ImportRunning, 0);

    // Offline: no dialog, only the notice.
    PanelFixture::UnplugMouse();
    std::unique_ptr<QSignalSpy> offline(PanelFixture::OfflineNoticeSpy());
    QTest::mouseClick(Button("ImportData"), Qt::LeftButton);
    QVERIFY(TestSupport::WaitFor([&] { return !offline->isEmpty(); }));
    // Still only the first file dialog: offline, the import opens no dialog.
    QCOMPARE(modals.classes, QStringList{"QFileDialog"});
    QCOMPARE(offline->count(), 1);
    QCOMPARE(offline->first().first().toInt(), 0);
    QCOMPARE(g_ApplyingSettings.load(), uint8_t(0));
}

void TestWholeMouse::exportShowsTheRowsImage()
{
    OpenPage();
    QTemporaryDir dir;
    const QString path = dir.filePath("cache.bin");
    ModalHandler modals([&](QWidget *modal) { AnswerFileDialog(modal, path); });

    // The mouse is away and the page shows the model's cache, which the state holds.
    PanelFixture::UnplugMouse();
    // Forces the global online flag off as well, so the export must take the image from
    // `DeviceState`'s cache instead of the mouse.
    g_DeviceOnline = 0;
    const FlashDataMap cached = PatternImage();
    DeviceState::Instance()->TakeCache(cached);
    QTest::mouseClick(Button("OutputData"), Qt::LeftButton);
    QCOMPARE(modals.classes, QStringList{"QFileDialog"});
    // The first 36 bytes are the head, and the rest must be the cached image exactly.
    QCOMPARE(ReadAll(path).mid(36), Bytes(cached));

    // After a reset of the page there is nothing to export.
    m_page->SlotFormResetButton();
    QTest::mouseClick(Button("OutputData"), Qt::LeftButton);  // a file dialog would run inside the click
    // The file dialog would run modally inside the click, so checking the list right after it is
    // enough to prove that none opened.
    QCOMPARE(modals.classes, QStringList{"QFileDialog"});
}

// The folder picked is gone by the time the file is written.
void TestWholeMouse::failedExportSaysSo()
{
    OpenProgramOnReceiverMouse();
    QTemporaryDir dir;
    QString message;
    ModalHandler modals([&](QWidget *modal) {
        if (qobject_cast<QFileDialog *>(modal)) {
            // The chosen path is inside a folder that does not exist, so the write fails.
            AnswerFileDialog(modal, dir.filePath("gone/settings.bin"));
            return;
        }
        message = modal->findChild<QLabel *>("label")->text();
        modal->close();
    });
    QTest::mouseClick(Button("OutputData"), Qt::LeftButton);
    QCOMPARE(modals.classes, (QStringList{"QFileDialog", "InportFail"}));
    QCOMPARE(message, QString("The file could not be written"));
    // The export reports the failure and does not create the missing folder.
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
}

void TestWholeMouse::exportedSettingsComeBackByImport()
{
    OpenProgramOnReceiverMouse();
    QTemporaryDir dir;
    const QByteArray stored = HidSim::StoredImage(kReceiverMouse);
    const QString rightCaption = Button("RightKey")->text();
    // Button 2 starts with the same caption as the right-button choice, which is restored at the
    // end.
    QCOMPARE(rightCaption, Button("RightKey_3")->text());

    // Saved without a suffix: the file takes ".bin".
    {
        ModalHandler modals([&](QWidget *modal) { AnswerFileDialog(modal, dir.filePath("settings")); });
        QTest::mouseClick(Button("OutputData"), Qt::LeftButton);
        QCOMPARE(modals.classes, QStringList{"QFileDialog"});
    }
    const QString file = dir.filePath("settings.bin");
    // The typed name had no suffix. The file exists as `settings.bin` with the size of a file with
    // a 16-byte name block.
    QCOMPARE(QFileInfo(file).size(), qint64(10464));
    FlashDataMap checked{};
    QCOMPARE(UpDataParam::CheckImportFile(file, &checked), 0);
    QCOMPARE(Bytes(checked), Bytes(ReadImage()));

    // Row 2 loses its function.
    QTest::mouseClick(Button("RightKey"), Qt::LeftButton);
    QTest::mouseClick(Button("DPI_5"), Qt::LeftButton);
    // Row 2's stored entry becomes zeros, so the import must write it back.
    QCOMPARE(HidSim::StoredImage(kReceiverMouse).mid(kKeys + 3, 3), QByteArray(3, '\0'));
    QCOMPARE(Button("RightKey")->text(), Button("DPI_5")->text());

    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    int importTextDuringPopup = -1;
    ModalHandler modals([&](QWidget *modal) {
        if (qobject_cast<UpDataParam *>(modal))
            importTextDuringPopup = g_ImportRunning;
        else
            AnswerFileDialog(modal, file);
    });
    QTest::mouseClick(Button("ImportData"), Qt::LeftButton);

    QCOMPARE(modals.classes, (QStringList{"QFileDialog", "UpDataParam"}));
    // The import flag is 1 while the progress popup shows and 0 afterwards.
    QCOMPARE(importTextDuringPopup, 1);
    QCOMPARE(g_ImportRunning, 0);
    QCOMPARE(g_ApplyingSettings.load(), uint8_t(0));
    QCOMPARE(offline.count(), 0);
    // The mouse's whole image and row 2's caption are as they were at export time.
    QCOMPARE(HidSim::StoredImage(kReceiverMouse), stored);
    QCOMPARE(Button("RightKey")->text(), rightCaption);
}

// A name typed without a suffix through a folder whose name has a dot still
// takes ".bin", so the import lists it.
void TestWholeMouse::exportTakesTheSuffixInAFolderWithADot()
{
    OpenPage();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("my.exports"));
    ModalHandler modals([&](QWidget *modal) { AnswerFileDialog(modal, dir.filePath("my.exports/settings")); });
    QTest::mouseClick(Button("OutputData"), Qt::LeftButton);
    QCOMPARE(modals.classes, QStringList{"QFileDialog"});
    // The only file in the folder is `settings.bin`, so the dot in the folder's name was not taken
    // as the file's suffix.
    QCOMPARE(QDir(dir.filePath("my.exports")).entryList(QDir::Files), QStringList{"settings.bin"});
    FlashDataMap checked{};
    QCOMPARE(UpDataParam::CheckImportFile(dir.filePath("my.exports/settings.bin"), &checked), 0);
}

// An export changed with a hex editor: the file passes the tag, sensor and
// level-count checks but holds values the mouse cannot hold.
void TestWholeMouse::damagedExportIsRefused_data()
{
    // The row names give each change's meaning to the model. The import must refuse every one.
    QTest::addColumn<DamageOf>("change");
    QTest::newRow("level 6 flags 0x09, its red 51") << DamageOf([](FlashDataMap &i) {
        i.DpiLevels[6].DpiFlags = 0x09;
        i.DpiLevels[6].Red = 51;
    });
    QTest::newRow("26100 DPI, above the sensor's maximum") << DamageOf([](FlashDataMap &i) {
        i.DpiLevels[7].DpiX = 4;
        i.DpiLevels[7].DpiY = 4;
    });
    QTest::newRow("current level past the count")
        << DamageOf([](FlashDataMap &i) { i.DpiLevel = i.DpiLevelCount; });
    QTest::newRow("report rate 3") << DamageOf([](FlashDataMap &i) { i.ReportRate = 3; });
    QTest::newRow("key type 0x7F") << DamageOf([](FlashDataMap &i) { i.Keys[1].Type = 0x7F; });
    QTest::newRow("macro of 200 events") << DamageOf([](FlashDataMap &i) { i.Macros[0][31] = 200; });
}

void TestWholeMouse::damagedExportIsRefused()
{
    QFETCH(DamageOf, change);
    OpenProgramOnReceiverMouse();
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.bin");
    {
        ModalHandler modals([&](QWidget *modal) { AnswerFileDialog(modal, file); });
        QTest::mouseClick(Button("OutputData"), Qt::LeftButton);
    }
    // The export to be damaged comes from the live mouse, so its head passes the import's tag,
    // sensor and level-count checks.
    QByteArray content = ReadAll(file);
    QCOMPARE(content.size(), 10464);
    FlashDataMap image{};
    // The image starts after the 36-byte head. It is changed in place and written back at the same
    // offset, so only the damaged fields differ.
    std::memcpy(&image, content.constData() + 36, sizeof image);
    change(image);
    content.replace(36, kFlashDataMapSize, Bytes(image));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
    }
    const QByteArray stored = HidSim::StoredImage(kReceiverMouse);
    // The stored image, the program's image and row 2's caption are taken before the import, so
    // the checks below can prove that nothing changed.
    const QByteArray working = Bytes(ReadImage());
    const QString rightCaption = Button("RightKey")->text();
    HidSim::ClearCallLog();

    // Shorter waits for the duration of the import, since only the outcome is checked.
    const TestSupport::ShorterWaits shorter;  // only the import's outcome counts
    QString message;
    ModalHandler modals([&](QWidget *modal) {
        if (qobject_cast<QFileDialog *>(modal)) {
            AnswerFileDialog(modal, file);
        } else if (qobject_cast<InportFail *>(modal)) {
            message = modal->findChild<QLabel *>("label")->text();
            modal->close();
        }
    });
    QTest::mouseClick(Button("ImportData"), Qt::LeftButton);

    // The file dialog, then the progress popup, then the failure popup. The file is refused after
    // reading starts, and nothing is written to the mouse or the program's image.
    QCOMPARE(modals.classes, (QStringList{"QFileDialog", "UpDataParam", "InportFail"}));
    QCOMPARE(message, QString("The file cannot be read or is not a settings file"));
    QCOMPARE(HidSim::StoredImage(kReceiverMouse), stored);
    QCOMPARE(CallCount("ProtocolDataUpdate"), 0);
    QCOMPARE(Bytes(ReadImage()), working);
    QCOMPARE(Button("RightKey")->text(), rightCaption);
    QCOMPARE(g_ApplyingSettings.load(), uint8_t(0));
}

VOGM_TEST_MAIN(TestWholeMouse)
#include "tst_wholemouse.moc"
