/*
 * Runs the mouse lighting settings page: a mode box, brightness and speed sliders, red, green and
 * blue boxes, fourteen preset buttons, a colour board that picks the colour under the cursor, a
 * light toggle and an idle-close list. User actions reach the device through the Write* calls, but
 * only while g_WritesAllowed is set and g_LightRefreshing is clear. Refresh and SlotFormResetLight
 * load values into the controls with g_LightRefreshing raised, and Refresh also blocks signals, so
 * that loading writes nothing back. kModeRows, indexed by the mode box, decides which rows
 * ShowModeWidgets shows.
 */
#include "lamplight.h"

#include "ui_lamplight.h"

#include "devicestate.h"
#include "flagscope.h"
#include "discovery.h"
#include "globals.h"
#include "languagereader.h"
#include "paneltheme.h"
#include "postmsg.h"
#include "screencolor.h"
#include "sleeptime.h"
#include "sliderpress.h"
#include "wheelguard.h"
#include "writers.h"

#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

// Entry i is the colour of the i-th button in PresetButtons, so index 2 goes with toolButtonColorC
// and its picture ColorC.png.
const QColor kPresets[LampLight::kPresetCount] = {
    {255, 0, 0},    {0, 255, 255},  {0, 255, 0},    {255, 0, 255},  {255, 255, 0},
    {255, 80, 0},   {0, 0, 255},    {227, 0, 127},  {46, 166, 223}, {96, 25, 133},
    {255, 255, 255}, {139, 178, 36}, {255, 155, 51}, {208, 113, 173}};

// Passed to ApplyComboTheme together with the mode box.
constexpr int kModeVisibleItems = 5;
// Values applied by SlotFormResetLight; mode 1 is colour flow in kModeRows.
constexpr int kResetMode = 1;
// Slider positions are one-based, so a reset brightness of 10 is later written to the device as
// step 9.
constexpr int kResetBrightness = 10;
constexpr int kResetSpeed = 8;

// Which rows a lighting mode shows. A hidden slider leaves its grey bar.
struct ModeRows
{
    // Shows or hides every widget in CustomColorWidgets as one group.
    bool customColor;
    // When false, the brightness slider and its display are hidden and the grey bar line is shown
    // in their place.
    bool brightness;
    // Same as brightness, for the speed slider, its display and line_2.
    bool speed;
};

// Indexed by the mode box's current index. For example, index 3 shows the colour and brightness
// rows and hides speed, so line_2 appears.
constexpr ModeRows kModeRows[LampLight::kModeCount] = {
    {false, false, false},  // off
    {false, true, true},    // colour flow
    {true, true, true},     // single-colour breathing
    {true, true, false},    // mixed colour, steady
    {false, true, true},    // neon
    {false, true, true},    // mixed-colour breathing
};

// Guards every lookup in kModeRows, including index -1, which a cleared combo box reports.
bool IsMode(int index)
{
    return index >= 0 && index < LampLight::kModeCount;
}

// Also false while a refresh or reset loads values, so handlers fired by that loading do not echo
// the values back to the device.
bool MayWrite()
{
    return g_WritesAllowed && !g_LightRefreshing;
}

// Builds a caption stylesheet whose text colour is the given triple from PanelTheme::Triple.
QString LabelSheet(const QString &color)
{
    return "QLabel{color: rgb(" + color + ";);}";
}

}  // namespace

// An index outside 0..kPresetCount-1 yields a default-constructed, invalid QColor.
QColor LampLight::PresetColor(int index)
{
    return (index >= 0 && index < kPresetCount) ? kPresets[index] : QColor();
}

LampLight::LampLight(QWidget *parent) : QWidget(parent), ui(new Ui::LampLight)
{
    // setupUi must run first, because every later step uses the widgets it creates.
    ui->setupUi(this);
    // Set before ApplyTheme, which appends picture file names directly to this directory.
    m_pictureDir = PanelTheme::PictureDir("Light");
    // Both bars start hidden; ShowModeWidgets then shows them only for modes that hide a slider.
    ui->line->hide();
    ui->line_2->hide();
    // Only the layout of the first mode: building the page writes nothing.
    ShowModeWidgets(ui->LightMod->currentIndex());
    ApplyTheme();
    SlotChangeLanguage(CurrentLanguageIndex());
    WheelGuard::InstallOn(this);
}

// ui is owned by this page, allocated in the constructor.
LampLight::~LampLight()
{
    delete ui;
}

void LampLight::ApplyTheme()
{
    const QString &dir = m_pictureDir;
    // The page lies on the device page's dark background without a frame line.
    ui->LightPage->setStyleSheet(ui->LightPage->styleSheet() + QStringLiteral("#LightPage{border:0px;}"));
    PanelTheme::ApplyComboTheme(ui->LightMod, dir, ComboTheme::Ending::Plain, true, kModeVisibleItems);

    // One colour serves the captions and the two read-only value displays.
    const QString label = PanelTheme::Triple("LabelColor");
    for (QLabel *caption : {ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6, ui->label_8,
                            ui->label_13})
        caption->setStyleSheet(LabelSheet(label));
    // Transparent and borderless, so the brightness and speed numbers look like labels beside
    // their sliders.
    const QString displaySheet = "QSpinBox{color: rgb(" + label + ";);background-color: transparent;border: 0px;}";
    ui->LightSpinBox_2->setStyleSheet(displaySheet);
    ui->SpeedSpinBox_2->setStyleSheet(displaySheet);

    const QString channelSheet = "QSpinBox{background-color: rgb(0, 0, 0);color: rgb("
        + PanelTheme::Triple("LinEditColorSecond")
        + ");border: 1px solid gray;}QSpinBox:hover{background-color: transparent;}";
    for (QSpinBox *box : {ui->RSpinBox, ui->GSpinBox, ui->BSpinBox})
        box->setStyleSheet(channelSheet);

    // One sheet serves both sliders; the handle image comes from the theme's picture directory.
    const QString sliderSheet =
        "QSlider:groove:horizontal{height:2px;left: 0px;right: 0px;border:0px;border-radius:6px;"
        "background:rgba(0,0,0,50);}QSlider:handle:horizontal{ width:  5px;height: 50px;  margin-top: -20px;"
        "margin-left: 0px; margin-bottom: -20px;margin-right: 0px; border-image: url("
        + dir + "HuaKuai.png);} QSlider:sub-page:horizontal{background-color: rgb("
        + PanelTheme::Triple("SliderColor")
        + ";);}QSlider:add-page:horizontal{background-color: rgb(255, 255, 255);}";
    ui->horizontalLight->setStyleSheet(sliderSheet);
    ui->horizontalSpeed->setStyleSheet(sliderSheet);

    // The toggle's checked state swaps the Close.png image for Open.png.
    ui->RippeControl->setStyleSheet(
        "QToolButton{color: rgb(255, 255, 255);border: 0px;background-position: center;"
        "background-repeat: no-repeat;background-image: url("
        + dir + "Close.png);}QToolButton:checked{background-image: url(" + dir + "Open.png);}");
    ui->label_7->setStyleSheet("QLabel{background-position: center;background-repeat: no-repeat;"
                               "background-image: url("
                               + dir + "ColorBoard.png);}");
    for (QToolButton *minus : {ui->ReduceR, ui->ReduceG, ui->ReduceB})
        minus->setStyleSheet("QToolButton{border: 0px;background-image: url(" + dir + "Reduce.png);}");
    for (QToolButton *plus : {ui->AddR, ui->AddG, ui->AddB})
        plus->setStyleSheet("QToolButton{border: 0px;background-image: url(" + dir + "Add.png);}");
    ui->labelPreView->setStyleSheet("QLabel{background-image: url(" + dir + "PreviewColor.png);}");

    // The picture letter follows the button's position. For example, i = 0 gives ColorA.png and i
    // = 13 gives ColorN.png.
    const QList<QToolButton *> presets = PresetButtons();
    for (int i = 0; i < presets.size(); ++i) {
        const QString picture = QStringLiteral("Color") + QChar('A' + i) + QStringLiteral(".png");
        presets.at(i)->setStyleSheet("QToolButton{border: 0px;background-image: url(" + dir + picture + ");}");
    }
}

// The order A to N must stay aligned with kPresets and with the indices passed by the
// on_toolButtonColor*_clicked handlers.
QList<QToolButton *> LampLight::PresetButtons() const
{
    return {ui->toolButtonColorA, ui->toolButtonColorB, ui->toolButtonColorC, ui->toolButtonColorD,
            ui->toolButtonColorE, ui->toolButtonColorF, ui->toolButtonColorG, ui->toolButtonColorH,
            ui->toolButtonColorI, ui->toolButtonColorJ, ui->toolButtonColorK, ui->toolButtonColorL,
            ui->toolButtonColorM, ui->toolButtonColorN};
}

// The whole custom colour row: the colour board, the preview, the three channel boxes with their
// step buttons, their captions and all preset buttons.
QList<QWidget *> LampLight::CustomColorWidgets() const
{
    QList<QWidget *> widgets{ui->label_6, ui->label_7,  ui->label_8, ui->labelPreView, ui->label_11,
                             ui->label_10, ui->label_12, ui->ReduceR, ui->ReduceG,      ui->ReduceB,
                             ui->RSpinBox, ui->GSpinBox, ui->BSpinBox, ui->AddR,        ui->AddG,
                             ui->AddB,    ui->label_13};
    for (QToolButton *preset : PresetButtons())
        widgets << preset;
    return widgets;
}

// An invalid index leaves every row as it was. For mode 0 (off), everything is hidden and both
// grey bars are shown.
void LampLight::ShowModeWidgets(int index)
{
    if (!IsMode(index))
        return;
    const ModeRows rows = kModeRows[index];
    for (QWidget *widget : CustomColorWidgets())
        widget->setVisible(rows.customColor);
    ui->horizontalLight->setVisible(rows.brightness);
    ui->LightSpinBox_2->setVisible(rows.brightness);
    ui->horizontalSpeed->setVisible(rows.speed);
    ui->SpeedSpinBox_2->setVisible(rows.speed);
    ui->line->setVisible(!rows.brightness);
    ui->line_2->setVisible(!rows.speed);
}

// While MayWrite is false, or for an invalid index, no write is tried and only the rows follow the
// box.
void LampLight::on_LightMod_currentIndexChanged(int index)
{
    // A mode the mouse did not take has had the page show the state again
    // (the box and its rows) before the writer returned.
    if (IsMode(index) && MayWrite() && WriteFailed(WriteLightMode(index)))
        return;
    ShowModeWidgets(index);
}

// Returns true without asking the device when nothing would be written anyway. Otherwise it posts
// the offline message and returns false when the current device does not answer, and the caller
// then drops the change.
bool LampLight::PassOfflineGuard()
{
    if (!g_WritesAllowed || g_LightRefreshing)
        return true;
    if (CurrentDeviceAnswers())
        return true;
    PostMsg::GetInstance()->EmitMouseOffLineo(0);
    return false;
}

QSpinBox *LampLight::ChannelBox(Channel channel) const
{
    // Blue, and any value outside the three named channels, falls through to the blue box.
    switch (channel) {
    case Channel::Red:
        return ui->RSpinBox;
    case Channel::Green:
        return ui->GSpinBox;
    case Channel::Blue:
        break;
    }
    return ui->BSpinBox;
}

// Each step button moves its channel by one, after the offline check.
void LampLight::StepChannel(Channel channel, int step)
{
    if (!PassOfflineGuard())
        return;
    // The box keeps its range and signals only a real change.
    QSpinBox *box = ChannelBox(channel);
    // At a limit of the box's range, setValue keeps the same value, so valueChanged does not fire
    // and nothing is written.
    box->setValue(box->value() + step);
}

void LampLight::on_AddR_clicked() { StepChannel(Channel::Red, 1); }
void LampLight::on_AddG_clicked() { StepChannel(Channel::Green, 1); }
void LampLight::on_AddB_clicked() { StepChannel(Channel::Blue, 1); }
void LampLight::on_ReduceR_clicked() { StepChannel(Channel::Red, -1); }
void LampLight::on_ReduceG_clicked() { StepChannel(Channel::Green, -1); }
void LampLight::on_ReduceB_clicked() { StepChannel(Channel::Blue, -1); }

// Replaces the label's whole stylesheet, so once a colour is previewed, the PreviewColor.png image
// set by ApplyTheme is no longer shown.
void LampLight::ShowPreview(int red, int green, int blue)
{
    ui->labelPreView->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(%1,%2,%3);"
                                                   "border: 2px solid  rgb(220,220,220);}")
                                        .arg(red)
                                        .arg(green)
                                        .arg(blue));
}

// Reads all three boxes, refreshes the preview, then writes the three channels together as one
// colour.
void LampLight::ChannelChanged(Channel channel, int value)
{
    int red = ui->RSpinBox->value();
    int green = ui->GSpinBox->value();
    int blue = ui->BSpinBox->value();
    ShowPreview(red, green, blue);
    // No test of g_LightRefreshing: a refresh blocks these boxes' signals instead.
    if (!g_WritesAllowed)
        return;
    switch (channel) {
    case Channel::Red:
        red = value;
        break;
    case Channel::Green:
        green = value;
        break;
    case Channel::Blue:
        blue = value;
        break;
    }
    WriteLightColor(red, green, blue);
}

void LampLight::on_RSpinBox_valueChanged(int value) { ChannelChanged(Channel::Red, value); }
void LampLight::on_GSpinBox_valueChanged(int value) { ChannelChanged(Channel::Green, value); }
void LampLight::on_BSpinBox_valueChanged(int value) { ChannelChanged(Channel::Blue, value); }

// The colour the channel boxes now show, used to skip a write when a chosen colour equals it.
QColor LampLight::BoxColor() const
{
    return QColor(ui->RSpinBox->value(), ui->GSpinBox->value(), ui->BSpinBox->value());
}

void LampLight::ShowColor(const QColor &color)
{
    {
        // Without the blockers, each setValue would fire ChannelChanged and write a partly updated
        // colour, three writes in all.
        const QSignalBlocker red(ui->RSpinBox), green(ui->GSpinBox), blue(ui->BSpinBox);
        ui->RSpinBox->setValue(color.red());
        ui->GSpinBox->setValue(color.green());
        ui->BSpinBox->setValue(color.blue());
    }
    // The preview is drawn once, with the final colour, after the blockers have been released.
    ShowPreview(color.red(), color.green(), color.blue());
}

// Channel by channel, a refusal of a later channel would leave the mouse
// with a mix of the old colour and the new one.
void LampLight::ChooseColor(const QColor &color)
{
    // Choosing the colour the boxes already hold only redraws the preview and sends nothing.
    if (color.rgb() == BoxColor().rgb()) {
        ShowPreview(color.red(), color.green(), color.blue());
        return;
    }
    // Not taken: the mouse, the boxes and the preview keep the old colour,
    // and the user is told why.
    if (g_WritesAllowed && WriteFailed(WriteLightColor(color.red(), color.green(), color.blue())))
        return;
    ShowColor(color);
}

// Runs the offline check before the colour is compared or written.
void LampLight::ApplyPreset(int index)
{
    if (!PassOfflineGuard())
        return;
    ChooseColor(PresetColor(index));
}

void LampLight::on_toolButtonColorA_clicked() { ApplyPreset(0); }
void LampLight::on_toolButtonColorB_clicked() { ApplyPreset(1); }
void LampLight::on_toolButtonColorC_clicked() { ApplyPreset(2); }
void LampLight::on_toolButtonColorD_clicked() { ApplyPreset(3); }
void LampLight::on_toolButtonColorE_clicked() { ApplyPreset(4); }
void LampLight::on_toolButtonColorF_clicked() { ApplyPreset(5); }
void LampLight::on_toolButtonColorG_clicked() { ApplyPreset(6); }
void LampLight::on_toolButtonColorH_clicked() { ApplyPreset(7); }
void LampLight::on_toolButtonColorI_clicked() { ApplyPreset(8); }
void LampLight::on_toolButtonColorJ_clicked() { ApplyPreset(9); }
void LampLight::on_toolButtonColorK_clicked() { ApplyPreset(10); }
void LampLight::on_toolButtonColorL_clicked() { ApplyPreset(11); }
void LampLight::on_toolButtonColorM_clicked() { ApplyPreset(12); }
void LampLight::on_toolButtonColorN_clicked() { ApplyPreset(13); }

// The display box mirrors the slider. The device step is zero-based, so slider value 10 is written
// as 9. The write's result is handed to SliderPress::Follow along with the slider.
void LampLight::on_horizontalLight_valueChanged(int value)
{
    ui->LightSpinBox_2->setValue(value);
    if (MayWrite())
        SliderPress::Follow(ui->horizontalLight, WriteLightBrightness(value - 1));
}

// Same scheme as brightness: slider value 1 is written as speed step 0.
void LampLight::on_horizontalSpeed_valueChanged(int value)
{
    ui->SpeedSpinBox_2->setValue(value);
    if (MayWrite())
        SliderPress::Follow(ui->horizontalSpeed, WriteLightSpeed(value - 1));
}

// Only moves the display during a drag; any write is left to valueChanged.
void LampLight::on_horizontalLight_sliderMoved(int position)
{
    ui->LightSpinBox_2->setValue(position);
}

void LampLight::on_horizontalSpeed_sliderMoved(int position)
{
    ui->SpeedSpinBox_2->setValue(position);
}

// clicked fires only on user clicks, not on the setChecked calls in Refresh and
// SlotFormResetLight. It writes 1 when checked and 0 otherwise.
void LampLight::on_RippeControl_clicked(bool checked)
{
    if (MayWrite())
        WriteMoveLightOff(checked ? 1 : 0);
}

// Maps the widget's origin into page coordinates and tests the press position there, so the widget
// must lie inside this page.
bool LampLight::PressIsOn(const QWidget *widget, const QPoint &pagePos) const
{
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()).contains(pagePos);
}

// For example, a press on GSpinBox keeps the three channel boxes focused but takes the focus from
// both value displays.
void LampLight::mousePressEvent(QMouseEvent *event)
{
    // The press that completes a double click arrives here too, with its own type.
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint at = event->pos();
    // A press beside the boxes ends their editing: they lose the focus to the page.
    QList<QSpinBox *> leaving;
    const QList<QSpinBox *> channels{ui->RSpinBox, ui->GSpinBox, ui->BSpinBox};
    // The three channel boxes count as one area, so moving between them does not end their
    // editing.
    if (!PressIsOn(ui->RSpinBox, at) && !PressIsOn(ui->GSpinBox, at) && !PressIsOn(ui->BSpinBox, at))
        leaving << channels;
    for (QSpinBox *display : {ui->LightSpinBox_2, ui->SpeedSpinBox_2}) {
        if (!PressIsOn(display, at))
            leaving << display;
    }
    for (QSpinBox *box : leaving)
        box->clearFocus();
    // The page takes the focus, so no box keeps keyboard input after the press.
    if (!leaving.isEmpty())
        setFocus(Qt::OtherFocusReason);
    // A hidden board (modes without a custom colour) picks nothing.
    if (ui->label_7->isVisibleTo(this) && PressIsOn(ui->label_7, at))
        PickScreenColor();
}

// The offline check runs before sampling. An empty result from ScreenColor::UnderCursor leaves
// everything unchanged.
void LampLight::PickScreenColor()
{
    if (!PassOfflineGuard())
        return;
    const std::optional<QColor> color = ScreenColor::UnderCursor();
    if (!color)
        return;
    ChooseColor(*color);
}

// Device data for this slot keeps both sliders enabled.
void LampLight::SlotUpDataLightUILight(FlashDataMap DataMap)
{
    Refresh(DataMap, true);
}

// Same refresh, but with both sliders disabled.
void LampLight::SlotUpDataLightUIA(FlashDataMap DataMap)
{
    Refresh(DataMap, false);
}

// Stored steps are zero-based and the controls are one-based, so stored brightness 0 shows as 1. A
// LightOn of 0 selects mode 0 whatever LightMode holds; for example, LightOn 0 with LightMode 3
// gives the off mode.
void LampLight::Refresh(const FlashDataMap &image, bool slidersEnabled)
{
    ui->horizontalLight->setEnabled(slidersEnabled);
    ui->horizontalSpeed->setEnabled(slidersEnabled);
    // g_LightRefreshing is raised, so the mode box handler, which is not blocked here, shows rows
    // but writes nothing.
    const FlagScope refreshing(g_LightRefreshing, 1);
    {
        const QSignalBlocker light(ui->horizontalLight), speed(ui->horizontalSpeed), red(ui->RSpinBox),
            green(ui->GSpinBox), blue(ui->BSpinBox);
        // Stored steps above 9 end at the controls' maximum of 10.
        ui->horizontalLight->setValue(image.LightBrightness + 1);
        ui->LightSpinBox_2->setValue(image.LightBrightness + 1);
        ui->horizontalSpeed->setValue(image.LightSpeed + 1);
        ui->SpeedSpinBox_2->setValue(image.LightSpeed + 1);
        ui->RSpinBox->setValue(image.LightRed);
        ui->GSpinBox->setValue(image.LightGreen);
        ui->BSpinBox->setValue(image.LightBlue);
        // The channel boxes are blocked, so the preview is redrawn here by hand.
        ShowPreview(image.LightRed, image.LightGreen, image.LightBlue);
    }

    // The box's handler shows the rows of a new mode; an unchanged box keeps
    // its rows shown anew all the same.
    ui->LightMod->setCurrentIndex(image.LightOn != 0 ? image.LightMode : 0);
    ShowModeWidgets(ui->LightMod->currentIndex());
    // setChecked does not emit clicked, so the light toggle writes nothing here.
    ui->RippeControl->setChecked(image.MoveLightOff != 0);
    // A negative result means the stored code matches no list item, and the idle list then keeps
    // its current item.
    const int idleItem = SleepTime::ItemOfCode(image.StopCloseTime);
    if (idleItem >= 0)
        ui->frameClose->SetCurrentIndex(idleItem);
}

// Runs under g_LightRefreshing, so the unblocked slider and mode box handlers update the displays
// and rows but write nothing. The colour boxes are left as they are.
void LampLight::SlotFormResetLight()
{
    const FlagScope refreshing(g_LightRefreshing, 1);
    ui->LightMod->setCurrentIndex(kResetMode);
    ui->horizontalLight->setValue(kResetBrightness);
    ui->horizontalSpeed->setValue(kResetSpeed);
    ui->LightSpinBox_2->setValue(kResetBrightness);
    ui->SpeedSpinBox_2->setValue(kResetSpeed);
    ui->RippeControl->setChecked(true);
    ui->frameClose->SetCurrentIndex(SleepTime::kDefaultItem);
}

// Maps each language tag to a setter. Mode item n uses tag LightModn, except item 0, which uses
// plain LightMod; for example, item 2 reads LightMod2. The idle list follows the same rule with
// StopCloseTime.
void LampLight::SlotChangeLanguage(int index)
{
    TagMap tags{
        {QStringLiteral("label"), PropertyTarget(ui->label)},
        {QStringLiteral("label_2"), PropertyTarget(ui->label_2)},
        {QStringLiteral("label_3"), PropertyTarget(ui->label_3)},
        {QStringLiteral("label_4"), PropertyTarget(ui->label_4)},
        {QStringLiteral("label_5"), PropertyTarget(ui->label_5)},
        {QStringLiteral("label_6"), PropertyTarget(ui->label_6)},
        {QStringLiteral("label_8"), PropertyTarget(ui->label_8)},
        {QStringLiteral("label_10"), PropertyTarget(ui->label_10)},
        {QStringLiteral("label_11"), PropertyTarget(ui->label_11)},
        {QStringLiteral("label_12"), PropertyTarget(ui->label_12)},
        {QStringLiteral("label_13"), PropertyTarget(ui->label_13)},
    };
    for (int item = 0; item < kModeCount; ++item) {
        const QString tag = item == 0 ? QStringLiteral("LightMod") : QStringLiteral("LightMod%1").arg(item);
        tags.insert(tag, [this, item](const QString &text) { ui->LightMod->setItemText(item, text); });
    }
    for (int item = 0; item < SleepTime::kItemCount; ++item) {
        const QString tag =
            item == 0 ? QStringLiteral("StopCloseTime") : QStringLiteral("StopCloseTime%1").arg(item);
        tags.insert(tag, [this, item](const QString &text) { ui->frameClose->SetItemText(item, text); });
    }
    // Reads the Light section for the given language index and calls the setter of each tag it
    // finds.
    LanguageReader reader(QStringLiteral("Light"), tags);
    reader.Load(index);
}
