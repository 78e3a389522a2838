// The DPI indicator effect panel in both layouts, the sensor page's with its
// drop-down list of modes and the alternative one with a check box per mode:
// what each mode, slider and setter writes into bytes 63-66, which rows each
// mode shows, that the sliders write once, on release, and the closed gates.

#include "panelfixture.h"
#include "sensoreffect.h"
#include "sensoreffectb.h"
#include "testsupport.h"

#include "globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <memory>

using namespace PanelFixture;

namespace {

// Image offsets of the indicator's mode, brightness code, speed and on flag. The tests seed and
// read them through SeedByte and StoredByte.
constexpr int kLedMode = 63;
constexpr int kLedBrightness = 64;
constexpr int kLedSpeed = 65;
constexpr int kLedOn = 66;

// These mode numbers index kModeBoxes and the list's items directly, so each must be 0, 1 or 2.
// The expected mode bytes show steady as 1 and breathing as 2.
constexpr int kOff = SensorEffect::kModeOff;
constexpr int kSteady = SensorEffect::kModeSteady;
constexpr int kBreathing = SensorEffect::kModeBreathing;

enum Layout { ModeList, ModeBoxes };  // the sensor page's, the alternative one
// Iterated by the data functions so that each case runs once per layout.
const int kLayouts[] = {ModeList, ModeBoxes};

const char *LayoutName(int layout)
{
    return layout == ModeBoxes ? "boxes" : "list";
}

// The box of each mode in the alternative layout: off, steady, breathing.
const char *const kModeBoxes[] = {"MM3", "MM1", "MM2"};

// An indicator panel of either layout, hosted on a page. Both name their
// sliders, number boxes and lines alike.
class EffectPanel
{
public:
    // Exactly one of list and boxes is created, and every forwarding method below dispatches on
    // whether list is set. The Page is built last, around the finished panel, and the unique_ptr
    // keeps it for the EffectPanel's lifetime.
    explicit EffectPanel(int layout)
    {
        if (layout == ModeBoxes)
            boxes = new SensorEffectB;
        else
            list = new SensorEffect;
        page = std::make_unique<Page>(Widget());
    }

    QWidget *Widget() const { return list ? static_cast<QWidget *>(list) : boxes; }

    template <class T>
    T *Child(const char *name) const
    {
        // qFatal stops the run when a named child is absent, so tests use the result without a
        // null check. The same names serve both layouts.
        T *child = Widget()->findChild<T *>(name);
        if (!child)
            qFatal("no child %s", name);
        return child;
    }

    // Each setter forwards to whichever layout exists. The two panel classes share these method
    // names, but no common type is used here.
    void SetMode(int mode) { list ? list->SetMode(mode) : boxes->SetMode(mode); }
    void SetSpeed(int value) { list ? list->SetSpeed(value) : boxes->SetSpeed(value); }
    void SetBrightness(int step) { list ? list->SetBrightness(step) : boxes->SetBrightness(step); }
    void SetSlidersEnabled(bool on) { list ? list->SetSlidersEnabled(on) : boxes->SetSlidersEnabled(on); }
    void SetItemText(int index, const QString &text)
    {
        list ? list->SetItemText(index, text) : boxes->SetItemText(index, text);
    }
    void SetLabelText(const QString &text) { list ? list->SetLabelText(text) : boxes->SetLabelText(text); }
    void SetSpeedLabelText(const QString &text)
    {
        list ? list->SetSpeedLabelText(text) : boxes->SetSpeedLabelText(text);
    }
    void SetBrightnessLabelText(const QString &text)
    {
        list ? list->SetBrightnessLabelText(text) : boxes->SetBrightnessLabelText(text);
    }

    // As the sensor page leaves the panel after a fill, nothing sent.
    void Fill(int mode, int speed, int step)
    {
        // Raising g_SensorRefreshing around the three setters makes them update the widgets
        // without sending. The flag is then set to 0 rather than restored, so a caller that had
        // raised it loses that setting.
        g_SensorRefreshing = 1;
        SetMode(mode);
        SetSpeed(speed);
        SetBrightness(step);
        g_SensorRefreshing = 0;
    }

    // Chooses a mode as the user does: its item in the list, or its box.
    void Choose(int mode)
    {
        // The list is driven through ChooseItem on the "Model" combo box. The boxes need a real
        // mouse click, since setChecked emits no clicked signal, which SelectQuietly relies on.
        if (list)
            ChooseItem(Child<QComboBox>("Model"), mode);
        else
            QTest::mouseClick(Child<QCheckBox>(kModeBoxes[mode]), Qt::LeftButton);
    }
    // Selects a mode's item or box with no signal to the panel.
    void SelectQuietly(int mode)
    {
        if (list) {
            auto *model = Child<QComboBox>("Model");
            // The blocker mutes the combo box's signals until the end of this block, so the index
            // changes without any currentIndexChanged reaching the panel.
            const QSignalBlocker quiet(model);
            model->setCurrentIndex(mode);
        } else {
            Child<QCheckBox>(kModeBoxes[mode])->setChecked(true);  // a click's signal only
        }
    }
    // The mode the list or the boxes show; -1 for none.
    int ShownMode() const
    {
        if (list)
            return Child<QComboBox>("Model")->currentIndex();
        // In the boxes layout the first checked box in mode order wins. A new boxes panel has none
        // checked and so reports -1.
        for (int mode : {kOff, kSteady, kBreathing}) {
            if (Child<QCheckBox>(kModeBoxes[mode])->isChecked())
                return mode;
        }
        return -1;
    }
    QString ModeText(int mode) const
    {
        return list ? Child<QComboBox>("Model")->itemText(mode) : Child<QCheckBox>(kModeBoxes[mode])->text();
    }
    // Which of SpeedH, SpeedSpinBox, LightH, LightSpinBox, line, line_2 are shown.
    QString Rows() const
    {
        QString rows;
        // isVisibleTo(Widget()) judges visibility relative to the panel, so the result does not
        // depend on the page being shown. Steady, for instance, yields "001110": only LightH,
        // LightSpinBox and line.
        for (const char *name : {"SpeedH", "SpeedSpinBox", "LightH", "LightSpinBox", "line", "line_2"})
            rows += Child<QWidget>(name)->isVisibleTo(Widget()) ? '1' : '0';
        return rows;
    }

    // Public so tests can call Shoot on the hosting page.
    std::unique_ptr<Page> page;

private:
    SensorEffect *list = nullptr;
    SensorEffectB *boxes = nullptr;
};

void AddLayoutRows()
{
    QTest::addColumn<int>("layout");
    for (int layout : kLayouts)
        QTest::newRow(LayoutName(layout)) << layout;
}

}  // namespace

class TestSensorEffect : public QObject
{
    Q_OBJECT

private slots:
    void init() { OpenMouse(); }

    void chosenModeWritesModeAndOn_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("filled");  // the mode the panel shows before
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<int>("storedOn");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("ledMode");
        QTest::addColumn<int>("ledOn");
        QTest::addColumn<QList<int>>("changed");
        // Choosing the mode shown already: the list offers no such choice (the
        // item is current, nothing is sent); a box clicked again sends again.
        QTest::addColumn<int>("sentWhenChosenAgain");
        for (int layout : kLayouts) {
            // Clicking a box that is already checked sends a second image. Choosing the current
            // list item changes no index and sends nothing, hence 2 against 1.
            const int again = layout == ModeBoxes ? 2 : 1;
            // Breathing from off turns seeded mode 1 and on 0 into mode 2 and on 1, so bytes 63
            // and 66 change.
            QTest::addRow("%s, breathing", LayoutName(layout))
                << layout << kOff << 1 << 0 << kBreathing << 2 << 1 << QList<int>{kLedMode, kLedOn} << again;
            QTest::addRow("%s, steady", LayoutName(layout))
                << layout << kOff << 2 << 0 << kSteady << 1 << 1 << QList<int>{kLedMode, kLedOn} << again;
            // Off from breathing only clears the on byte to 0. The mode byte keeps 2, so the
            // change list is just byte 66.
            QTest::addRow("%s, off keeps the mode", LayoutName(layout))
                << layout << kBreathing << 2 << 1 << kOff << 2 << 0 << QList<int>{kLedOn} << again;
        }
    }
    void chosenModeWritesModeAndOn()
    {
        QFETCH(int, layout);
        QFETCH(int, filled);
        QFETCH(int, storedMode);
        QFETCH(int, storedOn);
        QFETCH(int, chosen);
        QFETCH(int, ledMode);
        QFETCH(int, ledOn);
        QFETCH(QList<int>, changed);
        QFETCH(int, sentWhenChosenAgain);
        EffectPanel panel(layout);
        // Speed 3 and brightness step 5 are filled under the refresh gate, so nothing is sent
        // before the snapshot.
        panel.Fill(filled, 3, 5);
        // The stored bytes are seeded after the fill, so the expected change list depends only on
        // the values in the data row.
        SeedByte(kLedMode, storedMode);
        SeedByte(kLedOn, storedOn);
        const QByteArray before = StoredImage();

        panel.Choose(chosen);
        QCOMPARE(panel.ShownMode(), chosen);
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(ChangedBytes(before, StoredImage()), changed);
        QCOMPARE(StoredByte(kLedMode), ledMode);
        QCOMPARE(StoredByte(kLedOn), ledOn);

        // After the second Choose, ImagesSent must equal sentWhenChosenAgain: 2 for boxes and 1
        // for the list.
        panel.Choose(chosen);
        QCOMPARE(panel.ShownMode(), chosen);
        QCOMPARE(ImagesSent(), sentWhenChosenAgain);
    }

    void modeShowsItsRows_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("rows");  // SpeedH SpeedSpinBox LightH LightSpinBox line line_2
        for (int layout : kLayouts) {
            QTest::addRow("%s, off", LayoutName(layout)) << layout << kOff << "000011";
            QTest::addRow("%s, steady", LayoutName(layout)) << layout << kSteady << "001110";
            QTest::addRow("%s, breathing", LayoutName(layout)) << layout << kBreathing << "110001";
        }
    }
    void modeShowsItsRows()
    {
        QFETCH(int, layout);
        QFETCH(int, mode);
        QFETCH(QString, rows);
        // Chosen by the user.
        EffectPanel chosen(layout);
        // The fill shows a mode other than the one chosen, so the choice is a real change.
        // Choosing the list's current item would send nothing and prove nothing.
        chosen.Fill(mode == kOff ? kSteady : kOff, 3, 5);
        chosen.Choose(mode);
        QCOMPARE(chosen.Rows(), rows);
        // Set by the page, also when the mode is selected already (no signal).
        EffectPanel set(layout);
        // The mode is selected first with no signal, so SetMode finds it already shown and must
        // still lay out its rows without relying on a selection change.
        set.SelectQuietly(mode);
        // The gate stays raised for the rest of this row, so SetMode sends nothing. The single
        // image counted below comes from chosen.Choose.
        g_SensorRefreshing = 1;
        set.SetMode(mode);
        QCOMPARE(set.Rows(), rows);
        QCOMPARE(ImagesSent(), 1);  // the user's choice alone
    }

    void invalidModeIsIgnored_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("mode");
        for (int layout : kLayouts) {
            // 3, -1 and 255 all lie outside the three modes 0 to 2.
            for (int mode : {3, -1, 255})
                QTest::addRow("%s, %d", LayoutName(layout), mode) << layout << mode;
        }
    }
    void invalidModeIsIgnored()
    {
        QFETCH(int, layout);
        QFETCH(int, mode);
        EffectPanel panel(layout);
        panel.Fill(kSteady, 3, 5);
        const QString rows = panel.Rows();
        const QByteArray before = StoredImage();
        // Called without the refresh gate. Even so, the shown mode, the visible rows and the
        // stored image must all stay as the steady fill left them.
        panel.SetMode(mode);  // as a fill outside the page's refreshing would
        QCOMPARE(panel.ShownMode(), kSteady);
        QCOMPARE(panel.Rows(), rows);
        QCOMPARE(ImagesSent(), 0);
        QCOMPARE(StoredImage(), before);
    }

    void brightnessDragWritesOnceOnRelease_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("code");
        // Each pair maps a slider step to the brightness code stored at byte 64, e.g. step 5 gives
        // 128 and step 10 gives 255. settersOutsideAFill adds step 9 as 230.
        const int steps[][2] = {{1, 16}, {4, 90}, {5, 128}, {7, 180}, {10, 255}};
        for (int layout : kLayouts) {
            for (const auto &step : steps)
                QTest::addRow("%s, %d", LayoutName(layout), step[0]) << layout << step[0] << step[1];
        }
    }
    void brightnessDragWritesOnceOnRelease()
    {
        QFETCH(int, layout);
        QFETCH(int, step);
        QFETCH(int, code);
        EffectPanel panel(layout);
        // The fill starts at step 5, or at 6 when the target is 5, so the drag always moves the
        // slider to a new value.
        panel.Fill(kSteady, 3, step == 5 ? 6 : 5);
        auto *light = panel.Child<QSlider>("LightH");
        auto *spin = panel.Child<QSpinBox>("LightSpinBox");
        const QByteArray before = StoredImage();

        // The callback runs while the handle is still held. The number box must already follow it,
        // but nothing may be sent until release.
        DragSlider(light, step, [&] {
            QCOMPARE(spin->value(), step);  // follows the handle
            QCOMPARE(ImagesSent(), 0);      // nothing sent while held
        });
        QCOMPARE(light->value(), step);
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(StoredByte(kLedBrightness), code);
        // Every differing byte must be 64. The loop also passes with no changes at all, which
        // happens when the stored byte already held the code.
        for (int changed : ChangedBytes(before, StoredImage()))
            QCOMPARE(changed, kLedBrightness);
    }

    void speedDragWritesOnceOnRelease_data() { AddLayoutRows(); }
    void speedDragWritesOnceOnRelease()
    {
        QFETCH(int, layout);
        EffectPanel panel(layout);
        // Speed starts at 1 so that the drag to 4 is a change. Breathing is the mode whose rows
        // include the speed slider.
        panel.Fill(kBreathing, 1, 5);
        DragSlider(panel.Child<QSlider>("SpeedH"), 4, [&] {
            QCOMPARE(panel.Child<QSpinBox>("SpeedSpinBox")->value(), 4);
            QCOMPARE(ImagesSent(), 0);
        });
        QCOMPARE(ImagesSent(), 1);
        QCOMPARE(StoredByte(kLedSpeed), 4);
    }

    void settersClampToTheSliders_data() { AddLayoutRows(); }
    void settersClampToTheSliders()
    {
        QFETCH(int, layout);
        EffectPanel panel(layout);
        panel.Fill(kSteady, 3, 5);
        // The gate stays raised throughout, so the clamping checks below send nothing.
        g_SensorRefreshing = 1;
        // Brightness is kept to 1..10 and speed to at most 5. Here 0 becomes 1, 200 becomes 10 and
        // 9 becomes 5, and the number boxes show the clamped values too.
        panel.SetBrightness(0);
        QCOMPARE(panel.Child<QSlider>("LightH")->value(), 1);
        QCOMPARE(panel.Child<QSpinBox>("LightSpinBox")->value(), 1);
        panel.SetBrightness(200);
        QCOMPARE(panel.Child<QSlider>("LightH")->value(), 10);
        panel.SetSpeed(9);
        QCOMPARE(panel.Child<QSlider>("SpeedH")->value(), 5);
        QCOMPARE(panel.Child<QSpinBox>("SpeedSpinBox")->value(), 5);
        g_SensorRefreshing = 0;
        QCOMPARE(ImagesSent(), 0);
    }

    // Outside a fill the setters act as the user's change of a slider: a
    // changed value is written, the same value is not. The list's mode
    // setter selects the item, which writes the mode; the boxes' checks the
    // box, which writes nothing.
    void settersOutsideAFill_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("sentForMode");
        QTest::newRow("list") << int(ModeList) << 1;
        QTest::newRow("boxes") << int(ModeBoxes) << 0;
    }
    void settersOutsideAFill()
    {
        QFETCH(int, layout);
        QFETCH(int, sentForMode);
        EffectPanel panel(layout);
        // Off is filled, and bytes 66 and 65 are seeded to 0 and 1. That way the list's SetMode
        // turns the on byte from 0 to 1, and speed 3 below is a real change.
        panel.Fill(kOff, 1, 5);
        SeedByte(kLedOn, 0);
        SeedByte(kLedSpeed, 1);

        panel.SetMode(kSteady);
        QCOMPARE(panel.ShownMode(), kSteady);
        QCOMPARE(panel.Rows(), QString("001110"));
        QCOMPARE(ImagesSent(), sentForMode);
        // The same number serves as count and byte value. The list sends one image with the on
        // byte 1; the boxes send none and leave it 0.
        QCOMPARE(StoredByte(kLedOn), sentForMode);

        panel.SetBrightness(9);
        QCOMPARE(ImagesSent(), sentForMode + 1);
        // Step 9 is written as code 230.
        QCOMPARE(StoredByte(kLedBrightness), 230);
        panel.SetSpeed(3);
        QCOMPARE(panel.Child<QSpinBox>("SpeedSpinBox")->value(), 3);
        QCOMPARE(ImagesSent(), sentForMode + 2);
        QCOMPARE(StoredByte(kLedSpeed), 3);
        // Repeating the values already set sends nothing, so the count stays at sentForMode + 2.
        panel.SetSpeed(3);
        panel.SetBrightness(9);
        QCOMPARE(ImagesSent(), sentForMode + 2);
    }

    void closedGatesShowButWriteNothing_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("writesAllowed");
        QTest::addColumn<bool>("refreshing");
        for (int layout : kLayouts) {
            // One row raises only the refresh gate with writes allowed; the other closes only the
            // write gate. Either alone must stop every write below.
            QTest::addRow("%s, sensor page filling", LayoutName(layout)) << layout << true << true;
            QTest::addRow("%s, writes not allowed", LayoutName(layout)) << layout << false << false;
        }
    }
    void closedGatesShowButWriteNothing()
    {
        QFETCH(int, layout);
        QFETCH(bool, writesAllowed);
        QFETCH(bool, refreshing);
        EffectPanel panel(layout);
        panel.Fill(kOff, 3, 5);
        g_WritesAllowed = writesAllowed ? 1 : 0;
        g_SensorRefreshing = refreshing ? 1 : 0;
        // Each action still updates the widgets: the rows follow the chosen mode, and the number
        // boxes follow drags and setters.
        panel.Choose(kBreathing);
        QCOMPARE(panel.Rows(), QString("110001"));
        DragSlider(panel.Child<QSlider>("SpeedH"), 4);
        QCOMPARE(panel.Child<QSpinBox>("SpeedSpinBox")->value(), 4);
        panel.SetBrightness(7);
        QCOMPARE(panel.Child<QSpinBox>("LightSpinBox")->value(), 7);
        panel.Choose(kSteady);
        DragSlider(panel.Child<QSlider>("LightH"), 8);
        QCOMPARE(panel.Rows(), QString("001110"));
        QCOMPARE(panel.Child<QSpinBox>("LightSpinBox")->value(), 8);
        panel.Choose(kOff);
        QCOMPARE(panel.Rows(), QString("000011"));
        // The refresh gate is lowered before the final check that nothing was sent during the
        // whole sequence.
        g_SensorRefreshing = 0;
        QCOMPARE(ImagesSent(), 0);
    }

    void formTextsAndPictures_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("newMode");  // what a new panel shows: every row, and this mode
        QTest::addColumn<QString>("shots");
        // A new list panel shows item 0, off, while a new boxes panel has no box checked and
        // reports -1. Both start with all six rows visible.
        QTest::newRow("list") << int(ModeList) << QSize(439, 96) << kOff << "sensoreffect";
        QTest::newRow("boxes") << int(ModeBoxes) << QSize(400, 143) << -1 << "sensoreffectb";
    }
    void formTextsAndPictures()
    {
        QFETCH(int, layout);
        QFETCH(QSize, size);
        QFETCH(int, newMode);
        QFETCH(QString, shots);
        EffectPanel panel(layout);
        QCOMPARE(panel.Widget()->size(), size);
        QCOMPARE(panel.ShownMode(), newMode);
        QCOMPARE(panel.Rows(), QString("111111"));
        // The default mode texts are compared as written, in list order: off, steady, breathing.
        QCOMPARE(panel.ModeText(kOff), QString("关闭"));
        QCOMPARE(panel.ModeText(kSteady), QString("常亮"));
        QCOMPARE(panel.ModeText(kBreathing), QString("呼吸"));
        panel.SetItemText(kOff, "Off");
        panel.SetItemText(kSteady, "Steady");
        panel.SetItemText(kBreathing, "Breathing");
        // Index 3 lies past the three modes, and the checks after it show the three real texts are
        // untouched.
        panel.SetItemText(3, "None");
        QCOMPARE(panel.ModeText(kOff), QString("Off"));
        QCOMPARE(panel.ModeText(kSteady), QString("Steady"));
        QCOMPARE(panel.ModeText(kBreathing), QString("Breathing"));
        panel.SetLabelText("DPI light");
        panel.SetSpeedLabelText("Speed");
        panel.SetBrightnessLabelText("Brightness");
        QCOMPARE(panel.Child<QLabel>("label")->text(), QString("DPI light"));
        // In both layouts the speed and brightness captions live in the labels named label_14 and
        // label_15.
        QCOMPARE(panel.Child<QLabel>("label_14")->text(), QString("Speed"));
        QCOMPARE(panel.Child<QLabel>("label_15")->text(), QString("Brightness"));
        // Disabling affects both sliders, and they are enabled again before the shots.
        panel.SetSlidersEnabled(false);
        QVERIFY(!panel.Child<QSlider>("SpeedH")->isEnabled());
        QVERIFY(!panel.Child<QSlider>("LightH")->isEnabled());
        panel.SetSlidersEnabled(true);
        QCOMPARE(MissingPictures(panel.Widget()), QStringList());
        // Each shot follows a fill under the refresh gate, so the three pictures send no image, as
        // the final count checks.
        panel.Fill(kSteady, 3, 6);
        QVERIFY(panel.page->Shoot(shots + "-steady"));
        panel.Fill(kBreathing, 3, 6);
        QVERIFY(panel.page->Shoot(shots + "-breathing"));
        panel.Fill(kOff, 3, 6);
        QVERIFY(panel.page->Shoot(shots + "-off"));
        QCOMPARE(ImagesSent(), 0);
    }
};

VOGM_TEST_MAIN(TestSensorEffect)
#include "tst_sensoreffect.moc"
