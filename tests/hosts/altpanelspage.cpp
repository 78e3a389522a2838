#include "altpanelspage.h"

#include "configini.h"
#include "debouncetimeb.h"
#include "debouncetimec.h"
#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "flagscope.h"
#include "globals.h"
#include "languagereader.h"
#include "onoffpanelsb.h"
#include "sensor.h"
#include "sensordpib.h"
#include "sensorlodb.h"
#include "sensormodel.h"
#include "sensorrate.h"
#include "sensorrateb.h"
#include "sensoreffectb.h"
#include "sleeptime.h"
#include "stopclosetimeb.h"
#include "wheelguard.h"

#include <QFont>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <atomic>

namespace {

// The panels, for the fill and the texts.
struct Panels {
    RippeControlB *ripple = nullptr;
    StraightLineB *straight = nullptr;
    MotionSyncB *motion = nullptr;
    SensorLODB *lod = nullptr;
    SensorRateB *rate = nullptr;
    SensorEffectB *effect = nullptr;
    DebouncetimeB *debounceSlider = nullptr;
    DebouncetimeC *debounceSteps = nullptr;
    StopCloseTimeB *sleep = nullptr;
    SensorDPIB *dpi = nullptr;
};

// A small grey caption naming the panel below it, so a person can tell them apart.
void Caption(QWidget *page, const QString &text, int x, int y)
{
    auto *caption = new QLabel(text, page);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    caption->setFont(font);
    caption->setStyleSheet(QStringLiteral("color: rgb(120, 122, 130);"));
    caption->move(x, y);
}

template <typename PanelType>
PanelType *Place(QWidget *page, const QString &name, int x, int y)
{
    auto *panel = new PanelType(page);
    Caption(page, name, x, y);
    panel->move(x, y + 16);
    return panel;
}

Panels PlacePanels(QWidget *page)
{
    Panels panels;
    panels.rate = Place<SensorRateB>(page, QStringLiteral("SensorRateB"), 16, 12);
    panels.dpi = Place<SensorDPIB>(page, QStringLiteral("SensorDPIB"), 16, 76);
    panels.ripple = Place<RippeControlB>(page, QStringLiteral("RippeControlB"), 760, 76);
    panels.straight = Place<StraightLineB>(page, QStringLiteral("StraightLineB"), 760, 128);
    panels.motion = Place<MotionSyncB>(page, QStringLiteral("MotionSyncB"), 760, 180);
    panels.lod = Place<SensorLODB>(page, QStringLiteral("SensorLODB"), 760, 232);
    panels.effect = Place<SensorEffectB>(page, QStringLiteral("SensorEffectB"), 760, 284);
    panels.debounceSlider = Place<DebouncetimeB>(page, QStringLiteral("DebouncetimeB"), 16, 556);
    panels.debounceSteps = Place<DebouncetimeC>(page, QStringLiteral("DebouncetimeC"), 330, 556);
    panels.sleep = Place<StopCloseTimeB>(page, QStringLiteral("StopCloseTimeB"), 530, 556);
    return panels;
}

void LoadTexts(const Panels &panels)
{
    RippeControlB *ripple = panels.ripple;
    StraightLineB *straight = panels.straight;
    MotionSyncB *motion = panels.motion;
    SensorLODB *lod = panels.lod;
    SensorRateB *rate = panels.rate;
    SensorEffectB *effect = panels.effect;
    SensorDPIB *dpi = panels.dpi;
    // The sensor page's texts; the lift-off caption is longer than this
    // panel's label, so the panel keeps its own and shows the text as its tip.
    LanguageReader(QStringLiteral("Sensor"), TagMap{
        {QStringLiteral("label_2"), [dpi](const QString &t) { dpi->SetLabelText(t); }},
        {QStringLiteral("label_3"), [rate](const QString &t) { rate->SetLabelText(t); }},
        {QStringLiteral("label_12"), [lod](const QString &t) { lod->SetLabelToolTip(t); }},
        {QStringLiteral("label"), [ripple](const QString &t) { ripple->SetLabelText(t); }},
        {QStringLiteral("RippleDes"), [ripple](const QString &t) { ripple->SetLabelToolTip(t); }},
        {QStringLiteral("label_6"), [straight](const QString &t) { straight->SetLabelText(t); }},
        {QStringLiteral("FixLineDes"), [straight](const QString &t) { straight->SetLabelToolTip(t); }},
        {QStringLiteral("label_7"), [motion](const QString &t) { motion->SetLabelText(t); }},
        {QStringLiteral("MotionSyncDes"), [motion](const QString &t) { motion->SetLabelToolTip(t); }},
        {QStringLiteral("label_4"), [effect](const QString &t) { effect->SetLabelText(t); }},
        {QStringLiteral("label_14"), [effect](const QString &t) { effect->SetSpeedLabelText(t); }},
        {QStringLiteral("label_15"), [effect](const QString &t) { effect->SetBrightnessLabelText(t); }},
        {QStringLiteral("Model"), [effect](const QString &t) { effect->SetItemText(0, t); }},
        {QStringLiteral("Model1"), [effect](const QString &t) { effect->SetItemText(1, t); }},
        {QStringLiteral("Model2"), [effect](const QString &t) { effect->SetItemText(2, t); }},
    }).Load(CurrentLanguageIndex());

    // The button page's debounce unit.
    DebouncetimeB *debounceSlider = panels.debounceSlider;
    DebouncetimeC *debounceSteps = panels.debounceSteps;
    LanguageReader(QStringLiteral("Buttoninterface"), TagMap{
        {QStringLiteral("S1"), [=](const QString &unit) {
             debounceSlider->SetSuffix(unit);
             debounceSteps->SetSuffix(unit);
         }},
    }).Load(CurrentLanguageIndex());

    // The settings page's sleep-time items: StopCloseTime, StopCloseTime1..10.
    StopCloseTimeB *sleep = panels.sleep;
    TagMap sleepItems;
    for (int item = 0; item < SleepTime::kItemCount; ++item) {
        const QString tag = item == 0 ? QStringLiteral("StopCloseTime") : QStringLiteral("StopCloseTime%1").arg(item);
        sleepItems.insert(tag, [sleep, item](const QString &text) { sleep->SetItemText(item, text); });
    }
    LanguageReader(QStringLiteral("FormSetting"), sleepItems).Load(CurrentLanguageIndex());
}

// The model's sensor as the device state describes it, and the levels it offers.
struct Model {
    SensorModelState sensor;
    int levels = 0;
};

Model LoadModel()
{
    Model model;
    model.sensor = DeviceState::Instance()->SensorModel();
    const QString group = ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
    // The image holds eight level records: a model claiming more is read as eight.
    model.levels =
        std::clamp(ConfigIni::GetInstance()->IntValue(group, QStringLiteral("DPIMaxGrade")), 0, SensorDPIB::kLevels);
    return model;
}

void FillSwitches(const Panels &panels, const FlashDataMap &image)
{
    panels.ripple->SetChecked(image.RippeControl != 0);
    panels.straight->SetChecked(image.StraightLine != 0);
    panels.motion->SetChecked(image.MotionSync != 0);
}

void FillLod(SensorLODB *lod, const FlashDataMap &image, const Model &model)
{
    if (model.sensor.name == QLatin1String("3950"))
        lod->Show07mm();
    else
        lod->Hide07mm();
    lod->SetChoiceEnabled(SensorSupport::Lists(model.sensor.support.LodCal, model.sensor.name));
    lod->SelectByValue(image.Lod - 1);
}

void FillRate(SensorRateB *rate, const FlashDataMap &image)
{
    const int link = g_CurrentDevice.Get().LinkType;
    const int rateClass = SensorRate::RateClassForLink(link);
    if (rateClass >= 0)
        rate->SetRateClass(rateClass);
    // 8000 Hz shows as 4000 Hz on the 4 kHz receiver link (type 1).
    rate->SetCurrentIndex(Sensor::RateIndexForCode(image.ReportRate, link == 1));
}

// The sensor page's rule for which mode the image shows.
void FillEffect(SensorEffectB *effect, const FlashDataMap &image)
{
    const int mode = Sensor::DpiLedModeShown(image);
    if (mode >= 0)
        effect->SetMode(mode);
    effect->SetSpeed(image.DpiLedSpeed);
    effect->SetBrightness(Sensor::BrightnessStepForCode(image.DpiLedBrightness));
}

void FillSleep(StopCloseTimeB *sleep, const FlashDataMap &image)
{
    const int item = SleepTime::ItemOfCode(image.StopCloseTime);
    if (item >= 0)
        sleep->SetCurrentIndex(item);
}

// The DPI table shows the image's levels as the sensor page's panel does:
// the model's offer of levels in the count box, the slider range from its DPI
// ranges, and the levels from the image, with nothing of it handled as a
// change.
void FillDpi(SensorDPIB *dpi, const FlashDataMap &image, const Model &model)
{
    dpi->BlockSliderSignals(true);
    if (const std::optional<DpiSpan> span = DpiSpanOf(model.sensor)) {
        dpi->SetSliderMaximum(span->max.toInt());
        dpi->SetSliderMinimum(span->min.toInt());
    }
    const bool countBlocked = dpi->BlockCountSignals(true);
    dpi->ClearCountItems();
    for (int level = 0; level < model.levels; ++level)
        dpi->InsertCountItem(level, QString::number(level + 1));
    dpi->BlockCountSignals(countBlocked);
    dpi->Levels()->ShowImage(image, model.levels);
    dpi->BlockSliderSignals(false);
}

// Fills the panels that show `fields` of the image. A change the DPI panel
// made itself (`fromWrite`) is not shown again on it: it shows it already,
// and its own handler is still running.
void FillPanels(const Panels &panels, const FlashDataMap &image, const ImageFields &fields, bool fromWrite)
{
    // The fills set controls whose slots write; the sensor page's fill flag
    // keeps them quiet, as it does for the sensor page's own panels.
    const FlagScope fill(g_SensorRefreshing, 1);
    const Model model = LoadModel();
    if (fields.Touches(&FlashDataMap::RippeControl) || fields.Touches(&FlashDataMap::StraightLine)
        || fields.Touches(&FlashDataMap::MotionSync))
        FillSwitches(panels, image);
    if (fields.Touches(&FlashDataMap::Lod))
        FillLod(panels.lod, image, model);
    if (fields.Touches(&FlashDataMap::ReportRate))
        FillRate(panels.rate, image);
    if (fields.Touches(offsetof(FlashDataMap, DpiLedMode), 4))
        FillEffect(panels.effect, image);
    if (fields.Touches(&FlashDataMap::DebounceTime)) {
        panels.debounceSlider->SetValue(image.DebounceTime);
        panels.debounceSteps->SetValue(image.DebounceTime);
    }
    if (fields.Touches(&FlashDataMap::StopCloseTime))
        FillSleep(panels.sleep, image);
    const bool dpiFields = fields.Touches(&FlashDataMap::DpiLevelCount) || fields.Touches(&FlashDataMap::DpiLevel)
                           || fields.Touches(&FlashDataMap::DpiLevels);
    if (dpiFields && !fromWrite)
        FillDpi(panels.dpi, image, model);
}

}  // namespace

QWidget *BuildAlternativePanels(const FlashDataMap &image)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("AlternativePanels"));
    page->setFixedSize(1190, 620);
    const Panels panels = PlacePanels(page);
    LoadTexts(panels);
    FillPanels(panels, image, ImageFields::All(), false);
    // Every panel follows the mouse's state: what another panel or page
    // wrote, what the mouse reported, a refused change shown again.
    DeviceState *state = DeviceState::Instance();
    QObject::connect(state, &DeviceState::ImageChanged, page,
                     [panels, state](const ImageFields &fields, DeviceState::Change change) {
                         FillPanels(panels, state->Image(), fields, change == DeviceState::Change::Written);
                     });
    QObject::connect(state, &DeviceState::FieldsShownAgain, page, [panels, state](const ImageFields &fields) {
        FillPanels(panels, state->Image(), fields, false);
    });
    WheelGuard::InstallOn(page);
    return page;
}
