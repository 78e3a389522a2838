// The program's own files on failing disks and hostile files in their place:
// every writer keeps the old file byte for byte and reports false on a full or
// read-only file system or past the process's file-size limit, never follows
// a link out of the per-user folders, and every reader takes a FIFO (or any
// other non-regular file) for a missing file instead of blocking on it.
#include "autostart.h"
#include "configini.h"
#include "devicecache.h"
#include "hidusb_control.h"
#include "languagereader.h"
#include "macroexport.h"
#include "macrofile.h"
#include "macroini.h"
#include "macrolibrary.h"
#include "paths.h"
#include "registrystore.h"
#include "sensor.h"
#include "sensordescription.h"
#include "settingsfile.h"
#include "smallfilesystem.h"
#include "startup.h"
#include "testsupport.h"
#include "updataparam.h"
#include "wholefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Writers checked against a failing disk; each value picks both the first write that leaves a file
// and the second write that must fail on it.
enum class Writer { Registry, MacroIni, LevelIni, Cache };
// The program's own files below the base folder, by their reader and writer.
enum class OwnFile { Registry, MacroIni, LevelIni, Cache, MacroFile };
// Writers run in a child process under a lowered file-size limit; MacroExport and SettingsExport
// write into a folder outside the per-user folders, the rest write below them.
enum class LimitedWriter { MacroSave, MacroExport, SettingsExport, Registry, MacroIni, Autostart, Cache };
// FullDisk fills the small file system and ReadOnly makes it read-only; FullDisk rows are skipped
// where no file system could be mounted.
enum class Failure { FullDisk, ReadOnly };
// Folder changes that are checked to go through no link; each row pairs one of them with the
// per-user folder it works in.
enum class OwnChange { NewMacro, RenamedMacro, DeletedMacro, InterruptedSavesCleared, DebugLineLogged, SensorPageBuilt };

// Returns the whole file, or the marker "<unreadable>" when it can't be opened, so a file that
// went missing differs from its earlier content instead of comparing as empty.
QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The parent folders are made and any file at the name removed first, because mkfifo fails when
// the name exists; true only if the FIFO was made.
bool MakeFifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// Sets every byte of the image, padding included, to `byte`, so images from 0x11 and 0x22 differ
// in every byte and any single field shows which image is held, as DpiLevelCount does in the
// cache-file row.
FlashDataMap ImageFilledWith(uint8_t byte)
{
    FlashDataMap image;
    std::memset(static_cast<void *>(&image), byte, sizeof image);
    return image;
}

// Points the per-user base folder at `dataHome` for the life of the object.
class BaseFolderAt
{
public:
    // The old value is kept for the destructor; the two folders are made after the variable is
    // set, so they land below the new base folder.
    explicit BaseFolderAt(const QString &dataHome) : m_previous(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        QDir().mkpath(Paths::BaseFolder() + "/usersetting/SensorPage");
        QDir().mkpath(Paths::BaseFolder() + "/Device_Info");
    }
    // Puts back the value saved at construction; a BaseFolderAt made inside another's life must
    // end first for the outer one's folder to return.
    ~BaseFolderAt() { qputenv("XDG_DATA_HOME", m_previous); }

private:
    QByteArray m_previous;
};

// File name handed to the cache writer and reader; tests join it to DeviceCacheFolder() to find
// the file on disk.
const char kCacheName[] = "Device_CID12_MID02.bin";

// Temporary files of whole-file writes in `folder`.
QStringList Temporaries(const QString &folder)
{
    QStringList found;
    // Hidden and System are included so a temporary named with a leading dot, or one that is a
    // FIFO or broken link, is still found.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (WholeFile::IsTemporaryName(name))
            found << name;
    }
    return found;
}

bool MakeLink(const QString &target, const QString &link)
{
    // The target need not exist, which gives the dangling links some rows need; false if the link
    // name is already taken.
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Every entry below `dir` (links not followed) with its size and time.
QStringList Snapshot(const QString &dir)
{
    QStringList found;
    // Links are not followed into, so a linked folder shows up as one entry; a size or time
    // change, or any entry made, renamed or removed, makes two snapshots differ.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        found << QStringLiteral("%1 %2 %3")
                     .arg(QDir(dir).relativeFilePath(entry.filePath()))
                     .arg(entry.size())
                     .arg(entry.lastModified().toMSecsSinceEpoch());
    }
    // Sorted so two snapshots compare equal whatever order the iterator returned.
    found.sort();
    return found;
}

// What each writer kind writes: content larger than `bytes`.
MacroItems ManyMacroItems(int bytes)
{
    MacroItems items;
    // Eight bytes are counted per item and items added until the count reaches `bytes`: 40 gives
    // five items with second fields 0, 1, 0, 1, 0; 3 * 4096 = 12288 gives 1536 items.
    while (items.size() * 8 < bytes)
        items.append({QStringLiteral("A"), int(items.size() % 2)});
    return items;
}

// Runs `write` in a child process that set up SIGXFSZ as the program's
// start-up does and then lowered its file-size limit to `limitBytes`. The
// child reports what `write` returned; false here for a child that died.
bool RanAndReported(const std::function<bool()> &write, rlim_t limitBytes, bool *returned)
{
    // Only the child writes under the lowered limit; the test process keeps its own limit.
    const pid_t child = ::fork();
    if (child == 0) {
        // The signal is set up before the limit is lowered, so the first write past the limit gets
        // an error back instead of ending the child.
        Startup::IgnoreFileSizeSignal();
        // The hard limit read here is kept and only the soft one lowered, which a process may do
        // without privileges as long as it stays at or below the hard limit.
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limitBytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        ::_exit(write() ? 1 : 0);
    }
    int status = 0;
    // A failed fork, a child ended by a signal, or exit code 3 all return false, leaving
    // `returned` as it was.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return false;
    *returned = WEXITSTATUS(status) == 1;
    return true;
}

}  // namespace

// The enums must be known to Qt's meta-type system to serve as QTest columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(OwnChange)
Q_DECLARE_METATYPE(LimitedWriter)
Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(OwnFile)
Q_DECLARE_METATYPE(Failure)

class TestFileSafety : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls each `_data` slot to fill rows and then runs its partner once per row, with
    // QFETCH reading that row's columns.
    void temporaryNames_data();
    void temporaryNames();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void fileSizeLimitKeepsTheOldFile_data();
    void fileSizeLimitKeepsTheOldFile();
    void perUserFilesNeverFollowLinks_data();
    void perUserFilesNeverFollowLinks();
    void perUserChangesNeverFollowLinks_data();
    void perUserChangesNeverFollowLinks();
    void perUserReadsNeverFollowLinks_data();
    void perUserReadsNeverFollowLinks();
    void nonRegularFilesStayAtAWrite_data();
    void nonRegularFilesStayAtAWrite();
    void exportsFollowTheLinkPickedAndJournalTheirTemporary();
    void nonRegularFilesReadAsMissing_data();
    void nonRegularFilesReadAsMissing();
    void macroIniTextsRoundTripThroughQtSettings_data();
    void macroIniTextsRoundTripThroughQtSettings();
};

void TestFileSafety::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("registry") << "registry.ini.vogm-save-AbCdEf" << true;
    QTest::newRow("cache") << "Device_CID12_MID02.bin.vogm-save-x1Y2z3" << true;
    QTest::newRow("target without extension") << "settings.vogm-save-000000" << true;
    QTest::newRow("the file itself") << "registry.ini" << false;
    QTest::newRow("another program's temporary") << "registry.ini.AbCdEf" << false;
    QTest::newRow("five letters") << "registry.ini.vogm-save-AbCdE" << false;
    QTest::newRow("seven letters") << "registry.ini.vogm-save-AbCdEfG" << false;
    QTest::newRow("not letters") << "registry.ini.vogm-save-AbC-Ef" << false;
    QTest::newRow("no target") << ".vogm-save-AbCdEf" << false;
}

void TestFileSafety::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(WholeFile::IsTemporaryName(name), temporary);
}

void TestFileSafety::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Failure>("failure");
    const std::pair<const char *, Writer> writers[] = {{"registry.ini", Writer::Registry},
                                                       {"Macro.ini", Writer::MacroIni},
                                                       {"Level.ini", Writer::LevelIni},
                                                       {"cache", Writer::Cache}};
    for (const auto &writer : writers) {
        QTest::addRow("%s, full disk", writer.first) << writer.second << Failure::FullDisk;
        QTest::addRow("%s, read-only folder", writer.first) << writer.second << Failure::ReadOnly;
    }
}

void TestFileSafety::failedWriteKeepsTheOldFile()
{
    QFETCH(Writer, writer);
    QFETCH(Failure, failure);
    // All of this row's files live on this file system, so filling it or making it read-only hits
    // every writer.
    SmallFileSystem disk;
    QVERIFY(disk.IsValid());
    // Filling needs a real mounted file system; without one only the read-only rows run.
    if (failure == Failure::FullDisk && !disk.Mounted())
        QSKIP("no tmpfs to fill here; fileSizeLimitKeepsTheOldFile covers the file-size limit");
    const BaseFolderAt base(disk.Path());
    const QString folder = Paths::BaseFolder();

    // Each writer first writes its file once, as a program run leaves it.
    std::unique_ptr<Sensor> page;
    QString path;
    switch (writer) {
    case Writer::Registry:
        path = RegistryStore::DefaultFilePath();
        // Two keys are written so the file holds more than the key the failing write changes.
        QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "MouseVer182", "v1.2"));
        QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo", "1"));
        break;
    case Writer::MacroIni:
        path = MacroIni::DefaultPath();
        // Two keys in different sections; AutoStart is never touched again and is checked below to
        // survive the failed write in memory.
        QVERIFY(MacroIni::GetInstance()->SetValue("Language", "Language", "3"));
        QVERIFY(MacroIni::GetInstance()->SetValue("AutoStart", "Enable", "1"));
        break;
    case Writer::LevelIni:
        page = std::make_unique<Sensor>();
        path = page->PageFolder() + "/Level.ini";
        QVERIFY(page->WriteLevelIni(5));
        break;
    case Writer::Cache:
        path = DeviceCacheFolder() + "/" + kCacheName;
        QVERIFY(SaveDeviceCache(kCacheName, ImageFilledWith(0x11)));
        break;
    }
    // Byte-for-byte copy of what the first write left, compared after the failure.
    const QByteArray before = Content(path);
    QVERIFY(!before.isEmpty());

    // Kind() names the file system in the message, since fill-up and read-only behave differently
    // on each kind.
    QVERIFY2(failure == Failure::FullDisk ? disk.FillUp() : disk.MakeReadOnly(), qPrintable(disk.Kind()));
    // Starts true so the check below passes only on a false from a writer.
    bool written = true;
    switch (writer) {
    case Writer::Registry:
        written = RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "MouseVer183", "v1.3");
        break;
    case Writer::MacroIni:
        written = MacroIni::GetInstance()->SetValue("Language", "Language", "5");
        break;
    case Writer::LevelIni:
        written = page->WriteLevelIni(7);
        break;
    case Writer::Cache:
        written = SaveDeviceCache(kCacheName, ImageFilledWith(0x22));
        break;
    }
    QVERIFY2(!written, qPrintable(disk.Kind()));
    QCOMPARE(Content(path), before);
    const QStringList leftovers =
        Temporaries(QFileInfo(path).absolutePath());
    QCOMPARE(leftovers, QStringList());
    if (writer == Writer::MacroIni) {
        // The program goes on with the choice it made; the file keeps the old one.
        QCOMPARE(MacroIni::GetInstance()->Value("Language", "Language"), QString("5"));
        QCOMPARE(MacroIni::GetInstance()->Value("AutoStart", "Enable"), QString("1"));
    }

    // Once the disk takes writes again, the next write stores everything.
    disk.Release();
    if (failure == Failure::FullDisk && disk.Mounted())
        QVERIFY(QFile::remove(disk.Path() + "/filler"));
    // A write of another key must also carry the earlier change that failed: "5" has to reach the
    // file along with the new key.
    if (writer == Writer::MacroIni) {
        QVERIFY(MacroIni::GetInstance()->SetValue("FindNew", "IsShow", "0"));
        // The file itself is read, not the singleton, with keys given as "Section/Key".
        const QVariantMap stored = MacroIni::ReadFile(path);
        QCOMPARE(stored.value("Language/Language").toString(), QString("5"));
        QCOMPARE(stored.value("FindNew/IsShow").toString(), QString("0"));
    }
    page.reset();
}

void TestFileSafety::fileSizeLimitKeepsTheOldFile_data()
{
    QTest::addColumn<LimitedWriter>("writer");
    QTest::newRow("macro Save") << LimitedWriter::MacroSave;
    QTest::newRow("macro export") << LimitedWriter::MacroExport;
    QTest::newRow("settings export") << LimitedWriter::SettingsExport;
    QTest::newRow("registry.ini") << LimitedWriter::Registry;
    QTest::newRow("Macro.ini") << LimitedWriter::MacroIni;
    QTest::newRow("autostart entry") << LimitedWriter::Autostart;
    QTest::newRow("device cache") << LimitedWriter::Cache;
}

// Each writer runs in a child with a file-size limit below what it writes.
// Without SIGXFSZ ignored the child died at the first byte past the limit;
// now the write reports false, the old file stays and no temporary is left.
void TestFileSafety::fileSizeLimitKeepsTheOldFile()
{
    QFETCH(LimitedWriter, writer);
    // The large contents are counted at three times this limit, so each non-fixed writer's second
    // write must cross it.
    constexpr int kLimit = 4096;
    QTemporaryDir home;
    // Dropped at the end of the test, removing whatever the exports wrote here.
    QTemporaryDir exports;  // a folder the user picked, outside the per-user folders
    const BaseFolderAt base(home.path());
    QDir().mkpath(Paths::BaseFolder() + "/usersetting/MacroPage");
    // XDG_CONFIG_HOME is pointed into the temporary home for these writes and put back after the
    // child has run.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));

    QString path;
    // `large` false writes a small first version in this process; `large` true writes the version
    // that must cross the limit in the child.
    std::function<bool(bool large)> write;
    // 40 bytes give five items, the small macro content shared by the macro writers' first writes.
    const MacroItems fewItems = ManyMacroItems(40);
    switch (writer) {
    case LimitedWriter::MacroSave:
        path = MacroFile::PathOf(Paths::BaseFolder() + "/usersetting/MacroPage", "m1");
        write = [&](bool large) { return MacroFile::Write(path, 254, large ? ManyMacroItems(3 * kLimit) : fewItems); };
        break;
    case LimitedWriter::MacroExport:
        path = exports.filePath("m1.ini");
        write = [&](bool large) {
            return WholeFile::Write(path, MacroExport::Encode("m1", 254, ManyMacroItems(large ? 3 * kLimit : 40)));
        };
        break;
    case LimitedWriter::SettingsExport:
        path = exports.filePath("settings.bin");
        // The settings content is the same size for either image, so `large` only changes its
        // bytes; the limit below is chosen from the size instead.
        write = [&](bool large) { return WholeFile::Write(path, SettingsFile::Content("PAW3395", ImageFilledWith(large ? 0x22 : 0x11))); };
        break;
    case LimitedWriter::Registry:
        path = RegistryStore::DefaultFilePath();
        write = [&](bool large) {
            // Four characters for the first write, 3 * 4096 = 12288 for the one that must fail.
            return RegistryStore().SetValue(RegistryStore::ProductKey(), "Note", QString(large ? 3 * kLimit : 4, 'x'));
        };
        break;
    case LimitedWriter::MacroIni:
        path = MacroIni::DefaultPath();
        write = [&](bool large) { return MacroIni(path).SetValue("Language", "Note", QString(large ? 3 * kLimit : 4, 'x')); };
        break;
    case LimitedWriter::Autostart:
        path = Autostart::EntryPath();
        // The path grows with `large`: four letters first, then 12288.
        write = [&](bool large) { return Autostart::Enable("/opt/" + QString(large ? 3 * kLimit : 4, 'p') + "/VeltraneOrvandel"); };
        break;
    case LimitedWriter::Cache:
        path = DeviceCacheFolder() + "/" + kCacheName;
        // The cache image is also of fixed size; the two writes differ only in the byte the image
        // is filled with.
        write = [&](bool large) { return SaveDeviceCache(kCacheName, ImageFilledWith(large ? 0x22 : 0x11)); };
        break;
    }
    // Runs without any lowered limit and must succeed, leaving the file the failed write has to
    // keep.
    QVERIFY(write(false));
    const QByteArray before = Content(path);
    QVERIFY(!before.isEmpty());
    // Files of a fixed size get a limit of half their size.
    const bool fixedSize = writer == LimitedWriter::SettingsExport || writer == LimitedWriter::Cache;
    // Half the size stops a fixed-size write midway: a 1000-byte file gets a limit of 500 bytes;
    // the others get 4096 against content of at least 12288.
    const rlim_t limit = fixedSize ? rlim_t(before.size() / 2) : rlim_t(kLimit);

    // Starts true so only a child that reported false lets the check below pass.
    bool returned = true;
    QVERIFY2(RanAndReported([&] { return write(true); }, limit, &returned), "the writer's process died");
    // Restored before the checks below, since a failing QVERIFY or QCOMPARE returns from the test
    // at once.
    qputenv("XDG_CONFIG_HOME", configHome);
    QVERIFY(!returned);
    QCOMPARE(Content(path), before);
    // The child shares no memory with this process, so only what it left on disk can appear in
    // these checks: the folder and the journal of saves.
    QCOMPARE(Temporaries(QFileInfo(path).absolutePath()), QStringList());
    QCOMPARE(WholeFile::JournaledSaves(), QStringList());
}

void TestFileSafety::perUserFilesNeverFollowLinks_data()
{
    QTest::addColumn<QString>("linked");  // below the base folder
    QTest::addColumn<QString>("written");
    QTest::newRow("dangling macro file") << "usersetting/MacroPage/m1.ini" << "usersetting/MacroPage/m1.ini";
    QTest::newRow("registry.ini to a file") << "registry.ini" << "registry.ini";
    QTest::newRow("linked subfolder") << "usersetting/SensorPage" << "usersetting/SensorPage/Level.ini";
}

// A link in the per-user folders, to a file, a folder or nowhere, makes the
// write fail: nothing is created or changed where it points.
void TestFileSafety::perUserFilesNeverFollowLinks()
{
    QFETCH(QString, linked);
    QFETCH(QString, written);
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const BaseFolderAt base(home.path());
    QDir().mkpath(Paths::BaseFolder() + "/usersetting/MacroPage");
    const QString link = Paths::BaseFolder() + "/" + linked;
    // Clears what BaseFolderAt or mkpath made at the link's name so the link can take it; a name
    // that doesn't exist is left as it is.
    QDir(link).removeRecursively();
    const bool toFile = linked == "registry.ini";
    // registry.ini links to kept.txt holding "old", the macro file to new.txt that is never made
    // (a dangling link), and SensorPage to an empty folder.
    const QString target = elsewhere.filePath(toFile ? "kept.txt" : linked.endsWith(".ini") ? "new.txt" : "folder");
    if (toFile)
        QVERIFY(WholeFile::Write(target, "old"));
    else if (!linked.endsWith(".ini"))
        QVERIFY(QDir().mkpath(target));
    QVERIFY(MakeLink(target, link));
    // Listing of the outside folder before the write, to show nothing was made there, such as the
    // dangling link's new.txt.
    const QStringList outsideBefore = QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QVERIFY(!WholeFile::Write(Paths::BaseFolder() + "/" + written, "new"));
    // Outside, nothing was added or removed, the linked file keeps "old" and the linked folder
    // stays empty.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    if (toFile)
        QCOMPARE(Content(target), QByteArray("old"));
    else if (!linked.endsWith(".ini"))
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The link itself must not have been replaced by a regular file either.
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestFileSafety::perUserChangesNeverFollowLinks_data()
{
    QTest::addColumn<OwnChange>("change");
    QTest::addColumn<QString>("linked");  // below the base folder, to the user's folder
    QTest::newRow("a new macro") << OwnChange::NewMacro << "usersetting/MacroPage";
    QTest::newRow("a macro renamed") << OwnChange::RenamedMacro << "usersetting/MacroPage";
    QTest::newRow("a macro deleted") << OwnChange::DeletedMacro << "usersetting/MacroPage";
    QTest::newRow("interrupted saves cleared") << OwnChange::InterruptedSavesCleared << "Device_Info";
    QTest::newRow("a debug line logged") << OwnChange::DebugLineLogged << "Log";
    QTest::newRow("the sensor page's folder made") << OwnChange::SensorPageBuilt << "usersetting";
}

// Making, renaming and removing files and folders in the per-user folders
// goes through no link: with one of them a link to a folder of the user's,
// nothing there is made, renamed or removed.
void TestFileSafety::perUserChangesNeverFollowLinks()
{
    QFETCH(OwnChange, change);
    QFETCH(QString, linked);
    QTemporaryDir home;
    QTemporaryDir user;
    const BaseFolderAt base(home.path());
    const QString link = Paths::BaseFolder() + "/" + linked;
    // mkpath makes the parent folders, such as usersetting for the macro row; the leaf is then
    // removed so the link can take its name.
    QVERIFY(QDir().mkpath(link));
    QVERIFY(QDir(link).removeRecursively());
    QVERIFY(MakeLink(user.path(), link));
    // a.ini is what a rename would move, m1.ini what a delete would remove, and the name with the
    // temporary suffix what clearing interrupted saves would remove.
    for (const QString name : {"a.ini", "m1.ini", "notes.txt.vogm-save-AbCdEf"})
        QVERIFY(WholeFile::Write(user.filePath(name), "254\n"));
    const QStringList before = Snapshot(user.path());

    switch (change) {
    case OwnChange::NewMacro:
        // Creating and renaming must report failure; the delete below is judged only by what it
        // leaves on disk.
        QVERIFY(!MacroLibrary(link).Create("new"));
        break;
    case OwnChange::RenamedMacro:
        QVERIFY(!MacroLibrary(link).Rename("a", "b"));
        break;
    case OwnChange::DeletedMacro:
        MacroLibrary(link).Remove("m1");
        break;
    case OwnChange::InterruptedSavesCleared:
        // The cut-off lies an hour ahead of now, so the age of the temporary is no reason for it
        // to stay.
        QCOMPARE(WholeFile::RemoveInterruptedSaves(link, QDateTime::currentDateTime().addSecs(3600)), 0);
        break;
    case OwnChange::DebugLineLogged:
        // The handler is called directly with a made-up context; its folder is the one linked as
        // "Log".
        LogMessageHandler(QtDebugMsg, QMessageLogContext("sample.cpp", 1, "void Sample()", "default"), "logged");
        break;
    case OwnChange::SensorPageBuilt: {
        // Constructing the page is the whole change; it ends with this block.
        const Sensor page;
        break;
    }
    }

    // Same snapshot as before: nothing in the user's folder was made, renamed, removed or
    // rewritten.
    QCOMPARE(Snapshot(user.path()), before);
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestFileSafety::perUserReadsNeverFollowLinks_data()
{
    QTest::addColumn<OwnFile>("reader");
    QTest::addColumn<QString>("linked");  // below the base folder, to what the program wrote there
    QTest::newRow("registry.ini to a file") << OwnFile::Registry << "registry.ini";
    QTest::newRow("Macro.ini to a file") << OwnFile::MacroIni << "Macro.ini";
    QTest::newRow("the cache's folder") << OwnFile::Cache << "Device_Info";
    QTest::newRow("the macro folder") << OwnFile::MacroFile << "usersetting/MacroPage";
}

// What the program wrote is moved to a folder of the user's and linked back
// into place: the program reads it no more, as it writes there no more.
void TestFileSafety::perUserReadsNeverFollowLinks()
{
    QFETCH(OwnFile, reader);
    QFETCH(QString, linked);
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const BaseFolderAt base(home.path());
    const QString macroFolder = Paths::BaseFolder() + "/usersetting/MacroPage";
    QVERIFY(QDir().mkpath(macroFolder));
    // Yields something other than an empty string, "none" or "0 0" only when the program read what
    // it wrote.
    const auto read = [&]() -> QString {
        switch (reader) {
        case OwnFile::Registry:
            return RegistryStore().Value(RegistryStore::MouseDriveTestKey(), "MouseVer182", "none");
        case OwnFile::MacroIni:
            return MacroIni(MacroIni::DefaultPath()).Value("Language", "Language");
        case OwnFile::Cache: {
            // What the cache's reader reads; whether an image fits the model is its own matter.
            QByteArray content;
            // Hex of the bytes, so any content read gives a non-empty string and a failed read an
            // empty one.
            return WholeFile::Read(DeviceCacheFolder() + "/" + kCacheName, &content) ? content.toHex() : QString();
        }
        case OwnFile::MacroFile: {
            MacroLibrary library(macroFolder);
            // The macro folder's count is taken after the library has scanned it, together with
            // the item count of m1.
            library.EnsureCurrent();
            const MacroFile::Loaded loaded = MacroFile::Load(MacroFile::PathOf(macroFolder, "m1"));
            return QString::number(library.rowCount()) + " " + QString::number(loaded.items.size());
        }
        // No row of this test picks Level.ini; it falls through to the empty result.
        case OwnFile::LevelIni:
            break;
        }
        return QString();
    };
    switch (reader) {
    case OwnFile::Registry:
        QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "MouseVer182", "v1.2"));
        break;
    case OwnFile::MacroIni:
        QVERIFY(MacroIni(MacroIni::DefaultPath()).SetValue("Language", "Language", "3"));
        break;
    case OwnFile::Cache:
        QVERIFY(SaveDeviceCache(kCacheName, ImageFilledWith(0x11)));
        break;
    case OwnFile::MacroFile:
        // Five items from the 40-byte estimate, so a good read ends in " 5".
        QVERIFY(MacroFile::Write(MacroFile::PathOf(macroFolder, "m1"), 254, ManyMacroItems(40)));
        break;
    case OwnFile::LevelIni:
        break;
    }
    const QString before = read();
    // The first read must have found the data, or the later empty read would prove nothing.
    QVERIFY(!before.isEmpty() && before != "none" && before != "0 0");

    const QString link = Paths::BaseFolder() + "/" + linked;
    // The file or folder is moved out and linked back in place, so its content is still reachable
    // through the link.
    QVERIFY(QDir().rename(link, elsewhere.filePath("moved")));
    QVERIFY(MakeLink(elsewhere.filePath("moved"), link));
    const QStringList outside = Snapshot(elsewhere.path());

    const QString after = read();
    // One of the empty results; the text read is shown when it is something else.
    QVERIFY2(after.isEmpty() || after == "none" || after == "0 0", qPrintable(after));
    // Reading left the moved content as it was, including the folder scan done by EnsureCurrent.
    QCOMPARE(Snapshot(elsewhere.path()), outside);
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestFileSafety::nonRegularFilesStayAtAWrite_data()
{
    QTest::addColumn<OwnFile>("writer");
    QTest::newRow("registry.ini") << OwnFile::Registry;
    QTest::newRow("Macro.ini") << OwnFile::MacroIni;
    QTest::newRow("Level.ini") << OwnFile::LevelIni;
    QTest::newRow("cache file") << OwnFile::Cache;
    QTest::newRow("macro file") << OwnFile::MacroFile;
}

// A FIFO in place of one of the program's files is read as missing and left
// as it is: the next write of that file fails instead of replacing it.
void TestFileSafety::nonRegularFilesStayAtAWrite()
{
    QFETCH(OwnFile, writer);
    QTemporaryDir home;
    const BaseFolderAt base(home.path());
    // Kept outside the switch so the Level.ini lambda can reach the page when it runs.
    std::unique_ptr<Sensor> page;
    QString path;
    std::function<bool()> write;
    switch (writer) {
    case OwnFile::Registry:
        path = RegistryStore::DefaultFilePath();
        write = [] { return RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "MouseVer182", "v1.2"); };
        break;
    case OwnFile::MacroIni:
        path = MacroIni::DefaultPath();
        // Captures `path` by reference; the lambda is only called after `path` has been set just
        // above.
        write = [&path] { return MacroIni(path).SetValue("Language", "Language", "3"); };
        break;
    case OwnFile::LevelIni:
        page = std::make_unique<Sensor>();
        path = page->PageFolder() + "/Level.ini";
        write = [&page] { return page->WriteLevelIni(5); };
        break;
    case OwnFile::Cache:
        path = DeviceCacheFolder() + "/" + kCacheName;
        write = [] { return SaveDeviceCache(kCacheName, ImageFilledWith(0x11)); };
        break;
    case OwnFile::MacroFile:
        path = MacroFile::PathOf(Paths::BaseFolder() + "/usersetting/MacroPage", "m1");
        write = [&path] { return MacroFile::Write(path, 254, ManyMacroItems(40)); };
        break;
    }
    // Made at the file's own path with its parent folders, before any write of that file.
    QVERIFY(MakeFifo(path));

    // Opening the FIFO to write would wait for a reader, so the write returning at all is part of
    // the check.
    QVERIFY(!write());
    struct stat info {};
    // lstat looks at the entry itself, so only a FIFO still at the path passes, not something it
    // leads to.
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) == 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    // A failed write may not leave its temporary beside the FIFO either.
    QCOMPARE(Temporaries(QFileInfo(path).absolutePath()), QStringList());
    page.reset();
}

// An export to a link the user picked replaces the file it points at; the
// temporary file is in the journal only while the write runs.
void TestFileSafety::exportsFollowTheLinkPickedAndJournalTheirTemporary()
{
    QTemporaryDir home;
    QTemporaryDir picked;
    const BaseFolderAt base(home.path());
    QVERIFY(QDir().mkpath(picked.filePath("real")));
    // The link is dangling at first; the first write creates real/settings.bin through it.
    QVERIFY(MakeLink(picked.filePath("real/settings.bin"), picked.filePath("settings.bin")));
    QVERIFY(WholeFile::Write(picked.filePath("settings.bin"), "first"));
    // The second write replaces the file the link points at with "second", and the link stays a
    // link.
    QVERIFY(WholeFile::Write(picked.filePath("settings.bin"), "second"));
    QVERIFY(QFileInfo(picked.filePath("settings.bin")).isSymLink());
    QCOMPARE(Content(picked.filePath("real/settings.bin")), QByteArray("second"));
    // Checked beside the file the link resolves to, since that is where this write replaced a
    // file.
    QCOMPARE(Temporaries(picked.filePath("real")), QStringList());
    QCOMPARE(WholeFile::JournaledSaves(), QStringList());
    // With no write running, no journal is left and the journal file itself is gone.
    QVERIFY(!QFile::exists(WholeFile::JournalPath()));
}

void TestFileSafety::nonRegularFilesReadAsMissing_data()
{
    QTest::addColumn<QString>("reader");
    // Nine readers; each row gets its own FIFO in a temporary folder.
    for (const char *reader : {"registry.ini", "Macro.ini", "Level.ini", "Config.ini", "language file",
                               "driver_sensor.h", "cache file", "import file", "scenario file"})
        QTest::newRow(reader) << QString::fromLatin1(reader);
}

// Each reader meets a FIFO where its file should be. Before the readers
// checked, each of these blocked for ever in open(); now each returns as for a
// missing file.
void TestFileSafety::nonRegularFilesReadAsMissing()
{
    QFETCH(QString, reader);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    QVERIFY(MakeFifo(fifo));

    if (reader == "registry.ini") {
        RegistryStore store(fifo);
        // The default "none" comes back as it would for a missing file.
        QCOMPARE(store.Value(RegistryStore::MouseDriveTestKey(), "MouseVer182", "none"), QString("none"));
    } else if (reader == "Macro.ini") {
        MacroIni macro(fifo);
        QCOMPARE(macro.Value("Language", "Language"), QString());
    } else if (reader == "Level.ini") {
        // 1 is what the reader gives when it finds no file.
        QCOMPARE(Sensor::LevelIniNumber(fifo), 1);
    } else if (reader == "Config.ini") {
        // The singleton reads the FIFO until the default path is set back two checks later.
        ConfigIni::GetInstance()->UseFileForTesting(fifo);
        QCOMPARE(ConfigIni::GetInstance()->Value("Option", "DeviceTotal"), QString());
        QVERIFY(ConfigIni::GetInstance()->ValueList("Option", "USB_PID").isEmpty());
        ConfigIni::GetInstance()->UseFileForTesting(ConfigIni::DefaultPath());
    } else if (reader == "language file") {
        LanguageReader texts(QStringLiteral("DialogMain"), {});
        QCOMPARE(texts.LoadFile(fifo), LanguageReader::Outcome::NoFile);
    } else if (reader == "driver_sensor.h") {
        const SensorDescription description = ReadSensorDescription(fifo);
        QVERIFY(description.DefineNames.isEmpty());
    } else if (reader == "cache file") {
        // Scoped to this row so the base folder points at the temporary folder only while the
        // cache is read.
        const BaseFolderAt base(dir.path());
        QVERIFY(MakeFifo(DeviceCacheFolder() + "/" + kCacheName));
        // Filled with 0x33 so the count field shows the image was left as it was after the failed
        // load.
        FlashDataMap image = ImageFilledWith(0x33);
        QVERIFY(!LoadDeviceCache(kCacheName, &image));
        QCOMPARE(image.DpiLevelCount, uint8_t(0x33));
    } else if (reader == "import file") {
        FlashDataMap image{};
        QCOMPARE(UpDataParam::CheckImportFile(fifo, &image), 1 /* unreadable */);
    } else if (reader == "scenario file") {
        HidSim::World world;
        QString error;
        // The load must fail and its error must name the cause.
        QVERIFY(!HidSim::LoadScenario(fifo, &world, &error));
        QVERIFY2(error.contains("not a regular file"), qPrintable(error));
    }
}

void TestFileSafety::macroIniTextsRoundTripThroughQtSettings_data()
{
    QTest::addColumn<QString>("text");
    // Rows marked false are only checked for being read, not for being written by Qt.
    QTest::addColumn<bool>("qtWritesIt");  // Qt 5 writes characters outside the BMP and lone surrogates as "?"
    QTest::newRow("digit") << "3" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks around") << "  a b  " << true;
    QTest::newRow("comma, semicolon, equals") << "a,b;c=d" << true;
    QTest::newRow("quotes and backslashes") << "say \"hi\" \\ there" << true;
    QTest::newRow("tab first and last") << "\tx\t" << true;
    // The literal is split after \x01 so "1f" stays two plain characters instead of extending the
    // hex escape.
    QTest::newRow("control characters") << QString("tab\there\nline\r\x01" "1f") << true;
    QTest::newRow("at sign first") << "@Invalid()" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("简体中文 Русский") << true;
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x96\xB1 mouse") << false;
    // A high surrogate then a low surrogate, each cut off from the other by a plain character, so
    // neither forms a pair.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + "1" + QChar(0xDDED) + "x" << false;
    QTest::newRow("other blanks around") << QString::fromUtf8("\xE3\x80\x80x\xC2\xA0") << true;
}

// The store writes its own INI text; Qt's reader (which wrote the file in
// earlier versions) and the store's reader must both read it back, and the
// store must read what Qt writes.
void TestFileSafety::macroIniTextsRoundTripThroughQtSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, qtWritesIt);
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.ini");
    // Keys cover a named section, the General section, a key with no section, and a section and
    // key with a blank and a percent sign.
    QVariantMap values{{"Language/Language", text}, {"General/Key", text}, {"top", text}, {"A b/c%d", text}};
    // The store's own text must read back through its own reader to the same map.
    QVERIFY(WholeFile::Write(ours, MacroIni::Serialised(values)));
    QCOMPARE(MacroIni::ReadFile(ours), values);
    {
        // Qt reads the store's text as UTF-8 and must find the same text under every key.
        QSettings qt(ours, QSettings::IniFormat);
        qt.setIniCodec(QTextCodec::codecForName("UTF-8"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(qt.value(it.key()).toString(), text);
    }
    // Rows Qt would write as "?" stop here, after the reading checks.
    if (!qtWritesIt)
        return;
    const QString theirs = dir.filePath("theirs.ini");
    {
        QSettings qt(theirs, QSettings::IniFormat);
        qt.setIniCodec(QTextCodec::codecForName("UTF-8"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    // What Qt wrote must read back through the store to the same map.
    QCOMPARE(MacroIni::ReadFile(theirs), values);
}

VOGM_TEST_MAIN(TestFileSafety)
#include "tst_filesafety.moc"
