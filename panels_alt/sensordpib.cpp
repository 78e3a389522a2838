/*
 * Eight DPI level rows, each a check box, a colour button, a slider and a spin box, are shown from
 * one DpiLevelsModel. The model holds each level's value and colour, the selected level and the
 * level count. The user's acts go to the model through its Change* and ChooseLevel calls, while
 * the host's setters use its Set* calls or reach the widgets directly. Whenever the model emits
 * Changed, ShowModel redraws every row and the count combo box from it. Widgets set during a
 * redraw have their signals held, so that a redraw does not come back as a user's act.
 */
#include "sensordpib.h"

#include "ui_sensordpib.h"

#include "dpilevelsmodel.h"
#include "paneltheme.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QSignalBlocker>

namespace {

// The rows before a host first fills them.
const std::array<QColor, SensorDPIB::kLevels> kDefaultColors = {
    QColor(0xff, 0x00, 0x00), QColor(0xff, 0xff, 0x00), QColor(0xff, 0xaa, 0x00), QColor(0x00, 0xff, 0x00),
    QColor(0xaa, 0xff, 0xff), QColor(0xaa, 0x55, 0xff), QColor(0x9f, 0x00, 0x00), QColor(0x00, 0xd4, 0xd4)};
// All eight rows start at 50, the form's value, until a host fills the model.
constexpr int kFormValue = 50;
const std::array<int, SensorDPIB::kLevels> kFormValues = {kFormValue, kFormValue, kFormValue, kFormValue,
                                                          kFormValue, kFormValue, kFormValue, kFormValue};
// Used only by ApplyPresetButtonColours. These colours paint the buttons and leave the model's
// colours alone, so the next RestyleButton of a level shows the model's colour again.
const char *const kPresetColors[SensorDPIB::kLevels] = {"#ff0000", "#00ffff", "#00ff00", "#ffffff",
                                                        "#00ffff", "#ff557d", "#ff00ff", "#00ffff"};

// Guards indexes into the eight-entry widget arrays. Host calls with a level outside 0 to 7 that
// pass through it are ignored, and GetLevelColor returns an empty string for them.
bool ValidLevel(int level)
{
    return level >= 0 && level < SensorDPIB::kLevels;
}

// A colour name such as "#ff0000" gives "...background-color:#ff0000;}". RestyleButton compares
// this text with the button's sheet to skip a needless restyle.
QString ButtonStyle(const QString &colour)
{
    return "QToolButton{border:0px;border-radius:3px;background-position:center;background-repeat:no-repeat;"
           "background-color:"
        + colour + ";}";
}

// Checks `box` with its signals held, so that no handler takes it for a
// user's choice; with `checked` false also the last box of the exclusive
// group is unchecked.
void ShowChecked(QCheckBox *box, QButtonGroup *group, bool checked)
{
    // A box already in the wanted state is left alone, so no signal and no group change follow.
    if (box->isChecked() == checked)
        return;
    const QSignalBlocker blocker(box);
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted only
    // while unchecking. With checked true the call leaves the group as it was.
    group->setExclusive(checked);
    box->setChecked(checked);
    group->setExclusive(true);
}

}  // namespace

// The model is made in the initialiser with the form's values and the default colours, and is
// owned by this panel.
SensorDPIB::SensorDPIB(QWidget *parent)
    : QFrame(parent), ui(new Ui::SensorDPIB), m_levels(new DpiLevelsModel(kFormValues, kDefaultColors, this))
{
    ui->setupUi(this);
    PictureDir = PanelTheme::PictureDir("Sensor");
    // These four arrays map levels 0 to 7 to their row's widgets, and every per-level method
    // indexes them. Their order therefore decides which row is which level.
    Boxes = {ui->MA, ui->MB, ui->MC, ui->MD, ui->ME, ui->MF, ui->MG, ui->MH};
    ColourButtons = {ui->BlueButtonA,  ui->BrightRedButtonA, ui->RedButtonA,       ui->YellowButtonA,
                     ui->GreenButtonA, ui->PurpleButtonA,    ui->LightBlueButtonA, ui->LightYellowButtonA};
    Sliders = {ui->horizontalSliderA, ui->horizontalSliderB, ui->horizontalSliderC, ui->horizontalSliderD,
               ui->horizontalSliderE, ui->horizontalSliderF, ui->horizontalSliderG, ui->horizontalSliderH};
    Spins = {ui->spinBoxA, ui->spinBoxB, ui->spinBoxC, ui->spinBoxD,
             ui->spinBoxE, ui->spinBoxF, ui->spinBoxG, ui->spinBoxH};
    // ApplyTheme indexes the arrays, so it must come after they are filled.
    ApplyTheme();

    LevelGroup = new QButtonGroup(this);
    LevelGroup->setExclusive(true);
    // Each box's id in the group is its level.
    for (int level = 0; level < kLevels; ++level)
        LevelGroup->addButton(Boxes[level], level);
    ColorDialog = new QColorDialog(this);
    // One dialog serves every button. SetColor learns the level from ColorTarget, which
    // ColourButtonClicked sets before showing the dialog.
    connect(ColorDialog, &QColorDialog::colorSelected, this, &SensorDPIB::SetColor);
    PanelTheme::DropFrameLine(this);
    // Until a host fills the model the rows keep the form's look.
    connect(m_levels, &DpiLevelsModel::Changed, this, &SensorDPIB::ShowModel);
}

SensorDPIB::~SensorDPIB()
{
    delete ui;
}

void SensorDPIB::ApplyTheme()
{
    ui->label->setStyleSheet(PanelTheme::LabelStyleSheet());
    PanelTheme::ApplyComboTheme(ui->ChooseEvent, PictureDir, ComboTheme::Ending::Plain, true, 5);
    const QString sliderSheet = PanelTheme::SliderStyleSheet(PictureDir);
    const QString spinSheet = PanelTheme::FramedSpinStyleSheet();
    const QString boxSheet = PanelTheme::CheckBoxStyleSheet(PictureDir);
    for (int level = 0; level < kLevels; ++level) {
        Sliders[level]->setStyleSheet(sliderSheet);
        Spins[level]->setStyleSheet(spinSheet);
        Boxes[level]->setStyleSheet(boxSheet);
        // Red until the host or the user repaints it, whatever the level's colour.
        QToolButton *button = ColourButtons[level];
        button->setStyleSheet("#" + button->objectName()
                              + "{border:0px;border-radius:3px;background-color: rgb(255, 0, 0);}");
    }
}

// The sheet is set only when its text differs, which spares a restyle when the colour is
// unchanged.
void SensorDPIB::RestyleButton(int level)
{
    const QString sheet = ButtonStyle(m_levels->Color(level).name());
    if (ColourButtons[level]->styleSheet() != sheet)
        ColourButtons[level]->setStyleSheet(sheet);
}

QString SensorDPIB::GetLevelColor(int level) const
{
    return ValidLevel(level) ? m_levels->Color(level).name() : QString();
}

int SensorDPIB::GetCurrentLevel() const
{
    return m_levels->Current();
}

int SensorDPIB::GetLevelCount() const
{
    return m_levels->Count();
}

// --- Showing the model ---------------------------------------------------------------

void SensorDPIB::ShowModel()
{
    // Only the row whose level equals the selected one is checked. A selected value outside 0 to 7
    // leaves every box unchecked.
    const int selected = m_levels->Selected();
    for (int level = 0; level < kLevels; ++level)
        ShowRow(level, level == selected);
    ShowCount();
}

// A slider may stand on a raw value that snaps to the level's value; it is
// moved only when it shows another one.
void SensorDPIB::ShowRow(int level, bool selected)
{
    const int value = m_levels->Value(level);
    const DpiSnap snap = DpiLevelsModel::Snap(value);
    QSlider *slider = Sliders[level];
    // A page step is taken only when the snap gives a positive one; otherwise the slider keeps its
    // previous step.
    if (snap.pageStep > 0)
        slider->setPageStep(snap.pageStep);
    // The slider is left alone when it already shows the value or stands on a raw value that snaps
    // to it. Otherwise it is moved with its signals held, so that the move does not run
    // SliderChanged back into the model.
    if (slider->value() != value && DpiLevelsModel::Snap(slider->value()).value != value) {
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
    }
    Spins[level]->setValue(value);
    RestyleButton(level);
    ShowChecked(Boxes[level], LevelGroup, selected);
    // Rows change visibility only once the model has a valid count; before that they keep the
    // form's visibility.
    if (m_levels->CountValid()) {
        // With a count of 3, levels 0, 1 and 2 are shown and 3 to 7 are hidden.
        const bool used = level < m_levels->Count();
        Boxes[level]->setVisible(used);
        ColourButtons[level]->setVisible(used);
        slider->setVisible(used);
        Spins[level]->setVisible(used);
    }
}

void SensorDPIB::ShowCount()
{
    QComboBox *box = ui->ChooseEvent;
    // The item index is the count less one: 4 levels select item 3. It is set only for a valid
    // count whose item exists and is not already current. Signals are held so that the change does
    // not come back as ChangeCount.
    const int index = m_levels->Count() - 1;
    if (m_levels->CountValid() && index < box->count() && box->currentIndex() != index) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
}

// --- Host operations ---------------------------------------------------------------

bool SensorDPIB::BlockCountSignals(bool block)
{
    // Returns the previous blocked state, so that a host can put it back.
    return ui->ChooseEvent->blockSignals(block);
}

void SensorDPIB::ClearCountItems()
{
    // Clearing moves the current index to -1, whose signal would otherwise send a count of 0 to
    // the model. The earlier blocked state is restored afterwards rather than simply unblocked.
    const bool wasBlocked = ui->ChooseEvent->blockSignals(true);
    ui->ChooseEvent->clear();
    ui->ChooseEvent->blockSignals(wasBlocked);
}

void SensorDPIB::InsertCountItem(int index, const QString &text)
{
    // Signals are not held here: an insert that moves the current item reaches
    // on_ChooseEvent_currentIndexChanged unless the host has blocked them with BlockCountSignals.
    ui->ChooseEvent->insertItem(index, text);
}

void SensorDPIB::SetCountIndex(int index)
{
    // Unless blocked, this goes on to ChangeCount(index + 1) just as a user's choice does.
    ui->ChooseEvent->setCurrentIndex(index);
}

void SensorDPIB::BlockSliderSignals(bool block)
{
    // While blocked, slider moves do not reach SliderChanged or the model.
    for (QSlider *slider : Sliders)
        slider->blockSignals(block);
}

void SensorDPIB::SetSliderEnabled(bool enabled)
{
    for (QSlider *slider : Sliders)
        slider->setEnabled(enabled);
}

void SensorDPIB::SetSliderMinimum(int value)
{
    for (QSlider *slider : Sliders)
        slider->setMinimum(value);
}

void SensorDPIB::SetSliderMaximum(int value)
{
    for (QSlider *slider : Sliders)
        slider->setMaximum(value);
}

void SensorDPIB::SetSliderValue(int value, int level)
{
    // The slider is set with its signals live, so unless they are blocked the value goes through
    // SliderChanged to the model's ChangeValue, as a drag does.
    if (ValidLevel(level))
        Sliders[level]->setValue(value);
}

void SensorDPIB::SetSpinValue(int value, int level)
{
    // This goes to the model's SetValue, not to ChangeValue, the path that the user's moves take.
    m_levels->SetValue(level, value);
}

void SensorDPIB::SetLevelText(int level, const QString &text)
{
    // Text that is not a whole number arrives as 0.
    m_levels->SetValue(level, text.toInt());
}

void SensorDPIB::SetLevelColor(int level, const QString &colour)
{
    m_levels->SetColor(level, QColor(colour));
}

// Each Update*Button restyles one row by its place in ColourButtons, from Blue at 0 to LightYellow
// at 7.
void SensorDPIB::UpdateBlueButton()
{
    RestyleButton(0);
}

void SensorDPIB::UpdateBrightRedButton()
{
    RestyleButton(1);
}

void SensorDPIB::UpdateRedButton()
{
    RestyleButton(2);
}

void SensorDPIB::UpdateYellowButton()
{
    RestyleButton(3);
}

void SensorDPIB::UpdateGreenButton()
{
    RestyleButton(4);
}

void SensorDPIB::UpdatePurpleButton()
{
    RestyleButton(5);
}

void SensorDPIB::UpdateLightBlueButton()
{
    RestyleButton(6);
}

void SensorDPIB::UpdateLightYellowButton()
{
    RestyleButton(7);
}

void SensorDPIB::UpdateAllButtons()
{
    for (int level = 0; level < kLevels; ++level)
        RestyleButton(level);
}

void SensorDPIB::ApplyPresetButtonColours()
{
    for (int level = 0; level < kLevels; ++level)
        ColourButtons[level]->setStyleSheet(ButtonStyle(QString::fromLatin1(kPresetColors[level])));
}

void SensorDPIB::CheckLevelButton(int level)
{
    if (ValidLevel(level))
        m_levels->ChooseLevel(level);
}

// Behaves exactly as CheckLevelButton does.
void SensorDPIB::SelectLevel(int level)
{
    CheckLevelButton(level);
}

void SensorDPIB::SetCurrentLevel(int level)
{
    m_levels->SetCurrent(level);
}

void SensorDPIB::SetLevelCount(int count)
{
    m_levels->SetCount(count);
}

// Takes the last level to show, not a count: n = 2 gives a count of 3. An n outside 0 to 7 is
// ignored.
void SensorDPIB::ShowLevels(int n)
{
    if (ValidLevel(n))
        m_levels->SetCount(n + 1);
}

void SensorDPIB::SetLabelText(const QString &text)
{
    ui->label->setText(text);
}

// --- A level's value ---------------------------------------------------------------

// Each of the user's acts goes to the model, which shows itself again on the
// panel (ShowModel) whatever became of it.
void SensorDPIB::SliderChanged(int level, int value)
{
    m_levels->ChangeValue(level, value);
}

// Each slider handler passes its row's level, A to H standing for 0 to 7.
void SensorDPIB::on_horizontalSliderA_valueChanged(int value)
{
    SliderChanged(0, value);
}

void SensorDPIB::on_horizontalSliderB_valueChanged(int value)
{
    SliderChanged(1, value);
}

void SensorDPIB::on_horizontalSliderC_valueChanged(int value)
{
    SliderChanged(2, value);
}

void SensorDPIB::on_horizontalSliderD_valueChanged(int value)
{
    SliderChanged(3, value);
}

void SensorDPIB::on_horizontalSliderE_valueChanged(int value)
{
    SliderChanged(4, value);
}

void SensorDPIB::on_horizontalSliderF_valueChanged(int value)
{
    SliderChanged(5, value);
}

void SensorDPIB::on_horizontalSliderG_valueChanged(int value)
{
    SliderChanged(6, value);
}

void SensorDPIB::on_horizontalSliderH_valueChanged(int value)
{
    SliderChanged(7, value);
}

// --- The current level ---------------------------------------------------------------

void SensorDPIB::LevelToggled(int level, bool checked)
{
    // An unchecked box is ignored. In the exclusive group a box is unchecked when another is
    // checked, and that other box's toggled(true) does the choosing.
    if (checked)
        m_levels->ChooseLevel(level);
}

void SensorDPIB::on_MA_toggled(bool checked)
{
    LevelToggled(0, checked);
}

void SensorDPIB::on_MB_toggled(bool checked)
{
    LevelToggled(1, checked);
}

void SensorDPIB::on_MC_toggled(bool checked)
{
    LevelToggled(2, checked);
}

void SensorDPIB::on_MD_toggled(bool checked)
{
    LevelToggled(3, checked);
}

void SensorDPIB::on_ME_toggled(bool checked)
{
    LevelToggled(4, checked);
}

void SensorDPIB::on_MF_toggled(bool checked)
{
    LevelToggled(5, checked);
}

void SensorDPIB::on_MG_toggled(bool checked)
{
    LevelToggled(6, checked);
}

void SensorDPIB::on_MH_toggled(bool checked)
{
    LevelToggled(7, checked);
}

// --- Colours ---------------------------------------------------------------------------

void SensorDPIB::ColourButtonClicked(int level)
{
    // The level is remembered here, because the single dialog reports only the colour.
    ColorTarget = level;
    ColorDialog->show();
}

// The colour goes to the level whose button opened the dialog.
void SensorDPIB::SetColor(const QColor &color)
{
    // A colour chosen while ColorTarget is outside 0 to 7 is dropped.
    if (ValidLevel(ColorTarget))
        m_levels->ChangeColor(ColorTarget, color);
}

void SensorDPIB::on_BlueButtonA_clicked()
{
    ColourButtonClicked(0);
}

void SensorDPIB::on_BrightRedButtonA_clicked()
{
    ColourButtonClicked(1);
}

void SensorDPIB::on_RedButtonA_clicked()
{
    ColourButtonClicked(2);
}

void SensorDPIB::on_YellowButtonA_clicked()
{
    ColourButtonClicked(3);
}

void SensorDPIB::on_GreenButtonA_clicked()
{
    ColourButtonClicked(4);
}

void SensorDPIB::on_PurpleButtonA_clicked()
{
    ColourButtonClicked(5);
}

void SensorDPIB::on_LightBlueButtonA_clicked()
{
    ColourButtonClicked(6);
}

void SensorDPIB::on_LightYellowButtonA_clicked()
{
    ColourButtonClicked(7);
}

// --- The level count -----------------------------------------------------------------

// Item i means i + 1 levels; an emptied box (-1) names no count.
void SensorDPIB::on_ChooseEvent_currentIndexChanged(int index)
{
    m_levels->ChangeCount(index + 1);
}
