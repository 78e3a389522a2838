// The built program as a process: it shows its main window under the
// offscreen platform with a scenario world, a second start shows the "already
// running" notice and exits 0 while the first keeps running, and SIGTERM or
// SIGINT end it through its close sequence with exit code 0, releasing the
// single-instance lock; its trace is silent unless asked for, and so is its
// start in a session without a runtime folder. A FIFO named as the scenario
// holds up neither the world's commands nor the end; the page host, too,
// starts without a word of a runtime folder.
#include "programprocess.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(VOGM_PROGRAM);
const QString kWorldTool = QStringLiteral(VOGM_WORLD_TOOL);
const QString kPageHost = QStringLiteral(VOGM_PAGEHOST);
const QString kMainWindow = QStringLiteral("DialogMain");
const QString kAlreadyRunning = QStringLiteral("ExeIsRun");
// A device name only the scenario below knows, so a command on it proves the
// program runs that world and not the default one.
const QString kScenarioReceiver = QStringLiteral("smoke-receiver");

const char kScenario[] = R"({
  "timing": {"readLatencyMs": 2, "fullReadMs": 20},
  "mice": [
    {"name": "smoke-mouse", "mid": 2, "modelName": "VOM-M2", "address": "11:22:33", "battery": 55}
  ],
  "receivers": [
    {"name": "smoke-receiver", "linkType": 1, "pid": "0xFF14", "mid": 2, "address": "11:22:33",
     "mouse": "smoke-mouse", "modelName": "VOR-M2-4K"}
  ]
})";

}  // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_scenario;
    QString m_worldFolder;

    std::unique_ptr<ProgramProcess> Program()
    {
        return std::make_unique<ProgramProcess>(
            kProgram, ProgramProcess::Environment(m_scenario, m_worldFolder, TestSupport::AppFolder()));
    }

    std::unique_ptr<ProgramProcess> StartShown()
    {
        auto program = Program();
        program->Start();
        if (!program->WaitShown(kMainWindow)) {
            qWarning() << "output:" << program->OutputLines() << "errors:" << program->ErrorText();
            return nullptr;
        }
        return program;
    }

    // Runs the vogm-world tool against the running program, once, and waits
    // for the library's answer in the control folder.
    QString WorldCommandResult(const QStringList &command)
    {
        const QString resultPath = m_worldFolder + QStringLiteral("/last-result.txt");
        QFile::remove(resultPath);
        QProcess tool;
        tool.setProcessEnvironment(ProgramProcess::Environment(m_scenario, m_worldFolder, QString()));
        tool.start(kWorldTool, command);
        if (!tool.waitForFinished(TestSupport::kHangGuardMs) || tool.exitCode() != 0)
            return QStringLiteral("tool failed: ") + QString::fromLocal8Bit(tool.readAll());
        if (!TestSupport::WaitFor([&] { return QFileInfo::exists(resultPath); }, TestSupport::kHangGuardMs))
            return QStringLiteral("no result");
        QFile result(resultPath);
        if (!result.open(QIODevice::ReadOnly))
            return QStringLiteral("unreadable");
        return QString::fromUtf8(result.readAll()).trimmed();
    }

    // Puts `what` at `path`: "nothing", "file", "folder <mode>", or "link" (to
    // the folder `linkTarget`, made with mode 700); "-" puts nothing either.
    static bool Place(const QString &path, const QString &what, const QString &linkTarget = QString())
    {
        const QByteArray name = QFile::encodeName(path);
        if (what == "file") {
            QFile file(path);
            return file.open(QIODevice::WriteOnly);
        }
        if (what.startsWith(QLatin1String("folder ")))
            return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), what.mid(7).toUInt(nullptr, 8)) == 0;
        if (what == "link")
            return Place(linkTarget, QStringLiteral("folder 700")) && QFile::link(linkTarget, path);
        return true;
    }

    // What is at `path`, in Place's words.
    static QString What(const QString &path)
    {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return QStringLiteral("nothing");
        if (S_ISLNK(status.st_mode))
            return QStringLiteral("link");
        if (S_ISDIR(status.st_mode))
            return QStringLiteral("folder %1").arg(status.st_mode & 0777, 0, 8);
        return QStringLiteral("file");
    }

    // Starts the program with TMPDIR `temporary` and XDG_RUNTIME_DIR
    // `session` (unset when empty) and ends it with SIGTERM once its main
    // window shows: true when it ended with 0. `errors` takes what it printed
    // on standard error.
    bool StartShownAndEnd(const QString &temporary, const QString &session, QString *errors)
    {
        QProcessEnvironment environment = ProgramProcess::Environment(m_scenario, m_worldFolder, TestSupport::AppFolder());
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        if (session.isEmpty())
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), session);
        ProgramProcess program(kProgram, environment);
        program.Start();
        const bool ended = program.WaitShown(kMainWindow) && program.Signal(SIGTERM) && program.WaitEnded()
                           && program.Process().exitCode() == 0;
        *errors = program.ErrorText();
        return ended;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_scenario = m_folder.filePath(QStringLiteral("world.json"));
        m_worldFolder = m_folder.filePath(QStringLiteral("world-control"));
        QFile scenario(m_scenario);
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        scenario.write(kScenario);
        scenario.close();
        QVERIFY(QDir().mkpath(m_worldFolder));
    }

    void showsMainWindowAndRunsTheScenarioWorld()
    {
        auto program = StartShown();
        QVERIFY(program);
        QVERIFY2(!program->ErrorText().contains(QStringLiteral("not used")), qPrintable(program->ErrorText()));

        QCOMPARE(WorldCommandResult({QStringLiteral("unplug"), kScenarioReceiver}),
                 QStringLiteral("ok: unplug ") + kScenarioReceiver);
        QVERIFY(program->Running());
        QCOMPARE(program->OutputLines().count(QStringLiteral("shown: ") + kMainWindow), 1);
    }

    // Qt loads plugins only from the folder beside the program that its
    // compiled-in qt.conf names, and only the ones the program uses: the
    // platform, no image formats (PNG is built in).
    void pluginsComeOnlyFromTheProgramFolder()
    {
        QProcessEnvironment environment = ProgramProcess::Environment(m_scenario, m_worldFolder, TestSupport::AppFolder());
        environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
        ProgramProcess program(kProgram, environment);
        program.Start();
        QVERIFY2(program.WaitShown(kMainWindow), qPrintable(program.ErrorText()));
        const QString folder = QFileInfo(kProgram).absolutePath() + QStringLiteral("/plugins/");
        const QStringList loaded = program.ErrorText().split('\n').filter(QStringLiteral("loaded library"));
        QVERIFY2(!loaded.isEmpty(), qPrintable(program.ErrorText()));
        for (const QString &line : loaded) {
            QVERIFY2(line.contains(folder), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("imageformats")), qPrintable(line));
        }
    }

    // The trace says nothing unless the logging rules ask for it; asked, its
    // words come on standard error under their category.
    void traceOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("traced");
        QTest::newRow("default") << QString() << false;
        QTest::newRow("other categories") << QStringLiteral("qt.*.debug=true") << false;
        QTest::newRow("asked") << QStringLiteral("vogm.trace.debug=true") << true;
    }

    void traceOnlyWhenAsked()
    {
        QFETCH(QString, rules);
        QFETCH(bool, traced);
        QProcessEnvironment environment = ProgramProcess::Environment(m_scenario, m_worldFolder, TestSupport::AppFolder());
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        ProgramProcess program(kProgram, environment);
        program.Start();
        QVERIFY2(program.WaitShown(kMainWindow), qPrintable(program.ErrorText()));
        QVERIFY(program.Signal(SIGTERM));  // the close sequence says "close"
        QVERIFY(program.WaitEnded());

        const QStringList lines = program.ErrorText().split(QLatin1Char('\n'));
        QCOMPARE(lines.contains(QStringLiteral("vogm.trace: close")), traced);
        QVERIFY2(!lines.contains(QStringLiteral("close")), qPrintable(program.ErrorText()));
        if (!traced)
            QVERIFY2(lines.filter(QStringLiteral("vogm.trace")).isEmpty(), qPrintable(program.ErrorText()));
    }

    // A FIFO as the scenario would block whatever opens it for reading: the
    // world is the default one, told in one line, its commands are taken, and
    // one SIGTERM (the close button's road) ends the program.
    void fifoAsScenarioHoldsUpNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString fifo = folder.filePath(QStringLiteral("world.json"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const auto restore = qScopeGuard([this, scenario = m_scenario, worldFolder = m_worldFolder] {
            m_scenario = scenario;
            m_worldFolder = worldFolder;
        });
        m_scenario = fifo;
        m_worldFolder = folder.filePath(QStringLiteral("world-control"));
        auto program = StartShown();
        QVERIFY(program);

        QCOMPARE(WorldCommandResult({QStringLiteral("unplug"), QStringLiteral("r4k")}),
                 QStringLiteral("ok: unplug r4k"));
        QVERIFY(program->Signal(SIGTERM));
        QVERIFY2(program->WaitEnded(), "one SIGTERM did not end it");
        QCOMPARE(program->Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->Process().exitCode(), 0);
        const QStringList told = program->ErrorText().split('\n').filter(fifo);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("a FIFO, not a regular file")), qPrintable(told.first()));
    }

    // The page host gives Qt the program's environment: without a runtime
    // folder of the session, the program's own, so Qt says nothing of one.
    void pageHostSaysNothingOfARuntimeFolder()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QProcessEnvironment environment = ProgramProcess::Environment(
            QString(), temporary.filePath(QStringLiteral("world-control")), TestSupport::AppFolder());
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        ProgramProcess host(kPageHost, environment);
        host.Start();
        QVERIFY2(host.WaitShown(QStringLiteral("QTabWidget")), qPrintable(host.ErrorText()));
        QVERIFY2(!host.ErrorText().contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(host.ErrorText()));
        QCOMPARE(What(temporary.filePath(QStringLiteral("vogm-runtime-%1").arg(::geteuid()))),
                 QStringLiteral("folder 700"));
    }

    void secondStartShowsNoticeAndExitsZero()
    {
        auto first = StartShown();
        QVERIFY(first);

        auto second = Program();
        second->Start();
        QVERIFY(second->WaitShown(kAlreadyRunning));
        QVERIFY(second->WaitEnded());
        QCOMPARE(second->Process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->Process().exitCode() == 0, qPrintable(second->ErrorText()));
        QVERIFY(!second->OutputLines().contains(QStringLiteral("shown: ") + kMainWindow));

        QVERIFY(first->Running());
    }

    // Without an X display to open the program says so in one line, with
    // how to run it under Xvfb, and ends with exit code 1 (not Qt's abort).
    void withoutADisplayItSaysSoInOneLine_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("DISPLAY not set") << QString();
        int free = 32000;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free)))
            ++free;
        QTest::newRow("no server on the display") << QStringLiteral(":%1").arg(free);
    }

    void withoutADisplayItSaysSoInOneLine()
    {
        QFETCH(QString, display);
        QProcessEnvironment environment = ProgramProcess::Environment(m_scenario, m_worldFolder, TestSupport::AppFolder());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(kProgram, QStringList());
        QVERIFY(program.waitForFinished(TestSupport::kHangGuardMs));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(errors.count('\n') == 1 && errors.contains(QStringLiteral("needs an X display"))
                     && errors.contains(QStringLiteral("xvfb-run -a ")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(display.isEmpty() ? QStringLiteral("DISPLAY is not set") : display), qPrintable(errors));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    void terminationSignalClosesInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalClosesInOrder()
    {
        QFETCH(int, signalNumber);
        auto program = StartShown();
        QVERIFY(program);

        QVERIFY(program->Signal(signalNumber));
        QVERIFY(program->WaitEnded());
        QCOMPARE(program->Process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(program->Process().exitCode() == 0, qPrintable(program->ErrorText()));

        // The single-instance lock went with it: the next start is a first start.
        auto next = StartShown();
        QVERIFY(next);
        QVERIFY(next->Signal(SIGTERM));
        QVERIFY(next->WaitEnded());
        QVERIFY2(next->Process().exitCode() == 0, qPrintable(next->ErrorText()));
    }

    // Qt wants a runtime folder (XDG_RUNTIME_DIR) and, given none it would
    // take, makes its own and says so at every start. The program then uses
    // one of its own, vogm-runtime-<user id> in the temporary folder, and a
    // start prints nothing; a folder of that name that is a link or open to
    // others is left as it is, and one line says why it is not used.
    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("session");     // what XDG_RUNTIME_DIR names: "-" unset, else what is there
        QTest::addColumn<QString>("own");         // what is at vogm-runtime-<user id> before the start
        QTest::addColumn<bool>("ownUsed");        // the program's own folder was made and used
        QTest::addColumn<QString>("refusal");     // why the own folder is not used; empty: nothing printed
        QTest::newRow("unset") << "-" << "nothing" << true << QString();
        QTest::newRow("a file") << "file" << "nothing" << true << QString();
        QTest::newRow("a folder open to others") << "folder 755" << "nothing" << true << QString();
        QTest::newRow("a link to a folder of its own") << "link" << "nothing" << true << QString();
        QTest::newRow("a folder of its own") << "folder 700" << "nothing" << false << QString();
        QTest::newRow("a missing folder, made as Qt makes it") << "nothing" << "nothing" << false << QString();
        QTest::newRow("unset, the own folder is there") << "-" << "folder 700" << true << QString();
        QTest::newRow("unset, a link in place of the own folder")
            << "-" << "link" << false << QStringLiteral("it is a symbolic link");
        QTest::newRow("unset, the own folder open to others")
            << "-" << "folder 755" << false << QStringLiteral("its mode is 755, not 700");
    }

    void runtimeFolder()
    {
        QFETCH(QString, session);
        QFETCH(QString, own);
        QFETCH(bool, ownUsed);
        QFETCH(QString, refusal);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString sessionPath = temporary.filePath(QStringLiteral("session"));
        const QString ownPath = temporary.filePath(QStringLiteral("vogm-runtime-%1").arg(::geteuid()));
        const QString elsewhere = temporary.filePath(QStringLiteral("elsewhere"));
        QVERIFY(Place(sessionPath, session, elsewhere) && Place(ownPath, own, elsewhere));

        QString errors;
        const QString sessionNamed = session == "-" ? QString() : sessionPath;
        QVERIFY2(StartShownAndEnd(temporary.path(), sessionNamed, &errors), qPrintable(errors));

        if (refusal.isEmpty()) {
            QCOMPARE(errors, QString());
        } else {
            const QString line = QStringLiteral("The program's runtime folder is not used: ") + ownPath + ": " + refusal;
            QCOMPARE(errors, line + '\n');
        }
        // What was there stays as it was; a missing session folder is made.
        if (session == "nothing")
            QCOMPARE(What(sessionPath), QStringLiteral("folder 700"));
        else if (session != "-")
            QCOMPARE(What(sessionPath), session);
        QCOMPARE(What(ownPath), ownUsed ? QStringLiteral("folder 700") : own);
        if (session == "link" || own == "link")
            QCOMPARE(What(elsewhere), QStringLiteral("folder 700"));
    }

    // A TMPDIR that names no folder gives the program no temporary folder to
    // put its own runtime folder in: it goes to /tmp, never to the root
    // folder (Qt names the temporary folder "" then).
    void runtimeFolderWithoutATemporaryFolder_data()
    {
        QTest::addColumn<QString>("temporary");  // what TMPDIR names
        QTest::newRow("a missing folder") << "nothing";
        QTest::newRow("a file") << "file";
    }

    void runtimeFolderWithoutATemporaryFolder()
    {
        QFETCH(QString, temporary);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString temporaryPath = folder.filePath(QStringLiteral("temporary"));
        QVERIFY(Place(temporaryPath, temporary));
        const QString inRoot = QStringLiteral("/vogm-runtime-%1").arg(::geteuid());
        const bool inRootBefore = What(inRoot) != "nothing";

        QString errors;
        QVERIFY2(StartShownAndEnd(temporaryPath, QString(), &errors), qPrintable(errors));

        const bool madeInRoot = !inRootBefore && What(inRoot) != "nothing";
        if (madeInRoot)
            ::rmdir(QFile::encodeName(inRoot).constData());
        QVERIFY2(!madeInRoot, qPrintable(inRoot));
        QCOMPARE(errors, QString());
        QCOMPARE(What(temporaryPath), temporary);
    }
};

VOGM_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
