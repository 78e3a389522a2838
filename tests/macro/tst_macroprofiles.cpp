// A macro saved, renamed or deleted on the macro page reaches every copy of it
// on every mouse and profile the program has seen holding it: the program's
// main window runs against the simulated mice, the user changes a macro while
// one profile or mouse is shown, then shows the others in turn, back and
// forth, and starts the program again; the button page's rows show what their
// buttons hold. A macro's file and a mouse's copy replace each other only
// where the program knows which one is newer (the state both last agreed on):
// a copy it never agreed with, of another computer's (a second per-user
// folder on the same mice) or one whose state was lost, is never overwritten
// by the file nor overwrites it; both are kept and the user is told once. A
// change stays with the macro it was made to: a new macro of a used name is a
// macro of its own. A change reaches the shown profile in one write, whole or
// not at all. Profiles are counted from 0 here ("Profile #1" is 0).

#include "buttoninterface.h"
#include "dialog.h"
#include "dialogmain.h"
#include "connection.h"
#include "globals.h"
#include "hidusb.h"
#include "hidusb_control.h"
#include "macro.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "macroagreement.h"
#include "macrorecord.h"
#include "mouseimages.h"
#include "myconmbobox.h"
#include "panelfixture.h"
#include "startup.h"
#include "programwindow.h"
#include "eventrows.h"
#include "macrorows.h"
#include "macrochoice.h"
#include "testsupport.h"
#include "worker.h"
#include "worldfixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstddef>
#include <memory>

namespace {

constexpr int kKeys = int(offsetof(FlashDataMap, Keys));
constexpr int kMacros = int(offsetof(FlashDataMap, Macros));
constexpr int kLoop = 254;
const char kMouse[] = "m2";
const char kReceiverPid[] = "0xFF14";
const char kCableMouse[] = "m1";
const char kCablePid[] = "0xFF01";
const char kThirdMouse[] = "m3";
const char kThirdPid[] = "0xFF18";

// The device buttons of profiles 0, 1 and 2 that play the macro; profile 3 holds none.
const QList<QList<int>> kMacroButtons{{2, 3}, {1}, {4}};

MacroItems Events(int firstDelay)
{
    return {MacroItem::Key("Q", true), MacroItem::Delay(firstDelay), MacroItem::Key("Q", false),
            MacroItem::Delay(10), MacroItem::Key("W", true), MacroItem::Delay(10), MacroItem::Key("W", false)};
}
const MacroItems kOld = Events(10);
// The events after the user's change on the macro page: the first delay 50 ms.
const MacroItems kSaved = Events(50);

using Fixtures::RecordBytes;

// What a change may tell the user; the suite's own watcher counts them.
const QStringList kNoticesOfTheChange{"MouseOffLine", "UpDateWarning"};

// `image` with device button `button` playing `record` in the loop mode the saved file keeps.
QByteArray WithMacroRow(const QByteArray &image, int button, const QByteArray &record)
{
    return Fixtures::WithMacroRow(image, button, record, kLoop);
}

// "<name>: Q↓ 10ms Q↑ ..." for a macro button's record; its entry's loop code after it.
QString Described(const QByteArray &image, int button)
{
    const QByteArray record = image.mid(kMacros + kMacroRecordSize * button, kMacroRecordSize);
    const UploadedMacro macro = ReadMacroRecord(LoadRecord(reinterpret_cast<const uint8_t *>(record.constData())));
    QStringList items;
    for (const MacroItem &item : macro.items)
        items << (item.IsDelay() ? item.text : item.text + (item.IsPress() ? "\u2193" : "\u2191"));
    const QByteArray entry = image.mid(kKeys + 3 * button, 3);
    return QStringLiteral("%1: %2 (type %3, loop %4)")
        .arg(macro.name, items.join(' '))
        .arg(int(uint8_t(entry.at(0))))
        .arg(int(uint8_t(entry.at(2))));
}

QString Described(const QString &name, const MacroItems &items)
{
    QByteArray image(HidSim::kImageSize, '\0');
    return Described(WithMacroRow(image, 0, RecordBytes(name, items)), 0);
}

// What the macro buttons of `profile` of `mouse` hold.
QStringList HeldBy(const QString &mouse, int profile, const QList<int> &buttons)
{
    const QByteArray image = HidSim::StoredImage(mouse, profile);
    QStringList held;
    for (int button : buttons)
        held << Described(image, button);
    return held;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString FileOf(const QString &name)
{
    return MacroFile::Folder() + "/" + name + ".ini";
}

QStringList MacroFiles()
{
    return QDir(MacroFile::Folder()).entryList(QDir::Files, QDir::Name);
}

// A button that plays the macro at the start: a mouse, one of its profiles,
// the device button, and what it gets back when the macro is deleted (the
// model's default): the function button whose caption its row then shows,
// and the entry.
struct Holder {
    QString mouse;
    int profile;
    int button;
    const char *defaultFunction;
    QByteArray defaultEntry;
};
// Both mice hold it, the receiver mouse in two profiles (one of them never
// shown before the walk at the end). Button 4 is forward by default, 3 back.
const QList<Holder> kHolders{{kMouse, 0, 4, "ForWardKey", "011000"},
                             {kMouse, 2, 3, "BackKey_2", "010800"},
                             {kCableMouse, 0, 3, "BackKey_2", "010800"}};

// Button 4 (forward by default) of every profile of both mice.
QList<Holder> ButtonFourOf(const QString &mouse, int profile)
{
    return {Holder{mouse, profile, 4, "ForWardKey", "011000"}};
}

// The third mouse's own macro of the same name, which the program has never
// seen it holding.
const MacroItems kOwn{MacroItem::Key("E", true), MacroItem::Delay(5), MacroItem::Key("E", false)};

// The mouse key of `name` in the default world, as the marks know it.
QString MarksKeyOf(const QString &name)
{
    for (const HidSim::Mouse &mouse : HidSim::DefaultWorld().mice) {
        if (mouse.name != name)
            continue;
        DeviceAllInfo device;
        device.Mid = mouse.mid;
        device.Cid = mouse.cid;
        device.Path = name;
        for (uint8_t byte : mouse.address)
            device.Address.append(char(byte));
        return MacroAgreement::MouseOf(device);
    }
    return QString();
}

// A marks file in the earlier format a long use of an earlier version could
// grow: both mice owe the save of N, among `crowd` changes owed on other mice.
QByteArray EarlierMarks(int crowd, QJsonDocument::JsonFormat format)
{
    QJsonArray marks;
    for (const char *mouse : {kMouse, kCableMouse})
        marks.append(QJsonObject{{"mouse", MarksKeyOf(mouse)}, {"held", "N"}, {"file", "N"}, {"change", "saved"},
                                 {"reached", QJsonArray{}}});
    for (int i = 0; i < crowd; ++i) {
        const QString name = QStringLiteral("macro%1").arg(i);
        marks.append(QJsonObject{{"mouse", QStringLiteral("9-18-%1").arg(i % 50)}, {"held", name}, {"file", name},
                                 {"change", "saved"}, {"reached", QJsonArray{0, 1}}});
    }
    return QJsonDocument(QJsonObject{{"format", 2}, {"marks", marks}}).toJson(format);
}

QList<Holder> HoldersOf(const QString &mouse, int profile)
{
    QList<Holder> holders;
    for (const Holder &holder : kHolders) {
        if (holder.mouse == mouse && holder.profile == profile)
            holders << holder;
    }
    return holders;
}

QString Defaulted(const QByteArray &entry)
{
    return QStringLiteral("entry %1, no key record").arg(QString::fromLatin1(entry));
}

// What device button `button` of `profile` of `mouse` holds: its macro, or
// the entry of any other function and whether it has a key record.
QString Held(const QString &mouse, int profile, int button)
{
    constexpr int kKeyRecords = int(offsetof(FlashDataMap, KeySequences));
    const QByteArray image = HidSim::StoredImage(mouse, profile);
    const QByteArray entry = image.mid(kKeys + 3 * button, 3);
    if (entry.at(0) == char(6))
        return Described(image, button);
    const bool keys = image.mid(kKeyRecords + kKeySequenceSize * button, kKeySequenceSize).count('\0')
                      != kKeySequenceSize;
    return keys ? QStringLiteral("entry %1, a key record").arg(QString::fromLatin1(entry.toHex()))
                : Defaulted(entry.toHex());
}

}  // namespace

class TestMacroProfiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyProfileGetsTheSavedMacro_data();
    void everyProfileGetsTheSavedMacro();
    void anotherMouseKeepsItsOwnCopy_data();
    void anotherMouseKeepsItsOwnCopy();
    void oneMacroOnEveryMouseAndProfile_data();
    void oneMacroOnEveryMouseAndProfile();
    void aChangeStaysWithTheMacroItWasMadeTo_data();
    void aChangeStaysWithTheMacroItWasMadeTo();
    void aMacroChangeIsOneWrite_data();
    void aMacroChangeIsOneWrite();
    void aDeleteAskedForIsDoneWhenTheMouseIsReadMeanwhile();
    void twoComputersKeepEachOthersMacros_data();
    void twoComputersKeepEachOthersMacros();
    void whatWasKeptStaysReachable_data();
    void whatWasKeptStaysReachable();

private:
    // Starts the program's main window and opens the device of `pid` from the
    // device list, filled from a read of the mouse.
    void StartProgram(const QString &pid);
    // Ends it as a close does; the world and the per-user files stay.
    void EndProgram();
    void ShowPage(const char *navigation);
    // Chooses `profile` on the button page and waits until it is read.
    void ShowProfile(const QString &mouse, int profile);
    QListView *MacroList() const;
    QListView *EventList() const;
    // Renames the macro list's `from` through its context menu, as a user does.
    void RenameOnTheMacroPage(const QString &from, const QString &to);
    // Deletes macro `name` on the macro page, confirmed.
    void DeleteOnTheMacroPage(const QString &name);
    // Saves macro `name` with its first delay changed to 50 ms on the macro page.
    void SaveOnTheMacroPage(const QString &name);
    // Makes a new macro `name` on the macro page (New, its name, a left
    // click from the event menu) and saves it; returns its events.
    MacroItems NewOnTheMacroPage(const QString &name);
    // Shows each profile of both mice and checks button 4 of each: macro
    // `name` with `events`, or its default function when `name` is empty.
    void WalkButtonFour(const QString &name, const MacroItems &events);
    // The notices seen so far: those of a macro kept apart from its file and
    // of a state file set aside by what they say, any other by its class.
    QStringList Notices() const;
    // From the device page back to the device list, and the device of `pid` opened.
    void OpenOtherMouse(const QString &pid);
    Buttoninterface *ButtonPage() const;
    // Waits until each button of `holders` on the mouse and profile shown
    // holds macro `name` with `events` (its default function when `name` is
    // empty) and its row on the button page says so.
    void CheckShownHolders(const QList<Holder> &holders, const QString &name, const MacroItems &events);
    // Shows each profile of each mouse in turn and checks the buttons that
    // held the macro, the macro's file and the macro list.
    void WalkEveryMouseAndProfile(const QStringList &mice, const QString &name, const MacroItems &events);
    // The program ends; from now on it runs with the per-user folder of
    // computer 0 (this one) or 1 (another computer the mice are used on).
    void UseComputer(int computer);
    // On the button page: device button `button` of the profile shown is given macro `name`.
    void GiveOnTheButtonPage(int button, const QString &name);
    // On computer 1, on profile `profile` of mouse `mouse` (of device `pid`):
    // the user's macro `name` with `items` is given to device button 4; the
    // mouse is left showing profile 0.
    void GiveOnTheOtherComputer(const QString &pid, const QString &mouse, int profile, const QString &name,
                                const MacroItems &items);
    // Saves macro `name` with the loop mode "repeat `count` times" on the macro page.
    void SaveLoopCountOnTheMacroPage(const QString &name, int count);
    // Every mouse on, and this computer's per-user folder.
    void StartStory();
    // A story's end: this computer's macro files (and `others`, not read)
    // and, unless there are others, the macro list; what the buttons of
    // `held` hold ("<mouse> <profile> [<device button>, 4 when left out]");
    // the notices told.
    void CheckStoryEnd(const QMap<QString, QByteArray> &files, const QMap<QString, QString> &held,
                       const QStringList &notices, const QStringList &others = {});
    // The button page's export of the settings to `path`, or its import of them.
    void SettingsFileOnTheButtonPage(const char *button, const QString &path);

    std::unique_ptr<DialogMain> m_main;
    std::unique_ptr<QTemporaryDir> m_computers[2];
    std::unique_ptr<TestSupport::ModalWatcher> m_notices;
};

void TestMacroProfiles::initTestCase()
{
    // The record keeps names in the local 8-bit encoding.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
}

void TestMacroProfiles::init()
{
    TestSupport::IsolateUserFolders();
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    QVERIFY(HidSim::WaitUntilIdle());
    // Any notice is counted (and closed); the wait popup, the rename's name
    // dialog and the delete's question are left to the program and the case.
    m_notices = std::make_unique<TestSupport::ModalWatcher>(
        QHash<QString, QString>{}, QStringList{"UpDataParam", "QuestionDialog", "DeleteConfirm", "QFileDialog"});
}

void TestMacroProfiles::cleanup()
{
    EndProgram();
    m_notices.reset();
    for (std::unique_ptr<QTemporaryDir> &computer : m_computers)
        computer.reset();
}

void TestMacroProfiles::StartProgram(const QString &pid)
{
    m_main = std::make_unique<DialogMain>();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get(), TestSupport::kHangGuardMs));
    QVERIFY(TestSupport::OpenTile(m_main.get(), pid));
}

void TestMacroProfiles::EndProgram()
{
    if (!m_main)
        return;
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    if (g_Worker)
        g_Worker->wait();
    m_main.reset();
    // The library and the marks it keeps end with the program.
    delete MacroLibrary::Instance();
    UsbServer_Exit();
    g_SessionActive = 0;
    QVERIFY(HidSim::WaitUntilIdle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMacroProfiles::ShowPage(const char *navigation)
{
    QTest::mouseClick(m_main->DevicePage()->findChild<QToolButton *>(navigation), Qt::LeftButton);
}

void TestMacroProfiles::ShowProfile(const QString &mouse, int profile)
{
    ShowPage("ButtonMain");
    auto *profiles = m_main->DevicePage()->findChild<MyConmboBox *>("ProjectChoose");
    QVERIFY(QTest::qWaitFor([&] { return profiles->count() == 4; }, TestSupport::kHangGuardMs));
    if (profiles->currentIndex() != profile)
        PanelFixture::ChooseItem(profiles, profile);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return HidSim::ActiveProfile(mouse) == profile && ImageIsDevicesOwn() && TestSupport::Settled()
                   && MacroLibrary::ShownProfile() == profile && MacroLibrary::LookedAtShownProfile();
        },
        TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
}

QListView *TestMacroProfiles::MacroList() const
{
    return m_main->DevicePage()->findChild<Macro *>()->findChild<QListView *>("listWidgetHong");
}

QListView *TestMacroProfiles::EventList() const
{
    return m_main->DevicePage()->findChild<Macro *>()->findChild<QListView *>("listWidgetKey");
}

void TestMacroProfiles::RenameOnTheMacroPage(const QString &from, const QString &to)
{
    TestSupport::ModalWatcher dialogs({{"QuestionDialog", "NewHong"}}, kNoticesOfTheChange);
    dialogs.inspect = [to](QWidget *modal) {
        if (auto *line = modal->findChild<QLineEdit *>("lineEdit"))
            QTest::keyClicks(line, to);
    };
    QTimer::singleShot(0, this, [] {
        QVERIFY(TestSupport::WaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        menu->setActiveAction(menu->actions().value(1));  // Export, Rename, Delete, Import
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QListView *list = MacroList();
    QWidget *window = list->window();
    const QPoint onItem = list->viewport()->mapTo(window, MacroRows::CenterOf(list, from));
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, onItem);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, onItem);
    QCOMPARE(dialogs.Classes(), QStringList{"QuestionDialog"});
}

void TestMacroProfiles::DeleteOnTheMacroPage(const QString &name)
{
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), name);
    TestSupport::ModalWatcher dialogs({{"DeleteConfirm", "NewHong"}}, kNoticesOfTheChange);
    QTest::mouseClick(m_main->DevicePage()->findChild<Macro *>()->findChild<QToolButton *>("DeleteHong"),
                      Qt::LeftButton);
    QCOMPARE(dialogs.Classes(), QStringList{"DeleteConfirm"});
}

void TestMacroProfiles::SaveOnTheMacroPage(const QString &name)
{
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), name);
    EventRows::SetText(EventList(), 1, "50ms");
    QTest::mouseClick(m_main->DevicePage()->findChild<Macro *>()->findChild<QToolButton *>("Save"), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());
}

MacroItems TestMacroProfiles::NewOnTheMacroPage(const QString &name)
{
    ShowPage("MacroButton");
    auto *page = m_main->DevicePage()->findChild<Macro *>();
    {
        TestSupport::ModalWatcher dialogs({{"QuestionDialog", "NewHong"}}, kNoticesOfTheChange);
        dialogs.inspect = [name](QWidget *modal) {
            if (auto *line = modal->findChild<QLineEdit *>("lineEdit"))
                QTest::keyClicks(line, name);
        };
        QTest::mouseClick(page->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        [&] { QCOMPARE(dialogs.Classes(), QStringList{"QuestionDialog"}); }();
    }
    constexpr int kLeftButtonItem = 4;
    emit page->findChild<QComboBox *>("ChooseEvent")->activated(kLeftButtonItem);
    QTest::mouseClick(page->findChild<QToolButton *>("Save"), Qt::LeftButton);
    [] { QVERIFY(TestSupport::WaitForMacroSaves()); }();
    MacroItems items;
    for (int row = 0; row < EventRows::Count(EventList()); ++row)
        items << EventRows::Item(EventList(), row);
    return items;
}

void TestMacroProfiles::WalkButtonFour(const QString &name, const MacroItems &events)
{
    for (const QString &mouse : {QString(kMouse), QString(kCableMouse)}) {
        OpenOtherMouse(mouse == kMouse ? kReceiverPid : kCablePid);
        for (int profile = 0; profile < 4; ++profile) {
            ShowProfile(mouse, profile);
            CheckShownHolders(ButtonFourOf(mouse, profile), name, events);
            if (QTest::currentTestFailed())
                return;
        }
    }
}

QStringList TestMacroProfiles::Notices() const
{
    QStringList notices;
    for (const TestSupport::SeenModal &seen : qAsConst(m_notices->seen)) {
        // As a person reads it: a path's places to break a line are not seen.
        const QString text = QString(seen.text).remove(QChar(0x200B));
        const QString added = QStringLiteral("was added to your macros as \u201c");
        if (text.contains(".unreadable-"))
            notices << QStringLiteral("states set aside");
        else if (text.contains("both were kept"))
            notices << QStringLiteral("apart");
        else if (text.contains("other than the one you deleted"))
            notices << QStringLiteral("kept deleted");
        else if (text.contains("as it did before you deleted"))
            notices << QStringLiteral("kept deleted, not known");
        else if (text.contains(added))
            notices << "kept as " + text.mid(text.indexOf(added) + added.size()).section(QChar(0x201D), 0, 0);
        else if (text.contains("did not take what your macros"))
            notices << QStringLiteral("look refused");
        else
            notices << seen.className;
    }
    return notices;
}

void TestMacroProfiles::OpenOtherMouse(const QString &pid)
{
    QVERIFY(TestSupport::BackToList(m_main.get()));
    QVERIFY(TestSupport::OpenTile(m_main.get(), pid));
}

Buttoninterface *TestMacroProfiles::ButtonPage() const
{
    return m_main->DevicePage()->findChild<Buttoninterface *>();
}

void TestMacroProfiles::CheckShownHolders(const QList<Holder> &holders, const QString &name,
                                          const MacroItems &events)
{
    Buttoninterface *page = ButtonPage();
    for (const Holder &holder : holders) {
        const QString held = name.isEmpty() ? Defaulted(holder.defaultEntry) : Described(name, events);
        const QString caption = name.isEmpty() ? page->findChild<QToolButton *>(holder.defaultFunction)->text()
                                               : page->MacroPrefix + name;
        QToolButton *row = page->RowOfDeviceButton(holder.button);
        QVERIFY2(TestSupport::WaitFor([&] {
                     return Held(holder.mouse, holder.profile, holder.button) == held && row->text() == caption;
                 }),
                 qPrintable(QStringLiteral("%1 profile %2 button %3 holds %4, its row reads %5")
                                .arg(holder.mouse)
                                .arg(holder.profile)
                                .arg(holder.button)
                                .arg(Held(holder.mouse, holder.profile, holder.button), row->text())));
    }
}

void TestMacroProfiles::WalkEveryMouseAndProfile(const QStringList &mice, const QString &name,
                                                 const MacroItems &events)
{
    for (const QString &mouse : mice) {
        OpenOtherMouse(mouse == kMouse ? kReceiverPid : kCablePid);
        for (int profile = 0; profile < 4; ++profile) {
            ShowProfile(mouse, profile);
            CheckShownHolders(HoldersOf(mouse, profile), name, events);
            QCOMPARE(MacroFiles(), name.isEmpty() ? QStringList() : QStringList{name + ".ini"});
            if (!name.isEmpty())
                QCOMPARE(ReadAll(FileOf(name)), MacroFile::Content(kLoop, events));
            if (QTest::currentTestFailed())
                return;
        }
    }
    ShowPage("MacroButton");
    QCOMPARE(MacroRows::Names(MacroList()), name.isEmpty() ? QStringList() : QStringList{name});
    ShowPage("ButtonMain");
}

void TestMacroProfiles::UseComputer(int computer)
{
    EndProgram();
    if (!m_computers[computer])
        m_computers[computer] = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vogm-computer-XXXXXX");
    const QByteArray root = m_computers[computer]->path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    Startup::HandOverProductFolder();
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
}

void TestMacroProfiles::GiveOnTheButtonPage(int button, const QString &name)
{
    ShowPage("ButtonMain");
    QTest::mouseClick(ButtonPage()->RowOfDeviceButton(button), Qt::LeftButton);
    QTest::mouseClick(ButtonPage()->findChild<QToolButton *>("DPI_10"), Qt::LeftButton);
    QVERIFY(TestSupport::ClickMacroChoice(ButtonPage()->MacroPanel, name));
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
}

void TestMacroProfiles::GiveOnTheOtherComputer(const QString &pid, const QString &mouse, int profile,
                                               const QString &name, const MacroItems &items)
{
    UseComputer(1);
    QVERIFY(MacroFile::Write(FileOf(name), kLoop, items));
    StartProgram(pid);
    ShowProfile(mouse, profile);
    GiveOnTheButtonPage(4, name);
    QCOMPARE(Held(mouse, profile, 4), Described(name, items));
    ShowProfile(mouse, 0);  // the mouse is left on its first profile
    UseComputer(0);
}

void TestMacroProfiles::SaveLoopCountOnTheMacroPage(const QString &name, int count)
{
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), name);
    auto *page = m_main->DevicePage()->findChild<Macro *>();
    QTest::mouseClick(page->findChild<QAbstractButton *>("ReNumber"), Qt::LeftButton);
    page->findChild<QSpinBox *>("NumberEdit")->setValue(count);
    QTest::mouseClick(page->findChild<QToolButton *>("Save"), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());
}

void TestMacroProfiles::SettingsFileOnTheButtonPage(const char *button, const QString &path)
{
    ShowPage("ButtonMain");
    // Only the file dialog: a notice of a look meanwhile is the suite's to count.
    TestSupport::ModalWatcher dialogs({}, {"UpDataParam", "UpDateWarning", "MouseOffLine", "InportFail"});
    dialogs.inspect = [path](QWidget *modal) {
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            files->findChild<QLineEdit *>("fileNameEdit")->setText(path);  // typed, as a user does
            static_cast<QDialog *>(files)->accept();
        }
    };
    QTest::mouseClick(ButtonPage()->findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(dialogs.Classes(), QStringList{"QFileDialog"});
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
}

void TestMacroProfiles::everyProfileGetsTheSavedMacro_data()
{
    QTest::addColumn<QString>("change");       // on the macro page while profile 1 is shown
    QTest::addColumn<QList<int>>("shown");     // profiles shown after the change, in order
    QTest::addColumn<QList<int>>("restarted"); // after the program started again

    const QList<int> none;
    QTest::newRow("saved, every profile shown, then a restart")
        << "save" << QList<int>{0, 2, 1, 0, 2} << QList<int>{0, 1, 2};
    QTest::newRow("saved, a restart before another profile is shown")
        << "save" << none << QList<int>{0, 2, 1, 0};
    QTest::newRow("saved, profile 0 chosen during the wait before the send")
        << "save, switch" << QList<int>{2, 1, 0, 2} << QList<int>{1, 0};
    QTest::newRow("renamed, every profile shown, then a restart")
        << "rename" << QList<int>{0, 2, 1, 0} << QList<int>{2, 1, 0};
    QTest::newRow("renamed, a restart before another profile is shown")
        << "rename" << none << QList<int>{0, 2, 1};
}

void TestMacroProfiles::everyProfileGetsTheSavedMacro()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, restarted);
    const QByteArray old = RecordBytes("mm", kOld);
    for (int profile = 0; profile < kMacroButtons.size(); ++profile) {
        QByteArray image = HidSim::StoredImage(kMouse, profile);
        for (int button : kMacroButtons.at(profile))
            image = WithMacroRow(image, button, old);
        QVERIFY(HidSim::SetStoredImage(kMouse, image, profile));
    }
    const QByteArray untouched = HidSim::StoredImage(kMouse, 3);
    QVERIFY(MacroFile::Write(FileOf("mm"), kLoop, kOld));
    StartProgram(kReceiverPid);
    // The program sees each profile's copies, then the user works on profile 1.
    for (int profile : {0, 2, 1})
        ShowProfile(kMouse, profile);
    if (QTest::currentTestFailed())
        return;

    const bool rename = change == "rename";
    const QString name = rename ? "mmR" : "mm";
    const MacroItems events = rename ? kOld : kSaved;
    const QByteArray content = MacroFile::Content(kLoop, events);
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), "mm");
    if (rename) {
        RenameOnTheMacroPage("mm", "mmR");
    } else {
        EventRows::SetText(EventList(), 1, "50ms");
        QMetaObject::Connection chooser;
        if (change == "save, switch") {
            // Once the file is written the send waits; the user chooses profile 0 then.
            chooser = connect(MacroLibrary::Instance(), &MacroLibrary::Written, this, [this] {
                ShowPage("ButtonMain");
                PanelFixture::ChooseItem(m_main->DevicePage()->findChild<MyConmboBox *>("ProjectChoose"), 0);
            });
        }
        QTest::mouseClick(m_main->DevicePage()->findChild<Macro *>()->findChild<QToolButton *>("Save"),
                          Qt::LeftButton);
        QVERIFY(TestSupport::WaitForMacroSaves());
        disconnect(chooser);
        QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && TestSupport::Settled(); },
                                TestSupport::kHangGuardMs));
    }
    QCOMPARE(ReadAll(FileOf(name)), content);

    // Each profile, once read, holds the saved macro on every button that
    // plays it; the file stays as saved.
    const auto showAndCheck = [&](int profile) {
        ShowProfile(kMouse, profile);
        const QStringList expected = QVector<QString>(kMacroButtons.at(profile).size(), Described(name, events)).toList();
        QVERIFY2(TestSupport::WaitFor([&] { return HeldBy(kMouse, profile, kMacroButtons.at(profile)) == expected; }),
                 qPrintable(QStringLiteral("profile %1 holds %2").arg(profile).arg(
                     HeldBy(kMouse, profile, kMacroButtons.at(profile)).join(" | "))));
        QCOMPARE(ReadAll(FileOf(name)), content);
    };
    if (change == "save, switch")
        showAndCheck(0);
    for (int profile : qAsConst(shown)) {
        showAndCheck(profile);
        if (QTest::currentTestFailed())
            return;
    }
    EndProgram();
    StartProgram(kReceiverPid);
    for (int profile : qAsConst(restarted)) {
        showAndCheck(profile);
        if (QTest::currentTestFailed())
            return;
    }

    for (int profile = 0; profile < kMacroButtons.size(); ++profile) {
        const QStringList expected = QVector<QString>(kMacroButtons.at(profile).size(), Described(name, events)).toList();
        QCOMPARE(HeldBy(kMouse, profile, kMacroButtons.at(profile)), expected);
    }
    QCOMPARE(HidSim::StoredImage(kMouse, 3), untouched);
    QCOMPARE(ReadAll(FileOf(name)), content);
    ShowPage("MacroButton");
    QCOMPARE(MacroRows::Names(MacroList()), QStringList{name});
    QCOMPARE(QDir(MacroFile::Folder()).entryList(QDir::Files), QStringList{name + ".ini"});
    QCOMPARE(m_notices->seen.size(), 0);
}

void TestMacroProfiles::anotherMouseKeepsItsOwnCopy_data()
{
    QTest::addColumn<QString>("pid");     // the second mouse's device in the device list
    QTest::addColumn<QString>("mouse");   // the second mouse in the world
    QTest::addColumn<bool>("moved");      // the first mouse's world with another pairing address

    QTest::newRow("the same model, another pairing address") << kReceiverPid << kMouse << true;
    QTest::newRow("another model on its cable") << "0xFF01" << "m1" << false;
}

// The first mouse's profile 0 holds no copy of the macro, its profile 1 an
// older one. The program has never seen the second mouse holding a macro of
// that name: its own copies, one per profile, stay in the mouse, the file
// keeps the user's save, and the user is told once that the mouse holds
// another macro of the name.
void TestMacroProfiles::anotherMouseKeepsItsOwnCopy()
{
    QFETCH(QString, pid);
    QFETCH(QString, mouse);
    QFETCH(bool, moved);
    const int button = 3;
    QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, 1), button,
                                                        RecordBytes("mm", kOld)), 1));
    QVERIFY(MacroFile::Write(FileOf("mm"), kLoop, kOld));
    StartProgram(kReceiverPid);
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), "mm");
    EventRows::SetText(EventList(), 1, "50ms");
    QTest::mouseClick(m_main->DevicePage()->findChild<Macro *>()->findChild<QToolButton *>("Save"), Qt::LeftButton);
    QVERIFY(TestSupport::WaitForMacroSaves());
    QCOMPARE(ReadAll(FileOf("mm")), MacroFile::Content(kLoop, kSaved));
    EndProgram();

    if (moved) {
        HidSim::World world = Fixtures::FastDefaultWorld();
        for (HidSim::Mouse &m : world.mice)
            m.address = m.name == kMouse ? HidSim::Address{0x3A, 0x51, 0x08} : m.address;
        for (HidSim::Receiver &r : world.receivers)
            r.address = r.mouse == kMouse ? HidSim::Address{0x3A, 0x51, 0x08} : r.address;
        HidSim::SetWorld(world);
        QVERIFY(HidSim::WaitUntilIdle());
    }
    const QList<MacroItems> own{{MacroItem::Key("E", true), MacroItem::Delay(5), MacroItem::Key("E", false)},
                                {MacroItem::Key("R", true), MacroItem::Delay(7), MacroItem::Key("R", false)}};
    for (int profile = 0; profile < own.size(); ++profile) {
        QVERIFY(HidSim::SetStoredImage(mouse, WithMacroRow(HidSim::StoredImage(mouse, profile), button,
                                                           RecordBytes("mm", own.at(profile))), profile));
    }
    StartProgram(pid);
    for (int profile : {0, 1, 0}) {
        ShowProfile(mouse, profile);
        QCOMPARE(ReadAll(FileOf("mm")), MacroFile::Content(kLoop, kSaved));
        if (QTest::currentTestFailed())
            return;
    }
    for (int profile = 0; profile < own.size(); ++profile)
        QCOMPARE(HeldBy(mouse, profile, {button}), QStringList{Described("mm", own.at(profile))});
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    QCOMPARE(Notices(), QStringList{"apart"});
}

void TestMacroProfiles::oneMacroOnEveryMouseAndProfile_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("saved") << QStringList{"save"};
    QTest::newRow("saved, then renamed") << QStringList{"save", "rename"};
    QTest::newRow("saved, renamed, then deleted") << QStringList{"save", "rename", "delete"};
}

// Macro N is held by the cable mouse (profile 0) and by the receiver mouse
// (profiles 0 and 2); the program is started on the receiver mouse, shows
// its profiles, and then opens the cable mouse, so it has seen every copy. Each change is made
// on the macro page while another mouse is shown than for the change before:
// the save on the cable mouse, the rename on the receiver mouse, the delete on
// the cable mouse. A mouse opened for the next change gets at once what its
// shown profile owes, and its rows say so. Then every profile of each mouse
// is shown, and again after the program started anew.
void TestMacroProfiles::oneMacroOnEveryMouseAndProfile()
{
    QFETCH(QStringList, changes);
    const QByteArray old = RecordBytes("N", kOld);
    for (const Holder &holder : kHolders) {
        const QByteArray image = HidSim::StoredImage(holder.mouse, holder.profile);
        QVERIFY(HidSim::SetStoredImage(holder.mouse, WithMacroRow(image, holder.button, old), holder.profile));
    }
    QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
    StartProgram(kReceiverPid);
    ShowProfile(kMouse, 2);
    ShowProfile(kMouse, 0);
    OpenOtherMouse(kCablePid);
    if (QTest::currentTestFailed())
        return;

    QString name = "N";
    MacroItems events = kOld;
    QString shownMouse = kCableMouse;
    for (const QString &change : qAsConst(changes)) {
        const QString mouse = change == "rename" ? kMouse : kCableMouse;
        if (mouse != shownMouse) {
            OpenOtherMouse(mouse == kMouse ? kReceiverPid : kCablePid);
            ShowPage("ButtonMain");
            CheckShownHolders(HoldersOf(mouse, 0), name, events);
            shownMouse = mouse;
        }
        if (change == "save") {
            SaveOnTheMacroPage(name);
            events = kSaved;
        } else if (change == "rename") {
            ShowPage("MacroButton");
            MacroRows::Click(MacroList(), name);
            RenameOnTheMacroPage(name, "P");
            name = "P";
        } else {
            DeleteOnTheMacroPage(name);
            name.clear();
        }
        ShowPage("ButtonMain");
        CheckShownHolders(HoldersOf(mouse, 0), name, events);
        if (QTest::currentTestFailed())
            return;
    }

    WalkEveryMouseAndProfile({kMouse, kCableMouse}, name, events);
    if (QTest::currentTestFailed())
        return;
    EndProgram();
    StartProgram(kCablePid);
    WalkEveryMouseAndProfile({kCableMouse, kMouse}, name, events);
    QCOMPARE(m_notices->seen.size(), 0);
}

void TestMacroProfiles::aChangeStaysWithTheMacroItWasMadeTo_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("statesFile");  // what stands in place of the agreed states at the start

    QTest::newRow("renamed, then a new macro of the old name") << "rename, new" << "";
    QTest::newRow("deleted, then a new macro of the name") << "delete, new" << "";
    QTest::newRow("saved") << "save" << "";
    QTest::newRow("saved, a link in place of the states") << "save" << "link";
    QTest::newRow("saved, a folder in place of the states") << "save" << "folder";
    QTest::newRow("saved, damaged states") << "save" << "damaged";
    // An earlier version's marks said both mice owe an earlier save of N, but
    // not what their copies hold: nothing is known to be newer.
    QTest::newRow("saved before, an earlier version's marks") << "" << "earlier";
    QTest::newRow("saved before, an earlier version's marks past any limit") << "" << "earlier, large";
}

// Macro N is held on button 4 of all four profiles of both mice. The program
// is started on the receiver mouse and shows each of its profiles, then does
// the same on the cable mouse, so it has seen every copy. Each change is made
// on the macro page; then every profile of both mice is shown, and again
// after the program started anew. Whatever stood in place of the states is
// set aside, told once, and a new record is started.
void TestMacroProfiles::aChangeStaysWithTheMacroItWasMadeTo()
{
    QFETCH(QString, change);
    QFETCH(QString, statesFile);
    const QByteArray old = RecordBytes("N", kOld);
    for (const char *mouse : {kMouse, kCableMouse}) {
        for (int profile = 0; profile < 4; ++profile)
            QVERIFY(HidSim::SetStoredImage(mouse, WithMacroRow(HidSim::StoredImage(mouse, profile), 4, old), profile));
    }
    const QString states = MacroAgreement::FilePath();
    const QString elsewhere = QDir::homePath() + "/elsewhere.json";
    QVERIFY(QDir().mkpath(QFileInfo(states).path()));
    if (statesFile == "link") {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::WriteOnly) && target.write("user's") == 6);
        target.close();
        QVERIFY(QFile::link(elsewhere, states));
    } else if (statesFile == "folder") {
        QVERIFY(QDir().mkpath(states));
    } else if (statesFile == "damaged") {
        QFile file(states);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"format\": 4, \"agreed\": [") > 0);
    } else if (statesFile.startsWith("earlier")) {
        const QByteArray content = statesFile == "earlier" ? EarlierMarks(10500, QJsonDocument::Compact)
                                                           : EarlierMarks(30000, QJsonDocument::Indented);
        QCOMPARE(content.size() > MacroAgreement::kMaxFileBytes, statesFile != "earlier");
        QFile file(MacroAgreement::EarlierFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    const bool savedBefore = statesFile.startsWith("earlier");
    QVERIFY(MacroFile::Write(FileOf("N"), kLoop, savedBefore ? kSaved : kOld));
    StartProgram(kReceiverPid);
    for (int profile : {1, 2, 3, 0})
        ShowProfile(kMouse, profile);
    OpenOtherMouse(kCablePid);
    for (int profile : {1, 2, 3, 0})
        ShowProfile(kCableMouse, profile);
    if (QTest::currentTestFailed())
        return;

    // What button 4 of every profile of both mice is to hold, the files and the list.
    QString name = "N";
    MacroItems events = kSaved;
    QMap<QString, QByteArray> files{{"N.ini", MacroFile::Content(kLoop, kSaved)}};
    if (change == "rename, new" || change == "delete, new") {
        OpenOtherMouse(kReceiverPid);
        ShowProfile(kMouse, 1);
        if (change.startsWith("rename")) {
            ShowPage("MacroButton");
            MacroRows::Click(MacroList(), "N");
            RenameOnTheMacroPage("N", "P");
            name = "P";
            events = kOld;
            files = {{"P.ini", MacroFile::Content(kLoop, kOld)}};
        } else {
            DeleteOnTheMacroPage("N");
            name.clear();
            files.clear();
        }
        // A new macro of the old name, held by no button.
        const MacroItems made = NewOnTheMacroPage("N");
        files.insert("N.ini", MacroFile::Content(1, made));
    } else if (change == "save") {
        SaveOnTheMacroPage("N");
        CheckShownHolders(ButtonFourOf(kCableMouse, 0), "N", kSaved);
    } else {
        // The copies and the file both stay as they are.
        events = kOld;
    }
    if (QTest::currentTestFailed())
        return;

    QStringList notices;
    if (!statesFile.isEmpty() && statesFile != "earlier")
        notices << "states set aside";
    if (savedBefore)
        notices << "apart" << "apart";  // once for each mouse
    for (int run = 0; run < 2; ++run) {
        WalkButtonFour(name, events);
        if (QTest::currentTestFailed())
            return;
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(ReadAll(MacroFile::Folder() + "/" + file.key()), file.value());
        QCOMPARE(MacroFiles(), files.keys());
        ShowPage("MacroButton");
        QStringList listed = MacroRows::Names(MacroList());
        listed.sort();
        QCOMPARE(listed, QStringList(files.keys()).replaceInStrings(".ini", ""));
        QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
        QStringList seen = Notices();
        seen.sort();
        notices.sort();
        QCOMPARE(seen, notices);
        if (run == 0) {
            EndProgram();
            StartProgram(kCablePid);
        }
    }
    // What stood in the way is kept, set aside; a link's target is untouched.
    const QStringList beside = QDir(QFileInfo(states).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(beside.filter(".unreadable-").size(), notices.contains("states set aside") ? 1 : 0);
    if (statesFile == "link")
        QCOMPARE(ReadAll(elsewhere), QByteArray("user's"));
}

void TestMacroProfiles::aMacroChangeIsOneWrite_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("takenBeforeRefusal");  // writes the mouse takes before it refuses one; -1: none refused

    for (const char *change : {"save", "rename", "delete"}) {
        QTest::addRow("%s", change) << change << -1;
        QTest::addRow("%s, its write refused", change) << change << 0;
        QTest::addRow("%s, the write after it refused", change) << change << 1;
    }
}

// Buttons 3 and 4 of the receiver mouse's profile 0 hold macro mac1. A save,
// a rename or a delete on the macro page reaches both in one write: the
// mouse holds the whole change or none of it, and the user hears of a
// refusal exactly when it holds none. The file keeps the user's change, and
// what the mouse refused reaches it when the profile is shown again.
void TestMacroProfiles::aMacroChangeIsOneWrite()
{
    QFETCH(QString, change);
    QFETCH(int, takenBeforeRefusal);
    const QByteArray old = RecordBytes("mac1", kOld);
    QByteArray image = HidSim::StoredImage(kMouse, 0);
    for (int button : {3, 4})
        image = WithMacroRow(image, button, old);
    QVERIFY(HidSim::SetStoredImage(kMouse, image, 0));
    QVERIFY(MacroFile::Write(FileOf("mac1"), kLoop, kOld));
    StartProgram(kReceiverPid);
    ShowProfile(kMouse, 0);
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), "mac1");
    if (QTest::currentTestFailed())
        return;

    const QList<Holder> holders{{kMouse, 0, 3, "BackKey_2", "010800"}, {kMouse, 0, 4, "ForWardKey", "011000"}};
    QString name = "mac1";
    MacroItems events = kSaved;
    HidSim::ResetWriteStats();
    HidSim::ClearCallLog();
    if (takenBeforeRefusal >= 0)
        QVERIFY(HidSim::FailNextWrites(kMouse, 1, takenBeforeRefusal));
    if (change == "save") {
        SaveOnTheMacroPage("mac1");
    } else if (change == "rename") {
        RenameOnTheMacroPage("mac1", "mac2");
        name = "mac2";
        events = kOld;
    } else {
        DeleteOnTheMacroPage("mac1");
        name.clear();
    }
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());

    // One write asked, taken or refused whole.
    const bool refused = takenBeforeRefusal == 0;
    QCOMPARE(HidSim::CallsOf("ProtocolDataUpdate").size(), 1);
    QCOMPARE(HidSim::CurrentWriteStats().calls, qint64(refused ? 0 : 1));
    ShowPage("ButtonMain");
    if (refused)
        CheckShownHolders(holders, "mac1", kOld);
    else
        CheckShownHolders(holders, name, events);
    QCOMPARE(Notices(), refused ? QStringList{"MouseOffLine"} : QStringList());
    QCOMPARE(MacroFiles(), name.isEmpty() ? QStringList() : QStringList{name + ".ini"});
    if (!name.isEmpty())
        QCOMPARE(ReadAll(FileOf(name)), MacroFile::Content(kLoop, events));
    if (!refused || QTest::currentTestFailed())
        return;

    // Shown again, the profile gets what it refused.
    ShowProfile(kMouse, 1);
    ShowProfile(kMouse, 0);
    CheckShownHolders(holders, name, events);
    QCOMPARE(Notices(), QStringList{"MouseOffLine"});
}

// The mouse's profiles are read while the delete's question is open; the
// read's look leaves the list with nothing selected. The macro asked about
// is deleted all the same, and its holders get their default functions.
void TestMacroProfiles::aDeleteAskedForIsDoneWhenTheMouseIsReadMeanwhile()
{
    const QByteArray old = RecordBytes("mac1", kOld);
    QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, 0), 4, old), 0));
    QVERIFY(MacroFile::Write(FileOf("mac1"), kLoop, kOld));
    StartProgram(kReceiverPid);
    ShowProfile(kMouse, 0);
    ShowPage("MacroButton");
    MacroRows::Click(MacroList(), "mac1");
    QSignalSpy looked(MacroLibrary::Instance(), &MacroLibrary::TakenFromMouse);

    TestSupport::ModalWatcher dialogs({{"DeleteConfirm", "NewHong"}}, kNoticesOfTheChange);
    bool readMeanwhile = false;
    dialogs.inspect = [&](QWidget *) {
        // What a read of the mouse's profiles brings, as it arrives.
        const int before = looked.count();
        emit DeviceState::Instance()->ProfilesChanged();
        readMeanwhile = QTest::qWaitFor([&] { return looked.count() > before; }, TestSupport::kHangGuardMs)
                        && !MacroList()->currentIndex().isValid();
    };
    QTest::mouseClick(m_main->DevicePage()->findChild<Macro *>()->findChild<QToolButton *>("DeleteHong"),
                      Qt::LeftButton);
    QCOMPARE(dialogs.Classes(), QStringList{"DeleteConfirm"});
    QVERIFY(readMeanwhile);
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());

    QCOMPARE(MacroFiles(), QStringList());
    ShowPage("ButtonMain");
    CheckShownHolders({{kMouse, 0, 4, "ForWardKey", "011000"}}, QString(), {});
}

void TestMacroProfiles::twoComputersKeepEachOthersMacros_data()
{
    QTest::addColumn<QString>("story");

    // Another computer's macro of a name the user's has too.
    QTest::newRow("a rename keeps another mouse's own macro") << "rename";
    QTest::newRow("a new macro is not replaced by another mouse's own") << "new";
    QTest::newRow("a saved macro is not replaced by the mouse opened last") << "saved, then its loop mode";
    QTest::newRow("a macro saved while another profile is shown") << "new, another profile";
    QTest::newRow("a macro renamed to another computer's name") << "rename onto";
    // What this computer knew is lost, or was never kept.
    QTest::newRow("the states removed between runs") << "states removed";
    QTest::newRow("earlier marks that cannot be read") << "earlier marks unreadable";
    QTest::newRow("states that cannot be read") << "states unreadable";
    QTest::newRow("many macros given to one button") << "many macros";
    // What holds: a copy changed on the other computer reaches the file, and
    // a macro with no file here is listed.
    QTest::newRow("a change made on the other computer") << "changed there";
    QTest::newRow("a mouse's macro without a file") << "no file";
}

// Two computers share the mice, each with its own per-user folder; the
// program on this one never overwrites a macro of the other's it does not
// know to be older, nor lets it overwrite the user's file: both are kept and
// the user is told once. Each story ends with what the mice, the files and
// the macro list hold and what the user was told.
void TestMacroProfiles::twoComputersKeepEachOthersMacros()
{
    QFETCH(QString, story);
    StartStory();
    QMap<QString, QByteArray> files;  // this computer's macro files at the end
    QMap<QString, QString> held;      // "<mouse> <profile>": what button 4 holds at the end
    QStringList notices;

    if (story == "rename") {
        GiveOnTheOtherComputer(kThirdPid, kThirdMouse, 0, "N", kOwn);
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kSaved));
        StartProgram(kThirdPid);
        // The look at the opened mouse tells first, and its notice is answered.
        QVERIFY(TestSupport::WaitFor([&] { return Notices() == QStringList{"apart"} && TestSupport::Settled(); }));
        ShowPage("MacroButton");
        MacroRows::Click(MacroList(), "N");
        RenameOnTheMacroPage("N", "P");
        // The mouse's N has no file here now: it is listed as the mouse holds it.
        files = {{"P.ini", MacroFile::Content(kLoop, kSaved)}, {"N.ini", MacroFile::Content(kLoop, kOwn)}};
        held = {{"m3 0", Described("N", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story == "new") {
        GiveOnTheOtherComputer(kThirdPid, kThirdMouse, 0, "N", kOwn);
        StartProgram(kReceiverPid);
        const MacroItems made = NewOnTheMacroPage("N");
        OpenOtherMouse(kThirdPid);
        files = {{"N.ini", MacroFile::Content(1, made)}};
        held = {{"m3 0", Described("N", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story == "saved, then its loop mode") {
        // The user's N is on both mice here, and is saved while the cable mouse is shown.
        for (const char *mouse : {kMouse, kCableMouse})
            QVERIFY(HidSim::SetStoredImage(mouse, WithMacroRow(HidSim::StoredImage(mouse, 0), 4, RecordBytes("N", kOld)), 0));
        GiveOnTheOtherComputer(kThirdPid, kThirdMouse, 0, "N", kOwn);
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
        StartProgram(kReceiverPid);
        OpenOtherMouse(kCablePid);
        SaveOnTheMacroPage("N");
        OpenOtherMouse(kReceiverPid);
        OpenOtherMouse(kThirdPid);
        // The third mouse shown, a change of the loop mode alone: its own
        // macro stays; the others get the change when shown.
        SaveLoopCountOnTheMacroPage("N", 3);
        OpenOtherMouse(kReceiverPid);
        OpenOtherMouse(kCablePid);
        const QByteArray blank(HidSim::kImageSize, '\0');
        const QString savedThreeTimes = Described(Fixtures::WithMacroRow(blank, 0, RecordBytes("N", kSaved), 3), 0);
        files = {{"N.ini", MacroFile::Content(3, kSaved)}};
        held = {{"m3 0", Described("N", kOwn)}, {"m2 0", savedThreeTimes}, {"m1 0", savedThreeTimes}};
        notices = QStringList{"apart"};
    } else if (story == "new, another profile") {
        GiveOnTheOtherComputer(kReceiverPid, kMouse, 1, "A1", kOwn);
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 0);
        const MacroItems made = NewOnTheMacroPage("A1");
        ShowProfile(kMouse, 1);
        files = {{"A1.ini", MacroFile::Content(1, made)}};
        held = {{"m2 1", Described("A1", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story == "rename onto") {
        GiveOnTheOtherComputer(kReceiverPid, kMouse, 1, "A2", kOwn);
        QVERIFY(MacroFile::Write(FileOf("Q"), kLoop, kSaved));
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 0);
        ShowPage("MacroButton");
        MacroRows::Click(MacroList(), "Q");
        RenameOnTheMacroPage("Q", "A2");
        ShowProfile(kMouse, 1);
        files = {{"A2.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 1", Described("A2", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story == "states removed") {
        // Profiles 0 and 2 hold N, both seen; the save reaches profile 0; the
        // record of what profile 2 last agreed on is gone at the next start.
        for (int profile : {0, 2})
            QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, profile), 4, RecordBytes("N", kOld)), profile));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 2);
        ShowProfile(kMouse, 0);
        SaveOnTheMacroPage("N");
        EndProgram();
        for (const QString &path : {MacroAgreement::FilePath(), MacroAgreement::EarlierFilePath()})
            QFile::remove(path);
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 2);
        files = {{"N.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 0", Described("N", kSaved)}, {"m2 2", Described("N", kOld)}};
        notices = QStringList{"apart"};
    } else if (story == "earlier marks unreadable" || story == "states unreadable") {
        // A macro of the mouse that has no file here reaches the list all the same.
        QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, 0), 4, RecordBytes("dev", kOwn)), 0));
        const QString path = story.startsWith("earlier") ? MacroAgreement::EarlierFilePath() : MacroAgreement::FilePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("{\"format\": 3, \"marks\": [{") > 0);
        damaged.close();
        StartProgram(kReceiverPid);
        EndProgram();
        StartProgram(kReceiverPid);
        files = {{"dev.ini", MacroFile::Content(kLoop, kOwn)}};
        held = {{"m2 0", Described("dev", kOwn)}};
        notices = QStringList{"states set aside"};
    } else if (story == "many macros") {
        // N is on button 3; one by one, 257 macros are given to button 4. A
        // later save made while another mouse is shown reaches button 3.
        QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, 0), 3, RecordBytes("N", kOld)), 0));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
        constexpr int kMany = 257;
        for (int i = 0; i < kMany; ++i)
            QVERIFY(MacroFile::Write(FileOf(QStringLiteral("M%1").arg(i)), kLoop, Events(i + 1)));
        StartProgram(kReceiverPid);
        for (int i = 0; i < kMany && !QTest::currentTestFailed(); ++i)
            GiveOnTheButtonPage(4, QStringLiteral("M%1").arg(i));
        OpenOtherMouse(kCablePid);
        SaveOnTheMacroPage("N");
        OpenOtherMouse(kReceiverPid);
        CheckShownHolders({{kMouse, 0, 3, "BackKey_2", "010800"}}, "N", kSaved);
        files = {{"N.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 0", Described(QStringLiteral("M%1").arg(kMany - 1), Events(kMany))}};
    } else if (story == "changed there") {
        QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, 0), 4, RecordBytes("N", kOld)), 0));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
        StartProgram(kReceiverPid);
        UseComputer(1);
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
        StartProgram(kReceiverPid);
        SaveOnTheMacroPage("N");
        UseComputer(0);
        StartProgram(kReceiverPid);
        files = {{"N.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 0", Described("N", kSaved)}};
    } else if (story == "no file") {
        QVERIFY(HidSim::SetStoredImage(kMouse, WithMacroRow(HidSim::StoredImage(kMouse, 0), 4, RecordBytes("dev", kOwn)), 0));
        StartProgram(kReceiverPid);
        files = {{"dev.ini", MacroFile::Content(kLoop, kOwn)}};
        held = {{"m2 0", Described("dev", kOwn)}};
    }
    if (QTest::currentTestFailed())
        return;

    QStringList others;  // files the story's end does not read
    if (story == "many macros") {
        for (int i = 0; i < 257; ++i)
            others << QStringLiteral("M%1.ini").arg(i);
    }
    CheckStoryEnd(files, held, notices, others);
}

void TestMacroProfiles::whatWasKeptStaysReachable_data()
{
    QTest::addColumn<QString>("story");

    // A copy kept apart is kept again, as a macro of this computer, before
    // anything replaces it.
    QTest::newRow("the kept-apart notice's advice followed") << "advice";
    QTest::newRow("the mouse's own macro chosen over") << "chosen over";
    // The file of a macro shown with edits not saved waits for them.
    QTest::newRow("an edit open while the mouse's copy changed") << "edit open";
    // A delete reaches every copy of the deleted content, and brings nothing back.
    QTest::newRow("a delete reaches a profile not looked at since") << "delete, other profile";
    QTest::newRow("a delete keeps another macro of the name") << "delete, other content";
    QTest::newRow("a deleted name is not made again from the mouse") << "delete, kept apart";
    // An import changes the mouse, not the user's macros.
    QTest::newRow("a settings import with an older copy") << "import";
    // What this computer knew is known.
    QTest::newRow("the notice names the row") << "two rows";
    QTest::newRow("a version taken before is no stranger") << "known version";
    QTest::newRow("a look's own write refused") << "look refused";
    QTest::newRow("a delete the earlier version owed (format 2)") << "earlier delete 2";
    QTest::newRow("a delete the earlier version owed (format 3)") << "earlier delete 3";
}

// Nothing the user has not seen and chosen to drop is lost by what comes
// after it was kept: each story ends with what this computer's files and the
// macro list hold, what the mice's buttons hold ("<mouse> <profile>
// <button>"), and what the user was told.
void TestMacroProfiles::whatWasKeptStaysReachable()
{
    QFETCH(QString, story);
    StartStory();
    QMap<QString, QByteArray> files;
    QMap<QString, QString> held;
    QStringList notices;
    const auto seed = [](const QString &mouse, int profile, int button, const QString &name, const MacroItems &items) {
        return HidSim::SetStoredImage(mouse, WithMacroRow(HidSim::StoredImage(mouse, profile), button,
                                                          RecordBytes(name, items)),
                                      profile);
    };
    const QString defaultForward = Defaulted("011000");

    if (story == "advice" || story == "chosen over") {
        if (story == "advice")
            GiveOnTheOtherComputer(kThirdPid, kThirdMouse, 0, "N", kOwn);
        else
            QVERIFY(seed(kThirdMouse, 0, 4, "N", kOwn));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kSaved));
        StartProgram(kThirdPid);
        QVERIFY(TestSupport::WaitFor([&] { return Notices() == QStringList{"apart"} && TestSupport::Settled(); }));
        GiveOnTheButtonPage(4, "N");
        files = {{"N.ini", MacroFile::Content(kLoop, kSaved)}, {"N (2).ini", MacroFile::Content(kLoop, kOwn)}};
        held = {{"m3 0 4", Described("N", kSaved)}};
        notices = QStringList{"apart", "kept as N (2)"};
    } else if (story == "edit open") {
        for (int profile : {0, 1})
            QVERIFY(seed(kMouse, profile, 4, "N", kOld));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kOld));
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 1);
        ShowProfile(kMouse, 0);
        EndProgram();
        QVERIFY(seed(kMouse, 1, 4, "N", kOwn));  // changed on the mouse by another computer
        StartProgram(kReceiverPid);
        ShowPage("MacroButton");
        MacroRows::Click(MacroList(), "N");
        EventRows::SetText(EventList(), 1, "50ms");
        ShowProfile(kMouse, 1);
        QCOMPARE(ReadAll(FileOf("N")), MacroFile::Content(kLoop, kOld));
        ShowPage("MacroButton");
        QCOMPARE(EventRows::Item(EventList(), 1).text, QString("50ms"));
        QTest::mouseClick(m_main->DevicePage()->findChild<Macro *>()->findChild<QToolButton *>("Save"), Qt::LeftButton);
        QVERIFY(TestSupport::WaitForMacroSaves());
        files = {{"N.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 1 4", Described("N", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story.startsWith("delete, other")) {
        // X is given on profile 0 here, on profile 1 by another computer.
        QVERIFY(seed(kMouse, 0, 4, "X", kOld));
        const MacroItems there = story == "delete, other profile" ? kOld : kOwn;
        QVERIFY(seed(kMouse, 1, 4, "X", there));
        QVERIFY(MacroFile::Write(FileOf("X"), kLoop, kOld));
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 0);
        DeleteOnTheMacroPage("X");
        ShowProfile(kMouse, 1);
        held = {{"m2 0 4", defaultForward},
                {"m2 1 4", story == "delete, other profile" ? defaultForward : Described("X", kOwn)}};
        if (story == "delete, other content")
            notices = QStringList{"kept deleted"};
    } else if (story == "delete, kept apart") {
        QVERIFY(seed(kMouse, 0, 4, "N", kOwn));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kSaved));
        StartProgram(kReceiverPid);
        QVERIFY(TestSupport::WaitFor([&] { return Notices() == QStringList{"apart"} && TestSupport::Settled(); }));
        DeleteOnTheMacroPage("N");
        QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
        QCOMPARE(MacroFiles(), QStringList());
        QCOMPARE(MacroRows::Names(MacroList()), QStringList());
        const MacroItems made = NewOnTheMacroPage("N");
        files = {{"N.ini", MacroFile::Content(1, made)}};
        held = {{"m2 0 4", Described("N", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story == "import") {
        QVERIFY(seed(kMouse, 0, 4, "M", kOld));
        QVERIFY(MacroFile::Write(FileOf("M"), kLoop, kOld));
        StartProgram(kReceiverPid);
        QTemporaryDir exports;
        SettingsFileOnTheButtonPage("OutputData", exports.filePath("settings.bin"));
        SaveOnTheMacroPage("M");
        QCOMPARE(Held(kMouse, 0, 4), Described("M", kSaved));
        SettingsFileOnTheButtonPage("ImportData", exports.filePath("settings.bin"));
        QCOMPARE(Held(kMouse, 0, 4), Described("M", kOld));
        ShowProfile(kMouse, 1);
        ShowProfile(kMouse, 0);  // the next look at it
        files = {{"M.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 0 4", Described("M", kOld)}};
        notices = QStringList{"apart"};
    } else if (story == "two rows") {
        QVERIFY(seed(kMouse, 0, 4, "N", kSaved));
        QVERIFY(seed(kMouse, 0, 5, "N", kOwn));
        QVERIFY(MacroFile::Write(FileOf("N"), kLoop, kSaved));
        StartProgram(kReceiverPid);
        QVERIFY(TestSupport::WaitFor([&] { return Notices() == QStringList{"apart"} && TestSupport::Settled(); }));
        const QString text = m_notices->seen.first().text;
        QVERIFY2(text.contains("row 6,") && !text.contains("row 4"), qPrintable(text));
        files = {{"N.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 0 4", Described("N", kSaved)}, {"m2 0 5", Described("N", kOwn)}};
        notices = QStringList{"apart"};
    } else if (story == "known version") {
        for (int profile : {0, 1, 2})
            QVERIFY(seed(kMouse, profile, 4, "M", kOld));
        StartProgram(kReceiverPid);  // M is taken from profile 0
        QVERIFY(TestSupport::WaitFor([] { return QFileInfo::exists(FileOf("M")); }));
        SaveOnTheMacroPage("M");
        ShowProfile(kMouse, 1);
        ShowProfile(kMouse, 2);
        files = {{"M.ini", MacroFile::Content(kLoop, kSaved)}};
        for (int profile : {0, 1, 2})
            held.insert(QStringLiteral("m2 %1 4").arg(profile), Described("M", kSaved));
    } else if (story == "look refused") {
        QVERIFY(seed(kMouse, 1, 4, "M", kOld));
        QVERIFY(MacroFile::Write(FileOf("M"), kLoop, kOld));
        StartProgram(kReceiverPid);
        ShowProfile(kMouse, 1);
        ShowProfile(kMouse, 0);
        EndProgram();
        QVERIFY(MacroFile::Write(FileOf("M"), kLoop, kSaved));
        StartProgram(kReceiverPid);
        QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
        // The mouse takes the write-back of profile 1's read, then refuses the look's write.
        QVERIFY(HidSim::FailNextWrites(kMouse, 1, 1));
        ShowProfile(kMouse, 1);
        QVERIFY(TestSupport::WaitFor([&] { return !Notices().isEmpty() && TestSupport::Settled(); }));
        QCOMPARE(Held(kMouse, 1, 4), Described("M", kOld));
        ShowProfile(kMouse, 0);
        ShowProfile(kMouse, 1);  // the next read sends it
        files = {{"M.ini", MacroFile::Content(kLoop, kSaved)}};
        held = {{"m2 1 4", Described("M", kSaved)}};
        notices = QStringList{"look refused"};
    } else if (story.startsWith("earlier delete ")) {
        const int format = story.right(1).toInt();
        QVERIFY(seed(kMouse, 0, 4, "K", kOld));
        QJsonObject mark{{"mouse", MarksKeyOf(kMouse)}, {"held", "K"}, {"file", "K"}, {"change", "deleted"},
                         {"reached", QJsonArray{}}};
        if (format == 3)
            mark.insert("holding", QJsonArray{0});
        QFile marks(MacroAgreement::EarlierFilePath());
        QVERIFY(marks.open(QIODevice::WriteOnly));
        marks.write(QJsonDocument(QJsonObject{{"format", format}, {"marks", QJsonArray{mark}}}).toJson());
        marks.close();
        StartProgram(kReceiverPid);
        held = {{"m2 0 4", Described("K", kOld)}};
        notices = QStringList{"kept deleted, not known"};
    }
    if (QTest::currentTestFailed())
        return;

    CheckStoryEnd(files, held, notices);
}

void TestMacroProfiles::StartStory()
{
    HidSim::World world = Fixtures::FastDefaultWorld();
    for (HidSim::Mouse &mouse : world.mice)
        mouse.powered = true;
    HidSim::SetWorld(world);
    QVERIFY(HidSim::WaitUntilIdle());
    UseComputer(0);
}

void TestMacroProfiles::CheckStoryEnd(const QMap<QString, QByteArray> &files, const QMap<QString, QString> &held,
                                      const QStringList &notices, const QStringList &others)
{
    QVERIFY(QTest::qWaitFor([] { return TestSupport::Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    for (auto button = held.cbegin(); button != held.cend(); ++button) {
        const QStringList at = button.key().split(' ');
        QCOMPARE(Held(at.at(0), at.at(1).toInt(), at.value(2, "4").toInt()), button.value());
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        QCOMPARE(ReadAll(FileOf(QString(file.key()).remove(".ini"))), file.value());
    QStringList expectedFiles = QStringList(files.keys()) + others;
    QStringList actualFiles = MacroFiles();
    expectedFiles.sort();
    actualFiles.sort();
    QCOMPARE(actualFiles, expectedFiles);
    if (others.isEmpty()) {
        ShowPage("MacroButton");
        QStringList listed = MacroRows::Names(MacroList());
        QStringList expectedNames = expectedFiles.replaceInStrings(".ini", "");
        listed.sort();
        expectedNames.sort();
        QCOMPARE(listed, expectedNames);
    }
    QStringList told;
    for (const TestSupport::SeenModal &seen : qAsConst(m_notices->seen))
        told << seen.className + ": " + seen.text;
    QVERIFY2(Notices() == notices, qPrintable(told.join(" | ")));
}

VOGM_TEST_MAIN(TestMacroProfiles)
#include "tst_macroprofiles.moc"
