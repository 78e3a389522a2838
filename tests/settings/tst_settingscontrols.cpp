// The settings page's controls against the simulated devices: the receiver
// options' blocks as the model, the link and the reports decide, what long
// range and the LED send to the receiver, the offline notices, the language
// box, start at login, the mouse-settings and web links, and pairing.

#include "autostart.h"
#include "connection.h"
#include "discovery.h"
#include "formsetting.h"
#include "devicestate.h"
#include "globals.h"
#include "guithread.h"
#include "hidcallback.h"
#include "hidusb.h"
#include "macroini.h"
#include "match.h"
#include "mousesettings.h"
#include "devicesession.h"
#include "panelfixture.h"
#include "postmsg.h"
#include "testsupport.h"
#include "weblink.h"
#include "worldfixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <sys/stat.h>

using namespace Fixtures;

namespace {

template <typename T = QWidget>
T *Child(QWidget *page, const QString &name)
{
    // findChild searches the page's whole tree by object name and type.
    T *child = page->findChild<T *>(name);
    // qFatal stops the whole run with the missing name, so a renamed form widget gives a clear
    // message and not a null dereference later.
    if (!child)
        qFatal("the settings page has no %s", qPrintable(name));
    return child;
}

using TestSupport::Listed;

// `device` becomes the current device of an open connection whose reports go
// to the program's data callback, its mouse's image read when it answers.
void OpenSession(const QString &device)
{
    // The existing comment above says what this opens; the flag and the wait follow.
    TestSupport::OpenAsCurrentDevice(device);
    g_SessionActive = 1;
    // Waits until the simulated HID traffic started by the open has finished, so the device's
    // answers are in before the case goes on.
    HidSim::WaitUntilIdle();
}

// `device`, whose mouse is off, as the current device of an open connection.
void OpenOffline(const QString &device)
{
    // Unlike OpenSession there is no wait for answers, because the switched-off mouse sends none.
    g_CurrentDevice.Set(Listed(device));
    SetCurrentPath(HidSim::PathOf(device));
    OpenCurrentDevice();
    g_SessionActive = 1;
}

// Runs `emitting` as the device state does after the data callback or the
// worker handed it a result: on the GUI thread, while a thread of its own
// waits; the GUI thread's events are served until it has returned.
bool EmitFromThread(const std::function<void()> &emitting)
{
    // QThread::create runs the lambda on a new thread, and RunOnGuiThread blocks that thread until
    // the GUI thread has run `emitting`.
    std::unique_ptr<QThread> thread(QThread::create([emitting] { RunOnGuiThread(emitting); }));
    thread->start();
    // qWaitFor spins the GUI event loop, which is what serves RunOnGuiThread's call; kHangGuardMs
    // turns a call that never runs into a failed check, and wait(1000) joins the finished thread
    // before the unique_ptr destroys it.
    return QTest::qWaitFor([&] { return thread->isFinished(); }, TestSupport::kHangGuardMs) && thread->wait(1000);
}

// The device chosen as the device list has it, nothing of it reported yet,
// its reports taken as the current connection's.
void UseRecord(const DeviceAllInfo &device)
{
    // The device state opens the record first; BeginConnection then takes it with the current
    // path, so reports count as this connection's.
    DeviceState::Instance()->Open(device);
    BeginConnection(device, QByteArray(g_CurrentPath));
}

// The receiver reported its long-range state, as the data callback hands it over.
bool ReportLongRange(bool on)
{
    return EmitFromThread([on] { DeviceState::Instance()->TakeLongRange(OpenedConnection().serial, on, true); });
}

// The receiver reported its LED mode, as the data callback hands it over.
void EmitRgb(int mode)
{
    // Starts from the stored receiver record, so only the mode byte differs from what the program
    // already holds.
    DongleRGB record = ReadDongleRgb();
    // The cast keeps the low byte; the cases pass modes 0 to 4.
    record.Mode = uint8_t(mode);
    QVERIFY(EmitFromThread([record] { DeviceState::Instance()->TakeReceiverLed(OpenedConnection().serial, record, true); }));
}

// The widget names of each block; Blocks counts how many of them are visible to tell whether a
// block is hidden, shown or partly shown.
const QStringList kLongRangeBlock{"TitleButton_6", "label_11", "checkBox_2", "textEdit"};
const QStringList kLedBlock{"TitleButton_7", "label_14", "ReUntil", "ReUntil_2", "ReUntil_3",
                            "textEdit_2", "textEdit_3", "textEdit_4"};

// The blocks in short: long range "-" hidden, "o" shown, "x" shown and
// checked; the LED block "-" hidden, else the checked box 1-3 (0 none); then
// the layout, "710" or "860" (anything else: its sizes and places disagree).
QString Blocks(QWidget *page)
{
    // Returns 0 when no widget of the block is visible, 1 when all are, and -1 when only some are.
    const auto shown = [page](const QStringList &names) {
        int count = 0;
        for (const QString &name : names)
            count += Child(page, name)->isHidden() ? 0 : 1;
        return count == 0 ? 0 : count == names.size() ? 1 : -1;
    };
    const int longRange = shown(kLongRangeBlock);
    const int led = shown(kLedBlock);
    if (longRange < 0 || led < 0)
        return "a block partly shown";
    // "-" when long range is hidden, else "x" or "o" from checkBox_2.
    QString text = longRange == 0 ? "-" : Child<QCheckBox>(page, "checkBox_2")->isChecked() ? "x" : "o";
    int checked = 0;
    // When several boxes are checked, the highest mode wins.
    for (int mode = 1; mode <= 3; ++mode) {
        // Mode 1 is ReUntil, and modes 2 and 3 are ReUntil_2 and ReUntil_3.
        if (Child<QCheckBox>(page, mode == 1 ? "ReUntil" : QString("ReUntil_%1").arg(mode))->isChecked())
            checked = mode;
    }
    text += led == 0 ? QString(" -") : QString(" %1").arg(checked);
    QWidget *content = Child(page, "scrollAreaWidgetContents");
    const int height = content->maximumHeight();
    const QPoint web = Child(page, "pushButton_3")->pos();
    const QPoint company = Child(page, "pushButton_4")->pos();
    // The compact layout is 710 high, with the web link at (610,620) and the other link at
    // (490,640); the expanded one is 860 high, with both links 170 pixels lower.
    const bool compact = height == 710 && web == QPoint(610, 620) && company == QPoint(490, 640);
    const bool expanded = height == 860 && web == QPoint(610, 790) && company == QPoint(490, 810);
    // Minimum and maximum height must be equal, so the content has a fixed height as well as a
    // known layout.
    if (content->minimumHeight() != height || !(compact || expanded))
        return text + " bad layout";
    // For example "x 2 860": long range shown and checked, LED mode 2, expanded layout.
    return text + QString(" %1").arg(height);
}

QStringList Calls(const QString &function)
{
    QStringList out;
    // The arguments of each recorded call of one function, in call order.
    for (const HidSim::CallRecord &record : HidSim::CallsOf(function))
        out << record.arguments;
    return out;
}

QStringList CallTrail(const QStringList &functions)
{
    QStringList out;
    // Keeps calls of several functions in one list in log order, so their order against each other
    // can be compared; each entry reads function(arguments).
    for (const HidSim::CallRecord &record : HidSim::CallLog()) {
        if (functions.contains(record.function))
            out << record.function + "(" + record.arguments + ")";
    }
    return out;
}

HidSim::Receiver ReceiverNamed(const QString &name)
{
    // Returns a copy of the world's receiver, so it shows that receiver's state at the moment of
    // the call.
    for (const HidSim::Receiver &receiver : HidSim::CurrentWorld().receivers) {
        if (receiver.name == name)
            return receiver;
    }
    qFatal("no receiver %s", qPrintable(name));
    return {};
}

// Reads an Exec value back as a desktop-entry reader does: the string escapes
// first, then the quoting, then "%%". Returns the arguments.
QStringList ExecArguments(const QString &value)
{
    // First pass: undoes the string escapes \n, \t, \r, \s and \\; any other escaped character
    // becomes '?', so an unexpected escape cannot match a path.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next == 'r' ? QChar('\r')
                        : next == 's' ? QChar(' ') : next == '\\' ? QChar('\\') : QChar('?');
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool inArgument = false;
    // Second pass: splits on blanks outside quotes; inside quotes a backslash takes the next
    // character as it is, and '"' closes the quote.
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            // An opening quote starts an argument even if it stays empty, so "" gives one empty
            // argument.
            quoted = inArgument = true;
        } else if (c == ' ') {
            // Only a started argument is kept, so several blanks in a row add no empty arguments.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    // "%%" inside quotes too.
    for (QString &argument : arguments)
        argument.replace("%%", "%");
    return arguments;
}

QMap<QString, QString> EntryValues(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    // A missing or unreadable file gives an empty map.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Splits at the first '=', so '=' inside a value stays in it.
        const int equals = line.indexOf('=');
        // A line with no '=', such as a group header, becomes a key with an empty value; a
        // repeated key keeps its last value, because insert replaces.
        values.insert(equals < 0 ? line : line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
    }
    return values;
}

// The message of the notice that `act` opens, which is then closed with its
// OK; empty when `act` returns without opening one.
QString NoticeOpenedBy(const std::function<void()> &act)
{
    QString text;
    // When `act` opens a modal dialog, that dialog's loop fires the zero-time timer, and WithModal
    // then reads the dialog's label and closes it through the NewHong button.
    QTimer timer;  // fires only inside a modal's event loop opened by `act`
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&text] {
        TestSupport::WithModal([&text](QWidget *modal) {
            if (auto *label = modal->findChild<QLabel *>("label"))
                text = label->text();
            TestSupport::AnswerModal(modal, "NewHong");
        });
    });
    // If `act` returns without running an event loop, the timer never fires and is destroyed with
    // this function, so the text stays empty.
    timer.start(0);
    act();
    return text;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // "<missing>" makes a missing file compare unequal to any content, including an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Comparing the written count with the size also fails a short write.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The names in the autostart folder, sorted.
QStringList AutostartFolder()
{
    // System and hidden entries are listed too, so a FIFO or a dot-file at an entry's name is
    // counted; names are sorted.
    return QDir(QFileInfo(Autostart::EntryPath()).path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every address handed over, in order.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls its target by method name, so this must be a slot.
    void Open(const QUrl &url) { opened << url; }
};

}  // namespace

class TestSettingsControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void blocksFollowModelLinkAndReports_data();
    void blocksFollowModelLinkAndReports();
    void ledModeOutsideOneToThreeShowsTheBlockOnly_data();
    void ledModeOutsideOneToThreeShowsTheBlockOnly();
    void importNeverShowsLongRange();
    void optionsReachTheReceiver();
    void aWholeReadShowsTheReceiverOptions();
    void nothingIsSentBeforeWritesAreAllowed();
    void offlineChangesRaiseTheNotice();
    void ledReportReachesThePageThroughTheDataCallback();
    void languageBoxStoresThenAnnounces();
    void autostartEntryFollowsTheBox();
    void autostartBoxGoesBackWhenTheEntryCannotChange_data();
    void autostartBoxGoesBackWhenTheEntryCannotChange();
    void autostartEntryQuotesTheProgramPath_data();
    void autostartEntryQuotesTheProgramPath();
    void autostartFolderFollowsXdgConfigHome_data();
    void autostartFolderFollowsXdgConfigHome();
    void earlierAutostartEntryThroughTheBox();
    void earlierAutostartEntry_data();
    void earlierAutostartEntry();
    void mouseSettingsToolByDesktopAndPath_data();
    void mouseSettingsToolByDesktopAndPath();
    void mouseSettingsLinkStartsTheTool();
    void mouseSettingsWithoutToolSaysSo();
    void webLinkOpensItsText();
    void webLinkTakesWebAddressesOnly_data();
    void webLinkTakesWebAddressesOnly();
    void webLinkRefusesOtherSchemesWithANotice();
    void pairingOfflineShowsNoDialog();
    void pairingHandsTheConnectionBack();

private:
    FormSetting *NewPage();
    // Destroyed in cleanup and in NewPage, so at most one page exists at a time.
    std::unique_ptr<FormSetting> m_page;
    // Becomes XDG_CONFIG_HOME for the whole run, so autostart entries are written inside it and
    // removed with it.
    QTemporaryDir m_config;
};

void TestSettingsControls::initTestCase()
{
    // Set before any page is built, so every autostart path the cases see lies in the temporary
    // folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // As the device page sets it: the pairing button opens the pairing dialog.
    FormSetting::SetPairingOpener(&RunPairingFromSettingsPage);
}

void TestSettingsControls::init()
{
    // Each case starts from the default simulated world with fast timing, so state set by one case
    // does not reach the next.
    HidSim::World world = HidSim::DefaultWorld();
    world.timing = FastTiming();
    HidSim::SetWorld(world);
    // Writes to the receiver start blocked; cases that test sending allow them only after the page
    // shows the state they need.
    g_WritesAllowed = 0;
    g_SensorRefreshing = 0;
    g_ButtonRefreshing = 0;
    // The stored receiver record starts as a default-built DongleRGB.
    StoreDongleRgb(DongleRGB{});
    // The stored language starts at index 0.
    MacroIni::GetInstance()->SetValue("Language", "Language", "0");
    // The call log starts empty, so Calls and CallTrail see only this case's calls.
    HidSim::ClearCallLog();
}

void TestSettingsControls::cleanup()
{
    // The page goes before the next case sets up its world.
    m_page.reset();
    g_WritesAllowed = 0;
    // Drops any launcher a case installed; one of them captures a local of its case by reference.
    MouseSettings::SetLauncher({});
}

FormSetting *TestSettingsControls::NewPage()
{
    // The old page is destroyed before the new one is built, so two pages never exist at the same
    // time.
    m_page.reset();
    m_page = std::make_unique<FormSetting>();
    return m_page.get();
}

// ---- the receiver options' blocks ---------------------------------------------------------

void TestSettingsControls::blocksFollowModelLinkAndReports_data()
{
    QTest::addColumn<int>("driveIndex");
    QTest::addColumn<int>("linkType");
    QTest::addColumn<QStringList>("expected");  // after SigForm, SigLongRangeMode(true), SigRGBValue(2), SigForm

    // Drive3 shows neither block on any receiver, whatever is reported.
    QTest::newRow("Drive3 (-1,-1) on the 8 kHz receiver")
        << 2 << 5 << QStringList{"- - 710", "- - 710", "- - 710", "- - 710"};
    QTest::newRow("Drive3 (-1,-1) on the 4 kHz receiver")
        << 2 << 1 << QStringList{"- - 710", "- - 710", "- - 710", "- - 710"};
    // On cable the long-range report shows the block, but the next form signal hides it again, and
    // the LED report shows nothing.
    QTest::newRow("Drive1 (1,2) on cable")
        << 0 << 2 << QStringList{"- - 710", "x - 710", "x - 710", "- - 710"};
    // On the 4 kHz receiver the form shows long range unchecked and the report checks it; LED mode
    // 2 opens the LED block in the 860 layout, and the next form hides the LED block but keeps
    // long range.
    QTest::newRow("Drive1 (1,2) on the 4 kHz receiver")
        << 0 << 1 << QStringList{"o - 710", "x - 710", "x 2 860", "x - 710"};
    QTest::newRow("Drive2 (0,1) on the 4 kHz receiver")
        << 1 << 1 << QStringList{"o - 710", "x - 710", "x 2 860", "x - 710"};
    // On the 2 kHz receiver the LED report shows nothing, while long range behaves as on the 4 kHz
    // one.
    QTest::newRow("Drive2 (0,1) on the 2 kHz receiver")
        << 1 << 4 << QStringList{"o - 710", "x - 710", "x - 710", "x - 710"};
}

void TestSettingsControls::blocksFollowModelLinkAndReports()
{
    QFETCH(int, driveIndex);
    QFETCH(int, linkType);
    QFETCH(QStringList, expected);
    // A record built by hand, so each row sets only the model and the link.
    DeviceAllInfo device;
    device.DriveIndex = driveIndex;
    device.LinkType = uint8_t(linkType);
    // Wired is derived with IsWiredLink, so the record agrees with its own link type.
    device.Wired = DeviceAllInfo::IsWiredLink(uint8_t(linkType));
    UseRecord(device);
    FormSetting *page = NewPage();
    PostMsg *hub = PostMsg::GetInstance();

    QStringList seen;
    // The form signal is emitted from the GUI thread while another thread waits, as the program
    // emits it.
    QVERIFY(EmitFromThread([hub] { hub->EmitForm(); }));
    seen << Blocks(page);
    QVERIFY(ReportLongRange(true));
    seen << Blocks(page);
    EmitRgb(2);
    seen << Blocks(page);
    QVERIFY(EmitFromThread([hub] { hub->EmitForm(); }));
    seen << Blocks(page);
    // All four states are compared at once, so a failure shows the whole sequence.
    QCOMPARE(seen, expected);
}

void TestSettingsControls::ledModeOutsideOneToThreeShowsTheBlockOnly_data()
{
    QTest::addColumn<int>("mode");
    // Both modes lie outside 1 to 3.
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
}

void TestSettingsControls::ledModeOutsideOneToThreeShowsTheBlockOnly()
{
    QFETCH(int, mode);
    UseRecord(Listed("r4k"));
    FormSetting *page = NewPage();
    // Mode 3 arrives before the form, and after the form the LED block is still hidden.
    EmitRgb(3);
    QVERIFY(EmitFromThread([] { PostMsg::GetInstance()->EmitForm(); }));
    QCOMPARE(Blocks(page), QString("o - 710"));
    EmitRgb(mode);
    // A mode outside 1 to 3 opens the LED block but moves no box, so the box of the earlier mode 3
    // stays checked.
    QCOMPARE(Blocks(page), QString("o 3 860"));
}

// After a settings import the long-range block is hidden where the model
// lacks it, and never shown.
void TestSettingsControls::importNeverShowsLongRange()
{
    UseRecord(Listed("r4k"));
    FormSetting *page = NewPage();
    // The import signal is emitted directly on the GUI thread; before any form it leaves both
    // blocks hidden.
    PostMsg::GetInstance()->EmitFormB();
    QCOMPARE(Blocks(page), QString("- - 710"));
    QVERIFY(EmitFromThread([] { PostMsg::GetInstance()->EmitForm(); }));
    // After the form has shown long range, the import leaves the block as it was.
    PostMsg::GetInstance()->EmitFormB();
    QCOMPARE(Blocks(page), QString("o - 710"));
}

// ---- what reaches the receiver ------------------------------------------------------------

void TestSettingsControls::optionsReachTheReceiver()
{
    OpenSession("r4k");
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    // The receiver's record as the library last filled it, bytes 1-9 its own.
    DongleRGB record{};
    // Fills Rest with 0x31 to 0x39, so the write below shows whether these bytes are passed on.
    for (int i = 0; i < 9; ++i)
        record.Rest[i] = uint8_t(0x31 + i);
    StoreDongleRgb(record);
    QVERIFY(EmitFromThread([] { PostMsg::GetInstance()->EmitForm(); }));
    EmitRgb(1);
    QCOMPARE(Blocks(page), QString("o 1 860"));
    // Writes are allowed only now, so only the clicks below can send anything.
    g_WritesAllowed = 1;
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);

    QTest::mouseClick(Child(page, "ReUntil_3"), Qt::LeftButton);
    // One click sends exactly one LED write.
    QCOMPARE(Calls("UsbFinderC_Set4KDongleRGB").size(), 1);
    const std::array<uint8_t, 10> led = ReceiverNamed("r4k").led;
    // The first byte is the mode of the clicked box, 3.
    QCOMPARE(int(led[0]), 3);
    // led[i] equals Rest[i-1]: for i = 1 that is 0x31, so the write sends the stored record's
    // bytes unchanged.
    for (int i = 1; i < 10; ++i)
        QCOMPARE(int(led[i]), 0x30 + i);

    QTest::mouseClick(Child(page, "checkBox_2"), Qt::LeftButton);
    // Each click on the long-range box toggles the receiver's long-range state.
    QVERIFY(ReceiverNamed("r4k").longRange);
    QTest::mouseClick(Child(page, "checkBox_2"), Qt::LeftButton);
    QVERIFY(!ReceiverNamed("r4k").longRange);
    // The receiver is online, so no offline notice is raised.
    QCOMPARE(offline.count(), 0);
}

// A whole read through the data callback ends with the receiver's options
// shown as the receiver reported them, LED block included.
void TestSettingsControls::aWholeReadShowsTheReceiverOptions()
{
    // The page exists before the session opens, so it learns everything through the signals of the
    // read.
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    OpenSession("r4k");
    // The default world's receiver has long range off and LED mode 1, which the page shows once
    // the read has finished.
    QVERIFY(TestSupport::WaitFor([page] { return Blocks(page) == "o 1 860"; }));
}

void TestSettingsControls::nothingIsSentBeforeWritesAreAllowed()
{
    OpenSession("r4k");
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    EmitRgb(1);
    QVERIFY(ReportLongRange(false));
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    // Clearing here leaves in the log only calls made by the clicks.
    HidSim::ClearCallLog();

    QTest::mouseClick(Child(page, "ReUntil_2"), Qt::LeftButton);
    QTest::mouseClick(Child(page, "checkBox_2"), Qt::LeftButton);
    // The boxes still change on screen while writes are blocked.
    QVERIFY(Child<QCheckBox>(page, "ReUntil_2")->isChecked());
    QVERIFY(Child<QCheckBox>(page, "checkBox_2")->isChecked());
    // Not even the online query is made, and no write is sent.
    QCOMPARE(CallTrail({"UsbFinderC_GetDeviceOnLine", "UsbFinderC_Set4KDongleRGB", "UsbFinderC_SetLongRangeMode"}),
             QStringList());
    QCOMPARE(offline.count(), 0);
}

// Offline a box that changes raises the notice once, and the boxes go back
// to the receiver's mode.
void TestSettingsControls::offlineChangesRaiseTheNotice()
{
    OpenSession("r4k");
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    EmitRgb(1);
    // Switches off the simulated mouse named m2 and waits until the resulting traffic has settled.
    QVERIFY(HidSim::SetPower("m2", false));
    HidSim::WaitUntilIdle();
    g_WritesAllowed = 1;
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    HidSim::ClearCallLog();

    QTest::mouseClick(Child(page, "ReUntil_2"), Qt::LeftButton);
    QCOMPARE(offline.count(), 1);
    // The notice's one argument is 0 here.
    QCOMPARE(offline.at(0).at(0).toInt(), 0);
    // The box falls back to the receiver's mode 1.
    QVERIFY(!Child<QCheckBox>(page, "ReUntil_2")->isChecked());
    QVERIFY(Child<QCheckBox>(page, "ReUntil")->isChecked());
    QCOMPARE(Calls("UsbFinderC_Set4KDongleRGB"), QStringList());

    // The worker's reset when the 8 kHz receiver's mouse is off and nothing is stored.
    OpenOffline("r8k");
    // With writes blocked, checking the box in code sends nothing and raises no notice; it only
    // sets up a checked box before the reset.
    g_WritesAllowed = 0;
    Child<QCheckBox>(page, "checkBox_2")->setChecked(true);
    g_WritesAllowed = 1;
    offline.clear();
    // The reset is emitted from a thread, as the worker hands it over.
    QVERIFY(EmitFromThread([] { PostMsg::GetInstance()->EmitFormReset(); }));
    // The reset unchecks the box, raises the notice once, and sends no long-range write.
    QVERIFY(!Child<QCheckBox>(page, "checkBox_2")->isChecked());
    QCOMPARE(offline.count(), 1);
    QCOMPARE(Calls("UsbFinderC_SetLongRangeMode"), QStringList());
}

// The receiver's own LED change arrives as report 21; the page shows it and
// writes nothing back, which brings no further report. Built after the
// mouse's read, the page shows the long-range block as one built before it.
void TestSettingsControls::ledReportReachesThePageThroughTheDataCallback()
{
    OpenSession("r4k");
    FormSetting *page = NewPage();
    g_WritesAllowed = 1;
    HidSim::ClearCallLog();
    // The simulated receiver changes its own LED mode to 2 and reports it.
    QVERIFY(HidSim::ReceiverLedChanged("r4k", 2));
    QVERIFY(TestSupport::WaitFor([page] { return Blocks(page) == "o 2 860"; }));
    QVERIFY(HidSim::WaitUntilIdle());
    // After all traffic has settled, the receiver still has mode 2, so nothing written back
    // changed it.
    QCOMPARE(int(ReceiverNamed("r4k").led[0]), 2);
    // Exactly one report 21 reached the data callback.
    QCOMPARE(Calls("callback:data").filter("command=21 ").size(), 1);
    // The stored receiver record now holds mode 2.
    QCOMPARE(int(ReadDongleRgb().Mode), 2);
}

// ---- language -----------------------------------------------------------------------------

void TestSettingsControls::languageBoxStoresThenAnnounces()
{
    // Language 3 is stored before the page is built.
    MacroIni::GetInstance()->SetValue("Language", "Language", "3");
    FormSetting *page = NewPage();
    QStringList heard;
    QObject context;
    PostMsg *hub = PostMsg::GetInstance();
    // Reads the stored value when called, so the SigChangeLanguage handler records what was stored
    // at the moment the signal ran.
    const auto stored = [] { return MacroIni::GetInstance()->Value("Language", "Language"); };
    // Connected with a local context object, so these handlers are disconnected when the case
    // returns and cannot touch its dead locals.
    connect(hub, &PostMsg::SigChangeLanguage, &context,
            [&](int index) { heard << QString("SigChangeLanguage(%1) stored %2").arg(index).arg(stored()); });
    connect(hub, &PostMsg::SigLanguageSameA, &context,
            [&](int index) { heard << QString("SigLanguageSameA(%1)").arg(index); });
    connect(hub, &PostMsg::SigLanguageSameB, &context,
            [&](int index) { heard << QString("SigLanguageSameB(%1)").arg(index); });
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));

    // Choosing item 0 stores 0 before SigChangeLanguage arrives, then SigLanguageSameA follows;
    // SigLanguageSameB is not emitted.
    PanelFixture::ChooseItem(Child<QComboBox>(page, "comboBox"), 0);
    QCOMPARE(heard, (QStringList{"SigChangeLanguage(0) stored 0", "SigLanguageSameA(0)"}));
    QCOMPARE(Child<QWidget>(page, "label_2")->property("text").toString(), QString("Language"));

    // The device list chose: only the box follows.
    heard.clear();
    // Called directly, as the device list's choice reaches the page.
    page->SlotLanguageSameB(3);
    QCOMPARE(Child<QComboBox>(page, "comboBox")->currentIndex(), -1);  // the box lists English only
    page->SlotLanguageSameB(0);
    QCOMPARE(Child<QComboBox>(page, "comboBox")->currentIndex(), 0);
    // The box follows without emitting anything, and the stored index stays 0.
    QCOMPARE(heard, QStringList());
    QCOMPARE(stored(), QString("0"));
}

// ---- start at login -----------------------------------------------------------------------

void TestSettingsControls::autostartEntryFollowsTheBox()
{
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    // The entry is named after the application and lies under XDG_CONFIG_HOME/autostart.
    const QString entry = m_config.path() + "/autostart/" + QCoreApplication::applicationName() + ".desktop";
    QCOMPARE(Autostart::EntryPath(), entry);

    // Ticking stores Enable=1 and writes the entry.
    QTest::mouseClick(Child(page, "checkBox"), Qt::LeftButton);
    QCOMPARE(MacroIni::GetInstance()->Value("AutoStart", "Enable"), QString("1"));
    const QMap<QString, QString> values = EntryValues(entry);
    QCOMPARE(values.value("Type"), QString("Application"));
    QCOMPARE(values.value("Name"), QString("Veltrane Orvandel Gaming Mouse"));
    // Read back as a desktop reader does, Exec gives exactly the program's path as the one
    // argument.
    QCOMPARE(ExecArguments(values.value("Exec")), QStringList{QCoreApplication::applicationFilePath()});

    QTest::mouseClick(Child(page, "checkBox"), Qt::LeftButton);
    QCOMPARE(MacroIni::GetInstance()->Value("AutoStart", "Enable"), QString("0"));
    // Unticking stores 0 and removes the entry file.
    QVERIFY(!QFile::exists(entry));

    // An entry left by other means does not check the box of a new page.
    QVERIFY(Autostart::Enable("/usr/bin/true"));
    QVERIFY(!Child<QCheckBox>(NewPage(), "checkBox")->isChecked());
    // Removes the entry written for /usr/bin/true.
    QVERIFY(Autostart::Disable("/usr/bin/true"));
}

// The earlier version's entry of this program checks the box; unticking
// removes it with the entry, ticking again writes the one entry of the
// current name. One of another program checks nothing and stays.
void TestSettingsControls::earlierAutostartEntryThroughTheBox()
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString earlier = Autostart::EarlierEntryPath();
    QVERIFY(QDir().mkpath(QFileInfo(earlier).path()));
    // Enable=0 is stored, so only the earlier entry can check the box.
    QVERIFY(MacroIni::GetInstance()->SetValue("AutoStart", "Enable", "0"));
    // An earlier entry that names another program leaves the box unchecked.
    QVERIFY(WriteBytes(earlier, Autostart::EntryText("/usr/bin/other")));
    QVERIFY(!Child<QCheckBox>(NewPage(), "checkBox")->isChecked());
    // Now the earlier entry names this program.
    QVERIFY(WriteBytes(earlier, Autostart::EntryText(program)));

    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    auto *box = Child<QCheckBox>(page, "checkBox");
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(MacroIni::GetInstance()->Value("AutoStart", "Enable"), QString("0"));
    // Unticking removed the earlier entry too, so the folder is empty.
    QCOMPARE(AutostartFolder(), QStringList());

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    const QStringList oneEntry{QFileInfo(Autostart::EntryPath()).fileName()};
    // Ticking again writes only the entry of the current name.
    QCOMPARE(AutostartFolder(), oneEntry);
    QVERIFY(Autostart::Disable(program));
}

void TestSettingsControls::earlierAutostartEntry_data()
{
    QTest::addColumn<QString>("program");  // empty: this test's own file
    QTest::addColumn<QString>("earlier");  // what stands at the earlier entry's name
    QTest::addColumn<bool>("ours");
    QTest::newRow("this program's") << QString() << "this program" << true;
    // Recognition must read Exec back through the same quoting and escaping, with quote, dollar,
    // backquote, %u and backslash in the path.
    QTest::newRow("this program's, its path quoted and escaped")
        << "/opt/my \"apps\"/$HOME/`id`/100%u/back\\slash/VeltraneOrvandel" << "this program" << true;
    // An entry that names a symbolic link to this program still counts as this program's.
    QTest::newRow("naming this program through a link") << QString() << "through a link" << true;
    QTest::newRow("another program's") << QString() << "another program" << false;
    // A symbolic link at the earlier name, even to an entry of this program, is not this
    // program's.
    QTest::newRow("a link to an entry of this program") << QString() << "link to ours" << false;
    // Opening a FIFO for reading would block until a writer comes, so it must not be opened at
    // all.
    QTest::newRow("a FIFO, not waited on") << QString() << "fifo" << false;
}

// The earlier version's entry: unticked, it goes with the entry; ticked, the
// entry of the current name takes its place. Anything else at its name is
// not the program's: it stays as it is, and is never followed or waited on.
void TestSettingsControls::earlierAutostartEntry()
{
    QFETCH(QString, program);
    QFETCH(QString, earlier);
    QFETCH(bool, ours);
    if (program.isEmpty())
        program = QCoreApplication::applicationFilePath();
    const QString folder = QFileInfo(Autostart::EntryPath()).path();
    const QString earlierPath = Autostart::EarlierEntryPath();
    const QString entryName = QFileInfo(Autostart::EntryPath()).fileName();
    const QString earlierName = QFileInfo(earlierPath).fileName();
    QTemporaryDir elsewhere;
    const QString linkToProgram = elsewhere.filePath("start-it");
    // A link to this executable outside the folder, for the row that names the program through a
    // link.
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), linkToProgram));
    const QByteArray oursText = Autostart::EntryText(program);
    // A copy of this program's entry outside the folder: the link row points at it, and the last
    // check shows it was never changed through the link.
    QVERIFY(WriteBytes(elsewhere.filePath("ours.desktop"), oursText));
    const auto placeEarlier = [&] {
        QVERIFY(QDir().mkpath(folder));
        if (earlier == "this program")
            QVERIFY(WriteBytes(earlierPath, oursText));
        else if (earlier == "through a link")
            QVERIFY(WriteBytes(earlierPath, Autostart::EntryText(linkToProgram)));
        else if (earlier == "another program")
            QVERIFY(WriteBytes(earlierPath, Autostart::EntryText("/usr/bin/other")));
        else if (earlier == "link to ours")
            QVERIFY(QFile::link(elsewhere.filePath("ours.desktop"), earlierPath));
        else
            QVERIFY(mkfifo(QFile::encodeName(earlierPath).constData(), 0600) == 0);
    };
    // Describes what stands at the earlier name: a link's target, a file's bytes, or "not a file"
    // for the FIFO, so it can be compared unchanged later.
    const auto earlierAsPlaced = [&] {
        QFileInfo info(earlierPath);
        return info.isSymLink() ? "link to " + info.symLinkTarget()
               : info.isFile()  ? QString::fromUtf8(FileBytes(earlierPath))
                                : QString("not a file");
    };

    placeEarlier();
    const QString placed = earlierAsPlaced();
    // HasEarlierEntry must tell this program's entry from everything else.
    QCOMPARE(Autostart::HasEarlierEntry(program), ours);
    QVERIFY(Autostart::Enable(program));
    // Ticking replaces this program's earlier entry; anything else at that name stays beside the
    // new entry.
    const QStringList afterTick = ours ? QStringList{entryName} : QStringList{entryName, earlierName};
    QCOMPARE(AutostartFolder(), afterTick);
    QCOMPARE(FileBytes(Autostart::EntryPath()), oursText);
    if (!ours)
        QCOMPARE(earlierAsPlaced(), placed);

    // Ticking removed this program's earlier entry, so it is put back to check that unticking
    // removes it too.
    if (ours)
        placeEarlier();
    QVERIFY(Autostart::Disable(program));
    const QStringList afterUntick = ours ? QStringList() : QStringList{earlierName};
    QCOMPARE(AutostartFolder(), afterUntick);
    // After unticking, no earlier entry of this program remains.
    QVERIFY(!Autostart::HasEarlierEntry(program));
    if (!ours)
        QCOMPARE(earlierAsPlaced(), placed);
    // Removes what the row left, and the copy outside the folder must be unchanged.
    QFile::remove(earlierPath);
    QCOMPARE(FileBytes(elsewhere.filePath("ours.desktop")), oursText);
}

void TestSettingsControls::autostartBoxGoesBackWhenTheEntryCannotChange_data()
{
    QTest::addColumn<bool>("wasOn");
    // Off: a file named autostart means the folder, and so the entry, cannot be created.
    QTest::newRow("on: a file named autostart blocks the folder") << false;
    // On: a folder that is not empty stands at the entry's path, so the entry cannot be removed.
    QTest::newRow("off: a folder in the entry's place") << true;
}

// The box says what the desktop will do at the next login: a change that
// could not be made puts it back, leaves Macro.ini alone and says why.
void TestSettingsControls::autostartBoxGoesBackWhenTheEntryCannotChange()
{
    QFETCH(bool, wasOn);
    const QString folder = m_config.path() + "/autostart";
    // Clears both a folder and a file named autostart left by an earlier row.
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    // Creates Macro.ini's folder, so the stored value can be written.
    QVERIFY(QDir().mkpath(QFileInfo(MacroIni::DefaultPath()).path()));
    QVERIFY(MacroIni::GetInstance()->SetValue("AutoStart", "Enable", wasOn ? "1" : "0"));
    if (wasOn) {
        // The kept subfolder makes the folder at the entry's path non-empty.
        QVERIFY(QDir().mkpath(Autostart::EntryPath() + "/kept"));
    } else {
        QFile blocker(folder);
        // Opening for writing creates the empty blocking file; it is closed at the end of this
        // block.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // A snapshot of Macro.ini's bytes, to show that the failed change leaves it as it was.
    const QByteArray macroIni = FileBytes(MacroIni::DefaultPath());
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    auto *box = Child<QCheckBox>(page, "checkBox");
    QCOMPARE(box->isChecked(), wasOn);

    const QString notice = NoticeOpenedBy([box] { QTest::mouseClick(box, Qt::LeftButton); });
    QCOMPARE(notice, wasOn ? QString("Start at login could not be turned off: the autostart entry could not be removed")
                           : QString("Start at login could not be turned on: the autostart entry could not be written"));
    QCOMPARE(box->isChecked(), wasOn);
    QCOMPARE(FileBytes(MacroIni::DefaultPath()), macroIni);
    QCOMPARE(MacroIni::GetInstance()->Value("AutoStart", "Enable"), QString(wasOn ? "1" : "0"));
    // Only the on row had a folder at the entry's path, and it is still there.
    QCOMPARE(QFileInfo(Autostart::EntryPath()).isDir(), wasOn);
    QDir(folder).removeRecursively();
    QFile::remove(folder);
}

void TestSettingsControls::autostartEntryQuotesTheProgramPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "/opt/veltrane-orvandel/lib/VeltraneOrvandel";
    QTest::newRow("blanks") << "/home/user/My Programs/Veltrane Orvandel/VeltraneOrvandel";
    QTest::newRow("quote, dollar, backquote") << "/tmp/a\"b/$HOME/`id`/VeltraneOrvandel";
    QTest::newRow("backslash and percent") << "/tmp/back\\slash/100%u/VeltraneOrvandel";
}

void TestSettingsControls::autostartEntryQuotesTheProgramPath()
{
    QFETCH(QString, program);
    QVERIFY(Autostart::Enable(program));
    // Each path must come back from Exec as one argument equal to it.
    QCOMPARE(ExecArguments(EntryValues(Autostart::EntryPath()).value("Exec")), QStringList{program});
    QVERIFY(Autostart::Disable(program));
    QVERIFY(!QFile::exists(Autostart::EntryPath()));
}

void TestSettingsControls::autostartFolderFollowsXdgConfigHome_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("folder");
    QTest::newRow("set") << "/srv/config" << "/srv/config/autostart";
    // An empty XDG_CONFIG_HOME is not used, so the folder falls back to ~/.config.
    QTest::newRow("empty") << "" << QDir::homePath() + "/.config/autostart";
    // A relative XDG_CONFIG_HOME is ignored too, as the XDG base directory rules say for relative
    // paths.
    QTest::newRow("relative") << "config" << QDir::homePath() + "/.config/autostart";
}

void TestSettingsControls::autostartFolderFollowsXdgConfigHome()
{
    QFETCH(QString, configHome);
    QFETCH(QString, folder);
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    // The path is read with the row's value, then the variable is restored before the comparison,
    // so a failed comparison does not leave it changed.
    const QString entry = Autostart::EntryPath();
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCOMPARE(entry, folder + "/" + QCoreApplication::applicationName() + ".desktop");
}

// ---- mouse settings and web link ----------------------------------------------------------

void TestSettingsControls::mouseSettingsToolByDesktopAndPath_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("program");  // empty: none
    QTest::addColumn<QStringList>("arguments");

    // All four tools are installed, so the desktop name alone decides.
    const QStringList many{"gnome-control-center", "systemsettings5", "xfce4-mouse-settings", "mate-mouse-properties"};
    QTest::newRow("GNOME") << "GNOME" << many << "gnome-control-center" << QStringList{"mouse"};
    // The desktop variable is a colon-separated list, and the GNOME entry in it is enough.
    QTest::newRow("ubuntu:GNOME") << "ubuntu:GNOME" << many << "gnome-control-center" << QStringList{"mouse"};
    QTest::newRow("KDE, Plasma 5") << "KDE" << many << "systemsettings5" << QStringList{"kcm_mouse"};
    // Desktop names are matched without case.
    QTest::newRow("xfce in lower case") << "xfce" << many << "xfce4-mouse-settings" << QStringList();
    QTest::newRow("MATE") << "MATE" << many << "mate-mouse-properties" << QStringList();
    // When the desktop's own tool is missing, the first installed tool in the program's table is
    // taken; xfce4-mouse-settings comes before mate-mouse-properties there.
    QTest::newRow("desktop's tool missing: first of the table found")
        << "X-Cinnamon" << QStringList{"mate-mouse-properties", "xfce4-mouse-settings"} << "xfce4-mouse-settings"
        << QStringList();
    // With no desktop named, the table's order decides again, and lxqt-config-input comes before
    // lxinput.
    QTest::newRow("no desktop named") << "" << QStringList{"lxinput", "lxqt-config-input"} << "lxqt-config-input"
                                      << QStringList();
    // Nothing installed gives an empty program.
    QTest::newRow("nothing installed") << "GNOME" << QStringList() << "" << QStringList();
}

void TestSettingsControls::mouseSettingsToolByDesktopAndPath()
{
    QFETCH(QString, desktop);
    QFETCH(QStringList, installed);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QTemporaryDir bin;
    // Each name gets a small executable script in the temporary bin folder.
    for (const QString &name : installed) {
        QFile tool(bin.path() + "/" + name);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An empty folder ahead on PATH makes the search pass over a folder that has none of the
    // tools.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", (empty.path() + ":" + bin.path()).toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", desktop.toLocal8Bit());
    // PATH and the desktop variable are restored right after the choice, before anything can fail.
    const MouseSettings::Command command = MouseSettings::ChooseForSession();
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", current);
    // The program is the full path found on PATH.
    QCOMPARE(command.program, program.isEmpty() ? QString() : bin.path() + "/" + program);
    QCOMPARE(command.arguments, arguments);
}

void TestSettingsControls::mouseSettingsLinkStartsTheTool()
{
    QTemporaryDir bin;
    QFile tool(bin.path() + "/xfce4-mouse-settings");
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.close();
    // The empty file only needs to be executable for the PATH search to find it.
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.path().toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    QStringList started;
    // Records the call instead of starting a process; returning true means the tool has started.
    MouseSettings::SetLauncher([&](const QString &program, const QStringList &arguments) {
        started << program + " " + arguments.join(' ');
        return true;
    });
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    QTest::mouseClick(Child(page, "pushButton"), Qt::LeftButton);
    // A second click starts the tool again.
    QTest::mouseClick(Child(page, "pushButton"), Qt::LeftButton);
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    // The XFCE tool gets no arguments, so join gives an empty string and each entry ends in a
    // blank.
    QCOMPARE(started, (QStringList{tool.fileName() + " ", tool.fileName() + " "}));
}

void TestSettingsControls::mouseSettingsWithoutToolSaysSo()
{
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // PATH points at an empty folder, so no tool is found.
    qputenv("PATH", bin.path().toLocal8Bit());
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    const QString noTool = NoticeOpenedBy([page] { QTest::mouseClick(Child(page, "pushButton"), Qt::LeftButton); });
    qputenv("PATH", path);
    QCOMPARE(noTool, QString("No program was found to open it"));

    // A tool that is found but does not start says the same.
    MouseSettings::SetLauncher([](const QString &, const QStringList &) { return false; });
    // Now lxinput is found, but the launcher set above refuses to start it.
    QFile tool(bin.path() + "/lxinput");
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toLocal8Bit());
    const QString failed = NoticeOpenedBy([page] { QTest::mouseClick(Child(page, "pushButton"), Qt::LeftButton); });
    qputenv("PATH", path);
    QCOMPARE(failed, QString("No program was found to open it"));
}

void TestSettingsControls::webLinkOpensItsText()
{
    UrlCatcher catcher;
    // Sends https and http addresses to the catcher instead of the desktop.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    auto *link = Child<QPushButton>(page, "pushButton_3");
    // Scrolls the button into view, so the click lands on it inside the scroll area.
    page->findChild<QScrollArea *>("scrollArea")->ensureWidgetVisible(link);
    // The first click opens the button's own text.
    QTest::mouseClick(link, Qt::LeftButton);
    // A bare www text is opened with https in front.
    link->setText("www.example.org");
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl("https://orvandel.example/en"), QUrl("https://www.example.org")}));
}

void TestSettingsControls::webLinkTakesWebAddressesOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");  // empty: refused
    QTest::newRow("shipped https") << "https://orvandel.example/en" << "https://orvandel.example/en";
    QTest::newRow("http with a path and query") << "http://example.org/a?b=1" << "http://example.org/a?b=1";
    // The blanks are trimmed, the scheme is put in lower case, and QUrl puts the host in lower
    // case.
    QTest::newRow("scheme in capitals, blanks around") << "  HTTPS://Example.org/  " << "https://example.org/";
    // Only text that starts with www gets https in front.
    QTest::newRow("bare www") << "www.example.org/shop" << "https://www.example.org/shop";
    QTest::newRow("http without a host") << "http://" << "";
    QTest::newRow("https without a host") << "https:///etc/passwd" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("bare path") << "/bin/sh" << "";
    // A bare name without www is refused.
    QTest::newRow("bare name") << "example.org" << "";
    QTest::newRow("smb") << "smb://server/share" << "";
    QTest::newRow("ssh") << "ssh://user@host" << "";
    QTest::newRow("apt") << "apt:sl" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("an application's scheme") << "vnd.x:open" << "";
    // www after another scheme is still refused.
    QTest::newRow("www inside another scheme") << "file://www.example.org/x" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSettingsControls::webLinkTakesWebAddressesOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    const QUrl url = WebLink::Checked(text);
    QCOMPARE(url.toString(), opened);
    // A refused text gives an empty QUrl.
    QCOMPARE(url.isEmpty(), opened.isEmpty());
}

// What the link shows stays; what it would open is refused with a notice and
// never reaches the desktop.
void TestSettingsControls::webLinkRefusesOtherSchemesWithANotice()
{
    UrlCatcher catcher;
    // Handlers for file and smb as well, so a refused address that reached the desktop would show
    // up in the catcher.
    for (const char *scheme : {"https", "http", "file", "smb"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    auto *link = Child<QPushButton>(page, "pushButton_3");
    page->findChild<QScrollArea *>("scrollArea")->ensureWidgetVisible(link);
    QStringList notices;
    for (const char *text : {"file:///etc/passwd", "smb://server/share", "/bin/sh"}) {
        link->setText(text);
        notices << NoticeOpenedBy([link] { QTest::mouseClick(link, Qt::LeftButton); });
        // The text shown on the link stays as it was set.
        QCOMPARE(link->text(), QString(text));
    }
    for (const char *scheme : {"https", "http", "file", "smb"})
        QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(notices, QStringList({"This link is not a web address", "This link is not a web address", "This link is not a web address"}));
    QCOMPARE(catcher.opened, QList<QUrl>());

    // A web address that no program takes says so too.
    link->setText("https://orvandel.example/en");
    QCOMPARE(NoticeOpenedBy([link] { QTest::mouseClick(link, Qt::LeftButton); }),
             QString("No program was found to open it"));
}

// ---- pairing ------------------------------------------------------------------------------

void TestSettingsControls::pairingOfflineShowsNoDialog()
{
    OpenOffline("r8k");  // its mouse is switched off
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    QSignalSpy offline(PostMsg::GetInstance(), &PostMsg::SigMouseOffLineo);
    // Records the class of each modal dialog that opens and would close it through CloseButton.
    TestSupport::ModalWatcher modals({}, {}, "CloseButton");
    HidSim::ClearCallLog();
    // The pairing dialog would run modal inside the click.
    QTest::mouseClick(Child(page, "pushButton_2"), Qt::LeftButton);
    // No modal dialog opened, the notice came once, and the USB-change callback was not restarted.
    QCOMPARE(modals.Classes(), QStringList());
    QCOMPARE(offline.count(), 1);
    QCOMPARE(Calls("StartUsbChanged"), QStringList());
}

// After the dialog the device page's USB-change callback and the program's
// data callback are back: a later battery report reaches the device page.
void TestSettingsControls::pairingHandsTheConnectionBack()
{
    OpenSession("r4k");
    FormSetting *page = NewPage();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, TestSupport::kHangGuardMs));
    QPoint dialogAt;
    QPoint expectedAt;
    bool modalSeen = false;
    // A zero-time timer fires inside the pairing dialog's modal loop, where the dialog can be
    // measured and closed.
    QTimer::singleShot(0, [&] {
        modalSeen = TestSupport::WithModal([&](QWidget *modal) {
            dialogAt = modal->pos();
            const QPoint corner = page->mapToGlobal(QPoint(0, 0));
            // The dialog is centred on the page, then moved 70 pixels left and 30 up; a 400x300
            // dialog on an 800x600 page sits at (130,120) from the page's corner.
            expectedAt = corner + QPoint((page->width() - modal->width()) / 2 - 70,
                                         (page->height() - modal->height()) / 2 - 30);
            TestSupport::AnswerModal(modal, "CloseButton");
        });
    });
    HidSim::ClearCallLog();
    QTest::mouseClick(Child(page, "pushButton_2"), Qt::LeftButton);
    QVERIFY(modalSeen);
    QCOMPARE(dialogAt, expectedAt);
    const QString path = QString::fromLatin1(HidSim::PathOf("r4k"));
    // Keeps only these two functions, in the order they were called.
    QStringList calls = CallTrail({"UsbServerC_Start", "StartUsbChanged"});
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.takeFirst(), QString("StartUsbChanged(600)"));  // the dialog's own, on its close
    // Then the settings page starts USB-change watching again, and the server starts with the
    // receiver's path as both arguments.
    QCOMPARE(calls, (QStringList{"StartUsbChanged(600)", "UsbServerC_Start(" + path + "," + path + ")"}));

    // The report comes on the library's delivery thread: it is counted on
    // this one, queued, so nothing of the case is touched from there.
    int batteryReports = 0;
    QObject receiver;
    connect(PostMsg::GetInstance(), &PostMsg::SigBattery, &receiver, [&batteryReports] { ++batteryReports; },
            Qt::QueuedConnection);
    // The simulated mouse m2 reports 42 percent battery.
    QVERIFY(HidSim::SetBattery("m2", 42, false));
    QVERIFY(TestSupport::WaitFor([&batteryReports] { return batteryReports > 0; }));
}

VOGM_TEST_MAIN(TestSettingsControls)
#include "tst_settingscontrols.moc"
