// The marks of the macros the mice hold, per mouse and profile, without any
// widget: which mouse a device is, what a file of marks may hold (the earlier
// formats included), how the marks follow the macro the user changed rather
// than its name, which mark a record on a profile stands for, and the bounds
// that keep the file small and always readable.

#include "coretestsupport.h"
#include "macromarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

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

QString Profiles(quint32 bits)
{
    QString text;
    for (int profile = 0; profile < MacroMarks::kMaxProfiles; ++profile)
        text += bits & (quint32(1) << profile) ? QString::number(profile) : QString();
    return text;
}

// "<mouse> <held>><file>", then " saved" or " deleted" and the profiles that
// have it, then " holds" and the profiles holding a copy, and " unseen" for
// a mouse never seen holding it.
QStringList Texts(const MacroMarks &marks)
{
    QStringList texts;
    for (const MacroMarks::Mark &mark : marks.All()) {
        QString text = QStringLiteral("%1 %2>%3").arg(mark.mouse, mark.held, mark.file);
        if (mark.change != MacroMarks::Change::None)
            text += (mark.change == MacroMarks::Change::Saved ? " saved " : " deleted ") + Profiles(mark.reached);
        if (mark.holding)
            text += " holds " + Profiles(mark.holding);
        if (!mark.seen)
            text += " unseen";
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

// Profile `profile` of `mouse` (of four) was looked at: its buttons hold
// copies named `records`, and every change they owed was taken.
void Look(MacroMarks &marks, const QString &mouse, int profile, const QStringList &records,
          const QSet<int> &unpaid = {})
{
    MacroMarks::Look look;
    for (const QString &record : records) {
        const int standing = marks.Standing(mouse, record, profile, false);
        if (standing >= 0)
            look.holding.insert(standing);
    }
    look.unpaid = unpaid;
    marks.SawProfile(mouse, profile, 4, look);
}

// The mark a record named `record` on `profile` of `mouse` stands for, as text.
QString StandsFor(const MacroMarks &marks, const QString &mouse, const QString &record, int profile,
                  bool liveCopy = false)
{
    const int standing = marks.Standing(mouse, record, profile, liveCopy);
    return standing < 0 ? QStringLiteral("none") : Texts(marks).at(standing);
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
    void onlyAFileOfMarksIsRead_data();
    void onlyAFileOfMarksIsRead();
    void marksFollowTheMacroNotItsName();
    void aChangeOwedWinsOverALaterMacroOfItsName();
    void marksStayBounded();
    void aFullFileKeepsTheFewChangesAMouseOwes();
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

    const QByteArray head = R"({"format": 3, "marks": [)";
    const QByteArray second = R"({"format": 2, "marks": [)";
    const QByteArray first = R"({"format": 1, "marks": [)";
    QTest::newRow("sound")
        << head + R"({"mouse": "a", "held": "m", "file": "n", "change": "saved", "reached": [0, 3], "holding": [1], "seen": true},)"
                  R"({"mouse": "a", "held": "o", "file": "", "change": "deleted", "reached": [1], "holding": [], "seen": false},)"
                  R"({"mouse": "b", "held": "m", "file": "m", "change": "none", "reached": [2], "holding": [2], "seen": true}]})"
        << QStringList{"a m>n saved 03 holds 1", "a o> deleted 1 unseen", "b m>m holds 2"};
    // A deleted macro's mark names no file; a live one's always does.
    QTest::newRow("a deleted macro with a file, a live one without")
        << head + R"({"mouse": "a", "held": "o", "file": "o", "change": "deleted", "reached": [], "holding": [], "seen": true},)"
                  R"({"mouse": "a", "held": "m", "file": "", "change": "saved", "reached": [], "holding": [], "seen": true}]})"
        << QStringList();
    QTest::newRow("no holding or seen")
        << head + R"({"mouse": "a", "held": "m", "file": "m", "change": "saved", "reached": []},)"
                  R"({"mouse": "a", "held": "n", "file": "n", "change": "saved", "holding": [], "seen": 1}]})"
        << QStringList();
    // The earlier formats kept a deleted macro's name as its file and knew
    // nothing of what the profiles hold.
    QTest::newRow("the second format")
        << second + R"({"mouse": "a", "held": "m", "file": "n", "change": "saved", "reached": [0, 3]},)"
                    R"({"mouse": "a", "held": "o", "file": "o", "change": "deleted", "reached": [1]},)"
                    R"({"mouse": "b", "held": "m", "file": "m", "change": "none", "reached": [1]}]})"
        << QStringList{"a m>n saved 03", "a o> deleted 1", "b m>m"};
    QTest::newRow("the first format") << first + R"({"mouse": "a", "held": "m", "file": "n", "reached": [2]}]})"
                                      << QStringList{"a m>n saved 2"};
    QTest::newRow("a change the first format did not know")
        << first + R"({"mouse": "a", "held": "m", "file": "m", "change": "deleted"}]})" << QStringList();
    QTest::newRow("an unknown change or none")
        << second + R"({"mouse": "a", "held": "m", "file": "m", "change": "moved"},)"
                    R"({"mouse": "a", "held": "n", "file": "n"}]})"
        << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("cut short") << head + R"({"mouse": "a", "held": "m")" << QStringList();
    QTest::newRow("another format") << QByteArray(R"({"format": 4, "marks": []})") << QStringList();
    QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << QStringList();
    QTest::newRow("unsafe names") << second + R"({"mouse": "a", "held": "../m", "file": "m", "change": "saved"},)"
                                              R"({"mouse": "a", "held": "m", "file": "x/y", "change": "saved"}]})"
                                  << QStringList();
    QTest::newRow("profiles out of range or not numbers")
        << first + R"({"mouse": "a", "held": "m", "file": "m", "reached": [32]},)"
                   R"({"mouse": "a", "held": "n", "file": "n", "reached": [-1]},)"
                   R"({"mouse": "a", "held": "o", "file": "o", "reached": ["1"]},)"
                   R"({"mouse": "a", "held": "p", "file": "p", "reached": [1.5]}]})"
        << QStringList();
    QTest::newRow("no mouse") << first + R"({"held": "m", "file": "m"}]})" << QStringList();
    QTest::newRow("a mark twice")
        << first + R"({"mouse": "a", "held": "m", "file": "m"}, {"mouse": "a", "held": "m", "file": "z"},)"
                   R"({"mouse": "a", "held": "m", "file": "m", "reached": [1]}, {"mouse": "b", "held": "m", "file": "m"}]})"
        << QStringList{"a m>m saved ", "a m>z saved ", "b m>m saved "};
    QTest::newRow("binary") << QByteArray("\x00\xff{\"format\"", 12) << QStringList();
}

// A file is read only as far as it makes sense; stored, it reads back the same.
void TestMacroMarks::filesHoldOnlyMarksThatMakeSense()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, marks);
    QVERIFY(Write(MacroMarks::FilePath(), content));
    MacroMarks loaded = MacroMarks::Load();
    QCOMPARE(Texts(loaded), marks);
    QVERIFY(loaded.Store());
    bool readable = false;
    QCOMPARE(Texts(MacroMarks::Load(&readable)), marks);
    QVERIFY(readable);
}

void TestMacroMarks::onlyAFileOfMarksIsRead_data()
{
    QTest::addColumn<QString>("inPlace");
    QTest::addColumn<bool>("readable");

    QTest::newRow("nothing") << "" << true;
    QTest::newRow("a file of marks") << "marks" << true;
    QTest::newRow("a file of marks past the limit") << "large" << false;
    QTest::newRow("damaged") << "damaged" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("a link to a file of marks") << "link" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
}

// Whatever is in place of the file, reading it never blocks; only a regular
// file of marks within the limit is read. A link or a folder cannot be
// written over either.
void TestMacroMarks::onlyAFileOfMarksIsRead()
{
    QFETCH(QString, inPlace);
    QFETCH(bool, readable);
    const QString path = MacroMarks::FilePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    MacroMarks marks;
    marks.Held("a", "m", 0);
    const QByteArray content = marks.Serialized();
    if (inPlace == "marks") {
        QVERIFY(Write(path, content));
    } else if (inPlace == "large") {
        QVERIFY(Write(path, content + QByteArray(MacroMarks::kMaxFileBytes, ' ')));
    } else if (inPlace == "damaged") {
        QVERIFY(Write(path, content.left(content.size() / 2)));
    } else if (inPlace == "empty") {
        QVERIFY(Write(path, QByteArray()));
    } else if (inPlace == "link") {
        QVERIFY(Write(path + ".elsewhere", content));
        QVERIFY(QFile::link(path + ".elsewhere", path));
    } else if (inPlace == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (inPlace == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    bool wasReadable = !readable;
    MacroMarks loaded = MacroMarks::Load(&wasReadable);
    QCOMPARE(wasReadable, readable);
    QCOMPARE(Texts(loaded), inPlace == "marks" ? QStringList{"a m>m holds 0"} : QStringList());
    const bool writable = inPlace != "link" && inPlace != "folder";
    QCOMPARE(loaded.Store(), writable);
    if (inPlace == "link")
        QCOMPARE(QFileInfo(path).symLinkTarget(), path + ".elsewhere");
    QFile::remove(path + ".elsewhere");
    QFile::remove(path);
    QDir().rmdir(path);
}

// Mice a and b hold macro m (a on profile 1, b on profile 0); c is shown when
// the user changes it. Each change is owed by every mouse holding the macro,
// whatever names come and go after it.
void TestMacroMarks::marksFollowTheMacroNotItsName()
{
    MacroMarks marks;
    marks.Held("a", "m", 1);
    marks.Held("b", "m", 0);
    marks.Held("b", "m", -1);
    marks.Held("", "m", 0);
    QCOMPARE(Texts(marks), (QStringList{"a m>m holds 1", "b m>m holds 0"}));

    // A save while c is shown: every holder owes it; c, never seen holding
    // m, is marked too.
    marks.Saved("c", "m");
    QCOMPARE(Texts(marks), (QStringList{"a m>m saved  holds 1", "b m>m saved  holds 0", "c m>m saved  unseen"}));
    Look(marks, "a", 1, {"m"});
    QVERIFY(!marks.Find("a", "m")->Owes(1) && marks.Find("a", "m")->Owes(0));
    QVERIFY(!marks.Find("d", "m"));
    QVERIFY(marks.HolderOwes("m"));

    // A rename while b is shown: the marks follow the file; a record of
    // either name stands for it. The profile of a that had the save carries
    // the name m when the rename comes: a mark of its own covers it.
    marks.Renamed("b", "m", "z");
    QCOMPARE(Texts(marks), (QStringList{"a m>z saved  holds 1", "b m>z saved  holds 0", "c m>z saved  unseen"}));
    Look(marks, "a", 1, {"z"});
    marks.Renamed("a", "z", "y");
    QCOMPARE(Texts(marks), (QStringList{"a m>y saved  holds 1", "b m>y saved  holds 0", "c m>y saved  unseen",
                                        "a z>y saved  holds 1"}));
    QCOMPARE(StandsFor(marks, "a", "z", 1), QString("a z>y saved  holds 1"));
    QCOMPARE(StandsFor(marks, "a", "m", 2), QString("a m>y saved  holds 1"));
    QCOMPARE(StandsFor(marks, "a", "y", 2), QString("a m>y saved  holds 1"));

    // Once every profile of a has it, a owes nothing and holds y; c, whose
    // profiles held no copy, has no mark any more.
    for (int profile : {0, 1, 2, 3})
        Look(marks, "a", profile, profile == 1 ? QStringList{"y"} : QStringList());
    for (int profile : {0, 1, 2, 3})
        Look(marks, "c", profile, {});
    QCOMPARE(Texts(marks), (QStringList{"a y>y holds 1", "b m>y saved  holds 0"}));
    QVERIFY(!marks.Find("a", "y")->Owes(0));

    // A delete while d is shown: the marks refer to no file; d, never seen
    // holding it, is marked too. A mark goes once all its mouse's profiles
    // have it.
    marks.Removed("d", "y");
    QCOMPARE(Texts(marks), (QStringList{"a y> deleted  holds 1", "b m> deleted  holds 0", "d y> deleted  unseen"}));
    QVERIFY(!marks.HolderOwes("y"));
    for (int profile : {0, 1, 2, 3})
        Look(marks, "a", profile, profile == 1 ? QStringList{"y"} : QStringList());
    QCOMPARE(Texts(marks), (QStringList{"b m> deleted  holds 0", "d y> deleted  unseen"}));

    // A mark owing nothing goes once every profile was seen without a copy.
    marks.Held("e", "q", 2);
    for (int profile : {0, 1, 2, 3})
        Look(marks, "e", profile, {});
    QCOMPARE(Texts(marks), (QStringList{"b m> deleted  holds 0", "d y> deleted  unseen"}));

    // A new macro takes the name of one whose file went by other means:
    // the earlier macro's marks refer to nothing any more.
    marks.Held("f", "gone", 0);
    QVERIFY(marks.Forget("gone"));
    QVERIFY(!marks.Forget("gone"));
    QVERIFY(!marks.Find("f", "gone"));

    // What is stored reads back the same.
    QVERIFY(marks.Store());
    QCOMPARE(Texts(MacroMarks::Load()), Texts(marks));
}

void TestMacroMarks::aChangeOwedWinsOverALaterMacroOfItsName()
{
    // a holds n on profiles 0 and 1; n is renamed p while a shows profile 0,
    // which takes it; then a new macro n is saved and given to a button of
    // profile 0.
    MacroMarks marks;
    marks.Held("a", "n", 0);
    marks.Renamed("a", "n", "p");
    Look(marks, "a", 0, {"p"});
    marks.Saved("a", "n");
    QCOMPARE(Texts(marks), QStringList{"a n>p saved 0 holds 0"});
    marks.Held("a", "n", 0);
    marks.Saved("a", "n");
    QCOMPARE(Texts(marks), (QStringList{"a n>p saved 0 holds 0", "a n>n saved  holds 0"}));
    // Profile 1 still carries the old n: its copies get the renamed macro.
    QCOMPARE(StandsFor(marks, "a", "n", 1), QString("a n>p saved 0 holds 0"));
    QCOMPARE(StandsFor(marks, "a", "n", 0), QString("a n>n saved  holds 0"));
    // A copy that is the new n as its file gives it stands for the new n.
    QCOMPARE(StandsFor(marks, "a", "n", 1, true), QString("a n>n saved  holds 0"));

    // The new n is deleted, and another one made and saved: the profiles
    // that owe a delete give their copies their defaults, whatever macro of
    // that name lives now; a new n is held by no button.
    marks.Removed("a", "n");
    marks.Saved("a", "n");
    QCOMPARE(Texts(marks), (QStringList{"a n>p saved 0 holds 0", "a n> deleted  holds 0"}));
    QCOMPARE(StandsFor(marks, "a", "n", 2), QString("a n>p saved 0 holds 0"));
    QCOMPARE(StandsFor(marks, "a", "n", 0), QString("a n> deleted  holds 0"));
    QVERIFY(!marks.HolderOwes("n"));

    // A rename onto the deleted name: the copies owing the delete still get
    // their defaults, those of the renamed macro the renamed one.
    marks.Held("b", "q", 0);
    marks.Held("b", "n", 0);
    marks.Removed("b", "n");
    marks.Renamed("b", "q", "n");
    QCOMPARE(StandsFor(marks, "b", "n", 1), QString("b n> deleted  holds 0"));
    QCOMPARE(StandsFor(marks, "b", "q", 1), QString("b q>n saved  holds 0"));
}

// Saves of thousands of macros while one mouse is shown make few marks, a
// mouse keeps a bounded number of marks owing nothing, and the file never
// grows past what reading takes: what is stored reads back whole.
void TestMacroMarks::marksStayBounded()
{
    MacroMarks marks;
    for (int i = 0; i < 6500; ++i)
        marks.Saved("a", QStringLiteral("m%1").arg(i));
    QCOMPARE(marks.All().size(), MacroMarks::kMaxUnseenPerMouse);
    QCOMPARE(marks.All().last().file, QString("m6499"));

    for (int i = 0; i < 1000; ++i)
        marks.Held("b", QStringLiteral("h%1").arg(i), i % 4);
    marks.Held("b", "h0", 1);
    QCOMPARE(marks.All().size(), MacroMarks::kMaxUnseenPerMouse + MacroMarks::kMaxHeldPerMouse);
    // The least recently seen went first.
    QCOMPARE(marks.All().last().file, QString("h0"));
    QCOMPARE(marks.All().at(MacroMarks::kMaxUnseenPerMouse).file, QString("h745"));

    // Macros given to a button of profile 0 and taken off it again, one after
    // another, never push out the mark of a copy profile 3 still holds: that
    // mouse still owes a later change of it.
    MacroMarks churned;
    churned.Held("c", "M", 3);
    for (int i = 0; i <= MacroMarks::kMaxHeldPerMouse; ++i) {
        churned.Held("c", QStringLiteral("x%1").arg(i), 0);
        Look(churned, "c", 0, {});
    }
    QCOMPARE(churned.All().size(), MacroMarks::kMaxHeldPerMouse);
    QCOMPARE(Texts(churned).first(), QString("c M>M holds 3"));

    // A file of marks past the size reading takes, as a long use could make
    // one: the marks owing nothing go first, the oldest first, until it fits.
    QJsonArray list;
    list.append(QJsonObject{{"mouse", "a"}, {"held", "kept"}, {"file", "kept"}, {"change", "saved"},
                            {"reached", QJsonArray{}}, {"holding", QJsonArray{1}}, {"seen", true}});
    const QJsonArray everyProfile{0, 1, 2, 3};
    for (int i = 0; i < 8000; ++i) {
        const QString name = QStringLiteral("%1%2").arg(QString(24, QChar('x'))).arg(i, 4, 10, QChar('0'));
        list.append(QJsonObject{{"mouse", QStringLiteral("mouse-%1").arg(i / 250)}, {"held", name}, {"file", name},
                                {"change", "none"}, {"reached", everyProfile}, {"holding", everyProfile},
                                {"seen", true}});
    }
    MacroMarks large = MacroMarks::Parse(QJsonDocument(QJsonObject{{"format", 3}, {"marks", list}}).toJson());
    QCOMPARE(large.All().size(), 8001);
    QVERIFY(large.Serialized().size() > MacroMarks::kMaxFileBytes);
    QVERIFY(large.Store());
    QVERIFY(QFileInfo(MacroMarks::FilePath()).size() <= MacroMarks::kMaxFileBytes);
    QVERIFY(large.All().size() > 1000);
    QCOMPARE(large.All().first().file, QString("kept"));
    QCOMPARE(large.All().last().file, QString(24, QChar('x')) + "7999");
    bool readable = false;
    QCOMPARE(MacroMarks::Load(&readable).Serialized(), large.Serialized());
    QVERIFY(readable);

    // Of those owing nothing, the marks of copies no profile holds go first:
    // a mouse's oldest mark, of a copy profile 2 still holds, stays.
    QJsonArray unheld;
    unheld.append(QJsonObject{{"mouse", "mouse-0"}, {"held", "still"}, {"file", "still"}, {"change", "none"},
                              {"reached", QJsonArray{2}}, {"holding", QJsonArray{2}}, {"seen", true}});
    for (int i = 0; i < 8000; ++i) {
        const QString name = QStringLiteral("%1%2").arg(QString(24, QChar('y'))).arg(i, 4, 10, QChar('0'));
        unheld.append(QJsonObject{{"mouse", QStringLiteral("mouse-%1").arg(i / 250)}, {"held", name},
                                  {"file", name}, {"change", "none"}, {"reached", QJsonArray{0}},
                                  {"holding", QJsonArray{}}, {"seen", true}});
    }
    MacroMarks letGo = MacroMarks::Parse(QJsonDocument(QJsonObject{{"format", 3}, {"marks", unheld}}).toJson());
    QVERIFY(letGo.Serialized().size() > MacroMarks::kMaxFileBytes);
    QVERIFY(letGo.Store());
    QVERIFY(letGo.All().size() < 8001);
    QCOMPARE(Texts(letGo).first(), QString("mouse-0 still>still holds 2"));
}

// A file past the size reading takes, crowded by thousands of changes owed on
// other mice (an earlier version grew such files): the mice with the most
// marks lose their oldest, so the few changes another mouse owes stay.
void TestMacroMarks::aFullFileKeepsTheFewChangesAMouseOwes()
{
    const QJsonArray noProfile;
    const QJsonArray everyProfile{0, 1, 2, 3};
    QJsonArray list;
    for (const char *mouse : {"a", "b"}) {
        list.append(QJsonObject{{"mouse", mouse}, {"held", "N"}, {"file", "N"}, {"change", "saved"},
                                {"reached", noProfile}, {"holding", everyProfile}, {"seen", true}});
    }
    constexpr int kCrowdingMice = 50;
    constexpr int kCrowdingMarks = 9000;
    for (int i = 0; i < kCrowdingMarks; ++i) {
        const QString name = QStringLiteral("%1%2").arg(QString(24, QChar('x'))).arg(i, 4, 10, QChar('0'));
        list.append(QJsonObject{{"mouse", QStringLiteral("mouse-%1").arg(i % kCrowdingMice)}, {"held", name},
                                {"file", name}, {"change", "saved"}, {"reached", QJsonArray{0}},
                                {"holding", everyProfile}, {"seen", true}});
    }
    MacroMarks crowded = MacroMarks::Parse(QJsonDocument(QJsonObject{{"format", 3}, {"marks", list}}).toJson());
    QCOMPARE(crowded.All().size(), kCrowdingMarks + 2);
    QVERIFY(crowded.Serialized().size() > MacroMarks::kMaxFileBytes);
    QVERIFY(crowded.Store());
    QVERIFY(QFileInfo(MacroMarks::FilePath()).size() <= MacroMarks::kMaxFileBytes);

    bool readable = false;
    const MacroMarks read = MacroMarks::Load(&readable);
    QVERIFY(readable);
    QCOMPARE(read.Serialized(), crowded.Serialized());
    QCOMPARE(Texts(read).mid(0, 2), (QStringList{"a N>N saved  holds 0123", "b N>N saved  holds 0123"}));
    QHash<QString, int> left;
    for (const MacroMarks::Mark &mark : read.All())
        ++left[mark.mouse];
    QVERIFY(read.All().size() < kCrowdingMarks);
    for (int i = 0; i < kCrowdingMice; ++i) {
        const int kept = left.value(QStringLiteral("mouse-%1").arg(i));
        QVERIFY2(qAbs(kept - left.value("mouse-0")) <= 1, qPrintable(QString::number(kept)));
    }
    // Each mouse kept its most recent marks.
    QCOMPARE(read.All().last().file, QString(24, QChar('x')) + QString::number(kCrowdingMarks - 1));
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
    marks.Held("a", "dev1", 0);
    QCOMPARE(marks.Find("a", "dev1")->change, MacroMarks::Change::Saved);
    QCOMPARE(marks.Claim("a").size(), 2);
    const QStringList claimed{"a dev2>dev2 saved ", "a dev1>dev1 saved  holds 0"};
    QCOMPARE(Texts(marks), claimed);
    QVERIFY(!marks.Find("b", "dev1"));
    QVERIFY(marks.Store());
    QVERIFY(!QFile::exists(MacroMarks::EarlierFilePath()));
    QCOMPARE(Texts(MacroMarks::Load()), claimed);
}

VOGM_TEST_MAIN(TestMacroMarks)
#include "tst_macromarks.moc"
