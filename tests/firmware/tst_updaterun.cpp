// The firmware run on its own, against the simulated world and the staged
// images (receivers v1.2, mice v1.3): for each check, update, repair and the
// Space key's repair, the states its Changed announced, in order: the stages
// with their outcomes, the records of a failed update it wrote, and where it
// ended (versions flashed, the bar, the flashes started).

#include "configini.h"
#include "discovery.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "receiverclass.h"
#include "registrystore.h"
#include "coretestsupport.h"
#include "updatefailinfo.h"
#include "updaterun.h"
#include "updaterunaccess.h"
#include "worldfixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// Both enumerations are given this vendor ID, so the scans below list only the simulator's devices
// that use it.
const QString kVid = QStringLiteral("0xFF5C");

// The 4 kHz receiver r4k (v1.1) and its mouse m2 (v1.2) on its cable too, alone.
const QStringList kPair{"unplug r8k", "cable m1 off", "cable m2 on"};
// The receiver left in boot mode by a failed flash, its mouse on its cable.
const QStringList kReceiverInBoot{"boot r4k on", "unplug r8k", "cable m1 off", "cable m2 on"};
// The mouse left in boot mode on its cable, its receiver listed.
const QStringList kMouseInBoot{"unplug r8k", "cable m1 off", "cable m2 on", "boot m2 on"};

// Turns a stage into the first word of the "Stage Outcome" strings that the rows expect. "?" is
// returned only for a value outside the switch.
const char *StageName(UpdateRun::Stage stage)
{
    switch (stage) {
    case UpdateRun::Stage::Idle: return "Idle";
    case UpdateRun::Stage::CheckOpen: return "CheckOpen";
    case UpdateRun::Stage::Ready: return "Ready";
    case UpdateRun::Stage::Flashing: return "Flashing";
    case UpdateRun::Stage::Succeeded: return "Succeeded";
    case UpdateRun::Stage::Failed: return "Failed";
    }
    return "?";
}

// The names follow the enum spelling exactly, "NoRecieve" included, because the expected strings
// in the rows are compared against them.
const char *OutcomeName(UpdateRun::Outcome outcome)
{
    using O = UpdateRun::Outcome;
    switch (outcome) {
    case O::None: return "None";
    case O::Ready: return "Ready";
    case O::UnusableRecord: return "UnusableRecord";
    case O::NoDevice: return "NoDevice";
    case O::MultiMouse: return "MultiMouse";
    case O::MultiDongle: return "MultiDongle";
    case O::NoUSB: return "NoUSB";
    case O::NoRecieve: return "NoRecieve";
    case O::FileError: return "FileError";
    case O::SameDevice: return "SameDevice";
    case O::Error: return "Error";
    case O::NothingNewer: return "NothingNewer";
    case O::WiredMode: return "WiredMode";
    case O::Failed: return "Failed";
    case O::FailedHalfWay: return "FailedHalfWay";
    case O::Succeeded: return "Succeeded";
    }
    return "?";
}

// The device list's scan, as its USB-change callback makes it.
void ScanTheList()
{
    // The simulator must be idle before the scan, so that the world commands applied just before
    // (unplug, cable, boot, version) are what the enumeration sees.
    QVERIFY(HidSim::WaitUntilIdle());
    ConfigIni *config = ConfigIni::GetInstance();
    const auto list = [config](const char *key) { return config->ValueList("Option", key); };
    // The four receiver PID lists are taken from the config's Option section before enumerating.
    // This way each receiver is given a class the same way the program's own callback would give
    // it.
    ReceiverClass::SetPidLists(list("Wireless_PID"), list("Wireless2_PID"), list("Wireless4_PID"),
                               list("Wireless8_PID"));
    // Both the page list and its copy are emptied, so the enumeration builds them from the current
    // world alone.
    g_PageDevices.clear();
    g_PageDevicesCopy.clear();
    EnumeratePageDevices(kVid, ConfiguredProductIds());
}

// The device chosen on the device list, as the program holds it after its
// version reports, and the device page's scan made for it.
void Choose(const QString &device)
{
    // The current device is reset before the first enumeration, so that pass runs with no device
    // chosen.
    g_CurrentDevice.Set(DeviceAllInfo());
    g_FoundDevices.clear();
    EnumerateMainDevices(kVid, ConfiguredProductIds());
    const QString path = QString::fromLatin1(HidSim::PathOf(device));
    DeviceAllInfo chosen;
    // If several entries shared the path the last one would win. The simulator's path for the
    // named device picks out the one entry to choose.
    for (const DeviceAllInfo &entry : g_FoundDevices.Get()) {
        if (entry.Path == path)
            chosen = entry;
    }
    // A name missing from the world fails the row here, instead of letting it go on with an empty
    // device.
    QVERIFY2(!chosen.Path.isEmpty(), qPrintable(device + " is not found"));
    IdentifyMainDevice(chosen, HidSim::PathOf(device).constData());
    chosen.Online = true;
    // Only mice are searched for a version. Choosing a receiver such as "r4k" keeps the firmware
    // version the enumeration gave its entry.
    for (const HidSim::Mouse &m : HidSim::CurrentWorld().mice) {
        if (m.name == device)
            chosen.FirmwareVersion = VersionText(m.version);
    }
    g_CurrentDevice.Set(chosen);
    // The second enumeration runs with the chosen device set, as the device page's scan does once
    // a device has been picked.
    g_FoundDevices.clear();
    EnumerateMainDevices(kVid, ConfiguredProductIds());
}

}  // namespace

class TestUpdateRun : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statesOfARun_data();
    void statesOfARun();
    void aLaterChangeIsNotTakenBack();

private:
    void AddTwins(QStringList *world);
    void Do(const QString &step);

    // The run under test is created fresh in each row and destroyed in cleanup, after the
    // simulator is idle.
    std::unique_ptr<UpdateRun> run;
};

void TestUpdateRun::init()
{
    // Each row starts from the fast default world, an empty call log, no registry file, link watch
    // at 1 and neither update flag set. statesOfARun checks at the end that link watch is back to
    // 1.
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    HidSim::ClearCallLog();
    QFile::remove(RegistryStore::DefaultFilePath());
    g_LinkWatch = 1;
    g_MouseUpdateFound = false;
    g_ReceiverUpdateFound = false;
}

void TestUpdateRun::cleanup()
{
    // The simulator is made idle before the run is destroyed. The global lists and the current
    // device are then emptied so the next row's scans start from nothing.
    HidSim::WaitUntilIdle();
    run.reset();
    g_FoundDevices.clear();
    g_PageDevices.clear();
    g_PageDevicesCopy.clear();
    g_CurrentDevice.Set(DeviceAllInfo());
}

void TestUpdateRun::AddTwins(QStringList *world)
{
    // Twin commands are carried out here as edits to the world, because ApplyCommand later
    // receives only the other commands. The twin commands are erased from the list at the end.
    HidSim::World twinned = HidSim::CurrentWorld();
    // Each "twin r4k" command copies the first receiver, which must be r4k. The copy is named
    // "r4k-2", has no paired mouse and gets its own address, and it is in boot mode unless the
    // command ends in " up".
    for (const QString &command : world->filter(QRegularExpression("^twin r4k"))) {
        HidSim::Receiver twin = twinned.receivers.front();
        QCOMPARE(twin.name, QString("r4k"));
        twin.name = "r4k-2";
        twin.mouse.clear();
        twin.address = {0x3A, 0x51, 0x08};
        twin.bootMode = !command.endsWith(" up");
        twinned.receivers.push_back(twin);
    }
    // "twin m2" adds a single copy of m2 named "m2-2", on its cable and with its own address. The
    // break stops the loop after the first m2.
    if (world->contains("twin m2")) {
        for (const HidSim::Mouse &mouse : twinned.mice) {
            if (mouse.name != "m2")
                continue;
            HidSim::Mouse twin = mouse;
            twin.name = "m2-2";
            twin.cable = true;
            twin.address = {0x3A, 0x51, 0x09};
            twinned.mice.push_back(twin);
            break;
        }
    }
    // The edited world is set once, after both kinds of twins have been added to the copy.
    HidSim::SetWorld(twinned);
    world->erase(std::remove_if(world->begin(), world->end(), [](const QString &c) { return c.startsWith("twin "); }),
                 world->end());
}

// One step of a row: "check update", "check repair", "start update" (what the
// check offered), "update 211" / "update 210" (a starter of the settings
// page), "start repair", "key" (the Space key's receiver repair of model 2),
// "newer mouse" (the version display found a newer mouse image).
void TestUpdateRun::Do(const QString &step)
{
    // Each step is one call on the run or one flag. An unknown step fails the row, so a misspelt
    // step cannot pass without notice.
    if (step == "check update")
        run->Check(UpdateRun::Kind::Update);
    else if (step == "check repair")
        run->Check(UpdateRun::Kind::Repair);
    else if (step == "start update")
        run->StartUpdate(UpdateRun::kOfferedTargets);
    else if (step.startsWith("update "))
        run->StartUpdate(step.mid(7).toInt());
    else if (step == "start repair")
        run->StartRepair();
    else if (step == "key")
        run->StartRepairFromKey(4, ConfigIni::DriveGroup(1), 18, 2);
    else if (step == "newer mouse")
        g_MouseUpdateFound = true;
    else
        QFAIL(qPrintable("no such step: " + step));
}

void TestUpdateRun::statesOfARun_data()
{
    // Commands on the default world; twins of model 2 come first: "twin r4k"
    // a second receiver waiting in boot mode, "twin r4k up" one plugged in,
    // "twin m2" a second mouse on its cable.
    QTest::addColumn<QStringList>("world");
    QTest::addColumn<QString>("fail");        // "device percent": a flash that fails there
    QTest::addColumn<bool>("images");         // the staged images are there
    QTest::addColumn<QString>("record");      // before the run
    QTest::addColumn<QString>("current");     // the device chosen on the device page
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("stages");  // "Stage Outcome", each change of them
    QTest::addColumn<QStringList>("records"); // the record, each change of it
    QTest::addColumn<QString>("versions");    // flashed: "receiver/mouse"
    QTest::addColumn<int>("progress");        // the bar at the end
    QTest::addColumn<int>("flashes");         // UsbUpgrade_Start calls

    // These are the two complete records of model 2, target 211 for the receiver and 210 for the
    // mouse, each with class 4, cid 18 and mid 2.
    const QString r211 = "211,4,18,2";
    const QString r210 = "210,4,18,2";
    // ran is the stage sequence of a run started directly with no check before it. readyRan and
    // readyFailed put the check's "Ready Ready" in front.
    const QStringList ran{"Flashing None", "Succeeded Succeeded"};
    const QStringList readyRan{"Ready Ready", "Flashing None", "Succeeded Succeeded"};
    const QStringList readyFailed{"Ready Ready", "Flashing None", "Failed Failed"};

    // ---- updates of the chosen device ----
    QTest::newRow("update: receiver, then mouse")
        << kPair << "" << true << "" << "m2" << QStringList{"check update", "start update"} << readyRan
        << QStringList{"", r211, r210, ""} << "v1.2/v1.3" << 100 << 2;
    // With the mouse already at v1.3 only the receiver is flashed. That means one
    // UsbUpgrade_Start, and the 211 record is written and then removed.
    QTest::newRow("update: the receiver alone")
        << (kPair + QStringList{"version m2 0x0103"}) << "" << true << "" << "m2" << QStringList{"update 211"}
        << ran << QStringList{"", r211, ""} << "v1.2/" << 100 << 1;
    // A run of its own knows no receiver class: the record names none.
    QTest::newRow("update: the mouse alone") << kPair << "" << true << "" << "m2" << QStringList{"update 210"} << ran
                                             << QStringList{"", "210,0,18,2", ""} << "/v1.3" << 100 << 1;
    // The receiver's flash fails at 40 percent, which leaves the bar at 15 and the 211 record
    // stored. The mouse flash never starts, so only one flash is counted.
    QTest::newRow("update: the receiver's flash fails")
        << kPair << "r4k 40" << true << "" << "m2" << QStringList{"check update", "start update"} << readyFailed
        << QStringList{"", r211} << "/" << 15 << 1;
    // The receiver takes v1.2 and the mouse then fails. The record has moved on to 210, the bar
    // stops at 65, and two flashes were started.
    QTest::newRow("update: the mouse's flash fails")
        << kPair << "m2 40" << true << "" << "m2" << QStringList{"check update", "start update"} << readyFailed
        << QStringList{"", r211, r210} << "v1.2/" << 65 << 2;
    // When both devices already have the staged versions, the check ends at NothingNewer and no
    // record is ever written.
    QTest::newRow("update: nothing newer") << (kPair + QStringList{"version r4k 0x0102", "version m2 0x0103"})
                                           << "" << true << "" << "m2" << QStringList{"check update"}
                                           << QStringList{"CheckOpen NothingNewer"} << QStringList{""} << "/" << 0
                                           << 0;
    QTest::newRow("update check: two receivers") << QStringList{"cable m1 off"} << "" << true << "" << "r4k"
                                                 << QStringList{"check update"} << QStringList{"CheckOpen NoUSB"}
                                                 << QStringList{""} << "/" << 0 << 0;
    QTest::newRow("update check: two models") << QStringList{"unplug r8k"} << "" << true << "" << "m1"
                                              << QStringList{"check update"} << QStringList{"CheckOpen NoRecieve"}
                                              << QStringList{""} << "/" << 0 << 0;
    QTest::newRow("update check: two cable mice and two receivers")
        << (QStringList{"twin r4k up", "twin m2"} + kPair) << "" << true << "" << "m2"
        << QStringList{"check update"} << QStringList{"CheckOpen MultiMouse"} << QStringList{""} << "/" << 0 << 0;
    QTest::newRow("update check: the mouse and two receivers")
        << (QStringList{"twin r4k up"} + kPair) << "" << true << "" << "m2" << QStringList{"check update"}
        << QStringList{"CheckOpen MultiDongle"} << QStringList{""} << "/" << 0 << 0;
    QTest::newRow("update check: one receiver, no record")
        << QStringList{"unplug r8k", "cable m1 off"} << "" << true << "" << "r4k" << QStringList{"check update"}
        << QStringList{"CheckOpen NoUSB"} << QStringList{""} << "/" << 0 << 0;
    // The twin waits in boot mode next to r4k, which is also in boot mode. With two receivers in
    // boot mode the check answers SameDevice and leaves the r211 record alone.
    QTest::newRow("update check: the receiver waits in boot mode twice")
        << (QStringList{"twin r4k"} + kReceiverInBoot) << "" << true << r211 << "m2" << QStringList{"check update"}
        << QStringList{"CheckOpen SameDevice"} << QStringList{r211} << "/" << 0 << 0;
    // With r4k unplugged no receiver is listed or in boot mode. The update check answers NoDevice
    // and the record stays as stored.
    QTest::newRow("update check: the mouse alone, nothing in boot mode")
        << QStringList{"unplug r4k", "unplug r8k", "cable m1 off", "cable m2 on"} << "" << true << r211 << "m2"
        << QStringList{"check update"} << QStringList{"CheckOpen NoDevice"} << QStringList{r211} << "/" << 0 << 0;
    // The repair path of the update: the mouse on its cable, its receiver in
    // boot mode; the version display found the newer mouse image.
    QTest::newRow("update: the receiver in boot mode, then the mouse")
        << kReceiverInBoot << "" << true << r211 << "m2" << QStringList{"newer mouse", "check update", "start update"}
        << readyRan << QStringList{r211, r210, ""} << "v1.2/v1.3" << 100 << 2;

    // ---- repairs from the device list ----
    QTest::newRow("repair from a receiver record") << kReceiverInBoot << "" << true << r211 << ""
                                                   << QStringList{"check repair", "start repair"} << readyRan
                                                   << QStringList{r211, r210, ""} << "v1.2/v1.3" << 100 << 2;
    // From a mouse record both images are flashed, but the record stays 210 through the receiver's
    // flash and is removed after the mouse's. So the records show only r210 followed by none.
    QTest::newRow("repair from a mouse record") << kMouseInBoot << "" << true << r210 << ""
                                                << QStringList{"check repair", "start repair"} << readyRan
                                                << QStringList{r210, ""} << "v1.2/v1.3" << 100 << 2;
    QTest::newRow("repair: the receiver's flash fails") << kReceiverInBoot << "r4k 40" << true << r211 << ""
                                                        << QStringList{"check repair", "start repair"} << readyFailed
                                                        << QStringList{r211} << "/" << 15 << 1;
    QTest::newRow("repair: the mouse's flash fails") << kReceiverInBoot << "m2 40" << true << r211 << ""
                                                     << QStringList{"check repair", "start repair"} << readyFailed
                                                     << QStringList{r211, r210} << "v1.2/" << 65 << 2;
    // A three-field record is unusable, so the check stops at UnusableRecord. The "start repair"
    // after it starts no flash and leaves the stored text as it was.
    QTest::newRow("repair check: an unusable record") << kReceiverInBoot << "" << true << "211,4,18" << ""
                                                      << QStringList{"check repair", "start repair"}
                                                      << QStringList{"CheckOpen UnusableRecord"}
                                                      << QStringList{"211,4,18"} << "/" << 0 << 0;
    QTest::newRow("repair check: nothing listed") << QStringList{"unplug r4k", "unplug r8k", "cable m1 off"} << ""
                                                  << true << r211 << "" << QStringList{"check repair"}
                                                  << QStringList{"CheckOpen NoDevice"} << QStringList{r211} << "/"
                                                  << 0 << 0;
    QTest::newRow("repair check: two cable mice") << QStringList{"cable m2 on"} << "" << true << r211 << ""
                                                  << QStringList{"check repair"} << QStringList{"CheckOpen MultiMouse"}
                                                  << QStringList{r211} << "/" << 0 << 0;
    QTest::newRow("repair check: two receivers") << QStringList{} << "" << true << r211 << ""
                                                 << QStringList{"check repair"}
                                                 << QStringList{"CheckOpen MultiDongle"} << QStringList{r211} << "/"
                                                 << 0 << 0;
    QTest::newRow("repair check: no cable mouse") << QStringList{"unplug r8k", "cable m1 off"} << "" << true << r211
                                                  << "" << QStringList{"check repair"}
                                                  << QStringList{"CheckOpen NoUSB"} << QStringList{r211} << "/" << 0
                                                  << 0;
    QTest::newRow("repair check: no receiver")
        << QStringList{"unplug r4k", "unplug r8k", "cable m1 off", "cable m2 on", "boot m2 on"} << "" << true << r210
        << "" << QStringList{"check repair"} << QStringList{"CheckOpen NoRecieve"} << QStringList{r210} << "/" << 0
        << 0;
    // With the images held away, the check answers FileError before any flash and the record is
    // kept.
    QTest::newRow("repair check: no images") << kReceiverInBoot << "" << false << r211 << ""
                                             << QStringList{"check repair", "start repair"}
                                             << QStringList{"CheckOpen FileError"} << QStringList{r211} << "/" << 0
                                             << 0;
    QTest::newRow("repair check: the receiver waits in boot mode twice")
        << (QStringList{"twin r4k"} + kReceiverInBoot) << "" << true << r211 << "" << QStringList{"check repair"}
        << QStringList{"CheckOpen SameDevice"} << QStringList{r211} << "/" << 0 << 0;
    QTest::newRow("repair check: nothing to take the image")
        << QStringList{"unplug r4k", "unplug r8k", "cable m1 off", "cable m2 on"} << "" << true << r211 << ""
        << QStringList{"check repair"} << QStringList{"CheckOpen NoDevice"} << QStringList{r211} << "/" << 0 << 0;

    // ---- the Space key's repair of an older receiver ----
    const QStringList keyWorld{"unplug r8k", "cable m1 off", "version m2 0x0103"};
    // The mouse is already at v1.3, so the key's repair flashes the receiver alone. It writes 211
    // and removes it after that one flash.
    QTest::newRow("key repair") << keyWorld << "" << true << "" << "" << QStringList{"key"} << ran
                                << QStringList{"", r211, ""} << "v1.2/" << 100 << 1;
    // When the key's single flash fails at 40 percent, the bar ends at 30. That is not the 15 of
    // the same failure in a two-flash run, and the 211 record stays.
    QTest::newRow("key repair: the flash fails") << keyWorld << "r4k 40" << true << "" << "" << QStringList{"key"}
                                                 << QStringList{"Flashing None", "Failed Failed"}
                                                 << QStringList{"", r211} << "/" << 30 << 1;
    // Without an image the key's repair goes straight to "Failed FileError", with no Flashing
    // stage and no flash.
    QTest::newRow("key repair: no image") << keyWorld << "" << false << "" << "" << QStringList{"key"}
                                          << QStringList{"Failed FileError"} << QStringList{""} << "/" << 0 << 0;
}

void TestUpdateRun::statesOfARun()
{
    QFETCH(QStringList, world);
    QFETCH(QString, fail);
    QFETCH(bool, images);
    QFETCH(QString, record);
    QFETCH(QString, current);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stages);
    QFETCH(QStringList, records);
    QFETCH(QString, versions);
    QFETCH(int, progress);
    QFETCH(int, flashes);

    // Twins come first so they are copies of the default world's devices, made before the other
    // commands unplug or change them.
    AddTwins(&world);
    for (const QString &command : world)
        QVERIFY2(HidSim::ApplyCommand(command), qPrintable(command));
    // The fail text is split on the space. The first part names the device whose flash fails and
    // the second gives the percent at which it fails.
    if (!fail.isEmpty())
        QVERIFY(HidSim::ScriptFlashFailure(fail.section(' ', 0, 0), fail.section(' ', 1, 1).toInt()));
    // The guard sits in a local that lives until the row ends, through the scans, the steps and
    // the waiting.
    std::unique_ptr<TestSupport::FolderWithoutImages> noImages;
    if (!images)
        noImages = std::make_unique<TestSupport::FolderWithoutImages>();
    // The record is stored before the scan and before the run is made, as if an earlier run had
    // left it.
    if (!record.isEmpty())
        QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo", record));
    ScanTheList();
    if (!current.isEmpty())
        Choose(current);
    // The call log is cleared after the scans, so the UsbUpgrade_Start calls counted at the end
    // are only the ones the run made.
    HidSim::ClearCallLog();
    run = std::make_unique<UpdateRun>();
    QStringList seenStages;
    // The records list starts with the record the new run reports before any step. That is why
    // each row's records begin with the stored text.
    QStringList seenRecords{run->CurrentState().record};
    QList<int> bar;
    connect(run.get(), &UpdateRun::Changed, this, [&](const UpdateRun::State &state) {
        const QString stage = QString("%1 %2").arg(StageName(state.stage), OutcomeName(state.outcome));
        // Repeats of the last entry are dropped, so each "Stage Outcome" and each record shows up
        // once per change. Progress-only announcements add nothing to either list.
        if (seenStages.isEmpty() || seenStages.last() != stage)
            seenStages << stage;
        if (seenRecords.last() != state.record)
            seenRecords << state.record;
        // Progress is collected only while Flashing, for the later check that the bar never moves
        // backwards.
        if (state.stage == UpdateRun::Stage::Flashing)
            bar << state.progress;
    });

    for (const QString &step : steps)
        Do(step);
    // The row is over once the run has left Flashing and neither target's timer, 211 or 210, is
    // still active.
    const auto ended = [this] {
        const UpdateRun::Stage stage = run->CurrentState().stage;
        const UpdateRunTestAccess access(*run);
        return stage != UpdateRun::Stage::Flashing && !access.TimerActive(211) && !access.TimerActive(210);
    };
    QVERIFY(TestSupport::WaitFor(ended));
    // After waiting, the simulator is made idle and posted events are delivered, so changes queued
    // from the flash thread reach the lambda before the lists are compared.
    QVERIFY(HidSim::WaitUntilIdle());
    QCoreApplication::sendPostedEvents();

    QCOMPARE(seenStages, stages);
    QCOMPARE(seenRecords, records);
    // The record the run reports at the end must be the text actually stored in the registry.
    QCOMPARE(run->CurrentState().record, UpdateFailInfo::StoredText());
    const UpdateRun::State &end = run->CurrentState();
    QCOMPARE(end.receiverVersion + "/" + end.mouseVersion, versions);
    QCOMPARE(end.progress, progress);
    QVERIFY2(std::is_sorted(bar.begin(), bar.end()), "the bar never goes back");
    QCOMPARE(int(HidSim::CallsOf("UsbUpgrade_Start").size()), flashes);
    // Every row, failed or not, must end with both busy flags cleared and link watch back at 1.
    QVERIFY(!g_UpdateBusy && !g_RepairRunning);
    QCOMPARE(int(g_LinkWatch), 1);
}

// The flash thread's changes reach the views on the run's thread later than
// they were made; one that a change made there since has announced with it
// is not announced again, so the views never see the run go back.
void TestUpdateRun::aLaterChangeIsNotTakenBack()
{
    run = std::make_unique<UpdateRun>();
    UpdateRunTestAccess access(*run);
    UpdateRun::State repairing;
    repairing.kind = UpdateRun::Kind::Repair;
    repairing.stage = UpdateRun::Stage::Flashing;
    // The run is put straight into a repair's Flashing state, so the callback's progress report
    // applies without a real flash.
    access.SetState(repairing);
    QList<UpdateRun::State> announced;
    connect(run.get(), &UpdateRun::Changed, this, [&announced](const UpdateRun::State &state) { announced << state; });

    // The receiver image at 40 %, reported on the library's thread.
    const unsigned char progress[] = {7, 1, 40};
    // The callback runs on a thread of its own, which is waited for. Its change is posted to the
    // run's thread but has not been delivered yet.
    std::unique_ptr<QThread> flashThread(QThread::create([&progress] { RepairUpgradeCallBack(progress); }));
    flashThread->start();
    QVERIFY(flashThread->wait(TestSupport::kHangGuardMs));
    // This change is made on the run's thread before delivery. It announces a state that already
    // includes the 40 percent from the flash thread.
    access.ChangeFacts([](FirmwareRun::RunFacts &f) { f.receiverVersion = "v1.2"; });
    // Delivering the posted change now brings no second announcement. Exactly one came, carrying
    // both 40 and v1.2, and it equals the current state.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.last().progress, 40);
    QCOMPARE(announced.last().receiverVersion, QString("v1.2"));
    QCOMPARE(run->CurrentState(), announced.last());
}

VOGM_TEST_MAIN(TestUpdateRun)
#include "tst_updaterun.moc"
