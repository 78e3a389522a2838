// Every change either reaches the mouse or the user is told: the real main
// window against the simulated default world, with faults injected through
// the world's commands. After each case the mouse holds byte for byte the
// image the pages were last filled from, and the notices are counted.

#include "connection.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "devicestate.h"
#include "globals.h"
#include "guithread.h"
#include "hidusb.h"
#include "hidusb_control.h"
#include "buttoninterface.h"
#include "macrochoice.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macrorecord.h"
#include "macro.h"
#include "mouseimages.h"
#include "myconmbobox.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "sensordpi.h"
#include "devicelist.h"
#include "programwindow.h"
#include "testsupport.h"
#include "worker.h"
#include "noticedialog.h"
#include "updataparam.h"
#include "waits.h"
#include "writers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QDeadlineTimer>
#include <QtTest>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

using Fixtures::CallCount;
using Fixtures::ImageBytes;
using Fixtures::RecordBytes;
using Fixtures::WithMacroRow;

constexpr int kRateOffset = 0x000;
constexpr int kDebounceOffset = 0x006;
constexpr int kKeysOffset = 0x04A;
constexpr int k1000HzCode = 1;
constexpr int k125HzCode = 8;
constexpr int kLevelCountOffset = 0x001;
constexpr int kCurrentLevelOffset = 0x002;
constexpr int kLevelsOffset = 0x00F;
constexpr int kLevelSize = 6;

const char *const kValueButtons[] = {"BlueButton", "BrightRedButton", "RedButton", "YellowButton"};

// The mouse's image with levels `a` and `b` traded, `current` the current
// level and the levels after it unused.
QByteArray WithLevelsExchanged(QByteArray image, int a, int b, int current)
{
    const QByteArray recordA = image.mid(kLevelsOffset + kLevelSize * a, kLevelSize);
    const QByteArray recordB = image.mid(kLevelsOffset + kLevelSize * b, kLevelSize);
    image.replace(kLevelsOffset + kLevelSize * a, kLevelSize, recordB);
    image.replace(kLevelsOffset + kLevelSize * b, kLevelSize, recordA);
    image[kCurrentLevelOffset] = char(current);
    image[kLevelCountOffset] = char(current + 1);
    return image;
}

QByteArray KeyEntryOf(const QByteArray &image, int button)
{
    return image.mid(kKeysOffset + 3 * button, 3);
}

// Types `path` into a file dialog as a user does; other dialogs are answered
// by the watcher (the offline notice with Escape).
void AnswerFileDialogs(TestSupport::ModalWatcher &watcher, const QString &path)
{
    watcher.inspect = [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return;
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}

// A click of A with `delay` ms between press and release.
MacroItems AClick(int delay)
{
    return {MacroItem::Key("A", true), MacroItem::Delay(delay), MacroItem::Key("A", false)};
}

}  // namespace

class TestWritePath : public TestSupport::MainWindowSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aRefusedImportIsTakenBack();
    void aRefusedAssignmentLeavesTheRow();
    void aProfileOnADeadHandleGoesBack();
    void aStaleBatteryReportNeverShows();
    void anAssignmentAfterAQuickReplugArrives();
    void aClickDuringAProfileReadArrivesOnce();
    void aLoweredLevelCountLeavesOldLevelsOrTheExchange_data();
    void aLoweredLevelCountLeavesOldLevelsOrTheExchange();
    void aMacroDeletedOfflineTellsOnce_data();
    void aMacroDeletedOfflineTellsOnce();
    void aMacroNamedLikeAFunctionTouchesNoRow();
    void exportNeedsSettingsOfThisMouse();
    void exportAsksBeforeOverwritingTheSuffixedName();
    void longRangeOfflineShowsTheReceiversState();
    void aSavedMacroGoesOnlyToRowsHoldingItWhenSent_data();
    void aSavedMacroGoesOnlyToRowsHoldingItWhenSent();

private:
    void Choose(const QString &pid);
    void OpenReceiverMouse();
    QAbstractButton *PageButton(const char *name) const;
    template <typename T>
    T *Child(const char *name) const
    {
        return m_window->DevicePage()->findChild<T *>(QLatin1String(name));
    }
    void ClickRowThenFunction(const char *row, const char *function);
    // The mouse holds what the device state holds, which the pages show.
    void CheckMouseHoldsWhatIsShown(const QString &mouse);
    // The window, with `modal` drawn where it stands, for a person to look at
    // (saved only with VOGM_TEST_SHOTS).
    void Shot(const QString &name, QWidget *modal = nullptr);
    // The next offline notice is pictured as `name` over the window.
    void ShootNextNotice(const QString &name);

    TestSupport::ModalWatcher *m_watcher = nullptr;
    QSignalSpy *m_notices = nullptr;
};

void TestWritePath::initTestCase()
{
    m_watcher = new TestSupport::ModalWatcher({}, {"UpDataParam"});
    MainWindowSuite::initTestCase();
}

void TestWritePath::cleanupTestCase()
{
    MainWindowSuite::cleanupTestCase();
    delete m_notices;
    delete m_watcher;
}

void TestWritePath::init()
{
    MainWindowSuite::init();
    HidSim::ClearCallLog();
    m_watcher->seen.clear();
    m_watcher->inspect = nullptr;
    delete m_notices;
    m_notices = new QSignalSpy(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
}

void TestWritePath::cleanup()
{
    m_watcher->inspect = nullptr;
    m_watcher->answer = true;
    MainWindowSuite::cleanup();
}

void TestWritePath::Choose(const QString &pid)
{
    QVERIFY(TestSupport::ClickTile(m_window, pid));
}

void TestWritePath::OpenReceiverMouse()
{
    Choose("0xFF14");
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    m_notices->clear();
}

QAbstractButton *TestWritePath::PageButton(const char *name) const
{
    return TestSupport::PageButton(m_window, name);
}

void TestWritePath::ClickRowThenFunction(const char *row, const char *function)
{
    QTest::mouseClick(PageButton(row), Qt::LeftButton);
    QTest::mouseClick(PageButton(function), Qt::LeftButton);
}

void TestWritePath::Shot(const QString &name, QWidget *modal)
{
    QImage image = m_window->grab().toImage();
    if (modal) {
        QPainter painter(&image);
        painter.drawImage(modal->mapToGlobal(QPoint()) - m_window->mapToGlobal(QPoint()), modal->grab().toImage());
    }
    QVERIFY(TestSupport::SaveShot(image, "writepath-" + name + ".png"));
}

void TestWritePath::ShootNextNotice(const QString &name)
{
    m_watcher->inspect = [this, name](QWidget *modal) {
        if (QString::fromLatin1(modal->metaObject()->className()) != "MouseOffLine")
            return;
        Shot(name, modal);
        m_watcher->inspect = nullptr;
    };
}

void TestWritePath::CheckMouseHoldsWhatIsShown(const QString &mouse)
{
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QVERIFY(!DeviceState::Instance()->NeverRead());
    QCOMPARE(HidSim::StoredImage(mouse), ImageBytes(ReadImage()));
}

// The mouse refuses an imported file: the image, the pages and the mouse stay
// at the mouse's settings, the user is told once, and the next change sends
// only its own byte.
void TestWritePath::aRefusedImportIsTakenBack()
{
    OpenReceiverMouse();
    QTemporaryDir dir;
    const QString file = dir.filePath("rate125");
    QTest::mouseClick(PageButton("SensorButton"), Qt::LeftButton);
    QTest::mouseClick(PageButton("Button125HZ"), Qt::LeftButton);
    QCOMPARE(int(HidSim::StoredImage("m2")[kRateOffset]), k125HzCode);
    AnswerFileDialogs(*m_watcher, file);
    QTest::mouseClick(PageButton("OutputData"), Qt::LeftButton);
    QVERIFY(QFile::exists(file + ".bin"));
    QTest::mouseClick(PageButton("Button1000HZ"), Qt::LeftButton);
    const QByteArray before = HidSim::StoredImage("m2");
    QCOMPARE(int(before[kRateOffset]), k1000HzCode);

    QVERIFY(HidSim::ApplyCommand("failwrite m2"));
    AnswerFileDialogs(*m_watcher, file + ".bin");
    QTest::mouseClick(PageButton("ImportData"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));

    QCOMPARE(HidSim::StoredImage("m2"), before);
    QCOMPARE(m_notices->count(), 1);
    QVERIFY(PageButton("Button1000HZ")->isChecked());
    CheckMouseHoldsWhatIsShown("m2");

    auto *debounce = Child<QComboBox>("Debunce");
    QVERIFY(debounce);
    debounce->setCurrentIndex(debounce->currentIndex() == 8 ? 9 : 8);
    QCOMPARE(PanelFixture::ChangedBytes(before, HidSim::StoredImage("m2")), QList<int>{kDebounceOffset});
    QCOMPARE(m_notices->count(), 1);
}

// The mouse refuses an assignment: the row keeps the function the mouse has,
// under one notice.
void TestWritePath::aRefusedAssignmentLeavesTheRow()
{
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    const QString caption = PageButton("RightKey")->text();
    const QByteArray before = HidSim::StoredImage("m2");
    QVERIFY(HidSim::ApplyCommand("failwrite m2"));
    ShootNextNotice("refused-assignment");

    ClickRowThenFunction("RightKey", "MidKey");
    QCOMPARE(m_notices->count(), 1);
    QCOMPARE(PageButton("RightKey")->text(), caption);
    QCOMPARE(HidSim::StoredImage("m2"), before);
    CheckMouseHoldsWhatIsShown("m2");
}

// After a quick replug the program's handle is dead: the switch finds it
// so, opens the mouse anew and switches there, without a notice; the box and
// the pages show the new profile once it is read.
void TestWritePath::aProfileOnADeadHandleGoesBack()
{
    OpenReceiverMouse();
    auto *profiles = Child<MyConmboBox>("ProjectChoose");
    QVERIFY(QTest::qWaitFor([profiles] { return profiles->count() == 4; }, TestSupport::kHangGuardMs));
    QCOMPARE(profiles->currentIndex(), 0);
    QVERIFY(HidSim::ApplyCommand("unplug r4k"));
    QVERIFY(HidSim::ApplyCommand("plug r4k"));

    PanelFixture::ChooseItem(profiles, 2);
    QCOMPARE(m_notices->count(), 0);
    QCOMPARE(HidSim::ActiveProfile("m2"), 2);
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    QCOMPARE(profiles->currentIndex(), 2);
    QCOMPARE(profiles->currentIndex(), HidSim::ActiveProfile("m2"));
    CheckMouseHoldsWhatIsShown("m2");
    Shot("dead-handle-profile");
}

// A battery report of m2 is on its way to the page when the program leaves
// m2's connection: it must not show on the next mouse's page.
void TestWritePath::aStaleBatteryReportNeverShows()
{
    OpenReceiverMouse();
    auto *level = Child<QLabel>("label_2");
    Dialog *page = m_window->DevicePage();
    QMetaObject::invokeMethod(page, "ShowNoBattery");
    const BatteryState before = DeviceState::Instance()->Battery();
    QVERIFY(before.level != 17);
    QCOMPARE(WaitingGuiWork(), 0);

    QVERIFY(HidSim::SetBattery("m2", 17, false));
    // The report waits for the GUI thread, which serves no event meanwhile.
    QDeadlineTimer guard(TestSupport::kHangGuardMs);
    while (WaitingGuiWork() == 0 && !guard.hasExpired())
        QThread::msleep(1);
    QCOMPARE(WaitingGuiWork(), 1);
    ForgetDeviceImage();
    QVERIFY(HidSim::WaitUntilIdle());
    QCoreApplication::processEvents();
    QCOMPARE(level->text(), QString());
    QCOMPARE(DeviceState::Instance()->Battery().level, before.level);
    QVERIFY(!ImageIsDevicesOwn());
}

// unplug and plug again within the library's change interval: the first
// assignment waits for a read it asks for, then reaches the mouse, without a
// notice, and the row's caption names the entry.
void TestWritePath::anAssignmentAfterAQuickReplugArrives()
{
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    QVERIFY(HidSim::ApplyCommand("unplug r4k"));
    QVERIFY(HidSim::ApplyCommand("plug r4k"));
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));

    ClickRowThenFunction("RightKey", "MidKey");
    QVERIFY(QTest::qWaitFor([] { return KeyEntryOf(HidSim::StoredImage("m2"), 1) == QByteArray("\x01\x04\x00", 3); },
                            TestSupport::kHangGuardMs));
    CheckMouseHoldsWhatIsShown("m2");
    QCOMPARE(m_notices->count(), 0);
    QCOMPARE(PageButton("RightKey")->text(), PageButton("MidKey")->text());
    QCOMPARE(HeldChangeCount(), 0);
}

// A slow read after a profile switch: a click made while it runs reaches the
// new profile once the read is in, sent once, neither lost nor doubled.
void TestWritePath::aClickDuringAProfileReadArrivesOnce()
{
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    auto *profiles = Child<MyConmboBox>("ProjectChoose");
    QVERIFY(QTest::qWaitFor([profiles] { return profiles->count() == 4; }, TestSupport::kHangGuardMs));
    const QByteArray secondBefore = HidSim::StoredImage("m2", 1);
    // Slow, yet well within the program's patience with a whole read.
    QVERIFY(HidSim::SlowNextRead("m2", Waits::Scaled(kWholeReadPatienceMs) / 2));

    PanelFixture::ChooseItem(profiles, 1);
    QCOMPARE(HidSim::ActiveProfile("m2"), 1);
    HidSim::ClearCallLog();
    ClickRowThenFunction("RightKey", "MidKey");
    QCOMPARE(HidSim::StoredImage("m2", 1), secondBefore);
    QCOMPARE(HeldChangeCount(), 1);

    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(CallCount("UsbServer_ReadAllFlashData"), 0);  // the switch's read, not another one
    QCOMPARE(CallCount("ProtocolDataUpdate"), 1);
    QCOMPARE(PanelFixture::ChangedBytes(secondBefore, HidSim::StoredImage("m2", 1)),
             (QList<int>{kKeysOffset + 3 + 1}));
    QCOMPARE(PageButton("RightKey")->text(), PageButton("MidKey")->text());
    QCOMPARE(m_notices->count(), 0);
    CheckMouseHoldsWhatIsShown("m2");
}

void TestWritePath::aMacroDeletedOfflineTellsOnce_data()
{
    QTest::addColumn<bool>("rowPlaysIt");
    QTest::addColumn<int>("notices");
    QTest::newRow("no row plays it") << false << 0;
    QTest::newRow("one row plays it") << true << 1;
}

// The editor deletes a macro while the mouse is away: the library's one send
// to the row holding it tells the user; with no row, nothing is sent or said.
void TestWritePath::aMacroDeletedOfflineTellsOnce()
{
    QFETCH(bool, rowPlaysIt);
    QFETCH(int, notices);
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    QFile file(MacroFile::Folder() + "/dev1.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("254\n0x04 1 0\n10ms\n0x04 1 1\n");
    file.close();
    PostMsg::GetInstance()->EmitAddMacroButton();
    if (rowPlaysIt) {
        QTest::mouseClick(PageButton("RightKey"), Qt::LeftButton);
        QTest::mouseClick(PageButton("DPI_10"), Qt::LeftButton);
        auto *buttons = m_window->DevicePage()->findChild<Buttoninterface *>();
        QVERIFY(buttons);
        QVERIFY(TestSupport::ClickMacroChoice(buttons->MacroPanel, "dev1"));
        QCOMPARE(HidSim::StoredImage("m2").at(kKeysOffset + 3), char(6));
    }
    m_notices->clear();
    QVERIFY(HidSim::SetPower("m2", false));
    QVERIFY(QTest::qWaitFor([] { return !UsbFinderC_GetDeviceOnLine(g_CurrentPath); }, TestSupport::kHangGuardMs));

    const QString prefix = PageButton("RightKey")->text().section("dev1", 0, 0);
    QVERIFY(MacroLibrary::Instance()->Remove("dev1"));
    PostMsg::GetInstance()->EmitDeleteMacroButton((rowPlaysIt ? prefix : QString("Macro-")) + "dev1");
    QCOMPARE(m_notices->count(), notices);
}

// The level count lowered below the current level on the 8 kHz receiver's
// mouse, with the write of the new current level refused (the notice closes
// itself once the program finds the mouse there and opens it again) or made
// on a handle that died with a quick replug. The exchange of the levels that
// follows may wait for a read and is applied after the panel's handler has
// returned. The mouse ends with its old levels or the whole exchange, never
// anything else, and holds what the page shows.
void TestWritePath::aLoweredLevelCountLeavesOldLevelsOrTheExchange_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("oldLevelsMayStay");
    QTest::addColumn<int>("notices");
    const QStringList refused{"failwrite m3"};
    const QStringList replug{"unplug r8k", "plug r8k"};
    QTest::newRow("refused, level 4 to one level") << refused << 3 << 0 << true << 1;
    QTest::newRow("refused, level 3 to two levels") << refused << 2 << 1 << true << 1;
    QTest::newRow("quick replug, level 4 to one level") << replug << 3 << 0 << false << 0;
    QTest::newRow("quick replug, level 3 to two levels") << replug << 2 << 1 << false << 0;
}

void TestWritePath::aLoweredLevelCountLeavesOldLevelsOrTheExchange()
{
    QFETCH(QStringList, fault);
    QFETCH(int, current);
    QFETCH(int, last);
    QFETCH(bool, oldLevelsMayStay);
    QFETCH(int, notices);
    QVERIFY(HidSim::ApplyCommand("power m3 on"));
    QVERIFY(QTest::qWaitFor([] { return PageIndexOfPid("0xFF18") >= 0 && Settled(); }, TestSupport::kHangGuardMs));
    Choose("0xFF18");
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    QTest::mouseClick(PageButton("SensorButton"), Qt::LeftButton);
    auto *levels = m_window->DevicePage()->findChild<SensorDPI *>();
    QVERIFY(levels);
    QTest::mouseClick(levels->findChild<QAbstractButton *>(kValueButtons[current]), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([current] { return HidSim::StoredImage("m3").at(kCurrentLevelOffset) == current; },
                            TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    const QByteArray before = HidSim::StoredImage("m3");
    const QByteArray exchanged = WithLevelsExchanged(before, current, last, last);
    m_notices->clear();

    for (const QString &command : fault)
        QVERIFY(HidSim::ApplyCommand(command));
    m_watcher->answer = true;  // a refusal's notice stays until it is closed
    PanelFixture::ChooseItem(levels->findChild<QComboBox *>("ChooseEvent"), last);

    CheckMouseHoldsWhatIsShown("m3");
    const QByteArray after = HidSim::StoredImage("m3");
    QVERIFY2(after == exchanged || (oldLevelsMayStay && after == before),
             qPrintable("levels and counts " + after.left(kLevelsOffset + kLevelSize * 8).toHex()));
    QCOMPARE(m_notices->count(), notices);
    QCOMPARE(HeldChangeCount(), 0);
}

// A macro named like a function's caption: the rows that show that function
// are no macro rows, so a rename or a loop save leaves them alone.
void TestWritePath::aMacroNamedLikeAFunctionTouchesNoRow()
{
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    const QString leftCaption = PageButton("FireKey")->text();
    QCOMPARE(leftCaption, PageButton("LeftKey_3")->text());
    const QByteArray before = HidSim::StoredImage("m2");

    PostMsg::GetInstance()->EmitMacroRename(leftCaption, "Other");
    PostMsg::GetInstance()->EmitUpDataMacro(leftCaption, 1);
    QCOMPARE(PageButton("FireKey")->text(), leftCaption);
    QCOMPARE(HidSim::StoredImage("m2"), before);
    QCOMPARE(m_notices->count(), 0);
    CheckMouseHoldsWhatIsShown("m2");
}

// A page showing no settings of this mouse (off, nothing cached) has nothing
// to export: Export is disabled until the mouse's settings are shown.
void TestWritePath::exportNeedsSettingsOfThisMouse()
{
    Choose("0xFF18");
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    QVERIFY(!PageButton("OutputData")->isEnabled());
    Shot("export-disabled");
    QVERIFY(HidSim::SetPower("m3", true));
    QVERIFY(QTest::qWaitFor([this] { return ImageIsDevicesOwn() && PageButton("OutputData")->isEnabled(); }, TestSupport::kHangGuardMs));
    CheckMouseHoldsWhatIsShown("m3");
}

// "backup" typed over an existing backup.bin: the dialog asks, and No leaves
// the file as it was.
void TestWritePath::exportAsksBeforeOverwritingTheSuffixedName()
{
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    QTemporaryDir dir;
    QFile existing(dir.filePath("backup.bin"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    QStringList asked;
    m_watcher->inspect = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(dir.filePath("backup"));
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
            // Stays open for the question; closed below.
        } else if (auto *question = qobject_cast<QMessageBox *>(modal)) {
            asked << question->text();
            question->button(QMessageBox::No)->click();
            if (auto *fileDialog = qobject_cast<QFileDialog *>(question->parentWidget()))
                QTimer::singleShot(0, fileDialog, [fileDialog] { fileDialog->reject(); });
        }
    };
    m_watcher->answer = false;
    QTest::mouseClick(PageButton("OutputData"), Qt::LeftButton);
    m_watcher->answer = true;
    QCOMPARE(asked.size(), 1);
    QFile kept(dir.filePath("backup.bin"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

// The long-range box clicked while the mouse is off goes back to the
// receiver's state with the notice; the next entry of the device shows it too.
void TestWritePath::longRangeOfflineShowsTheReceiversState()
{
    OpenReceiverMouse();
    QTest::mouseClick(PageButton("FormSetting"), Qt::LeftButton);
    auto *longRange = Child<QCheckBox>("checkBox_2");
    QVERIFY(longRange);
    QVERIFY(!longRange->isChecked());
    QVERIFY(HidSim::SetPower("m2", false));
    QVERIFY(QTest::qWaitFor([] { return !UsbFinderC_GetDeviceOnLine(g_CurrentPath); }, TestSupport::kHangGuardMs));

    Child<QScrollArea>("scrollArea")->ensureWidgetVisible(longRange);
    ShootNextNotice("long-range-offline");
    QTest::mouseClick(longRange, Qt::LeftButton);
    QVERIFY(!longRange->isChecked());
    QCOMPARE(m_notices->count(), 1);
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));

    QVERIFY(HidSim::SetPower("m2", true));
    QVERIFY(QTest::qWaitFor([] { return UsbFinderC_GetDeviceOnLine(g_CurrentPath) && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QVERIFY(TestSupport::BackToList(m_window));
    OpenReceiverMouse();
    QVERIFY(!longRange->isChecked());
    unsigned char receiverState = 0x73;
    QVERIFY(UsbFinderC_GetLongRangeMode(g_CurrentPath, &receiverState));
    QCOMPARE(int(receiverState), 0);
    QTest::mouseClick(PageButton("FormSetting"), Qt::LeftButton);
    Child<QScrollArea>("scrollArea")->ensureWidgetVisible(longRange);
    Shot("long-range-after-reentry");
    CheckMouseHoldsWhatIsShown("m2");
}

void TestWritePath::aSavedMacroGoesOnlyToRowsHoldingItWhenSent_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("the row given another macro") << "assign B";
    QTest::newRow("another profile chosen") << "profile 2";
}

// Macro A plays on button 3. The user saves A with a new delay and, while the
// save waits before it sends, gives button 3 macro B or switches to profile 2:
// A reaches no row that does not hold it when the send comes.
void TestWritePath::aSavedMacroGoesOnlyToRowsHoldingItWhenSent()
{
    QFETCH(QString, meanwhile);
    const int button = 3;
    const QByteArray oldA = RecordBytes("A", AClick(10));
    QVERIFY(HidSim::SetStoredImage("m2", WithMacroRow(HidSim::StoredImage("m2", 0), button, oldA, 254), 0));
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    QVERIFY(MacroFile::Write(MacroFile::Folder() + "/B.ini", 255, AClick(70)));
    OpenReceiverMouse();
    const QByteArray profile1 = HidSim::StoredImage("m2", 0);
    const QByteArray profile2 = HidSim::StoredImage("m2", 1);
    QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
    auto *buttons = m_window->DevicePage()->findChild<Buttoninterface *>();
    QCOMPARE(PageButton("TopMusic")->text(), buttons->MacroPrefix + "A");

    QTest::mouseClick(PageButton("MacroButton"), Qt::LeftButton);
    auto *editor = m_window->DevicePage()->findChild<Macro *>();
    auto *macros = editor->findChild<QListView *>("listWidgetHong");
    const QModelIndexList a = macros->model()->match(macros->model()->index(0, 0), Qt::DisplayRole, "A", 1,
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive);
    QCOMPARE(a.size(), 1);
    QTest::mouseClick(macros->viewport(), Qt::LeftButton, {}, macros->visualRect(a.first()).center());
    QAbstractItemModel *events = editor->findChild<QListView *>("listWidgetKey")->model();
    QVERIFY(events->setData(events->index(1, 0), "50ms"));

    auto *profiles = Child<MyConmboBox>("ProjectChoose");
    const auto act = connect(MacroLibrary::Instance(), &MacroLibrary::Written, this, [&] {
        if (meanwhile == "assign B") {
            QTest::mouseClick(PageButton("ButtonMain"), Qt::LeftButton);
            QTest::mouseClick(PageButton("TopMusic"), Qt::LeftButton);
            QVERIFY(TestSupport::ClickMacroChoice(buttons->MacroPanel, "B"));
        } else {
            PanelFixture::ChooseItem(profiles, 1);
        }
    });
    QTest::mouseClick(Child<QToolButton>("Save"), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());
    disconnect(act);
    QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());

    if (meanwhile == "assign B") {
        QCOMPARE(HidSim::StoredImage("m2", 0), WithMacroRow(profile1, button, RecordBytes("B", AClick(70)), 255));
        QCOMPARE(PageButton("TopMusic")->text(), buttons->MacroPrefix + "B");
        QCOMPARE(ImageBytes(ReadImage()), HidSim::StoredImage("m2", 0));
    } else {
        QCOMPARE(HidSim::ActiveProfile("m2"), 1);
        QCOMPARE(HidSim::StoredImage("m2", 1), profile2);
        QCOMPARE(HidSim::StoredImage("m2", 0), profile1);
        // The saved file reaches button 3 when profile 1 is read again.
        PanelFixture::ChooseItem(profiles, 0);
        const QByteArray savedA = WithMacroRow(profile1, button, RecordBytes("A", AClick(50)), 254);
        QVERIFY(QTest::qWaitFor([&] { return HidSim::StoredImage("m2", 0) == savedA && Settled(); },
                                TestSupport::kHangGuardMs));
    }
    QCOMPARE(m_notices->count(), 0);
}

VOGM_TEST_MAIN(TestWritePath)
#include "tst_writepath.moc"
