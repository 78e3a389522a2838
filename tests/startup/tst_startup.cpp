/*
 * Qt Test suite for start-up and crash dumps. Most tests run the helper program as a child
 * process: StartHelper points XDG_DATA_HOME (and TZ, when given) at a temporary folder,
 * WaitForOutput reads stdout until a marker appears, and StopHelper kills the process. The checks
 * then compare the files left behind, the stderr lines, or the dump's text. Other tests call
 * PurgeOldFiles, LogMessageHandler, Startup::PrepareEnvironment and
 * CrashDumpHandler::FormatDumpName in-process. Tests that change environment variables read the
 * result and restore the old values before they compare.
 */
#include "crashdump.h"
#include "startup.h"
#include "testsupport.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

// The bound for every wait on a helper or tool process. WaitForOutput also uses it as the total
// budget for all of its reads together.
constexpr int kProcessTimeoutMs = 60000;  // generous: the sanitizer tree starts slowly
// Ages are in seconds. Entries are aged by subtracting them from the current time.
constexpr qint64 kDay = 86400;
constexpr qint64 kHour = 3600;

// One item that purgeOldFiles creates below its temporary folder. A name with "/" is a path inside
// an earlier folder entry.
struct Entry
{
    QString name;
    qint64 ageSeconds;  // negative: changed in the future
    // True makes a folder with mkdir; false makes a one-byte file.
    bool folder;
};
using Entries = QVector<Entry>;

// Sets both the access time (times[0]) and the modification time (times[1]) to the same whole
// second, with zero nanoseconds. Flag 0 follows a link to its target.
bool SetModificationTime(const QString &path, qint64 secondsSinceEpoch)
{
    struct timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSinceEpoch);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Creates or truncates the file. The result is true only when the file opens and every byte of
// content is written.
bool MakeFile(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The link is stamped with AT_SYMLINK_NOFOLLOW, so its own time changes and the target, which may
// not exist, is never touched. The call fails if something already sits at path.
bool MakeLink(const QString &path, const QString &target, qint64 secondsSinceEpoch)
{
    struct timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSinceEpoch);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0
           && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Every file and folder below `dir`, relative and sorted.
QStringList Tree(const QString &dir)
{
    QStringList found;
    // Hidden includes dot-files. Without FollowSymlinks, a link to a folder is listed but not
    // entered.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir).relativeFilePath(it.next());
    // Sorted, so comparisons do not depend on the order in which the file system lists entries.
    found.sort();
    return found;
}

// Gives an empty result when the program cannot start, runs past the timeout, or exits with a
// nonzero code. Only stdout is returned.
QByteArray Tool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(kProcessTimeoutMs) || tool.exitCode() != 0)
        return QByteArray();
    return tool.readAllStandardOutput();
}

// The GNU build id of an ELF file, as readelf shows it.
QByteArray BuildId(const QString &file)
{
    // Takes the first hex run after "Build ID: " in readelf -n output.
    const QRegularExpressionMatch found = QRegularExpression(QStringLiteral("Build ID: ([0-9a-f]+)"))
                                              .match(QString::fromLatin1(Tool("readelf", {"-n", file})));
    // The placeholder keeps a missing id from matching an empty "build-id: " line in a dump.
    return found.hasMatch() ? found.captured(1).toLatin1() : QByteArray("(none found)");
}

// The backtrace line of a dump whose symbol contains `function`.
QByteArray FrameNaming(const QByteArray &dump, const QByteArray &function)
{
    for (const QByteArray &line : dump.split('\n')) {
        // Only lines starting with '#' are backtrace frames. The first frame containing the text
        // wins.
        if (line.startsWith('#') && line.contains(function))
            return line;
    }
    return QByteArray();
}

// addr2line's function names (inlined ones too) for the "<module>+0x<offset>"
// of a backtrace line.
QByteArray Resolve(const QByteArray &frame)
{
    // Captures the module path (no spaces) and the hex offset. For example, "#2 0x7f00
    // /x/helper+0x1a0 ..." gives "/x/helper" and "0x1a0".
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("^#\\d+ 0x[0-9a-f]+ (\\S+)\\+(0x[0-9a-f]+)")).match(QString::fromLatin1(frame));
    if (!found.hasMatch())
        return QByteArray();
    // -f prints function names, -i adds the inlined callers, -C demangles, and -e names the
    // module. The offset is looked up in that module.
    return Tool("addr2line", {"-f", "-i", "-C", "-e", found.captured(1), found.captured(2)});
}

QString BaseFolderFor(const QString &dataHome)
{
    return dataHome + "/" + QString::fromLatin1(Paths::kProductTitle);
}

// Copies the test's environment and overrides XDG_DATA_HOME, so the helper's base folder lands
// under dataHome. TZ is set only when one is given. The default forwards stderr to the test's own
// stderr; SeparateChannels keeps it for readAllStandardError.
void StartHelper(QProcess &helper, const QString &dataHome, const QStringList &arguments,
                 const QString &timeZone = QString(),
                 QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    if (!timeZone.isEmpty())
        environment.insert("TZ", timeZone);
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(channels);
    helper.start(STARTUP_HELPER, arguments);
}

// Reads the helper's output until `marker` appears; false when it ends first.
bool WaitForOutput(QProcess &helper, const QByteArray &marker, QByteArray *seen = nullptr)
{
    // One deadline for the whole loop, so a run of small reads cannot stretch the wait past
    // kProcessTimeoutMs.
    const QDeadlineTimer deadline(kProcessTimeoutMs);
    QByteArray output;
    while (!output.contains(marker)) {
        // Stops when no data comes before the deadline, or when the process ends with nothing more
        // to read.
        if (!helper.waitForReadyRead(int(deadline.remainingTime())))
            break;
        // The marker may arrive split across two reads, so the whole buffer is searched, not just
        // the newest chunk.
        output += helper.readAllStandardOutput();
    }
    if (seen)
        *seen = output;
    return output.contains(marker);
}

void StopHelper(QProcess &helper)
{
    // SIGKILL: the helper's own shutdown never runs, so its lock and files stay as a killed
    // program leaves them.
    helper.kill();
    helper.waitForFinished(kProcessTimeoutMs);
}

QFileInfoList DumpFiles(const QString &dataHome)
{
    // Only regular files matching *.dmp in Exception. A missing folder gives an empty list.
    return QDir(BaseFolderFor(dataHome) + "/Exception").entryInfoList({"*.dmp"}, QDir::Files);
}

// A date-time without zone, for comparing wall-clock times of other zones.
QDateTime WallClock(const QDateTime &moment, int utcOffsetSeconds)
{
    // Shifts to the zone's offset, then drops milliseconds and labels the fields UTC. They then
    // compare field by field with a dump name parsed and relabelled UTC. Example: 12:00:30.700 UTC
    // with offset 19800 gives 17:30:30 "UTC".
    const QDateTime shifted = moment.toOffsetFromUtc(utcOffsetSeconds);
    return QDateTime(shifted.date(), QTime(shifted.time().hour(), shifted.time().minute(), shifted.time().second()),
                     Qt::UTC);
}

}  // namespace

// Registers Entries so addColumn and QFETCH accept it.
Q_DECLARE_METATYPE(Entries)

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartPreparesFoldersAndLaterStartsPurge();
    void purgeOldFiles_data();
    void purgeOldFiles();
    void linksInPlaceAreLeftAlone_data();
    void linksInPlaceAreLeftAlone();
    void secondStartExitsWhileFirstRuns();
    void startsWhenBaseFolderIsUnusable();
    void interruptedSavesGoAtTheStartThatHoldsTheLock();
    void journaledSavesGoAndNothingElse();
    void startIgnoresTheFileSizeSignal();
    void logHandlerWritesDebugLinesOnly();
    void qtConfIsCompiledIn();
    void environmentForQt_data();
    void environmentForQt();
    void dumpNameFromTime_data();
    void dumpNameFromTime();
    void crashLeavesOneDump_data();
    void crashLeavesOneDump();
    void dumpNamedByLocalTime_data();
    void dumpNamedByLocalTime();
    void noDumpWithoutHandler();
};

// Two starts: the first builds the tree from nothing; the second meets a tree that already has old
// files.
void TestStartup::firstStartPreparesFoldersAndLaterStartsPurge()
{
    QTemporaryDir dataHome;
    const QString base = BaseFolderFor(dataHome.path());
    QProcess first;
    StartHelper(first, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(first, "STARTED"));
    StopHelper(first);

    // The lock file is named after the product title, so it is added separately.
    QStringList expected = {"Macro.ini", "Device_Info", "Exception", "Log", "usersetting",
                            "usersetting/MacroPage", "usersetting/MainPage", "usersetting/SensorPage"};
    expected << QString::fromLatin1(Paths::kProductTitle) + ".lock";
    expected.sort();
    QCOMPARE(Tree(base), expected);
    // The first start creates Macro.ini empty.
    QCOMPARE(QFileInfo(base + "/Macro.ini").size(), 0);

    // The next start keeps the user's Macro.ini and purges both folders.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(MakeFile(base + "/Macro.ini", "[Language]\nLanguage=3\n"));
    // Old files are aged ten days and are expected to go. today.txt is new. The kept folder is
    // aged 30 days but stays, because folders are not purged.
    for (const QString folder : {"/Log", "/Exception"}) {
        for (const QString name : {"/a.old", "/b.old", "/c.old"}) {
            QVERIFY(MakeFile(base + folder + name));
            QVERIFY(SetModificationTime(base + folder + name, now - 10 * kDay));
        }
        QVERIFY(MakeFile(base + folder + "/today.txt"));
        QVERIFY(QDir().mkdir(base + folder + "/kept"));
        QVERIFY(SetModificationTime(base + folder + "/kept", now - 30 * kDay));
    }
    QProcess second;
    StartHelper(second, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(second, "STARTED"));
    StopHelper(second);

    QCOMPARE(Tree(base + "/Log"), QStringList({"kept", "today.txt"}));
    QCOMPARE(Tree(base + "/Exception"), QStringList({"kept", "today.txt"}));
    QFile macroIni(base + "/Macro.ini");
    QVERIFY(macroIni.open(QIODevice::ReadOnly));
    QCOMPARE(macroIni.readAll(), QByteArray("[Language]\nLanguage=3\n"));
}

void TestStartup::purgeOldFiles_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("kept");

    // The rows bracket the cut-off: 7 days plus an hour and 8 days minus a minute stay, while 8
    // days plus a minute goes. The boundary lies between the last two.
    QTest::newRow("10 days old goes, today stays")
        << Entries{{"old.txt", 10 * kDay, false}, {"today.txt", kHour, false}} << QStringList{"today.txt"};
    QTest::newRow("exactly 7 whole days stays") << Entries{{"seven.dmp", 7 * kDay + kHour, false}}
                                                << QStringList{"seven.dmp"};
    QTest::newRow("a minute short of 8 days stays") << Entries{{"almost.dmp", 8 * kDay - 60, false}}
                                                    << QStringList{"almost.dmp"};
    QTest::newRow("8 whole days goes") << Entries{{"eight.dmp", 8 * kDay + 60, false}} << QStringList{};
    QTest::newRow("changed in the future stays") << Entries{{"future.txt", -2 * kDay, false}}
                                                 << QStringList{"future.txt"};
    // The inner file is 30 days old and still stays, which shows the purge does not go into
    // subfolders.
    QTest::newRow("old subfolder stays and is not entered")
        << Entries{{"sub", 30 * kDay, true}, {"sub/inner.txt", 30 * kDay, false}}
        << QStringList{"sub", "sub/inner.txt"};
    // Several expired neighbours in a row check that removing files while going through the folder
    // skips none of them.
    QTest::newRow("three consecutive expired files all go")
        << Entries{{"a.txt", 10 * kDay, false}, {"b.txt", 11 * kDay, false}, {"c.txt", 12 * kDay, false},
                   {"d.txt", kHour, false}}
        << QStringList{"d.txt"};
}

void TestStartup::purgeOldFiles()
{
    QFETCH(Entries, entries);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    // Entries list folders before their contents, so "sub" exists before "sub/inner.txt" is made.
    for (const Entry &entry : entries)
        QVERIFY(entry.folder ? QDir(dir.path()).mkdir(entry.name) : MakeFile(dir.filePath(entry.name)));
    // Times last: creating a file inside a folder would touch the folder's time.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const Entry &entry : entries)
        QVERIFY(SetModificationTime(dir.filePath(entry.name), now - entry.ageSeconds));

    // Called in-process on the temporary folder, not through the helper.
    PurgeOldFiles(dir.path());

    QCOMPARE(Tree(dir.path()), kept);
}

// A link in place of one of the program's own folders or files in the base
// folder leads to the user's files: the start, its clean-up, its lock and a
// crash dump go through none of them, and the start says so in one line.
void TestStartup::linksInPlaceAreLeftAlone_data()
{
    QTest::addColumn<QString>("run");      // the helper's command
    QTest::addColumn<QString>("link");     // below the base folder
    QTest::addColumn<QString>("target");   // below the user's folder
    QTest::addColumn<bool>("told");        // one line names the link
    QTest::addColumn<QString>("expired");  // an old file of the program's that goes all the same

    // Same lock name as in firstStartPreparesFoldersAndLaterStartsPurge.
    const QString lock = QString::fromLatin1(Paths::kProductTitle) + ".lock";
    // Log is replaced by a link to the user's folder of old files. The real Exception/old.dmp must
    // still go, so the purge keeps working past the link.
    QTest::newRow("Log, a link to a folder of old files") << "start" << "Log" << "theirs" << true
                                                          << "Exception/old.dmp";
    QTest::newRow("Exception, a link to a folder of old files") << "start" << "Exception" << "theirs" << true
                                                                << "Log/old.txt";
    // The link itself is old, but it is neither removed nor reported, so no "left as it is" line
    // is expected.
    QTest::newRow("an old link inside Log") << "start" << "Log/linked.txt" << "theirs/old.txt" << false
                                            << "Log/old.txt";
    QTest::newRow("an old link inside Exception") << "start" << "Exception/linked.dmp" << "theirs/old.txt"
                                                  << false << "Exception/old.dmp";
    // The target does not exist. The start must not create it through the link, which the
    // userFiles comparison checks.
    QTest::newRow("the lock, a dangling link") << "start" << lock << "theirs/made.lock" << true << QString();
    QTest::newRow("the lock, a link to a file") << "start" << lock << "theirs/old.txt" << true << QString();
    QTest::newRow("Macro.ini, a dangling link") << "start" << "Macro.ini" << "theirs/Macro.ini" << true
                                                << QString();
    QTest::newRow("usersetting, a link to a folder") << "start" << "usersetting" << "theirs" << true << QString();
    // The helper crashes with its handler installed. The dump must not be written through the
    // linked Exception folder, and crashes report nothing on stderr.
    QTest::newRow("Exception at a crash, a link to a folder") << "segv" << "Exception" << "theirs" << false
                                                              << QString();
}

void TestStartup::linksInPlaceAreLeftAlone()
{
    QFETCH(QString, run);
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, told);
    QFETCH(QString, expired);
    QTemporaryDir dataHome;
    QTemporaryDir user;
    const QString base = BaseFolderFor(dataHome.path());
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 10 * kDay;
    // Log and Exception go under base; theirs goes under the user's folder.
    for (const QString folder : {"/Log", "/Exception", "/theirs"})
        QVERIFY(QDir().mkpath((folder == QLatin1String("/theirs") ? user.path() : base) + folder));
    for (const QString name : {"beside.txt", "theirs/old.txt", "theirs/new.txt"})
        QVERIFY(MakeFile(user.filePath(name)));
    // The user's files are aged ten days, so any purge that followed a link would remove them.
    for (const QString name : {"beside.txt", "theirs/old.txt"})
        QVERIFY(SetModificationTime(user.filePath(name), old));
    for (const QString name : {"Log/old.txt", "Exception/old.dmp"}) {
        QVERIFY(MakeFile(base + "/" + name));
        QVERIFY(SetModificationTime(base + "/" + name, old));
    }
    // Clears whatever the link replaces, including Log or Exception with its old file. A path that
    // does not exist yet also counts as success.
    QVERIFY(QDir(base + "/" + link).removeRecursively());
    // The link is aged old too, so treating it as an expired file would remove it.
    QVERIFY(MakeLink(base + "/" + link, user.filePath(target), old));
    const QStringList userFiles = TestSupport::EntriesBelow(user.path());

    QProcess helper;
    // SeparateChannels so stderr can be read after the run.
    StartHelper(helper, dataHome.path(), {run}, QString(), QProcess::SeparateChannels);
    if (run == "start") {
        QVERIFY(WaitForOutput(helper, "STARTED"));
        StopHelper(helper);
    } else {
        // Crash rows: the helper must end by a signal rather than exit.
        QVERIFY(helper.waitForFinished(kProcessTimeoutMs));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    }

    QCOMPARE(TestSupport::EntriesBelow(user.path()), userFiles);
    // The link is still there and still points at the same target.
    QCOMPARE(QFileInfo(base + "/" + link).symLinkTarget(), user.filePath(target));
    if (!expired.isEmpty())
        QVERIFY2(!QFileInfo::exists(base + "/" + expired), qPrintable(expired));
    // Exactly one stderr line, with the full expected text, when told is true; none otherwise.
    const QStringList lines = QString::fromLocal8Bit(helper.readAllStandardError()).split('\n');
    const QStringList toldLines = lines.filter("left as it is");
    QCOMPARE(toldLines, told ? QStringList{base + "/" + link + ": a symbolic link, not followed; left as it is"}
                             : QStringList());
}

void TestStartup::secondStartExitsWhileFirstRuns()
{
    QTemporaryDir dataHome;
    QProcess first;
    StartHelper(first, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(first, "STARTED"));

    QProcess second;
    StartHelper(second, dataHome.path(), {"start"});
    // The second start must end by itself while the first holds the lock.
    QVERIFY(second.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QByteArray secondOutput = second.readAllStandardOutput();
    QVERIFY(secondOutput.contains("ALREADY_RUNNING"));
    QVERIFY(!secondOutput.contains("STARTED"));
    // The refused start leaves the first instance running.
    QCOMPARE(first.state(), QProcess::Running);

    // A killed instance must not block the next start.
    first.kill();
    QVERIFY(first.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    // After a crash, QProcess's exit code is compared against the killing signal.
    QCOMPARE(first.exitCode(), int(SIGKILL));
    QProcess third;
    StartHelper(third, dataHome.path(), {"start"});
    QByteArray thirdOutput;
    // The lock held by a killed instance must be taken by the next start.
    QVERIFY(WaitForOutput(third, "STARTED", &thirdOutput));
    QVERIFY(!thirdOutput.contains("ALREADY_RUNNING"));
    StopHelper(third);
}

void TestStartup::startsWhenBaseFolderIsUnusable()
{
    // XDG_DATA_HOME names a plain file: no folder, no lock file can be made.
    QTemporaryDir dir;
    // With XDG_DATA_HOME set to a plain file, the base folder path lies under a file and cannot be
    // made.
    const QString blocker = dir.filePath("not-a-folder");
    QVERIFY(MakeFile(blocker));
    QProcess helper;
    StartHelper(helper, blocker, {"start"});
    // The start must still reach the event loop.
    QVERIFY(WaitForOutput(helper, "STARTED"));
    StopHelper(helper);
}

void TestStartup::interruptedSavesGoAtTheStartThatHoldsTheLock()
{
    QTemporaryDir dataHome;
    const QString base = BaseFolderFor(dataHome.path());
    QProcess first;
    StartHelper(first, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(first, "STARTED"));

    // What a kill during saves leaves, and files that only look alike.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Leftovers carry ".vogm-save-" and a suffix after the real name, including inside subfolders.
    // The others lack that infix.
    const QStringList leftovers = {"registry.ini.vogm-save-AbCdEf", "Macro.ini.vogm-save-q1W2e3",
                                   "Device_Info/Device_CID12_MID02.bin.vogm-save-x1Y2z3",
                                   "usersetting/SensorPage/Level.ini.vogm-save-QwErTy"};
    const QStringList others = {"registry.ini", "notes.backup", "registry.ini.AbCdEf",
                                "Device_Info/Device_CID12_MID02.bin"};
    for (const QString &name : leftovers + others) {
        QVERIFY(MakeFile(base + "/" + name));
        // Aged an hour, so they predate the third start.
        QVERIFY(SetModificationTime(base + "/" + name, now - kHour));
    }
    // A second start while the first runs leaves them: they may be the first one's saves.
    QProcess second;
    StartHelper(second, dataHome.path(), {"start"});
    QVERIFY(second.waitForFinished(kProcessTimeoutMs));
    QVERIFY(second.readAllStandardOutput().contains("ALREADY_RUNNING"));
    // The refused start must not remove them while the first instance may still be writing.
    for (const QString &name : leftovers)
        QVERIFY2(QFile::exists(base + "/" + name), qPrintable(name));

    first.kill();
    QVERIFY(first.waitForFinished(kProcessTimeoutMs));
    // Changed after the next start begins: not a leftover of an earlier run.
    QVERIFY(MakeFile(base + "/Device_Info/Device_CID12_MID01.bin.vogm-save-NeWeR1"));
    // Stamped an hour ahead, so it counts as changed after the third start began and must stay.
    QVERIFY(SetModificationTime(base + "/Device_Info/Device_CID12_MID01.bin.vogm-save-NeWeR1", now + kHour));
    QProcess third;
    StartHelper(third, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(third, "STARTED"));
    StopHelper(third);
    // The third start holds the lock, so it removes every leftover.
    for (const QString &name : leftovers)
        QVERIFY2(!QFile::exists(base + "/" + name), qPrintable(name));
    for (const QString &name : others + QStringList{"Device_Info/Device_CID12_MID01.bin.vogm-save-NeWeR1"})
        QVERIFY2(QFile::exists(base + "/" + name), qPrintable(name));
}

// Temporaries of exports and of the autostart entry lie in folders the program
// does not own: the start removes exactly those the journal lists, never a
// file that only looks like one, a link, or an entry of another name.
void TestStartup::journaledSavesGoAndNothingElse()
{
    QTemporaryDir dataHome;
    QTemporaryDir exports;
    const QString base = BaseFolderFor(dataHome.path());
    QVERIFY(QDir().mkpath(base));
    // listed appears in the journal. unlisted looks like a save but does not. link is listed and
    // looks like a save but is a link. wrongName is listed but does not look like a save.
    const QString listed = exports.filePath("settings.bin.vogm-save-AbCdEf");
    const QString unlisted = exports.filePath("other.bin.vogm-save-QwErTy");
    const QString link = exports.filePath("linked.bin.vogm-save-LiNkEd");
    const QString wrongName = exports.filePath("notes.txt");
    for (const QString &path : {listed, unlisted, wrongName})
        QVERIFY(MakeFile(path));
    QVERIFY(::symlink(QFile::encodeName(wrongName).constData(), QFile::encodeName(link).constData()) == 0);
    // Listed in the journal but never created: the start must cope with an entry that is already
    // gone.
    const QString gone = exports.filePath("finished.bin.vogm-save-DoNe12");  // a save that ended
    QByteArray journal;
    for (const QString &path : {listed, link, wrongName, gone})
        journal += QFile::encodeName(path).toPercentEncoding("/") + '\n';
    QVERIFY(MakeFile(base + "/pending-saves.txt", journal));

    QProcess helper;
    StartHelper(helper, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(helper, "STARTED"));
    StopHelper(helper);
    QVERIFY(!QFile::exists(listed));
    QVERIFY(QFile::exists(unlisted));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFile::exists(wrongName));
    // The journal itself is removed once its entries are handled.
    QVERIFY(!QFile::exists(base + "/pending-saves.txt"));
}

// A write past the file-size limit must fail like one on a full disk, not end
// the program: its start-up ignores SIGXFSZ.
void TestStartup::startIgnoresTheFileSizeSignal()
{
    QTemporaryDir dataHome;
    QProcess helper;
    StartHelper(helper, dataHome.path(), {"start"});
    QVERIFY(WaitForOutput(helper, "STARTED"));
    // Read while the helper still runs, before StopHelper.
    QFile status(QStringLiteral("/proc/%1/status").arg(helper.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch ignored =
        QRegularExpression("^SigIgn:\\s*([0-9a-f]+)$", QRegularExpression::MultilineOption).match(status.readAll());
    StopHelper(helper);
    QVERIFY(ignored.hasMatch());
    // SigIgn is a hex mask in which bit n-1 stands for signal n.
    QVERIFY(ignored.captured(1).toULongLong(nullptr, 16) & (1ULL << (SIGXFSZ - 1)));
}

void TestStartup::logHandlerWritesDebugLinesOnly()
{
    // Runs in-process, so the folder is the test process's own base folder. The file is named
    // after today's date and removed first, so only this test's lines are counted.
    const QString logFolder = Paths::BaseFolder() + "/Log";
    QVERIFY(QDir().mkpath(logFolder));
    const QString logFile = logFolder + "/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt";
    QFile::remove(logFile);
    const QMessageLogContext context("widgets/sample.cpp", 42, "void Sample()", "default");

    // Warning, critical and info messages must not even create the file.
    LogMessageHandler(QtWarningMsg, context, "a warning");
    LogMessageHandler(QtCriticalMsg, context, "a critical message");
    LogMessageHandler(QtInfoMsg, context, "an information");
    QVERIFY(!QFile::exists(logFile));

    // "%1" must come out literally: the message is not used as a format string.
    LogMessageHandler(QtDebugMsg, context, "first %1 message");
    LogMessageHandler(QtDebugMsg, context, "second");
    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF. Two lines plus the empty text after the last terminator gives three
    // parts.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.last(), QString());
    // A date and a time with milliseconds, in parentheses, at the end of each line.
    const QString stamp = R"(\(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\))";
    QVERIFY2(QRegularExpression(R"(^Debug: File:\(widgets/sample\.cpp\) Line:\(42\) first %1 message )" + stamp + "$")
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    QVERIFY2(QRegularExpression(R"(^Debug: File:\(widgets/sample\.cpp\) Line:\(42\) second )" + stamp + "$")
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
}

void TestStartup::qtConfIsCompiledIn()
{
    // Registers the compiled-in resource so ":/qt/etc/qt.conf" can be opened.
    Q_INIT_RESOURCE(qtconf);
    QFile conf(":/qt/etc/qt.conf");
    QVERIFY(conf.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray text = conf.readAll();
    QVERIFY(text.startsWith("[Platforms]\nWindowsArguments = dpiawareness=0\n"));
    QVERIFY2(text.contains("\n[Paths]\nPlugins = plugins\n"), text.constData());
}

void TestStartup::environmentForQt_data()
{
    QTest::addColumn<QByteArray>("gl");        // "-": unset
    QTest::addColumn<QByteArray>("platform");  // "-": unset
    QTest::addColumn<QByteArray>("glAfter");
    QTest::addColumn<QByteArray>("platformAfter");

    // An unset GL integration becomes "none" while a user's value stays. A single platform that is
    // not brought along gets ";xcb" appended. Offscreen with arguments and an existing list both
    // stay as they are.
    QTest::newRow("nothing set") << QByteArray("-") << QByteArray("-") << QByteArray("none") << QByteArray("-");
    QTest::newRow("GL integration chosen by the user") << QByteArray("xcb_glx") << QByteArray("xcb")
                                                       << QByteArray("xcb_glx") << QByteArray("xcb");
    QTest::newRow("offscreen with arguments") << QByteArray("-") << QByteArray("offscreen:fontconfig")
                                              << QByteArray("none") << QByteArray("offscreen:fontconfig");
    QTest::newRow("a platform not brought along") << QByteArray("-") << QByteArray("wayland") << QByteArray("none")
                                                  << QByteArray("wayland;xcb");
    QTest::newRow("a list is left as it is") << QByteArray("-") << QByteArray("wayland;offscreen")
                                             << QByteArray("none") << QByteArray("wayland;offscreen");
}

void TestStartup::environmentForQt()
{
    QFETCH(QByteArray, gl);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, glAfter);
    QFETCH(QByteArray, platformAfter);
    const QByteArray savedGl = qgetenv("QT_XCB_GL_INTEGRATION");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    // "-" in a row means the variable is unset.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("QT_XCB_GL_INTEGRATION", gl);
    set("QT_QPA_PLATFORM", platform);
    // TZ is saved and unset because PrepareEnvironment writes it.
    const QByteArray savedTz = qgetenv("TZ");
    const bool tzWasSet = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");

    Startup::PrepareEnvironment();

    // The local zone is named, so the C library keeps the zone file it read.
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    // A TZ that is already set must be kept.
    qputenv("TZ", "Europe/Paris");
    Startup::PrepareEnvironment();
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Paris"));
    if (tzWasSet)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");

    // Read back before restoring, so a failing QCOMPARE still leaves the test's environment as it
    // found it.
    const QByteArray glNow = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") ? qgetenv("QT_XCB_GL_INTEGRATION") : "-";
    const QByteArray platformNow = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : "-";
    set("QT_XCB_GL_INTEGRATION", savedGl.isEmpty() ? QByteArray("-") : savedGl);
    set("QT_QPA_PLATFORM", savedPlatform.isEmpty() ? QByteArray("-") : savedPlatform);
    QCOMPARE(glNow, glAfter);
    QCOMPARE(platformNow, platformAfter);
}

void TestStartup::dumpNameFromTime_data()
{
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");

    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // The offset is added to the UTC second before it is split into fields. 2024-02-28 23:30 plus
    // 3600 gives 29 February. 2100 is divisible by 100 but not by 400, so 28 February 23:00 plus
    // 7200 gives 1 March 01:00. 19800 is 5 h 30, so 20:00 gives 01:30 the next day.
    QTest::newRow("plain afternoon") << utc(2025, 3, 3, 14, 5, 9) << 0 << "2025_03_03_14_05_09.dmp";
    QTest::newRow("epoch") << utc(1970, 1, 1, 0, 0, 0) << 0 << "1970_01_01_00_00_00.dmp";
    QTest::newRow("offset reaches a leap day") << utc(2024, 2, 28, 23, 30, 0) << 3600 << "2024_02_29_00_30_00.dmp";
    QTest::newRow("leap day ends") << utc(2024, 2, 29, 23, 59, 59) << 3600 << "2024_03_01_00_59_59.dmp";
    QTest::newRow("2000 is a leap year") << utc(2000, 2, 28, 23, 0, 0) << 7200 << "2000_02_29_01_00_00.dmp";
    QTest::newRow("2100 is not") << utc(2100, 2, 28, 23, 0, 0) << 7200 << "2100_03_01_01_00_00.dmp";
    QTest::newRow("west of UTC, back into the old year")
        << utc(2025, 1, 1, 2, 15, 0) << -5 * 3600 << "2024_12_31_21_15_00.dmp";
    QTest::newRow("half-hour offset") << utc(2025, 6, 30, 20, 0, 0) << 19800 << "2025_07_01_01_30_00.dmp";
}

void TestStartup::dumpNameFromTime()
{
    QFETCH(QDateTime, utc);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    // One byte more than kNameLength, for the terminating NUL.
    char name[CrashDumpHandler::kNameLength + 1];
    CrashDumpHandler::FormatDumpName(static_cast<time_t>(utc.toSecsSinceEpoch()), offset, name);
    QCOMPARE(QString::fromLatin1(name), expected);
}

void TestStartup::crashLeavesOneDump_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QByteArray>("detail");  // a frame of the backtrace, or the thread

    // A null write must report address zero.
    QTest::newRow("null pointer") << "segv" << int(SIGSEGV)
                                  << QByteArray("reason: signal 11 (SIGSEGV), code 1\naddress: 0x0000000000000000\n")
                                  << QByteArray("CrashOnNullPointer");
    QTest::newRow("truncated mapping") << "bus" << int(SIGBUS) << QByteArray("(SIGBUS)")
                                       << QByteArray("CrashOnTruncatedMapping");
    QTest::newRow("trap instruction") << "ill" << int(SIGILL) << QByteArray("(SIGILL)")
                                      << QByteArray("CrashOnTrap");
    QTest::newRow("raised SIGFPE") << "fpe" << int(SIGFPE) << QByteArray("(SIGFPE)")
                                   << QByteArray("CrashByRaisingSigfpe");
    QTest::newRow("abort") << "abort" << int(SIGABRT) << QByteArray("(SIGABRT)") << QByteArray("CrashByAbort");
    // std::terminate ends the process with SIGABRT. Here the detail is the thread's name in
    // quotes, followed by a newline, not a function.
    QTest::newRow("exception leaves a QThread")
        << "thread-exception" << int(SIGABRT)
        << QByteArray("reason: std::terminate\nexception: std::runtime_error: worker thread failed\n")
        << QByteArray("\"QThread\"\n");
}

void TestStartup::crashLeavesOneDump()
{
    QFETCH(QString, kind);
    QFETCH(int, signal);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, detail);
    QTemporaryDir dataHome;  // no base folder yet: the handler makes the folders

    // One second earlier, because the dump name drops sub-second digits. No TZ is given, so the
    // name and both bounds are in local time.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    QProcess helper;
    StartHelper(helper, dataHome.path(), {kind});
    QVERIFY(helper.waitForFinished(kProcessTimeoutMs));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(helper.exitCode(), signal);

    const QFileInfoList dumps = DumpFiles(dataHome.path());
    // Exactly one dump, even though a crash may pass through more than one handler path.
    QCOMPARE(dumps.size(), 1);
    const QString name = dumps.first().fileName();
    QVERIFY2(QRegularExpression(R"(^\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}\.dmp$)").match(name).hasMatch(),
             qPrintable(name));
    // fromString with a format gives local time, matching before and after.
    const QDateTime named = QDateTime::fromString(dumps.first().completeBaseName(), "yyyy_MM_dd_hh_mm_ss");
    QVERIFY2(named >= before && named <= after, qPrintable(name));

    QFile dump(dumps.first().filePath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    QVERIFY2(text.contains(reason), text.constData());
    QVERIFY2(text.contains("\nthread: "), text.constData());
    QVERIFY2(text.contains(detail), text.constData());
    QVERIFY2(text.contains("\nbacktrace:\n#0 0x"), text.constData());
    // The canonical path, with links resolved, as the dump is expected to record it.
    const QString helperFile = QFileInfo(QStringLiteral(STARTUP_HELPER)).canonicalFilePath();
    QVERIFY2(text.contains("\nprogram: " + QFile::encodeName(helperFile) + "\n"),
             text.constData());
    QVERIFY2(text.contains("\nbuild-id: " + BuildId(helperFile) + "\n"), text.constData());
    // The crashing function's frame names it and resolves with addr2line,
    // whatever the build type inlined.
    if (!detail.startsWith('"')) {
        const QByteArray frame = FrameNaming(text, detail);
        QVERIFY2(!frame.isEmpty(), text.constData());
        // With -i, a function inlined into its caller still appears in the addr2line output.
        QVERIFY2(Resolve(frame).contains(detail), frame.constData());
    }
}

void TestStartup::dumpNamedByLocalTime_data()
{
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<int>("offset");
    // In POSIX TZ strings the sign is inverted: "XYZ-05:30" is 5 h 30 east (19800) and "ABC+08" is
    // 8 hours west.
    QTest::newRow("UTC") << "UTC0" << 0;
    QTest::newRow("east, half hour") << "XYZ-05:30" << 19800;
    QTest::newRow("west") << "ABC+08" << -8 * 3600;
}

void TestStartup::dumpNamedByLocalTime()
{
    QFETCH(QString, timeZone);
    QFETCH(int, offset);
    QTemporaryDir dataHome;

    // Bounds in the helper zone's wall-clock time, built from UTC and the offset, so the test's
    // own zone plays no part. Milliseconds are dropped, so a name in the same second still
    // matches.
    const QDateTime before = WallClock(QDateTime::currentDateTimeUtc(), offset);
    QProcess helper;
    StartHelper(helper, dataHome.path(), {"segv"}, timeZone);
    QVERIFY(helper.waitForFinished(kProcessTimeoutMs));
    const QDateTime after = WallClock(QDateTime::currentDateTimeUtc(), offset);

    const QFileInfoList dumps = DumpFiles(dataHome.path());
    QCOMPARE(dumps.size(), 1);
    QDateTime named = QDateTime::fromString(dumps.first().completeBaseName(), "yyyy_MM_dd_hh_mm_ss");
    // Relabelling keeps the date and time fields and only changes the spec, so the name compares
    // with the WallClock bounds.
    named.setTimeSpec(Qt::UTC);
    QVERIFY2(named >= before && named <= after, qPrintable(dumps.first().fileName()));
}

void TestStartup::noDumpWithoutHandler()
{
    QTemporaryDir dataHome;
    QProcess helper;
    StartHelper(helper, dataHome.path(), {"segv", "--no-handler"});
    QVERIFY(helper.waitForFinished(kProcessTimeoutMs));
    // Killed by the signal, or (sanitizer tree) ended by the sanitizer's report.
    QVERIFY(helper.exitStatus() == QProcess::CrashExit || helper.exitCode() != 0);
    // Without the handler, no dump may appear.
    QVERIFY(DumpFiles(dataHome.path()).isEmpty());
}

VOGM_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
