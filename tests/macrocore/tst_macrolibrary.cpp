// The macro library without any widget: which files each view lists and in
// which order, the folder's changes with the states the mice's copies last
// agreed on, the results of an import, a save against the simulated receiver
// mouse, and how a look at the shown profile keeps each copy and its file in
// step, or both apart where it is not known which is newer.

#include "globals.h"
#include "hidusb_control.h"
#include "macroexport.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macrolistmodels.h"
#include "mousefixture.h"
#include "devicesession.h"
#include "macroagreement.h"
#include "macrosync.h"
#include "devicestate.h"
#include "postmsg.h"
#include "coretestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <cstddef>
#include <memory>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kAClick = "254\n0x04 1 0\n10ms\n0x04 1 1\n";
constexpr int kKeys = int(offsetof(FlashDataMap, Keys));
constexpr int kMacros = int(offsetof(FlashDataMap, Macros));
constexpr int kKeySequences = int(offsetof(FlashDataMap, KeySequences));

void Put(const QString &folder, const QString &file, const QByteArray &content = "254\n")
{
    if (file.startsWith('@')) {  // a link to the folder's first file
        QVERIFY(QFile::link(folder + "/B.ini", folder + "/" + file.mid(1)));
        return;
    }
    QFile made(folder + "/" + file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.write(content);
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Rows(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// The record of a macro named `name`: A pressed, `delay` ms, A released.
QByteArray AClickRecord(const QByteArray &name, int delay)
{
    MacroRecord record = EmptyMacroRecord();
    record.NameLength = uint8_t(name.size());
    std::copy(name.begin(), name.end(), record.Name);
    record.Count = 2;
    record.Events[0] = MacroEvent{0, uint8_t(kKindKeyboard), 0x04, uint32_t(delay)};
    record.Events[1] = MacroEvent{1, uint8_t(kKindKeyboard), 0x04, 0};
    const MacroRecordBytes bytes = StoreRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

QByteArray StoredRecord(int button)
{
    return PanelFixture::StoredImage().mid(kMacros + kMacroRecordSize * button, kMacroRecordSize);
}

QByteArray StoredEntry(int button)
{
    return PanelFixture::StoredImage().mid(kKeys + 3 * button, 3);
}

// Button `button` of the mouse (and of the program's image) plays `name`.
void SeedMacroRow(int button, const QByteArray &name, int loop = 254)
{
    const QByteArray entry = QByteArray(1, char(6)) + char(button) + char(loop);
    const QByteArray record = AClickRecord(name, 10);
    for (int i = 0; i < 3; ++i)
        PanelFixture::SeedByte(kKeys + 3 * button + i, uint8_t(entry.at(i)));
    for (int i = 0; i < kMacroRecordSize; ++i)
        PanelFixture::SeedByte(kMacros + kMacroRecordSize * button + i, uint8_t(record.at(i)));
}

// An A click of `delay` ms in loop mode `loop`, as a macro file holds it.
QByteArray AClickFile(int delay, int loop = 254)
{
    return QStringLiteral("%1\n0x04 1 0\n%2ms\n0x04 1 1\n").arg(loop).arg(delay).toLatin1();
}

MacroSync::Digest AClickContent(int delay, int loop = 254)
{
    const QByteArray record = AClickRecord("x", delay);
    return MacroSync::DigestOf(reinterpret_cast<const uint8_t *>(record.constData()), uint8_t(loop));
}

// A content as "<delay>/<loop>" of the A clicks these suites use, "?" when not known.
QString ContentText(const QByteArray &content)
{
    if (content.isEmpty())
        return QStringLiteral("?");
    for (int delay : {10, 30, 50}) {
        for (int loop : {253, 254, 255}) {
            if (AClickContent(delay, loop) == content)
                return QStringLiteral("%1/%2").arg(delay).arg(loop);
        }
    }
    return QStringLiteral("other");
}

MacroAgreement::Agreed Agreed(const QString &mouse, int profile, int button, const QString &held,
                              const QString &file, const QByteArray &content)
{
    return MacroAgreement::Agreed::Of(mouse, profile, button, held, file, content);
}

// Stores these states as the ones last agreed on.
void Agree(const QList<MacroAgreement::Agreed> &states)
{
    MacroAgreement agreement;
    for (const MacroAgreement::Agreed &agreed : states)
        agreement.Set(agreed);
    QVERIFY(agreement.Store());
}

// The stored states as "<mouse> p<profile> b<button> <held>><file|deleted>
// <content>", the current mouse written as A, any other as B.
QStringList AgreedTexts()
{
    QStringList texts;
    const MacroAgreement agreement = MacroAgreement::Load([](const QString &) { return QByteArray(); }).agreement;
    for (const MacroAgreement::Agreed &agreed : agreement.All()) {
        texts << QStringLiteral("%1 p%2 b%3 %4>%5 %6%7")
                     .arg(agreed.mouse == MacroLibrary::CurrentMouse() ? "A" : "B")
                     .arg(agreed.profile)
                     .arg(agreed.button)
                     .arg(agreed.held, agreed.deleted ? QStringLiteral("deleted") : agreed.file,
                          ContentText(agreed.content), agreed.imported ? QStringLiteral(" imported") : QString());
    }
    texts.sort();
    return texts;
}

const QString kOtherMouse = QStringLiteral("2-18-0a0b0c");

MacroItems AClick(int delay)
{
    return {MacroItem::Key("A", true), MacroItem::Delay(delay), MacroItem::Key("A", false)};
}

QByteArray ExchangeFile(const QString &name, int keys, const char *tag = MacroExport::kTag)
{
    MacroItems items;
    for (int k = 0; k < keys; ++k) {
        if (k)
            items.append(MacroItem::Delay(5));
        items.append(MacroItem::Key("A", k % 2 == 0));
    }
    QByteArray bytes = MacroExport::Encode(name, 253, items);
    if (qstrcmp(tag, MacroExport::kTag) != 0)
        bytes.replace(4, 5, QByteArray(tag).leftJustified(5, '\0'));
    return bytes;
}

// What became of the files in the folders `watch` watches since it began,
// in the order the kernel saw it: "+name" put in place (renamed there),
// "-name" gone (renamed away or removed); temporaries left out.
QStringList FileChanges(int watch)
{
    QStringList changes;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t length;
    while ((length = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (char *at = buffer; at < buffer + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            const QString name = event->len > 0 ? QString::fromLocal8Bit(event->name) : QString();
            if (name.contains(".vogm-save-"))
                ;  // a whole-file write's own temporary
            else if (event->mask & IN_MOVED_TO)
                changes << "+" + name;
            else if (event->mask & (IN_MOVED_FROM | IN_DELETE))
                changes << "-" + name;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return changes;
}

}  // namespace

class TestMacroLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void viewsList_data();
    void viewsList();
    void rowsCarryNameAndTip();
    void listingWaitsForAView();
    void changesWithTheirStates_data();
    void changesWithTheirStates();
    void editorKeepsItsOrder();
    void importResults_data();
    void importResults();
    void save_data();
    void save();
    void loopAloneGoesAtOnceAndASecondSaveRestarts();
    void aChangeIsAgreedBeforeItsFileChanges_data();
    void aChangeIsAgreedBeforeItsFileChanges();
    void aLookKeepsCopyAndFileInStepOrBoth_data();
    void aLookKeepsCopyAndFileInStepOrBoth();
    void aCopyThatCannotBeKeptIsNotReplaced();
    void shownProfileGetsAllItOwesInOneWrite();
    void statesThatCannotBeSetAsideAreNeverWrittenOver();
    void aConflictIsToldAgainOnlyAfterItWasOver();
    void aProfileNoMouseHasIsNoProfileKnown();

private:
    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMacroLibrary::initTestCase()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestMacroLibrary::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path();
    QDir(MacroFile::Folder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    QFile::remove(MacroAgreement::FilePath());
}

void TestMacroLibrary::viewsList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("later");   // put in (or, after "-", taken from) the folder by hand
    QTest::addColumn<QStringList>("editor");  // its one listing, then less the files gone
    QTest::addColumn<QStringList>("editorLater");
    QTest::addColumn<QStringList>("chooserFirst");
    QTest::addColumn<QStringList>("chooserAgain");

    const QStringList b{"B"};
    QTest::newRow("order ignores case") << QStringList{"B.ini", "a.ini", "C.ini"} << QStringList{"0.ini"}
                                        << QStringList{"a", "B", "C"} << QStringList{"a", "B", "C"}
                                        << QStringList{"a", "B", "C"} << QStringList{"0", "a", "B", "C"};
    QTest::newRow("xml in a name") << QStringList{"B.ini", "notes.xml.ini", "myxmlmacro.ini"} << QStringList{}
                                   << b << b << QStringList{"B", "notes.xml"} << b;
    QTest::newRow("first xml only, then all")
        << QStringList{"A.ini", "B.ini", "c.xml", "d.xml.ini"} << QStringList{"e.ini"} << QStringList{"A", "B"}
        << QStringList{"A", "B"} << QStringList{"A", "B", "d.xml"} << QStringList{"A", "B", "e"};
    QTest::newRow("xml test keeps case") << QStringList{"X.XML.ini", "B.ini"} << QStringList{}
                                         << QStringList{"B", "X.XML"} << QStringList{"B", "X.XML"}
                                         << QStringList{"B", "X.XML"} << QStringList{"B", "X.XML"};
    QTest::newRow("every .ini goes") << QStringList{"B.ini", "x.ini.ini", "m.inix"} << QStringList{}
                                     << QStringList{"B", "mx", "x"} << QStringList{"B", "mx", "x"}
                                     << QStringList{"B", "mx", "x"} << QStringList{"B", "mx", "x"};
    QTest::newRow("other suffix") << QStringList{"B.ini", "readme.txt"} << QStringList{}
                                  << QStringList{"B", "readme.txt"} << QStringList{"B", "readme.txt"}
                                  << QStringList{"B", "readme.txt"} << QStringList{"B", "readme.txt"};
    QTest::newRow("hidden, link, folder") << QStringList{"B.ini", ".hidden.ini", "@link.ini"} << QStringList{}
                                          << b << b << b << b;
    QTest::newRow("gone by hand") << QStringList{"B.ini", "C.ini"} << QStringList{"-C.ini"}
                                  << QStringList{"B", "C"} << b << QStringList{"B", "C"} << b;
    QTest::newRow("empty") << QStringList{} << QStringList{"N.ini"} << QStringList{} << QStringList{}
                           << QStringList{} << QStringList{"N"};
}

void TestMacroLibrary::viewsList()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, later);
    QFETCH(QStringList, editor);
    QFETCH(QStringList, editorLater);
    QFETCH(QStringList, chooserFirst);
    QFETCH(QStringList, chooserAgain);
    for (const QString &file : files)
        Put(m_folder, file);
    QVERIFY(QDir(m_folder).mkdir("sub.ini"));
    // The folder's time lies ahead of the clock, as a file server's may: a
    // listing is then never trusted to be current, as one taken in the tick
    // of the folder's last change is not (however long the steps above took).
    timespec now {};
    QCOMPARE(::clock_gettime(CLOCK_REALTIME, &now), 0);
    const timespec tick[2] = {now, {now.tv_sec + 3600, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_folder).constData(), tick, 0), 0);

    MacroLibrary library(m_folder);
    MacroEditorModel editorList(&library);
    MacroChooserModel chooser(&library);
    chooser.Show();
    editorList.List();
    QCOMPARE(Rows(chooser), chooserFirst);
    QCOMPARE(Rows(editorList), editor);

    // File times come from a coarse clock: a change right after the listing
    // may leave the folder's time as it was, before the watcher has told.
    struct stat listed {};
    QCOMPARE(::stat(QFile::encodeName(m_folder).constData(), &listed), 0);
    for (const QString &file : later) {
        if (file.startsWith('-'))
            QVERIFY(QFile::remove(m_folder + "/" + file.mid(1)));
        else
            Put(m_folder, file);
    }
    const timespec times[2] = {listed.st_atim, listed.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_folder).constData(), times, 0), 0);
    chooser.ListAgain();
    QCOMPARE(Rows(chooser), chooserAgain);
    QCOMPARE(Rows(editorList), editorLater);
}

void TestMacroLibrary::rowsCarryNameAndTip()
{
    for (const char *file : {"a.ini", "a.ini.ini", "Long macro name of thirty ch.ini"})
        Put(m_folder, file);
    MacroLibrary library(m_folder);
    MacroChooserModel chooser(&library);
    MacroEditorModel editorList(&library);
    chooser.Show();
    editorList.List();
    QCOMPARE(chooser.rowCount(), 3);
    const QModelIndex last = chooser.index(2, 0);
    QCOMPARE(last.data().toString(), QString("Long macro name of thirty ch"));
    QCOMPARE(last.data(Qt::ToolTipRole), last.data());
    QVERIFY(!last.data(Qt::DecorationRole).isValid());
    QVERIFY(!editorList.index(2, 0).data(Qt::ToolTipRole).isValid());
    // Two files may give one name; the later row stands for it.
    QCOMPARE(chooser.RowOf("a"), 1);
    QCOMPARE(chooser.RowOf("b"), -1);
    QCOMPARE(chooser.NameAt(7), QString());
}

// Nothing is read before a view asks; the library's own changes need no new
// listing, and a folder changed by hand is read again only when a view lists.
void TestMacroLibrary::listingWaitsForAView()
{
    Put(m_folder, "B.ini");
    MacroLibrary library(m_folder);
    MacroChooserModel chooser(&library);
    QVERIFY(!library.IsListed());
    QCOMPARE(library.rowCount(), 0);
    QVERIFY(library.Create("N"));  // before any listing: the folder only
    QCOMPARE(library.rowCount(), 0);
    chooser.Show();
    QCOMPARE(Rows(chooser), (QStringList{"B", "N"}));

    QSignalSpy reset(&library, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&library, &QAbstractItemModel::rowsInserted);
    QVERIFY(library.Create("A"));
    QCOMPARE(Rows(chooser), (QStringList{"A", "B", "N"}));
    QCOMPARE(inserted.count(), 1);
    Put(m_folder, "C.ini");
    QCOMPARE(Rows(chooser), (QStringList{"A", "B", "N"}));
    chooser.ListAgain();
    QCOMPARE(Rows(chooser), (QStringList{"A", "B", "C", "N"}));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(reset.count(), 0);
}

void TestMacroLibrary::changesWithTheirStates_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changed");       // the folder changed
    QTest::addColumn<QStringList>("files");  // the folder afterwards
    QTest::addColumn<QStringList>("rows");   // the editor's rows afterwards
    QTest::addColumn<QStringList>("states");

    // The folder holds m and o; button 3 of profile 1 of the current mouse A
    // and button 2 of profile 0 of another mouse B last agreed with m. Each
    // change acts on it while A shows profile 0, which holds no macro.
    const QStringList before{"A p1 b3 m>m 10/254", "B p0 b2 m>m 10/254"};
    QTest::newRow("create") << "create n" << true << QStringList{"m.ini", "n.ini", "o.ini"}
                            << QStringList{"m", "o", "n"} << before;
    QTest::newRow("create taken") << "create o" << false << QStringList{"m.ini", "o.ini"} << QStringList{"m", "o"}
                                  << before;
    // Every copy of the macro follows the file.
    QTest::newRow("rename") << "rename m z" << true << QStringList{"o.ini", "z.ini"} << QStringList{"z", "o"}
                            << QStringList{"A p1 b3 m>z 10/254", "B p0 b2 m>z 10/254"};
    QTest::newRow("rename another") << "rename o p" << true << QStringList{"m.ini", "p.ini"}
                                    << QStringList{"m", "p"} << before;
    QTest::newRow("rename onto a file") << "rename m o" << false << QStringList{"m.ini", "o.ini"}
                                        << QStringList{"m", "o"} << before;
    QTest::newRow("rename a name unsafe") << "rename m ../z" << false << QStringList{"m.ini", "o.ini"}
                                          << QStringList{"m", "o"} << before;
    // Every copy of it is one of a deleted macro.
    QTest::newRow("remove") << "remove m" << true << QStringList{"o.ini"} << QStringList{"o"}
                            << QStringList{"A p1 b3 m>deleted 10/254", "B p0 b2 m>deleted 10/254"};
    QTest::newRow("remove another") << "remove o" << true << QStringList{"m.ini"} << QStringList{"m"} << before;
    QTest::newRow("remove missing") << "remove q" << true << QStringList{"m.ini", "o.ini"}
                                    << QStringList{"m", "o"} << before;
}

void TestMacroLibrary::changesWithTheirStates()
{
    QFETCH(QString, change);
    QFETCH(bool, changed);
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, states);
    PanelFixture::OpenReceiverMouse();
    const QString folder = MacroFile::Folder();
    Put(folder, "m.ini", kAClick);
    Put(folder, "o.ini");
    Agree({Agreed(MacroLibrary::CurrentMouse(), 1, 3, "m", "m", AClickContent(10)),
           Agreed(kOtherMouse, 0, 2, "m", "m", AClickContent(10))});
    MacroLibrary library;
    MacroEditorModel editorList(&library);
    editorList.List();

    const QStringList words = change.split(' ');
    bool result = false;
    if (words.at(0) == "create") {
        result = library.Create(words.at(1));
        if (result)
            editorList.Add(words.at(1));
    } else if (words.at(0) == "rename") {
        result = library.Rename(words.at(1), words.at(2));
    } else {
        result = library.Remove(words.at(1));
    }

    QCOMPARE(result, changed);
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);
    QCOMPARE(Rows(editorList), rows);
    QCOMPARE(AgreedTexts(), states);
    if (change == "rename m z")
        QCOMPARE(Read(folder + "/z.ini"), kAClick);
}

// A new macro goes to the end, one read back from the mouse after the current
// row; a removed file takes its row with it.
void TestMacroLibrary::editorKeepsItsOrder()
{
    for (const char *file : {"b.ini", "D.ini", "c.ini"})
        Put(m_folder, file);
    MacroLibrary library(m_folder);
    MacroEditorModel editorList(&library);
    editorList.List();
    QCOMPARE(Rows(editorList), (QStringList{"b", "c", "D"}));
    QVERIFY(library.Create("a"));
    editorList.Add("a");
    Put(m_folder, "up.ini");
    library.Refresh();
    editorList.Add("up", 0);
    editorList.Add("up", 2);  // shown already: stays where it is
    QCOMPARE(Rows(editorList), (QStringList{"b", "up", "c", "D", "a"}));
    QVERIFY(library.Rename("c", "C2"));
    QCOMPARE(Rows(editorList), (QStringList{"b", "up", "C2", "D", "a"}));
    QVERIFY(QFile::remove(m_folder + "/D.ini"));
    library.Refresh();
    QCOMPARE(Rows(editorList), (QStringList{"b", "up", "C2", "a"}));
    editorList.Forget(0);
    QCOMPARE(Rows(editorList), (QStringList{"up", "C2", "a"}));
    QCOMPARE(editorList.RowOfFile("a.ini"), 2);
}

void TestMacroLibrary::importResults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("file");  // the new macro's file, or nothing

    QTest::newRow("added") << ExchangeFile("m1", 2) << false << int(ImportResult::Added)
                           << QByteArray("253\n0x04 1 0\n5ms\n0x04 1 1\n");
    QTest::newRow("damaged") << QByteArray("\x00\x00\x00\x0cQel", 7) << false << int(ImportResult::Unreadable)
                             << QByteArray();
    QTest::newRow("another tag") << ExchangeFile("m1", 2, "Other") << false << int(ImportResult::Unreadable)
                                 << QByteArray();
    QTest::newRow("name refused") << ExchangeFile("my.xml", 2) << false << int(ImportResult::NameRefused)
                                  << QByteArray();
    QTest::newRow("name taken") << ExchangeFile("B", 2) << false << int(ImportResult::NameTaken) << QByteArray();
    QTest::newRow("71 keys") << ExchangeFile("m1", 71) << false << int(ImportResult::OverLimit) << QByteArray();
    QTest::newRow("no folder to write in") << ExchangeFile("m1", 2) << true << int(ImportResult::WriteFailed)
                                           << QByteArray();
}

void TestMacroLibrary::importResults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folderIsAFile);
    QFETCH(int, result);
    QFETCH(QByteArray, file);
    QString folder = m_folder;
    if (folderIsAFile) {
        folder = m_folder + "/plain";
        Put(m_folder, "plain");
    } else {
        Put(folder, "B.ini");
    }
    MacroLibrary library(folder);
    library.EnsureCurrent();
    const int rowsBefore = library.rowCount();

    QString name;
    QCOMPARE(int(library.Import(bytes, &name)), result);
    if (file.isEmpty()) {
        QVERIFY(name.isEmpty());
        QCOMPARE(library.rowCount(), rowsBefore);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 1);
        return;
    }
    QCOMPARE(name, QString("m1"));
    QCOMPARE(Read(folder + "/m1.ini"), file);
    QCOMPARE(library.RowOfFile("m1.ini"), rowsBefore);
}

void TestMacroLibrary::save_data()
{
    QTest::addColumn<QList<int>>("rows");      // buttons holding the macro
    QTest::addColumn<QString>("fault");        // what happens before the send
    QTest::addColumn<QList<int>>("sent");      // buttons written, in order
    QTest::addColumn<QList<int>>("results");   // their WriteResult
    QTest::addColumn<bool>("stored");          // the rows hold the saved record afterwards
    QTest::addColumn<QStringList>("states");   // afterwards

    const int done = int(WriteResult::Done);
    const int refused = int(WriteResult::Refused);
    const int offline = int(WriteResult::Offline);
    // The rows' copies last agreed with the file before the save; once they
    // took the saved file (all in one write), they agree with it.
    QTest::newRow("no row") << QList<int>{} << "" << QList<int>{} << QList<int>{} << true << QStringList();
    QTest::newRow("one row") << QList<int>{3} << "" << QList<int>{3} << QList<int>{done} << true
                             << QStringList{"A p0 b3 m>m 50/253"};
    QTest::newRow("two rows") << QList<int>{5, 2} << "" << QList<int>{2, 5} << QList<int>{done, done} << true
                              << QStringList{"A p0 b2 m>m 50/253", "A p0 b5 m>m 50/253"};
    QTest::newRow("failwrite m2") << QList<int>{3} << "failwrite m2" << QList<int>{3} << QList<int>{refused}
                                  << false << QStringList{"A p0 b3 m>m 10/254"};
    QTest::newRow("unplug r4k") << QList<int>{3} << "unplug r4k" << QList<int>{3} << QList<int>{offline} << false
                                << QStringList{"A p0 b3 m>m 10/254"};
    // The rows are those holding the macro when the send happens; the other
    // macro there has no file, and becomes one.
    QTest::newRow("row given another macro") << QList<int>{3} << "reassign" << QList<int>{} << QList<int>{}
                                             << false << QStringList{"A p0 b3 other>other 10/254"};
}

void TestMacroLibrary::save()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, fault);
    QFETCH(QList<int>, sent);
    QFETCH(QList<int>, results);
    QFETCH(bool, stored);
    QFETCH(QStringList, states);
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "m.ini", kAClick);
    for (int button : rows)
        SeedMacroRow(button, "m");
    MacroLibrary library;
    library.EnsureCurrent();
    library.SendToShownProfile();  // the copies and the file agree
    QSignalSpy written(&library, &MacroLibrary::Written);
    QSignalSpy saved(&library, &MacroLibrary::Saved);
    const QByteArray before = PanelFixture::StoredImage();
    if (!fault.isEmpty()) {
        connect(&library, &MacroLibrary::Written, this, [fault] {
            if (fault == "reassign")
                SeedMacroRow(3, "other");
            else
                QVERIFY(HidSim::ApplyCommand(fault));
        });
    }

    library.Save("m", AClick(50), 253);

    QVERIFY(saved.wait(TestSupport::kHangGuardMs) || saved.count() == 1);
    QCOMPARE(written.count(), 1);
    QCOMPARE(Read(MacroFile::Folder() + "/m.ini"), QByteArray("253\n0x04 1 0\n50ms\n0x04 1 1\n"));
    const SaveResult result = saved.first().at(1).value<SaveResult>();
    QVERIFY(result.written);
    QList<int> sentButtons;
    QList<int> sentResults;
    for (const SaveResult::Row &row : result.rows) {
        sentButtons << row.button;
        sentResults << int(row.result);
    }
    QCOMPARE(sentButtons, sent);
    QCOMPARE(sentResults, results);
    QCOMPARE(AgreedTexts(), states);
    for (int button : rows) {
        const QByteArray record = stored ? AClickRecord("m", 50) : before.mid(kMacros + kMacroRecordSize * button,
                                                                             kMacroRecordSize);
        if (fault != "reassign")
            QCOMPARE(StoredRecord(button), record);
        QCOMPARE(StoredEntry(button), stored ? QByteArray::fromHex("06") + char(button) + char(253)
                                             : QByteArray::fromHex("06") + char(button) + char(254));
    }
    if (fault == "reassign")
        QCOMPARE(StoredRecord(3), AClickRecord("other", 10));
}

// A change of the loop mode alone is sent at once, changed events after the
// wait; a Save again before the write restarts the waits and writes once.
void TestMacroLibrary::loopAloneGoesAtOnceAndASecondSaveRestarts()
{
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "m.ini", kAClick);
    SeedMacroRow(3, "m");
    MacroLibrary library;
    library.EnsureCurrent();
    library.SendToShownProfile();  // the copy and the file agree
    QStringList order;
    connect(&library, &MacroLibrary::Written, this, [&order, this] {
        order << "written";
        QMetaObject::invokeMethod(this, [&order] { order << "next event"; }, Qt::QueuedConnection);
    });
    connect(&library, &MacroLibrary::Saved, this, [&order] { order << "saved"; });

    library.Save("m", AClick(10), 253);
    QVERIFY(TestSupport::WaitFor([&] { return order.contains("saved") && order.contains("next event"); }));
    QCOMPARE(order, (QStringList{"written", "saved", "next event"}));
    QCOMPARE(StoredEntry(3), QByteArray::fromHex("0603fd"));

    order.clear();
    library.Save("m", AClick(30), 253);
    library.Save("m", AClick(40), 253);
    QVERIFY(library.IsSaving("m"));
    QVERIFY(TestSupport::WaitFor([&] { return order.contains("saved"); }));
    QCOMPARE(order, (QStringList{"written", "next event", "saved"}));
    QCOMPARE(StoredRecord(3), AClickRecord("m", 40));
    QVERIFY(!library.IsSaving("m"));

    // Nothing changed and nothing pending: written, nothing sent.
    QSignalSpy saved(&library, &MacroLibrary::Saved);
    library.Save("m", AClick(40), 253);
    QVERIFY(saved.wait(TestSupport::kHangGuardMs) || saved.count() == 1);
    QVERIFY(saved.first().at(1).value<SaveResult>().written);
    QVERIFY(saved.first().at(1).value<SaveResult>().rows.isEmpty());

    // Removed before the write: gone, not written again.
    saved.clear();
    library.Save("m", AClick(60), 253);
    QVERIFY(library.Remove("m"));
    QVERIFY(saved.wait(TestSupport::kHangGuardMs) || saved.count() == 1);
    QVERIFY(saved.first().at(1).value<SaveResult>().gone);
    QVERIFY(!saved.first().at(1).value<SaveResult>().written);
    QVERIFY(!QFile::exists(MacroFile::Folder() + "/m.ini"));
}

void TestMacroLibrary::aChangeIsAgreedBeforeItsFileChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("files");  // what became of the files, in order
    QTest::addColumn<QStringList>("states"); // afterwards

    // A save changes no state until the mouse took it.
    QTest::newRow("save") << "save" << QStringList{"+m.ini", "+MacroAgreed.json"}
                          << QStringList{"A p0 b3 m>m 50/253"};
    // A link in place of the file, which a write never follows: nothing changes.
    QTest::newRow("save that cannot be written") << "save, link" << QStringList() << QStringList{"A p0 b3 m>m 10/254"};
    // The copies follow the file before it moves; then the shown profile's
    // copy takes the new name, which is agreed too.
    QTest::newRow("rename") << "rename" << QStringList{"+MacroAgreed.json", "-m.ini", "+n.ini", "+MacroAgreed.json"}
                            << QStringList{"A p0 b3 n>n 10/254"};
    QTest::newRow("delete") << "delete" << QStringList{"+MacroAgreed.json", "-m.ini", "+MacroAgreed.json"}
                            << QStringList();
    // The file cannot take the new name, or cannot be removed: the states are as before.
    QTest::newRow("rename to a name taken") << "rename, taken" << QStringList{"+MacroAgreed.json", "+MacroAgreed.json"}
                                            << QStringList{"A p0 b3 m>m 10/254"};
    QTest::newRow("delete that cannot be done") << "delete, folder"
                                                << QStringList{"+MacroAgreed.json", "+MacroAgreed.json"}
                                                << QStringList{"A p0 b3 m>m 10/254"};
}

// The states a rename or a delete leaves are in place before the file
// changes: a program ended between the two (a crash, a power cut) never takes
// the renamed or deleted macro's copies for another macro's.
void TestMacroLibrary::aChangeIsAgreedBeforeItsFileChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, files);
    QFETCH(QStringList, states);
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "m.ini", kAClick);
    SeedMacroRow(3, "m");
    Agree({Agreed(MacroLibrary::CurrentMouse(), 0, 3, "m", "m", AClickContent(10))});
    if (change.endsWith("taken"))
        QVERIFY(QDir().mkpath(MacroFile::Folder() + "/n.ini"));
    MacroLibrary library;
    library.EnsureCurrent();
    if (change.endsWith("link")) {
        Put(m_folder, "m.ini", kAClick);
        QVERIFY(QFile::remove(MacroFile::Folder() + "/m.ini"));
        QVERIFY(QFile::link(m_folder + "/m.ini", MacroFile::Folder() + "/m.ini"));
    } else if (change.endsWith("folder")) {
        QVERIFY(QFile::remove(MacroFile::Folder() + "/m.ini"));
        QVERIFY(QDir().mkpath(MacroFile::Folder() + "/m.ini/inside"));
    }
    QSignalSpy saved(&library, &MacroLibrary::Saved);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    for (const QString &folder : {QFileInfo(MacroAgreement::FilePath()).path(), MacroFile::Folder()}) {
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                                  IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) >= 0);
    }

    if (change.startsWith("save")) {
        library.Save("m", AClick(50), 253);
        QVERIFY(saved.wait(TestSupport::kHangGuardMs) || saved.count() == 1);
    } else if (change.startsWith("delete")) {
        QCOMPARE(library.Remove("m"), change == "delete");
    } else {
        QCOMPARE(library.Rename("m", "n"), change == "rename");
    }
    const QStringList changes = FileChanges(watch);
    ::close(watch);
    QCOMPARE(changes, files);
    QCOMPARE(AgreedTexts(), states);
}

void TestMacroLibrary::aLookKeepsCopyAndFileInStepOrBoth_data()
{
    // The state last agreed: "<delay>/<loop>", "deleted <delay>/<loop>", "deleted ?", "?" or none;
    // "elsewhere ..." a version agreed on another button and profile, "deleted elsewhere ..." a
    // macro deleted here while a copy on another profile was agreed.
    QTest::addColumn<QString>("agreed");
    QTest::addColumn<QString>("file");     // dev.ini: "<delay>/<loop>", "over limit" or none
    QTest::addColumn<QString>("copy");     // what button 4 of profile 0 holds as "dev"
    // Done before or with the look: "", "rename", "delete", "save 50/253", "edit" (the macro page
    // shows an edit of dev not saved), "edit, save 50/253", "import" (a settings import put the
    // copy there), "give" (the user gives dev to button 4).
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("files");   // afterwards, "<name>: <content>"
    QTest::addColumn<QString>("held");        // button 4 afterwards: "<name>: <content>" or "defaults"
    // "", "apart", "deleted", "deleted, not known" or "kept as <name>"
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("state");       // button 4's state afterwards, or ""

    const QString x = "10/254";
    const QString y = "30/254";
    const QString z = "50/253";
    const QString none;
    const auto row = [](const char *tag) { return &QTest::newRow(tag); };
    // A look, nothing done.
    *row("in step") << x << x << x << "" << QStringList{"dev: " + x} << "dev: " + x << "" << "dev>dev " + x;
    *row("in step, nothing agreed yet") << none << x << x << "" << QStringList{"dev: " + x} << "dev: " + x << ""
                                        << "dev>dev " + x;
    *row("changed here") << x << y << x << "" << QStringList{"dev: " + y} << "dev: " + y << "" << "dev>dev " + y;
    *row("changed on the mouse") << x << x << y << "" << QStringList{"dev: " + y} << "dev: " + y << ""
                                 << "dev>dev " + y;
    *row("no file") << none << none << y << "" << QStringList{"dev: " + y} << "dev: " + y << "" << "dev>dev " + y;
    *row("no file, removed by hand") << x << none << x << "" << QStringList{"dev: " + x} << "dev: " + x << ""
                                     << "dev>dev " + x;
    *row("nothing agreed") << none << x << y << "" << QStringList{"dev: " + x} << "dev: " + y << "apart" << "";
    *row("nothing agreed, a state kept without its content") << "?" << x << y << "" << QStringList{"dev: " + x}
                                                             << "dev: " + y << "apart" << "dev>dev ?";
    *row("both changed") << x << y << z << "" << QStringList{"dev: " + y} << "dev: " + z << "apart" << "dev>dev " + x;
    *row("a file the mouse cannot hold") << x << "over limit" << x << "" << QStringList{"dev: over limit"}
                                         << "dev: " + x << "" << "dev>dev " + x;
    *row("deleted here, the copy as agreed") << "deleted " + x << none << x << "" << QStringList() << "defaults" << ""
                                             << "";
    *row("deleted here, the copy changed since") << "deleted " + x << none << y << "" << QStringList() << "dev: " + y
                                                 << "deleted" << "dev>deleted " + x;
    *row("deleted here, then a new macro of the name") << "deleted " + x << z << x << ""
                                                       << QStringList{"dev: " + z} << "defaults" << "" << "";
    // A change of the user's, then the look it brings.
    *row("delete, the copy as agreed") << x << x << x << "delete" << QStringList() << "defaults" << "" << "";
    *row("delete, the copy changed on the mouse") << x << x << y << "delete" << QStringList() << "dev: " + y
                                                  << "deleted" << "dev>deleted " + x;
    // The copy was kept apart from the file deleted: it stays apart, no file is made from it.
    *row("delete, nothing agreed") << none << x << y << "delete" << QStringList() << "dev: " + y << "deleted" << "";
    *row("rename, the copy as agreed") << x << x << x << "rename" << QStringList{"new: " + x} << "new: " + x << ""
                                       << "new>new " + x;
    *row("rename, the copy owing a save") << x << y << x << "rename" << QStringList{"new: " + y} << "new: " + y
                                          << "" << "new>new " + y;
    *row("rename, the copy changed on the mouse") << x << x << y << "rename" << QStringList{"new: " + y}
                                                  << "new: " + y << "" << "new>new " + y;
    // Both changed: the copy stays a macro of its own name, which has no file now.
    *row("rename, both changed") << x << y << z << "rename" << QStringList{"dev: " + z, "new: " + y} << "dev: " + z
                                 << "" << "dev>dev " + z;
    *row("rename, nothing agreed") << none << x << y << "rename" << QStringList{"dev: " + y, "new: " + x}
                                   << "dev: " + y << "" << "dev>dev " + y;
    *row("save, the copy as agreed") << x << x << x << "save " + z << QStringList{"dev: " + z} << "dev: " + z << ""
                                     << "dev>dev " + z;
    *row("save, nothing agreed") << none << x << y << "save " + z << QStringList{"dev: " + z} << "dev: " + y
                                 << "apart" << "";
    // What this computer knew before: an older version, a macro deleted here.
    *row("a version agreed elsewhere") << "elsewhere " + y << x << y << "" << QStringList{"dev: " + x} << "dev: " + x
                                       << "" << "dev>dev " + x;
    *row("deleted here, a copy not looked at since, as deleted")
        << "deleted elsewhere " + x << none << x << "" << QStringList() << "defaults" << "" << "";
    *row("deleted here, a copy not looked at since, other content")
        << "deleted elsewhere " + x << none << y << "" << QStringList() << "dev: " + y << "deleted" << "";
    *row("deleted by an earlier version, content not kept") << "deleted ?" << none << x << "" << QStringList()
                                                            << "dev: " + x << "deleted, not known" << "dev>deleted ?";
    // An edit of the file not saved yet: the file waits; saved, both changed.
    *row("edit open, the copy changed on the mouse") << x << x << y << "edit" << QStringList{"dev: " + x}
                                                     << "dev: " + y << "" << "dev>dev " + x;
    *row("edit open, then saved") << x << x << y << "edit, save " + z << QStringList{"dev: " + z} << "dev: " + y
                                  << "apart" << "dev>dev " + x;
    // A settings import brought an older copy: the file stays.
    *row("an imported copy") << y << y << x << "import" << QStringList{"dev: " + y} << "dev: " + x << "apart"
                             << "dev>dev " + x + " imported";
    // The user gives the button their macro: a copy not known is kept first.
    *row("yours given over a copy kept apart") << none << x << y << "give" << QStringList{"dev (2): " + y, "dev: " + x}
                                               << "dev: " + x << "kept as dev (2)" << "dev>dev " + x;
    *row("yours given over a copy changed on the mouse") << x << x << y << "edit, give"
                                                         << QStringList{"dev (2): " + y, "dev: " + x} << "dev: " + x
                                                         << "kept as dev (2)" << "dev>dev " + x;
    *row("yours given over an older version") << x << y << x << "give" << QStringList{"dev: " + y} << "dev: " + y
                                              << "" << "dev>dev " + y;
}

// One look at the shown profile for each case of the comparison of button
// 4's copy, its file and the state both last agreed on: what becomes of the
// file, of the copy and of the state, and what the user is told. Where it is
// not known which is newer, neither is overwritten.
void TestMacroLibrary::aLookKeepsCopyAndFileInStepOrBoth()
{
    QFETCH(QString, agreed);
    QFETCH(QString, file);
    QFETCH(QString, copy);
    QFETCH(QString, action);
    QFETCH(QStringList, files);
    QFETCH(QString, held);
    QFETCH(QString, told);
    QFETCH(QString, state);
    PanelFixture::OpenReceiverMouse();
    QVERIFY(MacroLibrary::ShownProfile() == 0);
    const auto delayOf = [](const QString &content) { return content.section('/', 0, 0).toInt(); };
    const auto loopOf = [](const QString &content) { return content.section('/', 1, 1).toInt(); };
    SeedMacroRow(4, "dev", loopOf(copy));
    PanelFixture::SeedByte(kMacros + kMacroRecordSize * 4 + 32 + 4, delayOf(copy));
    if (file == "over limit")
        Put(MacroFile::Folder(), "dev.ini", "254\n" + QByteArray("0x04 1 0\n5ms\n").repeated(71) + "0x04 1 1\n");
    else if (!file.isEmpty())
        Put(MacroFile::Folder(), "dev.ini", AClickFile(delayOf(file), loopOf(file)));
    const QString mouse = MacroLibrary::CurrentMouse();
    const auto contentOf = [&](const QString &text) {
        return text.endsWith('?') ? QByteArray() : AClickContent(delayOf(text.section(' ', -1)), loopOf(text.section(' ', -1)));
    };
    if (agreed.startsWith("deleted elsewhere ")) {
        MacroAgreement agreement;
        agreement.Set(Agreed(mouse, 3, 0, "dev", "dev", contentOf(agreed)));
        agreement.Removed("dev");
        QVERIFY(agreement.Store());
    } else if (agreed.startsWith("elsewhere ")) {
        Agree({Agreed(mouse, 1, 2, "dev", "dev", contentOf(agreed))});
    } else if (agreed.startsWith("deleted ")) {
        Agree({Agreed(mouse, 0, 4, "dev", QString(), contentOf(agreed))});
    } else if (!agreed.isEmpty()) {
        Agree({Agreed(mouse, 0, 4, "dev", "dev", contentOf(agreed))});
    }
    MacroLibrary library;
    library.EnsureCurrent();
    QSignalSpy kept(&library, &MacroLibrary::KeptApart);
    QSignalSpy keptAs(&library, &MacroLibrary::KeptAsMacro);
    QSignalSpy saved(&library, &MacroLibrary::Saved);
    QObject editor;
    if (action.startsWith("edit"))
        library.SetEditedMacro(&editor, [] { return QStringLiteral("dev"); });

    if (action.startsWith("edit")) {
        library.SendToShownProfile();
        if (action.startsWith("edit, "))
            library.SetEditedMacro(&editor, {});
        action.remove(0, std::min(action.size(), 6));
    }
    if (action == "import") {
        library.ImportedSettings(ReadImage());
        library.SendToShownProfile();
    } else if (action == "give") {
        MacroRecord record = EmptyMacroRecord();
        int loop = 0;
        QCOMPARE(MacroFile::BuildRecord(library.PathOf("dev"), "dev", &record, &loop), MacroFile::LoadResult::Loaded);
        const KeyEntry entry{6, 4, uint8_t(loop)};
        QCOMPARE(WriteKeyMacro(4, &entry, StoreRecord(record).data()), WriteResult::Done);
        library.SendToShownProfile();
    } else if (action == "rename") {
        QVERIFY(library.Rename("dev", "new"));
    } else if (action == "delete") {
        QVERIFY(library.Remove("dev"));
    } else if (action.startsWith("save ")) {
        const QString content = action.mid(5);
        library.Save("dev", AClick(delayOf(content)), loopOf(content));
        QVERIFY(saved.wait(TestSupport::kHangGuardMs) || saved.count() == 1);
    } else if (action.isEmpty()) {
        library.SendToShownProfile();
    }

    QStringList after;
    for (const QString &name : QDir(MacroFile::Folder()).entryList(QDir::Files, QDir::Name)) {
        const QByteArray content = Read(MacroFile::Folder() + "/" + name);
        QString text = "other";
        for (const QString &known : {QString("10/254"), QString("30/254"), QString("50/253")}) {
            if (content == AClickFile(delayOf(known), loopOf(known)))
                text = known;
        }
        after << QString(name).remove(".ini") + ": " + (content.size() > 500 ? QString("over limit") : text);
    }
    QCOMPARE(after, files);
    const QByteArray entry = StoredEntry(4);
    if (entry.at(0) == char(6)) {
        const QByteArray record = StoredRecord(4);
        const UploadedMacro macro = ReadMacroRecord(LoadRecord(reinterpret_cast<const uint8_t *>(record.constData())));
        const QString content = ContentText(
            MacroSync::DigestOf(reinterpret_cast<const uint8_t *>(record.constData()), uint8_t(entry.at(2))));
        QCOMPARE(macro.name + ": " + content, held);
    } else {
        QCOMPARE(QString("defaults"), held);
        QCOMPARE(entry, QByteArray::fromHex("011000"));  // forward, the button's default
    }
    QStringList tellings;
    for (const QList<QVariant> &telling : qAsConst(kept)) {
        QCOMPARE(telling.at(2).value<QList<int>>(), QList<int>{4});  // device button 4 is the fourth row
        tellings << QStringList{"apart", "deleted", "deleted, not known"}.value(telling.at(3).toInt());
    }
    for (const QList<QVariant> &telling : qAsConst(keptAs))
        tellings << "kept as " + telling.at(0).toString();
    QCOMPARE(tellings, told.isEmpty() ? QStringList() : QStringList{told});
    const auto ofButtonFour = [] { return AgreedTexts().filter(QRegularExpression("^A p0 b4 ")); };
    const QStringList states = ofButtonFour();
    QCOMPARE(states, state.isEmpty() ? QStringList() : QStringList{"A p0 b4 " + state});

    // Looked at again: in step, or told no more.
    kept.clear();
    keptAs.clear();
    library.SendToShownProfile();
    QCOMPARE(kept.count(), 0);
    QCOMPARE(keptAs.count(), 0);
    QCOMPARE(ofButtonFour(), states);
}

// A write about to replace a copy the program does not know keeps it as a
// file first. Where no file can be written for it (a link in place of the
// macro folder), the write is not sent: the button keeps the mouse's macro,
// its fields show the state again, the user is told which macro and row, and
// nothing is written behind the link. With the folder back, the same change
// keeps the copy and goes through.
void TestMacroLibrary::aCopyThatCannotBeKeptIsNotReplaced()
{
    PanelFixture::OpenReceiverMouse();
    SeedMacroRow(4, "dev");
    const QByteArray copy = StoredRecord(4);
    QTemporaryDir user;
    QVERIFY(QDir(MacroFile::Folder()).removeRecursively());
    QVERIFY(QFile::link(user.path(), MacroFile::Folder()));
    MacroLibrary library;
    library.EnsureCurrent();
    library.SendToShownProfile();
    QSignalSpy notKept(&library, &MacroLibrary::NotKept);
    QSignalSpy shownAgain(DeviceState::Instance(), &DeviceState::FieldsShownAgain);
    QSignalSpy told(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    QCOMPARE(WriteKeyFunction(4, 1, 0x10, 0), WriteResult::Refused);
    QCOMPARE(StoredRecord(4), copy);
    QCOMPARE(StoredEntry(4).at(0), char(6));
    QCOMPARE(notKept.count(), 1);
    QCOMPARE(notKept.first().at(0).toString(), QString("dev"));
    QCOMPARE(notKept.first().at(1).toInt(), 0);
    QCOMPARE(notKept.first().at(2).value<QList<int>>(), QList<int>{4});
    QCOMPARE(shownAgain.count(), 1);
    QCOMPARE(told.count(), 0);  // the library's notice is the one told
    QCOMPARE(QDir(user.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System), QStringList());

    QVERIFY(QFile::remove(MacroFile::Folder()));
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    QCOMPARE(WriteKeyFunction(4, 1, 0x10, 0), WriteResult::Done);
    QCOMPARE(StoredEntry(4), QByteArray::fromHex("011000"));
    QCOMPARE(Read(MacroFile::Folder() + "/dev.ini"), AClickFile(10));
    QCOMPARE(notKept.count(), 1);
}

// The shown profile's copies that are to get a saved file, a renamed record
// or their default function get it all in one write; a refusal is told as
// the look's own (no change of the user's was refused), leaves every button
// and state as it was, and is not asked again on the same read; the next read
// sends it.
void TestMacroLibrary::shownProfileGetsAllItOwesInOneWrite()
{
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "m.ini", AClickFile(50, 253));
    Put(MacroFile::Folder(), "new.ini", AClickFile(50, 253));
    SeedMacroRow(2, "m");
    SeedMacroRow(5, "old");
    SeedMacroRow(3, "other");
    SeedMacroRow(4, "gone");
    const QString mouse = MacroLibrary::CurrentMouse();
    Agree({Agreed(mouse, 0, 2, "m", "m", AClickContent(10)), Agreed(mouse, 0, 5, "old", "new", AClickContent(10)),
           Agreed(mouse, 0, 4, "gone", QString(), AClickContent(10))});
    Put(MacroFile::Folder(), "other.ini", AClickFile(10));
    const QStringList owed = AgreedTexts();
    MacroLibrary library;
    const QByteArray other = StoredRecord(3);
    const QByteArray before = PanelFixture::StoredImage();
    QSignalSpy told(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    QSignalSpy notTaken(&library, &MacroLibrary::LookNotTaken);

    QVERIFY(HidSim::FailNextWrites(PanelFixture::kReceiverMouse, 1));
    HidSim::ClearCallLog();
    library.SendToShownProfile();
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 1);
    QCOMPARE(PanelFixture::StoredImage(), before);
    // Only what was in step already is agreed anew.
    QStringList inStep = QStringList(owed) << "A p0 b3 other>other 10/254";
    inStep.sort();
    QCOMPARE(AgreedTexts(), inStep);
    QCOMPARE(told.count(), 0);
    QCOMPARE(notTaken.count(), 1);
    QCOMPARE(notTaken.first().at(0).toStringList(), (QStringList{"gone", "m", "new"}));
    HidSim::ClearCallLog();
    library.SendToShownProfile();
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 0);

    // The next read sends all three once the mouse has named its profile.
    QVERIFY(TestSupport::OpenAsCurrentDevice(PanelFixture::kReceiver));
    QVERIFY(TestSupport::WaitFor([] {
        return AgreedTexts()
               == QStringList{"A p0 b2 m>m 50/253", "A p0 b3 other>other 10/254", "A p0 b5 new>new 50/253"};
    }));
    QCOMPARE(StoredRecord(2), AClickRecord("m", 50));
    QCOMPARE(StoredRecord(5), AClickRecord("new", 50));
    QCOMPARE(StoredEntry(2), QByteArray::fromHex("0602fd"));
    QCOMPARE(StoredEntry(5), QByteArray::fromHex("0605fd"));
    QCOMPARE(StoredRecord(3), other);
    // Button 4 is forward again, its key record cleared; its record stays.
    QCOMPARE(StoredEntry(4), QByteArray::fromHex("011000"));
    QCOMPARE(PanelFixture::StoredImage().mid(kKeySequences + kKeySequenceSize * 4, kKeySequenceSize),
             QByteArray(kKeySequenceSize, '\0'));
    QCOMPARE(StoredRecord(4), AClickRecord("gone", 10));
    QCOMPARE(told.count(), 0);
    QCOMPARE(notTaken.count(), 1);

    // Shown again: nothing is owed, nothing is sent.
    HidSim::ClearCallLog();
    library.SendToShownProfile();
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 0);
}

// Button 4 holds another macro "dev" than the file: told once, also across a
// start. Once the button plays something else, that conflict is over, and a
// later other macro of the name on it is told again.
void TestMacroLibrary::aConflictIsToldAgainOnlyAfterItWasOver()
{
    PanelFixture::OpenReceiverMouse();
    QVERIFY(MacroLibrary::ShownProfile() == 0);
    Put(MacroFile::Folder(), "dev.ini", AClickFile(30));
    SeedMacroRow(4, "dev");
    const auto toldAfterLooks = [](int looks) {
        MacroLibrary library;
        QSignalSpy kept(&library, &MacroLibrary::KeptApart);
        for (int look = 0; look < looks; ++look)
            library.SendToShownProfile();
        return kept.count();
    };
    QCOMPARE(toldAfterLooks(2), 1);
    QCOMPARE(toldAfterLooks(1), 0);

    PanelFixture::SeedByte(kKeys + 3 * 4, 1);  // a mouse key now
    QCOMPARE(toldAfterLooks(1), 0);
    SeedMacroRow(4, "dev");
    QCOMPARE(toldAfterLooks(1), 1);
    QCOMPARE(Read(MacroFile::Folder() + "/dev.ini"), AClickFile(30));
}

// A profile report of a number no mouse has (a damaged report, simulated by
// the mouse's profilereport fault) is no profile known: no look, nothing
// told or written; the mouse's next sound report brings the look.
void TestMacroLibrary::aProfileNoMouseHasIsNoProfileKnown()
{
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "dev.ini", AClickFile(30));
    SeedMacroRow(4, "dev");
    MacroLibrary library;
    QSignalSpy kept(&library, &MacroLibrary::KeptApart);
    for (const int report : {40, 255, -1}) {
        QVERIFY(HidSim::ReportProfileAs(PanelFixture::kReceiverMouse, report));
        QVERIFY(TestSupport::OpenAsCurrentDevice(PanelFixture::kReceiver));
        QVERIFY(TestSupport::WaitFor([report] {
            const ProfileState profiles = DeviceState::Instance()->Profiles();
            return profiles.known && profiles.selected == (report < 0 ? 0 : report)
                   && profiles.imageSerial == DeviceState::Instance()->ImageSerial();
        }));
        QCOMPARE(MacroLibrary::ShownProfile().has_value(), report < 0);
        library.SendToShownProfile();
        QCOMPARE(kept.count(), report < 0 ? 1 : 0);
    }
    QCOMPARE(kept.first().at(1).toInt(), 0);
    QCOMPARE(Read(MacroFile::Folder() + "/dev.ini"), AClickFile(30));
    QCOMPARE(StoredRecord(4), AClickRecord("dev", 10));
}

// A damaged state file that cannot be set aside (every name it would take is
// in use) is not written over by the looks and changes that follow: the user
// was told, and the states of this run stay in memory.
void TestMacroLibrary::statesThatCannotBeSetAsideAreNeverWrittenOver()
{
    const QString path = MacroAgreement::FilePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray damaged = "{\"format\": 4, \"agreed\": [";
    Put(QFileInfo(path).path(), QFileInfo(path).fileName(), damaged);
    // The names it would be set aside as, for the next minute.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 60; ++second) {
        const QString stamp = now.addSecs(second).toString("yyyyMMdd-hhmmss");
        for (int attempt = 0; attempt < 100; ++attempt)
            Put(QFileInfo(path).path(), QFileInfo(path).fileName() + ".unreadable-" + stamp
                + (attempt ? QString("-%1").arg(attempt) : QString()), "taken");
    }
    PanelFixture::OpenReceiverMouse();
    SeedMacroRow(4, "dev", 254);
    Put(MacroFile::Folder(), "dev.ini", AClickFile(10, 254));
    MacroLibrary library;
    library.EnsureCurrent();
    QSignalSpy aside(&library, &MacroLibrary::AgreementSetAside);
    QSignalSpy notStored(&library, &MacroLibrary::AgreementNotStored);

    library.SendToShownProfile();
    QVERIFY(library.Rename("dev", "new"));

    QCOMPARE(aside.count(), 1);
    QCOMPARE(aside.at(0).at(0).toString(), QString());  // told as not set aside
    QCOMPARE(aside.at(0).at(1).toString(), path);
    QCOMPARE(notStored.count(), 0);
    QCOMPARE(Read(path), damaged);
    QCOMPARE(StoredRecord(4).mid(0, 4), QByteArray("\x03new"));  // the rename reached the mouse
}

VOGM_TEST_MAIN(TestMacroLibrary)
#include "tst_macrolibrary.moc"

