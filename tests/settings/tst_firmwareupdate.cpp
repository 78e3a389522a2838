// The settings page's firmware versions and update engine against the
// simulated devices and the staged images (receivers v1.2, mice v1.3): the
// version labels and the update button's looks, the check, the flash
// callbacks, and whole runs from the repair dialog's Upgrade to the flashed
// devices, including a flash that fails and its repair.

#include "discovery.h"
#include "firmwareimages.h"
#include "formsetting.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "hidusb_control.h"
#include "languagereader.h"
#include "notices.h"
#include "postmsg.h"
#include "registrystore.h"
#include "testsupport.h"
#include "updatefailinfo.h"
#include "updaterepair.h"
#include "updaterun.h"
#include "updaterunaccess.h"
#include "usbcallbacks.h"
#include "waits.h"
#include "worldfixtures.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Fixtures;

// Registers the list of device records with the meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(QList<DeviceAllInfo>)

namespace {

// The vendor id passed to the page scan in Listed.
const QString kVid = QStringLiteral("0xFF5C");

// The device list's record of a device, as its scan makes it.
DeviceAllInfo Listed(const QString &device)
{
    const QString path = QString::fromLatin1(HidSim::PathOf(device));
    // The scan appends to g_PageDevices, so the list is cleared first to keep a stale entry from
    // matching.
    g_PageDevices.clear();
    EnumeratePageDevices(kVid, ConfiguredProductIds());
    for (int i = 0; i < g_PageDevices.size(); ++i) {
        // An entry counts only if RefreshPageEntry succeeds for it. The first path match that
        // refreshes is returned.
        if (g_PageDevices.at(i).Path == path && RefreshPageEntry(i))
            return g_PageDevices.at(i);
    }
    // qFatal aborts the whole test run, so the return after it is never reached.
    qFatal("device %s is not listed", qPrintable(device));
    return {};
}

// The current device as the program holds it after its version reports.
DeviceAllInfo Current(const QString &device, bool online, const QString &mouseVersion)
{
    // Starts from the scanned record and overwrites only the online flag and the mouse firmware
    // version, which each test sets for its case.
    DeviceAllInfo info = Listed(device);
    info.Online = online;
    info.FirmwareVersion = mouseVersion;
    return info;
}

// Searches receivers before mice and returns 0 for an unknown name. After a flash the tests
// compare the result with 0x0102 and 0x0103, which the labels show as v1.2 and v1.3.
uint16_t VersionOf(const QString &device)
{
    const HidSim::World world = HidSim::CurrentWorld();
    for (const HidSim::Receiver &r : world.receivers) {
        if (r.name == device)
            return r.version;
    }
    for (const HidSim::Mouse &m : world.mice) {
        if (m.name == device)
            return m.version;
    }
    return 0;
}

// The failed-update record as the program stores it. It is empty when none is stored, as after
// init removes the registry file.
QString Record()
{
    return UpdateFailInfo::StoredText();
}

// QVERIFY here returns only from this helper, so a failed write marks the test failed but the
// caller carries on.
void SetRecord(const QString &text)
{
    QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo", text));
}

// The world of a run: the 4 kHz receiver (v1.1) with its mouse m2 (v1.2)
// attached by its cable as well.
HidSim::World CabledPairWorld()
{
    HidSim::World world = FastDefaultWorld();
    for (HidSim::Mouse &m : world.mice) {
        // Only m2 gets a cable, so it can be listed on its own path as well as behind r4k.
        if (m.name == "m2")
            m.cable = true;
    }
    return world;
}

// What the update button's style sheet shows: the update-available images, the plain confirm
// image, or neither.
enum Look { Plain, UpdateAvailable, Unchanged };

// Copies each recorded call's arguments into a plain list, so they can be walked and compared as
// values.
QList<QVariantList> ProgressOf(const QSignalSpy &spy)
{
    QList<QVariantList> calls;
    for (const QList<QVariant> &call : spy)
        calls.append(call);
    return calls;
}

}  // namespace

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void versionLabels_data();
    void versionLabels();
    void versionIndexes_data();
    void versionIndexes();
    void labelSignals_data();
    void labelSignals();
    void theCheck_data();
    void theCheck();
    void flashReports_data();
    void flashReports();
    void updateButton_data();
    void updateButton();
    void wholeUpdateFromTheDialog();
    void failedFlashAndItsRepair();
    void upgradeAfterTheImagesWent();
    void aFlashWithoutDurationStillEnds();
    void receiverRunCountingTwoReceivers();

private:
    // Aborts the run when the page lacks the child, so a renamed widget fails loudly instead of
    // crashing on a null pointer.
    template <typename T = QWidget>
    T *Child(const char *name) const
    {
        T *child = page->findChild<T *>(name);
        if (!child)
            qFatal("the settings page has no %s", name);
        return child;
    }
    // label_5 shows the receiver version and label_7 the mouse version.
    QString Receiver() const { return Child<QLabel>("label_5")->text(); }
    QString Mouse() const { return Child<QLabel>("label_7")->text(); }
    QToolButton *UpdateButton() const { return Child<QToolButton>("Receive_2"); }
    Look LookOfUpdateButton() const;
    QString Text(const QString &tag) const;
    void OpenReadyDialog();
    void ClickUpgrade();
    bool WaitForRunEnd(int timeoutMs = TestSupport::kHangGuardMs);
    UpDateRepair *Dialog() const { return dialog.get(); }
    void SetStageCount(int stages);
    // Builds a fresh accessor on each call, reaching the run's facts, state and step timers.
    UpdateRunTestAccess Access() const { return UpdateRunTestAccess(*run); }

    // Created in this order in init and destroyed in reverse in cleanup. The dialog and the page
    // both take the run's pointer, so neither may outlive it.
    std::unique_ptr<UpdateRun> run;
    std::unique_ptr<UpDateRepair> dialog;
    std::unique_ptr<FormSetting> page;
};

void TestFirmwareUpdate::init()
{
    // Each row starts from the default world, an empty call log, no registry file (so no
    // failed-update record) and cleared update flags, so it never sees the previous row's state.
    HidSim::SetWorld(FastDefaultWorld());
    HidSim::ClearCallLog();
    QFile::remove(RegistryStore::DefaultFilePath());
    g_SessionActive = 0;
    // Link watching starts on; the whole-update test checks that a flash turns it off and the end
    // of the run turns it back on.
    g_LinkWatch = 1;
    g_MouseUpdateFound = false;
    g_ReceiverUpdateFound = false;
    g_FoundDevices.clear();
    g_CurrentDevice.Set(DeviceAllInfo());
    // The program's run and its firmware dialog, as the main window hands them to the page.
    run = std::make_unique<UpdateRun>();
    dialog = std::make_unique<UpDateRepair>(nullptr, run.get());
    // The lambda reads the dialog member on each call, so the page always reaches the dialog that
    // init created.
    page = std::make_unique<FormSetting>(nullptr, run.get(), [this] { return dialog.get(); });
    // A fixed size keeps the dialog's centred position in updateButton computable from the page's
    // own width and height.
    page->resize(880, 600);
}

void TestFirmwareUpdate::cleanup()
{
    // Waits for the simulated library to finish before the objects it reports to are destroyed.
    HidSim::WaitUntilIdle();
    // The page goes first, then the dialog, then the run that both point at.
    page.reset();
    dialog.reset();
    run.reset();
    g_FoundDevices.clear();
}

void TestFirmwareUpdate::SetStageCount(int stages)
{
    // theCheck sets 1 before each check, so a check that sets 2 can be told apart from one that
    // leaves the count alone.
    Access().ChangeFacts([stages](FirmwareRun::RunFacts &f) { f.update.stageCount = stages; });
}

Look TestFirmwareUpdate::LookOfUpdateButton() const
{
    // Classifies by substrings. The update-available look needs both WaitUpdate images and a hover
    // rule; the plain look needs a border image ending in Confirm.png. A sheet of QToolButton{}
    // set beforehand reads as Unchanged unless the page restyled the button.
    const QString sheet = UpdateButton()->styleSheet();
    if (sheet.contains("WaitUpdate.png") && sheet.contains("QToolButton::hover{background-image: url(")
        && sheet.contains("WaitUpdateHover.png"))
        return UpdateAvailable;
    if (sheet.contains("border-image: url(") && sheet.endsWith("Confirm.png);}"))
        return Plain;
    return Unchanged;
}

// A firmware text of the page, as the check and the engine show it.
QString TestFirmwareUpdate::Text(const QString &tag) const
{
    QString text;
    // Loads the tag's text from the FormSetting section for the current language, so expected
    // texts follow the language the program runs in.
    LanguageReader(QStringLiteral("FormSetting"), {{tag, StoreTarget(&text)}}).Load(CurrentLanguageIndex());
    return text;
}

void TestFirmwareUpdate::versionLabels_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QStringList>("listed");  // "m2:cable" is m2 on its cable
    QTest::addColumn<bool>("withImages");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<bool>("receiverFound");
    QTest::addColumn<bool>("mouseFound");
    QTest::addColumn<int>("look");

    // A receiver mouse that is off still shows its receiver's v1.1 but no mouse version, and only
    // the receiver flag is set.
    QTest::newRow("receiver mouse online") << "r4k" << true << QStringList{"r4k"} << true << "v1.1" << "v1.2"
                                           << true << true << int(UpdateAvailable);
    QTest::newRow("receiver mouse off") << "r8k" << false << QStringList{"r8k"} << true << "v1.1" << ""
                                        << true << false << int(UpdateAvailable);
    // m1 on a cable with no receiver listed shows no receiver version and sets only the mouse
    // flag.
    QTest::newRow("cable, one entry") << "m1" << true << QStringList{"m1"} << true << "" << "v1.2" << false
                                      << true << int(UpdateAvailable);
    // With m2 on its cable, the receiver label shows v1.1 whether the receiver beside it is r4k or
    // r8k.
    QTest::newRow("cable, its receiver beside") << "m2:cable" << true << QStringList{"m2:cable", "r4k"} << true
                                                << "v1.1" << "v1.2" << true << true << int(UpdateAvailable);
    QTest::newRow("cable, another receiver beside") << "m2:cable" << true << QStringList{"m2:cable", "r8k"}
                                                    << true << "v1.1" << "v1.2" << true << true
                                                    << int(UpdateAvailable);
    // Without the image folder nothing counts as newer, and the page leaves the button's sheet as
    // it was.
    QTest::newRow("no image folder") << "r4k" << true << QStringList{"r4k"} << false << "v1.1" << "v1.2"
                                     << false << false << int(Unchanged);
}

void TestFirmwareUpdate::versionLabels()
{
    QFETCH(QString, device);
    QFETCH(bool, online);
    QFETCH(QStringList, listed);
    QFETCH(bool, withImages);
    QFETCH(QString, receiver);
    QFETCH(QString, mouse);
    QFETCH(bool, receiverFound);
    QFETCH(bool, mouseFound);
    QFETCH(int, look);

    HidSim::SetWorld(CabledPairWorld());
    QList<DeviceAllInfo> found;
    // The :cable suffix is cut off before lookup, since m2 in this world carries its cable anyway.
    for (const QString &entry : listed)
        found.append(Current(entry.section(':', 0, 0), true, QString()));
    g_FoundDevices = found;
    g_CurrentDevice.Set(Current(device.section(':', 0, 0), online, "v1.2"));
    // A neutral sheet set first, so Unchanged means that SetVer did not restyle the button.
    UpdateButton()->setStyleSheet("QToolButton{}");

    // Held for the rest of the slot, so the images stay hidden across the SetVer call.
    std::unique_ptr<TestSupport::FolderWithoutImages> noImages;
    if (!withImages)
        noImages = std::make_unique<TestSupport::FolderWithoutImages>();
    page->SetVer(0);

    QCOMPARE(Receiver(), receiver);
    QCOMPARE(Mouse(), mouse);
    QCOMPARE(bool(g_ReceiverUpdateFound), receiverFound);
    QCOMPARE(bool(g_MouseUpdateFound), mouseFound);
    QCOMPARE(int(LookOfUpdateButton()), look);
}

void TestFirmwareUpdate::versionIndexes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("receiverMarker");  // still shown
    QTest::addColumn<bool>("mouseMarker");
    QTest::addColumn<bool>("receiveText");     // Receive_2 reads ReceiveText
    QTest::addColumn<bool>("flagsCleared");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("mouse");

    // The rows expect the following. Index 1 hides the receiver marker and 2 the mouse marker.
    // Index 3 puts the Receive text on the button. Index 4 hides both markers, sets that text and
    // clears receiverNoUpdate, and 5 does the same and also rereads the versions. Index 6 empties
    // both labels, and 7 and -1 change nothing.
    QTest::newRow("1") << 1 << false << true << false << false << "a" << "b";
    QTest::newRow("2") << 2 << true << false << false << false << "a" << "b";
    QTest::newRow("3") << 3 << true << true << true << false << "a" << "b";
    QTest::newRow("4") << 4 << false << false << true << true << "a" << "b";
    QTest::newRow("5") << 5 << false << false << true << true << "v1.1" << "v1.2";
    QTest::newRow("6") << 6 << true << true << false << false << "" << "";
    QTest::newRow("7") << 7 << true << true << false << false << "a" << "b";
    QTest::newRow("-1") << -1 << true << true << false << false << "a" << "b";
}

void TestFirmwareUpdate::versionIndexes()
{
    QFETCH(int, index);
    QFETCH(bool, receiverMarker);
    QFETCH(bool, mouseMarker);
    QFETCH(bool, receiveText);
    QFETCH(bool, flagsCleared);
    QFETCH(QString, receiver);
    QFETCH(QString, mouse);

    // A check that finds nothing newer leaves ReceiverNoUpdate set.
    HidSim::SetWorld(CabledPairWorld());
    g_FoundDevices = {Current("m2", true, QString()), Current("r4k", true, QString())};
    g_CurrentDevice.Set(Current("m2", true, "v1.3"));
    Child<QLabel>("label_5")->setText("v1.2");
    Child<QLabel>("label_7")->setText("v1.3");
    // The labels already show v1.2 and v1.3, so there is nothing newer. The check answers false
    // and sets the flag that indexes 4 and 5 must clear.
    QVERIFY(!page->ChechIsUpDate());
    QVERIFY(Access().Facts().update.receiverNoUpdate);
    // Back to v1.2, which is what index 5's reread must show in label_7.
    g_CurrentDevice.Set(Current("m2", true, "v1.2"));

    // Known labels, markers and button text, so each expectation shows only what SetVer changed.
    Child<QLabel>("label_5")->setText("a");
    Child<QLabel>("label_7")->setText("b");
    Child("toolButton_2")->show();
    Child("toolButton_3")->show();
    UpdateButton()->setText("before");
    // No index may restyle the button; the sheet is compared again after SetVer.
    const QString sheet = UpdateButton()->styleSheet();

    page->SetVer(index);

    QCOMPARE(!Child("toolButton_2")->isHidden(), receiverMarker);
    QCOMPARE(!Child("toolButton_3")->isHidden(), mouseMarker);
    QCOMPARE(UpdateButton()->text(), receiveText ? Text("Receive") : QString("before"));
    QCOMPARE(Access().Facts().update.receiverNoUpdate, !flagsCleared);
    QCOMPARE(Receiver(), receiver);
    QCOMPARE(Mouse(), mouse);
    QCOMPARE(UpdateButton()->styleSheet(), sheet);
}

void TestFirmwareUpdate::labelSignals_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("look");
    // Only the exact lowercase text true gives the update-available look; True, 1 and empty all
    // give the plain look.
    QTest::newRow("true") << "true" << int(UpdateAvailable);
    QTest::newRow("True") << "True" << int(Plain);
    QTest::newRow("1") << "1" << int(Plain);
    QTest::newRow("empty") << "" << int(Plain);
}

void TestFirmwareUpdate::labelSignals()
{
    QFETCH(QString, hint);
    QFETCH(int, look);
    PostMsg *hub = PostMsg::GetInstance();
    hub->EmitLabelTextB("v9.1", hint);
    QCOMPARE(Receiver(), QString("v9.1"));
    QCOMPARE(int(LookOfUpdateButton()), look);

    // The flashed versions come with the run's state, through SlotLabelText.
    g_CurrentDevice.Set(DeviceAllInfo());
    // With no current device, index 2 leaves label_5 at v9.1.
    page->SlotLabelText(2, "v7.7");
    QCOMPARE(Receiver(), QString("v9.1"));
    UpdateRun::State flashed = run->CurrentState();
    flashed.receiverVersion = "v2.0";
    flashed.mouseVersion = "v3.0";
    // Setting the state updates both labels and writes the versions into the current device:
    // UsbVersion for the receiver, FirmwareVersion for the mouse.
    Access().SetState(flashed);
    QCOMPARE(Receiver(), QString("v2.0"));
    QCOMPARE(Mouse(), QString("v3.0"));
    QCOMPARE(g_CurrentDevice.Get().UsbVersion, QString("v2.0"));
    QCOMPARE(g_CurrentDevice.Get().FirmwareVersion, QString("v3.0"));

    // EmitSetNewVer switches the button to the VerNew text.
    hub->EmitSetNewVer();
    QCOMPARE(UpdateButton()->text(), Text("VerNew"));
}

void TestFirmwareUpdate::theCheck_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("boot");  // device waiting in boot mode
    QTest::addColumn<QString>("labels");  // label_5 / label_7
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("hint");  // tag of the dialog's hint; empty: the ready look
    QTest::addColumn<int>("stages");

    const QString shown = "v1.1/v1.2";
    // A true answer, as with both images newer, sets two stages; every false answer leaves the 1
    // that was set beforehand.
    QTest::newRow("nothing listed") << QStringList{} << "" << "" << shown << false << "Error" << 1;
    QTest::newRow("two wireless") << QStringList{"r4k", "r8k"} << "" << "" << shown << false << "NoUSB" << 1;
    QTest::newRow("two models") << QStringList{"m1", "r4k"} << "" << "" << shown << false << "NoRecieve" << 1;
    QTest::newRow("both images newer") << QStringList{"m2", "r4k"} << "" << "" << shown << true << "" << 2;
    // Labels at v1.2/v1.3 match the staged images (receivers v1.2, mice v1.3), so there is nothing
    // newer.
    QTest::newRow("nothing newer") << QStringList{"m2", "r4k"} << "" << "" << "v1.2/v1.3" << false << "VerNew"
                                   << 1;
    QTest::newRow("two and two") << QStringList{"r4k", "r8k", "m1", "m2"} << "" << "" << shown << false
                                 << "MultiMouse" << 1;
    QTest::newRow("wireless, no record") << QStringList{"r4k"} << "" << "" << shown << false << "NoUSB" << 1;
    QTest::newRow("cable, no record") << QStringList{"m2"} << "" << "" << shown << false << "NoRecieve" << 1;
    // Record 211,4,18,2, with only the cable mouse listed and r4k in boot mode, is taken as a
    // receiver repair with two stages. The rows below show that a different target, customer or
    // class, or a fifth field, ends in a hint instead.
    QTest::newRow("receiver repair") << QStringList{"m2"} << "211,4,18,2" << "r4k" << shown << true << "" << 2;
    QTest::newRow("receiver repair, none in boot mode") << QStringList{"m2"} << "211,4,18,2" << "" << shown
                                                        << false << "NoDevice" << 1;
    QTest::newRow("other target") << QStringList{"m2"} << "212,4,18,2" << "r4k" << shown << false << "Error" << 1;
    QTest::newRow("other customer") << QStringList{"m2"} << "211,4,19,2" << "r4k" << shown << false << "Error"
                                    << 1;
    QTest::newRow("no receiver class") << QStringList{"m2"} << "211,3,18,2" << "r4k" << shown << false << "Error"
                                       << 1;
    QTest::newRow("five fields") << QStringList{"m2"} << "211,4,18,2,0" << "r4k" << shown << false
                                 << "NoRecieve" << 1;
    // 210 is the target that flashReports uses for a mouse flash. With the mouse listed alone it
    // gives NoRecieve, just as with no record.
    QTest::newRow("mouse record, listed mouse") << QStringList{"m2"} << "210,4,18,2" << "" << shown << false
                                                << "NoRecieve" << 1;
}

void TestFirmwareUpdate::theCheck()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, record);
    QFETCH(QString, boot);
    QFETCH(QString, labels);
    QFETCH(bool, result);
    QFETCH(QString, hint);
    QFETCH(int, stages);

    HidSim::World world = CabledPairWorld();
    // Puts only the receiver named in boot into boot mode; an empty name puts none in it.
    for (HidSim::Receiver &r : world.receivers)
        r.bootMode = r.name == boot;
    HidSim::SetWorld(world);
    // An empty record writes nothing, and init has already removed the registry file.
    if (!record.isEmpty())
        SetRecord(record);
    QList<DeviceAllInfo> found;
    for (const QString &name : listed)
        found.append(Current(name, true, QString()));
    g_FoundDevices = found;
    g_CurrentDevice.Set(Current("m2", true, "v1.2"));
    Child<QLabel>("label_5")->setText(labels.section('/', 0, 0));
    Child<QLabel>("label_7")->setText(labels.section('/', 1, 1));
    // Count 1 and a reset dialog beforehand, so both the count and the hint come from this check
    // alone.
    SetStageCount(1);
    Dialog()->ResetUi();

    QCOMPARE(page->ChechIsUpDate(), result);
    QCOMPARE(Access().Facts().update.stageCount, stages);
    // The dialog follows the run's answer: its ready look, or the hint.
    QLabel *dialogHint = Dialog()->findChild<QLabel *>("ToolText_2");
    if (hint.isEmpty()) {
        QString ready;
        // The ready text lives in the AutoRepair section, not FormSetting, so it is loaded here
        // rather than through Text.
        LanguageReader(QStringLiteral("AutoRepair"), {{"ReadyUpdate", StoreTarget(&ready)}}).Load(CurrentLanguageIndex());
        QCOMPARE(dialogHint->text(), ready);
    } else {
        QCOMPARE(dialogHint->text(), Text(hint));
    }
}

void TestFirmwareUpdate::flashReports_data()
{
    QTest::addColumn<int>("dongleState");
    QTest::addColumn<int>("mouseState");
    QTest::addColumn<int>("stages");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("progress");  // "value,code" of each SigProgress
    QTest::addColumn<int>("dongleAfter");
    QTest::addColumn<int>("mouseAfter");
    QTest::addColumn<bool>("recordWritten");

    // Builds the three-byte report handed to the callback.
    auto bytes = [](int a, int b, int c) { const char raw[] = {char(a), char(b), char(c)};
        return QByteArray(raw, 3); };
    // With two stages the receiver fills the first half of the bar and the mouse the second.
    // Receiver 40 shows as 20, mouse 0 as 50 and mouse 100 as 100; with one stage, receiver 40
    // stays 40.
    QTest::newRow("receiver progress, two images") << 1 << 0 << 2 << bytes(7, 1, 40) << "20,0" << 1 << 0 << false;
    QTest::newRow("mouse progress 0, two images") << 0 << 1 << 2 << bytes(7, 1, 0) << "50,0" << 0 << 1 << false;
    QTest::newRow("mouse progress 100, two images") << 0 << 1 << 2 << bytes(7, 1, 100) << "100,0" << 0 << 1
                                                    << false;
    QTest::newRow("receiver progress, one image") << 1 << 0 << 1 << bytes(7, 1, 40) << "40,0" << 1 << 0 << false;
    // A finished report carrying 0, 2 or 255 is a failure. It emits code 1 at 0, sets the flashing
    // device's state to 3 and writes the record.
    QTest::newRow("finished 0") << 1 << 0 << 1 << bytes(7, 2, 0) << "0,1" << 3 << 0 << true;
    QTest::newRow("finished 2") << 0 << 1 << 1 << bytes(7, 2, 2) << "0,1" << 0 << 3 << true;
    QTest::newRow("finished 255") << 1 << 0 << 2 << bytes(7, 2, 255) << "0,1" << 3 << 0 << true;
    // A receiver success in a two-stage run emits no progress and moves its state to 2; a mouse
    // success emits code 2.
    QTest::newRow("receiver success, two images") << 1 << 0 << 2 << bytes(7, 2, 1) << "" << 2 << 0 << false;
    QTest::newRow("mouse success") << 0 << 1 << 2 << bytes(7, 2, 1) << "0,2" << 0 << 2 << false;
    // A first byte of 6, or a second byte of 3, leaves the states, progress and record untouched.
    QTest::newRow("not an upgrade report") << 1 << 0 << 1 << bytes(6, 1, 1) << "" << 1 << 0 << false;
    QTest::newRow("unknown kind") << 1 << 0 << 1 << bytes(7, 3, 1) << "" << 1 << 0 << false;
}

void TestFirmwareUpdate::flashReports()
{
    QFETCH(int, dongleState);
    QFETCH(int, mouseState);
    QFETCH(int, stages);
    QFETCH(QByteArray, report);
    QFETCH(QString, progress);
    QFETCH(int, dongleAfter);
    QFETCH(int, mouseAfter);
    QFETCH(bool, recordWritten);

    // 211 is used for a receiver flash and 210 for a mouse flash, and the expected record begins
    // with it.
    const int flashTarget = dongleState == 1 ? 211 : 210;
    // receiverClass 4, mid 2 and g_UpdateCid 18 fill the rest of the record, so a failure must
    // store flashTarget,4,18,2.
    Access().ChangeFacts([&](FirmwareRun::RunFacts &f) {
        f.update.receiverState = dongleState;
        f.update.mouseState = mouseState;
        f.update.stageCount = stages;
        f.update.flashTarget = flashTarget;
        f.update.receiverClass = 4;
        f.update.mid = 2;
        f.update.version = "v1.3";
        f.update.mouseVersionName = "MouseVer182";
    });
    g_UpdateCid = 18;
    // Both found flags are set, so a failure can be seen clearing them.
    g_MouseUpdateFound = true;
    g_ReceiverUpdateFound = true;
    QSignalSpy progressSpy(PostMsg::GetInstance(), &PostMsg::SigProgress);

    // The library reports on a thread of its own.
    const auto *bytes = reinterpret_cast<const unsigned char *>(report.constData());
    // bytes points into report, which lives until the slot ends, and the thread is waited for
    // before then.
    std::unique_ptr<QThread> flashThread(
        QThread::create([bytes, dongleState] { (dongleState == 1 ? DongleUpgradeCallBack : MouseUpgradeCallBack)(bytes); }));
    flashThread->start();
    // A callback that blocks past the guard fails here instead of hanging the run.
    QVERIFY(flashThread->wait(TestSupport::kHangGuardMs));
    // Handles events posted from the flash thread before the labels and facts are compared.
    QCoreApplication::processEvents();

    QStringList seen;
    for (const QVariantList &call : ProgressOf(progressSpy))
        seen << call.at(0).toString() + "," + call.at(1).toString();
    QCOMPARE(seen.join(' '), progress);
    QCOMPARE(Access().Facts().update.receiverState, dongleAfter);
    QCOMPARE(Access().Facts().update.mouseState, mouseAfter);
    QCOMPARE(Record(), recordWritten ? QString("%1,4,18,2").arg(flashTarget) : QString());
    if (recordWritten) {
        QVERIFY(!g_MouseUpdateFound);
        QVERIFY(!g_ReceiverUpdateFound);
    }
    // After a successful stage, v1.3 must be stored under the mouse version name and shown in the
    // matching label.
    if (mouseAfter == kRunSucceeded) {
        QCOMPARE(RegistryStore().Value(RegistryStore::MouseDriveTestKey(), "MouseVer182"), QString("v1.3"));
        QCOMPARE(Mouse(), QString("v1.3"));
    }
    if (dongleAfter == kRunSucceeded)
        QCOMPARE(Receiver(), QString("v1.3"));
}

void TestFirmwareUpdate::updateButton_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("hint");  // the dialog's hint tag; "" the ready look
    QTest::addColumn<bool>("verNew");   // Receive_2 reads VerNewText afterwards

    // In verNew the button already reads VerNew, so the click shows no dialog. In noImages no
    // images are staged, so nothing shows. twoWireless lists two receivers and shows the dialog
    // with the NoUSB hint.
    QTest::newRow("up to date already") << "verNew" << false << "" << true;
    QTest::newRow("check true") << "ready" << true << "" << false;
    QTest::newRow("no image at all") << "noImages" << false << "" << true;
    QTest::newRow("two wireless") << "twoWireless" << true << "NoUSB" << false;
}

void TestFirmwareUpdate::updateButton()
{
    QFETCH(QString, situation);
    QFETCH(bool, shown);
    QFETCH(QString, hint);
    QFETCH(bool, verNew);

    HidSim::SetWorld(CabledPairWorld());
    g_FoundDevices = {Current("m2", true, QString()), Current("r4k", true, QString())};
    if (situation == "twoWireless")
        g_FoundDevices = {Current("r4k", true, QString()), Current("r8k", true, QString())};
    g_CurrentDevice.Set(Current("m2", true, "v1.2"));
    // SetVer(0) reads the versions and SetVer(3) puts the Receive text on the button, so the click
    // starts from that text.
    page->SetVer(0);
    page->SetVer(3);
    if (situation == "verNew")
        page->SetVerText();
    std::unique_ptr<TestSupport::FolderWithoutImages> noImages;
    if (situation == "noImages")
        noImages = std::make_unique<TestSupport::FolderWithoutImages>();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get(), TestSupport::kHangGuardMs));

    page->on_Receive_2_clicked();

    QCOMPARE(Dialog()->isVisible(), shown);
    QCOMPARE(UpdateButton()->text(), verNew ? Text("VerNew") : Text("Receive"));
    if (shown) {
        QVERIFY(Dialog()->isModal());
        const QPoint origin = page->mapToGlobal(QPoint(0, 0));
        // Centred on the page, then shifted 75 px left and 65 px up.
        QCOMPARE(Dialog()->pos(),
                 QPoint(origin.x() + (page->width() - Dialog()->width()) / 2 - 75,
                        origin.y() + (page->height() - Dialog()->height()) / 2 - 65));
        const QString hintText = Dialog()->findChild<QLabel *>("ToolText_2")->text();
        // An empty tag accepts whatever text is shown, so the ready row checks only that the
        // dialog opened.
        QCOMPARE(hintText, hint.isEmpty() ? hintText : Text(hint));
        QCOMPARE(Dialog()->findChild<QToolButton *>("NewHong_2")->isHidden(), false);
    }
    // A check the dialog does not show is no open check.
    QCOMPARE(run->CheckIsOpen(UpdateRun::Kind::Update), shown);
    Dialog()->hide();
}

void TestFirmwareUpdate::OpenReadyDialog()
{
    // Brings the program to where Upgrade can be clicked. The USB callback lists m2 and r4k, the
    // labels read v1.1 and v1.2, a session is active and the dialog is open.
    HidSim::SetWorld(CabledPairWorld());
    // The device page's USB-change callback lists the cable mouse and its receiver.
    g_CurrentDevice.Set(Current("m2", true, "v1.2"));
    // Waits for the library to settle before the USB callback lists what is attached.
    QVERIFY(HidSim::WaitUntilIdle());
    MainUsbChangedCallback();
    QCOMPARE(g_FoundDevices.size(), 2);
    // Sets the mouse version and online flag on the record as it stands after the callback.
    g_CurrentDevice.Update([](DeviceAllInfo &d) { d.FirmwareVersion = "v1.2"; d.Online = true; });
    page->SetVer(0);
    QCOMPARE(Receiver(), QString("v1.1"));
    QCOMPARE(Mouse(), QString("v1.2"));
    g_SessionActive = 1;
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get(), TestSupport::kHangGuardMs));
    page->on_Receive_2_clicked();
    QVERIFY(Dialog()->isVisible());
}

void TestFirmwareUpdate::ClickUpgrade()
{
    QToolButton *upgrade = Dialog()->findChild<QToolButton *>("NewHong_2");
    // Fails here if the dialog does not show Upgrade.
    QVERIFY(upgrade->isVisible());
    QTest::mouseClick(upgrade, Qt::LeftButton);
}

bool TestFirmwareUpdate::WaitForRunEnd(int timeoutMs)
{
    // The run counts as ended only once the busy flag is clear and neither firmware step timer is
    // running.
    return TestSupport::WaitFor(
        [this] {
            return !g_UpdateBusy && !Access().TimerActive(kReceiverFirmware)
                && !Access().TimerActive(kMouseFirmware);
        },
        timeoutMs);
}

void TestFirmwareUpdate::wholeUpdateFromTheDialog()
{
    OpenReadyDialog();
    QSignalSpy progressSpy(PostMsg::GetInstance(), &PostMsg::SigProgress);
    QSignalSpy labelSpy(PostMsg::GetInstance(), &PostMsg::SigLabelText);
    ClickUpgrade();
    // The click switches the dialog to its updating look and turns link watching off for the
    // flash.
    QVERIFY(Dialog()->IsShowingUpdating());
    QVERIFY(!g_LinkWatch);
    // Waits for the mouse stage's timer first, so WaitForRunEnd cannot return before the second
    // stage has started.
    QVERIFY(TestSupport::WaitFor([this] { return Access().TimerActive(kMouseFirmware); }));
    QVERIFY(WaitForRunEnd());
    // Two label signals are expected: index 0 with the receiver's v1.2, then index 1 with the
    // mouse's v1.3.
    QVERIFY(TestSupport::WaitFor([&] { return labelSpy.size() == 2; }));

    // The receiver fills the first half of the bar, the mouse the second.
    QList<int> percents;
    int successes = 0;
    // Only codes 0 (progress) and 2 (success) may appear, with success exactly once. The progress
    // values climb through 50, where the receiver's half ends, to 100.
    for (const QVariantList &call : ProgressOf(progressSpy)) {
        if (call.at(1).toInt() == 0)
            percents << call.at(0).toInt();
        successes += call.at(1).toInt() == 2 ? 1 : 0;
        QVERIFY(call.at(1).toInt() == 0 || call.at(1).toInt() == 2);
    }
    QCOMPARE(successes, 1);
    QVERIFY(percents.contains(50));
    QCOMPARE(percents.last(), 100);
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(labelSpy.at(0), (QVariantList{0, "v1.2"}));
    QCOMPARE(labelSpy.at(1), (QVariantList{1, "v1.3"}));

    const auto slaveVersionCalls = HidSim::CallsOf("UsbFinderC_GetSlaveVersion");
    QVERIFY(!slaveVersionCalls.empty());
    QVERIFY(slaveVersionCalls.back().arguments.contains(QString::fromLatin1(HidSim::PathOf("r4k"))));
    // A whole run stores the mouse version, leaves no failure record and restores link watching.
    // The world then holds 0x0102 for r4k and 0x0103 for m2.
    QCOMPARE(RegistryStore().Value(RegistryStore::MouseDriveTestKey(), "MouseVer182"), QString("v1.3"));
    QCOMPARE(Record(), QString());
    QVERIFY(g_LinkWatch);
    QCOMPARE(VersionOf("r4k"), uint16_t(0x0102));
    QCOMPARE(VersionOf("m2"), uint16_t(0x0103));
    QCOMPARE(Receiver(), QString("v1.2"));
    QCOMPARE(Mouse(), QString("v1.3"));
    QVERIFY(Dialog()->findChild<QToolButton *>("CloseButton")->isEnabled());

    // Closing at 100 % tells the page the firmware is new.
    QTest::mouseClick(Dialog()->findChild<QToolButton *>("CloseButton"), Qt::LeftButton);
    QCOMPARE(UpdateButton()->text(), Text("VerNew"));
}

void TestFirmwareUpdate::failedFlashAndItsRepair()
{
    OpenReadyDialog();
    // The r4k flash is scripted to fail partway, so the mouse stage never starts. There is one
    // UsbUpgrade_Start call, the last progress before code 1 is 15, and the record reads
    // 211,4,18,2.
    QVERIFY(HidSim::ScriptFlashFailure("r4k", 40));
    QSignalSpy progressSpy(PostMsg::GetInstance(), &PostMsg::SigProgress);
    ClickUpgrade();
    QVERIFY(WaitForRunEnd());
    QVERIFY(TestSupport::WaitFor([&] { return !progressSpy.isEmpty() && progressSpy.last().at(1) == 1; }));
    const QList<QVariantList> calls = ProgressOf(progressSpy);
    QCOMPARE(calls.last(), (QVariantList{0, 1}));
    QCOMPARE(calls.at(calls.size() - 2), (QVariantList{15, 0}));
    QCOMPARE(Record(), QString("211,4,18,2"));
    QVERIFY(!Access().Facts().update.mouseUpdating);
    QVERIFY(HidSim::CallsOf("UsbUpgrade_Start").size() == 1);
    // With the staged receiver image, FindBootDevices must count exactly one device, the receiver
    // the failed flash left in boot mode.
    const QByteArray receiverImage = [] {
        QFile file(TestSupport::AppFolder() + "/bin/VOR-M2-4K_v1.2.bin");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    int boot = 0;
    UsbUpgradeC_FindBootDevices(reinterpret_cast<const unsigned char *>(receiverImage.constData()), &boot);
    QCOMPARE(boot, 1);
    Dialog()->hide();

    // The repair path: only the cable mouse is listed now.
    HidSim::ClearCallLog();
    // Only the cable mouse is listed now. With the stored record and r4k in boot mode, the check
    // takes the two-stage receiver repair, as in theCheck's receiver repair row.
    g_FoundDevices = {Current("m2", true, QString())};
    // The mouse's next version report.
    page->SetVer(0);
    QVERIFY(g_MouseUpdateFound);
    QVERIFY(page->ChechIsUpDate());
    QCOMPARE(Access().Facts().update.stageCount, 2);
    // ShowReady and show put the dialog back in its ready look, with Upgrade visible.
    Dialog()->ShowReady();
    Dialog()->show();
    progressSpy.clear();
    ClickUpgrade();
    QVERIFY(WaitForRunEnd());
    QVERIFY(TestSupport::WaitFor([&] { return !progressSpy.isEmpty() && progressSpy.last().at(1) == 2; }));
    // The log was cleared before the repair, so two Start calls mean one per stage. The record is
    // gone afterwards.
    QCOMPARE(HidSim::CallsOf("UsbUpgrade_Start").size(), size_t(2));
    QCOMPARE(Record(), QString());
    QCOMPARE(VersionOf("r4k"), uint16_t(0x0102));
    QCOMPARE(VersionOf("m2"), uint16_t(0x0103));
}

void TestFirmwareUpdate::upgradeAfterTheImagesWent()
{
    OpenReadyDialog();
    // The images disappear after the dialog opened. The run starts on the receiver, finds nothing
    // to flash, reaches its End step and finishes with no UsbUpgrade_Start call, showing VerNew
    // with Close enabled.
    TestSupport::FolderWithoutImages noImages;
    ClickUpgrade();
    QVERIFY(Access().Facts().update.receiverUpdating);
    QVERIFY(TestSupport::WaitFor([this] { return Access().Facts().update.receiverNoUpdate; }));
    QCOMPARE(Access().CurrentStep(), FirmwareRun::Step::End);
    QVERIFY(Access().TimerActive(kReceiverFirmware));
    QVERIFY(WaitForRunEnd());
    QVERIFY(!Dialog()->IsShowingUpdating());
    QCOMPARE(Dialog()->findChild<QLabel *>("ToolText_2")->text(), Text("VerNew"));
    QVERIFY(Dialog()->findChild<QToolButton *>("CloseButton")->isEnabled());
    QVERIFY(g_LinkWatch);
    QCOMPARE(HidSim::CallsOf("UsbUpgrade_Start").size(), size_t(0));
}

void TestFirmwareUpdate::aFlashWithoutDurationStillEnds()
{
    HidSim::World world = CabledPairWorld();
    // OpenReadyDialog sets its own world, so the zero flash time is applied after it and affects
    // only the run's flashes.
    world.timing.flashMs = 0;
    OpenReadyDialog();
    HidSim::SetTiming(world.timing);
    ClickUpgrade();
    QVERIFY(TestSupport::WaitFor([this] { return Access().TimerActive(kMouseFirmware); }));
    QVERIFY(WaitForRunEnd());
    // The label can change after the step timers stop, so it is waited for rather than compared at
    // once.
    QVERIFY(TestSupport::WaitFor([this] { return Mouse() == "v1.3"; }));
    QCOMPARE(VersionOf("m2"), uint16_t(0x0103));
    QVERIFY(Dialog()->findChild<QToolButton *>("CloseButton")->isEnabled());
}

// Two receivers beside the cable mouse: a run the user started marks the
// receiver row; one the program chained says so in the notice, once.
void TestFirmwareUpdate::receiverRunCountingTwoReceivers()
{
    HidSim::SetWorld(CabledPairWorld());
    // The cable mouse and two receivers are listed together.
    g_FoundDevices = {Current("m2", true, QString()), Current("r4k", true, QString()), Current("r8k", true, QString())};
    g_CurrentDevice.Set(Current("m2", true, "v1.2"));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get(), TestSupport::kHangGuardMs));

    page->on_Receive_clicked();
    QVERIFY(WaitForRunEnd());
    QVERIFY(!Child("toolButton_2")->isHidden());
    QVERIFY(!page->FirmwareNotice()->isVisible());

    g_ReceiverUpdateFound = true;
    // The mouse state says nothing was flashed, so SlotContinue(0) chains a receiver run without
    // the user starting one.
    Access().ChangeFacts([](FirmwareRun::RunFacts &f) { f.update.mouseState = kRunNothingToFlash; });
    page->SlotContinue(0);
    QVERIFY(Access().Facts().update.receiverUpdating);
    QVERIFY(WaitForRunEnd());
    QVERIFY(page->FirmwareNotice()->isVisible());
    // The chained run's notice carries the SameDevice text.
    QCOMPARE(page->FirmwareNotice()->findChild<QLabel *>("label")->text(), Text("SameDevice"));
    page->FirmwareNotice()->hide();
    // A run moves on its step timers' ticks (both stopped once it ended) and
    // on what the library reports; once the library is idle, every report
    // and USB change is in.
    QVERIFY(HidSim::WaitUntilIdle());
    // Once the library is idle, the receiver run and its timer have stopped and the hidden notice
    // stays hidden. No flash was started by either run.
    QVERIFY(!Access().Facts().update.receiverUpdating);
    QVERIFY(!Access().TimerActive(kReceiverFirmware));
    QVERIFY(!page->FirmwareNotice()->isVisible());
    QCOMPARE(HidSim::CallsOf("UsbUpgrade_Start").size(), size_t(0));
}

VOGM_TEST_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
