// Picking a row on the shown button page: the lists open at the row's
// function, checked and scrolled into view; the last left-button row refuses.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb_control.h"
#include "keyrecord.h"
#include "macrofile.h"
#include "macropanel.h"
#include "noticedialog.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "testsupport.h"
#include "worldfixtures.h"

#include <QButtonGroup>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>
#include <cstring>
#include <thread>

using namespace ButtonPageKit;
using namespace PanelFixture;

namespace {

// Set as the page's MacroPrefix in BuildPage, before the mouse is opened, so every new page starts
// with the same prefix.
const QString kPrefix = QStringLiteral("Macro-");
// The six row buttons, in row order. rowOpensAtItsFunction clicks kRowButtons[row] and writes its
// entry at Buttoninterface::kRowDeviceButtons[row], so both tables are read with the same row
// index, 0 to 5.
const char *const kRowButtons[] = {"FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic"};
// Where a test moves the DPI-lock list and the macro list before a click.
constexpr int kMovedAway = 30;

// Overwrites the button's whole key entry. Each value is narrowed to a byte, and param2 is 0
// unless given; the macro tests pass 254 there.
void SetEntry(FlashDataMap &image, int button, int type, int param1, int param2 = 0)
{
    image.Keys[button] = KeyEntry{uint8_t(type), uint8_t(param1), uint8_t(param2)};
}

// A key record whose first event is a press of `code` of `kind`.
void SetFirstEvent(FlashDataMap &image, int button, int kind, int code)
{
    // Two events that share kind, code and delay and differ only in their first field. Count is
    // set to 2 so that both are stored.
    KeyRecord record = EmptyKeyRecord();
    record.Count = 2;
    record.Events[0] = MacroEvent{0, uint8_t(kind), uint16_t(code), kKeyEventDelayMs};
    record.Events[1] = MacroEvent{1, uint8_t(kind), uint16_t(code), kKeyEventDelayMs};
    // The stored bytes are copied over the start of the button's sequence slot, so the stored
    // record must fit in that slot; the rest of the slot keeps the image's bytes.
    const KeyRecordBytes bytes = StoreKeyRecord(record);
    std::memcpy(image.KeySequences[button], bytes.data(), bytes.size());
}

void SetMacroName(FlashDataMap &image, int button, const QByteArray &name)
{
    // The slot is cleared first, so a shorter name leaves no bytes of an older one. For "M" it
    // holds a length byte of 1, then 'M', then zeros. The name must fit in kMacroRecordSize - 1
    // bytes, and its length is narrowed to a byte.
    std::memset(image.Macros[button], 0, kMacroRecordSize);
    image.Macros[button][0] = uint8_t(name.size());
    std::memcpy(image.Macros[button] + 1, name.constData(), size_t(name.size()));
}

}  // namespace

// Each test runs on a freshly built, shown page with the mouse opened, edits a copy of the factory
// image, fills the page with it as the device thread would, and then clicks a row.
class TestRowSelection : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowOpensAtItsFunction_data();
    void rowOpensAtItsFunction();
    void lastLeftButtonRowRefuses();
    void macroRowFindsItsButtonByCaption();
    void rowWithoutAnEntryOpensNothing();
    void mediaFromTheCachedImage();
    void openedListHasTheThemeLook_data();
    void openedListHasTheThemeLook();

private:
    // The stacked widgets are compared by the object name of the current page: "page" and "page_9"
    // are the closed lists, and "page_2" is the open function list.
    QString FunctionPage() const { return Child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    QString DetailPage() const { return Child<QStackedWidget>("stackedWidget_2")->currentWidget()->objectName(); }
    QScrollBar *Bar(const QString &area) const { return Child<QScrollArea>(area)->verticalScrollBar(); }
    // A position as the bar can take it: bars stop at their maximum.
    int Reachable(const QString &area, int position) const { return qMin(position, Bar(area)->maximum()); }
    // The list of `area` stands within an item of `position`, with no item
    // cut at the top edge where it is seen and its checked items in view.
    void ExpectWholeItemsNear(const QString &area, int position) const;
    // Called by init, and again by tests that write macro files first, so that the new page lists
    // those files.
    void BuildPage();
    // Fails unless the fill is counted exactly once.
    void FillFromMouse(const FlashDataMap &image);
    // The closed lists with nothing checked, as before a first selection.
    void CloseAndUncheck();
    // Function group first, then detail group, so the names read category before function, as the
    // data rows expect.
    QStringList CheckedFunctions() const;
    void Click(const QString &button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
    // Each item of the detail list shown, as drawn, with whether it is checked.
    QList<QPair<QImage, bool>> DrawnItems() const;

    // The stored image as it stands after OpenMouse. Tests edit copies of it, never this member.
    FlashDataMap m_factory{};
};

// Positions are taken in content coordinates: the top edge seen is the scroll value plus the top
// of the viewport's visible region. For example, with a pitch of 15, position 30 and a bar maximum
// of 200, the bar must stand between 16 and 44.
void TestRowSelection::ExpectWholeItemsNear(const QString &name, int position) const
{
    const auto *area = Child<QScrollArea>(name);
    const QRect seen = area->viewport()->visibleRegion().boundingRect();
    const int top = area->verticalScrollBar()->value() + seen.top();
    const int bottom = top + seen.height();
    // Pitch is the largest gap between the tops of successive shown items. With fewer than two
    // shown items it stays 0 and the final check cannot pass, so every area checked needs at least
    // two items.
    int pitch = 0;
    int previousTop = -1;
    for (const QWidget *item : area->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden items take no room in the list, so they neither count for the pitch nor need to
        // be whole.
        if (item->isHidden())
            continue;
        const QRect at = item->geometry();
        // An item whose top lies above the edge seen while its bottom lies at or below it is cut.
        QVERIFY2(!(at.top() < top && top <= at.bottom()), qPrintable(name + ": an item is cut at the top"));
        if (const auto *button = qobject_cast<const QAbstractButton *>(item); button && button->isChecked())
            QVERIFY2(at.top() >= top && at.bottom() < bottom, qPrintable(name + ": the checked item is not in view"));
        pitch = previousTop < 0 ? pitch : qMax(pitch, at.top() - previousTop);
        previousTop = at.top();
    }
    QVERIFY2(qAbs(area->verticalScrollBar()->value() - Reachable(name, position)) < pitch,
             qPrintable(QString("%1 at %2, not near %3").arg(name).arg(area->verticalScrollBar()->value()).arg(position)));
}

void TestRowSelection::init()
{
    // Macro files left by an earlier test would otherwise appear in the next page's macro list.
    QDir(MacroFile::Folder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    BuildPage();
}

void TestRowSelection::BuildPage()
{
    // Frees the page built by init when a test builds again.
    delete m_page;
    m_page = new Buttoninterface(nullptr);
    m_page->MacroPrefix = kPrefix;
    // The page is shown and exposed before anything is checked, so that the scroll areas have real
    // geometry and visible regions.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    OpenMouse();
    g_CurrentDevice.Update([](DeviceAllInfo &device) { device.DriveIndex = 0; });  // the cable mouse's model
    // Copies sizeof m_factory bytes, so the stored image must hold at least that many.
    std::memcpy(&m_factory, StoredImage().constData(), sizeof m_factory);
}

void TestRowSelection::cleanup()
{
    delete m_page;
    m_page = nullptr;
    g_CurrentDevice.Set(DeviceAllInfo());
}

void TestRowSelection::FillFromMouse(const FlashDataMap &image)
{
    // Reset so that the count below reflects only this hand-over. The lambda holds its own copy of
    // the image.
    g_ButtonFilled = 0;
    QVERIFY(TestSupport::HandOverFromDeviceThread([image] { DeviceState::Instance()->TakeCache(image); }));
    QCOMPARE(int(g_ButtonFilled), 1);
}

// Returns the stacked widgets to the closed pages and unchecks every function and detail button.
void TestRowSelection::CloseAndUncheck()
{
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page"));
    Child<QStackedWidget>("stackedWidget_2")->setCurrentWidget(Child("page_9"));
    for (QButtonGroup *group : {m_page->FunctionGroup, m_page->DetailGroup}) {
        // An exclusive QButtonGroup keeps its checked button checked against setChecked(false), so
        // exclusivity is lifted while unchecking and restored afterwards.
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        group->setExclusive(true);
    }
}

QStringList TestRowSelection::CheckedFunctions() const
{
    QStringList checked;
    for (QButtonGroup *group : {m_page->FunctionGroup, m_page->DetailGroup}) {
        for (QAbstractButton *button : group->buttons()) {
            if (button->isChecked())
                checked << button->objectName();
        }
    }
    return checked;
}

void TestRowSelection::rowOpensAtItsFunction_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("kind");   // the key record's first event; -1: the factory record
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("functionPage");
    QTest::addColumn<QString>("detailPage");
    QTest::addColumn<QStringList>("checked");  // category, then function
    QTest::addColumn<int>("functions");        // scrollArea_4
    QTest::addColumn<int>("dpiLocks");         // scrollArea_10, moved away before the click
    QTest::addColumn<int>("media");            // scrollArea_3; -1: not looked at

    // Every added row expects "page_2". The DPI-lock list defaults to 0, meaning it must return
    // near the top from kMovedAway. The media list defaults to -1, meaning it is not checked.
    auto add = [](const char *name, int row, int type, int param, int kind, int usage, const char *detail,
                  const QStringList &checked, int functions, int dpiLocks = 0, int media = -1) {
        QTest::newRow(name) << row << type << param << kind << usage << "page_2" << detail << checked << functions
                            << dpiLocks << media;
    };
    // With no function, the opener DPI_5 is checked alone and the function list scrolls to 135.
    add("no function", 1, 0, 0, -1, 0, "page_9", {"DPI_5"}, 135);
    add("left", 1, 1, 1, -1, 0, "page_9", {"LeftKey_3"}, 0);
    add("right", 2, 1, 2, -1, 0, "page_9", {"RightKey_3"}, 15);
    add("middle", 3, 1, 4, -1, 0, "page_9", {"MidKey"}, 30);
    add("back", 4, 1, 8, -1, 0, "page_9", {"BackKey_2"}, 45);
    add("forward", 5, 1, 16, -1, 0, "page_9", {"ForWardKey"}, 60);
    // Param 32 matches none of the five mouse buttons: the list opens at the top with nothing
    // checked.
    add("mouse button 32", 1, 1, 32, -1, 0, "page_9", {}, 0);
    add("DPI cycle", 1, 2, 1, -1, 0, "page_7", {"DPI_7", "VolumeUp_8"}, 195);
    add("DPI 9", 1, 2, 9, -1, 0, "page_7", {"DPI_7"}, 195);
    add("tilt right", 1, 3, 2, -1, 0, "page_4", {"DPI_11", "VolumeDown_2"}, 150);
    add("tilt 5", 1, 3, 5, -1, 0, "page_4", {"DPI_11"}, 150);
    add("fire key", 1, 4, 10, -1, 0, "page_9", {"DPI_6"}, 105);
    // Media rows pass kMovedAway for the DPI-lock list, which the test then expects to be left
    // where it was moved.
    add("play/pause", 3, 5, 0, 2, 0xCD, "page_3", {"DPI_12", "StartPause_2"}, 240, kMovedAway, 15);
    add("browser back, row 1", 0, 5, 0, 2, 0x224, "page_3", {"DPI_12", "VolumeDown_10"}, 240, kMovedAway, 210);
    add("browser back, row 2", 1, 5, 0, 2, 0x224, "page_3", {"DPI_12", "VolumeDown_10"}, 240, kMovedAway, 210);
    add("browser forward, row 6", 5, 5, 0, 2, 0x225, "page_3", {"DPI_12", "VolumeDown_7"}, 240, kMovedAway, 195);
    add("volume down", 2, 5, 0, 2, 0xEA, "page_3", {"DPI_12", "VolumeDown_4"}, 240, kMovedAway, 105);
    // A keyboard event of kind 1 does not open the media page: the list opens on DPI_8 and the
    // media list returns to 0.
    add("keyboard 0x24", 1, 5, 0, 1, 0x24, "page_9", {"DPI_8"}, 120, kMovedAway, 0);
    add("report rate", 1, 7, 0, -1, 0, "page_9", {"DPI_2"}, 75);
    add("DPI indicator light", 1, 8, 1, -1, 0, "page_6", {"DPI_9", "VolumeUp_5"}, 180);
    add("lighting 2", 1, 8, 2, -1, 0, "page_6", {"DPI_9"}, 180);
    add("profile", 1, 9, 0, -1, 0, "page_9", {"DPI_3"}, 90);
    // DPI lock with param 17 checks VolumeUp_18 and scrolls its list to 120, while param 0 checks
    // only the opener.
    add("DPI lock 900", 4, 10, 17, -1, 0, "page_8", {"DPI_4", "VolumeUp_18"}, 225, 120);
    add("DPI lock 50", 4, 10, 0, -1, 0, "page_8", {"DPI_4"}, 225);
    add("wheel up", 1, 11, 1, -1, 0, "page_10", {"DPI_13", "VolumeUp_14"}, 150);
    add("wheel 3", 1, 11, 3, -1, 0, "page_10", {"DPI_13"}, 150);
    // A type the page does not know opens nothing.
    QTest::newRow("type 13") << 1 << 13 << 1 << -1 << 0 << "page" << "page_9" << QStringList() << 0 << 0 << -1;
}

void TestRowSelection::rowOpensAtItsFunction()
{
    QFETCH(int, row);
    QFETCH(int, type);
    QFETCH(int, param);
    QFETCH(int, kind);
    QFETCH(int, usage);
    QFETCH(QString, functionPage);
    QFETCH(QString, detailPage);
    QFETCH(QStringList, checked);
    QFETCH(int, functions);
    QFETCH(int, dpiLocks);
    QFETCH(int, media);
    // The device button that the clicked row shows.
    const int device = Buttoninterface::kRowDeviceButtons[row];
    FlashDataMap image = m_factory;
    SetEntry(image, device, type, param);
    if (kind >= 0)
        SetFirstEvent(image, device, kind, usage);
    FillFromMouse(image);
    CloseAndUncheck();
    // Both lists start away from any expected position, so a list left alone can be told apart
    // from one that was scrolled.
    Bar("scrollArea_10")->setSliderPosition(kMovedAway);
    Bar("scrollArea_3")->setSliderPosition(kMovedAway);
    // Cleared so that the last check counts only calls made by the click: opening a row sends no
    // ProtocolDataUpdate.
    HidSim::ClearCallLog();

    Click(kRowButtons[row]);

    QVERIFY(Button(kRowButtons[row])->isChecked());
    QCOMPARE(FunctionPage(), functionPage);
    QCOMPARE(DetailPage(), detailPage);
    QCOMPARE(CheckedFunctions(), checked);
    ExpectWholeItemsNear("scrollArea_4", functions);
    if (dpiLocks == kMovedAway)
        QCOMPARE(Bar("scrollArea_10")->sliderPosition(), kMovedAway);
    else
        ExpectWholeItemsNear("scrollArea_10", dpiLocks);
    if (media >= 0)
        ExpectWholeItemsNear("scrollArea_3", media);
    // Only the first row gives scrollArea_11 a visible 10-pixel bar.
    QCOMPARE(Bar("scrollArea_11")->styleSheet(),
             row == 0 ? QString("QScrollBar {width:10px;}") : QString("QScrollBar {width:0px;}"));
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);
}

void TestRowSelection::lastLeftButtonRowRefuses()
{
    // The factory image has the left button on the first row, FireKey, alone. Opening RightKey
    // first shows that other rows still open.
    FillFromMouse(m_factory);  // the left button on row 1 only
    Click("RightKey");  // any other row opens
    QCOMPARE(FunctionPage(), QString("page_2"));
    QCOMPARE(Bar("scrollArea_11")->styleSheet(), QString("QScrollBar {width:0px;}"));
    HidSim::ClearCallLog();

    WatchModals();
    Click("FireKey");
    const QList<SeenModal> seen = StopWatching();

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().className, QString("LeftButtonOnly"));
    // The notice is placed from the page's global rectangle, a 300 by 140 size and offsets of -50
    // and -70.
    QCOMPARE(seen.first().pos,
             NoticePosition(QRect(m_page->mapToGlobal(QPoint(0, 0)), m_page->size()), QSize(300, 140), -50, -70));
    // After the refusal no row stays checked and both lists are back on their closed pages.
    QCOMPARE(m_page->RowGroup->checkedButton(), nullptr);
    QCOMPARE(FunctionPage(), QString("page"));
    QCOMPARE(DetailPage(), QString("page_9"));
    QCOMPARE(Bar("scrollArea_11")->styleSheet(), QString("QScrollBar {width:0px;}"));
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);

    // With the left button on two rows either opens.
    FlashDataMap twoLeft = m_factory;
    // Type 1 with param 1 is the left button, as in the "left" data row, so a second row now
    // carries it.
    SetEntry(twoLeft, 1, 1, 1);
    FillFromMouse(twoLeft);
    for (const char *row : {"FireKey", "RightKey"}) {
        CloseAndUncheck();
        WatchModals();
        Click(row);
        QVERIFY(StopWatching().isEmpty());
        QCOMPARE(FunctionPage(), QString("page_2"));
        QVERIFY(Button("LeftKey_3")->isChecked());
    }
}

void TestRowSelection::macroRowFindsItsButtonByCaption()
{
    // Ten macros, so that the list scrolls; "M" is the third.
    for (const char *name : {"A", "B", "M", "N1", "N2", "N3", "N4", "N5", "N6", "N7"}) {
        QFile file(MacroFile::Folder() + "/" + name + ".ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("254\n");
    }
    BuildPage();
    FlashDataMap image = m_factory;
    // The test expects TopMusic to show device button 3 and BackMusic device button 5.
    SetEntry(image, 3, 6, 3, 254);
    SetMacroName(image, 3, "M");
    SetEntry(image, 5, 6, 5, 254);
    SetMacroName(image, 5, "Gone");
    FillFromMouse(image);
    // A fill writes no file: "Gone" has none.
    QVERIFY(!QFile::exists(MacroFile::Folder() + "/Gone.ini"));

    // The first showing of the list already scrolls.
    CloseAndUncheck();
    Click("TopMusic");
    QCOMPARE(DetailPage(), QString("page_5"));
    MacroPanel *list = m_page->MacroPanel;
    QCOMPARE(CheckedFunctions(), QStringList{"DPI_10"});
    QCOMPARE(list->ChosenMacro(), QString("M"));
    // The list has scrolled, and M's whole rectangle lies inside the viewport.
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->IndexOf("M"))));
    QVERIFY(TestSupport::SaveShot(m_page->grab().toImage(), "macro-list-row-macro-chosen.png"));
    ExpectWholeItemsNear("scrollArea_4", 225);

    // A macro that has since gone: the list opens with nothing chosen, where it was.
    CloseAndUncheck();
    // The list is moved away first, so that the unchanged position proves a missing macro leaves
    // the scroll where it was.
    list->verticalScrollBar()->setSliderPosition(kMovedAway);
    Click("BackMusic");
    QCOMPARE(DetailPage(), QString("page_5"));
    QCOMPARE(CheckedFunctions(), QStringList{"DPI_10"});
    QCOMPARE(list->ChosenMacro(), QString());
    QCOMPARE(list->verticalScrollBar()->sliderPosition(), kMovedAway);
}

void TestRowSelection::rowWithoutAnEntryOpensNothing()
{
    // With Drive1/KeyNumber set to 4, the assignments hold four types, and the clicked rows have
    // no entry.
    Fixtures::ConfigVariant config({{"Drive1/KeyNumber", "4"}});
    FillFromMouse(m_factory);
    QCOMPARE(m_page->Assignments().Types().size(), 4);
    for (const char *row : {"BackMusic", "StartPause"}) {
        CloseAndUncheck();
        Click(row);
        QCOMPARE(FunctionPage(), QString("page"));
        QCOMPARE(DetailPage(), QString("page_9"));
        QVERIFY(CheckedFunctions().isEmpty());
        // Both lists stay closed, and the function list stands at the top.
        ExpectWholeItemsNear("scrollArea_4", 0);
    }
}

void TestRowSelection::mediaFromTheCachedImage()
{
    // Offline, the page shows the model's cached image, which the state holds.
    FlashDataMap cached = m_factory;
    // The same media entry as the "browser back" data rows, so VolumeDown_10 is expected again,
    // this time with the device offline.
    SetEntry(cached, 1, 5, 0);
    SetFirstEvent(cached, 1, 2, 0x224);
    g_DeviceOnline = 0;
    FillFromMouse(cached);
    CloseAndUncheck();

    Click("RightKey");

    QCOMPARE(DetailPage(), QString("page_3"));
    QVERIFY(Button("VolumeDown_10")->isChecked());
    QVERIFY(Shoot(m_page, "row-media-from-cache"));
}

QList<QPair<QImage, bool>> TestRowSelection::DrawnItems() const
{
    QList<QPair<QImage, bool>> items;
    QWidget *page = Child<QStackedWidget>("stackedWidget_2")->currentWidget();
    // The macro page is a list view: each row is cut out of one viewport grab by its visual
    // rectangle, and it counts as checked when selected.
    if (page->objectName() == "page_5") {
        const MacroPanel *list = m_page->MacroPanel;
        const QImage drawn = list->viewport()->grab().toImage();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            items.append({drawn.copy(list->visualRect(index)), list->selectionModel()->isSelected(index)});
        }
        return items;
    }
    // Other detail pages are tool buttons, each grabbed on its own. Hidden ones are skipped, so
    // only items on show are compared.
    for (QToolButton *button : page->findChildren<QToolButton *>()) {
        if (!button->isHidden())
            items.append({button->grab().toImage(), button->isChecked()});
    }
    return items;
}

void TestRowSelection::openedListHasTheThemeLook_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("usage");  // a media key's usage, else 0
    QTest::addColumn<QString>("detailPage");
    QTest::addColumn<QString>("function");  // the button (or macro) of the row's function

    // Only the media row needs a usage. The macro row names its macro, "M", which SetMacroName
    // writes into the image.
    QTest::newRow("media") << 5 << 0 << 0xCD << "page_3" << "StartPause_2";
    QTest::newRow("DPI") << 2 << 1 << 0 << "page_7" << "VolumeUp_8";
    QTest::newRow("wheel") << 11 << 2 << 0 << "page_10" << "VolumeDown_14";
    QTest::newRow("tilt") << 3 << 1 << 0 << "page_4" << "VolumeUp_2";
    QTest::newRow("DPI lock") << 10 << 17 << 0 << "page_8" << "VolumeUp_18";
    QTest::newRow("lighting") << 8 << 3 << 0 << "page_6" << "VolumeUp_6";
    QTest::newRow("macro") << 6 << 2 << 0 << "page_5" << "M";
}

// Whichever list a row opens, its items are drawn on the list pictures in the
// theme's colour, and the row's function on the checked picture.
void TestRowSelection::openedListHasTheThemeLook()
{
    QFETCH(int, type);
    QFETCH(int, param);
    QFETCH(int, usage);
    QFETCH(QString, detailPage);
    QFETCH(QString, function);
    // Three macro files, so the macro list has at least two items to compare, and BuildPage then
    // lists them.
    for (const char *name : {"A", "M", "Z"}) {
        QFile file(MacroFile::Folder() + "/" + name + ".ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("254\n");
    }
    BuildPage();
    const int device = Buttoninterface::kRowDeviceButtons[1];
    FlashDataMap image = m_factory;
    // Param2 of 254 is written only for a macro entry. Every other type keeps 0 there.
    SetEntry(image, device, type, param, type == 6 ? 254 : 0);
    if (usage)
        SetFirstEvent(image, device, 2, usage);
    if (type == 6)
        SetMacroName(image, device, function.toLatin1());
    FillFromMouse(image);
    CloseAndUncheck();

    Click("RightKey");

    QCOMPARE(DetailPage(), detailPage);
    // The shot's name comes from the data tag, with spaces turned into hyphens; "DPI lock" gives
    // "detail-list-DPI-lock".
    QVERIFY(Shoot(m_page, "detail-list-" + QString(QTest::currentDataTag()).replace(' ', '-')));
    // The texts stay clear of the items' ends, which show the list pictures
    // smoothly stretched over the item.
    const QString dir = m_page->PictureDir;
    const QPixmap plain(dir + "CMenuTitle.png");
    const QPixmap checked(dir + "CMenuTitleChecked.png");
    QVERIFY(!plain.isNull() && !checked.isNull());
    // Only 20-pixel strips at the left and right ends are compared, where no text is drawn. Both
    // sides are converted to premultiplied ARGB so that QImage equality compares like formats.
    const auto ends = [](const QImage &drawn) {
        constexpr int kEnd = 20;
        const QImage same = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return qMakePair(same.copy(0, 0, kEnd, same.height()), same.copy(same.width() - kEnd, 0, kEnd, same.height()));
    };
    // The picture is drawn with smooth scaling over a transparent item of the drawn size, as an
    // item would show it.
    const auto stretched = [&ends](const QPixmap &picture, const QSize &size) {
        QImage item(size, QImage::Format_ARGB32_Premultiplied);
        item.fill(Qt::transparent);
        QPainter painter(&item);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(item.rect(), picture);
        painter.end();
        return ends(item);
    };

    const QList<QPair<QImage, bool>> items = DrawnItems();
    QVERIFY(items.size() >= 2);
    int checkedItems = 0;
    for (int i = 0; i < items.size(); ++i) {
        const auto &[drawn, isChecked] = items.at(i);
        // The two pictures must differ at this size, otherwise a match could not tell a checked
        // item from a plain one.
        QVERIFY(stretched(plain, drawn.size()) != stretched(checked, drawn.size()));
        QVERIFY2(ends(drawn) == stretched(isChecked ? checked : plain, drawn.size()),
                 qPrintable(QString("item %1%2 is not drawn on its picture").arg(i).arg(isChecked ? " (checked)" : "")));
        checkedItems += isChecked ? 1 : 0;
    }
    // Exactly one item shows the checked picture: the row's function.
    QCOMPARE(checkedItems, 1);
    if (type == 6) {
        QCOMPARE(m_page->MacroPanel->ChosenMacro(), function);
        return;
    }
    QVERIFY(Button(function)->isChecked());
    // ButtonColor holds "r,g,b"; for example, "255,128,0" gives QColor(255, 128, 0). Every tool
    // button on the detail page must draw its text in that colour.
    const QStringList rgb = m_page->ButtonColor.split(',');
    QCOMPARE(rgb.size(), 3);
    const QColor theme(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
    for (QToolButton *button : Child(detailPage)->findChildren<QToolButton *>())
        QCOMPARE(button->palette().color(QPalette::ButtonText), theme);
}

// The test class is declared in this .cpp file, so its Q_OBJECT code comes from the .moc file
// included below.
VOGM_TEST_MAIN(TestRowSelection)
#include "tst_rowselection.moc"
