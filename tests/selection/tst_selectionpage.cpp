/*
 * Tests the device-selection page (DialogChange) in a simulated HID world that has no devices. It
 * checks the page's widget tree, geometry and focus policies, and that building the page registers
 * one USB-change callback and leaves all scanning to that callback. It also covers how the repair
 * hint follows the stored failed-update record and the update-button signal, the Enter key,
 * placement of the repair dialog, the language box, the popup and window buttons, and a
 * screenshot. Each test calls Build, which makes a fresh UpdateRun and a page bound to it. init
 * clears the call log, the fail record and the stored language, and cleanup destroys the page
 * before the run and then waits for Settle.
 */
#include "dialogchange.h"
#include "globals.h"
#include "macroini.h"
#include "myconmbobox.h"
#include "noticedialog.h"
#include "postmsg.h"
#include "registrystore.h"
#include "selectionform.h"
#include "selectionworlds.h"
#include "testsupport.h"
#include "updaterepair.h"
#include "updaterunaccess.h"
#include "usbcallbacks.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QScreen>
#include <QtTest>
#include <memory>


using namespace SelectionWorlds;

namespace {

// label_2 text expected whenever the repair button is hidden.
const QString kConnectPrompt = QStringLiteral("Please connect your gaming device");
// label_2 text expected whenever the repair button is shown.
const QString kRepairText
    = QStringLiteral("A firmware update did not finish. Click the repair button to restore your device");

// A null QString removes the fail-info value under MouseDriveTestKey, while any other string, even
// an empty one, is stored. repairHintAtStart_data uses both cases to show that neither one brings
// up the repair hint.
void SetFailInfo(const QString &value)
{
    RegistryStore store;
    if (value.isNull())
        store.Remove(RegistryStore::MouseDriveTestKey(), QLatin1String(RegistryStore::kUpdateFailInfo));
    else
        store.SetValue(RegistryStore::MouseDriveTestKey(), QLatin1String(RegistryStore::kUpdateFailInfo), value);
}

// Reads a value from the MacroIni singleton, where the page stores its language and popup
// settings.
QString MacroValue(const char *group, const char *key)
{
    return MacroIni::GetInstance()->Value(QLatin1String(group), QLatin1String(key));
}

}  // namespace

class TestSelectionPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formLayout_data();
    void formLayout();
    void registersItsCallbackAndScansNothingItself();
    void repairHintAtStart_data();
    void repairHintAtStart();
    void callbackFollowsTheFailedUpdateRecord();
    void upDateButtonSwitchesTheHint();
    void enterKey_data();
    void enterKey();
    void repairDialogOpensOverThePage();
    void languageBox();
    void storedLanguageAtStart();
    void languageChangeEventResetsTheBox();
    void popupButtons();
    void windowButtons();
    void screenshotWithoutDevices();

private:
    // With a default RepairDialogSource the page has no firmware dialog to open, and enterKey
    // relies on this to expect no repair check signal.
    void Build(RepairDialogSource repairDialog = RepairDialogSource());
    // Builds a new SelectionForm over the current page on each call, so it is only valid between
    // Build and cleanup.
    SelectionForm Form() const { return SelectionForm(m_page.get()); }
    // Declared before m_page, and cleanup resets the page first, because the page holds a raw
    // pointer to this run.
    std::unique_ptr<UpdateRun> m_run;
    std::unique_ptr<DialogChange> m_page;
};

void TestSelectionPage::initTestCase()
{
    // Empty receiver and mouse lists for the whole test case, so every scan the page triggers
    // finds nothing.
    HidSim::SetWorld(Fixtures::WorldOf({}, {}));
}

void TestSelectionPage::init()
{
    // Resets the HidSim call log so registration and scan counts start from zero in each test.
    HidSim::ClearCallLog();
    SetFailInfo(QString());
    MacroIni::GetInstance()->Remove(QStringLiteral("Language"), QStringLiteral("Language"));
}

void TestSelectionPage::cleanup()
{
    // The page goes first because it was built with m_run.get(); destroying the run first would
    // leave the page pointing at a freed run.
    m_page.reset();
    m_run.reset();
    // Pending callbacks must settle before the next test sets up its own page.
    QVERIFY(Settle());
}

// The page shows the record of the run the window hands it, made now as at
// the program's start.
void TestSelectionPage::Build(RepairDialogSource repairDialog)
{
    // A new run on each Build, so states set through UpdateRunTestAccess never leak between tests.
    m_run = std::make_unique<UpdateRun>();
    m_page = std::make_unique<DialogChange>(nullptr, m_run.get(), std::move(repairDialog));
    // The constructor publishes the page through the g_DialogChange global, and code outside the
    // page reaches it that way.
    QCOMPARE(g_DialogChange, m_page.get());
}

// Each row gives an object name, its class, the object name of its parent widget, and the geometry
// relative to that parent. FindVer children use coordinates inside the 300x140 popup; for example,
// CloseButton_2 at x 275 with width 20 ends at 295.
void TestSelectionPage::formLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("frameChange") << "frameChange" << "QFrame" << "DialogChange" << QRect(0, 0, 1020, 700);
    QTest::newRow("MinButton") << "MinButton" << "QToolButton" << "frameChange" << QRect(940, 10, 20, 20);
    QTest::newRow("CloseButton") << "CloseButton" << "QToolButton" << "frameChange" << QRect(980, 10, 20, 20);
    QTest::newRow("comboBox") << "comboBox" << "MyConmboBox" << "frameChange" << QRect(790, 10, 142, 26);
    QTest::newRow("label_2") << "label_2" << "QLabel" << "frameChange" << QRect(0, 320, 1021, 121);
    QTest::newRow("LeftButton") << "LeftButton" << "QToolButton" << "frameChange" << QRect(10, 360, 46, 46);
    QTest::newRow("RightButton") << "RightButton" << "QToolButton" << "frameChange" << QRect(965, 360, 46, 46);
    QTest::newRow("Repair") << "Repair" << "QPushButton" << "frameChange" << QRect(740, 8, 36, 33);
    QTest::newRow("stackedWidget") << "stackedWidget" << "QStackedWidget" << "frameChange" << QRect(65, 200, 894, 360);
    QTest::newRow("FindVer") << "FindVer" << "QFrame" << "frameChange" << QRect(350, 300, 300, 140);
    QTest::newRow("CloseButton_2") << "CloseButton_2" << "QToolButton" << "FindVer" << QRect(275, 5, 20, 20);
    QTest::newRow("NewHong") << "NewHong" << "QToolButton" << "FindVer" << QRect(100, 90, 90, 24);
    QTest::newRow("FindVerlaebl") << "FindVerlaebl" << "QLabel" << "FindVer" << QRect(0, 20, 301, 51);
    QTest::newRow("NoApear") << "NoApear" << "QCheckBox" << "FindVer" << QRect(5, 120, 291, 18);
    QTest::newRow("label_3") << "label_3" << "QLabel" << "frameChange" << QRect(0, 530, 1021, 121);
}

void TestSelectionPage::formLayout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    Build();
    QCOMPARE(m_page->objectName(), QStringLiteral("DialogChange"));
    QCOMPARE(m_page->size(), QSize(1020, 700));
    const QWidget *widget = m_page->findChild<QWidget *>(name);
    QVERIFY(widget);
    // className() would report the base combo box for MyConmboBox, so only the C++ type is checked
    // there.
    if (className == QLatin1String("MyConmboBox"))  // no meta-object of its own
        QVERIFY(dynamic_cast<const MyConmboBox *>(widget));
    else
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), geometry);
    // Every listed widget except the two frames, the stacked widget and the labels must take no
    // keyboard focus.
    if (widget != Form().frameChange && widget != Form().stackedWidget && widget != Form().FindVer
        && !qobject_cast<const QLabel *>(widget))
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
}

// Building the page must register exactly one StartUsbChanged call with argument "600" and must
// not scan by itself. After Settle, exactly one callback has run and it made 5 scans, so any extra
// scan added to the constructor or callback fails here.
void TestSelectionPage::registersItsCallbackAndScansNothingItself()
{
    Build();
    const auto registrations = HidSim::CallsOf("StartUsbChanged");
    QCOMPARE(int(registrations.size()), 1);
    QCOMPARE(registrations.front().arguments, QStringLiteral("600"));
    QVERIFY(HidSim::CallsOf("UsbFinderC_FindHidDevicesByDefaultDeviceId").empty());
    QVERIFY(Settle());
    QCOMPARE(int(HidSim::CallsOf("callback:usb").size()), 1);
    QCOMPARE(int(HidSim::CallsOf("UsbFinderC_FindHidDevicesByDefaultDeviceId").size()), 5);
}

void TestSelectionPage::repairHintAtStart_data()
{
    // A null string means SetFailInfo removes the value rather than storing it.
    QTest::addColumn<QString>("failInfo");  // null: no value
    QTest::addColumn<bool>("repairShown");
    QTest::newRow("no record") << QString() << false;
    QTest::newRow("empty record") << QStringLiteral("") << false;
    QTest::newRow("failed update") << QStringLiteral("211,8,18,1") << true;
}

void TestSelectionPage::repairHintAtStart()
{
    QFETCH(QString, failInfo);
    QFETCH(bool, repairShown);
    SetFailInfo(failInfo);
    Build();
    // isHidden is used because the page is never shown, and isVisible would report every child as
    // not visible.
    QCOMPARE(!Form().Repair->isHidden(), repairShown);
    QCOMPARE(Form().label_2->text(), repairShown ? kRepairText : kConnectPrompt);
    // The first callback finds no device and keeps the hint.
    QVERIFY(Settle());
    // The same state is checked again after the first callback, which runs against the empty
    // world.
    QCOMPARE(!Form().Repair->isHidden(), repairShown);
    QCOMPARE(Form().label_2->text(), repairShown ? kRepairText : kConnectPrompt);
    QVERIFY(!Form().label_2->isHidden());
    QVERIFY(Form().label_3->isHidden());
}

// Each Register call runs SelectionUsbChangedCallback after the record has been changed, and the
// hint follows the record both ways: a stored record shows the repair button and text, and a
// removed one restores the connect prompt.
void TestSelectionPage::callbackFollowsTheFailedUpdateRecord()
{
    Build();
    QVERIFY(Settle());
    SetFailInfo(QStringLiteral("210,4,18,2"));
    QVERIFY(Register(SelectionUsbChangedCallback));
    QVERIFY(!Form().Repair->isHidden());
    QCOMPARE(Form().label_2->text(), kRepairText);
    SetFailInfo(QString());
    QVERIFY(Register(SelectionUsbChangedCallback));
    QVERIFY(Form().Repair->isHidden());
    QCOMPARE(Form().label_2->text(), kConnectPrompt);
}

// The update-button signal alone switches the hint, with no fail record stored: false shows the
// repair state and true hides it.
void TestSelectionPage::upDateButtonSwitchesTheHint()
{
    Build();
    PostMsg::GetInstance()->EmitUpDateButton(false);
    QVERIFY(!Form().Repair->isHidden());
    QCOMPARE(Form().label_2->text(), kRepairText);
    PostMsg::GetInstance()->EmitUpDateButton(true);
    QVERIFY(Form().Repair->isHidden());
    QCOMPARE(Form().label_2->text(), kConnectPrompt);
}

// All four combinations of popup and repair hint visibility before Enter is pressed.
void TestSelectionPage::enterKey_data()
{
    QTest::addColumn<bool>("popupShown");
    QTest::addColumn<bool>("repairShown");
    QTest::newRow("nothing shown") << false << false;
    QTest::newRow("popup shown") << true << false;
    QTest::newRow("popup and repair shown") << true << true;
    QTest::newRow("repair shown") << false << true;
}

void TestSelectionPage::enterKey()
{
    QFETCH(bool, popupShown);
    QFETCH(bool, repairShown);
    Build();
    // The popup and the repair hint are set directly rather than through a callback.
    Form().FindVer->setVisible(popupShown);
    m_page->ShowRepairHint(repairShown);
    QSignalSpy repairChecks(PostMsg::GetInstance(), &PostMsg::SigRepairCheckUpdate);

    // Enter always hides the FindVer popup and leaves the repair button exactly as it was.
    PostMsg::GetInstance()->EmitEnterKey();
    QVERIFY(Form().FindVer->isHidden());
    QCOMPARE(!Form().Repair->isHidden(), repairShown);
    // A page without a firmware dialog to open does nothing.
    QCOMPARE(repairChecks.count(), 0);
    // A click on Repair, like Enter, emits no check and opens no repair check in the run.
    QTest::mouseClick(Form().Repair, Qt::LeftButton);
    QCOMPARE(repairChecks.count(), 0);
    QVERIFY(!m_run->CheckIsOpen(UpdateRun::Kind::Repair));
}

void TestSelectionPage::repairDialogOpensOverThePage()
{
    std::unique_ptr<UpDateRepair> repair;
    SetFailInfo(QStringLiteral("211,8,18,3"));
    // The lambda captures the unique_ptr by reference, so it returns the dialog created on the
    // next line. Called before that line, it would return null.
    Build([&repair] { return repair.get(); });
    repair = std::make_unique<UpDateRepair>(nullptr, m_run.get());
    // Moves the page away from the screen origin so the centring offset is actually tested.
    m_page->move(100, 50);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs));
    PostMsg *hub = PostMsg::GetInstance();
    QSignalSpy repairChecks(hub, &PostMsg::SigRepairCheckUpdate);

    PostMsg::GetInstance()->EmitEnterKey();  // Return does what a click does
    QCOMPARE(repairChecks.count(), 1);
    QVERIFY(repair->isVisible());
    QVERIFY(repair->isModal());
    // Expected position: the dialog centred over the 1020x700 page. For example, a 400x300 dialog
    // over a page whose top-left is at (100,50) goes to (410,250), and KeptInside then keeps it
    // within the page rectangle and the available screen area.
    const QPoint topLeft = m_page->mapToGlobal(QPoint(0, 0));
    const QRect centred(topLeft + QPoint((1020 - repair->width()) / 2, (700 - repair->height()) / 2),
                        repair->size());
    const QRect screen = m_page->screen()->availableGeometry();
    QCOMPARE(repair->pos(), KeptInside(centred, QRect(topLeft, m_page->size()), screen).topLeft());
    QVERIFY(screen.contains(repair->geometry()));

    // While it shows the check, every device-list change asks it to look again.
    QVERIFY(m_run->CheckIsOpen(UpdateRun::Kind::Repair));
    QVERIFY(Register(SelectionUsbChangedCallback));
    // With the repair check open, each callback emits one more SigRepairCheckUpdate.
    QCOMPARE(repairChecks.count(), 2);
    const UpdateRun::State checked = m_run->CurrentState();
    UpdateRun::State running = checked;
    // While the run is flashing, the callback asks for no check, so the count stays at 2.
    running.stage = UpdateRun::Stage::Flashing;
    UpdateRunTestAccess(*m_run).SetState(running);
    QVERIFY(Register(SelectionUsbChangedCallback));
    QCOMPARE(repairChecks.count(), 2);
    // A run's result stays until the user closes it: no check replaces it.
    UpdateRun::State ended = checked;
    ended.stage = UpdateRun::Stage::Failed;
    ended.outcome = UpdateRun::Outcome::Failed;
    UpdateRunTestAccess(*m_run).SetState(ended);
    QVERIFY(Register(SelectionUsbChangedCallback));
    QCOMPARE(repairChecks.count(), 2);
    // Restores the checked state so only hiding the dialog differs in the final step.
    UpdateRunTestAccess(*m_run).SetState(checked);
    // Closed, it shows no check any more.
    repair->hide();
    // Hiding the dialog alone closes the repair check in the run.
    QVERIFY(!m_run->CheckIsOpen(UpdateRun::Kind::Repair));
    QVERIFY(Register(SelectionUsbChangedCallback));
    QCOMPARE(repairChecks.count(), 2);
    // Destroys the page while the local dialog still exists, because the page's dialog source
    // refers to that local through the lambda capture.
    m_page.reset();
}

// The box holds only English. Activating index 0 stores "0" under Language/Language and emits both
// SigChangeLanguage and SigLanguageSameB with 0.
void TestSelectionPage::languageBox()
{
    Build();
    QCOMPARE(Form().comboBox->count(), 1);
    QCOMPARE(Form().comboBox->itemText(0), QStringLiteral("English"));
    QCOMPARE(Form().comboBox->currentIndex(), 0);
    QCOMPARE(Form().comboBox->maxVisibleItems(), 5);

    QSignalSpy changed(PostMsg::GetInstance(), &PostMsg::SigChangeLanguage);
    QSignalSpy same(PostMsg::GetInstance(), &PostMsg::SigLanguageSameB);
    emit Form().comboBox->activated(0);
    QCOMPARE(MacroValue("Language", "Language"), QStringLiteral("0"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    QCOMPARE(same.count(), 1);
    QCOMPARE(same.at(0).at(0).toInt(), 0);

    // The settings page chose a language this box has no item for.
    PostMsg::GetInstance()->EmitLanguageSameA(2);
    // A language index with no item leaves the box with no current item (-1).
    QCOMPARE(Form().comboBox->currentIndex(), -1);
    PostMsg::GetInstance()->EmitLanguageSameA(0);
    QCOMPARE(Form().comboBox->currentIndex(), 0);
}

// A stored language of "1" has no item in the box, so the index starts at -1 and label_3 shows
// non-English text. Changing to language 0 brings the English texts.
void TestSelectionPage::storedLanguageAtStart()
{
    MacroIni::GetInstance()->SetValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("1"));
    Build();
    QCOMPARE(Form().comboBox->currentIndex(), -1);
    QVERIFY(!Form().label_3->text().isEmpty());
    QVERIFY(Form().label_3->text() != QStringLiteral("Click a device to start"));
    // At start label_2 matches the g_ConnectPromptText global, not the English constant.
    QCOMPARE(Form().label_2->text(), g_ConnectPromptText);
    PostMsg::GetInstance()->EmitChangeLanguage(0);
    QCOMPARE(Form().label_3->text(), QStringLiteral("Click a device to start"));
    QCOMPARE(Form().label_2->text(), kConnectPrompt);
    QCOMPARE(Form().NoApear->text(), QStringLiteral("Do not show again"));
}

// After index 3 has cleared the selection, a LanguageChange event refills the box with its one
// item and selects index 0. Neither activated nor currentIndexChanged fires, so handlers bound to
// those signals do not run.
void TestSelectionPage::languageChangeEventResetsTheBox()
{
    Build();
    PostMsg::GetInstance()->EmitLanguageSameA(3);
    QSignalSpy activated(Form().comboBox, QOverload<int>::of(&QComboBox::activated));
    QSignalSpy indexChanged(Form().comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(m_page.get(), &change);
    QCOMPARE(Form().comboBox->count(), 1);
    QCOMPARE(Form().comboBox->currentIndex(), 0);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(indexChanged.count(), 0);
}

void TestSelectionPage::popupButtons()
{
    Build();
    QVERIFY(Form().FindVer->isHidden());
    // Dressed when first shown, not before.
    m_page->show();
    // Showing the page does not style the hidden popup; the style sheets appear only once FindVer
    // itself is shown.
    QVERIFY(Form().FindVer->styleSheet().isEmpty());
    Form().FindVer->show();
    QVERIFY(Form().FindVer->styleSheet().contains("/Picture/WarningDialog/BackGround.png"));
    QVERIFY(Form().NewHong->styleSheet().contains("/Picture/WarningDialog/Confirm.png"));
    QTest::mouseClick(Form().NewHong, Qt::LeftButton);
    QVERIFY(Form().FindVer->isHidden());
    Form().FindVer->show();
    QTest::mouseClick(Form().CloseButton_2, Qt::LeftButton);
    QVERIFY(Form().FindVer->isHidden());

    // Each click on NoApear toggles FindNew/IsShow: the first writes "1" and the second writes
    // "0".
    Form().NoApear->click();
    QCOMPARE(MacroValue("FindNew", "IsShow"), QStringLiteral("1"));
    Form().NoApear->click();
    QCOMPARE(MacroValue("FindNew", "IsShow"), QStringLiteral("0"));
}

// MinButton emits SigChangeSize with 2 and CloseButton with 3, once each and in click order.
void TestSelectionPage::windowButtons()
{
    Build();
    QSignalSpy size(PostMsg::GetInstance(), &PostMsg::SigChangeSize);
    QTest::mouseClick(Form().MinButton, Qt::LeftButton);
    QTest::mouseClick(Form().CloseButton, Qt::LeftButton);
    QCOMPARE(size.count(), 2);
    QCOMPARE(size.at(0).at(0).toInt(), 2);
    QCOMPARE(size.at(1).at(0).toInt(), 3);
}

void TestSelectionPage::screenshotWithoutDevices()
{
    // A stored fail record puts the repair hint in the saved screenshot, named
    // selection-repair.png.
    SetFailInfo(QStringLiteral("211,4,18,2"));
    Build();
    QVERIFY(Settle());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get(), TestSupport::kHangGuardMs));
    const QImage shot = m_page->grab().toImage();
    QCOMPARE(shot.size(), QSize(1020, 700));
    QVERIFY(TestSupport::SaveShot(shot, QStringLiteral("selection-repair.png")));
}

VOGM_TEST_MAIN(TestSelectionPage)
#include "tst_selectionpage.moc"
