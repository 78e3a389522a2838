// The rows' captions from a settings image, and the page's fills: from the
// mouse or its cache, from an applied import, and the reset to defaults;
// which image the page shows afterwards.

#include "buttoninterface.h"
#include "buttonpagesuite.h"
#include "connection.h"
#include "devicestate.h"
#include "globals.h"
#include "guithread.h"
#include "hidusb_control.h"
#include "keycombination.h"
#include "keyrecord.h"
#include "macrofile.h"
#include "macrolibrary.h"
#include "panelfixture.h"
#include "picturedress.h"
#include "postmsg.h"
#include "testsupport.h"
#include "worldfixtures.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextCodec>
#include <QToolButton>
#include <QtTest>
#include <cstring>
#include <thread>

using namespace ButtonPageKit;
using namespace PanelFixture;

namespace {

// Checks how the button page captions its six rows and fills itself from a settings image, using
// the page and device state in process. The mouse fill, the import fill and the reset each take a
// different route: the fill goes through DeviceState::TakeCache on a device-side thread, the
// import through PostMsg::EmitUpDataButtonUIC, and the reset through TakeDefaults run on the GUI
// thread from a worker. init empties the macro folder, builds and shows a fresh page, opens the
// mouse and waits for the macro library's look; cleanup deletes the page and clears the global
// device flags. Each case copies m_factory and changes only what it checks. kPrefix becomes the
// page's MacroPrefix, so a macro row's expected caption is kPrefix followed by the macro name.
const QString kPrefix = QStringLiteral("Macro-");
// Rows from top to bottom. This differs from kRowOfDevice only at positions 3 and 4, where
// StartPause and TopMusic are swapped.
const char *const kRowButtons[] = {"FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic"};
// The row of each device button 0-5.
const char *const kRowOfDevice[] = {"FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic"};

// Copies sizeof(FlashDataMap) bytes, so the array must hold at least that many. It turns
// StoredImage() into the factory image.
FlashDataMap ImageOf(const QByteArray &bytes)
{
    FlashDataMap image;
    std::memcpy(&image, bytes.constData(), sizeof image);
    return image;
}

// Each value is cut to uint8_t, so 254 stays 254 while 300 would become 44.
void SetEntry(FlashDataMap &image, int button, int type, int param1, int param2)
{
    image.Keys[button] = KeyEntry{uint8_t(type), uint8_t(param1), uint8_t(param2)};
}

// Overwrites the button's whole key-sequence slot with the record's stored bytes. The slot must be
// at least bytes.size() long.
void SetKeyRecord(FlashDataMap &image, int button, const KeyRecord &record)
{
    const KeyRecordBytes bytes = StoreKeyRecord(record);
    std::memcpy(image.KeySequences[button], bytes.data(), bytes.size());
}

// Zeroes the record and puts the name's length in byte 0, followed by at most kMacroNameBytes name
// bytes. The length byte keeps the full size even when the copy is cut short, and an empty name
// leaves the whole record zero.
void SetMacroName(FlashDataMap &image, int button, const QByteArray &name)
{
    std::memset(image.Macros[button], 0, kMacroRecordSize);
    image.Macros[button][0] = uint8_t(name.size());
    std::memcpy(image.Macros[button] + 1, name.constData(), size_t(qMin(name.size(), kMacroNameBytes)));
}

// Every file below the per-user folder with its content.
QMap<QString, QByteArray> UserFiles()
{
    // Keys are the full paths the iterator yields, and hidden files are included. An unreadable
    // file maps to "?" so it still appears, which lets comparing two snapshots catch any file that
    // was created, deleted or changed.
    QMap<QString, QByteArray> files;
    QDirIterator it(TestSupport::BaseFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(file.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

}  // namespace

// QtTest runs init before and cleanup after every slot, so each case gets a new page and a freshly
// opened mouse.
class TestButtonCaptions : public ButtonPageSuite
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionOfAnEntry_data();
    void captionOfAnEntry();
    void captionOfAKeyRecord_data();
    void captionOfAKeyRecord();
    void macroCaptionLeavesTheFilesAsTheyAre();
    void unsafeMacroNamesTouchNoFile_data();
    void unsafeMacroNamesTouchNoFile();
    void fillFollowsTheModelsButtonCount_data();
    void fillFollowsTheModelsButtonCount();
    void fillFromTheMouseShowsWithoutWriting();
    void importFillTakesTheDebounceAsAChoice();
    void resetShowsTheDefaults();
    void shownImage();

private:
    // Found by its object name exactly as spelled.
    QComboBox *Debounce() const { return Child<QComboBox>("Debunce"); }
    // The image signals as the device side sends them, from a thread of its own.
    void FillFromMouse(const FlashDataMap &image);
    // Runs the reset the way a worker would, through RunOnGuiThread.
    void ResetFromWorker();

    // The opened mouse's stored image, read in init after OpenMouse, so it matches the mouse the
    // page shows.
    FlashDataMap m_factory{};
};

void TestButtonCaptions::initTestCase()
{
    // The locale codec becomes UTF-8, matching the macro names these cases build with fromUtf8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestButtonCaptions::init()
{
    // The folder is removed and recreated, so a case starts with no macro files and its snapshots
    // show only its own writes.
    QDir(MacroFile::Folder()).removeRecursively();
    QVERIFY(QDir().mkpath(MacroFile::Folder()));
    m_page = new Buttoninterface(nullptr);
    m_page->MacroPrefix = kPrefix;
    m_page->show();
    // The page must be exposed before the mouse is opened. The wait is bounded by the hang guard.
    QVERIFY(QTest::qWaitForWindowExposed(m_page, TestSupport::kHangGuardMs));
    OpenMouse();
    // The mouse's profile, read with the open, sets off the macro library's
    // look at it on a timer, which may store what the profile's copies agree
    // on. It is done before a case looks at the user's files: the profile is
    // known (its report may come after the image) and the look has run.
    QVERIFY(QTest::qWaitFor([] { return MacroLibrary::LookedAtShownProfile(); }, TestSupport::kHangGuardMs));
    g_CurrentDevice.Update([](DeviceAllInfo &device) { device.DriveIndex = 0; });  // the cable mouse's model
    // Taken after OpenMouse and after the model is set.
    m_factory = ImageOf(StoredImage());
}

void TestButtonCaptions::cleanup()
{
    delete m_page;
    m_page = nullptr;
    // Clears the chosen device and the online and data-ready flags, so the next init starts from
    // nothing.
    g_CurrentDevice.Set(DeviceAllInfo());
    g_DeviceOnline = 0;
    g_DeviceDataReady = 0;
}

void TestButtonCaptions::FillFromMouse(const FlashDataMap &image)
{
    // The counter is cleared first and must be exactly 1 afterwards, which proves one call
    // produced exactly one fill. The image is captured by value because the lambda runs on another
    // thread.
    g_ButtonFilled = 0;
    QVERIFY(TestSupport::HandOverFromDeviceThread([image] { DeviceState::Instance()->TakeCache(image); }));
    QCOMPARE(int(g_ButtonFilled), 1);
}

void TestButtonCaptions::ResetFromWorker()
{
    // done is set only after RunOnGuiThread returns. The main thread waits on it before joining,
    // so join never waits on a call that has not finished.
    std::atomic<bool> done{false};
    std::thread worker([&done] {
        RunOnGuiThread([] { DeviceState::Instance()->TakeDefaults(); });
        done = true;
    });
    QVERIFY(TestSupport::WaitFor([&done] { return done.load(); }));
    worker.join();
}

void TestButtonCaptions::captionOfAnEntry_data()
{
    // The caption column names the button whose current text the row must copy. An empty caption
    // means the row keeps "before".
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("param1");
    QTest::addColumn<QString>("caption");  // the button whose text the row takes; empty: unchanged

    QTest::newRow("none") << 0 << 7 << "DPI_5";
    QTest::newRow("left") << 1 << 1 << "LeftKey_3";
    QTest::newRow("forward") << 1 << 16 << "ForWardKey";
    QTest::newRow("DPI down") << 2 << 3 << "VolumeUp_10";
    QTest::newRow("tilt right") << 3 << 2 << "VolumeDown_2";
    QTest::newRow("fire key") << 4 << 40 << "DPI_6";
    QTest::newRow("report rate") << 7 << 3 << "DPI_2";
    QTest::newRow("next light effect") << 8 << 4 << "VolumeUp_7";
    QTest::newRow("profile") << 9 << 1 << "DPI_3";
    QTest::newRow("wheel down") << 11 << 2 << "VolumeDown_14";
    // These combinations (mouse button 3, lighting 2, wheel 0 and type 12) leave the row's text
    // untouched.
    QTest::newRow("mouse button 3") << 1 << 3 << "";
    QTest::newRow("lighting 2") << 8 << 2 << "";
    QTest::newRow("wheel 0") << 11 << 0 << "";
    QTest::newRow("type 12") << 12 << 1 << "";
}

void TestButtonCaptions::captionOfAnEntry()
{
    QFETCH(int, type);
    QFETCH(int, param1);
    QFETCH(QString, caption);
    QSignalSpy handedOn(MacroLibrary::Instance(), &MacroLibrary::TakenFromMouse);
    for (int button = 0; button < 6; ++button) {
        // Presetting "before" makes an unchanged row distinguishable from a captioned one. The
        // expected text is read from the source button at run time, not fixed.
        Button(kRowOfDevice[button])->setText("before");
        m_page->ShowButtonFunction(button, type, param1, 0, m_factory);
        const QString expected = caption.isEmpty() ? QString("before") : Button(caption)->text();
        QCOMPARE(Button(kRowOfDevice[button])->text(), expected);
    }
    // Buttons without a row change nothing.
    m_page->ShowButtonFunction(6, type, param1, 0, m_factory);
    m_page->ShowButtonFunction(-1, type, param1, 0, m_factory);
    // A plain entry never hands anything to the macro library.
    QCOMPARE(handedOn.count(), 0);
}

void TestButtonCaptions::captionOfAKeyRecord_data()
{
    QTest::addColumn<QByteArray>("record");  // 52 bytes
    // Any other caption is literal. "before" means the row is unchanged, and the zero record's ""
    // means the text is cleared.
    QTest::addColumn<QString>("caption");    // "=Name": the text of button Name

    auto bytes = [](const KeyRecord &record) {
        const KeyRecordBytes stored = StoreKeyRecord(record);
        return QByteArray(reinterpret_cast<const char *>(stored.data()), int(stored.size()));
    };
    QTest::newRow("media player") << bytes(MediaKeyRecord(0x183)) << "=Player";
    // 0x183 and 0x083 give the same caption, so the match rests on the low byte alone.
    QTest::newRow("media player, low byte only") << bytes(MediaKeyRecord(0x083)) << "=Player";
    QTest::newRow("unknown consumer usage") << bytes(MediaKeyRecord(0x184)) << "before";
    QTest::newRow("combination") << bytes(ComboTextToKeyRecord("Ctrl+Shift+A")) << "Ctrl+Shift+A";
    QTest::newRow("zero record") << QByteArray(kKeySequenceSize, '\0') << "";
    // A count beyond the six events names the three presses, no release.
    KeyRecord large = ComboTextToKeyRecord("A+B+C");
    large.Count = 14;
    QTest::newRow("count 14") << bytes(large) << "A+B+C";
    large.Count = 200;
    QTest::newRow("count 200") << bytes(large) << "A+B+C";
    large.Count = 12;
    // Six events name every press and then every release in reverse, giving A+B+C+C+B+A.
    QTest::newRow("count 12 names its six events") << bytes(large) << "A+B+C+C+B+A";
    QTest::newRow("keypad plus") << bytes(ComboTextToKeyRecord("Ctrl+Num+")) << "Ctrl+Num+";
}

void TestButtonCaptions::captionOfAKeyRecord()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, caption);
    FlashDataMap image = m_factory;
    // Filling every slot with a "Z" record means the bytes after the record under test are never
    // zero, which shows the caption reads only its own slot.
    for (int button = 0; button < kKeyCount; ++button)  // what lies after each record
        SetKeyRecord(image, button, ComboTextToKeyRecord("Z"));
    for (int button = 0; button < 6; ++button) {
        std::memcpy(image.KeySequences[button], record.constData(), kKeySequenceSize);
        Button(kRowOfDevice[button])->setText("before");
        // Type 5 with zero params makes the row captioned from the button's key record.
        m_page->ShowButtonFunction(button, 5, 0, 0, image);
        const QString expected = caption.startsWith('=') ? Button(caption.mid(1))->text() : caption;
        QCOMPARE(Button(kRowOfDevice[button])->text(), expected);
        // The slot is put back to "Z" before the next button.
        SetKeyRecord(image, button, ComboTextToKeyRecord("Z"));
    }
}

// A macro entry of an image that is not the mouse's own dump (here the
// model's cache) is captioned and hands nothing on: which mouse and profile
// it is of is not known, so neither its file nor any other is written.
void TestButtonCaptions::macroCaptionLeavesTheFilesAsTheyAre()
{
    QFile file(MacroFile::Folder() + "/M.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A macro file exists only for M. N has none, so the case covers both an existing and an
    // absent file.
    file.write("253\n0x04 1 0\n10ms\n0x04 1 1\n");
    file.close();
    FlashDataMap image = m_factory;
    // Type 6 is the macro entry. Button 3 lands on TopMusic and button 4 on StartPause through
    // kRowOfDevice.
    SetEntry(image, 3, 6, 3, 254);
    SetMacroName(image, 3, "M");
    SetEntry(image, 4, 6, 4, 254);
    SetMacroName(image, 4, "N");
    const QMap<QString, QByteArray> before = UserFiles();
    QSignalSpy handedOn(MacroLibrary::Instance(), &MacroLibrary::TakenFromMouse);

    FillFromMouse(image);
    // The second fill checks that a repeat also writes nothing.
    FillFromMouse(image);

    QCOMPARE(Button("TopMusic")->text(), kPrefix + "M");
    QCOMPARE(Button("StartPause")->text(), kPrefix + "N");
    QCOMPARE(UserFiles(), before);
    QCOMPARE(handedOn.count(), 0);
}

void TestButtonCaptions::unsafeMacroNamesTouchNoFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent path") << QByteArray("../x");
    QTest::newRow("parent") << QByteArray("..");
    QTest::newRow("empty, as after a reset of the mouse") << QByteArray();
}

void TestButtonCaptions::unsafeMacroNamesTouchNoFile()
{
    QFETCH(QByteArray, name);
    // The file sits where "../x" would resolve from the macro folder, so any write through that
    // name would change the snapshot.
    QFile sibling(MacroFile::Folder() + "/../x.ini");
    QVERIFY(sibling.open(QIODevice::WriteOnly));
    sibling.write("kept\n");
    sibling.close();
    FlashDataMap image = m_factory;
    SetEntry(image, 0, 6, 0, 254);
    SetMacroName(image, 0, name);
    const QMap<QString, QByteArray> before = UserFiles();
    QSignalSpy handedOn(MacroLibrary::Instance(), &MacroLibrary::TakenFromMouse);

    FillFromMouse(image);

    // The caption still shows the name as given. An empty name gives kPrefix alone.
    QCOMPARE(Button("FireKey")->text(), kPrefix + QString::fromUtf8(name));
    QCOMPARE(UserFiles(), before);
    QCOMPARE(handedOn.count(), 0);
}

void TestButtonCaptions::fillFollowsTheModelsButtonCount_data()
{
    QTest::addColumn<QString>("keyNumber");
    QTest::addColumn<int>("listed");
    // At most six rows exist, so 8 and 16 listed entries still caption six rows.
    QTest::addColumn<int>("captioned");  // rows, in device-button order, that take a caption
    QTest::newRow("4") << "4" << 4 << 4;
    QTest::newRow("8") << "8" << 8 << 6;
    // A count of 40 is held to 16 entries. A missing or non-numeric count lists none and captions
    // none.
    QTest::newRow("40 acts as 16") << "40" << 16 << 6;
    QTest::newRow("missing") << QString() << 0 << 0;
    QTest::newRow("not a number") << "six" << 0 << 0;
}

void TestButtonCaptions::fillFollowsTheModelsButtonCount()
{
    QFETCH(QString, keyNumber);
    QFETCH(int, listed);
    QFETCH(int, captioned);
    Fixtures::ConfigVariant config({{"Drive1/KeyNumber", keyNumber}});
    FlashDataMap image = m_factory;
    for (int button = 0; button < kKeyCount; ++button)
        SetEntry(image, button, 11, 1 + button % 2, button);  // wheel up or down; param2 tells them apart
    for (const char *row : kRowButtons)
        Button(row)->setText("before");
    QList<uint8_t> refreshing;
    QObject receiver;
    // Records g_ButtonRefreshing at each SigLightToFrom emission.
    connect(PostMsg::GetInstance(), &PostMsg::SigLightToFrom, &receiver,
            [&refreshing] { refreshing << g_ButtonRefreshing.load(); });

    FillFromMouse(image);

    QCOMPARE(m_page->Assignments().Types().size(), listed);
    QCOMPARE(m_page->Assignments().Params1().size(), listed);
    QCOMPARE(m_page->Assignments().Params2().size(), listed);
    for (int i = 0; i < listed; ++i) {
        QCOMPARE(m_page->Assignments().Types().at(i), 11);
        QCOMPARE(m_page->Assignments().Params1().at(i), 1 + i % 2);
        QCOMPARE(m_page->Assignments().Params2().at(i), i);
    }
    for (int button = 0; button < 6; ++button) {
        // Even buttons carry param1 1 and copy VolumeUp_14. Odd buttons carry param1 2 and copy
        // VolumeDown_14, as the wheel-down row of captionOfAnEntry does.
        const QString expected = button >= captioned ? QString("before")
                                                     : Button(button % 2 ? "VolumeDown_14" : "VolumeUp_14")->text();
        QCOMPARE(Button(kRowOfDevice[button])->text(), expected);
    }
    // Refreshing is set during the fill and cleared after it.
    QCOMPARE(refreshing, QList<uint8_t>{1});  // the sleep time went out while the page filled
    QCOMPARE(int(g_ButtonFilled), 1);
    QCOMPARE(int(g_ButtonRefreshing), 0);
}

void TestButtonCaptions::fillFromTheMouseShowsWithoutWriting()
{
    FlashDataMap image = m_factory;
    // DebounceTime 2 selects combo index 2. StopCloseTime 7 goes out as 70 on SigLightToFrom.
    image.DebounceTime = 2;
    image.StopCloseTime = 7;
    QSignalSpy sleep(PostMsg::GetInstance(), &PostMsg::SigLightToFrom);
    HidSim::ClearCallLog();
    WatchModals();

    FillFromMouse(image);

    // No dialog opens and no ProtocolDataUpdate is called, so a fill from the mouse only shows
    // values and never writes them back.
    QVERIFY(StopWatching().isEmpty());
    QCOMPARE(Debounce()->currentIndex(), 2);
    QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), 0);
    QCOMPARE(sleep.count(), 1);
    QCOMPARE(sleep.first().first().toInt(), 70);

    // A value the box does not hold leaves it as it is.
    image.DebounceTime = 25;
    FillFromMouse(image);
    QCOMPARE(Debounce()->currentIndex(), 2);
}

void TestButtonCaptions::importFillTakesTheDebounceAsAChoice()
{
    {
        const QSignalBlocker quiet(Debounce());
        // Signals are blocked so the preset index 8 does not count as the user's choice.
        Debounce()->setCurrentIndex(8);
    }
    FlashDataMap image = m_factory;
    HidSim::ClearCallLog();
    struct Case {
        int debounce;
        int combo;
        int writes;
        QStringList notices;
    };
    const Case cases[] = {
        {2, 2, 1, {"LessThree"}},  // changed: written again and warned about
        {2, 2, 1, {}},             // the same value: nothing
        {25, 2, 1, {}},            // not in the box: unchanged, nothing written
    };
    for (const Case &c : cases) {
        image.DebounceTime = uint8_t(c.debounce);
        WatchModals();
        PostMsg::GetInstance()->EmitUpDataButtonUIC(image);
        QStringList notices;
        for (const SeenModal &seen : StopWatching())
            notices << seen.className;
        QCOMPARE(notices, c.notices);
        QCOMPARE(Debounce()->currentIndex(), c.combo);
        QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), c.writes);
        QCOMPARE(int(g_ButtonRefreshing), 0);
    }
    // The stored image keeps the debounce the import changed to.
    QCOMPARE(StoredByte(offsetof(FlashDataMap, DebounceTime)), 2);
}

void TestButtonCaptions::resetShowsTheDefaults()
{
    FlashDataMap image = m_factory;
    SetEntry(image, 0, 4, 10, 3);  // the previous mouse had a fire key on row 1
    FillFromMouse(image);
    // The fire key caption copies DPI_6, as in captionOfAnEntry.
    QCOMPARE(Button("FireKey")->text(), Button("DPI_6")->text());
    // The stacks, the picture and the debounce are moved away from what the reset restores, so
    // each one can be seen to come back.
    Child<QStackedWidget>("stackedWidget")->setCurrentWidget(Child("page_2"));
    Child<QStackedWidget>("stackedWidget_2")->setCurrentWidget(Child("page_3"));
    PictureDress::SetPicture(Child("widget"), QString());
    {
        const QSignalBlocker quiet(Debounce());
        Debounce()->setCurrentIndex(3);
    }
    QSignalSpy sleep(PostMsg::GetInstance(), &PostMsg::SigLightToFrom);
    QSignalSpy mouseIndex(PostMsg::GetInstance(), &PostMsg::SigMouseIndex);
    // It is checked to stay 0 afterwards, so the reset does not count as a fill.
    g_ButtonFilled = 0;

    ResetFromWorker();

    // The six defaults, in device-button order.
    QCOMPARE(m_page->Assignments().Types(), (QVector<int>{1, 1, 1, 1, 1, 2}));
    QCOMPARE(m_page->Assignments().Params1(), (QVector<int>{1, 2, 4, 8, 16, 1}));
    QCOMPARE(m_page->Assignments().Params2(), (QVector<int>{0, 0, 0, 0, 0, 0}));
    QCOMPARE(Debounce()->currentIndex(), 8);
    QCOMPARE(sleep.count(), 1);
    QCOMPARE(sleep.first().first().toInt(), 60);
    QCOMPARE(mouseIndex.count(), 1);
    QCOMPARE(mouseIndex.first().first().toInt(), 0);
    // With SigMouseIndex 0, the picture comes back to PictureDir + "mouse0.png".
    QCOMPARE(PictureDress::PictureOf(Child("widget")), m_page->PictureDir + "mouse0.png");
    QCOMPARE(Child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(), QString("page"));
    QCOMPARE(Child<QStackedWidget>("stackedWidget_2")->currentWidget()->objectName(), QString("page_9"));
    const char *const defaults[] = {"LeftKey_3", "RightKey_3", "MidKey", "ForWardKey", "BackKey_2", "VolumeUp_8"};
    for (int row = 0; row < 6; ++row)
        QCOMPARE(Button(kRowButtons[row])->text(), Button(defaults[row])->text());
    QCOMPARE(int(g_ButtonFilled), 0);
    QCOMPARE(int(g_ButtonRefreshing), 0);
    // After the reset the page shows no image.
    QVERIFY(!m_page->ShownImage());
}

void TestButtonCaptions::shownImage()
{
    delete m_page;  // a page built while no image of the chosen mouse exists
    // The device is opened before the page is built, so the new page starts with no image to show.
    DeviceState::Instance()->Open(g_CurrentDevice.Get());
    m_page = new Buttoninterface(nullptr);
    QVERIFY(!m_page->ShownImage());

    // Offline with the cache shown: the cached image, which the state holds.
    FlashDataMap cached = m_factory;
    cached.ReportRate = 0x20;
    // Offline, the fill is shown from the cache.
    g_DeviceOnline = 0;
    FillFromMouse(cached);
    QVERIFY(m_page->ShownImage());
    QCOMPARE(m_page->ShownImage()->ReportRate, uint8_t(0x20));

    // A change the mouse took: the state's image, changes included.
    FlashDataMap live = cached;
    live.ReportRate = 0x40;
    // ShownImage reports 0x40 with no new fill, so it follows the state's image.
    DeviceState::Instance()->TakeWritten(live);
    QCOMPARE(m_page->ShownImage()->ReportRate, uint8_t(0x40));
    // Another mouse chosen: until an image of it exists there is nothing of it to show.
    DeviceState::Instance()->Open(g_CurrentDevice.Get());
    // The reopened device has no image yet, so the page shows none.
    QVERIFY(!m_page->ShownImage());
}

VOGM_TEST_MAIN(TestButtonCaptions)
#include "tst_buttoncaptions.moc"
