// Whole images and receiver options when something goes wrong, as a person
// meets it in the program with the simulated world's faults: a reset while
// the chosen profile is still being read, a reset of a mouse on its cable, a
// settings file that carries other device bytes, a mouse that leaves while
// its import waits, and an option the receiver refuses. One table, a row per
// case; after each the stored image of every profile of the mouse against
// what it held before, the controls against the device state, and the
// notices by kind.

#include "connection.h"
#include "devicelist.h"
#include "devicestate.h"
#include "dialog.h"
#include "dialogmain.h"
#include "exportfile.h"
#include "formsetting.h"
#include "globals.h"
#include "hidusb_control.h"
#include "mouseimages.h"
#include "myconmbobox.h"
#include "noticedialog.h"
#include "panelfixture.h"
#include "programwindow.h"
#include "testsupport.h"
#include "usbcallbacks.h"
#include "worldfixtures.h"
#include "writers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstddef>
#include <functional>
#include <utility>

namespace {

using Fixtures::CallCount;
using Fixtures::StoredProfiles;

constexpr int kRateOffset = int(offsetof(FlashDataMap, ReportRate));
constexpr int kMarkerOffset = int(offsetof(FlashDataMap, Reserved));
constexpr char k125HzCode = 8;

using Person = TestSupport::ProgramUser;

struct Scene : TestSupport::DevicePageView {
    Person *person = nullptr;
    QTemporaryDir *dir = nullptr;
    QString mouse;
    QList<QByteArray> before;  // every profile of the mouse once its page was filled

    // A settings file of the mouse's model holding the mouse's active image
    // at 125 Hz, with `marker` in the device's two bytes.
    QString SettingsFile(const QByteArray &sensor, const QByteArray &marker) const
    {
        Fixtures::ExportFile file;
        file.sensor = Fixtures::ExportFile::NameBlock(sensor);
        file.image = HidSim::StoredImage(mouse);
        file.image[kRateOffset] = k125HzCode;
        file.image.replace(kMarkerOffset, marker.size(), marker);
        const QString path = dir->filePath(QStringLiteral("settings.bin"));
        return file.Write(path) ? path : QString();
    }
    bool Import(const QString &path) const
    {
        if (path.isEmpty())
            return false;
        person->filePath = path;
        Click("ButtonMain");
        Click("ImportData");
        return QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs);
    }
};

using Step = std::function<bool(Scene &)>;
using Check = std::function<void(Scene &)>;

// The sensor page's report-rate buttons show the state's rate.
void RateShowsTheState(Scene &s)
{
    s.Click("SensorButton");
    QCOMPARE(s.Child("Button125HZ")->isChecked(), ReadImage().ReportRate == k125HzCode);
}

}  // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Check)

class TestRefusedWholeWrites : public TestSupport::MainWindowSuite
{
    Q_OBJECT
private slots:
    void wholeWritesAndOptions_data();
    void wholeWritesAndOptions();
};

void TestRefusedWholeWrites::wholeWritesAndOptions_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<Step>("steps");
    QTest::addColumn<QList<int>>("kinds");
    // The profiles whose stored image may differ from before (the row's
    // check says how); every other profile of the mouse is as it was.
    QTest::addColumn<QList<int>>("changedProfiles");
    QTest::addColumn<Check>("check");

    QTest::newRow("reset refused while the chosen profile is read")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               // Profile 1 holds changed settings; profile 2 is chosen, and
               // its read is under way when the reset is refused.
               s.Click("SensorButton");
               s.Click("Button125HZ");
               if (HidSim::StoredImage("m2", 0).at(kRateOffset) != k125HzCode)
                   return false;
               s.before = StoredProfiles("m2");
               s.Click("ButtonMain");
               // The chosen profile's read is taken and never answered.
               if (!Fixtures::World("dropread m2"))
                   return false;
               PanelFixture::ChooseItem(s.Child<MyConmboBox>("ProjectChoose"), 1);
               if (HidSim::ActiveProfile("m2") != 1 || ImageIsDevicesOwn() || !Fixtures::World("failreset m2"))
                   return false;
               s.Click("Reset");
               return QTest::qWaitFor([&s] { return Settled() && !s.person->kinds.isEmpty(); },
                                      TestSupport::kHangGuardMs);
           })
        << QList<int>{kNoticeRefused} << QList<int>{} << Check([](Scene &s) {
               QCOMPARE(HidSim::ActiveProfile("m2"), 1);
               QCOMPARE(s.Child<MyConmboBox>("ProjectChoose")->currentIndex(), 1);
               QCOMPARE(s.person->others, QStringList{"ContainReset"});
           });

    QTest::newRow("reset of the mouse on cable")
        << "0xFF01" << "m1"
        << Step([](Scene &s) {
               s.Click("SensorButton");
               s.Click("Button125HZ");
               HidSim::ClearCallLog();
               s.Click("ButtonMain");
               s.Click("Reset");
               return QTest::qWaitFor([] { return Settled() && ImageIsDevicesOwn(); }, TestSupport::kHangGuardMs);
           })
        << QList<int>{} << QList<int>{0} << Check([](Scene &s) {
               // The factory settings are back, and no receiver was asked.
               QCOMPARE(HidSim::StoredImage("m1").at(kRateOffset), HidSim::FactoryImage("m1").at(kRateOffset));
               QCOMPARE(CallCount("UsbFinderC_SetLongRangeMode") + CallCount("UsbFinderC_Set4KDongleRGB"), 0);
               QCOMPARE(s.person->others, (QStringList{"ContainReset", "UpDataParam"}));
               RateShowsTheState(s);
               s.Click("FormSetting");
               QVERIFY(!s.SettingsBox("checkBox_2")->isVisibleTo(s.Page()));
           });

    QTest::newRow("reset report of the mouse on cable")
        << "0xFF01" << "m1"
        << Step([](Scene &) {
               HidSim::ClearCallLog();
               return Fixtures::World("reset-report m1")
                      && QTest::qWaitFor([] { return g_CheckDefaultMacros == 0 && ImageIsDevicesOwn() && Settled(); },
                                         TestSupport::kHangGuardMs);
           })
        << QList<int>{} << QList<int>{0} << Check([](Scene &s) {
               QCOMPARE(CallCount("UsbFinderC_SetLongRangeMode") + CallCount("UsbFinderC_Set4KDongleRGB"), 0);
               QCOMPARE(CallCount("UsbServer_ReadAllFlashData"), 1);
               RateShowsTheState(s);
           });

    QTest::newRow("import of a file with other device bytes")
        << "0xFF14" << "m2"
        << Step([](Scene &s) { return s.Import(s.SettingsFile("3395", QByteArray(2, '\0'))); })
        << QList<int>{} << QList<int>{0} << Check([](Scene &s) {
               // The file's settings, the mouse's own marker.
               QByteArray expected = s.before.at(0);
               expected[kRateOffset] = k125HzCode;
               QCOMPARE(HidSim::StoredImage("m2", 0), expected);
               QVERIFY(!s.person->others.contains("InportFail"));
               RateShowsTheState(s);
           });

    QTest::newRow("import while the mouse leaves")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               // The receiver goes while the popup waits, and the device page
               // follows it back to the list before the wait ends: the change
               // call the library makes a moment later is made at once.
               s.person->duringWait = [] {
                   if (Fixtures::World("unplug r4k"))
                       MainUsbChangedCallback();
               };
               return s.Import(s.SettingsFile("3395", HidSim::StoredImage("m2").mid(kMarkerOffset, 2)))
                      && QTest::qWaitFor([&s] { return s.window->CurrentPage() == 0 && Settled(); },
                                         TestSupport::kHangGuardMs);
           })
        << QList<int>{kNoticeLost} << QList<int>{} << Check([](Scene &s) {
               QVERIFY(!s.person->others.contains("InportFail"));
               QCOMPARE(s.window->CurrentPage(), 0);
           });

    QTest::newRow("long range refused by the receiver")
        << "0xFF14" << "m2"
        << Step([](Scene &s) {
               s.Click("FormSetting");
               if (!Fixtures::World("failoption r4k"))
                   return false;
               QTest::mouseClick(s.SettingsBox("checkBox_2"), Qt::LeftButton);
               return QTest::qWaitFor([&s] { return Settled() && !s.person->kinds.isEmpty(); },
                                      TestSupport::kHangGuardMs);
           })
        << QList<int>{kNoticeReceiverRefused} << QList<int>{} << Check([](Scene &s) {
               QCOMPARE(s.person->texts, QStringList{"The receiver did not take the change. Please try again"});
               QVERIFY(!HidSim::CurrentWorld().receivers.at(0).longRange);
               QVERIFY(!DeviceState::Instance()->Receiver().longRange);
               QVERIFY(!s.SettingsBox("checkBox_2")->isChecked());
           });
}

void TestRefusedWholeWrites::wholeWritesAndOptions()
{
    QFETCH(QString, pid);
    QFETCH(QString, mouse);
    QFETCH(Step, steps);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<int>, changedProfiles);
    QFETCH(Check, check);
    QVERIFY(TestSupport::OpenTile(m_window, pid));

    QTemporaryDir dir;
    Person person;
    Scene scene{{m_window}, &person, &dir, mouse, StoredProfiles(mouse)};

    QVERIFY(steps(scene));
    QVERIFY(QTest::qWaitFor([] { return Settled(); }, TestSupport::kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());

    QCOMPARE(person.kinds, kinds);
    const QList<QByteArray> after = StoredProfiles(mouse);
    for (int profile = 0; profile < HidSim::kProfileCount; ++profile) {
        if (!changedProfiles.contains(profile))
            QVERIFY2(after.at(profile) == scene.before.at(profile), qPrintable(QString("profile %1").arg(profile + 1)));
    }
    // Where the state holds the mouse's own image, the mouse holds it too.
    if (m_window->CurrentPage() == 1 && ImageIsDevicesOwn())
        QCOMPARE(HidSim::StoredImage(mouse), Fixtures::ImageBytes(ReadImage()));
    check(scene);
}

VOGM_TEST_MAIN(TestRefusedWholeWrites)
#include "tst_refusedwholewrites.moc"
