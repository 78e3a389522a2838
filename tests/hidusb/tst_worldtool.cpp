// The vogm-world tool as a process: a bad command, device, profile or value
// is refused before anything is sent; help is asked for; with no program
// running a command either changes what the next start finds or is refused,
// also after a program was killed; a running program gets the commands of its
// own world and names each in its result.
//
// The library of this process starts only in the last two cases, so the
// cases before them run the tool with no program on the control folder.

#include "coretestsupport.h"
#include "hidusb_control.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace HidSim;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts a program of the library on the control folder; true once its
// library runs (it names its world then).
bool StartProgram(QProcess *program, const QString &controlFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VOGM_WORLD_DIR", controlFolder);
    program->setProcessEnvironment(environment);
    program->start(QStringLiteral(INBOX_LISTENER), QStringList());
    return TestSupport::WaitFor([&] { return QFile::exists(controlFolder + "/running-world.json"); });
}

ToolRun RunTool(const QStringList &arguments, const QString &controlFolder = QString())
{
    QProcess tool;
    if (!controlFolder.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VOGM_WORLD_DIR", controlFolder);
        tool.setProcessEnvironment(environment);
    }
    tool.start(TestSupport::AppFolder() + "/vogm-world", arguments);
    ToolRun run;
    if (!tool.waitForFinished(TestSupport::kHangGuardMs) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

QStringList InboxFiles(const QString &controlFolder)
{
    return QDir(controlFolder + "/inbox").entryList(QDir::Files);
}

QByteArray FileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestWorldTool : public QObject
{
    Q_OBJECT
private slots:
    void helpIsAskedFor_data();
    void helpIsAskedFor();
    void badCommandsAreRefusedBeforeSending_data();
    void badCommandsAreRefusedBeforeSending();
    void aKilledProgramIsNotTakenForARunningOne();
    void aStateFileThatIsNoFileIsNotWaitedFor();
    void aLinkInPlaceOfTheStateFileIsNotWrittenThrough();
    void keptCommandsReachTheNextStart();
    void aRunningProgramTakesTheCommandsOfItsWorld();
};

void TestWorldTool::helpIsAskedFor_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("help") << QStringList{"help"} << 0;
    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("-h") << QStringList{"-h"} << 0;
    QTest::newRow("nothing") << QStringList{} << 2;
}

// Asked for, the usage goes to standard output; without any words it is an
// error and goes to standard error.
void TestWorldTool::helpIsAskedFor()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const ToolRun run = RunTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QString usage = exitCode == 0 ? run.out : run.err;
    QVERIFY2(usage.contains("usage: vogm-world") && usage.contains("failwrite MOUSE [N]"), qPrintable(usage));
    QCOMPARE((exitCode == 0 ? run.err : run.out), QString());
}

void TestWorldTool::badCommandsAreRefusedBeforeSending_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("unknown command") << QStringList{"bogus"} << "unknown command \"bogus\"";
    QTest::newRow("unknown receiver") << QStringList{"unplug", "r9"} << "no receiver is named \"r9\" (receivers: r4k, r8k)";
    QTest::newRow("a mouse for a receiver") << QStringList{"unplug", "m2"} << "\"m2\" is a mouse, not a receiver";
    QTest::newRow("unknown device") << QStringList{"boot", "x1", "on"} << "no device is named \"x1\"";
    QTest::newRow("not on or off") << QStringList{"power", "m2", "maybe"} << "\"maybe\" is not on or off";
    QTest::newRow("value out of range") << QStringList{"battery", "m2", "101"}
                                        << "LEVEL \"101\" is not a number from 0 to 100";
    QTest::newRow("value missing") << QStringList{"power", "m2"} << "on|off is missing; usage: power MOUSE on|off";
    QTest::newRow("a word too many") << QStringList{"power", "m2", "on", "now"} << "\"now\" is one word too many";
    QTest::newRow("unknown duration") << QStringList{"timing", "fastMs", "3"} << "no duration is named \"fastMs\"";
    QTest::newRow("unknown device shown") << QStringList{"show", "m9"} << "no device is named \"m9\"";
    QTest::newRow("unknown profile") << QStringList{"show", "m2", "4"} << "no profile \"4\": profiles are 0 to 3";
    QTest::newRow("no result yet") << QStringList{"result"} << "no result yet";
    QTest::newRow("a word after result") << QStringList{"result", "m2"} << "result takes no words after it";
    // Right, but lost at the next start: refused with the reason.
    QTest::newRow("a plug is not kept") << QStringList{"unplug", "r4k"}
                                        << "no program is running, and \"unplug r4k\" is not kept for the next start";
    QTest::newRow("a fault is not kept") << QStringList{"failwrite", "m2", "3"}
                                         << "a fault is armed only in a running program";
}

// One line on standard error naming what is wrong and where help is, a
// non-zero exit, and nothing sent or saved.
void TestWorldTool::badCommandsAreRefusedBeforeSending()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const ToolRun run = RunTool(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("vogm-world: ") && run.err.contains(complaint), qPrintable(run.err));
    QVERIFY2(run.err.endsWith("; see vogm-world help\n") && run.err.count('\n') == 1, qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(InboxFiles(ControlFolder()), QStringList());
    QVERIFY(!QFile::exists(WorldStateFile()));
}

// A program killed with kill -9 leaves its lock file behind, but not its
// lock: the next command is judged as with no program running.
void TestWorldTool::aKilledProgramIsNotTakenForARunningOne()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QProcess program;
    QVERIFY(StartProgram(&program, folder));

    ToolRun run = RunTool({"unplug", "r4k"}, folder);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith("sent to the running program: unplug r4k"), qPrintable(run.out));
    QVERIFY(TestSupport::WaitFor([&] { return FileText(folder + "/last-result.txt") == "ok: unplug r4k\n"; }));

    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
    QVERIFY(QFile::exists(folder + "/program.lock"));
    run = RunTool({"unplug", "r4k"}, folder);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no program is running"), qPrintable(run.err));
    QCOMPARE(InboxFiles(folder), QStringList());
}

// A FIFO in place of the state file holds neither the tool nor a starting
// library: the tool says the saved state is not used and shows the factory
// state; the library starts and names its world.
void TestWorldTool::aStateFileThatIsNoFileIsNotWaitedFor()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/world-state.json").constData(), 0600), 0);
    const ToolRun run = RunTool({"show", "r4k"}, folder);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith("note: saved state not used: ") && run.out.contains("not a regular file"),
             qPrintable(run.out));
    QVERIFY2(run.out.contains("receiver r4k: link type 1, VOR-M2-4K, firmware 0x0101, boot mode off"), qPrintable(run.out));

    QProcess program;
    QVERIFY(StartProgram(&program, folder));
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
}

// Saving through a link would replace whatever it points to (a device node
// when run as root): the kept command is refused and the link's target stays.
void TestWorldTool::aLinkInPlaceOfTheStateFileIsNotWrittenThrough()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QVERIFY(QDir().mkpath(folder));
    const QString target = dir.filePath("elsewhere.txt");
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not the world's");
    }
    QVERIFY(QFile::link(target, folder + "/world-state.json"));
    const ToolRun run = RunTool({"boot", "r4k", "on"}, folder);
    QVERIFY2(run.exitCode != 0, qPrintable(run.out));
    QVERIFY2(run.err.contains("a symbolic link, not written through"), qPrintable(run.err));
    QVERIFY(QFileInfo(folder + "/world-state.json").isSymLink());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not the world's"));
}

// With no program running, a command that changes what the devices keep
// changes the saved world, and the library's next start finds it.
void TestWorldTool::keptCommandsReachTheNextStart()
{
    ToolRun run = RunTool({"boot", "r4k", "on"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("receiver r4k: link type 1, VOR-M2-4K, firmware 0x0101, boot mode on"), qPrintable(run.out));
    run = RunTool({"version", "m2", "0x0105"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("mouse m2: model 2, VOM-M2, firmware 0x0105"), qPrintable(run.out));
    run = RunTool({"led", "r4k", "3"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(", long range off, LED mode 3"), qPrintable(run.out));
    QCOMPARE(InboxFiles(ControlFolder()), QStringList());

    // The first call starts this process's library: the next start.
    const World world = CurrentWorld();
    QVERIFY(world.receivers[0].bootMode);
    QCOMPARE(world.receivers[0].name, QString("r4k"));
    QCOMPARE(world.mice[1].name, QString("m2"));
    QCOMPARE(world.mice[1].version, uint16_t(0x0105));
    QCOMPARE(world.receivers[0].led[0], uint8_t(3));
    QVERIFY(!world.mice[1].bootMode);
    QVERIFY(ProgramRunning());
}

// The running program's world is the one it was given, whatever the tool's
// own environment says; each result names its command.
void TestWorldTool::aRunningProgramTakesTheCommandsOfItsWorld()
{
    World world;
    Receiver receiver;
    receiver.name = "rx";
    receiver.plugged = false;
    world.receivers.push_back(receiver);
    SetWorld(world);
    QVERIFY(WaitUntilIdle());  // the saver has named the new world's devices

    ToolRun run = RunTool({"plug", "rx"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(TestSupport::WaitFor([] { return CurrentWorld().receivers[0].plugged; }));
    run = RunTool({"unplug", "r4k"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no receiver is named \"r4k\" (receivers: rx)"), qPrintable(run.err));
    QVERIFY(TestSupport::WaitFor([] { return FileText(ControlFolder() + "/last-result.txt") == "ok: plug rx\n"; }));
    run = RunTool({"result"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString("ok: plug rx\n"));
}

VOGM_TEST_MAIN(TestWorldTool)
#include "tst_worldtool.moc"
