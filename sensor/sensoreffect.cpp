/*
 * Drives a sensor LED panel: a mode combo box plus a speed slider and a brightness slider, each
 * mirrored by a spin box. Picking a mode shows only the slider row that mode uses and writes the
 * mode to the device. Moving a slider writes the speed, or the brightness step mapped to a device
 * code. SetMode, SetSpeed and SetBrightness go through the same signal handlers, so they also
 * write unless MayWrite is false.
 */
#include "sensoreffect.h"

#include "ui_sensoreffect.h"

#include "globals.h"
#include "paneltheme.h"
#include "sliderpress.h"
#include "writers.h"

namespace {

// Slider step n (1 to kBrightnessSteps) sends the code at index n-1, so step 1 sends 16 and step 5
// sends 128.
constexpr int kBrightnessCodes[SensorEffect::kBrightnessSteps] = {16, 30, 60, 90, 128, 150, 180, 210, 230, 255};

}  // namespace

int SensorEffect::BrightnessCode(int step)
{
    // A step outside the table gives 0, which on_LightH_valueChanged takes as "send nothing". For
    // example, step 0 or step 11 gives 0, and step 10 gives 255.
    return (step >= 1 && step <= kBrightnessSteps) ? kBrightnessCodes[step - 1] : 0;
}

SensorEffect::SensorEffect(QWidget *parent) : QFrame(parent), ui(new Ui::SensorEffect)
{
    ui->setupUi(this);
    m_pictureDir = PanelTheme::PictureDir("Sensor");
    ApplyTheme();
    // The spin boxes mirror the sliders from the start.
    ui->SpeedSpinBox->setValue(ui->SpeedH->value());
    ui->LightSpinBox->setValue(ui->LightH->value());
    PanelTheme::DropFrameLine(this);
}

SensorEffect::~SensorEffect()
{
    delete ui;
}

void SensorEffect::ApplyTheme()
{
    const QString label = PanelTheme::Triple("LabelColor");
    const QString labelSheet = "QLabel{color: rgb(" + label + ";);}";
    ui->label->setStyleSheet(labelSheet);
    ui->label_15->setStyleSheet(labelSheet);
    ui->label_14->setStyleSheet(labelSheet);
    PanelTheme::ApplyComboTheme(ui->Model, m_pictureDir, ComboTheme::Ending::Plain, true);
    ApplyRowsTheme(Rows(), m_pictureDir);
}

void SensorEffect::ApplyRowsTheme(const ModeRows &rows, const QString &pictureDir)
{
    const QString sliderSheet = PanelTheme::SliderStyleSheet(pictureDir);
    rows.speedSlider->setStyleSheet(sliderSheet);
    rows.lightSlider->setStyleSheet(sliderSheet);
    const QString spinSheet =
        "QSpinBox{color: rgb(" + PanelTheme::Triple("LabelColor") + ";);background-color: transparent;border: 0px;}";
    rows.speedSpin->setStyleSheet(spinSheet);
    rows.lightSpin->setStyleSheet(spinSheet);
}

SensorEffect::ModeRows SensorEffect::Rows() const
{
    return {ui->SpeedH, ui->SpeedSpinBox, ui->line, ui->LightH, ui->LightSpinBox, ui->line_2};
}

bool SensorEffect::IsMode(int mode)
{
    // The modes form one contiguous range that also serves as the combo box indices, so SetMode
    // passes a mode straight to setCurrentIndex.
    return mode >= kModeOff && mode <= kModeBreathing;
}

bool SensorEffect::MayWrite()
{
    return g_WritesAllowed && !g_SensorRefreshing;
}

void SensorEffect::ShowModeRows(const ModeRows &rows, int mode)
{
    if (!IsMode(mode))
        return;
    // Breathing shows only the speed row and Steady only the brightness row. Any other valid mode,
    // such as Off, shows neither slider, leaving both plain lines.
    const bool speedRow = mode == kModeBreathing;
    const bool brightnessRow = mode == kModeSteady;
    rows.speedSlider->setVisible(speedRow);
    rows.speedSpin->setVisible(speedRow);
    rows.lightSlider->setVisible(brightnessRow);
    rows.lightSpin->setVisible(brightnessRow);
    // A hidden slider leaves its plain line in its place.
    rows.speedLine->setVisible(!speedRow);
    rows.lightLine->setVisible(!brightnessRow);
}

void SensorEffect::SetMode(int mode)
{
    if (!IsMode(mode))
        return;
    // Changing the index runs on_Model_currentIndexChanged, which may write the mode. Setting the
    // index it already has emits nothing.
    ui->Model->setCurrentIndex(mode);
    // The earlier blocking state is saved and restored afterwards, so a caller that had already
    // blocked the sliders keeps them blocked.
    const bool speedBlocked = ui->SpeedH->blockSignals(true);
    const bool lightBlocked = ui->LightH->blockSignals(true);
    ShowModeRows(Rows(), mode);
    ui->SpeedH->blockSignals(speedBlocked);
    ui->LightH->blockSignals(lightBlocked);
}

void SensorEffect::SetSpeed(int value)
{
    ui->SpeedH->setValue(value);
}

void SensorEffect::SetBrightness(int step)
{
    ui->LightH->setValue(step);
}

void SensorEffect::SetSlidersEnabled(bool on)
{
    ui->SpeedH->setEnabled(on);
    ui->LightH->setEnabled(on);
}

void SensorEffect::SetComboEnabled(bool on)
{
    ui->Model->setEnabled(on);
}

void SensorEffect::SetItemText(int index, const QString &text)
{
    ui->Model->setItemText(index, text);
}

void SensorEffect::SetLabelText(const QString &text)
{
    ui->label->setText(text);
}

void SensorEffect::SetSpeedLabelText(const QString &text)
{
    ui->label_14->setText(text);
}

void SensorEffect::SetBrightnessLabelText(const QString &text)
{
    ui->label_15->setText(text);
}

void SensorEffect::on_Model_currentIndexChanged(int index)
{
    ShowModeRows(Rows(), index);
    // Only the three modes have a meaning on the device; an empty box (index
    // -1) must not reach the writer as 0xFF.
    if (IsMode(index) && MayWrite())
        WriteDpiLedMode(index);
}

void SensorEffect::on_SpeedH_valueChanged(int value)
{
    ui->SpeedSpinBox->setValue(value);
    if (MayWrite())
        SliderPress::Follow(ui->SpeedH, WriteDpiLedSpeed(value));
}

// While the slider is dragged, only the spin box follows. The write is left to the valueChanged
// handler.
void SensorEffect::on_SpeedH_sliderMoved(int position)
{
    ui->SpeedSpinBox->setValue(position);
}

void SensorEffect::on_LightH_valueChanged(int value)
{
    ui->LightSpinBox->setValue(value);
    // A code of 0 marks a step with no table entry, so nothing is written for it.
    const int code = BrightnessCode(value);
    if (code != 0 && MayWrite())
        SliderPress::Follow(ui->LightH, WriteDpiLedBrightness(code));
}

void SensorEffect::on_LightH_sliderMoved(int position)
{
    ui->LightSpinBox->setValue(position);
}
