// The device page frame builds each settings page when it is first shown,
// and a page built late shows the device state. One table of sequences by
// pages: each sequence runs twice with the real main window and the simulated
// default world, once with every page built before the device list is used
// and once with no page built, then opens the pages and compares every
// control. The settings page and the macro editor stay unbuilt until they are
// shown, whatever the sequence brought. The wait popup closes after a tile
// click with only the button page built.

#include "connection.h"
#include "debouncetime.h"
#include "devicecache.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "hidusb_control.h"
#include "macrofile.h"
#include "macroini.h"
#include "mainwindowkit.h"
#include "myconmbobox.h"
#include "noticedialog.h"
#include "programwindow.h"
#include "testsupport.h"
#include "updaterepair.h"
#include "waits.h"
#include "worker.h"
#include "worldfixtures.h"
#include "writers.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <map>

namespace {

using Snapshot = QMap<QString, QString>;

// The pages by their navigation buttons, in stack order.
const QList<QPair<int, QString>> kPages{{Dialog::kButtonPage, "ButtonMain"},
                                        {Dialog::kSensorPage, "SensorButton"},
                                        {Dialog::kMacroPage, "MacroButton"},
                                        {Dialog::kSettingsPage, "FormSetting"}};

constexpr int kJapanese = 5;

QString PathOf(const QWidget *widget, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        QString part = w->objectName();
        if (part.isEmpty()) {
            const QObject *parent = w->parent();
            const int index = parent ? parent->children().indexOf(const_cast<QWidget *>(w)) : 0;
            part = QString("%1#%2").arg(w->metaObject()->className()).arg(index);
        }
        parts.prepend(part);
    }
    return parts.join('/');
}

// What a user can see of a control, and what decides how it reacts.
QString StateOf(const QWidget *w, const QWidget *root)
{
    QStringList s{w->metaObject()->className(), w->isVisibleTo(root) ? "shown" : "hidden",
                  w->isEnabled() ? "enabled" : "disabled",
                  QString("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height()),
                  "tip=" + w->toolTip(), "sheet=" + w->styleSheet(), "font=" + w->font().toString()};
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        s << "text=" + b->text() << (b->isChecked() ? "checked" : "unchecked");
    if (auto *l = qobject_cast<const QLabel *>(w))
        s << "text=" + l->text();
    if (auto *c = qobject_cast<const QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        s << "items=" + items.join('|') << QString("index=%1").arg(c->currentIndex());
    }
    // A hidden scroll area's bars take their range from its layout when it shows.
    const bool hiddenScrollBar = qobject_cast<const QScrollBar *>(w) && !w->isVisibleTo(root);
    if (auto *sl = qobject_cast<const QAbstractSlider *>(w); sl && !hiddenScrollBar)
        s << QString("value=%1 range=%2-%3").arg(sl->value()).arg(sl->minimum()).arg(sl->maximum());
    if (auto *sp = qobject_cast<const QAbstractSpinBox *>(w))
        s << "text=" + sp->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        s << "text=" + e->text();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        s << "text=" + t->toPlainText();
    if (auto *list = qobject_cast<const QListView *>(w); list && list->model()) {
        QStringList items;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            items << list->model()->index(i, 0).data().toString();
        const int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
        s << "items=" + items.join('|') << QString("row=%1").arg(row);
    }
    return s.join("; ");
}

// A combo box's popup list is laid out when it first opens: its insides are
// no part of what the page shows.
bool InsideClosedPopup(const QWidget *w, const QWidget *root)
{
    for (; w && w != root; w = w->parentWidget()) {
        if (w->inherits("QComboBoxPrivateContainer") && !w->isVisible())
            return true;
    }
    return false;
}

Snapshot SnapshotOf(const QWidget *page)
{
    Snapshot shot;
    for (const QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isWindow() && !InsideClosedPopup(w, page))
            shot.insert(PathOf(w, page), StateOf(w, page));
    }
    return shot;
}

QStringList Differences(const Snapshot &atStart, const Snapshot &late)
{
    QStringList out;
    for (auto it = atStart.begin(); it != atStart.end(); ++it) {
        if (late.value(it.key()) != it.value())
            out << it.key() + "\n   built at start: " + it.value() + "\n   built late:     " + late.value(it.key());
    }
    for (auto it = late.begin(); it != late.end(); ++it) {
        if (!atStart.contains(it.key()))
            out << it.key() + " only when built late: " + it.value();
    }
    return out;
}

bool Click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool BackToList(DialogMain *window)
{
    return Click(window->DevicePage(), "UpArrow")
           && QTest::qWaitFor([&] { return window->CurrentPage() == 0 && TestSupport::Settled(); }, TestSupport::kHangGuardMs);
}

bool Idle()
{
    return HidSim::WaitUntilIdle() && QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs)
           && HidSim::WaitUntilIdle();
}

// m2's stored settings in `profile` (the active one for -1) with the report
// rate, the current level and the DPI indicator changed, so that what the
// mouse reports differs from what the pages show.
bool ChangeStoredSettings(int profile)
{
    QByteArray stored = HidSim::StoredImage("m2", profile);
    stored[int(offsetof(FlashDataMap, ReportRate))] = 2;
    stored[int(offsetof(FlashDataMap, DpiLevel))] = 2;
    stored[int(offsetof(FlashDataMap, Lod))] = 2;
    stored[int(offsetof(FlashDataMap, DebounceTime))] = 11;
    stored[int(offsetof(FlashDataMap, DpiLedMode))] = 2;
    stored[int(offsetof(FlashDataMap, DpiLedOn))] = 1;
    stored[int(offsetof(FlashDataMap, DpiLedSpeed))] = 5;
    return HidSim::SetStoredImage("m2", stored, profile);
}

// The state holds what a step's report brought: waited for, as reports come
// when they come. A sequence that brought nothing would compare pages that
// show the same old values.
bool StateShows(const std::function<bool()> &brought)
{
    return QTest::qWaitFor(brought, TestSupport::kHangGuardMs) && Idle();
}

// The read a step asked for has been taken and nothing waits.
bool ReadTaken(const std::function<bool()> &done)
{
    return QTest::qWaitFor([&] { return done() && ImageIsDevicesOwn() && TestSupport::Settled(); },
                           TestSupport::kHangGuardMs)
           && Idle();
}

bool ChooseProfile(DialogMain *w, int profile)
{
    auto *box = w->DevicePage()->findChild<MyConmboBox *>("ProjectChoose");
    if (!box || !QTest::qWaitFor([box] { return box->count() == 4 && box->isEnabled(); }, TestSupport::kHangGuardMs))
        return false;
    box->setCurrentIndex(profile);
    emit box->activated(profile);
    return ReadTaken([profile] { return HidSim::ActiveProfile("m2") == profile; });
}

// The steps of each sequence, from the device list shown.
const std::map<QString, std::function<bool(DialogMain *)>> kCases{
    {"fill", [](DialogMain *w) { return TestSupport::OpenTile(w, "0xFF14"); }},
    {"device switch",
     [](DialogMain *w) {
         return TestSupport::OpenTile(w, "0xFF14") && BackToList(w) && TestSupport::OpenTile(w, "0xFF01");
     }},
    {"language change",
     [](DialogMain *w) {
         if (!TestSupport::OpenTile(w, "0xFF14") || !BackToList(w))
             return false;
         // The list's language box as a choice of Japanese.
         QMetaObject::invokeMethod(w->SelectionPage(), "on_comboBox_activated", Q_ARG(int, kJapanese));
         return TestSupport::OpenTile(w, "0xFF14");
     }},
    {"firmware version report",
     [](DialogMain *w) {
         // The mouse's next report brings the new version: waited for, as it
         // comes when it comes.
         return TestSupport::OpenTile(w, "0xFF14") && HidSim::SetVersion("m2", 0x0109)
                && QTest::qWaitFor([] { return g_CurrentDevice.Get().FirmwareVersion == QLatin1String("v1.9"); },
                                   TestSupport::kHangGuardMs)
                && Idle();
     }},
    {"receiver LED report",
     [](DialogMain *w) { return TestSupport::OpenTile(w, "0xFF14") && HidSim::ReceiverLedChanged("r4k", 3) && Idle(); }},
    {"status m2 FLAGS",
     [](DialogMain *w) {
         // The current level, the report rate and the DPI indicator are
         // reported changed. (The rate's report sends the image back, so the
         // indicator is read as the program last wrote it.)
         return TestSupport::OpenTile(w, "0xFF14") && ChangeStoredSettings(-1) && Fixtures::World("status m2 0x0B")
                && StateShows([] {
                       const FlashDataMap image = ReadImage();
                       return image.DpiLevel == 2 && image.ReportRate == 2;
                   });
     }},
    {"longrange-off r4k",
     [](DialogMain *w) {
         return TestSupport::OpenTile(w, "0xFF14") && Fixtures::World("longrange-off r4k")
                && StateShows([] { return DeviceState::Instance()->Receiver().longRangeAnnounced; });
     }},
    {"battery m2 12 charging",
     [](DialogMain *w) {
         return TestSupport::OpenTile(w, "0xFF14") && Fixtures::World("battery m2 12 charging")
                && StateShows([] {
                       const BatteryState battery = DeviceState::Instance()->Battery();
                       return battery.known && battery.level == 12 && battery.charging;
                   });
     }},
    {"reset-report m2",
     [](DialogMain *w) {
         // The receiver's options are applied and the mouse read again.
         return TestSupport::OpenTile(w, "0xFF14") && Fixtures::World("reset-report m2")
                && ReadTaken([] { return g_CheckDefaultMacros == 0 && g_SkipDongleQuery == 0; });
     }},
    {"profile switch",
     [](DialogMain *w) {
         return TestSupport::OpenTile(w, "0xFF14") && ChangeStoredSettings(1) && ChooseProfile(w, 1)
                && ReadImage().ReportRate == 2;
     }},
    {"refused write",
     [](DialogMain *w) {
         if (!TestSupport::OpenTile(w, "0xFF14") || !Fixtures::World("failwrite m2"))
             return false;
         auto *debounce = w->DevicePage()->findChild<DebounceTime *>("DebunceButton");
         if (!debounce)
             return false;
         const int before = ReadImage().DebounceTime;
         debounce->ChooseIndex(12);
         // Said why (the notice is answered), and the state kept the mouse's time.
         return Idle() && g_OfflineNoticeKind == kNoticeRefused && ReadImage().DebounceTime == before
                && int(uint8_t(HidSim::StoredImage("m2").at(int(offsetof(FlashDataMap, DebounceTime))))) == before;
     }},
};

}  // namespace

class TestPagesOnDemand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frameBuildsOnlyItself();
    void waitPopupClosesWithOnlyTheButtonPage();
    void pageBuiltLateShowsTheSame_data();
    void pageBuiltLateShowsTheSame();

private:
    DialogMain *StartProgram();
    void EndProgram();
    // The pages of one session: built with the frame, or when opened at its end.
    QMap<int, Snapshot> Session(const QString &steps, bool pagesAtStart);

    DialogMain *m_window = nullptr;
    // Sequences after which the settings page or the macro editor had been
    // built before it was shown.
    QStringList m_builtUnshown;
    // Sessions already run: (steps, pages at start) -> page snapshots.
    QMap<QPair<QString, bool>, QMap<int, Snapshot>> m_sessions;
};

void TestPagesOnDemand::init()
{
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
    MainWindowKit::ResetSharedState();
    g_FoundDevices.clear();
    QDir(DeviceCacheFolder()).removeRecursively();
    QDir(MacroFile::Folder()).removeRecursively();
    MacroIni::GetInstance()->SetValue("Language", "Language", "0");
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    HidSim::WaitUntilIdle();
}

void TestPagesOnDemand::cleanup()
{
    EndProgram();
}

DialogMain *TestPagesOnDemand::StartProgram()
{
    m_window = new DialogMain;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window, TestSupport::kHangGuardMs))
        qWarning("main window not exposed");
    // The frame follows the first paint; the list follows the library's first call.
    if (!QTest::qWaitFor([&] { return m_window->DevicePageBuilt() && g_PageDevices.size() == 3; }, TestSupport::kHangGuardMs))
        qWarning("device list not ready");
    return m_window;
}

void TestPagesOnDemand::EndProgram()
{
    delete m_window;
    m_window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StopUsbChanged();
    CloseConnection();
    HidSim::WaitUntilIdle();
}

void TestPagesOnDemand::frameBuildsOnlyItself()
{
    DialogMain *window = StartProgram();
    Dialog *frame = window->DevicePage();
    for (const auto &page : kPages)
        QVERIFY2(!frame->BuiltPage(page.first), qPrintable(page.second));
    QVERIFY(!frame->WaitPopupBuilt());
    // The firmware dialog is the window's, built when first asked for, then kept.
    QVERIFY(!window->RepairDialogBuilt());
    UpDateRepair *repair = window->RepairDialog();
    QCOMPARE(window->RepairDialog(), repair);
    QVERIFY(repair->isHidden());
    QVERIFY(!repair->parent());
    for (const auto &page : kPages)
        QVERIFY2(!frame->BuiltPage(page.first), qPrintable(page.second));
    // The worker and its online poll run from the frame's construction.
    QVERIFY(g_Worker);
    QVERIFY(g_OnlineTimer && g_OnlineTimer->isActive());
    QCOMPARE(g_OnlineTimer->interval(), Waits::Scaled(kOnlinePollMs));
}

void TestPagesOnDemand::waitPopupClosesWithOnlyTheButtonPage()
{
    TestSupport::ModalWatcher watcher;
    watcher.answer = false;
    DialogMain *window = StartProgram();
    // The cabled mouse: no receiver reports that would build the settings page.
    QVERIFY(TestSupport::OpenTile(window, "0xFF01"));
    QCOMPARE(watcher.Classes(), QStringList{"UpDataParam"});  // closed without a notice
    Dialog *frame = window->DevicePage();
    QVERIFY(frame->BuiltPage(Dialog::kButtonPage));
    QVERIFY(!frame->BuiltPage(Dialog::kSensorPage));
    QVERIFY(!frame->BuiltPage(Dialog::kMacroPage));
    // The popup saw both confirmations and took them back.
    QCOMPARE(int(g_SensorFilled), 0);
    QCOMPARE(int(g_ButtonFilled), 0);
}

QMap<int, Snapshot> TestPagesOnDemand::Session(const QString &steps, bool pagesAtStart)
{
    const QPair<QString, bool> key(steps, pagesAtStart);
    if (m_sessions.contains(key))
        return m_sessions.value(key);
    // The notices of a refused change are answered; the wait popup is left
    // to its timer.
    TestSupport::ModalWatcher watcher({{"MouseOffLine", "NewHong"}}, {"UpDataParam"});
    DialogMain *window = StartProgram();
    Dialog *frame = window->DevicePage();
    if (pagesAtStart) {
        for (const auto &page : kPages)
            Click(frame, page.second);
        Click(frame, "ButtonMain");
    }
    QMap<int, Snapshot> shots;
    if (!kCases.at(steps)(window)) {
        qWarning("the steps of \"%s\" did not complete", qPrintable(steps));
        EndProgram();
        return shots;
    }
    if (!pagesAtStart && (frame->BuiltPage(Dialog::kSettingsPage) || frame->BuiltPage(Dialog::kMacroPage)))
        m_builtUnshown << steps;
    for (const auto &page : kPages) {
        Click(frame, page.second);
        Idle();
        shots.insert(page.first, SnapshotOf(frame->BuiltPage(page.first)));
    }
    EndProgram();
    init();
    m_sessions.insert(key, shots);
    return shots;
}

void TestPagesOnDemand::pageBuiltLateShowsTheSame_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("steps");
    for (const auto &page : kPages) {
        for (const auto &steps : kCases)
            QTest::newRow(qPrintable(page.second + ", " + steps.first)) << page.first << steps.first;
    }
}

void TestPagesOnDemand::pageBuiltLateShowsTheSame()
{
    QFETCH(int, page);
    QFETCH(QString, steps);
    const Snapshot atStart = Session(steps, true).value(page);
    const Snapshot late = Session(steps, false).value(page);
    QVERIFY(!atStart.isEmpty());
    QVERIFY(!late.isEmpty());
    QVERIFY2(!m_builtUnshown.contains(steps), "a page was built before it was shown");
    const QStringList differences = Differences(atStart, late);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
}

VOGM_TEST_MAIN(TestPagesOnDemand)
#include "tst_pagesondemand.moc"
