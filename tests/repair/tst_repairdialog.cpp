// The firmware dialog on its own: its looks and keys, the result codes, the
// progress its flash callback reports, its buttons, and the repair check
// against the simulated world, the installed images and the record.

#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "languagereader.h"
#include "postmsg.h"
#include "registrystore.h"
#include "testsupport.h"
#include "updatefailinfo.h"
#include "updaterepair.h"
#include "updaterun.h"
#include "updaterunaccess.h"
#include "usbcallbacks.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Fetches the AutoRepair text for a tag through the same language reader, so expected strings
// follow the language file instead of being written out here.
QString Text(const QString &tag)
{
    QString text;
    LanguageReader(QStringLiteral("AutoRepair"), {{tag, StoreTarget(&text)}}).Load(0);
    return text;
}

// Stores the text as the UpdateFailInfo value under the test key, which is where the repair check
// reads its record.
void SetRecord(const QString &text)
{
    QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo", text));
}

// The device-selection page's scan, as its USB-change callback makes it.
void ScanPageDevices()
{
    // Waits for the simulated HID layer to go idle so the scan sees the world the commands built,
    // then runs the page's own USB-change callback to refresh the page's device list.
    QVERIFY(HidSim::WaitUntilIdle());
    SelectionUsbChangedCallback();
}

// The four looks the tests switch between; Apply maps each one to the dialog call that produces
// it, and data rows store them as int.
enum class Look { Reset, Ready, Error, Updating };

// The record's first field written before each finished report; the failing rows expect it kept or
// rewritten.
constexpr int kFailedReceiver = 211;

}  // namespace

class TestRepairDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void looksAndTheirKeys_data();
    void looksAndTheirKeys();
    void resultCodes_data();
    void resultCodes();
    void callbackProgress_data();
    void callbackProgress();
    void finishedReports_data();
    void finishedReports();
    void closingAfterARun_data();
    void closingAfterARun();
    void upgradeWithASelectedDeviceHandsTheStartOver();
    void theCheck_data();
    void theCheck();
    void aStartFromTheKeyWithoutAnImageSaysWhy();
    void spaceClicksTheFocusedButton_data();
    void spaceClicksTheFocusedButton();
    void spaceStartsTheRepairIsIgnoredWhileFlashingAndCloses();

private:
    // Widgets are found by object name on every call; findChild returns null when no child has
    // that name.
    QToolButton *Button(const char *name) const { return dialog->findChild<QToolButton *>(name); }
    QLabel *Hint() const { return dialog->findChild<QLabel *>("ToolText_2"); }
    QProgressBar *Bar() const { return dialog->findChild<QProgressBar *>("progressBar_2"); }
    void Apply(Look look);
    void ShowActive();
    void SetImageFlashing(bool flashing);
    // Builds a fresh accessor over the current run on each call, letting tests set the run's facts
    // and state without driving a flash.
    UpdateRunTestAccess Access() const { return UpdateRunTestAccess(*run); }

    // The run is declared before the dialog, so the dialog, which holds a raw pointer to it, is
    // destroyed first; cleanup resets them in the same order.
    std::unique_ptr<UpdateRun> run;
    std::unique_ptr<UpDateRepair> dialog;
};

void TestRepairDialog::init()
{
    // Each test starts from the default simulated world with an empty call log, no stored record
    // file, no active session, the link watch on and no scanned devices, then gets a new run and a
    // dialog bound to it.
    HidSim::SetWorld(HidSim::DefaultWorld());
    HidSim::ClearCallLog();
    QFile::remove(RegistryStore::DefaultFilePath());
    g_SessionActive = 0;
    g_LinkWatch = 1;
    g_PageDevices.clear();
    run = std::make_unique<UpdateRun>();
    dialog = std::make_unique<UpDateRepair>(nullptr, run.get());
}

void TestRepairDialog::cleanup()
{
    // Lets simulated work still in flight finish before the dialog is destroyed, and destroys the
    // dialog before the run it points at.
    HidSim::WaitUntilIdle();
    dialog.reset();
    run.reset();
}

void TestRepairDialog::SetImageFlashing(bool flashing)
{
    // Changes only the repair's flashing fact; looksAndTheirKeys and closingAfterARun use it to
    // show that the keys and buttons refuse to close during a flash.
    Access().ChangeFacts([flashing](FirmwareRun::RunFacts &f) { f.repair.imageFlashing = flashing; });
}

void TestRepairDialog::Apply(Look look)
{
    switch (look) {
    case Look::Reset: dialog->ResetUi(); break;
    case Look::Ready: dialog->ShowReady(); break;
    // The error look shows whatever hint is already set, so the hint is written before ShowError.
    case Look::Error: dialog->SetHintText("hint"); dialog->ShowError(); break;
    case Look::Updating: dialog->ShowUpdating(); break;
    }
}

void TestRepairDialog::ShowActive()
{
    // Keys only reach an active window; waiting up to the hang guard keeps a slow activation from
    // swallowing the key click.
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get(), TestSupport::kHangGuardMs));
}

void TestRepairDialog::looksAndTheirKeys_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("look");
    QTest::addColumn<QString>("upgrade");  // text of NewHong_2, "" when hidden
    QTest::addColumn<bool>("cancelShown");
    QTest::addColumn<bool>("cancelEnabled");
    QTest::addColumn<bool>("closeEnabled");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("barShown");

    const int reset = int(Look::Reset), ready = int(Look::Ready), error = int(Look::Error),
              updating = int(Look::Updating);
    // Cancel and Close enabling follows the rows: updating disables both, ready and error enable
    // them again, and reset leaves them as it found them, as "reset after a run" shows.
    QTest::newRow("reset") << ready << reset << Text("NewHong_2") << true << true << true << "" << false;
    // The reset look keeps what a run disabled.
    QTest::newRow("reset after a run") << updating << reset << Text("NewHong_2") << true << false << false << ""
                                       << false;
    QTest::newRow("ready") << updating << ready << Text("NewHong_2") << true << true << true << Text("ReadyUpdate")
                           << false;
    QTest::newRow("error") << updating << error << Text("Confirm") << true << true << true << "hint" << false;
    QTest::newRow("updating") << ready << updating << "" << false << false << false << Text("UpdateNotMove")
                              << true;
}

void TestRepairDialog::looksAndTheirKeys()
{
    QFETCH(int, before);
    QFETCH(int, look);
    QFETCH(QString, upgrade);
    QFETCH(bool, cancelShown);
    QFETCH(bool, cancelEnabled);
    QFETCH(bool, closeEnabled);
    QFETCH(QString, hint);
    QFETCH(bool, barShown);
    SetImageFlashing(Look(look) == Look::Updating);  // a run: the keys must not close it

    dialog->ResetUi();  // as every opener does first
    Apply(Look(before));
    Apply(Look(look));
    // An empty expected upgrade text means the button must be hidden; otherwise its text is
    // checked as well.
    QCOMPARE(Button("NewHong_2")->isHidden(), upgrade.isEmpty());
    if (!upgrade.isEmpty())
        QCOMPARE(Button("NewHong_2")->text(), upgrade);
    QCOMPARE(Button("NewHong")->isHidden(), !cancelShown);
    QCOMPARE(Button("NewHong")->text(), Text("Cancel"));
    QCOMPARE(Button("NewHong")->isEnabled(), cancelEnabled);
    QVERIFY(!Button("CloseButton")->isHidden());
    QCOMPARE(Button("CloseButton")->isEnabled(), closeEnabled);
    QVERIFY(!Hint()->isHidden());
    QCOMPARE(Hint()->text(), hint);
    QCOMPARE(Bar()->isHidden(), !barShown);

    // Return clicks NewHong_2 and Escape NewHong where shown and enabled;
    // elsewhere neither key closes the dialog.
    // A shortcut clicks its button with a short animation: the button is down
    // from the key on, and the click comes as it goes up again.
    const auto keyClick = [this](Qt::Key key) {
        ShowActive();
        QTest::keyClick(dialog->windowHandle(), key);
        QVERIFY(QTest::qWaitFor([this] { return !Button("NewHong_2")->isDown() && !Button("NewHong")->isDown(); },
                                TestSupport::kHangGuardMs));
    };
    QSignalSpy upgradeClicks(Button("NewHong_2"), &QAbstractButton::clicked);
    QSignalSpy cancelClicks(Button("NewHong"), &QAbstractButton::clicked);
    // Escape first: with Cancel shown and enabled it is clicked once, and the dialog ends hidden
    // whenever Cancel is usable or Close is enabled.
    keyClick(Qt::Key_Escape);
    const bool cancelUsable = cancelShown && cancelEnabled;
    QCOMPARE(cancelClicks.count(), cancelUsable ? 1 : 0);
    QCOMPARE(dialog->isVisible(), !cancelUsable && !closeEnabled);
    // Escape may already have hidden the dialog, but keyClick shows and activates it again first;
    // Return never clicks Cancel, so Cancel's count stays as Escape left it.
    keyClick(Qt::Key_Return);
    QCOMPARE(upgradeClicks.count(), upgrade.isEmpty() ? 0 : 1);
    QCOMPARE(cancelClicks.count(), cancelUsable ? 1 : 0);
}

void TestRepairDialog::resultCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("confirm");  // NewHong_2 reads Confirm (else Upgrade)
    QTest::addColumn<bool>("cancelShown");
    QTest::addColumn<bool>("enabled");  // NewHong and CloseButton
    QTest::addColumn<QString>("hint");

    // The bar stands at 30 before each code: code 0 takes the sent 40, 2 forces 100, 4 drops it to
    // 0, 5 sets 50, and the other codes leave it at 30.
    QTest::newRow("0 progress") << 0 << 40 << false << true << false << "";
    QTest::newRow("1 failure") << 1 << 30 << true << true << true << Text("UpdateFail");
    QTest::newRow("2 success") << 2 << 100 << true << true << true << Text("UpdateSuccess");
    QTest::newRow("3 hide Cancel") << 3 << 30 << false << false << false << "";
    QTest::newRow("4 hide Cancel, bar 0") << 4 << 0 << false << false << false << "";
    QTest::newRow("5 half-way failure") << 5 << 50 << true << true << true << Text("UpdateFail");
    QTest::newRow("6 failure") << 6 << 30 << false << true << true << Text("UpdateFail");
    QTest::newRow("7 nothing") << 7 << 30 << false << true << false << "";
}

void TestRepairDialog::resultCodes()
{
    QFETCH(int, code);
    // Upgrade and Cancel shown, Cancel and Close disabled by the run, bar at 30.
    dialog->ShowUpdating();
    dialog->ResetUi();
    dialog->SlotProgress(30, 0);

    // Sent through the PostMsg hub, so the code reaches the dialog by its signal connection rather
    // than by a direct call.
    PostMsg::GetInstance()->EmitProgress(40, code);
    QTEST(Bar()->value(), "bar");
    // QTEST compares each value with the current row's column of the given name.
    QTEST(Button("NewHong_2")->text() == Text("Confirm"), "confirm");
    QVERIFY(!Button("NewHong_2")->isHidden());
    QTEST(!Button("NewHong")->isHidden(), "cancelShown");
    QTEST(Button("NewHong")->isEnabled(), "enabled");
    QTEST(Button("CloseButton")->isEnabled(), "enabled");
    QTEST(Hint()->text(), "hint");
}

void TestRepairDialog::callbackProgress_data()
{
    QTest::addColumn<int>("stageCount");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QList<int>>("shown");

    // The shown value spreads one image's percentage across the stages: stage 0 of 2 at 100 shows
    // 50, stage 1 at 0 shows 50, stage 1 at 100 shows 100, and a single stage at 37 shows 37.
    QTest::newRow("two images: receiver at 100") << 2 << 0 << QByteArray("\7\1\144", 3) << QList<int>{50};
    QTest::newRow("two images: mouse at 0") << 2 << 1 << QByteArray("\7\1\0", 3) << QList<int>{50};
    QTest::newRow("two images: mouse at 100") << 2 << 1 << QByteArray("\7\1\144", 3) << QList<int>{100};
    QTest::newRow("one image at 37") << 1 << 0 << QByteArray("\7\1\45", 3) << QList<int>{37};
    QTest::newRow("not a firmware report") << 1 << 0 << QByteArray("\10\1\62", 3) << QList<int>{};
    QTest::newRow("unknown kind") << 1 << 0 << QByteArray("\7\3\1", 3) << QList<int>{};
}

void TestRepairDialog::callbackProgress()
{
    QFETCH(int, stageCount);
    QFETCH(int, stage);
    QFETCH(QByteArray, report);
    QFETCH(QList<int>, shown);
    // Stage and stage count decide how the report's percentage maps onto the bar.
    Access().ChangeFacts([&](FirmwareRun::RunFacts &f) {
        f.repair.stageCount = stageCount;
        f.repair.stage = stage;
    });
    // A record is written first so the test can confirm that progress reports leave it untouched.
    UpdateFailInfo::Write(211, 4, 18, 2);
    QSignalSpy progress(PostMsg::GetInstance(), &PostMsg::SigAutoRepairProgress);
    QSignalSpy results(PostMsg::GetInstance(), &PostMsg::SigProgress);

    // Reports are handed over as raw bytes, as the USB layer delivers them; a progress report must
    // emit SigAutoRepairProgress only, never the SigProgress that ends a run.
    RepairUpgradeCallBack(reinterpret_cast<const unsigned char *>(report.constData()));
    QList<int> values;
    for (const QList<QVariant> &args : progress)
        values << args.at(0).toInt();
    QCOMPARE(values, shown);
    // A recognised progress report also marks the image as flashing; the two unrecognised rows
    // leave flashing off and emit nothing.
    QCOMPARE(run->ImageFlashing(), !shown.isEmpty());
    QCOMPARE(results.count(), 0);
    QCOMPARE(UpdateFailInfo::StoredText(), QString("211,4,18,2"));
    if (!shown.isEmpty())
        QCOMPARE(Bar()->value(), shown.last());
}

void TestRepairDialog::finishedReports_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("stageCount");
    QTest::addColumn<int>("failedStage");
    QTest::addColumn<QString>("mouseModel");  // "" finds no mouse image
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("autoRepair");     // SigAutoRepair
    QTest::addColumn<bool>("hideRepair");    // SigUpDateButton
    QTest::addColumn<int>("code");           // SigProgress(0, code)
    QTest::addColumn<QString>("record");     // afterwards; "" removed

    // ok is the finished report the succeeding rows send; the failing rows change only its last
    // byte.
    const QByteArray ok("\7\2\1", 3);
    // The receiver was what failed and its image was the only one: done.
    QTest::newRow("one image: the receiver's success ends it") << 0 << 1 << 0 << "" << ok << 0 << true << 2 << "";
    // No mouse on its cable to take the mouse image: half-way.
    QTest::newRow("two images: the mouse cannot follow") << 0 << 2 << 0 << "VOM-M2" << ok << 1 << true << 5 << "";
    // On failure the record is kept for the stage that failed: "the receiver fails" keeps the
    // record written below, and "the mouse fails" changes only its first field; the succeeding
    // rows remove it.
    QTest::newRow("the mouse's success") << 1 << 2 << 1 << "VOM-M2" << ok << 0 << true << 2 << "";
    QTest::newRow("the receiver fails") << 0 << 2 << 0 << "VOM-M2" << QByteArray("\7\2\0", 3) << 1 << false << 6
                                        << "211,4,18,2";
    QTest::newRow("the mouse fails (any result but 1)") << 1 << 2 << 0 << "VOM-M2" << QByteArray("\7\2\2", 3) << 1
                                                         << false << 6 << "210,4,18,2";
}

void TestRepairDialog::finishedReports()
{
    QFETCH(int, stage);
    QFETCH(QByteArray, report);
    QFETCH(bool, hideRepair);
    QFETCH(int, stageCount);
    QFETCH(int, failedStage);
    QFETCH(QString, mouseModel);
    // The facts describe a repair in progress, with ids that match the record written below: the
    // current stage, how many stages there are, the failed stage, the mouse model and flashing on.
    Access().ChangeFacts([&](FirmwareRun::RunFacts &f) {
        f.repair.stage = stage;
        f.repair.stageCount = stageCount;
        f.repair.failedStage = failedStage;
        f.repair.mouseModel = mouseModel;
        f.repair.receiverClass = 4;
        f.repair.cid = 18;
        f.repair.mid = 2;
        f.repair.imageFlashing = true;
    });
    UpdateRun::State running;
    running.kind = UpdateRun::Kind::Repair;
    running.stage = UpdateRun::Stage::Flashing;
    // Entering the repair's flashing state sets g_RepairRunning, which must be true before the
    // report arrives and false after it.
    Access().SetState(running);
    QVERIFY(g_RepairRunning);
    // The link watch is switched off here to show that the run's end turns it back on.
    g_LinkWatch = 0;
    UpdateFailInfo::Write(kFailedReceiver, 4, 18, 2);
    PostMsg *hub = PostMsg::GetInstance();
    QSignalSpy autoRepair(hub, &PostMsg::SigAutoRepair);
    QSignalSpy button(hub, &PostMsg::SigUpDateButton);
    QSignalSpy progress(hub, &PostMsg::SigProgress);

    // Every finished report emits exactly one SigAutoRepair, one SigUpDateButton and one
    // SigProgress with a bar value of 0; the row decides their values.
    RepairUpgradeCallBack(reinterpret_cast<const unsigned char *>(report.constData()));
    QCOMPARE(autoRepair.count(), 1);
    QTEST(autoRepair.first().at(0).toInt(), "autoRepair");
    QCOMPARE(button.count(), 1);
    QCOMPARE(button.first().at(0).toBool(), hideRepair);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.first().at(0).toInt(), 0);
    QTEST(progress.first().at(1).toInt(), "code");
    QTEST(UpdateFailInfo::StoredText(), "record");
    // The run's end reaches its state on the GUI thread.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!g_RepairRunning);
    // Only code 2 ends the run as Succeeded, as in resultCodes' "2 success" row; every other code
    // here ends it as Failed.
    QCOMPARE(run->CurrentState().stage,
             progress.first().at(1).toInt() == 2 ? UpdateRun::Stage::Succeeded : UpdateRun::Stage::Failed);
    QCOMPARE(run->CurrentState().record, UpdateFailInfo::StoredText());
    QVERIFY(!run->ImageFlashing());
    QCOMPARE(int(g_LinkWatch), 1);
    // Not even the half-way row starts another flash from the callback itself.
    QVERIFY(HidSim::CallsOf("UsbUpgrade_Start").empty());
}

void TestRepairDialog::closingAfterARun_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");  // the run's result code
    QTest::addColumn<int>("session");
    QTest::addColumn<bool>("flashing");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("newVersion");   // SigSetNewVer count
    QTest::addColumn<int>("backToList");   // SigChangeMainDialog(0) count

    // session stands in for a selected device on the page: only a success sends SigSetNewVer, and
    // only a failed run closed with a device selected sends the page back with 0.
    QTest::newRow("close at 100") << "CloseButton" << 2 << 1 << false << true << 1 << 0;
    QTest::newRow("confirm at 100") << "NewHong_2" << 2 << 0 << false << true << 1 << 0;
    QTest::newRow("failed, device selected") << "NewHong" << 6 << 1 << false << true << 0 << 1;
    QTest::newRow("failed, no device selected") << "CloseButton" << 6 << 0 << false << true << 0 << 0;
    QTest::newRow("refused while flashing") << "NewHong" << 6 << 1 << true << false << 0 << 0;
}

void TestRepairDialog::closingAfterARun()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(bool, closed);
    QFETCH(int, session);
    QFETCH(bool, flashing);
    g_SessionActive = session;
    // The dialog goes through a run's looks first (updating, progress at 40, then the row's result
    // code) and is shown only afterwards.
    dialog->ShowUpdating();
    dialog->SlotProgress(40, 0);
    dialog->SlotProgress(0, result);
    dialog->show();
    // Flashing is set after the looks, so in the refused row only the click handling itself keeps
    // the dialog open.
    SetImageFlashing(flashing);
    QSignalSpy newVersion(PostMsg::GetInstance(), &PostMsg::SigSetNewVer);
    QSignalSpy changePage(PostMsg::GetInstance(), &PostMsg::SigChangeMainDialog);
    QSignalSpy updateStart(PostMsg::GetInstance(), &PostMsg::SigUpdateStart);

    Button(button.toLatin1().constData())->click();
    // Closing is read from visibility, since each button acts by hiding the dialog.
    QCOMPARE(!dialog->isVisible(), closed);
    QTEST(int(newVersion.count()), "newVersion");
    QTEST(int(changePage.count()), "backToList");
    if (changePage.count())
        QCOMPARE(changePage.first().at(0).toInt(), 0);
    // No row may ask the page for a new start; that belongs to Upgrade in the ready look.
    QCOMPARE(updateStart.count(), 0);
}

void TestRepairDialog::upgradeWithASelectedDeviceHandsTheStartOver()
{
    // With a session and a usable record, Upgrade in the ready look hands SigUpdateStart to the
    // page: it flashes nothing itself, keeps the dialog open and starts no repair.
    g_SessionActive = 1;
    SetRecord("211,4,18,2");
    dialog->ShowReady();
    dialog->show();
    QSignalSpy updateStart(PostMsg::GetInstance(), &PostMsg::SigUpdateStart);
    Button("NewHong_2")->click();
    QCOMPARE(updateStart.count(), 1);
    QVERIFY(HidSim::CallsOf("UsbUpgrade_Start").empty());
    QVERIFY(dialog->isVisible());
    QVERIFY(!g_RepairRunning);
}

void TestRepairDialog::theCheck_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("commands");   // on the default world
    QTest::addColumn<bool>("secondBootReceiver");  // another receiver of r4k's model, in boot mode
    QTest::addColumn<bool>("images");              // the staged bin/ folder
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("hint");  // language tag; "" for the ready look, or an unchanged dialog
    QTest::addColumn<int>("stageCount");

    // Commands edit the default world before the scan; a stageCount of 0 means the row does not
    // check the count.
    const QStringList onlyM2OnCable{"unplug r4k", "unplug r8k", "cable m1 off", "cable m2 on"};
    const QStringList repairWorld{"boot r4k on", "unplug r8k", "cable m1 off", "cable m2 on"};
    // A three-field record is unusable: the check fails and leaves the dialog untouched, so its
    // expected hint is empty while its result is false.
    QTest::newRow("three fields") << "211,4,18" << repairWorld << false << true << false << "" << 0;
    QTest::newRow("nothing listed") << "211,4,18,2" << QStringList{"unplug r4k", "unplug r8k", "cable m1 off"}
                                    << false << true << false << "NoDevice" << 0;
    QTest::newRow("two cable mice") << "211,4,18,2" << QStringList{"cable m2 on"} << false << true << false
                                    << "MultiMouse" << 0;
    QTest::newRow("two receivers") << "211,4,18,2" << QStringList() << false << true << false << "MultiDongle"
                                   << 0;
    QTest::newRow("receiver record, only the receiver listed")
        << "211,4,18,2" << QStringList{"unplug r8k", "cable m1 off"} << false << true << false << "NoUSB" << 0;
    // A kill leaves such worlds: the needed device anywhere in the list, or
    // waiting in boot mode.
    QTest::newRow("mouse record, receiver and cable mouse listed")
        << "210,4,18,2" << QStringList{"unplug r8k", "cable m1 off", "cable m2 on"} << false << true << true << ""
        << 2;
    QTest::newRow("receiver record, receiver and cable mouse listed")
        << "211,4,18,2" << QStringList{"unplug r8k", "cable m1 off", "cable m2 on"} << false << true << true << ""
        << 2;
    QTest::newRow("mouse record, both in boot mode, nothing listed")
        << "210,4,18,2" << QStringList{"boot r4k on", "unplug r8k", "cable m1 off", "cable m2 on", "boot m2 on"}
        << false << true << true << "" << 2;
    QTest::newRow("mouse record, receiver listed, mouse in boot mode")
        << "210,4,18,2" << QStringList{"unplug r8k", "cable m1 off", "cable m2 on", "boot m2 on"} << false << true
        << true << "" << 2;
    QTest::newRow("mouse record, mouse in boot mode, no receiver")
        << "210,4,18,2" << QStringList{"unplug r4k", "unplug r8k", "cable m1 off", "cable m2 on", "boot m2 on"}
        << false << true << false << "NoRecieve" << 2;
    QTest::newRow("mouse record, the mouse neither listed nor in boot mode")
        << "210,4,18,2" << QStringList{"unplug r8k", "cable m1 off"} << false << true << false << "NoDevice" << 2;
    QTest::newRow("ready: m2 on cable, r4k in boot mode") << "211,4,18,2" << repairWorld << false << true << true
                                                          << "" << 2;
    QTest::newRow("receiver neither listed nor in boot mode") << "211,4,18,2" << onlyM2OnCable << false << true
                                                              << false << "NoDevice" << 2;
    QTest::newRow("two receivers in boot mode") << "211,4,18,2" << repairWorld << true << true << false
                                                << "SameDevice" << 2;
    QTest::newRow("no images installed") << "211,4,18,2" << repairWorld << false << false << false << "FileError"
                                         << 1;
    // An unknown target skips the device checks; no model has the model id.
    QTest::newRow("model id of no model") << "212,4,18,9" << QStringList{"unplug r8k", "cable m1 off"} << false
                                          << true << false << "FileError" << 0;
}

void TestRepairDialog::theCheck()
{
    QFETCH(QString, record);
    QFETCH(QStringList, commands);
    QFETCH(bool, secondBootReceiver);
    QFETCH(bool, images);
    QFETCH(bool, result);
    QFETCH(QString, hint);
    QFETCH(int, stageCount);
    // Held until the end of the test, so the images are removed from the staged folder only for
    // the row that asks for it.
    std::unique_ptr<TestSupport::FolderWithoutImages> folder;
    if (!images)
        folder = std::make_unique<TestSupport::FolderWithoutImages>();
    HidSim::World world = HidSim::DefaultWorld();
    if (secondBootReceiver) {
        // The twin copies the first receiver but has no paired mouse and is in boot mode, so two
        // boot-mode receivers of one model exist and the check must answer SameDevice.
        HidSim::Receiver twin = world.receivers.front();
        twin.name = "r4k-2";
        twin.mouse.clear();
        twin.bootMode = true;
        world.receivers.push_back(twin);
    }
    HidSim::SetWorld(world);
    for (const QString &command : commands)
        QVERIFY2(HidSim::ApplyCommand(command), qPrintable(command));
    // The scan runs after the commands so the page's list reflects the world they made before the
    // record is read.
    ScanPageDevices();
    SetRecord(record);
    // The stage count is cleared so a row's expected count can come only from this check.
    Access().ChangeFacts([](FirmwareRun::RunFacts &f) { f.repair.stageCount = 0; });
    dialog->ResetUi();
    // A sentinel hint that a check leaving the dialog untouched must keep.
    dialog->SetHintText("before");

    QCOMPARE(dialog->CheckRepair(), result);
    if (hint.isEmpty()) {
        // A ready check gives the ready look; an unusable record changes nothing.
        QCOMPARE(Hint()->text(), result ? Text("ReadyUpdate") : QString("before"));
        QCOMPARE(Button("NewHong_2")->text(), Text("NewHong_2"));
    } else {
        QCOMPARE(Hint()->text(), Text(hint));
        QCOMPARE(Button("NewHong_2")->text(), Text("Confirm"));
        QVERIFY(!Button("NewHong")->isHidden());
    }
    if (stageCount)
        QCOMPARE(Access().Facts().repair.stageCount, stageCount);
    // The check only inspects the world and the record; it never starts a flash.
    QVERIFY(HidSim::CallsOf("UsbUpgrade_Start").empty());
}

// The Space key's start when no receiver image is installed: the error look
// with its hint, never the bare constructed look. (Its flashes: the Space key
// cases of tst_repairsession.)
void TestRepairDialog::aStartFromTheKeyWithoutAnImageSaysWhy()
{
    // A key start with no image writes no record and sends no SigAutoRepair, so the failure is
    // reported only by the dialog's look.
    TestSupport::FolderWithoutImages noImages;
    QSignalSpy ends(PostMsg::GetInstance(), &PostMsg::SigAutoRepair);
    dialog->StartRepairFromKey(4, ConfigIni::DriveGroup(1), 18, 2);
    QVERIFY(dialog->IsExternalStart());
    QVERIFY(HidSim::CallsOf("UsbUpgrade_Start").empty());
    QCOMPARE(ends.count(), 0);
    QVERIFY(!g_RepairRunning);
    QCOMPARE(Hint()->text(), Text("FileError"));
    QCOMPARE(Button("NewHong_2")->text(), Text("Confirm"));
    QVERIFY(!Button("NewHong_2")->isHidden());
    QVERIFY(!Button("NewHong")->isHidden() && Button("NewHong")->isEnabled());
    QVERIFY(Bar()->isHidden());
    QVERIFY(!UpdateFailInfo::IsSet());
}

void TestRepairDialog::spaceClicksTheFocusedButton_data()
{
    // Only the two text buttons can take focus by Tab.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("takesFocus");
    QTest::newRow("Upgrade") << "NewHong_2" << true;
    QTest::newRow("Cancel") << "NewHong" << true;
    QTest::newRow("close") << "CloseButton" << false;
}

// Tab reaches the text buttons and Space clicks the one that has the focus;
// the close button is never reached.
void TestRepairDialog::spaceClicksTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(bool, takesFocus);
    dialog->ResetUi();
    dialog->ShowError();
    ShowActive();
    QToolButton *target = Button(qPrintable(button));
    QSignalSpy clicks(target, &QAbstractButton::clicked);
    // Tabs until the target has the focus, giving up after four presses.
    for (int tab = 0; tab < 4 && dialog->focusWidget() != target; ++tab)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    QCOMPARE(dialog->focusWidget() == target, takesFocus);
    // Space is pressed even when the target never got the focus, to show that it then clicks
    // nothing.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QCOMPARE(clicks.count(), takesFocus ? 1 : 0);
}

// Upgrade and Confirm take the keyboard focus wherever a look shows them, so
// Space presses what Return presses; while flashing no button can take it.
void TestRepairDialog::spaceStartsTheRepairIsIgnoredWhileFlashingAndCloses()
{
    HidSim::World world = HidSim::DefaultWorld();
    world.timing.flashMs = 2000;  // long enough to press Space while it runs
    HidSim::SetWorld(world);
    // The same world as theCheck's ready row: the receiver in boot mode and the mouse on its
    // cable.
    for (const char *command : {"boot r4k on", "unplug r8k", "cable m1 off", "cable m2 on"})
        QVERIFY(HidSim::ApplyCommand(command));
    ScanPageDevices();
    SetRecord("211,4,18,2");
    // Calls from the scan are cleared, so the counts below count only this repair's flashes.
    HidSim::ClearCallLog();
    dialog->ResetUi();
    // A passing check gives the ready look, where Space starts the repair.
    QVERIFY(dialog->CheckRepair());
    ShowActive();
    QSignalSpy newVersion(PostMsg::GetInstance(), &PostMsg::SigSetNewVer);

    // The ready look: Space starts the repair.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QCOMPARE(HidSim::CallsOf("UsbUpgrade_Start").size(), size_t(1));
    QVERIFY(dialog->IsShowingUpdating());

    // Flashing: Space does nothing.
    QVERIFY(TestSupport::WaitFor([this] { return run->ImageFlashing(); }));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->IsShowingUpdating());
    QCOMPARE(HidSim::CallsOf("UsbUpgrade_Start").size(), size_t(1));

    // The finished look: Space closes as Return does, telling the page the
    // firmware is new.
    QVERIFY(TestSupport::WaitFor([this] {
        // Waits for both the run's success and the re-enabled close button, because the run's
        // state and the dialog's look change separately.
        return run->CurrentState().stage == UpdateRun::Stage::Succeeded && Button("CloseButton")->isEnabled();
    }));
    QCOMPARE(Button("NewHong_2")->text(), Text("Confirm"));
    QCOMPARE(newVersion.count(), 0);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(newVersion.count(), 1);
    // Two starts in all by now, one for each of the two stages the check counts for this world.
    QCOMPARE(HidSim::CallsOf("UsbUpgrade_Start").size(), size_t(2));
}

VOGM_TEST_MAIN(TestRepairDialog)
#include "tst_repairdialog.moc"
