// Giving a row a macro on the button page, against the simulated mouse: the
// macro list over the macro library, what a chosen macro writes, the record
// built from a macro file, and how the rows follow the macro editor's
// deletions and new names and the library's sends of a save.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "keycombination.h"
#include "keyrecord.h"
#include "macrochoice.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macroagreement.h"
#include "macrofoldernotice.h"
#include "macropanel.h"
#include "mousenotices.h"
#include "noticedialog.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "testsupport.h"
#include "waits.h"
#include "worldfixtures.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>
#include <QtTest>
#include <cstring>

using namespace ButtonPageKit;
using namespace PanelFixture;

namespace {

const QString kPrefix = QStringLiteral("Macro-");
const QByteArray kMacroM = "254\n0x04 1 0\n10ms\n0x04 1 1\n";

QString MacroFolder()
{
    return MacroFile::Folder();
}

void PutMacroFile(const QString &fileName, const QByteArray &content)
{
    QFile file(MacroFolder() + "/" + fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A click of A with `delay` ms between press and release.
MacroItems AClick(int delay)
{
    return {MacroItem::Key("A", true), MacroItem::Delay(delay), MacroItem::Key("A", false)};
}

QByteArray ReadMacroFile(const QString &name)
{
    QFile file(MacroFolder() + "/" + name + ".ini");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of `keys` presses of A with 5 ms between each two.
QByteArray KeyPresses(int keys)
{
    QByteArray content = "254\n";
    for (int i = 0; i < keys; ++i) {
        if (i > 0)
            content += "5ms\n";
        content += "0x04 1 0\n";
    }
    return content;
}

// The 592 bytes from their leading part given as hexadecimal text, zeros after it.
QByteArray RecordBytes(const QByteArray &leadingHex)
{
    QByteArray bytes = QByteArray::fromHex(leadingHex);
    bytes.append(QByteArray(kMacroRecordSize - bytes.size(), '\0'));
    return bytes;
}

QByteArray BytesOf(const KeyRecord &record)
{
    const KeyRecordBytes bytes = StoreKeyRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// The record of macro M as the mouse keeps it: A pressed, 10 ms, A released.
const QByteArray kRecordM = RecordBytes("014d" + QByteArray(29 * 2, '0') + "02" + "000104000a000000" + "0101040000000000");

void SeedBytes(int offset, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        SeedByte(offset + i, uint8_t(bytes.at(i)));
}

// Device button `device` plays the macro of `record` with loop code `loop`.
void SeedMacroRow(int device, const QByteArray &record, int loop = 254)
{
    SeedBytes(kKeys + 3 * device, QByteArray(1, char(6)) + char(device) + char(loop));
    SeedBytes(kMacros + kMacroRecordSize * device, record);
}

// The record of a macro named `name` (no events).
QByteArray NamedRecord(const QByteArray &name)
{
    return RecordBytes(QByteArray(1, char(name.size())).toHex() + name.toHex());
}

}  // namespace

class TestMacroAssignment : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listFollowsTheFolder();
    void oneHighlightAcrossMacrosAndFunctions();
    void longNameIsCutWithItsTip();
    void macroOpenerShowsListOrNotice();
    void macroOpenerTellsOfALinkedFolder();
    void choosingAMacroWritesEntryAndRecord_data();
    void choosingAMacroWritesEntryAndRecord();
    void recordFromFile_data();
    void recordFromFile();
    void tooManyEventsAreRefused();
    void nothingWrittenWhileWritesNotAllowed();
    void deleteRestoresTheModelsDefaults();
    void deleteRestoresACombinationDefault();
    void renameKeepsCountEventsAndEntry();
    void loopModeSaveRewritesTheEntry();
    void eventSaveIsSentAfterTheWait();

private:
    QString FunctionPage() const { return Child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    QString DetailPage() const { return Child<QStackedWidget>("stackedWidget_2")->currentWidget()->objectName(); }
    void BuildPage();
    // Selects the row with its marker and opens the macro list, as a user does.
    void OpenMacroList(const QString &marker);
    // The page shows the image, as after a read of the mouse.
    // The page fills from the mouse's dump, and the library looks at the
    // profile shown, as it does once the read that brings the dump is over.
    void ShowImage()
    {
        m_page->SlotUpDataButtonUIButton(ReadImage());
        MacroLibrary::Instance()->SendToShownProfile();
    }
    // Clicks macro `name` on the macro list; false when the list has none.
    bool ChooseMacro(const QString &name) const;
    // The names the macro list shows, once it has shown.
    QStringList MacroNames() const { return m_page->MacroPanel->Names()->Names(); }
    QPoint NoticePlace() const;
};

void TestMacroAssignment::initTestCase()
{
    // The record keeps names in the local 8-bit encoding.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestMacroAssignment::init()
{
    // Each case starts with what a new start knows: the library of the last
    // case remembers what was agreed and deleted in it.
    delete MacroLibrary::Instance();
    QFile::remove(MacroAgreement::FilePath());
    QDir(MacroFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFolder()));
    BuildPage();
}

void TestMacroAssignment::cleanup()
{
    delete m_page;
    m_page = nullptr;
    if (QFileInfo(MacroFolder()).isSymLink())
        QFile::remove(MacroFolder());
    g_CurrentDevice.Set(DeviceAllInfo());
}

void TestMacroAssignment::BuildPage()
{
    delete m_page;
    m_page = new Buttoninterface(nullptr);
    m_page->MacroPrefix = kPrefix;
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    OpenMouse();  // after the page: its worker points the current path at a placeholder
}

void TestMacroAssignment::OpenMacroList(const QString &marker)
{
    QTest::mouseClick(Button(marker), Qt::LeftButton);
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    QTest::mouseClick(Button("DPI_10"), Qt::LeftButton);
    QCOMPARE(DetailPage(), QString("page_5"));
}

bool TestMacroAssignment::ChooseMacro(const QString &name) const
{
    return TestSupport::ClickMacroChoice(m_page->MacroPanel, name);
}

QPoint TestMacroAssignment::NoticePlace() const
{
    return NoticePosition(QRect(m_page->mapToGlobal(QPoint(0, 0)), m_page->size()), QSize(300, 140), -50, -70);
}

void TestMacroAssignment::listFollowsTheFolder()
{
    // The listing rules themselves are the model's (tst_macronames).
    for (const char *file : {"b.ini", "A.ini", "c.xml", "d.xml.ini"})
        PutMacroFile(file, "254\n");
    BuildPage();
    MacroPanel *list = m_page->MacroPanel;
    OpenMacroList("Number1");
    QCOMPARE(MacroNames(), (QStringList{"A", "b", "d.xml"}));
    QCOMPARE(list->font().family(), QString::fromUtf8("微软雅黑"));
    QCOMPARE(list->font().pointSize(), 9);
    QVERIFY(list->styleSheet().contains(m_page->PictureDir + "CMenuTitle.png"));
    QVERIFY(list->styleSheet().contains(m_page->PictureDir + "CMenuTitleChecked.png"));
    // The macros join no button group: the list is one widget, whatever the folder holds.
    QCOMPARE(m_page->DetailGroup->buttons().size(), 41);

    QVERIFY(ChooseMacro("A"));
    PostMsg::GetInstance()->EmitAddMacroButton();
    QCOMPARE(MacroNames(), (QStringList{"A", "b"}));
    QCOMPARE(list->ChosenMacro(), QString());
}

void TestMacroAssignment::oneHighlightAcrossMacrosAndFunctions()
{
    PutMacroFile("M.ini", kMacroM);
    PostMsg::GetInstance()->EmitAddMacroButton();
    OpenMacroList("Number5");
    QVERIFY(ChooseMacro("M"));
    QCOMPARE(m_page->MacroPanel->ChosenMacro(), QString("M"));
    QVERIFY(!m_page->DetailGroup->checkedButton());

    // A function chosen clears the macro's highlight ...
    auto *details = Child<QStackedWidget>("stackedWidget_2");
    details->setCurrentWidget(Child("page_8"));
    QTest::mouseClick(Button("VolumeUp_11"), Qt::LeftButton);
    QCOMPARE(m_page->DetailGroup->checkedButton(), Button("VolumeUp_11"));
    QCOMPARE(m_page->MacroPanel->ChosenMacro(), QString());

    // A right click chooses nothing; a left one clears the function's highlight.
    OpenMacroList("Number5");
    MacroPanel *list = m_page->MacroPanel;
    QAbstractButton *const highlighted = m_page->DetailGroup->checkedButton();
    const QPoint onM = list->visualRect(list->IndexOf("M")).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, onM);
    QCOMPARE(list->ChosenMacro(), QString());
    QCOMPARE(m_page->DetailGroup->checkedButton(), highlighted);
    QCOMPARE(DetailPage(), QString("page_5"));
    QVERIFY(ChooseMacro("M"));
    QVERIFY(!m_page->DetailGroup->checkedButton());
    QCOMPARE(m_page->MacroPanel->ChosenMacro(), QString("M"));
}

void TestMacroAssignment::longNameIsCutWithItsTip()
{
    const QString name = "Macro_with_a_thirty_char_name!";
    QCOMPARE(name.size(), 30);
    PutMacroFile(name + ".ini", kMacroM);
    PutMacroFile("M.ini", kMacroM);
    PostMsg::GetInstance()->EmitAddMacroButton();
    OpenMacroList("Number5");
    MacroPanel *list = m_page->MacroPanel;
    const QRect row = list->visualRect(list->IndexOf(name));
    QCOMPARE(list->textElideMode(), Qt::ElideRight);
    QVERIFY(QFontMetrics(list->font()).horizontalAdvance(name) > row.width());

    QHelpEvent hover(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list->viewport(), &hover);
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), name, TestSupport::kHangGuardMs);
    QWidget *tip = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        tip = window->inherits("QTipLabel") && window->isVisible() ? window : tip;
    QVERIFY(tip);
    const QImage shot = TestSupport::WithPopup(m_page, tip);
    QToolTip::hideText();
    QVERIFY(TestSupport::SaveShot(shot, "macro-list-long-name.png"));
}

void TestMacroAssignment::macroOpenerShowsListOrNotice()
{
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    WatchModals();
    QTest::mouseClick(Button("DPI_10"), Qt::LeftButton);
    QList<SeenModal> seen = StopWatching();
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, QString("MakeMacro"));
    QCOMPARE(seen.first().pos, NoticePlace());

    PutMacroFile("M.ini", kMacroM);
    PostMsg::GetInstance()->EmitAddMacroButton();
    WatchModals();
    QTest::mouseClick(Button("DPI_10"), Qt::LeftButton);
    QVERIFY(StopWatching().isEmpty());
    QCOMPARE(DetailPage(), QString("page_5"));
}

// The macro folder is a link to a folder of the user's that holds a macro:
// the opener names the link and lists nothing from behind it.
void TestMacroAssignment::macroOpenerTellsOfALinkedFolder()
{
    QTemporaryDir user;
    QVERIFY(QDir().mkpath(user.filePath("macros")));
    QFile theirs(user.filePath("macros/M.ini"));
    QVERIFY(theirs.open(QIODevice::WriteOnly) && theirs.write(kMacroM) == kMacroM.size());
    theirs.close();
    QVERIFY(QDir(MacroFolder()).removeRecursively());
    QVERIFY(QFile::link(user.filePath("macros"), MacroFolder()));
    PostMsg::GetInstance()->EmitAddMacroButton();

    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    WatchModals();
    QTest::mouseClick(Button("DPI_10"), Qt::LeftButton);
    const QList<SeenModal> seen = StopWatching();

    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, QString("UpDateWarning"));
    QCOMPARE(seen.first().text, MacroFolderNotice::Text(MacroFolder()));
    QVERIFY(seen.first().text.contains(MouseNotices::PathText(MacroFolder())));
    QVERIFY(m_page->MacroPanel->IsEmpty());
}

void TestMacroAssignment::choosingAMacroWritesEntryAndRecord_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("listed");  // the loop code the model keeps: the entry's byte, as the mouse holds it
    QTest::newRow("repeat mode") << kMacroM << Entry(6, 3, 254) << 254;
    QTest::newRow("loop code above a byte") << QByteArray("300" + kMacroM.mid(3)) << Entry(6, 3, 0x2C) << 0x2C;
}

void TestMacroAssignment::choosingAMacroWritesEntryAndRecord()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, entry);
    QFETCH(int, listed);
    PutMacroFile("M.ini", content);
    PostMsg::GetInstance()->EmitAddMacroButton();
    OpenMacroList("Number5");  // row TopMusic, device button 3
    QVERIFY(Shoot(m_page, "macro-list"));

    QVERIFY(ChooseMacro("M"));

    QCOMPARE(StoredEntry(3), entry);
    QCOMPARE(StoredMacro(3), kRecordM);
    QCOMPARE(Button("TopMusic")->text(), kPrefix + "M");
    QCOMPARE(m_page->Assignments().Types().value(3), 6);
    QCOMPARE(m_page->Assignments().Params1().value(3), 3);
    QCOMPARE(m_page->Assignments().Params2().value(3), listed);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(m_page->MacroPanel->ChosenMacro(), QString("M"));
    QCOMPARE(ImagesSent(), 1);
    QVERIFY(Shoot(m_page, "macro-assigned"));
}

void TestMacroAssignment::recordFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("built");
    QTest::addColumn<QByteArray>("leading");  // the record's first bytes, as hexadecimal text

    const QByteArray nameM = "014d" + QByteArray(29 * 2, '0');
    QTest::newRow("no final line end") << kMacroM.chopped(1) << "M" << true << kRecordM.left(48).toHex();
    QTest::newRow("CR LF lines") << QByteArray(kMacroM).replace("\n", "\r\n") << "M" << true
                                 << kRecordM.left(48).toHex();
    QTest::newRow("delay not a number") << QByteArray("254\n0x04 1 0\nabc\n0x05 1 1\n") << "M" << true
                                        << nameM + "02" + "0001040000000000" + "0101050000000000";
    QTest::newRow("action neither 0 nor 1 dropped") << QByteArray("254\n0x04 1 1\n0x05 1 7\n") << "M" << true
                                                    << nameM + "01" + "0101040000000000";
    QTest::newRow("modifier and unknown code") << QByteArray("254\n0x01 0 0\n7ms\n0x99 1 1\nx y\n") << "M" << true
                                               << nameM + "02" + "0000010007000000" + "0101000000000000";
    QTest::newRow("only the loop code") << QByteArray("254\n") << "M" << true << nameM + "00";
    QTest::newRow("empty file") << QByteArray() << "M" << true << nameM + "00";
    QTest::newRow("70 events") << KeyPresses(70) << "M" << true << nameM + "46" + "0001040005000000";
    QTest::newRow("71 events") << KeyPresses(71) << "M" << false << QByteArray();
    QTest::newRow("70 keys, 70 delays") << QByteArray(KeyPresses(70) + "5ms\n") << "M" << false << QByteArray();
    const QString ascii = QString(40, QLatin1Char('n'));
    QTest::newRow("40-byte name") << QByteArray("254\n") << ascii << true
                                  << "1e" + QByteArray(30, 'n').toHex() + "00";
    const QString cjk = QString::fromUtf8("宏");
    QTest::newRow("11 CJK characters") << QByteArray("254\n") << cjk.repeated(11) << true
                                       << "1e" + cjk.repeated(10).toUtf8().toHex() + "00";
}

void TestMacroAssignment::recordFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(bool, built);
    QFETCH(QByteArray, leading);
    PutMacroFile("file.ini", content);
    MacroRecord record;
    std::memset(&record, 0xAB, sizeof record);

    const MacroFile::LoadResult result = MacroFile::BuildRecord(MacroFolder() + "/file.ini", name, &record);
    QCOMPARE(result == MacroFile::LoadResult::Loaded, built);

    const MacroRecordBytes bytes = StoreRecord(record);
    const QByteArray stored(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    if (!built) {
        QCOMPARE(stored, QByteArray(kMacroRecordSize, char(0xAB)));  // left as it was
        return;
    }
    const QByteArray expected = QByteArray::fromHex(leading);
    QCOMPARE(stored.left(expected.size()), expected);
}

void TestMacroAssignment::tooManyEventsAreRefused()
{
    PutMacroFile("Long.ini", KeyPresses(71));
    PostMsg::GetInstance()->EmitAddMacroButton();
    OpenMacroList("Number1");
    const QString caption = Button("FireKey")->text();
    const QVector<int> types = m_page->Assignments().Types();

    WatchModals();
    QVERIFY(ChooseMacro("Long"));
    const QList<SeenModal> seen = StopWatching();

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, QString("KeyNumberLimit"));
    QCOMPARE(seen.first().pos, NoticePlace());
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(Button("FireKey")->text(), caption);
    QCOMPARE(m_page->Assignments().Types(), types);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
}

void TestMacroAssignment::nothingWrittenWhileWritesNotAllowed()
{
    PutMacroFile("M.ini", kMacroM);
    PostMsg::GetInstance()->EmitAddMacroButton();
    OpenMacroList("Number5");
    const QString caption = Button("TopMusic")->text();
    g_WritesAllowed = 0;
    HidSim::ClearCallLog();

    QVERIFY(ChooseMacro("M"));

    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);
    QCOMPARE(Button("TopMusic")->text(), caption);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
}

// The macro page deletes the macro: the library gives every row holding it
// its default in one write; the page only shows what the buttons hold.
void TestMacroAssignment::deleteRestoresTheModelsDefaults()
{
    // The receiver mouse's model keeps play/pause as button 5's default.
    PutMacroFile("M.ini", kMacroM);
    OpenReceiverMouse();
    g_CurrentDevice.Update([&](DeviceAllInfo &d) { d.DriveIndex = 1; });
    SeedMacroRow(0, kRecordM);
    SeedMacroRow(5, kRecordM);
    SeedMacroRow(1, NamedRecord("MM"));
    SeedBytes(kKeySequences, QByteArray(kKeySequenceSize, char(0x5A)));
    ShowImage();
    QCOMPARE(Button("FireKey")->text(), kPrefix + "M");
    Button("RightKey")->setChecked(true);
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    HidSim::ClearCallLog();

    QVERIFY(MacroLibrary::Instance()->Remove("M"));
    PostMsg::GetInstance()->EmitDeleteMacroButton(kPrefix + "M");

    QCOMPARE(StoredEntry(0), Entry(1, 1, 0));
    QCOMPARE(StoredKeyRecord(0), QByteArray(kKeySequenceSize, '\0'));
    QCOMPARE(Button("FireKey")->text(), Button("LeftKey_3")->text());
    QCOMPARE(StoredEntry(5), Entry(5, 0, 0));
    QCOMPARE(StoredKeyRecord(5), BytesOf(MediaKeyRecord(0xCD)));
    QCOMPARE(Button("BackMusic")->text(), Button("StartPause_2")->text());
    QCOMPARE(Button("RightKey")->text(), kPrefix + "MM");
    QCOMPARE(m_page->Assignments().Types().value(0), 1);
    QCOMPARE(m_page->Assignments().Types().value(5), 5);
    QCOMPARE(m_page->RowGroup->checkedButton(), nullptr);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 1);

    // No row shows the macro: nothing is sent.
    PutMacroFile("none.ini", kMacroM);
    HidSim::ClearCallLog();
    QVERIFY(MacroLibrary::Instance()->Remove("none"));
    PostMsg::GetInstance()->EmitDeleteMacroButton(kPrefix + "none");
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);
}

void TestMacroAssignment::deleteRestoresACombinationDefault()
{
    Fixtures::ConfigVariant config({{"Drive2/KeyParam1", "0x05,0x00,0x00,Ctrl+C"}});
    PutMacroFile("M.ini", kMacroM);
    OpenReceiverMouse();
    g_CurrentDevice.Update([&](DeviceAllInfo &d) { d.DriveIndex = 1; });
    SeedMacroRow(0, kRecordM);
    ShowImage();

    QVERIFY(MacroLibrary::Instance()->Remove("M"));
    PostMsg::GetInstance()->EmitDeleteMacroButton(kPrefix + "M");

    QCOMPARE(StoredEntry(0), Entry(5, 0, 0));
    QCOMPARE(StoredKeyRecord(0), BytesOf(ComboTextToKeyRecord("Ctrl+C")));
    QCOMPARE(Button("FireKey")->text(), QString("Ctrl+C"));
    QCOMPARE(FunctionPage(), QString("page"));
}

// The macro page renames the macro: the library renames every copy of it
// that last agreed with the file, in one write, and each keeps its own count,
// events and entry; the rows follow. A copy of that name which never agreed
// with the file (its own loop mode) is another macro: it is left as it is.
void TestMacroAssignment::renameKeepsCountEventsAndEntry()
{
    PutMacroFile("M.ini", kMacroM);
    SeedMacroRow(0, kRecordM);
    SeedMacroRow(3, kRecordM, 255);
    SeedMacroRow(4, NamedRecord("MX"));
    ShowImage();
    const QString otherCaption = Button("RightKey")->text();  // a function, not the macro
    const QVector<int> types = m_page->Assignments().Types();
    HidSim::ClearCallLog();

    QVERIFY(MacroLibrary::Instance()->Rename("M", "NN"));
    PostMsg::GetInstance()->EmitMacroRename("M", "NN");

    const QByteArray renamed = RecordBytes("024e4e" + QByteArray(28 * 2, '0') + kRecordM.mid(31, 17).toHex());
    QCOMPARE(Button("FireKey")->text(), kPrefix + "NN");
    QCOMPARE(Button("TopMusic")->text(), kPrefix + "M");
    QCOMPARE(Button("StartPause")->text(), kPrefix + "MX");
    QCOMPARE(Button("RightKey")->text(), otherCaption);
    QCOMPARE(StoredMacro(0), renamed);
    QCOMPARE(StoredMacro(3), kRecordM);
    // Each button's own loop code.
    QCOMPARE(StoredEntry(0), Entry(6, 0, 254));
    QCOMPARE(StoredEntry(3), Entry(6, 3, 255));
    QCOMPARE(ReadMacroFile("NN"), kMacroM);
    QCOMPARE(m_page->Assignments().Types(), types);
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 1);

    // A new name longer than the record's field is cut to its 30 bytes, and
    // the row shows the name its button holds.
    const QString longName(40, QLatin1Char('L'));
    QVERIFY(MacroLibrary::Instance()->Rename("NN", longName));
    PostMsg::GetInstance()->EmitMacroRename("NN", longName);
    QCOMPARE(Button("FireKey")->text(), kPrefix + longName.left(30));
    QCOMPARE(StoredMacro(0).left(32), QByteArray::fromHex("1e" + QByteArray(30, 'L').toHex() + "02"));
}

// A Save of the loop mode alone rewrites the entry of the rows holding the
// macro at once, with its record as it is.
void TestMacroAssignment::loopModeSaveRewritesTheEntry()
{
    PutMacroFile("M.ini", kMacroM);
    SeedMacroRow(3, kRecordM);
    ShowImage();
    QCOMPARE(Button("TopMusic")->text(), kPrefix + "M");
    MacroLibrary *library = MacroLibrary::Instance();
    QSignalSpy saved(library, &MacroLibrary::Saved);

    library->Save("M", AClick(10), 254);  // neither events nor loop mode changed
    QVERIFY(TestSupport::WaitFor([&] { return saved.count() == 1; }));
    QVERIFY(saved.last().at(1).value<SaveResult>().rows.isEmpty());
    QCOMPARE(ImagesSent(), 0);

    UnplugMouse();
    library->Save("M", AClick(10), 253);
    QVERIFY(TestSupport::WaitFor([&] { return saved.count() == 2; }));
    QCOMPARE(ImagesSent(), 0);
    QCOMPARE(StoredEntry(3), Entry(6, 3, 254));

    // The mouse is back as its factory left it; it is given M again, which
    // the file holds too (the page shows the mouse's functions again).
    OpenMouse();
    SeedMacroRow(3, kRecordM);
    PutMacroFile("M.ini", kMacroM);
    ShowImage();
    library->Save("M", AClick(10), 253);
    QVERIFY(TestSupport::WaitFor([&] { return saved.count() == 3; }));
    QCOMPARE(StoredEntry(3), Entry(6, 3, 0xFD));
    QCOMPARE(StoredMacro(3), kRecordM);
    QCOMPARE(ImagesSent(), 1);
}

// The saved file reaches every row that holds the macro once the wait is over.
void TestMacroAssignment::eventSaveIsSentAfterTheWait()
{
    SeedMacroRow(2, kRecordM);
    SeedMacroRow(5, kRecordM);
    SeedMacroRow(0, NamedRecord("N"));
    ShowImage();  // the fill writes M's file from the mouse; then it is saved anew
    QStringList order;
    QObject receiver;
    connect(MacroLibrary::Instance(), &MacroLibrary::Saved, &receiver, [&order](QString name, SaveResult result) {
        for (const SaveResult::Row &row : result.rows)
            order << QStringLiteral("%1 %2").arg(name).arg(row.button);
    });
    QMetaObject::invokeMethod(&receiver, [&order] { order << "posted"; }, Qt::QueuedConnection);
    // Half of the (shortened) wait: the sends come after it.
    QTimer::singleShot(Waits::Scaled(MacroLibrary::kSaveSendWaitMs) / 2, &receiver, [&order] { order << "half"; });

    MacroLibrary::Instance()->Save("M", AClick(30), 254);

    QVERIFY(TestSupport::WaitFor([&] { return order.size() == 4; }));
    QCOMPARE(order, (QStringList{"posted", "half", "M 2", "M 5"}));
    QCOMPARE(ImagesSent(), 1);  // both rows in one write
    const QByteArray record = kRecordM.left(36) + char(30) + kRecordM.mid(37);
    QCOMPARE(StoredMacro(2), record);
    QCOMPARE(StoredMacro(5), record);
    QCOMPARE(StoredMacro(0), NamedRecord("N"));
    QCOMPARE(ReadMacroFile("M"), QByteArray("254\n0x04 1 0\n30ms\n0x04 1 1\n"));
}

VOGM_TEST_MAIN(TestMacroAssignment)
#include "tst_macroassignment.moc"
