/*
 * Tests the device-selection page by installing a simulated HID world through HidSim, running the
 * selection USB-changed callback through Register, and then checking what the page built. The
 * checks cover the global lists g_PageDevices, g_DeviceTiles, g_LinkIcons, g_OfflineIcons and
 * g_RateBadges, plus the widgets reached through SelectionForm. One DialogChange is created in
 * initTestCase and shared by every test, so each test rebuilds the tiles over whatever the
 * previous test left rather than starting from a fresh page. init clears the HidSim call log so
 * that tests inspecting calls see only their own. Some tests call RefreshPageTile, TileDevice,
 * RateBadgePicture and TileKind directly to check index bounds and mapping rules without clicking
 * widgets.
 */
#include "deviceallinfo.h"
#include "devicetiles.h"
#include "dialogchange.h"
#include "devicestate.h"
#include "globals.h"
#include "myconmbobox.h"
#include "mytoolbuttonenter.h"
#include "picturedress.h"
#include "postmsg.h"
#include "receiverclass.h"
#include "selectionform.h"
#include "selectionworlds.h"
#include "testsupport.h"
#include "usbcallbacks.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace SelectionWorlds;

namespace {

// Four receivers of different kinds, each with its own mouse, and three 8 kHz
// receivers without a mouse (unidentified). None of them is a duplicate under
// the shipped three-model configuration.
HidSim::World ReceiversWorld(int plugged)
{
    std::vector<HidSim::Receiver> receivers{
        ReceiverOf("r1k", k1k, "mA", AddressOf(1)), ReceiverOf("r2k", k2k, "mB", AddressOf(2)),
        ReceiverOf("r4k", k4k, "m2", AddressOf(3)), ReceiverOf("r8k", k8k, "m3", AddressOf(4)),
        ReceiverOf("e1", k8k, "", AddressOf(5)),    ReceiverOf("e2", k8k, "", AddressOf(6)),
        ReceiverOf("e3", k8k, "", AddressOf(7)),
    };
    // Only the first plugged receivers in vector order are marked plugged, so ReceiversWorld(5)
    // plugs r1k, r2k, r4k, r8k and e1 and leaves e2 and e3 out.
    for (size_t i = 0; i < receivers.size(); ++i)
        receivers[i].plugged = int(i) < plugged;
    // One mouse per identified receiver, sharing that receiver's address; e1 to e3 have no mouse
    // at all.
    std::vector<HidSim::Mouse> mice{WirelessMouse("mA", 1, AddressOf(1)), WirelessMouse("mB", 2, AddressOf(2)),
                                    WirelessMouse("m2", 2, AddressOf(3)), WirelessMouse("m3", 3, AddressOf(4))};
    return Fixtures::WorldOf(receivers, mice);
}

// Collects label positions in list order, so a whole row can be checked with one QCOMPARE that
// reports both lists on a mismatch.
QList<QPoint> Positions(const QList<QLabel *> &labels)
{
    QList<QPoint> points;
    for (const QLabel *label : labels)
        points << label->pos();
    return points;
}

// Pairs every x with the same y; for example {225, 525} at 20 gives (225,20) and (525,20), since
// all icons of one kind sit at one height.
QList<QPoint> AtHeight(const QList<int> &xs, int y)
{
    QList<QPoint> points;
    for (int x : xs)
        points << QPoint(x, y);
    return points;
}

// Compares against the full path built from g_DialogChangePictureDir, so a file of the same name
// taken from another directory does not match.
bool Shows(const QWidget *widget, const char *picture)
{
    return PictureDress::PictureOf(widget) == g_DialogChangePictureDir + QLatin1String(picture);
}

}  // namespace

class TestDeviceTiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void noDeviceShowsTheMessage();
    void tilePlacement_data();
    void tilePlacement();
    void arrowsStepThroughThePages_data();
    void arrowsStepThroughThePages();
    void defaultWorldTiles();
    void languageChangeReachesBuiltTiles();
    void cabledModelHidesItsReceiver();
    void cabledMouseHidesOnlyItsOwnReceiver_data();
    void cabledMouseHidesOnlyItsOwnReceiver();
    void identicalDevices_data();
    void identicalDevices();
    void unidentifiedReceiver();
    void groupsOutsideTheCountTable_data();
    void groupsOutsideTheCountTable();
    void hoverRefreshesOnlyThatTile();
    void staleTileIndexIsIgnored();
    void rebuildFromATilesOwnClick();
    void clickedTileFindsItsEntry_data();
    void clickedTileFindsItsEntry();
    void badgeAndKindOfListedProductIds_data();
    void badgeAndKindOfListedProductIds();
    void everyPictureNamedExists();
    void screenshotOfTheDefaultWorld();

private:
    // Installs the world, then registers the callback so the page rebuilds from it; a QVERIFY
    // failure here returns only from this helper.
    void UseWorld(const HidSim::World &world);
    // Builds a new SelectionForm over the shared page on each call; it is usable only between
    // initTestCase and cleanupTestCase.
    SelectionForm Form() const { return SelectionForm(m_page); }
    // Created in initTestCase and deleted in cleanupTestCase; every test works on this one page.
    DialogChange *m_page = nullptr;
};

void TestDeviceTiles::initTestCase()
{
    // An empty world is set before the page exists, so constructing it builds no tiles.
    HidSim::SetWorld(Fixtures::WorldOf({}, {}));
    m_page = new DialogChange;
    // The constructor must publish itself as g_DialogChange, because the callbacks under test
    // reach the page through that global.
    QCOMPARE(g_DialogChange, m_page);
    QVERIFY(Settle());
}

void TestDeviceTiles::cleanupTestCase()
{
    delete m_page;
}

void TestDeviceTiles::init()
{
    // Each test starts with an empty call log, so CallsOf sees only calls made during that test.
    HidSim::ClearCallLog();
}

void TestDeviceTiles::UseWorld(const HidSim::World &world)
{
    HidSim::SetWorld(world);
    QVERIFY(Register(SelectionUsbChangedCallback));
}

void TestDeviceTiles::noDeviceShowsTheMessage()
{
    // Three tiles are built first, so the empty world below must tear existing tiles down rather
    // than merely start empty.
    UseWorld(ReceiversWorld(3));
    QCOMPARE(g_DeviceTiles.size(), 3);
    UseWorld(Fixtures::WorldOf({}, {}));
    QCOMPARE(Form().stackedWidget->count(), 0);
    QVERIFY(g_DeviceTiles.isEmpty() && g_LinkIcons.isEmpty() && g_OfflineIcons.isEmpty() && g_RateBadges.isEmpty());
    // With no device, label_2 (the message) shows while label_3 and both arrows are hidden.
    QVERIFY(!Form().label_2->isHidden());
    QVERIFY(Form().label_3->isHidden());
    QVERIFY(Form().LeftButton->isHidden());
    QVERIFY(Form().RightButton->isHidden());
}

void TestDeviceTiles::tilePlacement_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<QList<int>>("tileX");
    QTest::addColumn<QList<int>>("iconX");
    QTest::addColumn<QList<int>>("badgeX");
    // Pages hold up to three tiles. A full page puts them at 0, 300 and 600, a lone tile sits at
    // 305, and a pair at 135 and 445. Icons are 225 and badges 7 to the right of their tile.
    QTest::newRow("one") << 1 << QList<int>{305} << QList<int>{530} << QList<int>{312};
    QTest::newRow("two") << 2 << QList<int>{135, 445} << QList<int>{360, 665} << QList<int>{142, 452};
    QTest::newRow("three") << 3 << QList<int>{0, 300, 600} << QList<int>{225, 525, 825} << QList<int>{7, 307, 607};
    // Four devices give a full first page and a second page holding one tile, so the fourth tile
    // takes the lone position 305 again.
    QTest::newRow("four") << 4 << QList<int>{0, 300, 600, 305} << QList<int>{225, 525, 825, 530}
                          << QList<int>{7, 307, 607, 312};
    QTest::newRow("five") << 5 << QList<int>{0, 300, 600, 135, 445} << QList<int>{225, 525, 825, 360, 665}
                          << QList<int>{7, 307, 607, 142, 452};
    // Seven devices give pages of 3, 3 and 1.
    QTest::newRow("seven") << 7 << QList<int>{0, 300, 600, 0, 300, 600, 305}
                           << QList<int>{225, 525, 825, 225, 525, 825, 530}
                           << QList<int>{7, 307, 607, 7, 307, 607, 312};
}

void TestDeviceTiles::tilePlacement()
{
    QFETCH(int, devices);
    QFETCH(QList<int>, tileX);
    QFETCH(QList<int>, iconX);
    QFETCH(QList<int>, badgeX);
    UseWorld(ReceiversWorld(devices));
    QCOMPARE(g_PageDevices.size(), devices);
    QCOMPARE(g_DeviceTiles.size(), devices);

    // Rounds up to whole pages of three: 7 devices give (7+2)/3 = 3 pages, 3 devices give 1.
    const int pages = (devices + 2) / 3;
    QCOMPARE(Form().stackedWidget->count(), pages);
    QCOMPARE(Form().stackedWidget->currentIndex(), 0);
    for (int n = 0; n < devices; ++n) {
        const mytoolButtonEnter *tile = g_DeviceTiles.at(n);
        QCOMPARE(tile->objectName(), QStringLiteral("btn%1").arg(n));
        QCOMPARE(tile->pos(), QPoint(tileX.at(n), 0));
        QCOMPARE(tile->size(), QSize(284, 360));
        QCOMPARE(tile->focusPolicy(), Qt::NoFocus);
        // Tile n belongs to page n/3; for example tile 4 is on page 1.
        QCOMPARE(tile->parentWidget(), Form().stackedWidget->widget(n / 3));
        QCOMPARE(g_OfflineIcons.at(n)->objectName(), QStringLiteral("label%1").arg(n));
        QCOMPARE(g_LinkIcons.at(n)->objectName(), QStringLiteral("UsbWifi%1").arg(n));
        // Icons are children of the page, not of the tile, so their positions are page coordinates
        // just like the tile's.
        QCOMPARE(g_OfflineIcons.at(n)->parentWidget(), tile->parentWidget());
    }
    QCOMPARE(Positions(g_OfflineIcons), AtHeight(iconX, 20));
    QCOMPARE(Positions(g_LinkIcons), AtHeight(iconX, 20));
    // Every receiver in ReceiversWorld is in a receiver list, so there is one badge per tile here
    // and the indexes line up.
    QCOMPARE(Positions(g_RateBadges), AtHeight(badgeX, 10));
    for (const QLabel *badge : qAsConst(g_RateBadges))
        QCOMPARE(badge->size(), QSize(42, 26));

    // The right arrow shows only when there is more than one page; on the first page the left
    // arrow is always hidden and label_3 shows instead of the no-device message.
    QCOMPARE(Form().RightButton->isHidden(), devices <= 3);
    QVERIFY(Form().LeftButton->isHidden());
    QVERIFY(Form().label_2->isHidden());
    QVERIFY(!Form().label_3->isHidden());
}

void TestDeviceTiles::arrowsStepThroughThePages_data()
{
    // Each step: the arrow clicked, then the page shown and which arrows show.
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QString>("arrowsShown");  // per step: "L", "R" or "LR"
    // With two pages, R moves to page 1 where only L shows, then L returns to page 0 where only R
    // shows.
    QTest::newRow("two pages") << 4 << "RL" << QList<int>{1, 0} << "L,R";
    QTest::newRow("three pages") << 7 << "RRLL" << QList<int>{1, 2, 1, 0} << "R,L,L,R";
}

void TestDeviceTiles::arrowsStepThroughThePages()
{
    QFETCH(int, devices);
    QFETCH(QString, clicks);
    QFETCH(QList<int>, pages);
    QFETCH(QString, arrowsShown);
    UseWorld(ReceiversWorld(devices));
    // One comma-separated entry per click, aligned with clicks and pages by step.
    const QStringList shown = arrowsShown.split(',');
    for (int step = 0; step < clicks.size(); ++step) {
        QToolButton *arrow = clicks.at(step) == 'R' ? Form().RightButton : Form().LeftButton;
        // The arrow must be visible before it is clicked, so a run cannot pass by clicking an
        // arrow the user could not see.
        QVERIFY2(!arrow->isHidden(), qPrintable(QStringLiteral("step %1").arg(step)));
        QTest::mouseClick(arrow, Qt::LeftButton);
        QCOMPARE(Form().stackedWidget->currentIndex(), pages.at(step));
        // Builds "L", "R" or "LR" from the arrows left visible after the click.
        QString arrows;
        if (!Form().LeftButton->isHidden())
            arrows += 'L';
        if (!Form().RightButton->isHidden())
            arrows += 'R';
        QCOMPARE(arrows, shown.at(step));
        QVERIFY(Form().label_2->isHidden());
        QVERIFY(!Form().label_3->isHidden());
    }
}

void TestDeviceTiles::defaultWorldTiles()
{
    UseWorld(HidSim::DefaultWorld());
    // Scan order: the cable id first, then the 4 kHz and the 8 kHz receiver.
    QCOMPARE(g_DeviceTiles.size(), 3);
    QCOMPARE(g_PageDevices.at(0).Pid, QStringLiteral("0xFF01"));
    QCOMPARE(g_PageDevices.at(1).Pid, QStringLiteral("0xFF14"));
    QCOMPARE(g_PageDevices.at(2).Pid, QStringLiteral("0xFF18"));

    // Cabled mouse, online: its USB icon, no badge.
    QVERIFY(Shows(g_DeviceTiles.at(0), "OnLine0.png"));
    // Tile 0 has the USB link icon and its offline icon hidden; the wireless tiles below use the
    // Wifi icon instead.
    QVERIFY(Shows(g_LinkIcons.at(0), "OnLineUsb.png"));
    QVERIFY(!g_LinkIcons.at(0)->isHidden());
    QVERIFY(g_OfflineIcons.at(0)->isHidden());
    // The 4 kHz receiver's mouse is online.
    QVERIFY(Shows(g_DeviceTiles.at(1), "OnLine0.png"));
    QVERIFY(Shows(g_LinkIcons.at(1), "OnLineWifi.png"));
    QVERIFY(!g_LinkIcons.at(1)->isHidden());
    QVERIFY(g_OfflineIcons.at(1)->isHidden());
    // The 8 kHz receiver's mouse is switched off.
    QVERIFY(Shows(g_DeviceTiles.at(2), "DisOnlin0.png"));
    QVERIFY(Shows(g_OfflineIcons.at(2), "DisOnline.png"));
    QVERIFY(!g_OfflineIcons.at(2)->isHidden());
    QVERIFY(g_LinkIcons.at(2)->isHidden());

    // Three tiles but only two badges: the cabled entry gets none, so badge indexes are shifted by
    // one against tile indexes.
    QCOMPARE(g_RateBadges.size(), 2);
    QVERIFY(Shows(g_RateBadges.at(0), "4KHz.png"));
    QVERIFY(Shows(g_RateBadges.at(1), "8KHz.png"));
    // Badge 1 is therefore matched to tile 2 by its parent page rather than by index.
    QCOMPARE(g_RateBadges.at(1)->parentWidget(), g_DeviceTiles.at(2)->parentWidget());

    // Expects the English tooltip text, which assumes language 0 is active as left by the other
    // tests.
    const QString tip = g_OfflineIcons.at(2)->toolTip();
    QCOMPARE(tip, QStringLiteral("The mouse is offline or asleep.\nMove the mouse or press a button to wake it up."));
}

void TestDeviceTiles::languageChangeReachesBuiltTiles()
{
    UseWorld(HidSim::DefaultWorld());
    const QString english = g_OfflineIcons.at(2)->toolTip();
    // Switches an already built page to language 1, then back to 0 before any check, so a failed
    // check cannot leave later tests in the other language.
    PostMsg::GetInstance()->EmitChangeLanguage(1);
    const QString other = g_OfflineIcons.at(2)->toolTip();
    PostMsg::GetInstance()->EmitChangeLanguage(0);
    QVERIFY(other != english);
    // The language change must have filled g_OfflineTips1Text.
    QVERIFY(!g_OfflineTips1Text.isEmpty());
    // After switching back, even the hidden offline icon of tile 0 carries the English text again.
    QCOMPARE(g_OfflineIcons.at(0)->toolTip(), english);
    QVERIFY(other.contains('\n'));
}

void TestDeviceTiles::cabledModelHidesItsReceiver()
{
    std::vector<HidSim::Receiver> receivers{ReceiverOf("r1k", k1k, "mA", AddressOf(1)),
                                           ReceiverOf("r4k", k4k, "m2", AddressOf(3))};
    UseWorld(Fixtures::WorldOf(receivers, {WirelessMouse("mA", 1, AddressOf(1)), WirelessMouse("m2", 2, AddressOf(3))}));
    QCOMPARE(g_DeviceTiles.size(), 2);

    // Plugging the cable in brings the real callback.
    QVERIFY(HidSim::SetCable("mA", true));
    QVERIFY(Settle());
    // The copy keeps every scanned entry, including the cable entry and r1k; the shown list drops
    // r1k because its mouse mA is now on the cable.
    QCOMPARE(g_PageDevicesCopy.size(), 3);
    QCOMPARE(g_PageDevices.size(), 2);
    QCOMPARE(g_PageDevices.at(0).Pid, QStringLiteral("0xFF01"));
    QVERIFY(g_PageDevices.at(0).Wired);
    QCOMPARE(g_PageDevices.at(1).Pid, QStringLiteral("0xFF14"));
    QCOMPARE(g_DeviceTiles.size(), 2);
    QCOMPARE(g_DeviceTiles.at(1)->objectName(), QStringLiteral("btn1"));
    // With two tiles left, the second tile takes the two-tile position 445 and keeps the name
    // btn1.
    QCOMPARE(g_DeviceTiles.at(1)->pos(), QPoint(445, 0));
    QCOMPARE(g_RateBadges.size(), 1);  // the cable id is in no receiver list
    QVERIFY(Shows(g_RateBadges.at(0), "4KHz.png"));
    // The badge follows its tile: 445 + 7 = 452.
    QCOMPARE(g_RateBadges.at(0)->pos(), QPoint(452, 10));

    // Unplugging the cable brings r1k back as the first entry in place of the cable entry.
    QVERIFY(HidSim::SetCable("mA", false));
    QVERIFY(Settle());
    QCOMPARE(g_PageDevices.size(), 2);
    QCOMPARE(g_PageDevices.at(0).Pid, QStringLiteral("0xFF11"));
}

// Two mice of the same model, one on a 4 kHz and one on a 1 kHz receiver:
// putting one on its cable hides that mouse's receiver tile only. A receiver
// that reports no pairing address cannot tell, and goes with the model.
void TestDeviceTiles::cabledMouseHidesOnlyItsOwnReceiver_data()
{
    QTest::addColumn<QString>("onCable");
    QTest::addColumn<bool>("silentReceiver");  // the 1 kHz receiver reports no address
    QTest::addColumn<QStringList>("tiles");    // product ids in list order

    QTest::newRow("both wireless") << "" << false << QStringList{"0xFF11", "0xFF14"};
    QTest::newRow("4 kHz receiver's mouse on cable") << "m4" << false << QStringList{"0xFF01", "0xFF11"};
    QTest::newRow("1 kHz receiver's mouse on cable") << "m1" << false << QStringList{"0xFF01", "0xFF14"};
    // When r1k reports no address, a cabled m4 cannot be told apart from m1, so both receivers are
    // hidden and only the cable entry remains.
    QTest::newRow("the other receiver cannot tell") << "m4" << true << QStringList{"0xFF01"};
}

void TestDeviceTiles::cabledMouseHidesOnlyItsOwnReceiver()
{
    QFETCH(QString, onCable);
    QFETCH(bool, silentReceiver);
    QFETCH(QStringList, tiles);
    const HidSim::Address quiet{0, 0, 0};
    const HidSim::Address oneK = silentReceiver ? quiet : AddressOf(1);
    std::vector<HidSim::Receiver> receivers{ReceiverOf("r1k", k1k, "m1", oneK),
                                           ReceiverOf("r4k", k4k, "m4", AddressOf(3))};
    std::vector<HidSim::Mouse> mice{WirelessMouse("m1", 2, oneK), WirelessMouse("m4", 2, AddressOf(3))};
    UseWorld(Fixtures::WorldOf(receivers, mice));
    // The "both wireless" row leaves the world as registered, so no settle is needed.
    if (!onCable.isEmpty()) {
        QVERIFY(HidSim::SetCable(onCable, true));
        QVERIFY(Settle());
    }

    QStringList shown;
    for (const DeviceAllInfo &device : g_PageDevices.Get())
        shown << device.Pid;
    QCOMPARE(shown, tiles);
    QCOMPARE(g_DeviceTiles.size(), tiles.size());
    // The copy holds both receivers, plus the cable entry when a mouse is on the cable.
    QCOMPARE(g_PageDevicesCopy.size(), onCable.isEmpty() ? 2 : 3);
}

void TestDeviceTiles::identicalDevices_data()
{
    QTest::addColumn<QString>("deviceTotal");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("three models") << "3" << true;
    // With one model only the cable kind is tested: both receivers get a tile.
    QTest::newRow("one model") << "1" << false;
}

void TestDeviceTiles::identicalDevices()
{
    QFETCH(QString, deviceTotal);
    QFETCH(bool, duplicate);
    // The config override is held for the whole test, so the registration below reads this
    // DeviceTotal.
    Fixtures::ConfigVariant config({{"Option/DeviceTotal", deviceTotal}});
    std::vector<HidSim::Receiver> receivers{ReceiverOf("ra", k1k, "mA", AddressOf(1)),
                                           ReceiverOf("rb", k1k, "mB", AddressOf(2))};
    // The world is set directly instead of through UseWorld, so that the watcher exists before
    // Register runs and is in place when a dialog opens during registration.
    HidSim::SetWorld(Fixtures::WorldOf(receivers, {WirelessMouse("mA", 1, AddressOf(1)), WirelessMouse("mB", 1, AddressOf(2))}));
    TestSupport::ModalWatcher closer({}, {}, QStringLiteral("CloseButton"));
    QVERIFY(Register(SelectionUsbChangedCallback));

    QCOMPARE(g_DuplicateDevice, duplicate);
    // A duplicate must bring up exactly one QuestiondialogB; with no duplicate, no dialog may
    // appear.
    QCOMPARE(closer.Classes(), duplicate ? QStringList{"QuestiondialogB"} : QStringList());
    QCOMPARE(g_PageDevicesCopy.size(), 2);
    // A duplicate leaves the scanned copy with both entries but builds no tiles and no page, and
    // shows the message label instead of label_3.
    QCOMPARE(g_DeviceTiles.size(), duplicate ? 0 : 2);
    QCOMPARE(Form().stackedWidget->count(), duplicate ? 0 : 1);
    QCOMPARE(Form().label_2->isHidden(), !duplicate);
    QCOMPARE(Form().label_3->isHidden(), duplicate);
    QVERIFY(Form().LeftButton->isHidden() && Form().RightButton->isHidden());
}

void TestDeviceTiles::unidentifiedReceiver()
{
    UseWorld(Fixtures::WorldOf({ReceiverOf("r1k", k1k, "", AddressOf(1))}, {}));
    QCOMPARE(g_PageDevices.size(), 1);
    // A receiver with no mouse gets DriveIndex equal to g_DeviceTotal, the index used for
    // unidentified devices.
    QCOMPARE(g_PageDevices.at(0).DriveIndex, g_DeviceTotal);
    // The unknown picture is still drawn with the Wifi link icon and a badge from the receiver's
    // own list.
    QVERIFY(Shows(g_DeviceTiles.at(0), "Unknow.png"));
    QVERIFY(Shows(g_LinkIcons.at(0), "OnLineWifi.png"));
    QVERIFY(!g_LinkIcons.at(0)->isHidden());
    QVERIFY(g_OfflineIcons.at(0)->isHidden());
    QCOMPARE(g_RateBadges.size(), 1);
    QVERIFY(Shows(g_RateBadges.at(0), "1KHz.png"));
}

void TestDeviceTiles::groupsOutsideTheCountTable_data()
{
    QTest::addColumn<QString>("deviceTotal");
    QTest::addColumn<int>("mid");
    QTest::addColumn<int>("driveIndex");
    // Two receivers of model 16 (group index 15): not counted, so no notice.
    QTest::newRow("group 15") << "16" << 16 << 15;
    // Unidentified devices carry DriveIndex = DeviceTotal = 20.
    QTest::newRow("unidentified at 20") << "20" << 0 << 20;
}

void TestDeviceTiles::groupsOutsideTheCountTable()
{
    QFETCH(QString, deviceTotal);
    QFETCH(int, mid);
    QFETCH(int, driveIndex);
    // Also sets Drive16/MID so that model 16 resolves to group index 15 in the first row.
    Fixtures::ConfigVariant config({{"Option/DeviceTotal", deviceTotal}, {"Drive16/MID", "16"}});
    // A mid of 0 means receivers without mice, which makes both devices unidentified.
    const QString mouseA = mid ? QStringLiteral("mA") : QString();
    const QString mouseB = mid ? QStringLiteral("mB") : QString();
    std::vector<HidSim::Receiver> receivers{ReceiverOf("ra", k1k, mouseA, AddressOf(1)),
                                           ReceiverOf("rb", k1k, mouseB, AddressOf(2))};
    std::vector<HidSim::Mouse> mice;
    if (mid)
        mice = {WirelessMouse("mA", uint8_t(mid), AddressOf(1)), WirelessMouse("mB", uint8_t(mid), AddressOf(2))};
    TestSupport::ModalWatcher closer({}, {}, QStringLiteral("CloseButton"));
    UseWorld(Fixtures::WorldOf(receivers, mice));
    // No dialog may open: neither group is counted, so two identical receivers here are not a
    // duplicate.
    QVERIFY(closer.seen.isEmpty());
    QCOMPARE(g_PageDevices.size(), 2);
    QCOMPARE(g_PageDevices.at(0).DriveIndex, driveIndex);
    QCOMPARE(g_DeviceTiles.size(), 2);
    QVERIFY(!g_DuplicateDevice);
}

void TestDeviceTiles::hoverRefreshesOnlyThatTile()
{
    UseWorld(HidSim::DefaultWorld());
    QVERIFY(Shows(g_DeviceTiles.at(1), "OnLine0.png"));
    QVERIFY(HidSim::SetPower("m2", false));  // the rescan it causes is still pending
    HidSim::ClearCallLog();

    // Entering tile 1 triggers a refresh of that tile alone, before the pending rescan runs.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(g_DeviceTiles.at(1), &enter);

    const QString receiverPath = QString::fromLatin1(HidSim::PathOf("r4k"));
    const auto asked = HidSim::CallsOf("UsbFinderC_GetDeviceOnLineWithUsbAddress");
    QVERIFY(!asked.empty());
    // Every online query must name r4k's path, so the hover touched no other receiver.
    for (const HidSim::CallRecord &call : asked)
        QVERIFY2(call.arguments.contains(receiverPath), qPrintable(call.arguments));
    QVERIFY(Shows(g_DeviceTiles.at(1), "DisOnlin0.png"));
    QVERIFY(!g_OfflineIcons.at(1)->isHidden());
    QVERIFY(g_LinkIcons.at(1)->isHidden());
    // Tile 0 keeps its online picture, since only the hovered tile was refreshed.
    QVERIFY(Shows(g_DeviceTiles.at(0), "OnLine0.png"));
    // Runs the pending rescan now, so it does not spill into the next test.
    QVERIFY(Settle());
}

void TestDeviceTiles::staleTileIndexIsIgnored()
{
    UseWorld(HidSim::DefaultWorld());
    HidSim::ClearCallLog();
    // With three entries, only indexes 0 to 2 are valid: 3 and -1 are rejected before any
    // device-info query is made.
    QVERIFY(!RefreshPageTile(3));
    QVERIFY(!RefreshPageTile(-1));
    QVERIFY(HidSim::CallsOf("UsbFinderC_GetDeviceInfo").empty());
    // A tile of an older, longer build names an entry that no longer exists.
    mytoolButtonEnter stale;
    stale.setObjectName(QStringLiteral("btn7"));
    connect(&stale, &mytoolButtonEnter::tileEntered, this, [](int index) { RefreshPageTile(index); });
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&stale, &enter);
    QVERIFY(HidSim::CallsOf("UsbFinderC_GetDeviceInfo").empty());
    // The last valid index is still accepted after the rejected ones.
    QVERIFY(RefreshPageTile(2));
}

void TestDeviceTiles::rebuildFromATilesOwnClick()
{
    UseWorld(HidSim::DefaultWorld());
    // The QPointer turns null when the tile is destroyed, which shows when the deletion actually
    // happens.
    QPointer<mytoolButtonEnter> clicked = g_DeviceTiles.at(0);
    bool aliveAfterRebuild = false;
    connect(clicked.data(), &QToolButton::clicked, this, [&] {
        // As the library's callback does when it runs in a nested event loop
        // started from this click.
        SelectionUsbChangedCallback();
        aliveAfterRebuild = !clicked.isNull();
    });
    QTest::mouseClick(clicked.data(), Qt::LeftButton);
    // The tile must still exist when its own click handler returns from the rebuild, so it cannot
    // be deleted immediately during the rebuild.
    QVERIFY(aliveAfterRebuild);
    QVERIFY(!clicked.isNull());
    // After the rebuild, the old tile is gone from g_DeviceTiles, which again holds three new
    // tiles.
    QVERIFY(!g_DeviceTiles.contains(clicked.data()));
    QCOMPARE(g_DeviceTiles.size(), 3);
    // No event loop runs between these steps, so deferred deletes are flushed by hand; only then
    // is the old tile destroyed and just the rebuilt page left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(clicked.isNull());
    QCOMPARE(Form().stackedWidget->count(), 1);
}

void TestDeviceTiles::clickedTileFindsItsEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("entry");  // -1: none
    QTest::newRow("first") << "btn0" << 0;
    QTest::newRow("last") << "btn2" << 2;
    // Three entries, so btn3 is one past the end; label1 lacks the tile prefix and btn-1 is
    // negative.
    QTest::newRow("past the list") << "btn3" << -1;
    QTest::newRow("not a tile") << "label1" << -1;
    QTest::newRow("negative") << "btn-1" << -1;
}

void TestDeviceTiles::clickedTileFindsItsEntry()
{
    QFETCH(QString, name);
    QFETCH(int, entry);
    UseWorld(HidSim::DefaultWorld());
    QObject tile;
    tile.setObjectName(name);
    DeviceAllInfo found;
    QCOMPARE(TileDevice(&tile, &found), entry >= 0);
    if (entry >= 0)
        QCOMPARE(found.Path, g_PageDevices.at(entry).Path);
    // A null object is rejected even when an output is given.
    QVERIFY(!TileDevice(nullptr, &found));
}

void TestDeviceTiles::badgeAndKindOfListedProductIds_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<bool>("wired");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<int>("kind");
    QTest::newRow("1 kHz") << "P1" << false << "1KHz.png" << 1;
    QTest::newRow("2 kHz") << "P2" << false << "2KHz.png" << 2;
    QTest::newRow("4 kHz") << "P4" << false << "4KHz.png" << 3;
    QTest::newRow("8 kHz") << "P8" << false << "8KHz.png" << 4;
    // P18 is in both the 1 kHz and the 8 kHz lists; the first list wins, so it gets the 1KHz badge
    // and kind 1.
    QTest::newRow("1 and 8 kHz") << "P18" << false << "1KHz.png" << 1;
    // One mapping gives the kind and the badge: the first list, 1 kHz first.
    QTest::newRow("2 and 1 kHz") << "P12" << false << "1KHz.png" << 1;
    QTest::newRow("4 and 8 kHz") << "P48" << false << "4KHz.png" << 3;
    // A pid in no list gets an empty badge name and kind -1.
    QTest::newRow("unlisted receiver") << "PX" << false << "" << -1;
    // Being wired gives kind 0, but the badge still comes from the pid alone, since
    // RateBadgePicture takes only the pid.
    QTest::newRow("cable") << "P1" << true << "1KHz.png" << 0;
}

void TestDeviceTiles::badgeAndKindOfListedProductIds()
{
    QFETCH(QString, pid);
    QFETCH(bool, wired);
    QFETCH(QString, badge);
    QFETCH(int, kind);
    // The lists are set again on each row, in the order of the 1, 2, 4 and 8 kHz badges as the
    // rows show.
    ReceiverClass::SetPidLists({"P1", "P18", "P12"}, {"P2", "P12"}, {"P4", "P48"}, {"P8", "P18", "P48"});
    DeviceAllInfo device;
    device.Pid = pid;
    device.Wired = wired;
    QCOMPARE(RateBadgePicture(pid), badge);
    QCOMPARE(TileKind(device), kind);
}

void TestDeviceTiles::everyPictureNamedExists()
{
    UseWorld(HidSim::DefaultWorld());
    QStringList named = TestSupport::PicturesNamed(m_page);
    // The combo box's popup view is collected separately and added to the page's pictures.
    named << TestSupport::PicturesNamed(Form().comboBox->view());
    QStringList missing;
    for (const QString &file : qAsConst(named)) {
        if (!QFileInfo::exists(file))
            missing << file;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    // Guards against a collector that finds nothing, which would make the missing-file check pass
    // with no files checked.
    QVERIFY(named.size() > 20);
}

void TestDeviceTiles::screenshotOfTheDefaultWorld()
{
    UseWorld(HidSim::DefaultWorld());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    const QImage shot = m_page->grab().toImage();
    // The grabbed page must be 1020 by 700.
    QCOMPARE(shot.size(), QSize(1020, 700));
    // The centre of the first tile is the tile picture, not the page background.
    const QPoint tileCentre = g_DeviceTiles.at(0)->mapTo(m_page, QPoint(142, 180));
    // (30, 650) is taken as a page-background point for the comparison.
    QVERIFY(shot.pixelColor(tileCentre) != shot.pixelColor(QPoint(30, 650)));
    QVERIFY(TestSupport::SaveShot(shot, QStringLiteral("selection-page.png")));
    // Hides the page again, so tests after this one run with the page hidden as before.
    m_page->hide();
}

VOGM_TEST_MAIN(TestDeviceTiles)
#include "tst_devicetiles.moc"
