// The marks of the macros the mice hold, per mouse and profile, without any
// widget: which mouse a device is, what a file of marks may hold (the earlier
// format included), and how the marks follow what the mice were seen holding,
// saves, renames, deletes and the profiles that took them.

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

// "<mouse> <held>><file>", then " saved" or " deleted" and the profiles that
// have it, for each mark.
QStringList Texts(const MacroMarks &marks)
{
    QStringList texts;
    for (const MacroMarks::Mark &mark : marks.All()) {
        QString text = QStringLiteral("%1 %2>%3").arg(mark.mouse, mark.held, mark.file);
        if (mark.change != MacroMarks::Change::None) {
            text += mark.change == MacroMarks::Change::Saved ? " saved " : " deleted ";
            for (int profile = 0; profile < MacroMarks::kMaxProfiles; ++profile)
                text += mark.Reached(profile) ? QString::number(profile) : QString();
        }
        texts << text;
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

    const QByteArray head = R"({"format": 2, "marks": [)";
    const QByteArray earlier = R"({"format": 1, "marks": [)";
    QTest::newRow("sound")
        << head + R"({"mouse": "a", "held": "m", "file": "n", "change": "saved", "reached": [0, 3]},)"
                  R"({"mouse": "a", "held": "o", "file": "o", "change": "deleted", "reached": [1]},)"
                  R"({"mouse": "b", "held": "m", "file": "m", "change": "none", "reached": []}]})"
        << QStringList{"a m>n saved 03", "a o>o deleted 1", "b m>m"};
    // The earlier format marked saved files only, without naming the change.
    QTest::newRow("the earlier format") << earlier + R"({"mouse": "a", "held": "m", "file": "n", "reached": [2]}]})"
                                        << QStringList{"a m>n saved 2"};
    QTest::newRow("a change the earlier format did not know")
        << earlier + R"({"mouse": "a", "held": "m", "file": "m", "change": "deleted"}]})" << QStringList();
    QTest::newRow("an unknown change or none")
        << head + R"({"mouse": "a", "held": "m", "file": "m", "change": "moved"},)"
                  R"({"mouse": "a", "held": "n", "file": "n"}]})"
        << QStringList();
    QTest::newRow("nothing owed has nothing reached")
        << head + R"({"mouse": "a", "held": "m", "file": "m", "change": "none", "reached": [1]}]})"
        << QStringList{"a m>m"};
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("cut short") << head + R"({"mouse": "a", "held": "m")" << QStringList();
    QTest::newRow("another format") << QByteArray(R"({"format": 3, "marks": []})") << QStringList();
    QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << QStringList();
    QTest::newRow("unsafe names") << head + R"({"mouse": "a", "held": "../m", "file": "m", "change": "saved"},)"
                                            R"({"mouse": "a", "held": "m", "file": "x/y", "change": "saved"}]})"
                                  << QStringList();
    QTest::newRow("profiles out of range or not numbers")
        << earlier + R"({"mouse": "a", "held": "m", "file": "m", "reached": [32]},)"
                     R"({"mouse": "a", "held": "n", "file": "n", "reached": [-1]},)"
                     R"({"mouse": "a", "held": "o", "file": "o", "reached": ["1"]},)"
                     R"({"mouse": "a", "held": "p", "file": "p", "reached": [1.5]}]})"
        << QStringList();
    QTest::newRow("no mouse") << earlier + R"({"held": "m", "file": "m"}]})" << QStringList();
    QTest::newRow("a name twice for one mouse")
        << earlier + R"({"mouse": "a", "held": "m", "file": "m"}, {"mouse": "a", "held": "m", "file": "z"},)"
                     R"({"mouse": "b", "held": "m", "file": "m"}]})"
        << QStringList{"a m>m saved ", "b m>m saved "};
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
    // Mouse a holds m (read there); b holds it too, under its name and under
    // n, which the user has never changed.
    MacroMarks marks;
    marks.Held("a", "m");
    marks.Held("b", "m");
    marks.Held("b", "m");
    marks.Held("", "m");
    QCOMPARE(Texts(marks), (QStringList{"a m>m", "b m>m"}));

    // A save while c is shown: every mouse holding it owes it on every
    // profile, c too; each profile that took it has it.
    marks.Saved("c", "m");
    marks.Reach("a", "m", 1, 4);
    marks.Reach("c", "m", 0, 4);
    QCOMPARE(Texts(marks), (QStringList{"a m>m saved 1", "b m>m saved ", "c m>m saved 0"}));
    QVERIFY(marks.Find("a", "m")->Owes(0));
    QVERIFY(!marks.Find("a", "m")->Owes(1));
    QVERIFY(!marks.Find("d", "m"));

    // Saved again: no profile has it.
    marks.Saved("a", "m");
    QCOMPARE(Texts(marks), (QStringList{"a m>m saved ", "b m>m saved ", "c m>m saved "}));

    // A rename while b is shown: every mark follows the file, no profile has
    // it, and records of either name stand for it.
    marks.Renamed("b", "m", "z");
    QCOMPARE(Texts(marks), (QStringList{"a m>z saved ", "b m>z saved ", "c m>z saved "}));
    QVERIFY(marks.Find("a", "m") && marks.Find("a", "z"));
    QCOMPARE(marks.FilesOf("a", "z").size(), 1);
    // A mouse seen holding the new name has a mark of it already.
    marks.Held("a", "z");
    QCOMPARE(marks.All().size(), 3);

    // Once all four profiles of a have it, a owes nothing and holds z.
    for (int profile : {0, 1, 2, 3})
        marks.Reach("a", "m", profile, 4);
    QCOMPARE(Texts(marks), (QStringList{"a z>z", "b m>z saved ", "c m>z saved "}));
    QVERIFY(!marks.Find("a", "z")->Owes(0));
    marks.Reach("a", "z", 0, 4);  // nothing owed: nothing to reach
    QCOMPARE(Texts(marks).first(), QString("a z>z"));

    // A delete while d is shown: every mouse owes it, d too; a mark goes
    // once all its mouse's profiles have it.
    marks.Removed("d", "z");
    QCOMPARE(Texts(marks),
             (QStringList{"a z>z deleted ", "b m>z deleted ", "c m>z deleted ", "d z>z deleted "}));
    for (int profile : {0, 1})
        marks.Reach("b", "m", profile, 2);
    QCOMPARE(Texts(marks), (QStringList{"a z>z deleted ", "c m>z deleted ", "d z>z deleted "}));

    // A new macro of the deleted name, saved: the name is that macro now, and
    // the copies still owed the delete get it instead.
    marks.Saved("a", "z");
    QCOMPARE(Texts(marks), (QStringList{"a z>z saved ", "c m>z saved ", "d z>z saved "}));
    // A rename onto a deleted macro's name: its copies get the renamed macro.
    marks.Removed("a", "z");
    marks.Held("a", "q");
    marks.Renamed("a", "q", "z");
    QCOMPARE(Texts(marks), (QStringList{"a z>z saved ", "c m>z saved ", "d z>z saved ", "a q>z saved "}));
}

// The earlier list of pending names knew no mouse: its names count for any
// mouse until one takes them (one that holds the name owes its save all the
// same), and the list goes once they are stored.
void TestMacroMarks::theEarlierListGoesToTheFirstMouse()
{
    QVERIFY(Write(MacroMarks::EarlierFilePath(), "dev1\n../bad\ndev2\ndev1\n"));
    MacroMarks marks = MacroMarks::Load();
    QCOMPARE(Texts(marks), (QStringList{"* dev1>dev1 saved ", "* dev2>dev2 saved "}));
    QVERIFY(marks.Find("a", "dev1"));
    QVERIFY(marks.Find("b", "dev2"));

    // Seen holding dev1 since, the mouse still owes the earlier save of it.
    marks.Held("a", "dev1");
    QCOMPARE(marks.Find("a", "dev1")->change, MacroMarks::Change::Saved);
    marks.Saved("a", "dev2");
    marks.Reach("a", "dev2", 0, 4);
    QCOMPARE(marks.Claim("a").size(), 2);
    QCOMPARE(Texts(marks), (QStringList{"a dev1>dev1 saved ", "a dev2>dev2 saved 0"}));
    QVERIFY(!marks.Find("b", "dev1"));
    QVERIFY(marks.Store());
    QVERIFY(!QFile::exists(MacroMarks::EarlierFilePath()));
    QCOMPARE(Texts(MacroMarks::Load()), (QStringList{"a dev1>dev1 saved ", "a dev2>dev2 saved 0"}));
}

VOGM_TEST_MAIN(TestMacroMarks)
#include "tst_macromarks.moc"
