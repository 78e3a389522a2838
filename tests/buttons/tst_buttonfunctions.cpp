// Giving a row a function through the button page's real buttons, against
// the simulated mouse: the simple functions, media keys, key combinations and
// DPI lock; what the mouse stores, the row's caption, the page's lists and
// the lists' state afterwards; offline and without a selected row.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "keycombination.h"
#include "keyrecord.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "testsupport.h"

#include <QButtonGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <thread>

using namespace ButtonPageKit;
using namespace PanelFixture;

namespace {


// Row button, its marker and the device button it stands for.
struct Row {
    const char *button;
    const char *marker;
    int device;
};
// Row index 3 (StartPause) stands for device button 4 and row index 4 (TopMusic) for device button
// 3. Every other row index equals its device button, so the tests index kRows by row and the
// stored image by the row's device field.
constexpr Row kRows[] = {{"FireKey", "Number1", 0},    {"RightKey", "Number2", 1}, {"BackKey", "Number3", 2},
                         {"StartPause", "Number4", 4}, {"TopMusic", "Number5", 3}, {"BackMusic", "Number6", 5}};

// Serialises a key record with StoreKeyRecord into a QByteArray, so it can be compared byte for
// byte with what StoredKeyRecord reads back from the simulated mouse.
QByteArray BytesOf(const KeyRecord &record)
{
    const KeyRecordBytes bytes = StoreKeyRecord(record);
    // The record's bytes are reinterpreted as char and its size narrowed to int, as the QByteArray
    // constructor needs.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

}  // namespace

// A fresh page is built by init and deleted by cleanup for every test function and every data row.
// The private helpers read the names of the two stacks' current pages and the rows' scroll bar
// sheet, which the tests compare after each write.
class TestButtonFunctions : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writersStoreEntryAndCaption_data();
    void writersStoreEntryAndCaption();
    void offlineKeepsCaptionAndLists();
    void noRowSelectedWritesNothing();
    void mediaKeyOnRowFour();
    void everyMediaButtonSendsItsUsage_data();
    void everyMediaButtonSendsItsUsage();
    void mediaKeyByCode();
    void uncheckedClickChangesNothing();
    void combinationLeavesFunctionListOpen();
    void combinationOffline();
    void dpiLockFollowsTheModelsSensor();
    void receiverMouseTakesDpiUpAndAMediaKey();

private:
    // "page" is the closed function list and "page_2" the open one, as the tests switch them.
    QString FunctionPage() const { return Child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // "page_9" is the detail stack's page when no detail list is open; it holds the debounce
    // panel.
    QString DetailPage() const { return Child<QStackedWidget>("stackedWidget_2")->currentWidget()->objectName(); }
    // Every write that closes the lists is expected to leave this sheet at a 10px bar width.
    QString RowsScrollBarSheet() const
    {
        return Child<QScrollArea>("scrollArea_11")->verticalScrollBar()->styleSheet();
    }
    // Selects a row with its marker and opens the function list, as a row
    // selection does.
    void SelectRow(const Row &row);
    // Clicks the opener when it can be seen, otherwise shows the page directly, then fails the
    // test unless the detail stack shows that page.
    void OpenDetailList(const QString &opener, const QString &page);
    void Click(const QString &button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
};

void TestButtonFunctions::init()
{
    // The page has no parent, so cleanup owns it and deletes it.
    m_page = new Buttoninterface(nullptr);
    m_page->show();
    // Fails instead of hanging when the window never becomes exposed within the guard time.
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    OpenMouse();  // after the page: its worker points the current path at a placeholder
}

void TestButtonFunctions::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

void TestButtonFunctions::SelectRow(const Row &row)
{
    // A marker click is what checks the row, so the QVERIFY below fails if the marker stops
    // selecting it.
    Click(row.marker);
    QVERIFY(Button(row.button)->isChecked());
    // The function list is shown directly, as a row selection would show it.
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
}

void TestButtonFunctions::OpenDetailList(const QString &opener, const QString &page)
{
    if (Button(opener)->isVisible())
        Click(opener);
    else  // the lighting list opens only from a row that already has a lighting function
        Child<QStackedWidget>("stackedWidget_2")->setCurrentWidget(Child(page));
    // Both branches must end on the requested page; a visible opener that opens another list fails
    // here.
    QCOMPARE(DetailPage(), page);
}

void TestButtonFunctions::writersStoreEntryAndCaption_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opener");  // empty: a button of the function list
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("entry");

    // type and param1 are the first two bytes of the three-byte entry the mouse should hold; the
    // third byte is always 0 in these cases.
    struct Case {
        const char *button, *opener, *page;
        int type, param1;
    };
    const Case cases[] = {
        {"LeftKey_3", "", "", 1, 1},           {"RightKey_3", "", "", 1, 2},
        {"MidKey", "", "", 1, 4},              {"BackKey_2", "", "", 1, 8},
        {"ForWardKey", "", "", 1, 16},         {"DPI_2", "", "", 7, 0},
        {"DPI_3", "", "", 9, 0},               {"DPI_5", "", "", 0, 0},
        {"VolumeUp_8", "DPI_7", "page_7", 2, 1},
        {"VolumeUp_9", "DPI_7", "page_7", 2, 2}, {"VolumeUp_10", "DPI_7", "page_7", 2, 3},
        {"VolumeUp_2", "DPI_11", "page_4", 3, 1}, {"VolumeDown_2", "DPI_11", "page_4", 3, 2},
        {"VolumeUp_14", "DPI_13", "page_10", 11, 1}, {"VolumeDown_14", "DPI_13", "page_10", 11, 2},
        {"VolumeUp_4", "DPI_9", "page_6", 8, 0}, {"VolumeUp_5", "DPI_9", "page_6", 8, 1},
        {"VolumeUp_6", "DPI_9", "page_6", 8, 3}, {"VolumeUp_7", "DPI_9", "page_6", 8, 4},
    };
    // The first case goes to row 3, then rows 4, 5, 0, 1, 2, and the cycle repeats. With 19 cases,
    // each of the six rows gets at least three writers.
    int i = 0;
    for (const Case &c : cases) {
        const int row = (i++ + 3) % 6;  // every row, starting with the crossed rows 4 and 5
        // Each data row is named after its button, so a failure names the function that wrote the
        // wrong entry.
        QTest::newRow(c.button) << c.button << c.opener << c.page << row << Entry(c.type, c.param1, 0);
    }
}

void TestButtonFunctions::writersStoreEntryAndCaption()
{
    QFETCH(QString, button);
    QFETCH(QString, opener);
    QFETCH(QString, page);
    QFETCH(int, row);
    QFETCH(QByteArray, entry);
    // The row comes from the data, but the stored entry and the page's lists are checked at
    // r.device, which differs from the row for rows 3 and 4.
    const Row &r = kRows[row];
    for (int i = 0; i < 3; ++i)
        SeedByte(kKeys + 3 * r.device + i, 0xEE);  // so that every entry is a change
    SelectRow(r);
    Button("Player")->setChecked(true);  // a highlight left from an earlier choice
    if (!opener.isEmpty())
        OpenDetailList(opener, page);

    if (Button(button)->isHidden()) {
        // The profile switch is hidden; only a direct call reaches its writer.
        Button(button)->setChecked(true);
        // The slot name is built from the button name, for example "on_DPI_3_clicked".
        // invokeMethod returns false when no such slot exists, so a missing writer fails here.
        QVERIFY(QMetaObject::invokeMethod(m_page, qPrintable("on_" + button + "_clicked"), Q_ARG(bool, true)));
    } else {
        Click(button);
    }

    // The mouse must hold exactly the expected three bytes at the row's device button.
    QCOMPARE(StoredEntry(r.device), entry);
    // The row's caption must take the text of the function that was chosen.
    QCOMPARE(Button(r.button)->text(), Button(button)->text());
    // Checks the size first so the at() calls below cannot run past the end of the list.
    QVERIFY(m_page->Assignments().Types().size() > r.device);
    // The page's three lists must mirror the three stored bytes for that device button.
    QCOMPARE(m_page->Assignments().Types().at(r.device), int(entry[0]));
    QCOMPARE(m_page->Assignments().Params1().at(r.device), int(entry[1]));
    QCOMPARE(m_page->Assignments().Params2().at(r.device), int(entry[2]));
    // Every writer here closes both lists and restores the rows' scroll bar, whichever list it
    // came from.
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(RowsScrollBarSheet(), QString("QScrollBar {width:10px;}"));
    QVERIFY(Button(r.button)->isChecked());
    // A function of the function list clears the detail lists; a detail button stays highlighted.
    QCOMPARE(m_page->DetailGroup->checkedButton(), opener.isEmpty() ? nullptr : Button(button));
    // One write sends exactly one image to the mouse.
    QCOMPARE(ImagesSent(), 1);
}

void TestButtonFunctions::offlineKeepsCaptionAndLists()
{
    // After a reset, row 1 holds type 1 with parameter 2, which the checks after the failed write
    // expect unchanged.
    m_page->SlotFormResetButton();  // the factory functions
    SelectRow(kRows[1]);
    const QString caption = Button("RightKey")->text();
    UnplugMouse();
    // The spy is created after the unplug, so it counts only the signal raised by the failed
    // write.
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    Click("MidKey");

    // A write to an absent mouse changes neither the caption nor the page's lists, yet still
    // closes both lists.
    QCOMPARE(Button("RightKey")->text(), caption);
    QCOMPARE(m_page->Assignments().Types().at(1), 1);
    QCOMPARE(m_page->Assignments().Params1().at(1), 2);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(offline.count(), 1);
    // The offline signal carries 0 as its first argument, and no image is sent.
    QCOMPARE(offline.first().first().toInt(), 0);
    QCOMPARE(ImagesSent(), 0);

    // While the page fills itself the failure is silent.
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    // While g_ButtonRefreshing is 1 the failed write raises no second offline signal; the flag is
    // reset so later tests see it cleared.
    g_ButtonRefreshing = 1;
    Click("MidKey");
    g_ButtonRefreshing = 0;
    QCOMPARE(offline.count(), 1);
}

void TestButtonFunctions::noRowSelectedWritesNothing()
{
    // The function list is opened without checking any row, so the writers find no selected device
    // button.
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    OpenDetailList("DPI_12", "page_3");
    Button("VolumeDown_4")->setChecked(true);
    // A copy is taken so the lists can be compared after the click.
    const QVector<int> types = m_page->Assignments().Types();
    // Only calls made after this point are counted.
    HidSim::ClearCallLog();

    Click("LeftKey_3");

    // Without a selected row, no update goes to the mouse, yet the detail highlight is cleared and
    // both lists close.
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);
    QVERIFY(!Button("VolumeDown_4")->isChecked());
    QCOMPARE(m_page->DetailGroup->checkedButton(), nullptr);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(m_page->Assignments().Types(), types);

    // A media key from the detail list also sends nothing without a row, and still closes the
    // function list.
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    OpenDetailList("DPI_12", "page_3");
    Click("Mute");
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);
    QCOMPARE(FunctionPage(), QString("page"));
}

void TestButtonFunctions::mediaKeyOnRowFour()
{
    // Row index 3 stands for device button 4, so everything is read back at device 4.
    SelectRow(kRows[3]);
    OpenDetailList("DPI_12", "page_3");
    Click("Player");

    // A media key is stored as entry type 5 with zero parameters, plus a key record holding the
    // usage.
    QCOMPARE(StoredEntry(4), Entry(5, 0, 0));
    QCOMPARE(StoredKeyRecord(4), BytesOf(MediaKeyRecord(0x183)));
    QCOMPARE(Button("StartPause")->text(), Button("Player")->text());
    QCOMPARE(m_page->Assignments().Types().value(4), 5);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(RowsScrollBarSheet(), QString("QScrollBar {width:10px;}"));
    // The slots touch no other row and no function button.
    QCOMPARE(StoredKeyRecord(3), HidSim::FactoryImage(kMouse).mid(kKeySequences + kKeySequenceSize * 3,
                                                                   kKeySequenceSize));
}

void TestButtonFunctions::everyMediaButtonSendsItsUsage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("usage");
    // The media button names paired with the usage each should put into the key record; all 18
    // buttons of page_3 are listed.
    const QList<QPair<const char *, int>> keys{
        {"Player", 0x183},       {"StartPause_2", 0xCD},  {"BackMusic_2", 0xB5},    {"TopMusic_2", 0xB6},
        {"Mute", 0xB7},          {"VolumeUp", 0xE2},      {"VolumeDown", 0xE9},     {"VolumeDown_4", 0xEA},
        {"VolumeDown_5", 0x18A}, {"VolumeDown_6", 0x192}, {"VolumeDown_3", 0x194},  {"VolumeDown_8", 0x223},
        {"VolumeDown_9", 0x221}, {"VolumeDown_7", 0x225}, {"VolumeDown_10", 0x224}, {"VolumeDown_12", 0x226},
        {"VolumeDown_13", 0x227}, {"VolumeDown_11", 0x22A}};
    for (const auto &key : keys)
        QTest::newRow(key.first) << key.first << key.second;
}

void TestButtonFunctions::everyMediaButtonSendsItsUsage()
{
    QFETCH(QString, button);
    QFETCH(int, usage);
    // Row index 2 is device button 2, so the record is read at index 2.
    SelectRow(kRows[2]);
    OpenDetailList("DPI_12", "page_3");
    Button(button)->setChecked(false);  // a click on the checked button would uncheck it
    Click(button);
    // Each button writes its own usage into the record and type 5 into the entry, and its text
    // becomes the caption.
    QCOMPARE(StoredKeyRecord(2), BytesOf(MediaKeyRecord(usage)));
    QCOMPARE(StoredEntry(2), Entry(5, 0, 0));
    QCOMPARE(Button("BackKey")->text(), Button(button)->text());
}

void TestButtonFunctions::mediaKeyByCode()
{
    // The lists are opened without a selected row; WriteMediaKey takes its device button as an
    // argument, not from a selection.
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    OpenDetailList("DPI_12", "page_3");

    // The test expects the code 0x83 to produce the same record as the Player button's usage
    // 0x183.
    m_page->WriteMediaKey(1, 0x83);
    QCOMPARE(StoredKeyRecord(1), BytesOf(MediaKeyRecord(0x183)));
    QCOMPARE(Button("RightKey")->text(), Button("Player")->text());
    QCOMPARE(m_page->Assignments().Types().value(1), 5);
    QCOMPARE(ImagesSent(), 1);
    // It switches no list.
    QCOMPARE(FunctionPage(), QString("page_2"));
    QCOMPARE(DetailPage(), QString("page_3"));

    // None of these three calls sends an image, so the count stays at the single earlier write.
    m_page->WriteMediaKey(1, 0x183);  // the whole usage is no code
    m_page->WriteMediaKey(6, 0x83);   // no row stands for button 6
    m_page->WriteMediaKey(-1, 0xCD);
    QCOMPARE(ImagesSent(), 1);
}

void TestButtonFunctions::uncheckedClickChangesNothing()
{
    SelectRow(kRows[0]);
    OpenDetailList("DPI_12", "page_3");
    HidSim::ClearCallLog();
    // Each slot called with false, as for an unchecking click, makes no device call and leaves
    // both lists open.
    m_page->on_Player_clicked(false);
    m_page->on_VolumeUp_16_clicked(false);
    m_page->on_VolumeUp_9_clicked(false);
    m_page->on_LeftKey_3_clicked(false);
    QCOMPARE(int(HidSim::CallLog().size()), 0);
    QCOMPARE(FunctionPage(), QString("page_2"));
    QCOMPARE(DetailPage(), QString("page_3"));
}

void TestButtonFunctions::combinationLeavesFunctionListOpen()
{
    SelectRow(kRows[4]);
    OpenDetailList("DPI_12", "page_3");
    // A detail highlight is set so the check below can show that the combination write clears it.
    Button("Mute")->setChecked(true);

    // Device button 3 is the TopMusic row.
    m_page->WriteKeyCombination(3, "Ctrl+C");

    // The caption shows the combination's own text rather than a button's text.
    QCOMPARE(Button("TopMusic")->text(), QString("Ctrl+C"));
    QCOMPARE(StoredEntry(3), Entry(5, 0, 0));
    QCOMPARE(StoredKeyRecord(3), BytesOf(ComboTextToKeyRecord("Ctrl+C")));
    QCOMPARE(m_page->Assignments().Types().value(3), 5);
    // The function list stays open while the detail list closes to page_9.
    QCOMPARE(FunctionPage(), QString("page_2"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(RowsScrollBarSheet(), QString("QScrollBar {width:10px;}"));
    QCOMPARE(m_page->DetailGroup->checkedButton(), nullptr);

    // A default of more than three keys keeps and shows its first three.
    m_page->WriteKeyCombination(0, "Ctrl+Alt+Del+A");
    QCOMPARE(Button("FireKey")->text(), QString("Ctrl+Alt+Del"));
    QCOMPARE(StoredKeyRecord(0), BytesOf(ComboTextToKeyRecord("Ctrl+Alt+Del")));

    // Device button 6 has no row, so no image is sent; the count of 2 comes from the two writes
    // above.
    m_page->WriteKeyCombination(6, "A");
    QCOMPARE(ImagesSent(), 2);
}

void TestButtonFunctions::combinationOffline()
{
    SelectRow(kRows[4]);
    const QString caption = Button("TopMusic")->text();
    // The lists are copied before the unplug, to show that the failed write leaves them untouched.
    const QVector<int> types = m_page->Assignments().Types();
    UnplugMouse();
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    // The write fails: caption and lists stay as they were, the function list stays open, one
    // offline signal is raised and no image is sent.
    m_page->WriteKeyCombination(3, "Ctrl+C");

    QCOMPARE(Button("TopMusic")->text(), caption);
    QCOMPARE(m_page->Assignments().Types(), types);
    QCOMPARE(FunctionPage(), QString("page_2"));
    QCOMPARE(offline.count(), 1);
    QCOMPARE(ImagesSent(), 0);
}

void TestButtonFunctions::dpiLockFollowsTheModelsSensor()
{
    // The 4 kHz receiver's mouse is model 2, whose sensor "driver_sensor.h"
    // does not describe; a fill from its image takes the model's sensor.
    m_page->SensorName = "3950";  // the other model's sensor, from before the mouse was read
    // The receiver mouse is opened after the stale sensor name is set, so the fill below must
    // replace that name.
    OpenReceiverMouse();
    // The current device is saved and restored at the end, because DriveIndex is changed for this
    // test.
    const DeviceAllInfo before = g_CurrentDevice.Get();
    g_CurrentDevice.Update([](DeviceAllInfo &d) { d.DriveIndex = 1; });
    const FlashDataMap image = ReadImage();
    // The fill signal is emitted from a separate thread. The test waits until g_ButtonFilled
    // becomes 1 before joining that thread and reading the sensor name.
    std::thread fill([image] { PostMsg::GetInstance()->EmitUpDataLightUIButton(image); });
    QVERIFY(TestSupport::WaitFor([] { return g_ButtonFilled == 1; }));
    fill.join();
    QCOMPARE(m_page->SensorName.Get(), QString("3395"));

    for (int i = 0; i < 3; ++i)
        SeedByte(kKeys + 3 * 4 + i, 0xEE);
    SelectRow(kRows[3]);
    OpenDetailList("DPI_4", "page_8");
    // Without definitions for sensor 3395, VolumeUp_16 writes entry type 10 with parameter 7, and
    // the caption is the opener's text plus "-400".
    Click("VolumeUp_16");
    QCOMPARE(StoredEntry(4), Entry(10, 7, 0));
    QCOMPARE(Button("StartPause")->text(), Button("DPI_4")->text() + "-400");
    QCOMPARE(m_page->Assignments().Types().value(4), 10);
    QCOMPARE(m_page->Assignments().Params1().value(4), 7);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(RowsScrollBarSheet(), QString("QScrollBar {width:10px;}"));

    // With definitions for this sensor the defined code goes to the mouse.
    m_page->DefineNames = {"SENSOR_3950_DPI_500", "SENSOR_3395_DPI_500"};
    m_page->DefineValues = {9, 0x30};
    SelectRow(kRows[3]);
    OpenDetailList("DPI_4", "page_8");
    Click("VolumeUp_15");
    // The stored parameter is the 3395 definition's 0x30, not the 3950 value 9.
    QCOMPARE(StoredEntry(4), Entry(10, 0x30, 0));
    QCOMPARE(Button("StartPause")->text(), Button("DPI_4")->text() + "-500");

    // The saved device is restored so DriveIndex 1 does not carry into later tests.
    g_CurrentDevice.Set(before);
}

void TestButtonFunctions::receiverMouseTakesDpiUpAndAMediaKey()
{
    // The writes travel through the receiver to its mouse.
    OpenReceiverMouse();
    SelectRow(kRows[1]);
    OpenDetailList("DPI_7", "page_7");
    Click("VolumeUp_9");
    // The entry (2, 2, 0) matches the VolumeUp_9 case of writersStoreEntryAndCaption, here sent
    // through the receiver.
    QCOMPARE(StoredEntry(1), Entry(2, 2, 0));
    QCOMPARE(Button("RightKey")->text(), QString("DPI+"));

    SelectRow(kRows[2]);
    OpenDetailList("DPI_12", "page_3");
    // Takes a named shot of the page with both lists open; the test fails if the shot fails.
    QVERIFY(Shoot(m_page, "buttons-open-lists"));
    Click("VolumeDown");
    QCOMPARE(StoredEntry(2), Entry(5, 0, 0));
    QCOMPARE(StoredKeyRecord(2), BytesOf(MediaKeyRecord(0xE9)));
    QCOMPARE(Button("BackKey")->text(), Button("VolumeDown")->text());
    QVERIFY(Shoot(m_page, "buttons-after-writes"));
}

VOGM_TEST_MAIN(TestButtonFunctions)
#include "tst_buttonfunctions.moc"
