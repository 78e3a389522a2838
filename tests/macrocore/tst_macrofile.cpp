// The macro file codec: the exact lines written, what the parser keeps and
// skips, whole-file writes and appends, and the checks on macro names.

#include "keynames.h"
#include "macrofile.h"
#include "coretestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

// Registers MacroItem with Qt's metatype system so that item lists can be stored in QTest data
// columns and printed when a comparison fails.
Q_DECLARE_METATYPE(MacroItem)

namespace {

MacroItem Down(const QString &name)
{
    return MacroItem::Key(name, true);
}

MacroItem Up(const QString &name)
{
    return MacroItem::Key(name, false);
}

// Builds a delay item straight from its raw text, so the tests can write exact delay lines such as
// "10ms" without converting a number first.
MacroItem Wait(const QString &text)
{
    return MacroItem{text, MacroItem::kDelayType};
}

// Returns the marker "<unreadable>" when the file cannot be opened, so a missing file fails its
// comparison visibly instead of matching empty content.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TestMacroFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void writesAndAppendsExactLines();
    void unknownNameIsWrittenAsTheEmptyName();
    void appendNeedsAnExistingFile();
    void writeIntoAFolderFails();
    void parser_data();
    void parser();
    void everyNameSurvivesWriteAndParse();
    void names_data();
    void names();
    void folderIsBelowTheUserFolder();

private:
    QTemporaryDir dir;
};

void TestMacroFile::initTestCase()
{
    // Makes local 8-bit conversions use UTF-8 whatever the environment's locale is, so file names
    // built from non-ASCII macro names come out the same on every machine.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QVERIFY(dir.isValid());
}

// Runs before each test and restores the global mouse button names, because the codec maps "Left"
// and the other button names through these globals.
void TestMacroFile::init()
{
    g_MouseLeftName = "Left";
    g_MouseRightName = "Right";
    g_MouseMiddleName = "Middle";
    g_MouseBackName = "Back";
    g_MouseForwardName = "Forward";
}

void TestMacroFile::writesAndAppendsExactLines()
{
    const QString path = dir.filePath("m.ini");
    QVERIFY(MacroFile::Write(path, 254, {Down("A"), Wait("10ms"), Up("A")}));
    // The first line is the loop code; each key event is a hex code and two numbers, the last
    // being 0 for press and 1 for release. For example, A pressed becomes "0x04 1 0", and a delay
    // is written exactly as its text.
    QCOMPARE(ReadAll(path), QByteArray("254\n0x04 1 0\n10ms\n0x04 1 1\n"));

    QVERIFY(MacroFile::Append(path, {Down("LShift"), Wait("10ms"), Down("Left")}));
    // Append only adds lines and never rewrites the loop line. LShift is written as 0x02 with a
    // middle 0, and the left mouse button as 0x01 with a middle 4.
    QCOMPARE(ReadAll(path), QByteArray("254\n0x04 1 0\n10ms\n0x04 1 1\n0x02 0 0\n10ms\n0x01 4 0\n"));

    // A whole write replaces everything.
    QVERIFY(MacroFile::Write(path, 3, {}));
    QCOMPARE(ReadAll(path), QByteArray("3\n"));
}

void TestMacroFile::unknownNameIsWrittenAsTheEmptyName()
{
    // "Shift" is not a name the key table knows, so it is written as code 0x00. That code parses
    // back as an empty name: the press, the release and the delay survive the round trip, but the
    // name does not.
    QCOMPARE(MacroFile::Content(1, {Down("Shift"), Wait("10ms"), Up("Shift")}),
             QByteArray("1\n0x00 1 0\n10ms\n0x00 1 1\n"));
    const MacroFile::Parsed parsed = MacroFile::ParseMacroFile("1\n0x00 1 0\n10ms\n0x00 1 1\n");
    QCOMPARE(parsed.items, (MacroItems{Down(""), Wait("10ms"), Up("")}));
}

void TestMacroFile::appendNeedsAnExistingFile()
{
    const QString missing = dir.filePath("missing.ini");
    // Append refuses a missing file and does not create one.
    QVERIFY(!MacroFile::Append(missing, {Down("A")}));
    QVERIFY(!QFile::exists(missing));

    // A file whose loop line lacks its line end still gets separate lines.
    const QString path = dir.filePath("noend.ini");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The loop line is written without a line end, so Append must supply one before its first
        // event.
        file.write("255");
    }
    QVERIFY(MacroFile::Append(path, {Down("A")}));
    QCOMPARE(ReadAll(path), QByteArray("255\n0x04 1 0\n"));
}

void TestMacroFile::writeIntoAFolderFails()
{
    const QString path = dir.filePath("folder.ini");
    // A directory stands where the file would be, so the write, the append and the read all have
    // to fail and leave it in place.
    QVERIFY(QDir().mkpath(path));
    QVERIFY(!MacroFile::Write(path, 254, {Down("A")}));
    QVERIFY(!MacroFile::Append(path, {Down("A")}));
    MacroFile::Parsed parsed;
    QVERIFY(!MacroFile::Read(path, &parsed));
    QVERIFY(QFileInfo(path).isDir());
}

void TestMacroFile::parser_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("loopCode");
    QTest::addColumn<MacroItems>("items");
    const MacroItems aClick = {Down("A"), Wait("10ms"), Up("A")};
    QTest::newRow("LF") << QByteArray("254\n0x04 1 0\n10ms\n0x04 1 1\n") << 254 << aClick;
    QTest::newRow("CR LF") << QByteArray("254\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n") << 254 << aClick;
    QTest::newRow("last line without line end") << QByteArray("254\n0x04 1 0\n10ms\n0x04 1 1") << 254 << aClick;
    QTest::newRow("mouse and modifier") << QByteArray("2\n0x01 4 0\n5ms\n0x20 0 1\n") << 2
                                        << MacroItems{Down("Left"), Wait("5ms"), Up("RShift")};
    // Each of these lines is dropped: action 2, too few or too many fields, a non-numeric middle
    // field, plain text, and a blank line.
    QTest::newRow("skipped shapes") << QByteArray("17\n0x04 1 2\n0x04 1\nabc\n\n0x04 1 0 0\n0x04 x 0\n") << 17
                                    << MacroItems{};
    // Only digits directly followed by lowercase "ms" are kept. A bare "ms", a negative value, a
    // space before the unit and "MS" are all dropped, while "0ms" is kept.
    QTest::newRow("delay shapes") << QByteArray("1\n10ms\nms\n-5ms\n10 ms\n10MS\n0ms\n") << 1
                                  << MacroItems{Wait("10ms"), Wait("0ms")};
    QTest::newRow("unknown code") << QByteArray("1\n0x99 1 0\n0x0a 1 1\n") << 1 << MacroItems{Down(""), Up("")};
    // A lone digit is read as an action with an empty name: "1" is a release and "0" a press,
    // while "2" is skipped.
    QTest::newRow("bare action digits") << QByteArray("1\n1\n0\n2\n") << 1 << MacroItems{Up(""), Down("")};
    QTest::newRow("loop line with more words") << QByteArray("253 x\n") << 253 << MacroItems{};
    // A loop line that is not a number gives loop code 0, but the lines after it are still parsed.
    QTest::newRow("loop line not a number") << QByteArray("abc\n0x04 1 0\n") << 0 << MacroItems{Down("A")};
    QTest::newRow("empty loop line") << QByteArray("\n0x04 1 0\n") << 0 << MacroItems{Down("A")};
    QTest::newRow("empty file") << QByteArray() << 0 << MacroItems{};
    QTest::newRow("blanks only") << QByteArray("   ") << 0 << MacroItems{};
    // The loop code is not limited to a byte, and only the first word of the loop line counts.
    QTest::newRow("loop code above a byte") << QByteArray("300 x\r\n") << 300 << MacroItems{};
    // The explicit length 9 keeps the embedded NUL bytes in the content.
    QTest::newRow("binary junk") << QByteArray("\xff\xfe\x00\x01\n\x00ms\n", 9) << 0 << MacroItems{};
}

void TestMacroFile::parser()
{
    QFETCH(QByteArray, content);
    QFETCH(int, loopCode);
    QFETCH(MacroItems, items);
    const MacroFile::Parsed parsed = MacroFile::ParseMacroFile(content);
    QCOMPARE(parsed.loopCode, loopCode);
    QCOMPARE(parsed.items, items);
}

void TestMacroFile::everyNameSurvivesWriteAndParse()
{
    MacroItems items;
    const QStringList names = KeyNames::AllKeyNames() + QStringList{"Left", "Right", "Middle", "Back", "Forward"};
    for (const QString &name : names)
        items << Down(name) << Wait("12ms") << Up(name) << Wait("65535ms");
    // Drops the trailing wait so the list ends on a release. A 65535ms delay is still included
    // before every name but the last.
    items.removeLast();

    const QString path = dir.filePath("all.ini");
    QVERIFY(MacroFile::Write(path, 250, items));
    MacroFile::Parsed parsed;
    QVERIFY(MacroFile::Read(path, &parsed));
    QCOMPARE(parsed.loopCode, 250);
    QCOMPARE(parsed.items, items);
}

void TestMacroFile::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<bool>("valid");
    const QString cjk = QString::fromUtf8("宏");
    QTest::newRow("m1") << "m1" << true << true;
    QTest::newRow("30 bytes") << QString(30, 'a') << true << true;
    // The CJK character takes 3 bytes in UTF-8, so 10 of them make 30 bytes and pass, while 11
    // make 33 and fail, as the 31-byte ASCII name does.
    QTest::newRow("10 CJK characters") << cjk.repeated(10) << true << true;
    QTest::newRow("blank inside") << "my macro" << true << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("dot") << "." << false << false;
    QTest::newRow("dot dot") << ".." << false << false;
    QTest::newRow("slash") << "a/b" << false << false;
    QTest::newRow("backslash") << "a\\b" << false << false;
    QTest::newRow("tab") << "a\tb" << false << false;
    QTest::newRow("NUL") << QString("a") + QChar(0) << false << false;
    QTest::newRow("climbing out") << "../../Macro" << false << false;
    QTest::newRow("hidden") << ".h" << true << false;
    QTest::newRow("xml") << "myxml" << true << false;
    QTest::newRow(".ini inside") << "x.ini" << true << false;
    QTest::newRow("31 bytes") << QString(31, 'a') << true << false;
    QTest::newRow("11 CJK characters") << cjk.repeated(11) << true << false;
}

void TestMacroFile::names()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QFETCH(bool, valid);
    QCOMPARE(IsSafeMacroName(name), safe);
    QCOMPARE(IsValidMacroName(name), valid);
    // A name passes IsSafeMacroName exactly when PathOf gives a non-empty path. Names that are
    // only safe (leading dot, "xml", ".ini", too long) still get a path.
    QCOMPARE(MacroFile::PathOf("/m", name).isEmpty(), !safe);
    if (safe)
        QCOMPARE(MacroFile::PathOf("/m", name), "/m/" + name + ".ini");
}

void TestMacroFile::folderIsBelowTheUserFolder()
{
    QCOMPARE(MacroFile::Folder(), TestSupport::BaseFolder() + "/usersetting/MacroPage");
}

VOGM_TEST_MAIN(TestMacroFile)
#include "tst_macrofile.moc"
