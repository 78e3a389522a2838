// A macro saved or renamed on the macro page reaches every profile of the
// mouse that holds it. The program's main window runs against the simulated
// receiver mouse, whose profiles 1, 2 and 3 hold the macro on some buttons;
// the user changes it while profile 2 is shown, then shows the profiles in
// turn, back and forth, and starts the program again. One name is one macro
// on this computer: a save, a rename and a delete made while one mouse is
// shown reach every mouse and profile the program has seen holding it, and
// the button page's rows show what their buttons hold. A change stays with
// the macro it was made to: a new macro of a used name is a macro of its own,
// and no mouse's copy replaces a change a holder still owes; when the marks
// cannot be kept, the user is told once and no mouse's copy replaces a file.
// A mouse never seen holding a macro of the same name has its copy taken into
// the file where nothing is owed, as the mouse's copies always are. A change
// reaches the shown profile in one write, whole or not at all. Profiles are
// counted from 0 here ("Profile #1" is 0).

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
#include "macromarks.h"
#include "macrorecord.h"
#include "mouseimages.h"
#include "myconmbobox.h"
#include "panelfixture.h"
#include "programwindow.h"
#include "eventrows.h"
#include "macrorows.h"
#include "testsupport.h"
#include "worker.h"
#include "worldfixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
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
        return MacroMarks::MouseOf(device);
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
    // The notices seen so far: each marks notice, then any other by its class.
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

    std::unique_ptr<DialogMain> m_main;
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
        QHash<QString, QString>{}, QStringList{"UpDataParam", "QuestionDialog", "DeleteConfirm"});
}

void TestMacroProfiles::cleanup()
{
    EndProgram();
    m_notices.reset();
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
        [&] { return HidSim::ActiveProfile(mouse) == profile && ImageIsDevicesOwn() && TestSupport::Settled(); },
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
    for (const TestSupport::SeenModal &seen : qAsConst(m_notices->seen))
        notices << (seen.text.contains("MacroMarks.json") ? QStringLiteral("marks") : seen.className);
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
    ShowProfile(kMouse, 1);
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
// older one: the save leaves profile 1 to get the saved file once shown. The
// program has never seen the second mouse holding the macro: its own copies,
// one per profile, stay in the mouse, and each becomes the macro's file as
// its profile is read.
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
        const QByteArray fromTheMouse = MacroFile::Content(kLoop, own.at(profile));
        QVERIFY2(TestSupport::WaitFor([&] { return ReadAll(FileOf("mm")) == fromTheMouse; }),
                 qPrintable(QStringLiteral("profile %1: mm.ini holds %2").arg(profile).arg(
                     QString::fromUtf8(ReadAll(FileOf("mm"))))));
        if (QTest::currentTestFailed())
            return;
    }
    for (int profile = 0; profile < own.size(); ++profile)
        QCOMPARE(HeldBy(mouse, profile, {button}), QStringList{Described("mm", own.at(profile))});
    QCOMPARE(m_notices->seen.size(), 0);
}

void TestMacroProfiles::oneMacroOnEveryMouseAndProfile_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("saved") << QStringList{"save"};
    QTest::newRow("saved, then renamed") << QStringList{"save", "rename"};
    QTest::newRow("saved, renamed, then deleted") << QStringList{"save", "rename", "delete"};
}

// Macro N is held by the cable mouse (profile 0) and by the receiver mouse
// (profiles 0 and 2); the program is started on the receiver mouse and then
// opens the cable mouse, so it has seen both holding it. Each change is made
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
    QTest::addColumn<QString>("marksFile");  // what stands in place of the marks file at the start

    QTest::newRow("renamed, then a new macro of the old name") << "rename, new" << "";
    QTest::newRow("saved, another mouse's own copy shown") << "save, third mouse" << "";
    QTest::newRow("deleted, then a new macro of the name") << "delete, new" << "";
    QTest::newRow("saved, a link in place of the marks") << "save" << "link";
    QTest::newRow("saved, a folder in place of the marks") << "save" << "folder";
    QTest::newRow("saved before, a marks file past the limit") << "" << "large";
    QTest::newRow("saved before, a marks file crowded by other mice") << "" << "crowded";
}

// Macro N is held on button 4 of all four profiles of both mice; the third
// mouse holds a macro of its own named N. The program is started on the
// receiver mouse, then opens the cable mouse, so it has seen both holding N.
// Each change is made on the macro page; then every profile of both mice is
// shown, and again after the program started anew.
void TestMacroProfiles::aChangeStaysWithTheMacroItWasMadeTo()
{
    QFETCH(QString, change);
    QFETCH(QString, marksFile);
    HidSim::World world = Fixtures::FastDefaultWorld();
    for (HidSim::Mouse &mouse : world.mice)
        mouse.powered = true;
    HidSim::SetWorld(world);
    QVERIFY(HidSim::WaitUntilIdle());
    const QByteArray old = RecordBytes("N", kOld);
    for (const char *mouse : {kMouse, kCableMouse}) {
        for (int profile = 0; profile < 4; ++profile)
            QVERIFY(HidSim::SetStoredImage(mouse, WithMacroRow(HidSim::StoredImage(mouse, profile), 4, old), profile));
    }
    QVERIFY(HidSim::SetStoredImage(kThirdMouse, WithMacroRow(HidSim::StoredImage(kThirdMouse, 0), 4,
                                                             RecordBytes("N", kOwn)), 0));
    const QString marks = MacroMarks::FilePath();
    QVERIFY(QDir().mkpath(QFileInfo(marks).path()));
    if (marksFile == "link")
        QVERIFY(QFile::link(marks + ".elsewhere", marks));
    else if (marksFile == "folder")
        QVERIFY(QDir().mkpath(marks));
    const bool savedBefore = marksFile == "large" || marksFile == "crowded";
    if (savedBefore) {
        // An earlier run saved N; both mice still owe it. Past the limit, the
        // file is not read; below it, it is read, and what is stored of it
        // again (in the present format, larger) must fit.
        const QByteArray content = marksFile == "large" ? EarlierMarks(8000, QJsonDocument::Indented)
                                                        : EarlierMarks(10500, QJsonDocument::Compact);
        QCOMPARE(content.size() > MacroMarks::kMaxFileBytes, marksFile == "large");
        QFile file(marks);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    QVERIFY(MacroFile::Write(FileOf("N"), kLoop, savedBefore ? kSaved : kOld));
    StartProgram(kReceiverPid);
    OpenOtherMouse(kCablePid);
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
    } else if (change.startsWith("save")) {
        SaveOnTheMacroPage("N");
        CheckShownHolders(ButtonFourOf(kCableMouse, 0), "N", kSaved);
    } else if (marksFile == "large") {
        // The marks cannot be read: the receiver mouse's older copy does not
        // replace the save, and nothing is known to be owed.
        events = kOld;
    }
    if (change == "save, third mouse") {
        // The third mouse keeps its own copy, nothing is sent to it, and the
        // file keeps the user's save; its row shows what its button holds.
        OpenOtherMouse(kThirdPid);
        ShowPage("ButtonMain");
        QVERIFY(QTest::qWaitFor([] { return ImageIsDevicesOwn() && TestSupport::Settled(); },
                                TestSupport::kHangGuardMs));
        QCOMPARE(Held(kThirdMouse, 0, 4), Described("N", kOwn));
        QCOMPARE(ButtonPage()->RowOfDeviceButton(4)->text(), ButtonPage()->MacroPrefix + "N");
        QCOMPARE(ReadAll(FileOf("N")), files.value("N.ini"));
    }
    if (QTest::currentTestFailed())
        return;

    const QStringList notices =
        marksFile.isEmpty() || marksFile == "crowded" ? QStringList() : QStringList{"marks"};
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
        QCOMPARE(Notices(), run == 0 ? notices : notices + notices);
        if (run == 0) {
            EndProgram();
            StartProgram(kCablePid);
        }
    }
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

VOGM_TEST_MAIN(TestMacroProfiles)
#include "tst_macroprofiles.moc"
