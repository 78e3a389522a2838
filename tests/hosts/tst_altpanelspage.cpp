// The page host's page of alternative panels: opened on the simulated cable
// mouse through the program's real read, it shows the mouse's stored values
// and writes nothing while it fills.

#include "altpanelspage.h"
#include "currentmouse.h"
#include "hostedpages.h"
#include "sensorcoding.h"
#include "sensordpib.h"
#include "testsupport.h"
#include "worldfixtures.h"

#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "hidusb_control.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <memory>

namespace {

const QString kMouse = QStringLiteral("m1");

bool Checked(QWidget *page, const char *panel, const char *child)
{
    QWidget *frame = page->findChild<QWidget *>(panel);
    auto *button = frame ? frame->findChild<QAbstractButton *>(child) : nullptr;
    if (!button)
        qFatal("no %s in %s", child, panel);
    return button->isChecked();
}

}  // namespace

class TestAltPanelsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        HidSim::SetWorld(Fixtures::FastDefaultWorld());
        QByteArray stored = HidSim::StoredImage(kMouse);
        stored[0] = 2;    // 500 Hz
        stored[5] = 3;    // 0.7 mm
        stored[7] = 0;    // motion sync off
        stored[9] = 1;    // straight line on
        stored[10] = 1;   // ripple control on
        stored[6] = 9;    // debounce 9 ms
        stored[8] = 90;   // sleep after 15 min
        stored[63] = 2;   // indicator breathing,
        stored[64] = char(180);  // brightness step 7,
        stored[65] = 4;   // speed 4,
        stored[66] = 1;   // on
        stored[1] = 3;    // three DPI levels,
        stored[2] = 1;    // the second current,
        stored[15 + 6 * 2 + 3] = char(0x12);  // the third's colour #123456
        stored[15 + 6 * 2 + 4] = char(0x34);
        stored[15 + 6 * 2 + 5] = char(0x56);
        QVERIFY(HidSim::SetStoredImage(kMouse, stored));
        QString error;
        QVERIFY2(CurrentMouse::Open(kMouse, &error), qPrintable(error));
    }

    void fillsFromTheMouseWithoutWriting()
    {
        const int before = int(HidSim::CallsOf("ProtocolDataUpdate").size());
        std::unique_ptr<QWidget> page(BuildAlternativePanels(ReadImage()));
        QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), before);
        QCOMPARE(g_SensorRefreshing.load(), uint8_t(0));

        QVERIFY(Checked(page.get(), "RippeControlB", "RippeControl_2"));
        QVERIFY(Checked(page.get(), "StraightLineB", "StraightLine_2"));
        QVERIFY(!Checked(page.get(), "MotionSyncB", "MotionSync_2"));
        // m1's sensor offers 0.7 mm.
        QVERIFY(Checked(page.get(), "SensorLODB", "MM0"));
        QVERIFY(Checked(page.get(), "SensorRateB", "Button500HZ"));
        // A cable link offers no high rate.
        QVERIFY(page->findChild<QWidget *>("Button2000HZ")->isHidden());

        QVERIFY(Checked(page.get(), "SensorEffectB", "MM2"));
        QCOMPARE(page->findChild<QSlider *>("SpeedH")->value(), 4);
        QCOMPARE(page->findChild<QSlider *>("LightH")->value(), 7);
        for (const char *panel : {"DebouncetimeB", "DebouncetimeC"})
            QCOMPARE(page->findChild<QWidget *>(panel)->findChild<QSpinBox *>("spinBoxA")->value(), 9);
        auto *sleep = page->findChild<QWidget *>("StopCloseTimeB");
        QCOMPARE(sleep->findChild<QSlider *>("StopClose")->value(), 6);
        QCOMPARE(sleep->findChild<QSpinBox *>("spinBoxA")->text(), QString("15 min"));

        auto *dpi = page->findChild<SensorDPIB *>();
        QVERIFY(Checked(page.get(), "SensorDPIB", "MB"));
        QCOMPARE(dpi->GetCurrentLevel(), 1);
        QCOMPARE(dpi->GetLevelColor(2), QString("#123456"));
        QVERIFY(dpi->findChild<QWidget *>("RedButtonA")->styleSheet().contains("#123456"));
        QVERIFY(dpi->findChild<QWidget *>("MC")->isVisibleTo(dpi));
        QVERIFY(!dpi->findChild<QWidget *>("MD")->isVisibleTo(dpi));
        const FlashDataMap image = ReadImage();
        for (int level = 0; level < 3; ++level) {
            const QString name = QStringLiteral("spinBox") + QChar('A' + level);
            QCOMPARE(dpi->findChild<QSpinBox *>(name)->value(), DecodeLevelDpi(image.DpiLevels[level]));
        }
        // Filled with the signals blocked: the fill wrote nothing, and the
        // first change reaches the mouse.
        const int sent = int(HidSim::CallsOf("ProtocolDataUpdate").size());
        dpi->SetSliderValue(700, 0);
        QCOMPARE(int(HidSim::CallsOf("ProtocolDataUpdate").size()), sent + 1);
        QCOMPARE(dpi->findChild<QSpinBox *>("spinBoxA")->value(), 700);
        QCOMPARE(DecodeLevelDpi(ReadImage().DpiLevels[0]), 700);
    }

    // The page host as a person uses it: each panel shows what the mouse
    // holds after a change made on another panel or page.
    void everyPanelFollowsTheMouse()
    {
        QVector<HostedPage> hosted = HostedPages();
        std::unique_ptr<QWidget> lighting(hosted.at(0).build(ReadImage()));
        std::unique_ptr<QWidget> panels(hosted.at(1).build(ReadImage()));
        auto *slider = panels->findChild<QWidget *>("DebouncetimeB")->findChild<QSlider *>("Debunce");
        auto *sliderValue = panels->findChild<QWidget *>("DebouncetimeB")->findChild<QSpinBox *>("spinBoxA");
        auto *steps = panels->findChild<QWidget *>("DebouncetimeC");
        auto *stepsValue = steps->findChild<QSpinBox *>("spinBoxA");
        const auto stored = [](int offset) { return int(uint8_t(HidSim::StoredImage(kMouse).at(offset))); };

        // The slider is dragged to 5 ms and let go; then + on the step panel.
        slider->setValue(5);
        QCOMPARE(stored(6), 5);
        QCOMPARE(stepsValue->value(), 5);
        QTest::mouseClick(steps->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        QCOMPARE(stored(6), 6);
        QCOMPARE(slider->value(), 6);
        QCOMPARE(sliderValue->value(), 6);
        QCOMPARE(stepsValue->value(), 6);

        // The lighting page's sleep time: 5 minutes.
        auto *lightingSleep = lighting->findChild<QWidget *>("frameClose")->findChild<QComboBox *>("StopClose");
        lightingSleep->setCurrentIndex(3);
        emit lightingSleep->activated(3);
        QCOMPARE(stored(8), 30);
        auto *sleep = panels->findChild<QWidget *>("StopCloseTimeB");
        QCOMPARE(sleep->findChild<QSlider *>("StopClose")->value(), 4);
        QCOMPARE(sleep->findChild<QSpinBox *>("spinBoxA")->text(), QString("5 min"));
        QVERIFY(TestSupport::SaveShot(panels->grab().toImage(), "pagehost-panels-follow.png"));
    }

    // Every picture the host's pages name is in the data it runs from (the
    // stage folder it is built with): a picture the generator does not draw,
    // or a host built without the pictures, shows as a blank control.
    void everyPictureTheHostShowsIsStaged()
    {
        QStringList named;
        for (const HostedPage &hosted : HostedPages()) {
            std::unique_ptr<QWidget> page(DarkPage(hosted.build(ReadImage())));
            named << TestSupport::PicturesNamed(page.get());
        }
        const QString pictures = QDir(QStringLiteral(VOGM_STAGED_DATA)).filePath("Picture/");
        QVERIFY(named.filter(pictures + "Light/").size() > 10);
        QVERIFY(named.filter(pictures + "Sensor/").size() > 10);
        QStringList missing;
        for (const QString &file : named) {
            QVERIFY2(file.startsWith(pictures), qPrintable(file));
            if (!QFile::exists(file) && !missing.contains(file))
                missing << file;
        }
        QCOMPARE(missing, QStringList());
    }

    void cleanupTestCase()
    {
        UsbServer_SetPCDriverStatus(0);
        UsbServer_Exit();
    }
};

VOGM_TEST_MAIN(TestAltPanelsPage)
#include "tst_altpanelspage.moc"
