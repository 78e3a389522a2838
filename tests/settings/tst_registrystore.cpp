/*
 * Tests the INI-backed store that holds registry-style values. Each case builds RegistryStore
 * instances on the default file in the base folder, or on a path it gives, and often writes the
 * file's bytes by hand. It then reads the values back through a new instance, so only what reached
 * the file counts. init deletes the default file before every case, so no case sees another's
 * values. The cases cover matching of key paths and names, round trips of awkward text, parsing of
 * damaged or repeated sections, the quick lookup against the full parse, failed writes, and
 * writers on several threads.
 */
#include "paths.h"
#include "registrystore.h"
#include "coretestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

// The INI file that stands in for the registry keys of the program.
class TestRegistryStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keyPathsAndNamesOfTheProgram();
    void valueOutlivesTheStoreInstanceInTheBaseFolder();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void keyPathsAndNamesIgnoreCaseAndTheRootName();
    void removeDropsOnlyThatValue();
    void damagedLinesAreSkippedAndTheRestKept();
    void aKeyWrittenTwiceReadsAsOne();
    void namesRepeatedInAnotherCaseKeepTheirFirstValue_data();
    void namesRepeatedInAnotherCaseKeepTheirFirstValue();
    void aValueIsFoundAsTheParsedFileHasIt_data();
    void aValueIsFoundAsTheParsedFileHasIt();
    void unwritableFileReportsFailureAndKeepsTheOldValues();
    void writersOnTwoThreadsLoseNothing();
};

void TestRegistryStore::init()
{
    // Runs before each test function, so every case starts with no default file; a false result
    // when the file is already missing is ignored.
    QFile::remove(RegistryStore::DefaultFilePath());
}

void TestRegistryStore::keyPathsAndNamesOfTheProgram()
{
    const QString title = "Veltrane Orvandel Gaming Mouse";
    // Key paths are backslash-separated and repeat the program title twice before the leaf; the
    // comparison is exact, so any change to the title or separators fails here.
    QCOMPARE(RegistryStore::MouseDriveTestKey(), "Software\\" + title + "\\" + title + "\\Mouse Drive Test");
    QCOMPARE(RegistryStore::ProductKey(), "Software\\" + title + "\\" + title + "\\" + title);
    QCOMPARE(RegistryStore::RunKey(), QString("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    // MouseVerName appends both parts to the prefix; an empty second part adds nothing, so "18"
    // and "" give MouseVer18.
    QCOMPARE(RegistryStore::MouseVerName("18", "2"), QString("MouseVer182"));
    QCOMPARE(RegistryStore::MouseVerName("18", ""), QString("MouseVer18"));
}

void TestRegistryStore::valueOutlivesTheStoreInstanceInTheBaseFolder()
{
    QTemporaryDir workDir;
    const QString previous = QDir::currentPath();
    // An empty temporary working folder lets the last check prove that the store writes nothing
    // relative to the working folder.
    QVERIFY(QDir::setCurrent(workDir.path()));

    // The default file lives under Paths::BaseFolder(); since init removed it, it must not exist
    // before the first write.
    QCOMPARE(RegistryStore::DefaultFilePath(), Paths::BaseFolder() + "/registry.ini");
    QVERIFY(!QFile::exists(RegistryStore::DefaultFilePath()));
    {
        RegistryStore writer;
        QCOMPARE(writer.FilePath(), RegistryStore::DefaultFilePath());
        QVERIFY(writer.SetValue(RegistryStore::MouseDriveTestKey(), "MouseVer182", "v1.2"));
        // Stored as the text "3" and read back through IntValue as the number 3.
        QVERIFY(writer.SetValue(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex, "3"));
    }
    RegistryStore reader;
    QCOMPARE(reader.Value(RegistryStore::MouseDriveTestKey(), "MouseVer182"), QString("v1.2"));
    QCOMPARE(reader.IntValue(RegistryStore::ProductKey(), RegistryStore::kLanguageIndex), 3);
    QVERIFY(QFile::exists(RegistryStore::DefaultFilePath()));
    // Hidden entries are listed too, so a dot-file such as a lock or temporary copy left in the
    // working folder also fails the case.
    QVERIFY(QDir(workDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // Restores the working folder so later cases resolve relative paths as before.
    QVERIFY(QDir::setCurrent(previous));
}

void TestRegistryStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("failed-update record") << "UpdateFailInfo" << "211,4,18,2";
    QTest::newRow("windows path") << "Veltrane" << "C:\\Program Files\\Veltrane\\app.exe";
    // The round trip only holds if the store escapes what INI syntax gives meaning to: '=' in a
    // name, brackets and ';'.
    QTest::newRow("equals and brackets") << "a=b[c];d" << "x=y ; [z]";
    // CR, LF and CRLF must come back as they were, and the final backslash-n is two plain
    // characters, so the escaping must be reversible.
    QTest::newRow("line breaks") << "multi" << "one\ntwo\r\nthree\\n";
    QTest::newRow("empty value") << "empty" << "";
    QTest::newRow("non-latin") << "Sprache" << QString::fromUtf8("한국어 — 日本語");
    // Blanks at both ends of the name and the value must survive, so neither may be trimmed on
    // write or read.
    QTest::newRow("blanks kept") << " padded " << "  both ends  ";
}

void TestRegistryStore::valuesRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    // Each write uses a temporary store, so the second write must rewrite the file without harming
    // the first value.
    QVERIFY(RegistryStore().SetValue(RegistryStore::RunKey(), name, value));
    QVERIFY(RegistryStore().SetValue(RegistryStore::RunKey(), "after", "still here"));
    RegistryStore fresh;
    QVERIFY(fresh.Contains(RegistryStore::RunKey(), name));
    // The "missing" default shows the name is found even in the empty-value row, where the stored
    // value is "".
    QCOMPARE(fresh.Value(RegistryStore::RunKey(), name, "missing"), value);
    QCOMPARE(fresh.Value(RegistryStore::RunKey(), "after"), QString("still here"));
    // ValueNames keeps write order and the name's own spelling, so the tested name comes before
    // "after".
    QCOMPARE(fresh.ValueNames(RegistryStore::RunKey()), QStringList({name, "after"}));
}

void TestRegistryStore::keyPathsAndNamesIgnoreCaseAndTheRootName()
{
    RegistryStore store;
    // The HKEY_CURRENT_USER root is dropped and paths and names are matched without case, so the
    // lower-case path with TOOL finds the value.
    QVERIFY(store.SetValue("HKEY_CURRENT_USER\\Software\\Vendor\\Tool", "Count", "7"));
    QCOMPARE(store.Value("software\\vendor\\TOOL", "count"), QString("7"));
    // A trailing backslash and a name in another case address the same value: 7 becomes 8 and the
    // first spelling, Count, is kept.
    QVERIFY(store.SetValue("Software\\Vendor\\Tool\\", "COUNT", "8"));
    QCOMPARE(store.ValueNames("Software\\Vendor\\Tool"), QStringList({"Count"}));
    QCOMPARE(store.IntValue("Software\\Vendor\\Tool", "Count"), 8);
    // IntValue returns the given default, -5, for a name that is not there.
    QCOMPARE(store.IntValue("Software\\Vendor\\Tool", "Missing", -5), -5);
    QVERIFY(!store.Contains("Software\\Vendor", "Count"));  // a parent key is another key
}

void TestRegistryStore::removeDropsOnlyThatValue()
{
    RegistryStore store;
    const QString key = RegistryStore::MouseDriveTestKey();
    QVERIFY(store.SetValue(key, RegistryStore::kUpdateFailInfo, "210,0,18,1"));
    QVERIFY(store.SetValue(key, "MouseVer181", "v1.3"));
    // Remove matches the name without case, as the lookups do.
    QVERIFY(store.Remove(key, "updatefailinfo"));
    QVERIFY(!RegistryStore().Contains(key, RegistryStore::kUpdateFailInfo));
    // With no default given, Value returns a null QString for the removed name.
    QCOMPARE(RegistryStore().Value(key, RegistryStore::kUpdateFailInfo), QString());
    QCOMPARE(RegistryStore().Value(key, "MouseVer181"), QString("v1.3"));
    // Remove also returns true when the name, or the whole key, was never written.
    QVERIFY(store.Remove(key, "never written"));
    QVERIFY(store.Remove("Software\\Nowhere", "x"));
}

void TestRegistryStore::damagedLinesAreSkippedAndTheRestKept()
{
    // init removed only the file, so the base folder may still be missing when a case writes the
    // file by hand.
    QVERIFY(QDir().mkpath(Paths::BaseFolder()));
    QFile file(RegistryStore::DefaultFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only Good=yes under [Software\B] is well formed; the rest are a value before any section, a
    // header without ']', a line without '=', an empty name, a lone backslash, a bare '[' and
    // ']x'.
    file.write("orphan=1\n[Software\\A\nnot a value line\n[Software\\B]\n=no name\nGood=yes\n\\\n[\n]x\n");
    file.close();
    RegistryStore store;
    QCOMPARE(store.Value("Software\\B", "Good"), QString("yes"));
    // The "=no name" line must not become a value with an empty name.
    QVERIFY(!store.Contains("Software\\B", ""));
    QVERIFY(store.SetValue("Software\\B", "Other", "2"));
    // After the write rewrites the file, the key holds only Good and the new Other, in that order.
    QCOMPARE(RegistryStore().ValueNames("Software\\B"), QStringList({"Good", "Other"}));
}

// A key that stands twice in the file (the first time empty) is one key: its
// values are neither hidden before a write nor lost or doubled by one.
void TestRegistryStore::aKeyWrittenTwiceReadsAsOne()
{
    QVERIFY(QDir().mkpath(Paths::BaseFolder()));
    QFile file(RegistryStore::DefaultFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Software\A appears three times, once empty and once in lower case, and y appears twice, with
    // 2 and then 3.
    file.write("[Software\\A]\n[Software\\B]\nx=1\n[software\\a]\ny=2\ny=3\n[Software\\A]\nz=4\n");
    file.close();
    RegistryStore store;
    // The sections of A merge in file order, and the repeated y counts once.
    QCOMPARE(store.ValueNames("Software\\A"), QStringList({"y", "z"}));
    // The first y wins: 2, not 3.
    QCOMPARE(store.Value("Software\\A", "y"), QString("2"));
    // A write to another key rewrites the whole file; the A sections must come back merged, not
    // doubled or dropped.
    QVERIFY(store.SetValue("Software\\B", "w", "5"));
    QCOMPARE(RegistryStore().ValueNames("Software\\A"), QStringList({"y", "z"}));
    // x from the file comes first, then the new w.
    QCOMPARE(RegistryStore().ValueNames("Software\\B"), QStringList({"x", "w"}));
}

void TestRegistryStore::namesRepeatedInAnotherCaseKeepTheirFirstValue_data()
{
    QTest::addColumn<int>("names");
    // The same rule is checked on a short key of 3 values and a long one of 40.
    QTest::newRow("a key of a few values") << 3;
    QTest::newRow("a key of many values") << 40;
}

// However many values a key holds, a name met again (in any case, in the same
// key or in the key written again later) keeps its first value and its place.
void TestRegistryStore::namesRepeatedInAnotherCaseKeepTheirFirstValue()
{
    QFETCH(int, names);
    QByteArray file = "[Software\\K]\n";
    QStringList expected;
    for (int i = 0; i < names; ++i) {
        file += "Name" + QByteArray::number(i) + "=first\n";
        expected << "Name" + QString::number(i);
    }
    // After the first section, NAME0 repeats Name0 in capitals in the same section, then a
    // lower-case copy of the key repeats the last name and adds Extra; with 3 names the lines are
    // NAME0=second, [software\k], name2=second and Extra=x.
    file += "NAME0=second\n[software\\k]\nname" + QByteArray::number(names - 1) + "=second\nExtra=x\n";
    // Only Extra is new; the repeated names keep their first place.
    expected << "Extra";
    QVERIFY(QDir().mkpath(Paths::BaseFolder()));
    QFile out(RegistryStore::DefaultFilePath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    RegistryStore store;
    QCOMPARE(store.ValueNames("Software\\K"), expected);
    QCOMPARE(store.Value("Software\\K", "name0"), QString("first"));
    // The last name, asked for in capitals, still gives its first value.
    QCOMPARE(store.Value("Software\\K", "NAME" + QString::number(names - 1)), QString("first"));
    // A third spelling changes the existing Name1 in place, so the order and spelling of the names
    // stay as before.
    QVERIFY(store.SetValue("Software\\K", "nAmE1", "changed"));
    QCOMPARE(RegistryStore().ValueNames("Software\\K"), expected);
    QCOMPARE(RegistryStore().Value("Software\\K", "Name1"), QString("changed"));
}

void TestRegistryStore::aValueIsFoundAsTheParsedFileHasIt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");  // null: missing
    // y=2 belongs to [B], so Y of Software\A is 4, from the third section, which is spelled lower
    // case with slashes and a trailing slash; the key asked for carries the root prefix.
    QTest::newRow("key written twice, another spelling") << QByteArray("[Software\\A]\nx=1\n[B]\ny=2\n[software/a/]\nx=3\ny=4\n")
                                                         << "HKEY_CURRENT_USER\\Software\\A" << "Y" << "4";
    // Across two spellings of the same key, the first NAME keeps its value 1.
    QTest::newRow("first value of a name") << QByteArray("[K]\nNAME=1\n[k]\nname=2\n") << "K" << "Name" << "1";
    // A byte-order mark at the start and CRLF line ends must not hide the header or the name.
    QTest::newRow("byte-order mark and CRLF") << QByteArray("\xEF\xBB\xBF[K]\r\nName=v\r\n") << "K" << "name" << "v";
    // A byte-order mark after the start stays part of that line, so its Name does not match and
    // Name=w is the value found.
    QTest::newRow("byte-order mark inside the file") << QByteArray("[K]\n\xEF\xBB\xBFName=v\nName=w\n") << "K"
                                                     << "Name" << "w";
    // The unclosed [L header starts no new key, so n=1 still belongs to K.
    QTest::newRow("section line without its bracket") << QByteArray("[K]\n[L\nn=1\n") << "K" << "n" << "1";
    // n=0 before any header and the ';' comment line are ignored, which leaves 3.
    QTest::newRow("comment, value outside a key") << QByteArray("n=0\n[K]\n;n=2\nn=3\n") << "K" << "n" << "3";
    // The header's second character is one that case folding turns into k, so the key matches
    // "sk".
    QTest::newRow("key folded from another letter") << QByteArray("[S\xE2\x84\xAA]\nn=1\n") << "sk" << "n" << "1";
    // An '=' escaped with a backslash is part of the name, so the name is a=b.
    QTest::newRow("escaped name") << QByteArray("[K]\na\\=b=1\n") << "K" << "a=b" << "1";
    // Software\A must not match the longer Software\AB; the null expected value means the value is
    // missing.
    QTest::newRow("a prefix of another key") << QByteArray("[Software\\AB]\nn=1\n") << "Software\\A" << "n"
                                             << QString();
    // A NUL byte ends what is read, so m under the second [K] is never found.
    QTest::newRow("nothing read past a NUL byte") << QByteArray("[K]\nn=1\n") + '\0' + "[K]\nm=2\n" << "K" << "m"
                                                  << QString();
    // A non-ASCII key, written as UTF-8 bytes, is found through a slash-spelled path with the root
    // prefix, and its name n is found as N.
    QTest::newRow("value of a non-latin key") << QByteArray("[Software\\\xED\x95\x9C]\nn=\xED\x95\x9C\n")
                                              << QString::fromUtf8("HKEY_CURRENT_USER/Software/\xED\x95\x9C") << "N"
                                              << QString::fromUtf8("\xED\x95\x9C");
}

// A value is found in the file's bytes without parsing the whole file (the
// start reads two values of a file that may be large); what is found is what
// the parsed file holds.
void TestRegistryStore::aValueIsFoundAsTheParsedFileHasIt()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QFile out(dir.filePath("registry.ini"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    // Built on its own path, the store leaves the default file alone.
    RegistryStore store(out.fileName());
    // These first lookups run before anything has parsed the whole file.
    QCOMPARE(store.Contains(key, name), !expected.isNull());
    QCOMPARE(store.Value(key, name), expected.isNull() ? QString() : expected);
    store.ValueNames(key);  // the file parsed
    QCOMPARE(store.Contains(key, name), !expected.isNull());
    QCOMPARE(store.Value(key, name), expected.isNull() ? QString() : expected);
}

void TestRegistryStore::unwritableFileReportsFailureAndKeepsTheOldValues()
{
    QTemporaryDir dir;
    // An ordinary file at dir/file means dir/file/registry.ini can never be created, because its
    // folder would have to be that file.
    QFile blocker(dir.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RegistryStore blocked(dir.path() + "/file/registry.ini");  // a folder that cannot exist
    // The failed write returns false and leaves nothing in memory either: the value reads as the
    // given default.
    QVERIFY(!blocked.SetValue("Software\\A", "x", "1"));
    QCOMPARE(blocked.Value("Software\\A", "x", "none"), QString("none"));
    // A value with an empty name is refused.
    QVERIFY(!RegistryStore().SetValue("Software\\A", "", "nameless"));
}

void TestRegistryStore::writersOnTwoThreadsLoseNothing()
{
    const QString key = RegistryStore::MouseDriveTestKey();
    // Each thread has its own store on the same default file, so the writers share only the file;
    // the prefixes A, B and C keep all names distinct.
    auto writer = [&key](const QString &prefix) {
        RegistryStore store;
        for (int i = 0; i < 60; ++i)
            store.SetValue(key, prefix + QString::number(i), QString::number(i));
    };
    std::thread first(writer, QString("A"));
    std::thread second(writer, QString("B"));
    writer("C");
    first.join();
    second.join();
    const QStringList names = RegistryStore().ValueNames(key);
    // 3 writers with 60 names each make 180; a write that read the file before another writer's
    // change landed and then overwrote it would lose names.
    QCOMPARE(names.size(), 180);
    // B59 is one thread's last write, so the last writes must be there too.
    QCOMPARE(RegistryStore().Value(key, "B59"), QString("59"));
}

VOGM_TEST_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
