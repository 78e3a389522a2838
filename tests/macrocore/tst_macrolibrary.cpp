// The macro library without any widget: which files each view lists and in
// which order, the folder's changes with the marks of the mice that hold the
// macros, the results of an import, a save against the simulated receiver
// mouse, and what the shown profile is sent or gives back.

#include "globals.h"
#include "hidusb_control.h"
#include "macroexport.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macrolistmodels.h"
#include "mousefixture.h"
#include "devicesession.h"
#include "macromarks.h"
#include "devicestate.h"
#include "postmsg.h"
#include "coretestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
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

// The marks as "<mouse> <held>><file>", then " saved" or " deleted" and the
// profiles that have it, and " unseen" for a mouse never seen holding the
// macro; the current mouse written as A, any other as B.
QStringList MarkTexts()
{
    QStringList texts;
    const MacroMarks marks = MacroMarks::Load();
    for (const MacroMarks::Mark &mark : marks.All()) {
        QString text = QStringLiteral("%1 %2>%3")
                           .arg(mark.mouse == MacroLibrary::CurrentMouse() ? "A" : "B", mark.held, mark.file);
        if (mark.change != MacroMarks::Change::None) {
            text += mark.change == MacroMarks::Change::Saved ? " saved " : " deleted ";
            for (int profile = 0; profile < MacroMarks::kMaxProfiles; ++profile)
                text += mark.Reached(profile) ? QString::number(profile) : QString();
        }
        if (!mark.seen)
            text += " unseen";
        texts << text;
    }
    return texts;
}

// Profile `profile` of `mouse` was shown without a copy of any macro.
void ShowEmptyProfile(MacroMarks &marks, const QString &mouse, int profile)
{
    marks.SawProfile(mouse, profile, 4, MacroMarks::Look());
}

// Each mouse of `reached` was seen holding macro `name`, which was saved
// since; the profiles listed with it have the saved file.
void MarkSaved(const QString &name, const QList<QPair<QString, QList<int>>> &reached)
{
    MacroMarks marks = MacroMarks::Load();
    for (const auto &mouse : reached)
        marks.Held(mouse.first, name, -1);
    marks.Saved(QString(), name);
    for (const auto &mouse : reached) {
        for (int profile : mouse.second)
            ShowEmptyProfile(marks, mouse.first, profile);
    }
    QVERIFY(marks.Store());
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
    void changesWithTheirMarks_data();
    void changesWithTheirMarks();
    void editorKeepsItsOrder();
    void importResults_data();
    void importResults();
    void save_data();
    void save();
    void loopAloneGoesAtOnceAndASecondSaveRestarts();
    void aChangeIsMarkedBeforeItsFileChanges_data();
    void aChangeIsMarkedBeforeItsFileChanges();
    void fromMouseKeepsAFileTheProfileHasNotHad_data();
    void fromMouseKeepsAFileTheProfileHasNotHad();
    void shownProfileGetsTheSavedFile();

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
    QFile::remove(MacroMarks::FilePath());
    QFile::remove(MacroMarks::EarlierFilePath());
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

void TestMacroLibrary::changesWithTheirMarks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changed");       // the folder changed
    QTest::addColumn<QStringList>("files");  // the folder afterwards
    QTest::addColumn<QStringList>("rows");   // the editor's rows afterwards
    QTest::addColumn<QStringList>("marks");

    // The folder holds m and o; m was saved, and the current mouse A (whose
    // profile 1 has it) and another mouse B (profile 0) hold it. Each change
    // acts on it while A shows profile 0, which holds no macro: what a change
    // leaves owed there is paid at once.
    const QStringList before{"A m>m saved 1", "B m>m saved 0"};
    const QStringList shown{"A m>m saved 01", "B m>m saved 0"};
    QTest::newRow("create") << "create n" << true << QStringList{"m.ini", "n.ini", "o.ini"}
                            << QStringList{"m", "o", "n"} << before;
    QTest::newRow("create taken") << "create o" << false << QStringList{"m.ini", "o.ini"} << QStringList{"m", "o"}
                                  << before;
    // Every mark follows the file; no profile of either mouse has the rename yet.
    QTest::newRow("rename marked") << "rename m z" << true << QStringList{"o.ini", "z.ini"}
                                   << QStringList{"z", "o"} << QStringList{"A m>z saved 0", "B m>z saved "};
    // The current mouse, on which the change was made, owes it too, though
    // it was never seen holding the macro.
    QTest::newRow("rename unmarked") << "rename o p" << true << QStringList{"m.ini", "p.ini"}
                                     << QStringList{"m", "p"} << shown + QStringList{"A o>p saved 0 unseen"};
    QTest::newRow("rename onto a file") << "rename m o" << false << QStringList{"m.ini", "o.ini"}
                                        << QStringList{"m", "o"} << before;
    QTest::newRow("rename a name unsafe") << "rename m ../z" << false << QStringList{"m.ini", "o.ini"}
                                          << QStringList{"m", "o"} << before;
    // Every mouse holding it is to give its buttons their defaults back; the
    // marks refer to no file any more.
    QTest::newRow("remove marked") << "remove m" << true << QStringList{"o.ini"} << QStringList{"o"}
                                   << QStringList{"A m> deleted 0", "B m> deleted "};
    QTest::newRow("remove other") << "remove o" << true << QStringList{"m.ini"} << QStringList{"m"}
                                  << shown + QStringList{"A o> deleted 0 unseen"};
    QTest::newRow("remove missing") << "remove q" << true << QStringList{"m.ini", "o.ini"}
                                    << QStringList{"m", "o"} << shown + QStringList{"A q> deleted 0 unseen"};
}

void TestMacroLibrary::changesWithTheirMarks()
{
    QFETCH(QString, change);
    QFETCH(bool, changed);
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, marks);
    PanelFixture::OpenReceiverMouse();
    const QString folder = MacroFile::Folder();
    Put(folder, "m.ini", kAClick);
    Put(folder, "o.ini");
    MarkSaved("m", {{MacroLibrary::CurrentMouse(), {1}}, {kOtherMouse, {0}}});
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
    QCOMPARE(MarkTexts(), marks);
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
    QTest::addColumn<QString>("mark");         // the macro's mark afterwards

    const int done = int(WriteResult::Done);
    const int refused = int(WriteResult::Refused);
    const int offline = int(WriteResult::Offline);
    // The shown profile holds no older copy; a row of another profile may.
    // The shown profile has the saved file once its buttons took it (all in
    // one write), or when none holds a copy; the mouse, shown at the save, is
    // then one seen holding the macro.
    QTest::newRow("no row") << QList<int>{} << "" << QList<int>{} << QList<int>{} << true
                            << "A m>m saved 0 unseen";
    QTest::newRow("one row") << QList<int>{3} << "" << QList<int>{3} << QList<int>{done} << true << "A m>m saved 0";
    QTest::newRow("two rows") << QList<int>{5, 2} << "" << QList<int>{2, 5} << QList<int>{done, done} << true
                              << "A m>m saved 0";
    QTest::newRow("failwrite m2") << QList<int>{3} << "failwrite m2" << QList<int>{3} << QList<int>{refused}
                                  << false << "A m>m saved ";
    QTest::newRow("unplug r4k") << QList<int>{3} << "unplug r4k" << QList<int>{3} << QList<int>{offline} << false
                                << "A m>m saved ";
    // The rows are those holding the macro when the send happens.
    QTest::newRow("row given another macro") << QList<int>{3} << "reassign" << QList<int>{} << QList<int>{}
                                             << false << "A m>m saved 0 unseen";
}

void TestMacroLibrary::save()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, fault);
    QFETCH(QList<int>, sent);
    QFETCH(QList<int>, results);
    QFETCH(bool, stored);
    QFETCH(QString, mark);
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "m.ini", kAClick);
    for (int button : rows)
        SeedMacroRow(button, "m");
    MacroLibrary library;
    library.EnsureCurrent();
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
    // Every other profile of the mouse is still to get the saved file.
    QCOMPARE(MarkTexts(), QStringList{mark});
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

void TestMacroLibrary::aChangeIsMarkedBeforeItsFileChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("files");  // what became of the files, in order
    QTest::addColumn<QString>("mark");       // the macro's mark afterwards

    QTest::newRow("save") << "save" << QStringList{"+MacroMarks.json", "+m.ini"} << "A m>m saved ";
    // A link in place of the file, which a write never follows: the marks are as before.
    QTest::newRow("save that cannot be written") << "save, link"
                                                 << QStringList{"+MacroMarks.json", "+MacroMarks.json"} << "A m>m";
    // Then the shown profile takes the change, which is marked too.
    QTest::newRow("rename") << "rename" << QStringList{"+MacroMarks.json", "-m.ini", "+n.ini", "+MacroMarks.json"}
                            << "A m>n saved 0";
    QTest::newRow("delete") << "delete" << QStringList{"+MacroMarks.json", "-m.ini", "+MacroMarks.json"}
                            << "A m> deleted 0";
    // The file cannot take the new name: the marks are as before.
    QTest::newRow("rename to a name taken") << "rename, taken"
                                            << QStringList{"+MacroMarks.json", "+MacroMarks.json"} << "A m>m";
}

// The marks of a save, a rename or a delete are in place before the file
// changes: a program ended between the two (a crash, a power cut) never
// leaves a changed file unmarked, which a mouse's older copy would replace
// at the next start (or a deleted macro come back from).
void TestMacroLibrary::aChangeIsMarkedBeforeItsFileChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, files);
    QFETCH(QString, mark);
    PanelFixture::OpenReceiverMouse();
    Put(MacroFile::Folder(), "m.ini", kAClick);
    SeedMacroRow(3, "m");
    MacroMarks held;
    held.Held(MacroLibrary::CurrentMouse(), "m", 0);
    QVERIFY(held.Store());
    if (change.endsWith("taken"))
        QVERIFY(QDir().mkpath(MacroFile::Folder() + "/n.ini"));
    MacroLibrary library;
    library.EnsureCurrent();
    if (change.endsWith("link")) {
        Put(m_folder, "m.ini", kAClick);
        QVERIFY(QFile::remove(MacroFile::Folder() + "/m.ini"));
        QVERIFY(QFile::link(m_folder + "/m.ini", MacroFile::Folder() + "/m.ini"));
    }
    QSignalSpy written(&library, &MacroLibrary::Written);
    QSignalSpy saved(&library, &MacroLibrary::Saved);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    for (const QString &folder : {QFileInfo(MacroMarks::FilePath()).path(), MacroFile::Folder()}) {
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                                  IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) >= 0);
    }

    if (change.startsWith("save")) {
        library.Save("m", AClick(50), 253);
        QVERIFY(TestSupport::WaitFor([&] { return written.count() == 1 || saved.count() == 1; }));
    } else if (change == "delete") {
        QVERIFY(library.Remove("m"));
    } else {
        QCOMPARE(library.Rename("m", "n"), change == "rename");
    }
    const QStringList changes = FileChanges(watch);
    ::close(watch);
    QCOMPARE(changes, files);
    QCOMPARE(MarkTexts(), QStringList{mark});
    QVERIFY(TestSupport::WaitFor([&] { return !library.IsSaving(); }));
}

void TestMacroLibrary::fromMouseKeepsAFileTheProfileHasNotHad_data()
{
    QTest::addColumn<QString>("mark");         // the macro's mark before
    QTest::addColumn<QString>("image");        // the state's image, or a copy that is not it
    QTest::addColumn<bool>("fileThere");       // the saved file is there
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("marks");    // afterwards

    const int taken = int(MacroLibrary::FromMouseResult::Taken);
    const int pending = int(MacroLibrary::FromMouseResult::Pending);
    const int kept = int(MacroLibrary::FromMouseResult::Kept);
    const QStringList held{"A dev>dev"};
    // Never seen holding it, or nothing owed: the mouse's copy is the file,
    // and the mouse holds the macro.
    QTest::newRow("no mark") << "none" << "state" << true << taken << held;
    QTest::newRow("held, nothing owed") << "held" << "state" << true << taken << held;
    // Another mouse seen holding it owes the save: the file stays, and so
    // does this mouse's own copy, of which nothing is marked.
    QTest::newRow("saved, another mouse holds it") << "other" << "state" << true << kept
                                                   << QStringList{"B dev>dev saved "};
    QTest::newRow("saved, no profile has it") << "this" << "state" << true << pending
                                              << QStringList{"A dev>dev saved "};
    // The shown profile has the save; the other profiles still owe it, and
    // the copy shown is not the file: the file stays.
    QTest::newRow("saved, the shown profile has it") << "this, profile 0 has it" << "state" << true << kept
                                                     << QStringList{"A dev>dev saved 0"};
    // Marked only because the mouse was shown at the save: nothing it was
    // ever seen holding is owed.
    QTest::newRow("saved while shown, never seen holding it") << "shown, profile 0 has it" << "state" << true
                                                              << taken
                                                              << QStringList{"A dev>dev saved 0"};
    QTest::newRow("the shown profile has it, the image not the state's")
        << "this, profile 0 has it" << "copy" << true << pending << QStringList{"A dev>dev saved 0"};
    QTest::newRow("saved, its file gone") << "this" << "state" << false << taken << held;
    QTest::newRow("from the earlier list") << "earlier" << "state" << true << pending
                                           << QStringList{"B dev>dev saved "};
    // A deleted macro does not come back from a profile that owes the delete.
    QTest::newRow("deleted, no profile has it") << "deleted" << "state" << false << pending
                                                << QStringList{"A dev> deleted "};
    QTest::newRow("deleted, the shown profile has it") << "deleted, profile 0 has it" << "state" << false << taken
                                                       << QStringList{"A dev> deleted 0", "A dev>dev"};
    // Marks that cannot be read (a folder in their place): nothing is written from the mouse.
    QTest::newRow("the marks cannot be read") << "unreadable" << "state" << true << kept << QStringList();
}

// A record read from the mouse becomes the file, unless the profile it was
// read from owes the macro's last change: the file is kept then (or stays
// gone).
void TestMacroLibrary::fromMouseKeepsAFileTheProfileHasNotHad()
{
    QFETCH(QString, mark);
    QFETCH(QString, image);
    QFETCH(bool, fileThere);
    QFETCH(int, result);
    QFETCH(QStringList, marks);
    PanelFixture::OpenReceiverMouse();
    QVERIFY(MacroLibrary::ShownProfile() == 0);
    SeedMacroRow(4, "dev", 255);
    const QString path = MacroFile::Folder() + "/dev.ini";
    const QByteArray saved = "254\n0x04 1 0\n30ms\n0x04 1 1\n";
    if (fileThere)
        Put(MacroFile::Folder(), "dev.ini", saved);
    const QString mouse = mark == "other" ? kOtherMouse : MacroLibrary::CurrentMouse();
    const QList<int> reached = mark.endsWith("has it") ? QList<int>{0} : QList<int>{};
    MacroMarks before = MacroMarks::Load();
    if (mark == "earlier") {
        QFile earlier(MacroMarks::EarlierFilePath());
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("dev\n");
    } else if (mark == "held") {
        before.Held(mouse, "dev", -1);
    } else if (mark.startsWith("deleted")) {
        before.Held(mouse, "dev", -1);
        before.Removed(QString(), "dev");
    } else if (mark.startsWith("shown")) {
        before.Saved(mouse, "dev");
    } else if (mark != "none" && mark != "unreadable") {
        before.Held(mouse, "dev", -1);
        before.Saved(QString(), "dev");
    }
    for (int profile : reached)
        ShowEmptyProfile(before, mouse, profile);
    QVERIFY(before.Store());
    if (mark == "unreadable") {
        QVERIFY(QFile::remove(MacroMarks::FilePath()));
        QVERIFY(QDir().mkpath(MacroMarks::FilePath()));
    }
    FlashDataMap from = ReadImage();
    if (image == "copy")
        from.Keys[0].Param1 ^= 1;
    MacroLibrary library;
    library.EnsureCurrent();
    QSignalSpy taken(&library, &MacroLibrary::TakenFromMouse);
    QSignalSpy notKept(&library, &MacroLibrary::MarksNotKept);

    QCOMPARE(int(library.FromMouse(from, 4)), result);
    QCOMPARE(notKept.count(), mark == "unreadable" ? 1 : 0);

    const bool fromTheMouse = result == int(MacroLibrary::FromMouseResult::Taken);
    QCOMPARE(Read(path), fromTheMouse ? QByteArray("255\n0x04 1 0\n10ms\n0x04 1 1\n")
                                      : fileThere ? saved : QByteArray("<missing>"));
    QCOMPARE(taken.count(), fromTheMouse ? 1 : 0);
    QCOMPARE(library.RowOfFile("dev.ini") >= 0, fromTheMouse || fileThere);  // listed, or made and listed
    QCOMPARE(MarkTexts(), marks);

    from.Keys[4].Type = 1;
    QCOMPARE(library.FromMouse(from, 4), MacroLibrary::FromMouseResult::Skipped);
    QCOMPARE(library.FromMouse(from, 16), MacroLibrary::FromMouseResult::Skipped);
    QDir().rmdir(MacroMarks::FilePath());
}

// The shown profile's buttons holding an older copy of a macro saved (or
// renamed) since get the saved file, and those holding a deleted macro their
// defaults, all in one write; a refusal is told, leaves every button and
// mark as it was, and is not asked again on the same read.
void TestMacroLibrary::shownProfileGetsTheSavedFile()
{
    PanelFixture::OpenReceiverMouse();
    const QByteArray saved = "253\n0x04 1 0\n50ms\n0x04 1 1\n";
    Put(MacroFile::Folder(), "m.ini", saved);
    Put(MacroFile::Folder(), "new.ini", saved);
    SeedMacroRow(2, "m");
    SeedMacroRow(5, "old");
    SeedMacroRow(3, "other");
    SeedMacroRow(4, "gone");
    const QString mouse = MacroLibrary::CurrentMouse();
    MacroMarks marks;
    for (const char *name : {"m", "old", "gone"})
        marks.Held(mouse, name, 0);
    marks.Saved(QString(), "m");
    marks.Renamed(QString(), "old", "new");
    marks.Removed(QString(), "gone");
    QVERIFY(marks.Store());
    const QStringList owed{"A m>m saved ", "A old>new saved ", "A gone> deleted "};
    QCOMPARE(MarkTexts(), owed);
    MacroLibrary library;
    const QByteArray other = StoredRecord(3);
    const QByteArray before = PanelFixture::StoredImage();
    QSignalSpy told(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    QVERIFY(HidSim::FailNextWrites(PanelFixture::kReceiverMouse, 1));
    HidSim::ClearCallLog();
    library.SendToShownProfile();
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 1);
    QCOMPARE(PanelFixture::StoredImage(), before);
    QCOMPARE(MarkTexts(), owed);
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().at(0).toInt(), kNoticeRefused);
    HidSim::ClearCallLog();
    library.SendToShownProfile();
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 0);

    // The next read sends all three rows once the mouse has named its
    // profile; the profile has every mark then.
    QVERIFY(TestSupport::OpenAsCurrentDevice(PanelFixture::kReceiver));
    QVERIFY(TestSupport::WaitFor([] {
        return MarkTexts() == QStringList{"A m>m saved 0", "A old>new saved 0", "A gone> deleted 0"};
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
    QCOMPARE(told.count(), 1);

    // Shown again: nothing older is left, nothing is sent.
    HidSim::ClearCallLog();
    library.SendToShownProfile();
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 0);
}

VOGM_TEST_MAIN(TestMacroLibrary)
#include "tst_macrolibrary.moc"
