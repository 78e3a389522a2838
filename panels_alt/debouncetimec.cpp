/*
 * A debounce-time panel stepped by two picture buttons. Each click moves the spin box by one
 * within 1 to 20 and writes the new value at once; a write the mouse refuses puts its stored time
 * back. SetValue and SetSuffix only set the spin box.
 */
#include "debouncetimec.h"

#include "ui_debouncetimec.h"

#include "devicestate.h"
#include "globals.h"
#include "paneltheme.h"
#include "writers.h"

namespace {

// The buttons stop at these values exactly: a click at 20 or at 1 changes nothing and writes
// nothing.
constexpr int kMaxMs = 20;
constexpr int kOneMs = 1;

// The "#name" selector limits the sheet to the one button named, with its picture centred,
// unrepeated and unframed.
QString StepButtonSheet(const QString &name, const QString &picture)
{
    return "#" + name + "{background-image: url(" + picture
        + ");border:0px;background-position:center;background-repeat:no-repeat;}";
}

}  // namespace

DebouncetimeC::DebouncetimeC(QWidget *parent) : QFrame(parent), ui(new Ui::DebouncetimeC)
{
    ui->setupUi(this);
    m_pictureDir = PanelTheme::PictureDir("Sensor");
    ui->spinBoxA->setStyleSheet(PanelTheme::FramedSpinStyleSheet());
    ui->AddLevelA->setStyleSheet(StepButtonSheet("AddLevelA", m_pictureDir + "Add.png"));
    ui->ReduceLevelA->setStyleSheet(StepButtonSheet("ReduceLevelA", m_pictureDir + "Reduce.png"));
    PanelTheme::DropFrameLine(this);
}

DebouncetimeC::~DebouncetimeC()
{
    delete ui;
}

void DebouncetimeC::SetValue(int v)
{
    ui->spinBoxA->setValue(v);
}

void DebouncetimeC::SetSuffix(const QString &unit)
{
    ui->spinBoxA->setSuffix(unit);
}

// A time the mouse did not take has told the user why; the panel shows the
// mouse's time again.
void DebouncetimeC::WriteShown()
{
    if (g_WritesAllowed && WriteFailed(WriteDebounceTime(ui->spinBoxA->value())))
        SetValue(ReadImage().DebounceTime);
}

void DebouncetimeC::on_AddLevelA_clicked()
{
    if (ui->spinBoxA->value() == kMaxMs)
        return;
    // The spin box changes first, so that WriteShown sends the new value.
    ui->spinBoxA->setValue(ui->spinBoxA->value() + 1);
    WriteShown();
}

void DebouncetimeC::on_ReduceLevelA_clicked()
{
    if (ui->spinBoxA->value() == kOneMs)
        return;
    ui->spinBoxA->setValue(ui->spinBoxA->value() - 1);
    WriteShown();
}
