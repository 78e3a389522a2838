// A first user's tour of the program, through the real main window and the
// simulated default world: the 4 kHz receiver's mouse gets a recorded macro,
// three new button functions, a profile switch, an exported and re-imported
// settings file, a new report rate and DPI level, new receiver options and
// sleep time; the 8 kHz receiver's mouse is paired again from the settings
// page; the cable mouse is opened and the program closed. A second run of
// this binary (a new process with the same world folder and the same
// per-user folder) finds it all again.
//
// Each step is checked where it lands: on the simulated mouse and receivers,
// and in the files of the per-user folder. With VOGM_TEST_SHOTS set, every
// page and dialog on the way is saved as tour-<n>-<what>.png.

#include "buttoninterface.h"
#include "configini.h"
#include "connection.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "formsetting.h"
#include "globals.h"
#include "hidusb_control.h"
#include "keycombination.h"
#include "keyrecord.h"
#include "languagereader.h"
#include "macro.h"
#include "macrochoice.h"
#include "macrofile.h"
#include "macroini.h"
#include "macrorecord.h"
#include "match.h"
#include "panelfixture.h"
#include "programwindow.h"
#include "registrystore.h"
#include "sensorcoding.h"
#include "startup.h"
#include "testsupport.h"
#include "worldfixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <cstring>
#include <functional>

using TestSupport::OpenTile;
using TestSupport::Settled;

namespace {

const char kSecondRun[] = "VOGM_TOUR_SECOND_RUN";
const QString kMouse = QStringLiteral("m2");
const QString kMacroName = QStringLiteral("tour");
// The device buttons behind the button page's rows 3, 4 and 5.
constexpr int kButton3 = 2;
constexpr int kButton4 = 4;
constexpr int kButton5 = 3;
constexpr int kRate500Hz = 2;
constexpr int kSleepItem = 3;  // five minutes
constexpr int kChineseLanguage = 1;  // Language/1-简体中文.xml
// The macro as recorded (A, 30 ms, A, 70 ms, B, 30 ms, B) with its first delay changed to 250 ms.
const QByteArray kMacroEvents = "0x04 1 0\n250ms\n0x04 1 1\n70ms\n0x05 1 0\n30ms\n0x05 1 1\n";

FlashDataMap Stored(int profile = -1)
{
    FlashDataMap image;
    std::memcpy(&image, HidSim::StoredImage(kMouse, profile).constData(), sizeof image);
    return image;
}

QByteArray Bytes(const KeyRecord &record)
{
    const KeyRecordBytes bytes = StoreKeyRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

QByteArray StoredKeyRecord(int button)
{
    return QByteArray(reinterpret_cast<const char *>(Stored().KeySequences[button]), kKeySequenceSize);
}

QByteArray Entry(const KeyEntry &entry)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(&entry), 3).toHex();
}

HidSim::Receiver ReceiverNamed(const QString &name)
{
    for (const HidSim::Receiver &receiver : HidSim::CurrentWorld().receivers) {
        if (receiver.name == name)
            return receiver;
    }
    return {};
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString StoredLanguage()
{
    return MacroIni::GetInstance()->Value("Language", "Language");
}

QString MouseVersionRecorded(const QString &mid)
{
    return RegistryStore().Value(RegistryStore::MouseDriveTestKey(),
                                 RegistryStore::MouseVerName(ConfigIni::GetInstance()->Value("Option", "CID"), mid));
}

template <typename T = QAbstractButton>
T *Find(QWidget *root, const char *name)
{
    T *child = root->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no %s", name);
    return child;
}

void Click(QWidget *root, const char *name)
{
    QTest::mouseClick(Find<QWidget>(root, name), Qt::LeftButton);
}

void Shot(QWidget *widget, const QString &name)
{
    if (!TestSupport::SaveShot(widget->grab().toImage(), "tour-" + name + ".png"))
        qWarning("could not save %s", qPrintable(name));
}

// Types `path` into a file dialog's name field and accepts it, as a user does.
std::function<void(QWidget *)> GiveFileName(const QString &path, const QString &shot)
{
    return [path, shot](QWidget *modal) {
        Shot(modal, shot);
        Find<QLineEdit>(modal, "fileNameEdit")->setText(path);
        static_cast<QDialog *>(modal)->accept();
    };
}

// A key as the X11 window system delivers it to the main window.
void SendKey(QWindow *window, QEvent::Type type, int qtKey, quint32 keycode, quint32 keysym)
{
    QKeyEvent event(type, qtKey, Qt::NoModifier, keycode, keysym, 0);
    QCoreApplication::sendEvent(window, &event);
}

void ClickListRow(QListView *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

QString RowText(const QListView *list, int row)
{
    return list->model()->index(row, 0).data().toString();
}

void CloseProgram(DialogMain *window)
{
    QTimer::singleShot(0, window, [window] { Click(window->DevicePage(), "CloseButton"); });
    QApplication::exec();
}

}  // namespace

class TestFirstUserTour : public QObject
{
    Q_OBJECT
private slots:
    void aFirstUsersTour();
};

void TestFirstUserTour::aFirstUsersTour()
{
    HidSim::SetWorld(Fixtures::FastDefaultWorld());
    // Records every dialog; each step answers its own.
    TestSupport::ModalWatcher watcher;
    watcher.answer = false;

    auto *window = new DialogMain;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestSupport::kHangGuardMs));

    // ---- 1. the 4 kHz receiver's mouse ---------------------------------------------------
    QVERIFY(QTest::qWaitFor([] { return g_PageDevices.size() == 3; }, TestSupport::kHangGuardMs));
    Shot(window, "01-device-list");
    QVERIFY(OpenTile(window, "0xFF14"));
    QCOMPARE(QByteArray(g_CurrentPath), HidSim::PathOf("r4k"));
    QCOMPARE(watcher.Classes(), QStringList{"UpDataParam"});
    QCOMPARE(StoredLanguage(), QString());
    QCOMPARE(MouseVersionRecorded("2"), QString("v1.2"));
    Dialog *page = window->DevicePage();
    QWindow *keyboard = window->windowHandle();
    // The read ends with the receiver's own options, which the settings page
    // shows when it is first opened.
    QVERIFY(!page->BuiltPage(Dialog::kSettingsPage));
    Click(page, "FormSetting");
    QVERIFY(!page->findChild<FormSetting *>()->findChild<QCheckBox *>("ReUntil")->isHidden());
    QVERIFY(page->findChild<FormSetting *>()->findChild<QCheckBox *>("ReUntil")->isChecked());
    Click(page, "ButtonMain");

    // ---- 2. a recorded macro ---------------------------------------------------------------
    Click(page, "MacroButton");
    auto *macroPage = page->findChild<Macro *>();
    auto *macros = Find<QListView>(macroPage, "listWidgetHong");
    auto *events = Find<QListView>(macroPage, "listWidgetKey");
    qint64 now = 0;
    macroPage->SetRecordClock([&now] { return now; });
    {
        TestSupport::OnModal name("QuestionDialog", [](QWidget *dialog) {
            QTest::keyClicks(Find<QLineEdit>(dialog, "lineEdit"), kMacroName);
            Shot(dialog, "02-macro-name-dialog");
            Click(dialog, "NewHong");
        });
        Click(macroPage, "NewHong");
        QVERIFY(name.done);
    }
    QVERIFY(QFile::exists(MacroFile::Folder() + "/" + kMacroName + ".ini"));
    QCOMPARE(macros->currentIndex().data().toString(), kMacroName);

    Click(macroPage, "StartRecord");
    QVERIFY(g_MacroRecording);
    const struct {
        int key;
        quint32 keycode, keysym;
        QEvent::Type type;
        qint64 at;
    } typed[] = {{Qt::Key_A, 38, 0x61, QEvent::KeyPress, 1000},   {Qt::Key_A, 38, 0x61, QEvent::KeyRelease, 1030},
                 {Qt::Key_B, 56, 0x62, QEvent::KeyPress, 1100},   {Qt::Key_B, 56, 0x62, QEvent::KeyRelease, 1130}};
    for (const auto &key : typed) {
        now = key.at;
        SendKey(keyboard, key.type, key.key, key.keycode, key.keysym);
    }
    Click(macroPage, "StopRecord");
    QCOMPARE(events->model()->rowCount(), 7);
    QCOMPARE(RowText(events, 1), QString("30ms"));

    // The first pause becomes 250 ms.
    ClickListRow(events, 1);
    {
        TestSupport::OnModal delay("AddDelayTime", [](QWidget *dialog) {
            auto *spin = Find<QSpinBox>(dialog, "spinBox");
            spin->selectAll();
            QTest::keyClicks(spin, "250");
            Shot(dialog, "03-delay-dialog");
            Click(dialog, "NewHong");
        });
        Click(macroPage, "Amend");
        QVERIFY(delay.done);
    }
    QCOMPARE(RowText(events, 1), QString("250ms"));
    Shot(window, "04-macro-page");
    Click(macroPage, "Save");
    QVERIFY(TestSupport::WaitForMacroSaves());
    // A new macro repeats once.
    QCOMPARE(ReadAll(MacroFile::Folder() + "/" + kMacroName + ".ini"), "1\n" + kMacroEvents);

    // ---- 3. three buttons get new functions ------------------------------------------------
    Click(page, "ButtonMain");
    auto *buttons = page->findChild<Buttoninterface *>();
    // Button 4: Ctrl+C.
    Click(buttons, "StartPause");
    {
        TestSupport::OnModal combination("GroupKey", [](QWidget *dialog) {
            Find<QCheckBox>(dialog, "Ctrl")->setChecked(true);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_C);
            Shot(dialog, "05-key-combination-dialog");
            Click(dialog, "NewHong");
        });
        Click(buttons, "DPI_8");
        QVERIFY(combination.done);
    }
    QCOMPARE(Entry(Stored().Keys[kButton4]), QByteArray("050000"));
    QCOMPARE(StoredKeyRecord(kButton4), Bytes(ComboTextToKeyRecord("Ctrl+C")));
    QCOMPARE(Find(buttons, "StartPause")->text(), QString("Ctrl+C"));

    // Button 5: play/pause.
    Click(buttons, "TopMusic");
    Click(buttons, "DPI_12");
    Click(buttons, "StartPause_2");
    QCOMPARE(Entry(Stored().Keys[kButton5]), QByteArray("050000"));
    QCOMPARE(StoredKeyRecord(kButton5), Bytes(MediaKeyRecord(0xCD)));
    QCOMPARE(Find(buttons, "TopMusic")->text(), Find(buttons, "StartPause_2")->text());

    // Button 3: the macro, with its events as the file has them.
    Click(buttons, "BackKey");
    Click(buttons, "DPI_10");
    QVERIFY(buttons->MacroPanel->IndexOf(kMacroName).isValid());
    Shot(window, "06-button-page-macro-list");
    QVERIFY(TestSupport::ClickMacroChoice(buttons->MacroPanel, kMacroName));
    const FlashDataMap withMacro = Stored();
    QCOMPARE(withMacro.Keys[kButton3].Type, uint8_t(6));
    QCOMPARE(withMacro.Keys[kButton3].Param1, uint8_t(kButton3));
    QCOMPARE(int(withMacro.Keys[kButton3].Param2), 1);
    const MacroRecord record = LoadRecord(withMacro.Macros[kButton3]);
    QCOMPARE(QByteArray(record.Name, record.NameLength), kMacroName.toLatin1());
    QCOMPARE(int(record.Count), 4);
    const int codes[] = {0x04, 0x04, 0x05, 0x05};
    const int delays[] = {250, 70, 30};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(int(record.Events[i].Code), codes[i]);
        QCOMPARE(int(record.Events[i].Action), i % 2);
        if (i < 3)
            QCOMPARE(int(record.Events[i].Delay), delays[i]);
    }
    QCOMPARE(Find(buttons, "BackKey")->text(), buttons->MacroPrefix + kMacroName);
    Shot(window, "07-button-page");

    // ---- 4. another profile and back ---------------------------------------------------------
    auto *profiles = Find<QComboBox>(buttons, "ProjectChoose");
    QVERIFY(QTest::qWaitFor([&] { return profiles->count() == 4; }, TestSupport::kHangGuardMs));
    PanelFixture::ChooseItem(profiles, 1);
    QCOMPARE(HidSim::ActiveProfile(kMouse), 1);
    // The second profile still has the factory functions.
    QVERIFY(QTest::qWaitFor([&] { return Find(buttons, "StartPause")->text() != "Ctrl+C" && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    Shot(window, "08-button-page-profile-2");
    PanelFixture::ChooseItem(profiles, 0);
    QCOMPARE(HidSim::ActiveProfile(kMouse), 0);
    QVERIFY(QTest::qWaitFor([&] { return Find(buttons, "StartPause")->text() == "Ctrl+C" && Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(Stored().Keys[kButton3].Type, uint8_t(6));

    // ---- 5. export, a changed level, import ------------------------------------------------
    QTemporaryDir exportFolder;
    const QString exported = exportFolder.filePath("tour-settings.bin");
    {
        TestSupport::OnModal save("QFileDialog", GiveFileName(exportFolder.filePath("tour-settings"), "09-export-dialog"));
        Click(buttons, "OutputData");
        QVERIFY(save.done);
    }
    const QByteArray file = ReadAll(exported);
    QCOMPARE(file.size(), 10464);
    QCOMPARE(file.right(kFlashDataMapSize), HidSim::StoredImage(kMouse));

    Click(page, "SensorButton");
    QWidget *sensor = page->findChild<QWidget *>("Sensor");
    QVERIFY(sensor);
    const int level = Stored().DpiLevel;
    const int levelDpi = DecodeLevelDpi(Stored().DpiLevels[level]);
    Click(sensor, "AddLevelA");
    QVERIFY(QTest::qWaitFor([&] { return DecodeLevelDpi(Stored().DpiLevels[level]) > levelDpi; }, TestSupport::kHangGuardMs));

    Click(page, "ButtonMain");
    {
        TestSupport::OnModal open("QFileDialog", GiveFileName(exported, "10-import-dialog"));
        TestSupport::OnModal popup("UpDataParam", [](QWidget *modal) { Shot(modal, "11-import-popup"); });
        Click(buttons, "ImportData");
        QVERIFY(open.done);
    }
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(DecodeLevelDpi(Stored().DpiLevels[level]), levelDpi);
    QCOMPARE(HidSim::StoredImage(kMouse), file.right(kFlashDataMapSize));

    // ---- 6. report rate and a DPI level on the sensor page -----------------------------------
    Click(page, "SensorButton");
    QCOMPARE(Find<QSpinBox>(sensor, "spinBoxA")->value(), levelDpi);
    Click(sensor, "Button500HZ");
    QCOMPARE(int(Stored().ReportRate), kRate500Hz);
    Click(sensor, "YellowButton");  // the fourth level becomes the current one
    QCOMPARE(int(Stored().DpiLevel), 3);
    const int fourthDpi = DecodeLevelDpi(Stored().DpiLevels[3]);
    Click(sensor, "AddLevelA");
    QVERIFY(QTest::qWaitFor([&] { return DecodeLevelDpi(Stored().DpiLevels[3]) > fourthDpi; }, TestSupport::kHangGuardMs));
    const int chosenDpi = DecodeLevelDpi(Stored().DpiLevels[3]);
    QCOMPARE(Find<QSpinBox>(sensor, "spinBoxA")->value(), chosenDpi);
    Shot(window, "12-sensor-page");

    // ---- 7. the settings page ---------------------------------------------------------------
    Click(page, "FormSetting");
    auto *settings = page->findChild<FormSetting *>();
    Shot(window, "13-settings-page");
    // The language box offers English only (another language is chosen in
    // Macro.ini, see README.md), so choosing a CJK language here cannot be
    // driven through it; choosing English stores the index. The Chinese
    // language is set in Macro.ini as the README says, for the next run.
    PanelFixture::ChooseItem(Find<QComboBox>(settings, "comboBox"), 0);
    QCOMPARE(StoredLanguage(), QString("0"));

    auto *longRange = Find<QCheckBox>(settings, "checkBox_2");
    QVERIFY(longRange->isVisible());
    QVERIFY(!longRange->isChecked());
    QVERIFY(!ReceiverNamed("r4k").longRange);
    QTest::mouseClick(longRange, Qt::LeftButton);
    QVERIFY(ReceiverNamed("r4k").longRange);

    // The import refilled the page from the file, which hides the LED choice
    // of a receiver link until the receiver reports its mode again: the user
    // presses the receiver's LED button once.
    auto *led = Find<QCheckBox>(settings, "ReUntil_3");
    QVERIFY(HidSim::ReceiverLedChanged("r4k", 2));
    QVERIFY(QTest::qWaitFor([&] { return led->isVisible(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QVERIFY(Find<QCheckBox>(settings, "ReUntil_2")->isChecked());
    Find<QScrollArea>(settings, "scrollArea")->ensureWidgetVisible(led);
    QTest::mouseClick(led, Qt::LeftButton);
    QCOMPARE(int(ReceiverNamed("r4k").led[0]), 3);

    PanelFixture::ChooseItem(Find<QComboBox>(Find<QWidget>(settings, "frameClose"), "StopClose"), kSleepItem);
    QCOMPARE(int(Stored().StopCloseTime), 30);
    Shot(window, "14-settings-page-changed");

    // ---- 8. pairing the 8 kHz receiver's mouse ---------------------------------------------------
    Click(page, "UpArrow");
    QVERIFY(QTest::qWaitFor([&] { return window->CurrentPage() == 0; }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::SetPower("m3", true));  // the user switches the mouse on
    QVERIFY(OpenTile(window, "0xFF18"));
    QCOMPARE(QByteArray(g_CurrentPath), HidSim::PathOf("r8k"));
    Click(page, "FormSetting");
    QVERIFY(HidSim::SetPairingMode("m3", true));  // and holds its pairing button
    HidSim::ClearCallLog();
    QString pairingResult;
    {
        TestSupport::OnModal pairing("Match", [&](QWidget *dialog) {
            Shot(dialog, "15-pairing-dialog");
            auto *start = Find<QPushButton>(dialog, "MatchButton");
            // The button takes clicks once the dialog's target check has found the receiver.
            const bool ready = QTest::qWaitFor([&] { return static_cast<Match *>(dialog)->CanPair(); }, TestSupport::kHangGuardMs);
            QTest::mouseClick(start, Qt::LeftButton);
            const QRegularExpression result("succeeded|failed");
            if (ready && QTest::qWaitFor([&] { return start->text().contains(result); }, TestSupport::kHangGuardMs))
                pairingResult = start->text();
            Shot(dialog, "16-pairing-done");
            Click(dialog, "CloseButton");
        });
        Click(settings, "pushButton_2");
        QVERIFY(pairing.done);
    }
    QCOMPARE(pairingResult, QString("Pairing succeeded"));
    QCOMPARE(HidSim::PairStatus("r8k"), 3);
    QCOMPARE(ReceiverNamed("r8k").mouse, QString("m3"));
    QCOMPARE(HidSim::CallsOf("UsbServer_EnterDonglePairOnlyCid").size(), size_t(1));
    // The connection is the device page's again, and reads the mouse afresh.
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
    QCOMPARE(HidSim::CallsOf("UsbServerC_Start").back().arguments,
             QString::fromLatin1(HidSim::PathOf("r8k") + "," + HidSim::PathOf("r8k")));
    QCOMPARE(MouseVersionRecorded("3"), QString("v1.2"));

    // ---- 9. the cable mouse, then closing -----------------------------------------------------
    Click(page, "UpArrow");
    QVERIFY(QTest::qWaitFor([&] { return window->CurrentPage() == 0; }, TestSupport::kHangGuardMs));
    QVERIFY(OpenTile(window, "0xFF01"));
    QCOMPARE(QByteArray(g_CurrentPath), HidSim::PathOf("m1"));
    Shot(window, "17-cable-mouse");
    // The dialogs the tour answered, and no notice besides.
    QCOMPARE(watcher.Classes(), (QStringList{"UpDataParam", "QuestionDialog", "AddDelayTime", "GroupKey", "QFileDialog",
                                             "QFileDialog", "UpDataParam", "UpDataParam", "Match", "UpDataParam"}));
    HidSim::ClearCallLog();
    CloseProgram(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(HidSim::CallsOf("UsbServer_Exit").size(), size_t(1));
    QVERIFY(HidSim::WaitUntilIdle());
    // Chinese for the next run, set in Macro.ini as README.md tells.
    QVERIFY(MacroIni::GetInstance()->SetValue("Language", "Language", QString::number(kChineseLanguage)));

    // ---- the next run ---------------------------------------------------------------------------
    QByteArray output;
    QVERIFY2(TestSupport::RunThisProgramAgain(kSecondRun, 10 * TestSupport::kHangGuardMs, &output), output.constData());
}

// The next run: a new process with the world folder and the per-user folder of the first.
class NextRun : public QObject
{
    Q_OBJECT
private slots:
    void theMouseAndTheFilesKeepTheTour()
    {
        HidSim::SetTiming(Fixtures::FastTiming());
        QCOMPARE(StoredLanguage(), QString::number(kChineseLanguage));
        auto *window = new DialogMain;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, TestSupport::kHangGuardMs));
        QVERIFY(OpenTile(window, "0xFF14"));
        Dialog *page = window->DevicePage();

        // The sensor page shows the rate and level read back from the mouse.
        Click(page, "SensorButton");
        QWidget *sensor = page->findChild<QWidget *>("Sensor");
        QVERIFY(Find(sensor, "Button500HZ")->isChecked());
        QVERIFY(Find(sensor, "YellowButton")->isChecked());
        QCOMPARE(Find<QSpinBox>(sensor, "spinBoxA")->value(), DecodeLevelDpi(Stored().DpiLevels[3]));
        QCOMPARE(Find(sensor, "YellowButton")->text().toInt(), DecodeLevelDpi(Stored().DpiLevels[3]));
        Shot(window, "20-cjk-sensor-page");

        // The macro is listed once, its file as saved.
        Click(page, "MacroButton");
        auto *macros = Find<QListView>(page->findChild<Macro *>(), "listWidgetHong");
        QCOMPARE(macros->model()->match(macros->model()->index(0, 0), Qt::DisplayRole, kMacroName, -1,
                                        Qt::MatchExactly | Qt::MatchCaseSensitive).size(), 1);
        const QByteArray saved = ReadAll(MacroFile::Folder() + "/" + kMacroName + ".ini");
        QCOMPARE(saved.mid(saved.indexOf('\n') + 1), kMacroEvents);

        // The texts are Chinese, the settings page shows the receiver's and
        // the mouse's options, the rows what the mouse holds.
        QString heading;
        LanguageReader("FormSetting", {{"label_2", StoreTarget(&heading)}}).Load(kChineseLanguage);
        Click(page, "FormSetting");
        auto *settings = page->findChild<FormSetting *>();
        QCOMPARE(Find<QWidget>(settings, "label_2")->property("text").toString(), heading);
        QVERIFY(Find<QCheckBox>(settings, "checkBox_2")->isChecked());
        QCOMPARE(Find<QComboBox>(Find<QWidget>(settings, "frameClose"), "StopClose")->currentIndex(), kSleepItem);
        Shot(window, "21-cjk-settings-page");
        Click(page, "ButtonMain");
        auto *buttons = page->findChild<Buttoninterface *>();
        QCOMPARE(Find(buttons, "StartPause")->text(), QString("Ctrl+C"));
        QCOMPARE(Find(buttons, "BackKey")->text(), buttons->MacroPrefix + kMacroName);
        Shot(window, "22-cjk-button-page");
        CloseProgram(window);
    }
};

int main(int argc, char **argv)
{
    const bool secondRun = qEnvironmentVariableIsSet(kSecondRun);
    Startup::HandOverProductFolder();
    if (!secondRun) {
        // Both runs keep the per-user files and the world in the folders this first run makes.
        TestSupport::IsolateUserFolders();
        static QTemporaryDir worldFolder;
        qputenv("VOGM_WORLD_DIR", worldFolder.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Macro names go to the mouse in the local 8-bit encoding.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    DialogMain::SetTrayUse(DialogMain::TrayUse::Minimise);
    // What every start of the program does first.
    Startup::PrepareUserFolders();
    if (secondRun) {
        NextRun next;
        return TestSupport::RunTest(&next, argc, argv);
    }
    TestFirstUserTour first;
    return TestSupport::RunTest(&first, argc, argv);
}

#include "tst_firstusertour.moc"
