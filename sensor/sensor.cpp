#include "sensor.h"

#include "ownfolder.h"
#include "ui_sensor.h"

#include "configini.h"
#include "devicestate.h"
#include "dpilevelsmodel.h"
#include "flagscope.h"
#include "globals.h"
#include "languagereader.h"
#include "levelini.h"
#include "paneltheme.h"
#include "paths.h"
#include "postmsg.h"
#include "sensorcoding.h"
#include "sensormodel.h"
#include "wheelguard.h"
#include "writers.h"

#include <QDir>
#include <QListView>
#include <QStandardItemModel>
#include <algorithm>
#include <iterator>

namespace {

// Rate buttons of the report-rate panel, by image code.
constexpr int kRateCodes[] = {8, 4, 2, 1, 16, 32, 64};
constexpr int kRate1000Index = 3;
constexpr int kRate4000Index = 5;
constexpr int kRate8000Code = 64;

// The sensor-mode box: 0 "LP", 1 "HP", 2 "Corded" (shown, never written).
constexpr int kModeLp = 0;
constexpr int kModeHp = 1;
constexpr int kModeCorded = 2;

// "Corded" is offered only while a cable or a high rate has taken the mode
// over. Hidden, it is also disabled, so that no wheel turn or arrow key over
// the box can make it current.
void OfferCorded(QComboBox *box, QListView *view, bool offered)
{
    if (view)
        view->setRowHidden(kModeCorded, !offered);
    if (auto *items = qobject_cast<QStandardItemModel *>(box->model())) {
        if (QStandardItem *corded = items->item(kModeCorded))
            corded->setEnabled(offered);
    }
}

// The performance-time items, in units of 10 seconds.
constexpr int kPerformanceCodes[] = {3, 6, 12, 30, 60, 90};
constexpr int kPerformanceVisibleItems = 5;

// Indicator brightness codes of the steps 1 to 10.
constexpr int kBrightnessCodes[] = {16, 30, 60, 90, 128, 150, 180, 210, 230, 255};

// The image holds eight level records; a model never offers more.
constexpr int kMaxLevels = kDpiLevelSlots;
constexpr int kReducedLayout = 2;

// Where the indicator panel and its title marker stand in each layout.
const QPoint kEffectFull(80, 456);
const QPoint kEffectReduced(80, 316);
const QPoint kEffectTitleFull(40, 463);
const QPoint kEffectTitleReduced(40, 323);

// Link types (DeviceAllInfo::LinkType).
constexpr int kLink1k = 0;
constexpr int kLink4k = 1;
constexpr int kLinkCable = 2;
constexpr int kLinkCable2 = 3;
constexpr int kLink2k = 4;
constexpr int kLink8k = 5;

bool IsReceiverLinkWithHighRates(int linkType)
{
    return linkType == kLink4k || linkType == kLink2k || linkType == kLink8k;
}

bool IsHighRateCode(int code)
{
    return code == 16 || code == 32 || code == 64;
}

QString CurrentGroup()
{
    return ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
}

}  // namespace

Sensor::Sensor(QWidget *parent) : QWidget(parent), ui(new Ui_Sensor())
{
    ui->setupUi(this);
    PictureDir = PanelTheme::PictureDir(QStringLiteral("Sensor"));
    SensorPageDir = Paths::BaseFolder() + QStringLiteral("/usersetting/SensorPage");

    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigChangeLanguage, this, &Sensor::SlotChangeLanguage);
    connect(hub, &PostMsg::SigHideModel, this, &Sensor::SlotHideModel);

    OwnFolder::MakeFolder(SensorPageDir);
    ReadLevelIni();
    ApplyComboTheme();
    LoadDriverSensorHeader();
    ApplyTextTheme();
    DropFrameLines();
    SlotChangeLanguage(CurrentLanguageIndex());
    // The combo theme gave the box a list of its own; the "Corded" row is hidden in it.
    ModelView = qobject_cast<QListView *>(ui->ModelChoose->view());
    ConnectDeviceSignals();
    ShowState();
    connect(DeviceState::Instance(), &DeviceState::FieldsShownAgain, this, &Sensor::ShowFieldsAgain);
    WheelGuard::InstallOn(this);
}

Sensor::~Sensor()
{
    delete ui;
    ui = nullptr;
}

// The device state emits these on the GUI thread after each change.
void Sensor::ConnectDeviceSignals()
{
    PostMsg *hub = PostMsg::GetInstance();
    connect(hub, &PostMsg::SigUpDataLightSensor, this, &Sensor::SlotUpDataSenSorUISensor);
    connect(hub, &PostMsg::SigFormReset, this, &Sensor::SlotFormReset);
    connect(hub, &PostMsg::SigUpDataReportRate, this, &Sensor::SlotUpDataReportRate);
    connect(hub, &PostMsg::SigUpDataDPI, this, &Sensor::SlotUpDataDPI);
    connect(hub, &PostMsg::SigUpDataDPILed, this, &Sensor::SlotUpDataDPILed);
    connect(hub, &PostMsg::SigUpDataSensorUIB, this, &Sensor::SlotUpDataSenSorUIB);
}

// A page built late shows what the device state holds, as its last whole
// image showed it (without a word to the wait popup, which counted this page
// as filled while it was not built).
void Sensor::ShowState()
{
    const DeviceState *state = DeviceState::Instance();
    switch (state->LastWhole()) {
    case DeviceState::Whole::Read:
    case DeviceState::Whole::HandedOver:
        FillFromImage(state->Image(), false);
        break;
    case DeviceState::Whole::Defaults:
        SlotFormReset();
        break;
    case DeviceState::Whole::None:
        break;
    }
}

// A change the mouse did not take: the controls of its fields show the
// state's values again (the model's defaults while no image of the mouse
// exists), with nothing written back. The DPI levels of the defaults are the
// reset's own.
void Sensor::ShowFieldsAgain(const ImageFields &fields)
{
    const DeviceState *state = DeviceState::Instance();
    const bool dpiLevels = fields.Touches(&FlashDataMap::DpiLevelCount) || fields.Touches(&FlashDataMap::DpiLevel)
                           || fields.Touches(&FlashDataMap::DpiLevels);
    if (state->NeverRead() && dpiLevels) {
        SlotFormReset();
        return;
    }
    const FlashDataMap image = state->Image();
    const FlagScope filling(g_SensorRefreshing, 1);
    if (fields.Touches(&FlashDataMap::ReportRate)) {
        ui->frameRate->SetCurrentIndex(RateIndexForCode(image.ReportRate, g_CurrentDevice.Get().LinkType == kLink4k));
        ShowSensorMode(image);
    }
    if (fields.Touches(&FlashDataMap::SensorMode))
        ShowSensorMode(image);
    if (fields.Touches(&FlashDataMap::Lod))
        ui->frameLOD->SelectByValue(image.Lod - 1);
    if (fields.Touches(&FlashDataMap::Performance) || fields.Touches(&FlashDataMap::PerformanceOpen))
        ShowPerformance(image);
    if (fields.Touches(&FlashDataMap::RippeControl) || fields.Touches(&FlashDataMap::StraightLine)
        || fields.Touches(&FlashDataMap::MotionSync))
        ShowOnOffOptions(image);
    if (fields.Touches(offsetof(FlashDataMap, DpiLedMode), 4))
        ShowDpiLed(image);
    if (dpiLevels)
        ShowDpiLevels(image);
}

// The DPI panel shows the image's levels: the model's offer of levels in the
// count box, the slider's range from its DPI ranges, and the levels' values,
// colours, count and current level. Every whole image, a change the mouse did
// not take and a page built late show them through here, with nothing of it
// handled as a change.
void Sensor::ShowDpiLevels(const FlashDataMap &image)
{
    SensorDPI *dpi = ui->frameDpi;
    const bool sliderBlocked = dpi->BlockSliderSignals(true);
    const int levels = OfferedLevels();
    ShowCountItems(levels);
    ApplyDpiRanges();
    dpi->Levels()->ShowImage(image, levels);
    dpi->BlockSliderSignals(sliderBlocked);
}

// The image holds eight level records: a model claiming more is read as eight.
int Sensor::OfferedLevels()
{
    return std::clamp(ConfigIni::GetInstance()->IntValue(CurrentGroup(), QStringLiteral("DPIMaxGrade")), 0,
                      kMaxLevels);
}

// Count item i stands for i + 1 levels; the box is filled anew only when the
// offer changed.
void Sensor::ShowCountItems(int levels)
{
    SensorDPI *dpi = ui->frameDpi;
    if (dpi->CountItems() == levels)
        return;
    dpi->ClearCountItems();
    const bool countBlocked = dpi->BlockCountSignals(true);
    for (int i = 0; i < levels; ++i)
        dpi->InsertCountItem(i, QString::number(i + 1));
    dpi->BlockCountSignals(countBlocked);
}

// ---- theme, texts, files ----------------------------------------------------------

void Sensor::ApplyComboTheme()
{
    PanelTheme::ApplyComboTheme(ui->ModelChoose, PictureDir, ComboTheme::Ending::DisabledBlack, true);
    PanelTheme::ApplyComboTheme(ui->PerformanceOpen, PictureDir, ComboTheme::Ending::DisabledBlack, true,
                                kPerformanceVisibleItems);
}

void Sensor::DropFrameLines()
{
    // The page and its panels lie on the device page's dark background without
    // frame lines of their own (the other panels drop theirs themselves).
    ui->SenSorPage->setStyleSheet(ui->SenSorPage->styleSheet() + QStringLiteral("#SenSorPage{border:0px;}"));
    PanelTheme::DropFrameLine(ui->frameDpi);
}

void Sensor::ApplyTextTheme()
{
    const QString label = PanelTheme::Triple(QStringLiteral("LabelColor"));
    const QString labelStyle = QStringLiteral("QLabel{color: rgb(") + label + QStringLiteral(";);}");
    ui->label_5->setStyleSheet(labelStyle);
    ui->label_11->setStyleSheet(labelStyle);
    ui->Performance->setStyleSheet(QStringLiteral("QCheckBox{color: rgb(") + label
                                   + QStringLiteral(";);}QCheckBox::indicator:checked {image: url(") + PictureDir
                                   + QStringLiteral("CheckBoxChecked.png);}QCheckBox::indicator:unchecked {image: url(")
                                   + PictureDir + QStringLiteral("CheckBox.png);}"));
    for (QWidget *marker : {static_cast<QWidget *>(ui->TitleButton), static_cast<QWidget *>(ui->TitleButton_2),
                            static_cast<QWidget *>(ui->TitleButton_3), static_cast<QWidget *>(ui->TitleButton_4)}) {
        marker->setStyleSheet(QLatin1Char('#') + marker->objectName() + QStringLiteral("{border-image: url(")
                              + PictureDir + QStringLiteral("Title.png);}"));
    }
}

void Sensor::SlotChangeLanguage(int index)
{
    if (!reader) {
        auto item = [](QComboBox *box, int row) {
            return [box, row](const QString &text) { box->setItemText(row, text); };
        };
        SensorDPI *dpi = ui->frameDpi;
        SensorRate *rate = ui->frameRate;
        SensorLOD *lod = ui->frameLOD;
        SensorEffect *effect = ui->frameEffect;
        RippeControl *ripple = ui->frame;
        StraightLine *straight = ui->frame_4;
        MotionSync *motion = ui->frame_3;
        reader = std::make_unique<LanguageReader>(QStringLiteral("Sensor"), TagMap{
            {QStringLiteral("label_2"), [dpi](const QString &t) { dpi->SetLabelText(t); }},
            {QStringLiteral("label_3"), [rate](const QString &t) { rate->SetLabelText(t); }},
            {QStringLiteral("label_5"), PropertyTarget(ui->label_5)},
            {QStringLiteral("label_11"), PropertyTarget(ui->label_11)},
            {QStringLiteral("ModeSelectDes"), PropertyTarget(ui->label_11, "toolTip")},
            {QStringLiteral("label_12"), [lod](const QString &t) { lod->SetLabelText(t); }},
            {QStringLiteral("LODDes"), [lod](const QString &t) { lod->SetLabelToolTip(t); }},
            {QStringLiteral("label_7"), [motion](const QString &t) { motion->SetLabelText(t); }},
            {QStringLiteral("MotionSyncDes"), [motion](const QString &t) { motion->SetLabelToolTip(t); }},
            {QStringLiteral("Performance"), PropertyTarget(ui->Performance)},
            {QStringLiteral("FullPerformanceDes"), PropertyTarget(ui->Performance, "toolTip")},
            {QStringLiteral("PerformanceOpen"), item(ui->PerformanceOpen, 0)},
            {QStringLiteral("PerformanceOpen1"), item(ui->PerformanceOpen, 1)},
            {QStringLiteral("PerformanceOpen2"), item(ui->PerformanceOpen, 2)},
            {QStringLiteral("PerformanceOpen3"), item(ui->PerformanceOpen, 3)},
            {QStringLiteral("PerformanceOpen4"), item(ui->PerformanceOpen, 4)},
            {QStringLiteral("PerformanceOpen5"), item(ui->PerformanceOpen, 5)},
            {QStringLiteral("Model"), [effect](const QString &t) { effect->SetItemText(0, t); }},
            {QStringLiteral("Model1"), [effect](const QString &t) { effect->SetItemText(1, t); }},
            {QStringLiteral("Model2"), [effect](const QString &t) { effect->SetItemText(2, t); }},
            {QStringLiteral("label"), [ripple](const QString &t) { ripple->SetLabelText(t); }},
            {QStringLiteral("RippleDes"), [ripple](const QString &t) { ripple->SetLabelToolTip(t); }},
            {QStringLiteral("label_6"), [straight](const QString &t) { straight->SetLabelText(t); }},
            {QStringLiteral("FixLineDes"), [straight](const QString &t) { straight->SetLabelToolTip(t); }},
            {QStringLiteral("label_4"), [effect](const QString &t) { effect->SetLabelText(t); }},
            {QStringLiteral("label_14"), [effect](const QString &t) { effect->SetSpeedLabelText(t); }},
            {QStringLiteral("label_15"), [effect](const QString &t) { effect->SetBrightnessLabelText(t); }},
        });
    }
    reader->Load(index);
}

int Sensor::LevelIniNumber(const QString &filePath)
{
    return LevelIni::ReadNumber(filePath);
}

void Sensor::ReadLevelIni()
{
    ui->frameDpi->SetLevelCount(LevelIni::ReadNumber(LevelIni::PathIn(SensorPageDir)));
}

bool Sensor::WriteLevelIni(int value)
{
    return LevelIni::Write(LevelIni::PathIn(SensorPageDir), value);
}

void Sensor::LoadDriverSensorHeader()
{
    const SensorSupport support = DeviceState::Instance()->SensorModel().support;
    SupportModeSel = support.ModeSel;
    SupportLodCal = support.LodCal;
    SupportRipple = support.Ripple;
    SupportFixLine = support.FixLine;
    SupportMotionSync = support.MotionSync;
    SupportMousepadCal = support.MousepadCal;
}

// ---- tables -------------------------------------------------------------------------

int Sensor::RateIndexForCode(int code, bool showHighestAs4000)
{
    const int *found = std::find(std::begin(kRateCodes), std::end(kRateCodes), code);
    if (found == std::end(kRateCodes))
        return -1;
    if (code == kRate8000Code && showHighestAs4000)
        return kRate4000Index;
    return int(found - std::begin(kRateCodes));
}

int Sensor::PerformanceIndexForCode(int code)
{
    const int *found = std::find(std::begin(kPerformanceCodes), std::end(kPerformanceCodes), code);
    return found == std::end(kPerformanceCodes) ? -1 : int(found - std::begin(kPerformanceCodes));
}

int Sensor::PerformanceCodeForIndex(int index)
{
    constexpr int count = int(std::size(kPerformanceCodes));
    return (index >= 0 && index < count) ? kPerformanceCodes[index] : -1;
}

int Sensor::BrightnessStepForCode(int code)
{
    const int *found = std::find(std::begin(kBrightnessCodes), std::end(kBrightnessCodes), code);
    return found == std::end(kBrightnessCodes) ? code : int(found - std::begin(kBrightnessCodes)) + 1;
}

// ---- the page's own controls ----------------------------------------------------------

void Sensor::on_Performance_toggled(bool checked)
{
    ui->PerformanceOpen->setEnabled(checked);
}

void Sensor::on_Performance_clicked(bool checked)
{
    if (g_WritesAllowed)
        WritePerformance(checked ? 1 : 0);
}

void Sensor::on_PerformanceOpen_currentIndexChanged(int index)
{
    const int code = PerformanceCodeForIndex(index);
    if (g_WritesAllowed && !g_SensorRefreshing && code > 0)
        WritePerformanceOpen(code);
}

void Sensor::on_ModelChoose_currentIndexChanged(int index)
{
    // "Corded" only shows that the link took the mode over, and a box that
    // lost its item (-1) has nothing to say: only LP and HP are written.
    if (g_WritesAllowed && !g_SensorRefreshing && (index == kModeLp || index == kModeHp))
        WriteSensorMode(index);
}

void Sensor::on_LOD_currentIndexChanged(int index)
{
    // The lift-off panel writes its choice itself.
    Q_UNUSED(index);
}

void Sensor::changeEvent(QEvent *event)
{
    if (ui && ui->PerformanceOpen && ui->Performance)
        ui->PerformanceOpen->setEnabled(ui->Performance->isChecked());
    QWidget::changeEvent(event);
}

// ---- the sensor-mode box ----------------------------------------------------------------

bool Sensor::SensorModeListed() const
{
    return SensorSupport::Lists(SupportModeSel, g_SensorName.Get());
}

// The mouse holds the mode the box shows again: nothing goes back to it.
void Sensor::FreeSensorMode()
{
    ui->ModelChoose->setEnabled(true);
    SetModeIndexSilently(ReadImage().SensorMode);
    OfferCorded(ui->ModelChoose, ModelView, false);
}

void Sensor::LockSensorModeCorded()
{
    OfferCorded(ui->ModelChoose, ModelView, true);
    ui->ModelChoose->setCurrentIndex(kModeCorded);
    ui->ModelChoose->setEnabled(false);
}

void Sensor::SetModeIndexSilently(int index)
{
    const bool was = ui->ModelChoose->blockSignals(true);
    ui->ModelChoose->setCurrentIndex(index);
    ui->ModelChoose->blockSignals(was);
}

void Sensor::SlotHideModel(int index)
{
    if (!SensorModeListed())
        return;
    // The chosen rate stays the one write of the user's click.
    if (index == 0 && !g_CurrentDevice.Get().Wired)
        FreeSensorMode();
    else if (index == 1 && IsReceiverLinkWithHighRates(g_CurrentDevice.Get().LinkType))
        LockSensorModeCorded();
}

void Sensor::SlotUpDataReportRate(int index)
{
    const int rate = RateIndexForCode(index, false);
    if (rate < 0)
        return;
    ui->frameRate->SetCurrentIndex(rate);
    if (!SensorModeListed() || g_CurrentDevice.Get().Wired)
        return;
    // The mouse changed its rate itself: no change of the user's goes to it,
    // so none can be refused.
    if (rate <= kRate1000Index)
        FreeSensorMode();
    else
        LockSensorModeCorded();
}

// ---- single values the mouse reports ------------------------------------------------------

void Sensor::SlotUpDataDPI(int index)
{
    // The mouse is on this level already: it is shown as a fill shows it, so
    // the level buttons send nothing back.
    const FlagScope showing(g_SensorRefreshing, 1);
    SensorDPI *dpi = ui->frameDpi;
    dpi->MoveHandle(index + 1);
    if (index >= 0 && index < kMaxLevels) {
        dpi->CheckLevelButton(index);
        dpi->SetCurrentLevel(index);
    }
}

void Sensor::SlotUpDataDPILed(FlashDataMap DataMap)
{
    // The mouse already holds these values: show them like a fill, so the
    // panel's handlers send nothing back.
    const FlagScope filling(g_SensorRefreshing, 1);
    ShowDpiLed(DataMap);
}

// ---- the whole-image fill --------------------------------------------------------------------

void Sensor::SlotUpDataSenSorUISensor(FlashDataMap DataMap)
{
    FillFromImage(DataMap, true);
}

void Sensor::SlotUpDataSenSorUIB(FlashDataMap DataMap)
{
    FillFromImage(DataMap, false);
}

void Sensor::FillFromImage(const FlashDataMap &image, bool fromDevice)
{
    SensorDPI *dpi = ui->frameDpi;
    dpi->BlockSliderSignals(true);
    dpi->SetSliderEnabled(true);
    ui->frameEffect->SetSlidersEnabled(true);
    if (fromDevice)
        g_SensorFilled = 0;
    {
        const FlagScope filling(g_SensorRefreshing, 1);
        ShowImage(image);
        dpi->BlockSliderSignals(false);
    }
    if (fromDevice)
        g_SensorFilled = 1;
}

// Every control from the image, on the model's sensor as the device state
// describes it.
void Sensor::ShowImage(const FlashDataMap &image)
{
    ui->frameRate->SetCurrentIndex(RateIndexForCode(image.ReportRate, g_CurrentDevice.Get().LinkType == kLink4k));

    LoadDriverSensorHeader();
    if (g_SensorName.Get() == QLatin1String("3950"))
        ui->frameLOD->AddItem07mm();
    else
        ui->frameLOD->RemoveItem07mm();
    ShowSensorMode(image);
    ui->frameLOD->SelectByValue(image.Lod - 1);
    ShowPerformance(image);
    ShowOnOffOptions(image);
    ShowDpiLed(image);

    const bool reduced = ConfigIni::GetInstance()->IntValue(CurrentGroup(), QStringLiteral("XIn1")) == kReducedLayout;
    ShowDpiLevels(image);
    ApplyRateClass();
    ApplySupport();
    ApplyLayout(reduced);
}

void Sensor::ShowSensorMode(const FlashDataMap &image)
{
    // The box's handler runs for these changes but writes nothing during a fill.
    MyConmboBox *box = ui->ModelChoose;
    if (!SensorModeListed()) {
        box->setEnabled(false);
        return;
    }
    box->setEnabled(true);
    const int link = g_CurrentDevice.Get().LinkType;
    if (g_CurrentDevice.Get().Wired || (IsReceiverLinkWithHighRates(link) && IsHighRateCode(image.ReportRate))) {
        box->setCurrentIndex(kModeCorded);
        box->setEnabled(false);
        return;
    }
    box->setCurrentIndex(image.SensorMode);
    OfferCorded(box, ModelView, false);
}

void Sensor::ShowPerformance(const FlashDataMap &image)
{
    ui->Performance->setChecked(image.Performance != 0);
    ui->PerformanceOpen->setEnabled(ui->Performance->isChecked());
    const int item = PerformanceIndexForCode(image.PerformanceOpen);
    if (item >= 0)
        ui->PerformanceOpen->setCurrentIndex(item);
}

void Sensor::ShowOnOffOptions(const FlashDataMap &image)
{
    ui->frame->SetChecked(image.RippeControl != 0);
    ui->frame_4->SetChecked(image.StraightLine != 0);
    ui->frame_3->SetChecked(image.MotionSync != 0);
}

int Sensor::DpiLedModeShown(const FlashDataMap &image)
{
    if (image.DpiLedOn == 0)
        return SensorEffect::kModeOff;
    if (image.DpiLedMode == SensorEffect::kModeSteady || image.DpiLedMode == SensorEffect::kModeBreathing)
        return image.DpiLedMode;
    return -1;
}

void Sensor::ShowDpiLed(const FlashDataMap &image)
{
    SensorEffect *effect = ui->frameEffect;
    const int mode = DpiLedModeShown(image);
    if (mode >= 0)
        effect->SetMode(mode);
    effect->SetSpeed(image.DpiLedSpeed);
    effect->SetBrightness(BrightnessStepForCode(image.DpiLedBrightness));
}

// The slider spans the model's DPI ranges as the device state holds them.
void Sensor::ApplyDpiRanges()
{
    if (const std::optional<DpiSpan> span = DpiSpanOf(DeviceState::Instance()->SensorModel())) {
        DpiMin = span->min;
        DpiMax = span->max;
    }
    // Without a usable range list the slider keeps the limits it has.
    if (DpiMin.isEmpty() || DpiMax.isEmpty())
        return;
    ui->frameDpi->SetSliderMaximum(DpiMax.toInt());
    ui->frameDpi->SetSliderMinimum(DpiMin.toInt());
}

void Sensor::ApplyRateClass()
{
    const int rateClass = SensorRate::RateClassForLink(g_CurrentDevice.Get().LinkType);
    if (rateClass >= 0)
        ui->frameRate->SetRateClass(rateClass);
}

void Sensor::ApplySupport()
{
    const QString sensor = g_SensorName.Get();
    ui->frameLOD->SetComboEnabled(SensorSupport::Lists(SupportLodCal, sensor));
    ui->frame->setVisible(SensorSupport::Lists(SupportRipple, sensor));
    ui->frame_4->setVisible(SensorSupport::Lists(SupportFixLine, sensor));
    ui->frame_3->setVisible(SensorSupport::Lists(SupportMotionSync, sensor));
}

void Sensor::ApplyLayout(bool reduced)
{
    // The reduced layout keeps the DPI, rate and indicator panels only and
    // moves the indicator up into the sensor section's place.
    for (QWidget *widget : {static_cast<QWidget *>(ui->TitleButton_4), static_cast<QWidget *>(ui->label_5),
                            static_cast<QWidget *>(ui->label_11), static_cast<QWidget *>(ui->ModelChoose),
                            static_cast<QWidget *>(ui->frameLOD), static_cast<QWidget *>(ui->Performance),
                            static_cast<QWidget *>(ui->PerformanceOpen)}) {
        widget->setVisible(!reduced);
    }
    if (reduced) {
        // In the full layout the on/off panels keep what their support lists gave them.
        ui->frame->hide();
        ui->frame_4->hide();
        ui->frame_3->hide();
    }
    ui->frameEffect->move(reduced ? kEffectReduced : kEffectFull);
    ui->TitleButton_3->move(reduced ? kEffectTitleReduced : kEffectTitleFull);
}

// ---- the defaults ------------------------------------------------------------------------------

// The device state's defaults for the current device: what the mouse holds
// after a reset, shown with nothing written back.
void Sensor::SlotFormReset()
{
    const FlagScope filling(g_SensorRefreshing, 1);
    const FlashDataMap defaults = DefaultImageOf(g_CurrentDevice.Get());
    ResetDpiLevels();
    ui->frameLOD->SelectByValue(defaults.Lod - 1);
    ui->Performance->setEnabled(true);
    ShowPerformance(defaults);
    ShowOnOffOptions(defaults);
    ShowDpiLed(defaults);
    ResetByLinkType(defaults);
    if (g_CurrentDevice.Get().Wired)
        SetModeIndexSilently(kModeCorded);
}

// The model's default levels (DpiLevelsModel::ShowDefaults) on the default range.
void Sensor::ResetDpiLevels()
{
    SensorDPI *dpi = ui->frameDpi;
    const bool sliderBlocked = dpi->BlockSliderSignals(true);
    dpi->SetSliderMaximum(DpiLevelsModel::kResetMaxDpi);
    dpi->SetSliderMinimum(DpiLevelsModel::kResetMinDpi);
    ShowCountItems(DpiLevelsModel::kResetLevelCount);
    dpi->Levels()->ShowDefaults(CurrentGroup());
    dpi->BlockSliderSignals(sliderBlocked);
}

// The link's rate offer with the defaults' rate, and the sensor mode the link
// gives. A link without defaults of its own (the 2 kHz receiver, any other)
// keeps the rate and the mode it shows.
void Sensor::ResetByLinkType(const FlashDataMap &defaults)
{
    const int link = g_CurrentDevice.Get().LinkType;
    int mode = kModeCorded;
    switch (link) {
    case kLink1k:
    case kLinkCable:
        mode = kModeLp;
        break;
    case kLink4k:
    case kLinkCable2:
    case kLink8k:
        break;
    default:
        return;
    }
    ui->frameRate->SetRateClass(SensorRate::RateClassForLink(link));
    ui->frameRate->SetCurrentIndex(RateIndexForCode(defaults.ReportRate, false));
    SetModeIndexSilently(mode);
}
