// `cmake --install` into a fresh prefix: the program, its device library, the
// data files and the pictures land together in the application folder, the
// desktop entry names the installed program and an installed icon, and the
// installed program starts from there (its run path finds the installed
// library, and it loads its files from its own folder) and its window carries
// the desktop entry's class; scripts/uninstall takes it all away again, and
// only that, for the DESTDIR it was made with.
#include "programprocess.h"
#include "testsupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace {

const QString kCMake = QStringLiteral(VOGM_CMAKE);
const QString kBuildDir = QStringLiteral(VOGM_BUILD_DIR);
const QString kSourceDir = QStringLiteral(VOGM_SOURCE_DIR);
const QString kAppDir = QStringLiteral(VOGM_INSTALL_APPDIR);
const QString kIconName = QStringLiteral("veltrane-orvandel");

}  // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;
    QString m_appFolder;

    QString Installed(const QString &relative) const { return m_prefix.filePath(relative); }

    // The [Desktop Entry] keys of the installed desktop file.
    QMap<QString, QString> DesktopEntry() const
    {
        QMap<QString, QString> keys;
        QFile file(Installed(QStringLiteral("share/applications/veltrane-orvandel.desktop")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return keys;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (lines.value(0) != QLatin1String("[Desktop Entry]"))
            return keys;
        for (const QString &line : lines.mid(1)) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                keys.insert(line.left(equals), line.mid(equals + 1));
        }
        return keys;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        // A folder that was there before the installation, as /usr/local/bin is.
        QVERIFY(QDir(m_prefix.path()).mkpath(QStringLiteral("bin")));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(kCMake, {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY(install.waitForFinished(4 * TestSupport::kHangGuardMs));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
        m_appFolder = Installed(kAppDir);
    }

    void applicationFolderHoldsEverythingTheProgramLoads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("binary");  // a program or library; else a data file
        QTest::newRow("program") << QStringLiteral("VeltraneOrvandel") << true;
        QTest::newRow("device library") << QStringLiteral("libHIDUsb.so") << true;
        QTest::newRow("world tool") << QStringLiteral("vogm-world") << true;
        QTest::newRow("Config.ini") << QStringLiteral("usersetting/Config.ini") << false;
        QTest::newRow("English") << QStringLiteral("Language/0-English.xml") << false;
        QTest::newRow("Japanese") << QStringLiteral("Language/5-Japanese.xml") << false;
        QTest::newRow("web links") << QStringLiteral("Language/Net.xml") << false;
        QTest::newRow("sensor description") << QStringLiteral("driver_sensor.h") << false;
        QTest::newRow("mouse image") << QStringLiteral("bin/VOM-M2_v1.3.bin") << false;
        QTest::newRow("receiver image") << QStringLiteral("bin/VOR-M2-4K_v1.2.bin") << false;
        QTest::newRow("page background grain") << QStringLiteral("Picture/Dialog/Grain.png") << false;
        QTest::newRow("notice picture") << QStringLiteral("Picture/WarningDialog/BackGround.png") << false;
    }

    void applicationFolderHoldsEverythingTheProgramLoads()
    {
        QFETCH(QString, path);
        QFETCH(bool, binary);
        const QFileInfo installed(m_appFolder + QLatin1Char('/') + path);
        QVERIFY2(installed.isFile() && installed.size() > 0, qPrintable(installed.filePath()));
        if (binary) {
            // Binaries get their run path rewritten, so only the mode is checked
            // (a shared library needs no execute bit).
            if (!path.endsWith(QLatin1String(".so")))
                QVERIFY(installed.isExecutable());
        } else {
            // Data files are installed as staged.
            QFile staged(TestSupport::AppFolder() + QLatin1Char('/') + path);
            QFile copy(installed.filePath());
            QVERIFY(staged.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
            QVERIFY(staged.readAll() == copy.readAll());
        }
    }

    void everyStagedFileIsInstalled()
    {
        // Whatever the build stages beside the program must be installed too.
        QDir stage(TestSupport::AppFolder());
        QStringList missing;
        QDirIterator it(stage.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = stage.relativeFilePath(it.next());
            if (!QFileInfo::exists(m_appFolder + QLatin1Char('/') + relative))
                missing << relative;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
    }

    void desktopEntryNamesTheInstalledProgramAndIcon()
    {
        const QMap<QString, QString> entry = DesktopEntry();
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Veltrane Orvandel Gaming Mouse"));
        const QString program = QFileInfo(m_appFolder + QStringLiteral("/VeltraneOrvandel")).absoluteFilePath();
        QCOMPARE(entry.value(QStringLiteral("Exec")), QLatin1Char('"') + program + QLatin1Char('"'));
        QCOMPARE(entry.value(QStringLiteral("TryExec")), program);
        QCOMPARE(entry.value(QStringLiteral("Icon")), kIconName);
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const QString icon = Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kIconName));
            QImage image(icon);
            QVERIFY2(!image.isNull(), qPrintable(icon));
            QCOMPARE(image.size(), QSize(size, size));
        }
    }

    void launcherLinkPointsAtTheProgram()
    {
        const QFileInfo link(Installed(QStringLiteral("bin/veltrane-orvandel")));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.canonicalFilePath(), QFileInfo(m_appFolder + QStringLiteral("/VeltraneOrvandel")).canonicalFilePath());
    }

    void installedProgramStartsFromItsFolder()
    {
        QTemporaryDir control;
        QVERIFY(control.isValid());
        // No VOGM_APP_DIR and no library path: only what the installed tree provides.
        QProcessEnvironment environment = ProgramProcess::Environment(QString(), control.path(), QString());
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.remove(QStringLiteral("VOGM_SCENARIO"));
        ProgramProcess program(Installed(QStringLiteral("bin/veltrane-orvandel")), environment);
        program.Start();
        QVERIFY2(program.WaitShown(QStringLiteral("DialogMain")), qPrintable(program.ErrorText()));
        QVERIFY(program.Signal(SIGTERM));
        QVERIFY(program.WaitEnded());
        QVERIFY2(program.Process().exitCode() == 0, qPrintable(program.ErrorText()));
    }

    // Started through its start link, the window carries the class that the
    // desktop entry's StartupWMClass names, so the desktop takes the window
    // for the entry's (Qt would take the class from the link's name).
    void launcherWindowCarriesTheDesktopEntrysClass()
    {
        QProcess xvfb;
        const QString display = StartXvfb(&xvfb);
        QVERIFY2(!display.isEmpty(), "Xvfb did not start (scripts/setup-deps installs it)");
        QTemporaryDir control;
        QVERIFY(control.isValid());
        QProcessEnvironment environment = ProgramProcess::Environment(QString(), control.path(), QString());
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.remove(QStringLiteral("VOGM_SCENARIO"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        ProgramProcess program(Installed(QStringLiteral("bin/veltrane-orvandel")), environment);
        program.Start();
        QVERIFY2(program.WaitShown(QStringLiteral("DialogMain")), qPrintable(program.ErrorText()));
        QStringList classes = ViewableWindowClasses(display);
        QVERIFY(program.Signal(SIGTERM));
        QVERIFY(program.WaitEnded());
        xvfb.terminate();
        QVERIFY(xvfb.waitForFinished(TestSupport::kHangGuardMs));

        const QString entryClass = DesktopEntry().value(QStringLiteral("StartupWMClass"));
        QVERIFY(!entryClass.isEmpty());
        classes.removeDuplicates();
        QCOMPARE(classes, QStringList{entryClass});
    }

    // The uninstall removes every file and every folder the installation
    // made; the prefix and its bin were there before, so they stay, empty.
    void uninstallLeavesNoFolderBehind()
    {
        QProcess uninstall;
        uninstall.setProcessChannelMode(QProcess::MergedChannels);
        uninstall.start(kSourceDir + QStringLiteral("/scripts/uninstall"), {kBuildDir});
        QVERIFY(uninstall.waitForFinished(TestSupport::kHangGuardMs));
        QVERIFY2(uninstall.exitStatus() == QProcess::NormalExit && uninstall.exitCode() == 0,
                 uninstall.readAll().constData());
        QStringList left;
        QDirIterator it(m_prefix.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
        QCOMPARE(left, QStringList{Installed(QStringLiteral("bin"))});
    }

    // Into a staging folder (DESTDIR) under a prefix whose folders it does
    // not have yet, once or twice, the second time with the prefix spelled
    // another way: the uninstall with the same DESTDIR leaves it empty, and
    // its last line counts what it removed.
    void stagedUninstallLeavesNoFolderBehind_data()
    {
        QTest::addColumn<QString>("secondPrefix");  // none: one installation
        QTest::addColumn<QString>("from");          // the second installation's working folder
        QTest::newRow("one installation") << QString() << QString();
        QTest::newRow("two installations into one new prefix") << kStagedPrefix << QString();
        QTest::newRow("the second names the prefix through . and ..")
            << "/opt/vendor/x/../other/./../veltrane-orvandel/." << QString();
        QTest::newRow("the second names the prefix relative to its working folder")
            << "opt/vendor/veltrane-orvandel" << "/";
    }

    void stagedUninstallLeavesNoFolderBehind()
    {
        QFETCH(QString, secondPrefix);
        QFETCH(QString, from);
        const QString stage = m_stage.path();
        QString failed = StagedInstallation();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (!secondPrefix.isEmpty()) {
            failed = InstallStaged(stage, secondPrefix, from);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        QVERIFY(QFileInfo(stage + kStagedPrefix + "/" + kAppDir + "/VeltraneOrvandel").isExecutable());
        int files = 0;
        int folders = 0;
        for (const QString &entry : EntriesBelow(stage))
            ++(QFileInfo(entry).isDir() && !QFileInfo(entry).isSymLink() ? folders : files);

        QString output;
        failed = UninstallStaged(stage, &output);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(EntriesBelow(stage), QStringList());
        const QString told = QStringLiteral("uninstall: removed %1 files and %2 folders of the installation into %3")
                                 .arg(files).arg(folders).arg(stage + kStagedPrefix);
        QCOMPARE(output.trimmed(), told);
    }

    // A call whose DESTDIR is not the one the installation was made with is
    // refused in one line, before anything is removed or the record changed;
    // the call with the right one then removes it all.
    void uninstallRefusesAnotherDestdir()
    {
        const QString stage = m_stage.path();
        QString failed = StagedInstallation();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QStringList installed = EntriesBelow(stage);
        const QByteArray record = ReadFile(kBuildDir + QStringLiteral("/install_folders.txt"));
        QVERIFY(!record.isEmpty());

        const QStringList wrongCalls{QString(), QStringLiteral("/nonexistent-stage"), stage + "/opt",
                                     stage + kStagedPrefix};
        for (const QString &called : wrongCalls) {
            QString output;
            failed = RunStaged(called, kSourceDir + QStringLiteral("/scripts/uninstall"), {kBuildDir}, &output);
            const QByteArray call = ("DESTDIR=" + called + ": " + output).toLocal8Bit();
            QVERIFY2(!failed.isEmpty(), call.constData());
            QVERIFY2(output.startsWith(QStringLiteral("uninstall: refused: ")) && output.count(QLatin1Char('\n')) == 1,
                     call.constData());
            QVERIFY2(EntriesBelow(stage) == installed, call.constData());
            QVERIFY2(ReadFile(kBuildDir + QStringLiteral("/install_folders.txt")) == record, call.constData());
        }

        failed = UninstallStaged(stage);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(EntriesBelow(stage), QStringList());
    }

    // A manifest that lists a file not below the recorded prefix, or a record
    // that names a folder neither in it nor above it, is refused in one line
    // that names it, before anything is removed or the record changed.
    void uninstallRefusesAPathOutsideThePrefix_data()
    {
        QTest::addColumn<QString>("list");    // the list the line is added to
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("placed");  // what stands there in the staging folder: a file or an empty folder
        QTest::addColumn<QString>("told");    // the line's text after the list's path
        const QString prefix = kStagedPrefix;
        const QString notBelow = ", not below the prefix " + prefix + " that " + kBuildDir
            + "/install_folders.txt names; nothing was removed";
        const QString notInNorAbove = ", neither in the prefix " + prefix + " nor above it; nothing was removed";
        QTest::newRow("manifest: a file above the prefix through ..")
            << "install_manifest.txt" << prefix + "/../../x" << "/opt/x"
            << " lists " + prefix + "/../../x (that is /opt/x)" + notBelow;
        QTest::newRow("manifest: a file elsewhere")
            << "install_manifest.txt" << "/etc/x" << "/etc/x" << " lists /etc/x" + notBelow;
        QTest::newRow("manifest: a relative path")
            << "install_manifest.txt" << "opt/x" << "/opt/x" << " lists opt/x, not an absolute path; nothing was removed";
        QTest::newRow("record: an empty folder elsewhere")
            << "install_folders.txt" << "/srv/other" << "/srv/other/" << " names the folder /srv/other" + notInNorAbove;
        QTest::newRow("record: a folder beside the prefix through ..")
            << "install_folders.txt" << prefix + "/../other" << "/opt/vendor/other/"
            << " names the folder " + prefix + "/../other (that is /opt/vendor/other)" + notInNorAbove;
        QTest::newRow("record: the root") << "install_folders.txt" << "/" << "/"
                                          << " names the folder /, which no installation makes; nothing was removed";
    }

    void uninstallRefusesAPathOutsideThePrefix()
    {
        QFETCH(QString, list);
        QFETCH(QString, line);
        QFETCH(QString, placed);
        QFETCH(QString, told);
        const QString stage = m_stage.path();
        QString failed = StagedInstallation();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(QDir().mkpath(QFileInfo(stage + placed).path()));
        if (!placed.endsWith('/'))
            QVERIFY(WriteFile(stage + placed, "theirs"));
        const QString path = kBuildDir + QLatin1Char('/') + list;
        QByteArray listed = ReadFile(path);
        if (!listed.endsWith('\n'))
            listed += '\n';
        QVERIFY(WriteFile(path, listed + line.toUtf8() + '\n'));
        const QStringList before = EntriesBelow(stage);
        const QByteArray record = ReadFile(kBuildDir + QStringLiteral("/install_folders.txt"));

        QString output;
        int exitCode = -1;
        UninstallStaged(stage, &output, &exitCode);
        QCOMPARE(exitCode, 1);
        QCOMPARE(output, "uninstall: refused: " + path + told + '\n');
        QCOMPARE(EntriesBelow(stage), before);
        QCOMPARE(ReadFile(kBuildDir + QStringLiteral("/install_folders.txt")), record);
    }

    // A FIFO in place of the manifest or the record is refused in one line,
    // not waited on, and nothing is removed.
    void uninstallRefusesAFifoForItsLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("manifest") << QStringLiteral("install_manifest.txt");
        QTest::newRow("record") << QStringLiteral("install_folders.txt");
    }

    void uninstallRefusesAFifoForItsLists()
    {
        QFETCH(QString, list);
        const QString stage = m_stage.path();
        QString failed = StagedInstallation();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QStringList installed = EntriesBelow(stage);
        const QString path = kBuildDir + QLatin1Char('/') + list;
        const QByteArray content = ReadFile(path);
        QVERIFY(QFile::remove(path));
        // Put back before anything else reads or writes the tree's lists.
        const auto putBack = qScopeGuard([&] {
            QFile::remove(path);
            WriteFile(path, content);
        });
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

        QString output;
        failed = UninstallStaged(stage, &output);
        QVERIFY2(!failed.isEmpty(), qPrintable(output));
        QVERIFY2(output.startsWith(QStringLiteral("uninstall: ")) && output.contains(path)
                     && output.count(QLatin1Char('\n')) == 1,
                 qPrintable(output));
        QCOMPARE(EntriesBelow(stage), installed);
    }

    // Something that is not the installation's, put where the uninstall
    // looks after the installation: it stays, with every folder that holds
    // it, nothing is removed through a link, and the uninstall names in a
    // line each folder it leaves for it. Once it is gone, a second run
    // removes the rest.
    void uninstallLeavesWhatItDidNotMake_data()
    {
        QTest::addColumn<QString>("path");   // below the staging folder
        QTest::addColumn<QString>("kind");   // folder, file, or link (to a folder elsewhere)
        QTest::addColumn<QString>("named");  // the folder the uninstall names as left
        QTest::addColumn<bool>("before");    // the folder at `path` was there before the installation
        const QString prefix = kStagedPrefix;
        const QString app = prefix + "/" + kAppDir;
        QTest::newRow("empty folder of other software above the prefix")
            << "/opt/vendor/other-software" << "folder" << "/opt/vendor" << false;
        QTest::newRow("empty folder of other software in the prefix")
            << prefix + "/share/other-software" << "folder" << prefix + "/share" << false;
        QTest::newRow("the user's file in the application folder")
            << app + "/usersetting/notes.txt" << "file" << app + "/usersetting" << false;
        QTest::newRow("a link in place of a folder the installation made")
            << prefix + "/share/applications" << "link" << prefix + "/share/applications" << false;
        QTest::newRow("a link in place of a folder that was there before")
            << prefix + "/bin" << "link" << prefix + "/bin" << true;
    }

    void uninstallLeavesWhatItDidNotMake()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QFETCH(bool, before);
        QTemporaryDir ownStage;  // for an installation with a folder there before
        QTemporaryDir elsewhere;
        const QString stage = before ? ownStage.path() : m_stage.path();
        const QString placed = stage + path;
        if (before)
            QVERIFY(QDir().mkpath(placed));
        QString failed = before ? InstallStaged(stage) : StagedInstallation();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        // The link's folder holds a file of the user's of the same name as
        // each file the installation put into the folder it stands for, and
        // a folder.
        QStringList elsewhereHolds{"theirs"};
        if (kind == "link") {
            QVERIFY(QDir(elsewhere.path()).mkdir("theirs"));
            for (const QString &name : QDir(placed).entryList(QDir::Files | QDir::System)) {
                QVERIFY(WriteFile(elsewhere.filePath(name), "theirs"));
                elsewhereHolds << name;
            }
            QVERIFY(elsewhereHolds.size() > 1);
            elsewhereHolds.sort();
            QVERIFY(QDir(placed).removeRecursively());
            QVERIFY(QFile::link(elsewhere.path(), placed));
        } else if (kind == "file") {
            QVERIFY(WriteFile(placed, "mine"));
        } else {
            QVERIFY(QDir().mkdir(placed));
        }

        QString output;
        failed = UninstallStaged(stage, &output);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // What stays: the thing and the folders down to it, nothing else.
        QStringList stays;
        for (QString folder = path; folder != "/"; folder = QFileInfo(folder).path())
            stays << stage + folder;
        std::sort(stays.begin(), stays.end());
        QCOMPARE(EntriesBelow(stage), stays);
        if (kind == "link") {
            QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), elsewhereHolds);
            for (const QString &name : qAsConst(elsewhereHolds)) {
                if (name != "theirs")
                    QCOMPARE(ReadFile(elsewhere.filePath(name)), QByteArray("theirs"));
            }
        }
        QStringList told;
        for (const QString &line : output.split('\n')) {
            if (line.startsWith("uninstall: left "))
                told << line.mid(16).section(':', 0, 0);
        }
        QCOMPARE(told, QStringList{stage + named});

        QVERIFY(kind == "folder" ? QDir().rmdir(placed) : QFile::remove(placed));
        failed = UninstallStaged(stage);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Folders that were there before stay.
        stays.removeOne(placed);
        QCOMPARE(EntriesBelow(stage), before ? stays : QStringList());
    }

private:
    static const QString kStagedPrefix;

    // The staging folder of the installations most uninstall cases start from.
    QTemporaryDir m_stage;
    // Hard links to the files of the first of them as it was installed, and
    // the manifest and record that installation wrote.
    QTemporaryDir m_pristine;
    QByteArray m_pristineManifest;
    QByteArray m_pristineRecord;

    // An installation into m_stage as `cmake --install` made it, on an empty
    // m_stage: the first one is installed; later ones get the same files back
    // as hard links, and the tree's manifest and record as that installation
    // wrote them (an installation copies tens of MiB, which takes seconds on a
    // loaded machine). Nothing when it is there, else why not.
    QString StagedInstallation()
    {
        const QString manifest = kBuildDir + QStringLiteral("/install_manifest.txt");
        const QString record = kBuildDir + QStringLiteral("/install_folders.txt");
        if (!m_stage.isValid() || !m_pristine.isValid() || !QDir(m_stage.path()).removeRecursively()
            || !QDir().mkdir(m_stage.path()))
            return QStringLiteral("no empty staging folder");
        if (m_pristineRecord.isEmpty()) {
            const QString failed = InstallStaged(m_stage.path());
            if (!failed.isEmpty())
                return failed;
            m_pristineManifest = ReadFile(manifest);
            m_pristineRecord = ReadFile(record);
            return LinkTree(m_stage.path(), m_pristine.path());
        }
        if (!WriteFile(manifest, m_pristineManifest) || !WriteFile(record, m_pristineRecord))
            return QStringLiteral("the manifest and record could not be put back");
        return LinkTree(m_pristine.path(), m_stage.path());
    }
    // Everything below `from`, below `to` as hard links (links as links).
    static QString LinkTree(const QString &from, const QString &to)
    {
        QProcess copy;
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QStringLiteral("cp"), {QStringLiteral("-al"), from + QStringLiteral("/."), to});
        const bool ended = copy.waitForFinished(TestSupport::kHangGuardMs);
        return ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0
                   ? QString()
                   : QStringLiteral("cp -al: ") + QString::fromLocal8Bit(copy.readAll());
    }

    // Runs `program` to its end with DESTDIR=`stage` (none when empty):
    // nothing when it ended with 0, else what it printed. Its output goes to
    // `output`.
    static QString RunStaged(const QString &stage, const QString &program, const QStringList &arguments,
                             QString *output = nullptr, int *exitCode = nullptr, const QString &from = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (stage.isEmpty())
            environment.remove(QStringLiteral("DESTDIR"));
        else
            environment.insert(QStringLiteral("DESTDIR"), stage);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (!from.isEmpty())
            process.setWorkingDirectory(from);
        process.start(program, arguments);
        const bool ended = process.waitForFinished(4 * TestSupport::kHangGuardMs);
        const QString printed = QString::fromUtf8(process.readAll());
        if (output)
            *output = printed;
        if (exitCode && ended && process.exitStatus() == QProcess::NormalExit)
            *exitCode = process.exitCode();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                   ? QString()
                   : program + ": " + printed;
    }
    // With `prefix` from the working folder `from` (this process's when empty).
    static QString InstallStaged(const QString &stage, const QString &prefix = kStagedPrefix,
                                 const QString &from = QString())
    {
        return RunStaged(stage, kCMake, {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"), prefix},
                         nullptr, nullptr, from);
    }
    static QString UninstallStaged(const QString &stage, QString *output = nullptr, int *exitCode = nullptr)
    {
        return RunStaged(stage, kSourceDir + QStringLiteral("/scripts/uninstall"), {kBuildDir}, output, exitCode);
    }
    // Every entry below `folder`, sorted; links are listed, not followed.
    static QStringList EntriesBelow(const QString &folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        entries.sort();
        return entries;
    }
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Starts an Xvfb of the test's own on a free display it picks; the
    // display's name (":N"), or nothing when it did not start.
    static QString StartXvfb(QProcess *xvfb)
    {
        xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // It writes its display number and a newline once it takes clients.
        QByteArray number;
        while (!number.endsWith('\n') && xvfb->waitForReadyRead(TestSupport::kHangGuardMs))
            number += xvfb->readAllStandardOutput();
        return number.endsWith('\n') ? QStringLiteral(":") + QString::fromLatin1(number.trimmed()) : QString();
    }
    // The classes (WM_CLASS) of the viewable top-level windows on `display`.
    static QStringList ViewableWindowClasses(const QString &display)
    {
        QStringList classes;
        Display *connection = XOpenDisplay(display.toLatin1().constData());
        if (!connection)
            return classes;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                XClassHint hint{nullptr, nullptr};
                if (XGetWindowAttributes(connection, children[i], &attributes) && attributes.map_state == IsViewable
                    && XGetClassHint(connection, children[i], &hint)) {
                    classes << QString::fromLocal8Bit(hint.res_class);
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
            }
            XFree(children);
        }
        XCloseDisplay(connection);
        return classes;
    }
    static bool WriteFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
};

const QString TestInstall::kStagedPrefix = QStringLiteral("/opt/vendor/veltrane-orvandel");

VOGM_TEST_MAIN(TestInstall)
#include "tst_install.moc"
