// The vogm-world tool as a process: a bad command, device, profile or value
// is refused before anything is sent; help is asked for; with no program
// running a command either changes what the next start finds or is refused,
// also after a program was killed; a running program gets the commands of its
// own world and names each in its result; show tells the running world; the
// tool and the library leave alone whatever is put in place of the control
// folder's files; of two programs on one folder the first keeps the world.
//
// The library of this process starts only in the last two cases, so the
// cases before them run the tool with no program on the control folder.

#include "coretestsupport.h"
#include "hidusb_control.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace HidSim;

namespace {

// What can stand in place of a file or folder of the control folder (a
// file: one a killed program left).
enum class InPlace { Link, DanglingLink, Fifo, File };

}  // namespace

Q_DECLARE_METATYPE(InPlace)

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment of a program or tool on the control folder, with the
// world of `scenario` when one is given.
QProcessEnvironment FolderEnvironment(const QString &controlFolder, const QString &scenario = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VOGM_WORLD_DIR", controlFolder);
    if (!scenario.isEmpty())
        environment.insert("VOGM_SCENARIO", scenario);
    return environment;
}

// Starts a program of the library on the control folder; true once its
// library runs (it names its world then).
bool StartProgram(QProcess *program, const QString &controlFolder, const QString &scenario = QString())
{
    program->setProcessEnvironment(FolderEnvironment(controlFolder, scenario));
    program->start(QStringLiteral(INBOX_LISTENER), QStringList());
    return TestSupport::WaitFor([&] { return QFile::exists(controlFolder + "/running-world.json"); });
}

ToolRun RunTool(const QStringList &arguments, const QProcessEnvironment &environment,
                const QString &workingFolder = QString())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(workingFolder);
    tool.start(TestSupport::AppFolder() + "/vogm-world", arguments);
    ToolRun run;
    if (!tool.waitForFinished(TestSupport::kHangGuardMs) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    // Every byte: a NUL ends neither early.
    const QByteArray out = tool.readAllStandardOutput();
    const QByteArray err = tool.readAllStandardError();
    run.out = QString::fromUtf8(out.constData(), out.size());
    run.err = QString::fromUtf8(err.constData(), err.size());
    return run;
}

ToolRun RunTool(const QStringList &arguments, const QString &controlFolder = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!controlFolder.isEmpty())
        environment.insert("VOGM_WORLD_DIR", controlFolder);
    return RunTool(arguments, environment);
}

ToolRun RunTool(const QString &verb, const QString &controlFolder)
{
    return RunTool(verb.split(' '), controlFolder);
}

// Changes a program's own world as its pages would (see inbox_listener);
// true once it has saved what it keeps.
bool ChangeOwnWorld(QProcess *program, const QByteArray &change)
{
    program->write(change + '\n');
    QByteArray said;
    return TestSupport::WaitFor([&] {
        said += program->readAllStandardOutput();
        return said.contains("done: " + change + '\n');
    });
}

// Holds the locks of a program that keeps the world of `controlFolder`, as
// its library does; the descriptors to close.
QVector<int> HoldKeeperLocks(const QString &controlFolder)
{
    const int program = ::open(QFile::encodeName(controlFolder + "/program.lock").constData(), O_RDWR);
    const int world = ::open(QFile::encodeName(controlFolder + "/world.lock").constData(), O_RDWR | O_CREAT, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (program < 0 || ::flock(program, LOCK_SH) != 0 || world < 0 || ::fcntl(world, F_OFD_SETLK, &whole) != 0)
        return {};
    return {program, world};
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

bool IsFifo(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A file or folder of the user's as it stands: its kind and content, a
// folder's with every file in it.
QMap<QString, QByteArray> Snapshot(const QString &path)
{
    QMap<QString, QByteArray> seen;
    const QFileInfo info(path);
    if (IsFifo(path))
        seen[path] = "a FIFO";
    else if (info.isSymLink())
        seen[path] = "a link to " + QFile::encodeName(info.symLinkTarget());
    else if (info.isDir()) {
        for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            seen[entry.fileName()] = FileText(entry.filePath()) + '@' + QByteArray::number(entry.lastModified().toSecsSinceEpoch());
    } else if (info.exists())
        seen[path] = FileText(path);
    return seen;
}

void WriteFile(const QString &path, const QByteArray &text, int ageSecs = 0)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    if (ageSecs > 0)
        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSecs), QFileDevice::FileModificationTime);
}

// Puts `kind` at `place`; the user's file or folder a link leads to is made
// under `user` and returned ("" for a FIFO). What a link into the inbox
// leads to is a command: followed, it would be applied.
QString Plant(InPlace kind, const QString &place, const QString &user)
{
    const bool folder = place.endsWith("/inbox");
    const QString target = user + (kind == InPlace::DanglingLink ? "/nothing-here" : folder ? "/notes" : "/notes.txt");
    if (kind == InPlace::Fifo)
        return ::mkfifo(QFile::encodeName(place).constData(), 0600) == 0 ? QString() : QStringLiteral("?");
    if (kind == InPlace::File) {
        WriteFile(place, "unplug r4k\n");
        return QString();
    }
    if (kind == InPlace::Link && folder) {
        QDir().mkpath(target);
        // The user's own files, older than any program start: a command file
        // of an earlier run would look like them.
        WriteFile(target + "/notes.cmd", "power m2 off\n", 3600);
        WriteFile(target + "/Backup.CMD", "plug r4k\n", 3600);
    } else if (kind == InPlace::Link) {
        WriteFile(target, "power m2 off\n");
    }
    QFile::link(target, place);
    return target;
}

// What the tool and the library say of a thing in place of `name`.
QString Told(InPlace kind, const QString &name)
{
    if (kind != InPlace::Fifo)
        return name + ": a symbolic link, not followed";
    return name + (name == "inbox" ? ": a FIFO, not a folder" : ": a FIFO, not a regular file");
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
    void aProgramKilledAsADeviceTookAWriteLeavesItSaved_data();
    void aProgramKilledAsADeviceTookAWriteLeavesItSaved();
    void aStartClearsTheTemporariesOfAKilledWriter();
    void aStateFileThatIsNoFileIsNotWaitedFor();
    void aLinkInPlaceOfTheStateFileIsNotWrittenThrough();
    void whatStandsInPlaceOfAControlFileIsLeftAlone_data();
    void whatStandsInPlaceOfAControlFileIsLeftAlone();
    void showTellsTheRunningWorld();
    void whatIsShownComesAfterTheCommandsSent();
    void takenFilesNobodyHoldsAreNotWaitedFor_data();
    void takenFilesNobodyHoldsAreNotWaitedFor();
    void theFirstOfTwoProgramsKeepsTheWorld();
    void theToolTellsWhatIsThere_data();
    void theToolTellsWhatIsThere();
    void aRelativeDataFolderIsIgnored();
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
    QTest::newRow("a word after help") << QStringList{"help", "me"} << "help takes no words after it";
    QTest::newRow("a profile of a receiver") << QStringList{"show", "r4k", "1"}
                                             << "\"r4k\" is a receiver, which has no profiles";
    // A word as long as a command line takes is cut in the one line.
    const QString longWord(131000, 'w');
    const QString cut = '"' + QString(40, 'w') + "...\"";
    QTest::newRow("a long command") << QStringList{longWord} << "unknown command " + cut;
    QTest::newRow("a long device") << QStringList{"unplug", longWord} << "no receiver is named " + cut;
    QTest::newRow("a long value") << QStringList{"battery", "m2", longWord} << "LEVEL " + cut + " is not a number";
    QTest::newRow("a long word too many") << QStringList{"plug", "r4k", longWord} << cut + " is one word too many";
    QTest::newRow("a long device shown") << QStringList{"show", longWord} << "no device is named " + cut;
    QTest::newRow("a long profile") << QStringList{"show", "m2", longWord} << "no profile " + cut;
    // Cut before a character of two code units rather than through it.
    QTest::newRow("a long word with a wide character at the cut")
        << QStringList{"unplug", QString(39, 'w') + QString::fromUtf8("\xF0\x9F\x98\x80") + "ww"}
        << "no receiver is named \"" + QString(39, 'w') + "...\"";
    QTest::newRow("an empty device shown") << QStringList{"show", "", "1"} << "no device is named \"\"";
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
    QVERIFY2(run.err.size() < 300, qPrintable(run.err.left(300)));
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

void TestWorldTool::aProgramKilledAsADeviceTookAWriteLeavesItSaved_data()
{
    QTest::addColumn<QByteArray>("scenario");  // arms the kill by its key; "": the default world, armed by the command
    QTest::addColumn<QByteArray>("before");    // a write the device takes first, "" none
    QTest::addColumn<QByteArray>("write");     // the host write the kill comes with
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("shown");        // what `show` then tells of the device (a pattern)

    QTest::newRow("settings image") << QByteArray() << QByteArray() << QByteArray("host settings m1 0x000 8")
                                    << "ProtocolDataUpdate" << "ReportRate +8 \\(0x08\\)";
    QTest::newRow("profile") << QByteArray() << QByteArray() << QByteArray("host profile m1 2")
                             << "UsbServer_SetCurrentConfig" << "active profile: 2";
    QTest::newRow("reset") << QByteArray() << QByteArray("host settings m1 0x000 8") << QByteArray("host reset m1")
                           << "UsbServer_SetClearSetting" << "active profile: 0 \\(factory settings\\)";
    QTest::newRow("pairing address") << QByteArray() << QByteArray() << QByteArray("host address m1 12:34:56")
                                     << "UsbFinderC_SetDongleIDToMouse" << "address 12:34:56";
    QTest::newRow("long range") << QByteArray() << QByteArray() << QByteArray("host longrange r4k on")
                                << "UsbFinderC_SetLongRangeMode" << "long range on";
    QTest::newRow("receiver LED") << QByteArray() << QByteArray() << QByteArray("host led r4k 3")
                                  << "UsbFinderC_Set4KDongleRGB" << "LED mode 3";
    QTest::newRow("settings image, armed by the scenario")
        << QByteArray(R"({"mice": [{"name": "m1", "mid": 1, "cable": true, "killAfterWrite": true}]})")
        << QByteArray() << QByteArray("host settings m1 0x005 3") << "ProtocolDataUpdate" << "Lod +3 \\(0x03\\)";
    QTest::newRow("receiver LED, armed by the scenario")
        << QByteArray(R"({"receivers": [{"name": "r4k", "linkType": 1, "killAfterWrite": true}]})") << QByteArray()
        << QByteArray("host led r4k 4") << "UsbFinderC_Set4KDongleRGB" << "LED mode 4";
}

// A device keeps what it acknowledged: a program killed (SIGKILL) the moment
// the library tells it a host write is done leaves that write in the saved
// world the next start reads. The kill comes from the world command
// killafterwrite, as a person would give it, or from the scenario's key.
void TestWorldTool::aProgramKilledAsADeviceTookAWriteLeavesItSaved()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, write);
    QFETCH(QString, call);
    QFETCH(QString, shown);
    const QString device = QString::fromLatin1(write.split(' ').at(2));
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    const QString world = scenario.isEmpty() ? QString() : dir.filePath("world.json");
    if (!scenario.isEmpty())
        WriteFile(world, scenario);
    QProcess program;
    QVERIFY(StartProgram(&program, folder, world));
    QVERIFY(before.isEmpty() || ChangeOwnWorld(&program, before));
    if (scenario.isEmpty()) {
        QCOMPARE(RunTool("killafterwrite " + device, folder).exitCode, 0);
        QCOMPARE(RunTool("result", folder).out, "ok: killafterwrite " + device + "\n");
    }

    program.write(write + '\n');
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("HIDUsb: killafterwrite %1: %1 has taken %2; the program is killed now (SIGKILL)")
                               .arg(device, call)),
             qPrintable(said));
    QVERIFY2(!program.readAllStandardOutput().contains("done: " + write), "the program heard the write done");

    const ToolRun run = RunTool({"show", device}, FolderEnvironment(folder, world));
    QVERIFY2(run.out.startsWith("no program is running; the saved world, as the next start has it:\n")
                 && run.out.contains(QRegularExpression(shown)),
             qPrintable(run.out));
}

// A writer killed between its temporary file and the rename leaves the
// temporary; the next program alone on the folder removes it, and nothing
// else that only looks like one.
void TestWorldTool::aStartClearsTheTemporariesOfAKilledWriter()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QVERIFY(QDir().mkpath(folder));
    const QStringList left{".running-world.json.0123abcd", ".world-state.json.deadbeef", ".last-result.txt.00000000"};
    const QStringList others{".notes.txt.0123abcd", ".world-state.json.0123abc", "world-state.json.0123abcd",
                             ".last-result.txt.0123abcz"};
    for (const QString &name : left + others)
        WriteFile(folder + '/' + name, "{");
    QVERIFY(QFile::link(dir.filePath("user.txt"), folder + "/.world-state.json.feedf00d"));
    WriteFile(dir.filePath("user.txt"), "the user's");
    // Command files a killed program had taken or a killed tool was writing,
    // and files that only look alike.
    QVERIFY(QDir().mkpath(folder + "/inbox"));
    const QStringList takenLeft{".1-2.cmd.taken", ".x.CMD.taken", ".3-4.cmd.0123abcd"};
    const QStringList inboxOthers{"x.cmd.taken", ".x.txt.taken", ".x.cmd.taken2", ".3-4.txt.0123abcd", ".3-4.cmd.0123abc"};
    for (const QString &name : takenLeft + inboxOthers)
        WriteFile(folder + "/inbox/" + name, "unplug r4k\n", 60);

    QProcess program;
    QVERIFY(StartProgram(&program, folder));
    const QStringList hidden = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : left)
        QVERIFY2(!hidden.contains(name), qPrintable(name));
    for (const QString &name : others + QStringList{".world-state.json.feedf00d"})
        QVERIFY2(hidden.contains(name), qPrintable(name));
    QStringList inbox = QDir(folder + "/inbox").entryList(QDir::Files | QDir::Hidden);
    inbox.sort();
    QStringList expected = inboxOthers;
    expected.sort();
    QCOMPARE(inbox, expected);
    QCOMPARE(FileText(dir.filePath("user.txt")), QByteArray("the user's"));
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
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
    QVERIFY2(run.out.contains("\nnote: saved state not used: ") && run.out.contains("a FIFO, not a regular file"),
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
    QVERIFY2(run.err.contains("world-state.json: a symbolic link, not followed"), qPrintable(run.err));
    QVERIFY(QFileInfo(folder + "/world-state.json").isSymLink());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not the world's"));
}

void TestWorldTool::whatStandsInPlaceOfAControlFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<InPlace>("kind");
    const QStringList files = {"world-state.json", "running-world.json", "last-result.txt", "program.lock",
                               "tool.lock", "world.lock", "inbox", "inbox/0-planted.cmd"};
    const QList<QPair<InPlace, const char *>> kinds = {
        {InPlace::Link, "link"}, {InPlace::DanglingLink, "dangling link"}, {InPlace::Fifo, "FIFO"}};
    for (const QString &file : files) {
        for (const auto &kind : kinds)
            QTest::addRow("%s: %s", qPrintable(file), kind.second) << file << kind.first;
    }
}

// A link, a dangling link or a FIFO in place of a file or of the inbox of
// the control folder: the tool with no program running, a program's start
// and the tool while it runs all end, the thing stays where it is (a command
// file is removed and answered), what a link leads to stays as it was (the
// user's files behind a linked inbox too, and a dangling link's target is not
// made), and the tool or the program says what is there.
void TestWorldTool::whatStandsInPlaceOfAControlFileIsLeftAlone()
{
    QFETCH(QString, file);
    QFETCH(InPlace, kind);
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    const QString user = dir.filePath("user");
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(user));
    const QString place = folder + "/" + file;
    const bool commandFile = file.startsWith("inbox/");
    QString target;
    if (!commandFile)
        target = Plant(kind, place, user);
    const QMap<QString, QByteArray> inPlace = Snapshot(place);
    QMap<QString, QByteArray> behind = Snapshot(target);
    QString told;
    const auto run = [&](const QString &command) {
        const ToolRun tool = RunTool(command, folder);
        told += tool.out + tool.err;
        return tool;
    };

    for (const char *command : {"boot r4k on", "show", "devices", "result"}) {
        const ToolRun tool = run(command);
        QVERIFY2(tool.exitCode == 0 || (tool.exitCode == 1 && tool.err.count('\n') == 1), qPrintable(command + tool.err));
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VOGM_WORLD_DIR", folder);
    environment.remove("VOGM_SCENARIO");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(INBOX_LISTENER), QStringList());
    QByteArray warnings;
    // The library runs once it has written its running world, or said why not.
    QVERIFY(TestSupport::WaitFor([&] {
        warnings += program.readAllStandardError();
        const QFileInfo running(folder + "/running-world.json");
        return (running.isFile() && !running.isSymLink()) || warnings.contains("running-world.json");
    }));
    if (commandFile) {
        QCOMPARE(run("unplug r4k").exitCode, 0);
        QVERIFY(TestSupport::WaitFor([&] { return FileText(folder + "/last-result.txt") == "ok: unplug r4k\n"; }));
        target = Plant(kind, place, user);
        behind = Snapshot(target);
        QVERIFY(TestSupport::WaitFor([&] { return FileText(folder + "/last-result.txt").startsWith("error: "); }));
        told += FileText(folder + "/last-result.txt");
        // It holds up no later command.
        QCOMPARE(run("plug r4k").exitCode, 0);
        QVERIFY(TestSupport::WaitFor([&] { return FileText(folder + "/last-result.txt") == "ok: plug r4k\n"; }));
    } else {
        for (const char *command : {"unplug r4k", "show r4k", "devices", "result"}) {
            const ToolRun tool = run(command);
            QVERIFY2(tool.exitCode == 0 || (tool.exitCode == 1 && tool.err.count('\n') == 1), qPrintable(command + tool.err));
        }
        // The program has met the thing (the tool's lock it never uses).
        if (file != "tool.lock")
            QVERIFY(TestSupport::WaitFor([&] { return (warnings += program.readAllStandardError()).contains(file.toUtf8()); }));
    }
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
    warnings += program.readAllStandardError();
    told += QString::fromLocal8Bit(warnings);

    const QMap<QString, QByteArray> leftInPlace = commandFile ? QMap<QString, QByteArray>() : inPlace;
    QCOMPARE(Snapshot(place), leftInPlace);
    QCOMPARE(Snapshot(target), behind);
    QVERIFY2(told.contains(Told(kind, file.section('/', -1))), qPrintable(told));
}

// A script gives a command and asks at once what came of it: show and result
// tell the world and the outcome after the commands sent before them.
void TestWorldTool::whatIsShownComesAfterTheCommandsSent()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QProcess program;
    QVERIFY(StartProgram(&program, folder));
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        for (const QString state : {"unplugged", "plugged"}) {
            const QString command = state == "unplugged" ? "unplug r4k" : "plug r4k";
            QCOMPARE(RunTool(command, folder).exitCode, 0);
            const ToolRun shown = RunTool("show r4k", folder);
            QVERIFY2(shown.out.contains(", " + state + ", "), qPrintable(QString::number(round) + ": " + shown.out));
            QCOMPARE(RunTool("result", folder).out, "ok: " + command + "\n");
        }
    }
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));

    // A program that does not take what is sent to it (here: this process,
    // holding the locks as a program keeping the world does, with the world
    // the killed one told): show and result answer after a while, and say so.
    const QVector<int> locks = HoldKeeperLocks(folder);
    QVERIFY(!locks.isEmpty());
    QCOMPARE(RunTool("unplug r4k", folder).exitCode, 0);
    const QString note = "note: the running program has not taken the commands in " + folder + "/inbox";
    const ToolRun shown = RunTool("show r4k", folder);
    QVERIFY2(shown.out.contains(note) && shown.out.contains(", plugged, "), qPrintable(shown.out));
    const ToolRun result = RunTool("result", folder);
    QVERIFY2(result.out.startsWith(note) && result.out.endsWith("ok: plug r4k\n"), qPrintable(result.out));
    for (const int fd : locks)
        ::close(fd);
}

// While a program runs, show tells its running world (an unplugged receiver
// unplugged), and result what it made of the commands; once it ended, show
// tells the saved world and result says that its text is of a program that
// ended. The next start begins without that result.
void TestWorldTool::showTellsTheRunningWorld()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QProcess program;
    QVERIFY(StartProgram(&program, folder));
    ToolRun run = RunTool("show r4k", folder);
    const QString heading = QStringLiteral("the running program's world (inbox_listener, process %1):\n").arg(program.processId());
    QVERIFY2(run.out.startsWith(heading + "receiver r4k: ") && run.out.contains(", plugged, "), qPrintable(run.out));
    QCOMPARE(RunTool("unplug r4k", folder).exitCode, 0);
    QVERIFY(TestSupport::WaitFor([&] { return FileText(folder + "/last-result.txt") == "ok: unplug r4k\n"; }));
    QCOMPARE(RunTool("cable m2 on", folder).exitCode, 0);
    QVERIFY(TestSupport::WaitFor([&] { return FileText(folder + "/last-result.txt") == "ok: cable m2 on\n"; }));

    // The library writes its running world soon after each change.
    QVERIFY(TestSupport::WaitFor([&] {
        run = RunTool("show", folder);
        return run.out.contains(", unplugged, ") && run.out.contains("cable on");
    }));
    QVERIFY2(run.out.contains("receiver r4k: link type 1, VOR-M2-4K, firmware 0x0101, boot mode off, unplugged, "
                              "paired with m2"),
             qPrintable(run.out));
    QVERIFY2(run.out.contains("mouse m2: model 2, VOM-M2, firmware 0x0102, boot mode off, address 3A:51:07, "
                              "switched on, cable on, battery 80 %, charging\n"),
             qPrintable(run.out));
    QVERIFY2(run.out.contains("mouse m3: model 3, VOM-M3, firmware 0x0102, boot mode off, address 55:10:E2, "
                              "switched off, cable off, battery 45 %\n"),
             qPrintable(run.out));
    run = RunTool("show m2 2", folder);
    QVERIFY2(run.out.contains("active profile: 0\nshown profile: 2 (factory settings)\n")
                 && run.out.contains(QRegularExpression("ReportRate +1 \\(0x01\\)")),
             qPrintable(run.out));
    run = RunTool("result", folder);
    QCOMPARE(run.out, QString("ok: cable m2 on\n"));

    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
    run = RunTool("show r4k", folder);
    QVERIFY2(run.out.startsWith("no program is running; the saved world, as the next start has it:\n")
                 && run.out.contains(", plugged, "),
             qPrintable(run.out));
    run = RunTool("result", folder);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString("note: no program is running; this is what the last one made of its commands\n"
                              "ok: cable m2 on\n"));

    // Started again: it names its world anew, once it has taken its lock.
    QVERIFY(QFile::remove(folder + "/running-world.json"));
    QVERIFY(StartProgram(&program, folder));
    run = RunTool("result", folder);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no result yet"), qPrintable(run.err));
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
}

void TestWorldTool::takenFilesNobodyHoldsAreNotWaitedFor_data()
{
    QTest::addColumn<InPlace>("kind");
    QTest::newRow("the taken file of a killed program") << InPlace::File;
    QTest::newRow("a link named as a taken file") << InPlace::Link;
    QTest::newRow("a dangling link named as a taken file") << InPlace::DanglingLink;
    QTest::newRow("a FIFO named as a taken file") << InPlace::Fifo;
}

// A taken command file that no running program holds (its program was
// killed), or anything else named like one, holds up no show or result: the
// program that runs removes it (a link itself, not what it leads to).
void TestWorldTool::takenFilesNobodyHoldsAreNotWaitedFor()
{
    QFETCH(InPlace, kind);
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    const QString user = dir.filePath("user");
    QVERIFY(QDir().mkpath(user));
    QProcess program;
    QVERIFY(StartProgram(&program, folder));
    const QString place = folder + "/inbox/.1-2.cmd.taken";
    const QString target = Plant(kind, place, user);
    const QMap<QString, QByteArray> behind = Snapshot(target);

    const ToolRun shown = RunTool("show r4k", folder);
    QVERIFY2(shown.out.contains(", plugged, ") && !shown.out.contains("note:"), qPrintable(shown.out));
    QCOMPARE(RunTool("unplug r4k", folder).exitCode, 0);
    QCOMPARE(RunTool("result", folder).out, QString("ok: unplug r4k\n"));
    QVERIFY(TestSupport::WaitFor([&] {
        struct stat info {};
        return ::lstat(QFile::encodeName(place).constData(), &info) != 0;
    }));
    QCOMPARE(Snapshot(target), behind);
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
}

// The program and the page host on one control folder: the first started
// keeps the world (it takes the commands, tells its world and saves it); the
// second runs on a copy it never saves, and says so. A kept command and a
// change made in the keeper stay for the next start whatever the copy does;
// once the keeper ended, the tool sends nothing to the copy.
void TestWorldTool::theFirstOfTwoProgramsKeepsTheWorld()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QProcess keeper;
    QVERIFY(StartProgram(&keeper, folder));
    QProcess copy;
    QVERIFY(StartProgram(&copy, folder));
    QVERIFY(ChangeOwnWorld(&copy, "battery m2 10"));  // its library runs

    QCOMPARE(RunTool("version m2 0x0105", folder).exitCode, 0);
    QCOMPARE(RunTool("result", folder).out, QString("ok: version m2 0x0105\n"));
    QVERIFY(ChangeOwnWorld(&keeper, "led r4k 3"));
    QVERIFY(ChangeOwnWorld(&copy, "boot r8k on"));
    const QJsonObject saved = QJsonDocument::fromJson(FileText(folder + "/world-state.json")).object();
    QCOMPARE(saved["mice"].toObject()["m2"].toObject()["version"].toString(), QString("0x0105"));
    QVERIFY(saved["receivers"].toObject()["r4k"].toObject()["led"].toString().startsWith("03"));
    QCOMPARE(saved["receivers"].toObject()["r8k"].toObject()["bootMode"].toBool(), false);

    const QString heading = QStringLiteral("the running program's world (inbox_listener, process %1):\n").arg(keeper.processId());
    ToolRun run = RunTool("show m2", folder);
    QVERIFY2(run.out.startsWith(heading) && run.out.contains("firmware 0x0105") && run.out.contains("battery 80 %"),
             qPrintable(run.out));
    QByteArray told;
    QVERIFY(TestSupport::WaitFor([&] { return (told += copy.readAllStandardError()).contains("runs on a copy of the saved world"); }));

    keeper.kill();
    QVERIFY(keeper.waitForFinished(TestSupport::kHangGuardMs));
    run = RunTool("unplug r4k", folder);
    QVERIFY2(run.exitCode == 1 && run.err.contains("runs on a copy of it and takes no commands"), qPrintable(run.err));
    copy.kill();
    QVERIFY(copy.waitForFinished(TestSupport::kHangGuardMs));
    run = RunTool("show", folder);
    QVERIFY2(run.out.contains("mouse m2: model 2, VOM-M2, firmware 0x0105"), qPrintable(run.out));
    QVERIFY2(run.out.contains(", long range off, LED mode 3"), qPrintable(run.out));
    QVERIFY2(run.out.contains("receiver r8k: link type 5, VOR-M3-8K, firmware 0x0101, boot mode off"), qPrintable(run.out));
}

void TestWorldTool::theToolTellsWhatIsThere_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("told");
    const QString stale = "note: no program is running; this is what the last one made of its commands\n";
    QTest::newRow("a result with a NUL byte") << QStringList{"result"} << "last-result.txt"
                                              << QByteArray("error: plug r4k\0: unknown\nok: unplug r4k\n", 41)
                                              << stale + QString::fromUtf8("error: plug r4k\0: unknown\nok: unplug r4k\n", 41);
    QTest::newRow("reset with a saved world") << QStringList{"reset"} << "world-state.json" << QByteArray("{}")
                                              << "world-state.json removed)\n";
    QTest::newRow("reset with nothing saved") << QStringList{"reset"} << QString() << QByteArray()
                                              << "world-state.json was not there: nothing was saved)\n";
}

// With no program running, the tool tells what the folder holds, whole and
// as it is.
void TestWorldTool::theToolTellsWhatIsThere()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString folder = dir.filePath("control");
    QVERIFY(QDir().mkpath(folder));
    if (!file.isEmpty())
        WriteFile(folder + '/' + file, content);
    const ToolRun run = RunTool(arguments, folder);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.endsWith(told), qPrintable(run.out));
    QVERIFY(!QFile::exists(folder + "/world-state.json"));
}

// A relative XDG_DATA_HOME is ignored, as the XDG rule says: the tool and the
// program find the control folder under ~/.local/share, whatever folder each
// was started in.
void TestWorldTool::aRelativeDataFolderIsIgnored()
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString started = dir.filePath("started-in");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(started));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", "data");
    environment.remove("VOGM_WORLD_DIR");
    const QString folder = home + "/.local/share/vogm-world";

    const ToolRun run = RunTool({"boot", "r4k", "on"}, environment, started);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(QFile::exists(folder + "/world-state.json"), qPrintable(run.out));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(started);
    program.start(QStringLiteral(INBOX_LISTENER), QStringList());
    QVERIFY(TestSupport::WaitFor([&] { return QFile::exists(folder + "/running-world.json"); }));
    program.kill();
    QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
    QVERIFY(QDir(started).isEmpty());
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
