// The states each mouse button's copy of a macro and the macro's file last
// agreed on, without any widget: which mouse a device is, what a file of
// states may hold, that whatever else stands in its place is set aside and
// never read, written over or followed, how the earlier marks carry over, how
// the states follow a rename and a delete, what a look at a profile keeps,
// and the bounds that only ever forget.

#include "coretestsupport.h"
#include "macroagreement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <algorithm>

#include <sys/stat.h>

namespace {

using Agreed = MacroAgreement::Agreed;

DeviceAllInfo Device(uint8_t mid, uint8_t cid, QList<char> address)
{
    DeviceAllInfo device;
    device.Path = QStringLiteral("path");
    device.Mid = mid;
    device.Cid = cid;
    device.Address = address;
    return device;
}

QByteArray Digest(char fill)
{
    return QByteArray(16, fill);
}

Agreed State(const QString &mouse, int profile, int button, const QString &held, const QString &file, char content)
{
    return Agreed::Of(mouse, profile, button, held, file, content ? Digest(content) : QByteArray());
}

// "<mouse> p<profile> b<button|*> <held>><file|deleted> <first content byte|?>"
QStringList Texts(const MacroAgreement &agreement)
{
    QStringList texts;
    for (const Agreed &agreed : agreement.All()) {
        texts << QStringLiteral("%1 p%2 b%3 %4>%5 %6")
                     .arg(agreed.mouse)
                     .arg(agreed.profile)
                     .arg(agreed.button == MacroAgreement::kAnyButton ? QStringLiteral("*")
                                                                       : QString::number(agreed.button))
                     .arg(agreed.held, agreed.deleted ? QStringLiteral("deleted") : agreed.file)
                     .arg(agreed.content.isEmpty() ? QStringLiteral("?") : QString(QChar(agreed.content.at(0))));
    }
    texts.sort();
    return texts;
}

bool Write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The files the earlier marks name hold these contents now.
QByteArray ContentOfFile(const QString &name)
{
    static const QHash<QString, QByteArray> files{{"m", Digest('m')}, {"n", Digest('n')}, {"o", Digest('o')}};
    return files.value(name);
}

MacroAgreement::Loaded Load()
{
    return MacroAgreement::Load(ContentOfFile);
}

// What stands beside the states' file, by name.
QStringList Beside()
{
    return QDir(QFileInfo(MacroAgreement::FilePath()).path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestMacroAgreement : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void miceAreTheirModelAndAddress();
    void filesHoldOnlyStatesThatMakeSense_data();
    void filesHoldOnlyStatesThatMakeSense();
    void whatIsNotOursIsSetAsideNeverRead_data();
    void whatIsNotOursIsSetAsideNeverRead();
    void theEarlierMarksCarryOverWhereTheySaySo_data();
    void theEarlierMarksCarryOverWhereTheySaySo();
    void statesFollowTheMacroAndWhatTheButtonsHold();
    void boundsOnlyForget();
    void aConflictToldLastsWhileAProfileHoldsIt();
    void versionsAndDeletedMacrosFollowTheMacro();
    void versionsAndDeletedMacrosAreBoundedAndRead_data();
    void versionsAndDeletedMacrosAreBoundedAndRead();
};

void TestMacroAgreement::init()
{
    TestSupport::IsolateUserFolders();
    QVERIFY(QDir().mkpath(QFileInfo(MacroAgreement::FilePath()).path()));
}

void TestMacroAgreement::miceAreTheirModelAndAddress()
{
    const QString mouse = MacroAgreement::MouseOf(Device(2, 18, {0x3A, 0x51, 0x07}));
    QCOMPARE(mouse, QString("2-18-3a5107"));
    QVERIFY(MacroAgreement::MouseOf(Device(2, 18, {0x3A, 0x51, 0x08})) != mouse);
    QVERIFY(MacroAgreement::MouseOf(Device(1, 18, {0x3A, 0x51, 0x07})) != mouse);
    QVERIFY(MacroAgreement::MouseOf(Device(2, 17, {0x3A, 0x51, 0x07})) != mouse);
    QCOMPARE(MacroAgreement::MouseOf(DeviceAllInfo()), QString());
}

void TestMacroAgreement::filesHoldOnlyStatesThatMakeSense_data()
{
    QTest::addColumn<QByteArray>("states");  // the entries of "agreed"
    QTest::addColumn<QStringList>("read");

    const QByteArray m = QByteArray(32, '6');  // 16 bytes of 0x66: "f"
    QTest::newRow("sound")
        << R"({"mouse": "a", "profile": 0, "button": 3, "held": "m", "file": "n", "content": ")" + m + R"("},)"
           R"({"mouse": "a", "profile": 31, "button": 5, "held": "o", "deleted": true, "content": ""},)"
           R"({"mouse": "b", "profile": 2, "button": -1, "held": "m", "file": "m", "content": ")" + m + R"("})"
        << QStringList{"a p0 b3 m>n f", "a p31 b5 o>deleted ?", "b p2 b* m>m f"};
    QTest::newRow("profiles and buttons out of range or not numbers")
        << QByteArray(R"({"mouse": "a", "profile": 32, "button": 0, "held": "m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": 6, "held": "m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": -2, "held": "m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": "1", "button": 0, "held": "m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 1, "button": 0.5, "held": "m", "file": "m", "content": ""})")
        << QStringList();
    QTest::newRow("unsafe names, a deleted macro with a file, a live one without")
        << QByteArray(R"({"mouse": "a", "profile": 0, "button": 0, "held": "../m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": 1, "held": "m", "file": "x/y", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": 2, "held": "m", "deleted": true, "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": 3, "held": "m", "content": ""})")
        << QStringList();
    QTest::newRow("contents that are no digest")
        << QByteArray(R"({"mouse": "a", "profile": 0, "button": 0, "held": "m", "file": "m", "content": "66"},)"
           R"({"mouse": "a", "profile": 0, "button": 1, "held": "m", "file": "m", "content": "zz"},)"
           R"({"mouse": "a", "profile": 0, "button": 2, "held": "m", "file": "m"})")
        << QStringList();
    QTest::newRow("a button twice: the first counts")
        << QByteArray(R"({"mouse": "a", "profile": 0, "button": 1, "held": "m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": 1, "held": "n", "file": "n", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": -1, "held": "m", "file": "m", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": -1, "held": "n", "file": "n", "content": ""},)"
           R"({"mouse": "a", "profile": 0, "button": -1, "held": "n", "file": "o", "content": ""})")
        << QStringList{"a p0 b* m>m ?", "a p0 b* n>n ?", "a p0 b1 m>m ?"};
    QTest::newRow("no mouse") << QByteArray(R"({"profile": 0, "button": 1, "held": "m", "file": "m", "content": ""})")
                              << QStringList();
}

// A file of ours is read only as far as it makes sense; stored, it reads back the same.
void TestMacroAgreement::filesHoldOnlyStatesThatMakeSense()
{
    QFETCH(QByteArray, states);
    QFETCH(QStringList, read);
    QVERIFY(Write(MacroAgreement::FilePath(), R"({"format": 4, "agreed": [)" + states + "]}"));
    MacroAgreement::Loaded loaded = Load();
    QVERIFY(loaded.setAside.isEmpty());
    QCOMPARE(Texts(loaded.agreement), read);
    QVERIFY(loaded.agreement.Store());
    QCOMPARE(Texts(Load().agreement), read);
    QCOMPARE(Load().agreement.Serialized(), loaded.agreement.Serialized());
}

void TestMacroAgreement::whatIsNotOursIsSetAsideNeverRead_data()
{
    QTest::addColumn<QString>("inPlace");

    QTest::newRow("damaged") << "damaged";
    QTest::newRow("empty") << "empty";
    QTest::newRow("another format") << "format 5";
    QTest::newRow("a list, not an object") << "list";
    QTest::newRow("past the limit") << "large";
    QTest::newRow("a link to a file of ours") << "link";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
}

// Whatever is in place of the file, reading it never blocks nor follows a
// link; what is not a file of ours is moved aside under a new name, whole and
// as it was (a link stays a link, its target untouched), the load knows
// nothing agreed, and a new file is started. The user's macro files are never
// touched.
void TestMacroAgreement::whatIsNotOursIsSetAsideNeverRead()
{
    QFETCH(QString, inPlace);
    const QString path = MacroAgreement::FilePath();
    const QString elsewhere = QDir::homePath() + "/elsewhere.json";
    MacroAgreement ours;
    ours.Set(State("a", 0, 1, "m", "m", 'm'));
    const QByteArray content = ours.Serialized();
    if (inPlace == "damaged")
        QVERIFY(Write(path, content.left(content.size() / 2)));
    else if (inPlace == "empty")
        QVERIFY(Write(path, QByteArray()));
    else if (inPlace == "format 5")
        QVERIFY(Write(path, QByteArray(content).replace("\"format\":4", "\"format\":5")));
    else if (inPlace == "list")
        QVERIFY(Write(path, "[4]"));
    else if (inPlace == "large")
        QVERIFY(Write(path, content + QByteArray(MacroAgreement::kMaxFileBytes, ' ')));
    else if (inPlace == "link")
        QVERIFY(Write(elsewhere, content) && QFile::link(elsewhere, path));
    else if (inPlace == "dangling")
        QVERIFY(QFile::link(elsewhere, path));
    else if (inPlace == "folder")
        QVERIFY(QDir().mkpath(path + "/inside"));
    else if (inPlace == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    const MacroAgreement::Loaded loaded = Load();
    QVERIFY(!loaded.blocked);
    QVERIFY(loaded.agreement.All().isEmpty());
    QVERIFY2(loaded.setAside.startsWith(path + ".unreadable-"), qPrintable(loaded.setAside));
    QCOMPARE(loaded.unreadable, path);
    struct stat aside {};
    QCOMPARE(::lstat(QFile::encodeName(loaded.setAside).constData(), &aside), 0);
    QCOMPARE(aside.st_ino, before.st_ino);
    QCOMPARE(aside.st_mode, before.st_mode);
    QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    if (inPlace == "link")
        QCOMPARE(Read(elsewhere), content);
    if (inPlace == "dangling")
        QVERIFY(!QFileInfo::exists(elsewhere));

    MacroAgreement started = loaded.agreement;
    started.Set(State("b", 1, 2, "n", "n", 'n'));
    QVERIFY(started.Store());
    QCOMPARE(Texts(Load().agreement), QStringList{"b p1 b2 n>n n"});
    QCOMPARE(Beside(), (QStringList{QFileInfo(path).fileName(), QFileInfo(loaded.setAside).fileName()}));
    QFile::remove(elsewhere);
}

void TestMacroAgreement::theEarlierMarksCarryOverWhereTheySaySo_data()
{
    QTest::addColumn<QByteArray>("marks");
    QTest::addColumn<QStringList>("carried");

    const QByteArray third = R"({"format": 3, "marks": [)";
    // A profile that holds a copy and had the last change agreed with the file
    // as it is now; one that holds a copy and owes a delete holds a deleted
    // macro's copy of a content never kept. Nothing else is agreed: a profile
    // still owing a save, a mouse never seen holding the macro, the earlier
    // list's names.
    QTest::newRow("the third format")
        << third + R"({"mouse": "a", "held": "m", "file": "m", "change": "none", "reached": [], "holding": [0, 2], "seen": true},)"
                   R"({"mouse": "a", "held": "p", "file": "n", "change": "saved", "reached": [1, 3], "holding": [1, 2], "seen": true},)"
                   R"({"mouse": "b", "held": "o", "file": "", "change": "deleted", "reached": [0], "holding": [0, 1], "seen": true},)"
                   R"({"mouse": "*", "held": "m", "file": "m", "change": "saved", "reached": [], "holding": [0], "seen": true}]})"
        << QStringList{"a p0 b* m>m m", "a p1 b* p>n n", "a p2 b* m>m m", "b p1 b* o>deleted ?"};
    // The second format knew nothing of what profiles hold.
    QTest::newRow("the second format")
        << QByteArray(R"({"format": 2, "marks": [)"
                      R"({"mouse": "a", "held": "m", "file": "m", "change": "none", "reached": [1]},)"
                      R"({"mouse": "a", "held": "n", "file": "n", "change": "saved", "reached": [3]}]})")
        << QStringList{"a p3 b* n>n n"};
    // A file that cannot be read gives nothing agreed.
    QTest::newRow("a file that is gone")
        << third + R"({"mouse": "a", "held": "x", "file": "x", "change": "none", "reached": [], "holding": [0], "seen": true}]})"
        << QStringList();
    QTest::newRow("damaged") << third + R"({"mouse": )" << QStringList();
}

// Where no file of states is, the earlier marks say what was agreed, and go
// with the earlier list once the states are stored; damaged ones are set aside.
void TestMacroAgreement::theEarlierMarksCarryOverWhereTheySaySo()
{
    QFETCH(QByteArray, marks);
    QFETCH(QStringList, carried);
    QVERIFY(Write(MacroAgreement::EarlierFilePath(), marks));
    QVERIFY(Write(MacroAgreement::EarlierListPath(), "m\n"));
    MacroAgreement::Loaded loaded = Load();
    const bool damaged = QString(QTest::currentDataTag()) == "damaged";
    QCOMPARE(Texts(loaded.agreement), carried);
    QCOMPARE(loaded.setAside.isEmpty(), !damaged);
    // What could not be read is named as what it is: the earlier marks.
    QCOMPARE(loaded.unreadable, damaged ? MacroAgreement::EarlierFilePath() : QString());
    QVERIFY(loaded.agreement.Store());
    QCOMPARE(Texts(Load().agreement), carried);
    QStringList left{QFileInfo(MacroAgreement::FilePath()).fileName()};
    if (damaged)
        left << QFileInfo(loaded.setAside).fileName();
    left.sort();
    QCOMPARE(Beside(), left);
}

// States follow the macro, not its name: a rename carries every copy of the
// macro to the new name, a delete makes them copies of a deleted macro (a
// later macro of the name is another macro). A look at a profile keeps the
// states of what its buttons hold, each button taking a carried-over state of
// its name, and forgets the rest of that profile only.
void TestMacroAgreement::statesFollowTheMacroAndWhatTheButtonsHold()
{
    MacroAgreement agreement;
    agreement.Set(State("a", 0, 1, "N", "N", 'x'));
    agreement.Set(State("a", 2, 4, "N", "N", 'x'));
    agreement.Set(State("b", 0, 1, "N", "N", 'y'));
    agreement.Set(State("a", 0, 2, "O", "O", 'o'));
    agreement.Renamed("N", "P");
    agreement.Renamed("P", "Q");
    agreement.Removed("O");
    agreement.Renamed("O", "R");  // a new macro O renamed: no copy of the deleted one follows
    QCOMPARE(Texts(agreement), (QStringList{"a p0 b1 N>Q x", "a p0 b2 O>deleted o", "a p2 b4 N>Q x", "b p0 b1 N>Q y"}));
    QCOMPARE(agreement.Find("a", 0, 1, "N")->file, QString("Q"));
    QVERIFY(!agreement.Find("a", 0, 1, "Q"));
    QVERIFY(!agreement.Find("a", 1, 1, "N"));

    agreement.Set(State("a", 0, MacroAgreement::kAnyButton, "S", "S", 'w'));
    agreement.Set(State("a", 0, MacroAgreement::kAnyButton, "T", "T", 'w'));
    QCOMPARE(agreement.Find("a", 0, 3, "S")->button, MacroAgreement::kAnyButton);
    // Profile 0 of a: button 1 holds N still, button 2 another macro, buttons 3 and 5 S.
    agreement.Looked("a", 0, {{1, "N"}, {2, "U"}, {3, "S"}, {5, "S"}});
    QCOMPARE(Texts(agreement), (QStringList{"a p0 b1 N>Q x", "a p0 b3 S>S w", "a p0 b5 S>S w", "a p2 b4 N>Q x",
                                            "b p0 b1 N>Q y"}));
    agreement.Drop("a", 0, 3);
    QVERIFY(!agreement.Find("a", 0, 3, "S"));
    QVERIFY(agreement.Find("a", 0, 5, "S"));
}

// However long the program runs, the states stay within what the mice can
// hold: the mice looked at last, a profile's carried-over states, the
// conflicts told; and the file of all of them full stays readable.
void TestMacroAgreement::boundsOnlyForget()
{
    MacroAgreement agreement;
    const QString longName(30, QChar(0x4E2D));  // 90 bytes of UTF-8
    for (int mouse = 0; mouse < MacroAgreement::kMaxMice + 8; ++mouse) {
        const QString key = QStringLiteral("%1-18-3a5107").arg(mouse);
        for (int profile = 0; profile < MacroAgreement::kMaxProfiles; ++profile) {
            for (int button = 0; button < MacroAgreement::kButtons; ++button)
                agreement.Set(State(key, profile, button, longName, longName, 'c'));
            for (int name = 0; name < MacroAgreement::kMaxCarriedPerProfile + 2; ++name) {
                agreement.Set(State(key, profile, MacroAgreement::kAnyButton,
                                    longName.left(28) + QString::number(name), longName, 'c'));
            }
        }
    }
    for (int told = 0; told < MacroAgreement::kMaxTold + 10; ++told)
        agreement.NoteTold({QStringLiteral("m"), QStringLiteral("n%1").arg(told)});
    const int perMouse = MacroAgreement::kMaxProfiles * (MacroAgreement::kButtons + MacroAgreement::kMaxCarriedPerProfile);
    QCOMPARE(agreement.All().size(), MacroAgreement::kMaxMice * perMouse);
    QVERIFY(!agreement.Find("0-18-3a5107", 0, 0, longName));
    QVERIFY(agreement.Find(QStringLiteral("%1-18-3a5107").arg(MacroAgreement::kMaxMice + 7), 0, 0, longName));
    QCOMPARE(agreement.AllTold().size(), MacroAgreement::kMaxTold);
    QVERIFY(!agreement.WasTold({"m", "n0"}));
    QVERIFY(agreement.WasTold({"m", QStringLiteral("n%1").arg(MacroAgreement::kMaxTold + 9)}));
    agreement.ForgetTold({"m", QStringLiteral("n%1").arg(MacroAgreement::kMaxTold + 9)});
    QVERIFY(!agreement.WasTold({"m", QStringLiteral("n%1").arg(MacroAgreement::kMaxTold + 9)}));

    QVERIFY(agreement.Serialized().size() <= MacroAgreement::kMaxFileBytes);
    QVERIFY(agreement.Store());
    const MacroAgreement::Loaded loaded = Load();
    QVERIFY(loaded.setAside.isEmpty());
    QCOMPARE(loaded.agreement.All().size(), agreement.All().size());
}

// A conflict told of stays told while any profile of its mouse holds it, also
// across a start; a profile looked at without it lets it go there, one whose
// copy was left undecided keeps what was known, and with no profile left the
// conflict is forgotten.
void TestMacroAgreement::aConflictToldLastsWhileAProfileHoldsIt()
{
    MacroAgreement agreement;
    agreement.NoteTold({"a", "N", 1u << 0});
    agreement.LookedForConflicts("a", 1, {"N"}, {});
    agreement.LookedForConflicts("b", 1, {}, {});
    agreement.LookedForConflicts("a", 0, {}, {"N"});
    QCOMPARE(agreement.AllTold().value(0).profiles, 0b11u);
    agreement.LookedForConflicts("a", 0, {}, {});
    QCOMPARE(agreement.AllTold().value(0).profiles, 0b10u);

    QVERIFY(agreement.Store());
    MacroAgreement loaded = Load().agreement;
    QVERIFY(loaded.WasTold({"a", "N"}));
    QCOMPARE(loaded.AllTold().value(0).profiles, 0b10u);
    loaded.LookedForConflicts("a", 1, {}, {});
    QVERIFY(!loaded.WasTold({"a", "N"}));
}

// The versions agreed with follow a rename and become the deleted macro's
// known contents with its file's at a delete; a new macro of the name lets the
// deleted one go. An import's copy is no version.
void TestMacroAgreement::versionsAndDeletedMacrosFollowTheMacro()
{
    MacroAgreement agreement;
    agreement.Set(State("a", 0, 1, "N", "N", 'x'));
    agreement.Set(State("a", 2, 4, "N", "N", 'y'));
    agreement.Set(State("b", 0, 1, "N", "N", 'z'));
    Agreed imported = State("a", 1, 1, "N", "N", 'i');
    imported.imported = true;
    agreement.Set(imported);
    QVERIFY(agreement.IsVersionOf("a", "N", Digest('x')));
    QVERIFY(agreement.IsVersionOf("a", "N", Digest('y')));
    QVERIFY(!agreement.IsVersionOf("a", "N", Digest('z')));  // another mouse's
    QVERIFY(!agreement.IsVersionOf("a", "N", Digest('i')));
    QVERIFY(!agreement.IsVersionOf("a", "N", QByteArray()));

    agreement.Renamed("N", "P");
    QVERIFY(agreement.IsVersionOf("a", "P", Digest('x')));
    QVERIFY(!agreement.IsVersionOf("a", "N", Digest('x')));

    agreement.Removed("P", Digest('f'));
    const MacroAgreement::Deleted *deleted = agreement.DeletedNamed("P");
    QVERIFY(deleted);
    QList<QByteArray> contents = deleted->contents;
    std::sort(contents.begin(), contents.end());
    QCOMPARE(contents, (QList<QByteArray>{Digest('f'), Digest('x'), Digest('y'), Digest('z')}));
    QVERIFY(!agreement.IsVersionOf("a", "P", Digest('x')));
    QVERIFY(agreement.Find("a", 1, 1, "N")->deleted);
    QVERIFY(!agreement.Find("a", 1, 1, "N")->imported);

    // Deleted again later: what was known before stays known.
    agreement.Set(State("a", 0, 2, "Q", "P", 'q'));
    agreement.Removed("P");
    QCOMPARE(agreement.DeletedNamed("P")->contents.size(), 5);

    QVERIFY(!agreement.Made("R"));
    agreement.Renamed("S", "P");  // a macro renamed to the deleted name is a new one
    QVERIFY(!agreement.DeletedNamed("P"));
    agreement.Removed("P");
    QVERIFY(agreement.Made("P"));
    QVERIFY(!agreement.DeletedNamed("P"));
}

void TestMacroAgreement::versionsAndDeletedMacrosAreBoundedAndRead_data()
{
    QTest::addColumn<QByteArray>("extra");  // the file's "versions" and "deletedMacros"
    QTest::addColumn<QStringList>("read");  // "v <mouse> <file> <contents>" and "d <name> <contents>"

    const QByteArray f = QByteArray(32, '6');
    const QByteArray g = QByteArray(32, '7');
    QTest::newRow("sound") << QByteArray(R"("versions": [{"mouse": "a", "file": "m", "contents": [")" + f + R"(", ")"
                                         + g + R"("]}], "deletedMacros": [{"name": "n", "contents": [")" + g
                                         + R"("]}, {"name": "o", "contents": []}])")
                           << QStringList{"v a m 2", "d n 1", "d o 0"};
    QTest::newRow("contents that are no digest, unsafe names, repeats")
        << QByteArray(R"("versions": [{"mouse": "a", "file": "m", "contents": ["66"]},)"
                      R"({"mouse": "a", "file": "../m", "contents": [")" + f + R"("]},)"
                      R"({"mouse": "", "file": "m", "contents": [")" + f + R"("]},)"
                      R"({"mouse": "a", "file": "n", "contents": []},)"
                      R"({"mouse": "b", "file": "n", "contents": [")" + f + R"(", ")" + f + R"("]},)"
                      R"({"mouse": "b", "file": "n", "contents": [")" + g + R"("]}],)"
                      R"("deletedMacros": [{"name": "x/y", "contents": []}, {"name": "n", "contents": [""]},)"
                      R"({"name": "o", "contents": "66"}, {"name": "p"}, {"name": "q", "contents": []},)"
                      R"({"name": "q", "contents": [")" + f + R"("]}])")
        << QStringList{"v b n 1", "d q 0"};
    QTest::newRow("neither there") << QByteArray(R"("other": 1)") << QStringList();
}

void TestMacroAgreement::versionsAndDeletedMacrosAreBoundedAndRead()
{
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, read);
    bool ours = false;
    const MacroAgreement parsed = MacroAgreement::Parse(R"({"format": 4, "agreed": [], )" + extra + "}", &ours);
    QVERIFY(ours);
    QStringList texts;
    for (const char *mouse : {"a", "b"}) {
        for (const char *file : {"m", "n"}) {
            int versions = 0;
            for (char c : {'f', 'w'})
                versions += parsed.IsVersionOf(mouse, file, QByteArray::fromHex(QByteArray(32, c == 'f' ? '6' : '7')));
            if (versions)
                texts << QStringLiteral("v %1 %2 %3").arg(mouse, file).arg(versions);
        }
    }
    for (const MacroAgreement::Deleted &deleted : parsed.AllDeleted())
        texts << QStringLiteral("d %1 %2").arg(deleted.name).arg(deleted.contents.size());
    QCOMPARE(texts, read);

    // Past their bounds, the oldest are forgotten; what is kept is read back.
    MacroAgreement agreement = parsed;
    for (int version = 0; version < MacroAgreement::kMaxVersionsPerMacro + 3; ++version)
        agreement.Set(State("a", 0, 1, "m", "m", char('A' + version)));
    for (int macro = 0; macro < MacroAgreement::kMaxVersionLists + 3; ++macro)
        agreement.Set(State("c", 0, 1, QStringLiteral("x%1").arg(macro), QStringLiteral("x%1").arg(macro), 'c'));
    for (int macro = 0; macro < MacroAgreement::kMaxDeleted + 3; ++macro) {
        agreement.Set(State("a", 0, 2, QStringLiteral("d%1").arg(macro), QStringLiteral("d%1").arg(macro), 'd'));
        agreement.Removed(QStringLiteral("d%1").arg(macro));
    }
    QVERIFY(agreement.IsVersionOf("c", QStringLiteral("x%1").arg(MacroAgreement::kMaxVersionLists + 2), Digest('c')));
    QVERIFY(!agreement.IsVersionOf("c", "x0", Digest('c')));
    QVERIFY(!agreement.IsVersionOf("a", "m", Digest('A')));
    QCOMPARE(agreement.AllDeleted().size(), MacroAgreement::kMaxDeleted);
    QVERIFY(!agreement.DeletedNamed("d0"));
    QVERIFY(agreement.Serialized().size() <= MacroAgreement::kMaxFileBytes);
    QVERIFY(agreement.Store());
    const MacroAgreement stored = Load().agreement;
    QCOMPARE(stored.AllDeleted().size(), MacroAgreement::kMaxDeleted);
    QVERIFY(stored.DeletedNamed(QStringLiteral("d%1").arg(MacroAgreement::kMaxDeleted + 2)));
    QVERIFY(stored.IsVersionOf("c", QStringLiteral("x%1").arg(MacroAgreement::kMaxVersionLists + 2), Digest('c')));
}

VOGM_TEST_MAIN(TestMacroAgreement)
#include "tst_macroagreement.moc"
