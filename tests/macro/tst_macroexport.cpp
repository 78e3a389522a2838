// Exporting and importing a macro: the exchange file byte by byte, the
// page's Export and Import through the real file dialogs, and files made to
// harm: none of them changes anything in or outside the macro folder.

#include "globals.h"
#include "macro.h"
#include "macroexport.h"
#include "macrokit.h"
#include "macroini.h"
#include "macrorecord.h"
#include "noticedialog.h"
#include "paths.h"
#include "eventrows.h"
#include "macrorows.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDataStream>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

using namespace MacroKit;

namespace {

// The macro file the page keeps for m1. The loop count is on the first line, then there is one
// line per event, with key lines and delay lines alternating. Tests compare stored files against
// it byte for byte.
const QByteArray kAClick = "254\n0x04 1 0\n10ms\n0x04 1 1\n";

// The export of macro "m1", loop 254, [A pressed, "10ms", A released] with
// null icons, as the exchange format lays it out.
const QByteArray kGolden = QByteArray::fromHex(
    "0000000c" "51656c766f" "00000000000000"
    "00000030" "6d31" "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0000"
    "0000000c" "323534" "000000000000000000"
    "00000003"
    "00000002" "0041" "ffffffff" "00000002" "3000"
    "00000008" "00310030006d0073" "ffffffff"
    "00000002" "0041" "ffffffff" "00000002" "3100");

// Each test's macros live here, below the per-user base folder that UserFiles walks, so anything
// an import writes shows up in that snapshot.
QString MacroFolder()
{
    return TestSupport::BaseFolder() + "/usersetting/MacroPage";
}

// Each macro has one file, named after it with ".ini": MacroPath("m1") is the file the page lists
// as "m1".
QString MacroPath(const QString &name)
{
    return MacroFolder() + "/" + name + ".ini";
}

void WriteFile(const QString &path, const QByteArray &content)
{
    // A failed open or a short write ends the run with qFatal, because the fixtures are written
    // before the page exists and a partial file would make every later comparison meaningless.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so a comparison against expected content fails with a
    // visible value instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ---- the format, byte by byte ----

QByteArray U32(quint32 value)
{
    // Big-endian, as QDataStream writes a quint32: U32(12) gives 00 00 00 0c.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QByteArray Block(const QByteArray &text, int size)
{
    // A length-prefixed fixed-size field: the size, then the text padded with zero bytes or cut to
    // exactly `size` bytes. Block("m1", 48) is 4 + 48 = 52 bytes, and a 49-byte name would lose
    // its last byte.
    return U32(quint32(size)) + text.leftJustified(size, '\0', true);
}

QByteArray String(const QString &text)
{
    // A QString as QDataStream lays it out: the byte length, then UTF-16 code units, high byte
    // first. String("A") is 00000002 0041, six bytes.
    QByteArray bytes = U32(quint32(text.size() * 2));
    for (const QChar c : text)
        bytes += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
    return bytes;
}

const QByteArray kNullIcon = QByteArray::fromHex("ffffffff");

QByteArray KeyItem(const QString &name, bool press, const QByteArray &icon = kNullIcon)
{
    // The marker is a two-byte block. QByteArray("0", 2) takes the digit and its terminating zero,
    // so a press ends 00000002 30 00 and a release 00000002 31 00. A key item with a null icon is
    // 6 + 4 + 6 = 16 bytes.
    return String(name) + icon + U32(2) + (press ? QByteArray("0", 2) : QByteArray("1", 2));
}

QByteArray DelayItem(const QString &text)
{
    // Delays carry no marker, so "10ms" takes 4 + 8 + 4 = 16 bytes.
    return String(text) + kNullIcon;
}

QByteArray ExportFile(const QByteArray &name, const QByteArray &loop, const QList<QByteArray> &items,
                      const QByteArray &tag = "Qelvo")
{
    // The header fields sit at fixed offsets: tag 16 bytes, name 52, loop 16. The item count
    // therefore starts at byte 84, the offset the hostile cases patch. With the three 16-byte
    // items of kAClickItems the file is 88 + 48 = 136 bytes.
    QByteArray file = Block(tag, 12) + Block(name, 48) + Block(loop, 12) + U32(quint32(items.size()));
    for (const QByteArray &item : items)
        file += item;
    return file;
}

// Press A, wait 10 ms, release A, each with a null icon. These are the items whose export is
// kGolden, as checked at the start of importOfAFileBuiltByHand.
const QList<QByteArray> kAClickItems{KeyItem("A", true), DelayItem("10ms"), KeyItem("A", false)};

QImage ImageOf(const QIcon &icon)
{
    // Icons are compared by pixels. Both sides are drawn at 16 x 16 and converted to one format,
    // so two icons made from the same picture compare equal.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Everything below the per-user base folder, with each file's content.
QMap<QString, QByteArray> UserFiles()
{
    QMap<QString, QByteArray> files;
    const QDir base(TestSupport::BaseFolder());
    // Hidden and system entries and folders are included, with folders marked "<dir>". An added
    // empty folder or dot file therefore also changes the snapshot.
    QDirIterator it(base.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(base.relativeFilePath(path), QFileInfo(path).isFile() ? ReadFile(path) : QByteArray("<dir>"));
    }
    return files;
}

// The files below `folder`, as paths relative to it, with their contents.
QMap<QString, QByteArray> FilesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Only files, not folders, are collected, so a folder made beforehand, such as my.exports,
    // appears only if something was written into it.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadFile(path));
    }
    return files;
}

// What a file dialog lists in `folder` once it has read it: the names of the
// rows that can be chosen.
QStringList ListedIn(QFileDialog *dialog, const QString &folder)
{
    // setDirectory starts the model's asynchronous read of the folder, so the loop below polls
    // until rows for it appear.
    dialog->setDirectory(folder);
    auto *list = dialog->findChild<QListView *>("listView");
    QStringList names;
    TestSupport::WaitFor([&] {
        names.clear();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            // Rows the name filter rules out stay in the model but are disabled, so only enabled
            // rows count as listed.
            if (index.flags() & Qt::ItemIsEnabled)
                names << index.data().toString();
        }
        // The wait ends as soon as at least one enabled row is seen.
        return !names.isEmpty();
    });
    return names;
}

// Answers a file dialog with `path`, recording how it was opened.
struct FileDialogSeen {
    // These fields hold what the dialog showed when the step ran: its title, its name filters, its
    // start folder as an absolute path, and its parent widget. The Export and Import tests compare
    // them.
    QString title;
    QStringList filters;
    QString directory;
    QWidget *parent = nullptr;
};

ModalScript::Step ChooseFile(const QString &path, FileDialogSeen *seen = nullptr)
{
    // path and seen are captured by value. The FileDialogSeen they point to must outlive the
    // script, and the callers keep both on their stack.
    return [path, seen](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Nothing is recorded when no FileDialogSeen is passed.
        if (seen)
            *seen = {dialog->windowTitle(), dialog->nameFilters(), dialog->directory().absolutePath(),
                     dialog->parentWidget()};
        // Typed as a user types a whole path; selectFile() may lose it while
        // the dialog still lists the start folder.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        static_cast<QDialog *>(dialog)->accept();  // QFileDialog::accept, reached as a dialog
    };
}

}  // namespace

// Each slot builds its own page on the macro folder that init has just emptied, and cleanup
// destroys it. m_outside is a new temporary folder for each test's exchange files, so no test sees
// another's files.
class TestMacroExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportWritesTheFormat();
    void emptyMacroExportsAndImportsItsLoopLine();
    void failedExportSaysSo();
    void importOfAFileBuiltByHand();
    void importAcceptsAndMends_data();
    void importAcceptsAndMends();
    void hostileFilesChangeNothing_data();
    void hostileFilesChangeNothing();
    void tooManyKeysAreRefused();
    void exportDeleteImportKeepsTheMacro();
    void exportWithoutASuffixIsFoundByTheImport();
    void exportTakesTheSuffixAndAsksAboutThatName_data();
    void exportTakesTheSuffixAndAsksAboutThatName();
    void decoderStopsAtTheEndOfTheData();
    void decoderLeavesALongerListUnread();
    void iconsOnlyFromPngPictures();

private:
    Macro *MakePage();
    template <typename T>
    T *Child(const char *name) const
    {
        // findChild searches the whole page, so the object names used must be unique there. qFatal
        // stops the run instead of letting a null pointer crash later.
        T *child = m_page->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // Both lists are looked up by object name on every call, so they are found afresh after
    // MakePage replaces the page.
    QListView *Macros() const { return Child<QListView>("listWidgetHong"); }
    QListView *Events() const { return Child<QListView>("listWidgetKey"); }
    QStringList MacroNames() const;
    QList<MacroItem> ShownItems() const;
    void ClickMacro(const QString &name);
    // Export and Import as the page runs them, their file dialog answered with `path`.
    QStringList Export(const QString &path, FileDialogSeen *seen = nullptr);
    // `after` answers, in order, the modals that follow the file dialog, such as a notice. Both
    // helpers return the names of every modal the script met, so a size of 1 means only the file
    // dialog opened.
    QStringList Import(const QString &path, QList<ModalScript::Step> after = {}, FileDialogSeen *seen = nullptr);

    // Replaced by MakePage and destroyed in cleanup. Every helper that reaches a child needs it
    // set.
    std::unique_ptr<Macro> m_page;
    // A per-test folder outside the base folder, where exports go and hostile files are placed.
    // Its contents are removed with it.
    std::unique_ptr<QTemporaryDir> m_outside;
};

void TestMacroExport::initTestCase()
{
    // Names are counted in bytes of the local 8-bit encoding.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestMacroExport::init()
{
    // Every test starts with an empty macro folder, so the page lists only the macros that test
    // writes.
    QDir(MacroFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder()));
    // The same language setting applies in every test, set before any page is built.
    MacroIni::GetInstance()->SetValue("Language", "Language", "0");
    // Replacing the pointer deletes the previous test's temporary folder and its files.
    m_outside = std::make_unique<QTemporaryDir>();
    // g_MacroRecording is cleared before each test, so no test inherits a value left by another.
    g_MacroRecording = 0;
}

void TestMacroExport::cleanup()
{
    // The page is destroyed before the next init empties the folder it reads.
    m_page.reset();
}

Macro *TestMacroExport::MakePage()
{
    // Assigning destroys any earlier page first, so a second MakePage reads the macro folder anew.
    // emptyMacroExportsAndImportsItsLoopLine needs this after removing a file.
    m_page = std::make_unique<Macro>();
    m_page->show();
    // A timeout only warns; later checks on the page fail if it never showed.
    if (!QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs))
        qWarning("macro page not exposed");
    return m_page.get();
}

QStringList TestMacroExport::MacroNames() const
{
    QStringList names;
    // MacroRows::Names gives the rows in list order, which the tests check: an import appends
    // after the existing macros.
    names = MacroRows::Names(Macros());
    return names;
}

QList<MacroItem> TestMacroExport::ShownItems() const
{
    QList<MacroItem> items;
    // Items are read row by row through EventRows, so comparisons see what the list shows rather
    // than what the file holds.
    for (int row = 0; row < EventRows::Count(Events()); ++row)
        items << EventRows::Item(Events(), row);
    return items;
}

void TestMacroExport::ClickMacro(const QString &name)
{
    // The name must appear exactly once, so a duplicated row fails here instead of a wrong row
    // being clicked.
    QVERIFY2(MacroRows::Names(Macros()).count(name) == 1, qPrintable(name));
    MacroRows::Click(Macros(), name);
}

QStringList TestMacroExport::Export(const QString &path, FileDialogSeen *seen)
{
    // The script is armed before ExPortMacro, since the file dialog opens modally inside that call
    // and returns only once it is answered.
    ModalScript script({ChooseFile(path, seen)});
    m_page->ExPortMacro();
    return script.seen;
}

QStringList TestMacroExport::Import(const QString &path, QList<ModalScript::Step> after, FileDialogSeen *seen)
{
    // The file dialog always comes first, followed by the caller's steps in order.
    ModalScript script(QList<ModalScript::Step>{ChooseFile(path, seen)} + after);
    m_page->InPortMacro();
    return script.seen;
}

void TestMacroExport::exportWritesTheFormat()
{
    WriteFile(MacroPath("m1"), kAClick);
    MakePage();
    ClickMacro("m1");
    const QString path = m_outside->filePath("m1-export.ini");
    FileDialogSeen seen;
    // A size of 1 means the file dialog was the only modal: no notice follows a good export.
    QCOMPARE(Export(path, &seen).size(), 1);
    QCOMPARE(seen.title, QString("FileSave"));
    QCOMPARE(seen.filters, QStringList{"File(*.ini)"});
    QCOMPARE(seen.directory, QDir::homePath());
    QCOMPARE(seen.parent, m_page.get());

    // Blocks, count, texts and markers as laid out; the icons are the page's
    // pictures, readable back as icons.
    const QByteArray bytes = ReadFile(path);
    QDataStream in(bytes);
    // Read as QDataStream Qt_5_6, the same version the streams built by hand below use.
    in.setVersion(QDataStream::Qt_5_6);
    auto block = [&in]() {
        char *raw = nullptr;
        uint length = 0;
        // readBytes reads a 32-bit length and allocates that many bytes with new[], hence the
        // delete[]. On a short stream it leaves raw null and length 0, which gives an empty block
        // that fails the comparison.
        in.readBytes(raw, length);
        const QByteArray read(raw, int(length));
        delete[] raw;
        return read;
    };
    QCOMPARE(block(), QByteArray("Qelvo").leftJustified(12, '\0'));
    QCOMPARE(block(), QByteArray("m1").leftJustified(48, '\0'));
    QCOMPARE(block(), QByteArray("254").leftJustified(12, '\0'));
    qint32 count = 0;
    in >> count;
    // Three items: two keys and the delay between them.
    QCOMPARE(count, 3);
    const QString pictures = TestSupport::AppFolder() + "/Picture/Macro/";
    const struct {
        const char *text;
        const char *picture;
        const char *marker;
    } items[] = {{"A", "MacroDown.png", "0"}, {"10ms", "MacroTime.png", nullptr}, {"A", "MacroUp.png", "1"}};
    // Key items carry a two-byte marker block after the icon, "0" for the press and "1" for the
    // release. The delay has none, so its marker read is skipped when marker is null.
    for (const auto &item : items) {
        QString text;
        QIcon icon;
        in >> text >> icon;
        QCOMPARE(text, QString(item.text));
        QVERIFY(!icon.isNull());
        QCOMPARE(ImageOf(icon), ImageOf(QIcon(pictures + item.picture)));
        if (item.marker)
            QCOMPARE(block(), QByteArray(item.marker, 2));
    }
    // Ok status together with atEnd means the expected fields used up every byte, with nothing
    // left over.
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());

    // With the icons cleared the whole file is the layout's 136 bytes.
    qobject_cast<MacroItemsModel *>(Events()->model())->SetIcons(QIcon(), QIcon(), QIcon());
    const QString bare = m_outside->filePath("bare.ini");
    Export(bare);
    QCOMPARE(ReadFile(bare).toHex(' '), kGolden.toHex(' '));
    // 88 bytes of header and count, plus three 16-byte items.
    QCOMPARE(kGolden.size(), 136);
}

void TestMacroExport::emptyMacroExportsAndImportsItsLoopLine()
{
    // A macro file with only its loop line, and so no events.
    WriteFile(MacroPath("e"), "17\n");
    MakePage();
    ClickMacro("e");
    const QString path = m_outside->filePath("e.ini");
    Export(path);
    // The export writes the count 0 and no items.
    QCOMPARE(ReadFile(path), ExportFile("e", "17", {}));

    // Removing the file and building a new page leaves an empty list, so the import cannot find
    // the name taken.
    QVERIFY(QFile::remove(MacroPath("e")));
    MakePage();
    Import(path);
    QCOMPARE(MacroNames(), QStringList{"e"});
    QCOMPARE(ReadFile(MacroPath("e")), QByteArray("17\n"));
    QCOMPARE(EventRows::Count(Events()), 0);
    // The loop value reaches the page's spin box as well as the stored file.
    QCOMPARE(Child<QSpinBox>("NumberEdit")->value(), 17);
}

// The folder picked is gone by the time the file is written: the export says
// so instead of looking as if it had worked.
void TestMacroExport::failedExportSaysSo()
{
    WriteFile(MacroPath("m1"), kAClick);
    MakePage();
    ClickMacro("m1");
    QString message;
    // The chosen path lies in a folder that was never made. The second step reads the notice's
    // text and answers it with NewHong.
    ModalScript script({ChooseFile(m_outside->filePath("gone/m1.ini")), [&message](QWidget *modal) {
                            message = modal->findChild<QLabel *>("label")->text();
                            TestSupport::AnswerModal(modal, "NewHong");
                        }});
    m_page->ExPortMacro();
    // value(1) is the modal after the file dialog; if there was none, value() gives an empty
    // string and the comparison fails.
    QCOMPARE(script.seen.value(1), QString("InportFail"));
    QCOMPARE(message, QString("The file could not be written"));
    // The export does not create the missing folder.
    QVERIFY(!QFileInfo::exists(m_outside->filePath("gone")));
}

// The file is made here, not by the exporter.
void TestMacroExport::importOfAFileBuiltByHand()
{
    // This ties the layout built by hand to the golden bytes, so the import below reads a file no
    // exporter wrote.
    QCOMPARE(ExportFile("m1", "254", kAClickItems), kGolden);
    WriteFile(MacroPath("b"), "1\n0x05 1 0\n");
    const QString path = m_outside->filePath("golden.ini");
    WriteFile(path, kGolden);
    MakePage();
    ClickMacro("b");
    // Created before the import, so every hub signal sent during it is recorded; none is expected.
    HubSignals hub;

    FileDialogSeen seen;
    QCOMPARE(Import(path, {}, &seen).size(), 1);
    // Import's dialog has its own title but the same filter and start folder as the export's.
    QCOMPARE(seen.title, QString("SelectFile"));
    QCOMPARE(seen.filters, QStringList{"File(*.ini)"});
    QCOMPARE(seen.directory, QDir::homePath());

    // The imported m1 follows b. The import also selects it and shows its events.
    QCOMPARE(MacroNames(), (QStringList{"b", "m1"}));
    QCOMPARE(MacroRows::Current(Macros()), QString("m1"));
    QCOMPARE(ShownItems(), (QList<MacroItem>{MacroItem::Key("A", true), {"10ms", 0}, MacroItem::Key("A", false)}));
    for (int row = 0; row < EventRows::Count(Events()); ++row)
        QVERIFY(!EventRows::Icon(Events(), row).isNull());  // the page's pictures, not the file's empty icons
    // The stored file is the same one written for these items by the page's own format.
    QCOMPARE(ReadFile(MacroPath("m1")), kAClick);
    // After the import, loop 254 shows as ReUntilLoose checked, and Save is not enabled.
    QVERIFY(Child<QCheckBox>("ReUntilLoose")->isChecked());
    QVERIFY(!Child<QToolButton>("Save")->isEnabled());
    QCOMPARE(hub.Emitted(), QStringList());

    // Again: the name is taken; the notice sits where a 300 x 110 notice would.
    const QMap<QString, QByteArray> before = UserFiles();
    QPoint noticeAt;
    const QStringList dialogs = Import(path, {[&noticeAt](QWidget *modal) {
                                           noticeAt = modal->pos();
                                           TestSupport::AnswerModal(modal, "NewHong");
                                       }});
    QCOMPARE(dialogs.value(1), QString("SameMacro"));
    // The notice's actual position must match NoticePosition for the page's global rectangle, the
    // 300 x 110 size and the offsets -100 and -50.
    QCOMPARE(noticeAt,
             NoticePosition(QRect(m_page->mapToGlobal(QPoint(0, 0)), m_page->size()), QSize(300, 110), -100, -50));
    QCOMPARE(MacroNames(), (QStringList{"b", "m1"}));
    QCOMPARE(UserFiles(), before);
    QCOMPARE(hub.Emitted(), QStringList());
}

void TestMacroExport::importAcceptsAndMends_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // mid(3) drops "254" but keeps the leading newline, so "1" + aClickLines is "1\n0x04 1
    // 0\n10ms\n0x04 1 1\n".
    const QByteArray aClickLines = kAClick.mid(3);
    // Names are cut to 30 bytes, so the 48 'n's become 30.
    QTest::newRow("48-byte name keeps 30 bytes")
        << ExportFile(QByteArray(48, 'n'), "254", kAClickItems) << QString(30, 'n') << kAClick;
    // Each 宏 is 3 bytes in UTF-8, the locale set in initTestCase. Sixteen of them fill the 48-byte
    // field, and the 30-byte cut keeps 10 whole characters.
    QTest::newRow("CJK name cut between characters")
        << ExportFile(QString::fromUtf8("宏").repeated(16).toUtf8(), "254", kAClickItems)
        << QString::fromUtf8("宏").repeated(10) << kAClick;
    // Loops above 254 and non-numbers are stored as 1, while 253 stays as it is.
    QTest::newRow("loop 300 stored as 1") << ExportFile("m", "300", kAClickItems) << "m" << "1" + aClickLines;
    QTest::newRow("loop abc stored as 1") << ExportFile("m", "abc", kAClickItems) << "m" << "1" + aClickLines;
    QTest::newRow("loop 253 kept") << ExportFile("m", "253", kAClickItems) << "m" << "253" + aClickLines;
    // An unknown key name is stored with key 0x00, and marker false makes it a release, "1".
    QTest::newRow("unknown key name: the empty key")
        << ExportFile("m", "5", {KeyItem("NoSuchKey", false)}) << "m" << QByteArray("5\n0x00 1 1\n");
    // Only marker "0" is a press; "7" is stored as a release.
    QTest::newRow("marker other than a press is a release")
        << ExportFile("m", "5", {String("A") + kNullIcon + U32(2) + QByteArray("7", 2)}) << "m"
        << QByteArray("5\n0x04 1 1\n");
    // Bytes after the last item are ignored.
    QTest::newRow("trailing bytes after the last item")
        << ExportFile("m", "254", kAClickItems) + "junk" << "m" << kAClick;
    // Two presses in a row get a 0ms delay between them, and two delays in a row are merged: 10 +
    // 20 gives 30ms.
    QTest::newRow("keys in a row and delays in a row repaired")
        << ExportFile("m", "254",
                      {KeyItem("A", true), KeyItem("B", true), DelayItem("10ms"), DelayItem("20ms"), KeyItem("A", false)})
        << "m" << QByteArray("254\n0x04 1 0\n0ms\n0x05 1 0\n30ms\n0x04 1 1\n");
}

void TestMacroExport::importAcceptsAndMends()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_outside->filePath("in.ini");
    WriteFile(path, file);
    MakePage();
    QCOMPARE(Import(path).size(), 1);
    QCOMPARE(MacroNames(), QStringList{name});
    QCOMPARE(ReadFile(MacroPath(name)), content);
    // The macro folder holds exactly one file, named after the macro.
    QCOMPARE(QDir(MacroFolder()).entryList(QDir::Files), QStringList{name + ".ini"});
}

void TestMacroExport::hostileFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("notice");  // the message shown after the file dialog
    const QString unreadable = "The file cannot be read or is not a macro file";
    const QString nameRule = "A macro name must not start with \".\" or contain \"xml\", \".ini\", \"/\" or \"\\\"";
    QByteArray countMax = kGolden;
    // 16 + 52 + 16 = 84 is the count's offset: the tag, name and loop blocks with their length
    // prefixes. The count is set to the largest positive value and to -1.
    countMax.replace(16 + 52 + 16, 4, U32(0x7FFFFFFF));
    QByteArray countNegative = kGolden;
    countNegative.replace(16 + 52 + 16, 4, U32(0xFFFFFFFF));
    // The file is cut three bytes before its end, inside the last item's marker.
    QTest::newRow("cut inside an item") << kGolden.left(kGolden.size() - 3) << unreadable;
    // Header and count, but no items.
    QTest::newRow("cut after the count") << kGolden.left(16 + 52 + 16 + 4) << unreadable;
    QTest::newRow("count 0x7FFFFFFF") << countMax << unreadable;
    QTest::newRow("count -1") << countNegative << unreadable;
    // Names breaking the rule get the name-rule notice, while an empty name counts as unreadable.
    QTest::newRow("name ../../Macro") << ExportFile("../../Macro", "254", kAClickItems) << nameRule;
    QTest::newRow("empty name") << ExportFile("", "254", kAClickItems) << unreadable;
    QTest::newRow("name with xml") << ExportFile("myxml", "254", kAClickItems) << nameRule;
    QTest::newRow("name with .ini") << ExportFile("a.ini", "254", kAClickItems) << nameRule;
    QTest::newRow("wrong tag") << ExportFile("m", "254", kAClickItems, "Qelvx") << unreadable;
    // A line end inside a key name or delay text is refused, as is a delay that is not a number.
    QTest::newRow("line end in a key name")
        << ExportFile("m", "254", {KeyItem("A\n0x04", true), DelayItem("10ms"), KeyItem("A", false)}) << unreadable;
    QTest::newRow("line end in a delay") << ExportFile("m", "254", {KeyItem("A", true), DelayItem("10ms\n0x04 1 0")})
                                         << unreadable;
    QTest::newRow("delay not a number") << ExportFile("m", "254", {KeyItem("A", true), DelayItem("abcms")})
                                        << unreadable;
    // An icon entry that names an icon engine other than the pixmap one is refused.
    QTest::newRow("another icon engine")
        << ExportFile("m", "254", {KeyItem("A", true, String("QSvgIconEngine") + U32(0))}) << unreadable;
    // A byte length of 3 cannot hold UTF-16 units, which take 2 bytes each.
    QTest::newRow("odd text length") << ExportFile("m", "254", {U32(3) + "abc" + kNullIcon}) << unreadable;
    // Refused because the test itself writes "taken" into the macro folder before the page is
    // made.
    QTest::newRow("name taken") << ExportFile("taken", "254", kAClickItems) << "A macro with this name already exists";
}

// Nothing appears in or outside the macro folder, and the list is as before.
void TestMacroExport::hostileFilesChangeNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, notice);
    // Written before the snapshot, so the snapshot holds it and it must survive the import.
    WriteFile(MacroPath("taken"), "1\n");
    const QString path = m_outside->filePath("hostile.ini");
    WriteFile(path, file);
    MakePage();
    const QMap<QString, QByteArray> before = UserFiles();
    // The outside folder's listing, which holds hostile.ini. The import must add nothing beside
    // it.
    const QStringList outside = QDir(m_outside->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    HubSignals hub;

    QString shown;
    const QStringList dialogs = Import(path, {[&shown](QWidget *modal) {
                                             shown = modal->findChild<QLabel *>("label")->text();
                                             TestSupport::AnswerModal(modal, "NewHong");
                                         }});
    // Two modals: the file dialog and one notice, with no further question.
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(shown, notice);

    QCOMPARE(MacroNames(), QStringList{"taken"});
    QCOMPARE(UserFiles(), before);
    QCOMPARE(QDir(m_outside->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
    QCOMPARE(hub.Emitted(), QStringList());
}

void TestMacroExport::tooManyKeysAreRefused()
{
    QList<QByteArray> items;
    // kMacroEventSlots + 1 presses, with a 5ms delay before each one but the first: one key more
    // than the limit.
    for (int key = 0; key < kMacroEventSlots + 1; ++key) {
        if (key > 0)
            items << DelayItem("5ms");
        items << KeyItem("A", true);
    }
    const QString path = m_outside->filePath("long.ini");
    WriteFile(path, ExportFile("long", "254", items));
    MakePage();
    const QMap<QString, QByteArray> before = UserFiles();

    // The KeyNumberLimit notice follows the file dialog and is answered with NewHong.
    QCOMPARE(Import(path, {Click("NewHong")}), (QStringList{"QFileDialog", "KeyNumberLimit"}));
    QCOMPARE(MacroNames(), QStringList());
    QCOMPARE(UserFiles(), before);

    // Seventy keys are imported.
    items.removeLast();
    // Removing the last key and the delay before it leaves kMacroEventSlots keys and
    // kMacroEventSlots - 1 delays, shown as 2 * kMacroEventSlots - 1 rows.
    items.removeLast();
    WriteFile(path, ExportFile("long", "254", items));
    QCOMPARE(Import(path), QStringList{"QFileDialog"});
    QCOMPARE(MacroNames(), QStringList{"long"});
    QCOMPARE(EventRows::Count(Events()), 2 * kMacroEventSlots - 1);

    // Items are counted before the repair: two keys and 138 delays are 140.
    QList<QByteArray> delays{KeyItem("A", true)};
    // The repair would merge these delays into one between the two keys, yet the file is refused
    // on its raw item count.
    for (int i = 0; i < 138; ++i)
        delays << DelayItem("1ms");
    delays << KeyItem("A", false);
    WriteFile(path, ExportFile("delays", "254", delays));
    QCOMPARE(Import(path, {Click("NewHong")}), (QStringList{"QFileDialog", "KeyNumberLimit"}));
    // The earlier macro stays, and the refused file adds nothing.
    QCOMPARE(MacroNames(), QStringList{"long"});
}

// Export, delete, import: the macro is back as it was, with the page's
// pictures as the icons the file brought.
void TestMacroExport::exportDeleteImportKeepsTheMacro()
{
    WriteFile(MacroPath("m1"), kAClick);
    WriteFile(MacroPath("z"), "1\n");
    MakePage();
    ClickMacro("m1");
    // The rows shown before the export, compared with those shown after the round trip.
    const QList<MacroItem> shown = ShownItems();
    const QString path = m_outside->filePath("m1.ini");
    Export(path);

    // Armed before the click, so the deletion's confirmation is answered with NewHong.
    ModalScript confirm({Click("NewHong")});
    QTest::mouseClick(Child<QToolButton>("DeleteHong"), Qt::LeftButton);
    QCOMPARE(MacroNames(), QStringList{"z"});
    QVERIFY(!QFile::exists(MacroPath("m1")));

    Import(path);
    // The re-imported macro is appended after z, not put back at its old place.
    QCOMPARE(MacroNames(), (QStringList{"z", "m1"}));
    QCOMPARE(ReadFile(MacroPath("m1")), kAClick);
    QCOMPARE(ShownItems(), shown);
    const QString pictures = TestSupport::AppFolder() + "/Picture/Macro/";
    const char *const expected[] = {"MacroDown.png", "MacroTime.png", "MacroUp.png"};
    // Each row's icon is the page's picture for press, delay and release in turn.
    for (int row = 0; row < EventRows::Count(Events()); ++row)
        QCOMPARE(ImageOf(EventRows::Icon(Events(), row)), ImageOf(QIcon(pictures + expected[row])));
}

// "combo1export" typed into the export's dialog: the file takes ".ini", so
// the import's dialog, which lists only those, shows it, and the macro comes
// back from it.
void TestMacroExport::exportWithoutASuffixIsFoundByTheImport()
{
    WriteFile(MacroPath("combo1"), kAClick);
    WriteFile(MacroPath("z"), "1\n");
    MakePage();
    ClickMacro("combo1");
    // The name is typed without a suffix.
    Export(m_outside->filePath("combo1export"));
    // Only combo1export.ini exists; no file without the suffix was written.
    QCOMPARE(FilesBelow(m_outside->path()).keys(), QStringList{"combo1export.ini"});

    ModalScript confirm({Click("NewHong")});
    QTest::mouseClick(Child<QToolButton>("DeleteHong"), Qt::LeftButton);
    QCOMPARE(MacroNames(), QStringList{"z"});

    QStringList listed;
    // Unlike ChooseFile, this step picks the file by clicking its row, as a user would after
    // seeing it listed.
    ModalScript pick({[&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        listed = ListedIn(dialog, m_outside->path());
        auto *list = dialog->findChild<QListView *>("listView");
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            if (index.data().toString() == "combo1export.ini")
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        }
        static_cast<QDialog *>(dialog)->accept();
    }});
    m_page->InPortMacro();

    QCOMPARE(listed, QStringList{"combo1export.ini"});
    QCOMPARE(MacroNames(), (QStringList{"z", "combo1"}));
    QCOMPARE(MacroRows::Current(Macros()), QString("combo1"));
    QCOMPARE(ReadFile(MacroPath("combo1")), kAClick);
}

void TestMacroExport::exportTakesTheSuffixAndAsksAboutThatName_data()
{
    QTest::addColumn<QString>("typed");     // below the folder of the case
    QTest::addColumn<QString>("existing");  // a file there before, holding "kept"
    QTest::addColumn<QString>("answer");    // to the question about replacing it; empty: none asked
    QTest::addColumn<QString>("written");   // the file that holds the export; empty: none
    // ".ini" is added only when the typed name has no suffix, so "combo1.txt" keeps its own.
    QTest::newRow("no suffix") << "combo1" << QString() << QString() << "combo1.ini";
    QTest::newRow("another suffix, kept") << "combo1.txt" << QString() << QString() << "combo1.txt";
    // The dot in the folder's name does not count as a suffix of the file.
    QTest::newRow("no suffix, in a folder with a dot")
        << "my.exports/combo1" << QString() << QString() << "my.exports/combo1.ini";
    // With combo1.ini already there, the question is asked about that name rather than the typed
    // "combo1". Answering "No" leaves its "kept" content.
    QTest::newRow("name.ini there, not replaced") << "combo1" << "combo1.ini" << "No" << QString();
    QTest::newRow("name.ini there, replaced") << "combo1" << "combo1.ini" << "Yes" << "combo1.ini";
}

// The dialog asks before it replaces a file, and about the name written,
// suffix included; nothing else is touched.
void TestMacroExport::exportTakesTheSuffixAndAsksAboutThatName()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    const QDir folder(m_outside->path());
    QVERIFY(folder.mkpath("my.exports"));
    if (!existing.isEmpty())
        WriteFile(folder.filePath(existing), "kept");
    WriteFile(MacroPath("m1"), kAClick);
    MakePage();
    ClickMacro("m1");

    QStringList asked;
    QPointer<QFileDialog> fileDialog;
    ModalScript script({[&](QWidget *modal) {
                            fileDialog = qobject_cast<QFileDialog *>(modal);
                            fileDialog->findChild<QLineEdit *>("fileNameEdit")->setText(folder.filePath(typed));
                            // Accepted once this step has returned: the question opens inside.
                            QTimer::singleShot(0, fileDialog, [&] { static_cast<QDialog *>(fileDialog)->accept(); });
                        },
                        [&](QWidget *modal) {
                            auto *question = qobject_cast<QMessageBox *>(modal);
                            QVERIFY(question);
                            asked << question->text();
                            // This row's answer, Yes or No, is clicked. For rows with no answer no
                            // question is expected, and this step is not reached.
                            question->button(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
                        },
                        [&](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); }});
    m_page->ExPortMacro();

    QCOMPARE(asked.size(), answer.isEmpty() ? 0 : 1);
    if (!asked.isEmpty())
        QVERIFY2(asked.first().startsWith(QFileInfo(existing).fileName() + " "), qPrintable(asked.first()));
    QMap<QString, QByteArray> expected;
    if (!existing.isEmpty())
        expected.insert(existing, "kept");
    if (!written.isEmpty()) {
        // The written file must decode back to m1 with the items the page shows.
        const std::optional<MacroExport::Decoded> exported = MacroExport::Decode(ReadFile(folder.filePath(written)));
        QVERIFY(exported);
        QCOMPARE(exported->name, QString("m1"));
        QCOMPARE(exported->Items(), MacroItems::fromList(ShownItems()));
        expected.insert(written, ReadFile(folder.filePath(written)));
    }
    // Every file below the case's folder is compared, so any extra file written beside it fails
    // the test.
    QCOMPARE(FilesBelow(folder.path()), expected);
}

// Every proper prefix of a good file is refused, so a damaged file never
// adds part of a macro.
void TestMacroExport::decoderStopsAtTheEndOfTheData()
{
    QVERIFY(MacroExport::Decode(kGolden));
    // size runs from 0 to 135, so each step is a proper prefix of kGolden.
    for (int size = 0; size < kGolden.size(); ++size)
        QVERIFY2(!MacroExport::Decode(kGolden.left(size)), qPrintable(QString::number(size)));
}

// A list longer than the reader asks for is not read at all: its length alone
// refuses it, however many items it promises or holds.
void TestMacroExport::decoderLeavesALongerListUnread()
{
    const QByteArray three = ExportFile("m", "1", {KeyItem("A", true), DelayItem("5ms"), KeyItem("A", false)});
    // The second argument is the largest item count to read; with 3 the whole list is read.
    const auto whole = MacroExport::Decode(three, 3);
    QVERIFY(whole);
    QVERIFY(!whole->overItemLimit);
    QCOMPARE(whole->items.size(), 3);

    // With a limit of 2, the count of 3 alone marks the file as over the limit and its items stay
    // unread. A missing last byte therefore changes nothing, and the name is still decoded.
    for (const QByteArray &bytes : {three, three.left(three.size() - 1)}) {
        const auto cut = MacroExport::Decode(bytes, 2);
        QVERIFY(cut);
        QVERIFY(cut->overItemLimit);
        QVERIFY(cut->items.isEmpty());
        QCOMPARE(cut->name, QString("m"));
    }
    // Three items take at least 24 bytes after the count.
    const int countEnd = three.indexOf(QByteArray::fromHex("00000003")) + 4;
    // The boundary lies at 3 × 8 bytes after the count: one byte less is refused, even though the
    // list would not be read.
    QVERIFY(MacroExport::Decode(three.left(countEnd + 24), 2));
    QVERIFY(!MacroExport::Decode(three.left(countEnd + 23), 2));
}

// A picture entry is only ever PNG data read from the file itself: an entry
// without a picture names a file, which is never opened (a FIFO would block
// the reader), and pictures too large for an icon are refused.
void TestMacroExport::iconsOnlyFromPngPictures()
{
    const QString fifo = m_outside->filePath("fifo");
    // mkfifo returns 0 on success. Opening this path for reading would block until a writer opens
    // it.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray namedFile;
    {
        QDataStream out(&namedFile, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        // An icon entry that names a file instead of carrying picture data.
        out << QString("QPixmapIconEngine") << qint32(1) << qint32(0) << fifo << QSize(16, 16) << quint32(0)
            << quint32(0);
    }
    // Decoding succeeds and the entry yields no picture, so the item's icon list is empty. Had the
    // file been opened, the test would hang here.
    const auto decoded = MacroExport::Decode(ExportFile("m", "1", {KeyItem("A", true, namedFile)}));
    QVERIFY(decoded);
    QCOMPARE(decoded->items.size(), 1);
    QVERIFY(decoded->items.first().icon.isEmpty());

    // Streams a real one-pixmap QIcon, so its entry carries the image as QIcon's own streaming
    // writes it.
    auto iconOf = [](const QImage &image) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(image));
        out << icon;
        return bytes;
    };
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Qt::red);
    const auto fits = MacroExport::Decode(ExportFile("m", "1", {KeyItem("A", true, iconOf(small))}));
    QVERIFY(fits);
    // A 16 x 16 picture yields one image, equal to the source after conversion.
    QCOMPARE(fits->items.first().icon.size(), 1);
    QCOMPARE(fits->items.first().icon.first().image.convertToFormat(QImage::Format_ARGB32), small);

    // 1024 x 8 is 8192 pixels. The whole file is refused, not just the icon.
    QImage large(1024, 8, QImage::Format_ARGB32);
    large.fill(Qt::red);
    QVERIFY(!MacroExport::Decode(ExportFile("m", "1", {KeyItem("A", true, iconOf(large))})));

    // A BMP picture where a PNG belongs.
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "BMP");
    }
    QByteArray bmpIcon;
    {
        QDataStream out(&bmpIcon, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        // Built by hand like the named-file entry, but with BMP bytes where picture data is read.
        // The whole file is refused.
        out << QString("QPixmapIconEngine") << qint32(1) << qint32(1);
        out.writeRawData(bmp.constData(), bmp.size());
        out << QString() << QSize(16, 16) << quint32(0) << quint32(0);
    }
    QVERIFY(!MacroExport::Decode(ExportFile("m", "1", {KeyItem("A", true, bmpIcon)})));
}

VOGM_TEST_MAIN(TestMacroExport)
#include "tst_macroexport.moc"
