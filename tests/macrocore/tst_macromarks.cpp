// The marks of saved and renamed macros per mouse and profile, without any
// widget: which mouse a device is, what a file of marks may hold, and how
// the marks follow saves, renames, removals and the profiles that took them.

#include "coretestsupport.h"
#include "macromarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

DeviceAllInfo Device(uint8_t mid, uint8_t cid, QList<char> address)
{
    DeviceAllInfo device;
    device.Path = QStringLiteral("path");
    device.Mid = mid;
    device.Cid = cid;
    device.Address = address;
    return device;
}

// "<mouse> <held>><file> <reached profiles>" for each mark.
QStringList Texts(const MacroMarks &marks)
{
    QStringList texts;
    for (const MacroMarks::Mark &mark : marks.All()) {
        QString reached;
        for (int profile = 0; profile < MacroMarks::kMaxProfiles; ++profile)
            reached += mark.Reached(profile) ? QString::number(profile) : QString();
        texts << QStringLiteral("%1 %2>%3 %4").arg(mark.mouse, mark.held, mark.file, reached);
    }
    return texts;
}

bool Write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

}  // namespace

class TestMacroMarks : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void miceAreTheirModelAndAddress();
    void filesHoldOnlyMarksThatMakeSense_data();
    void filesHoldOnlyMarksThatMakeSense();
    void marksFollowTheUsersChanges();
    void theEarlierListGoesToTheFirstMouse();
};

void TestMacroMarks::init()
{
    QFile::remove(MacroMarks::FilePath());
    QFile::remove(MacroMarks::EarlierFilePath());
}

void TestMacroMarks::miceAreTheirModelAndAddress()
{
    const QString mouse = MacroMarks::MouseOf(Device(2, 18, {0x3A, 0x51, 0x07}));
    QCOMPARE(mouse, QString("2-18-3a5107"));
    QVERIFY(MacroMarks::MouseOf(Device(2, 18, {0x3A, 0x51, 0x08})) != mouse);
    QVERIFY(MacroMarks::MouseOf(Device(1, 18, {0x3A, 0x51, 0x07})) != mouse);
    QVERIFY(MacroMarks::MouseOf(Device(2, 17, {0x3A, 0x51, 0x07})) != mouse);
    QCOMPARE(MacroMarks::MouseOf(DeviceAllInfo()), QString());

    // No device: nothing is marked.
    MacroMarks marks;
    marks.Saved(QString(), "m");
    QVERIFY(marks.All().isEmpty());
}

void TestMacroMarks::filesHoldOnlyMarksThatMakeSense_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("marks");

    const QByteArray head = R"({"format": 1, "marks": [)";
    QTest::newRow("sound") << head + R"({"mouse": "a", "held": "m", "file": "n", "reached": [0, 3]}]})"
                           << QStringList{"a m>n 03"};
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("cut short") << head + R"({"mouse": "a", "held": "m")" << QStringList();
    QTest::newRow("another format") << QByteArray(R"({"format": 2, "marks": []})") << QStringList();
    QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << QStringList();
    QTest::newRow("unsafe names") << head + R"({"mouse": "a", "held": "../m", "file": "m"},)"
                                            R"({"mouse": "a", "held": "m", "file": "x/y"}]})"
                                  << QStringList();
    QTest::newRow("profiles out of range or not numbers")
        << head + R"({"mouse": "a", "held": "m", "file": "m", "reached": [32]},)"
                  R"({"mouse": "a", "held": "n", "file": "n", "reached": [-1]},)"
                  R"({"mouse": "a", "held": "o", "file": "o", "reached": ["1"]},)"
                  R"({"mouse": "a", "held": "p", "file": "p", "reached": [1.5]}]})"
        << QStringList();
    QTest::newRow("no mouse") << head + R"({"held": "m", "file": "m"}]})" << QStringList();
    QTest::newRow("a name twice for one mouse")
        << head + R"({"mouse": "a", "held": "m", "file": "m"}, {"mouse": "a", "held": "m", "file": "z"},)"
                  R"({"mouse": "b", "held": "m", "file": "m"}]})"
        << QStringList{"a m>m ", "b m>m "};
    QTest::newRow("binary") << QByteArray("\x00\xff{\"format\"", 12) << QStringList();
}

// A file is read only as far as it makes sense; stored, it reads back the same.
void TestMacroMarks::filesHoldOnlyMarksThatMakeSense()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, marks);
    QVERIFY(Write(MacroMarks::FilePath(), content));
    const MacroMarks loaded = MacroMarks::Load();
    QCOMPARE(Texts(loaded), marks);
    QVERIFY(loaded.Store());
    QCOMPARE(Texts(MacroMarks::Load()), marks);
}

void TestMacroMarks::marksFollowTheUsersChanges()
{
    MacroMarks marks;
    marks.Saved("a", "m");
    marks.Saved("b", "m");
    marks.Reach("a", "m", 1, 4);
    marks.Reach("b", "m", 0, 4);
    QCOMPARE(Texts(marks), (QStringList{"a m>m 1", "b m>m 0"}));
    QVERIFY(marks.Find("a", "m") && marks.Find("a", "m")->mouse == "a");
    QVERIFY(!marks.Find("c", "m"));

    // Saved again: no profile of that mouse has it.
    marks.Saved("a", "m");
    QCOMPARE(Texts(marks), (QStringList{"a m>m ", "b m>m 0"}));

    // A rename: every mark follows the file; the renaming mouse's profiles
    // have it not, and records of either name stand for it there.
    marks.Renamed("a", "m", "z");
    QCOMPARE(Texts(marks), (QStringList{"a m>z ", "b m>z 0"}));
    QVERIFY(marks.Find("a", "m") && marks.Find("a", "z"));
    QCOMPARE(marks.FilesOf("a", "z").size(), 1);

    // Each profile that has it; the mark goes with the last of the mouse's four.
    for (int profile : {0, 1, 2})
        marks.Reach("a", "m", profile, 4);
    QCOMPARE(Texts(marks), (QStringList{"a m>z 012", "b m>z 0"}));
    marks.Reach("a", "m", 3, 4);
    QCOMPARE(Texts(marks), QStringList{"b m>z 0"});

    // A removed macro takes its marks along, on every mouse.
    marks.Saved("a", "q");
    marks.Removed("z");
    QCOMPARE(Texts(marks), QStringList{"a q>q "});
}

// The earlier list of pending names knew no mouse: its names count for any
// mouse until one takes them, and the list goes once they are stored.
void TestMacroMarks::theEarlierListGoesToTheFirstMouse()
{
    QVERIFY(Write(MacroMarks::EarlierFilePath(), "dev1\n../bad\ndev2\ndev1\n"));
    MacroMarks marks = MacroMarks::Load();
    QCOMPARE(Texts(marks), (QStringList{"* dev1>dev1 ", "* dev2>dev2 "}));
    QVERIFY(marks.Find("a", "dev1"));
    QVERIFY(marks.Find("b", "dev2"));

    marks.Saved("a", "dev2");
    marks.Reach("a", "dev2", 0, 4);
    QCOMPARE(marks.Claim("a").size(), 2);
    QCOMPARE(Texts(marks), (QStringList{"a dev1>dev1 ", "a dev2>dev2 0"}));
    QVERIFY(!marks.Find("b", "dev1"));
    QVERIFY(marks.Store());
    QVERIFY(!QFile::exists(MacroMarks::EarlierFilePath()));
    QCOMPARE(Texts(MacroMarks::Load()), (QStringList{"a dev1>dev1 ", "a dev2>dev2 0"}));
}

VOGM_TEST_MAIN(TestMacroMarks)
#include "tst_macromarks.moc"
