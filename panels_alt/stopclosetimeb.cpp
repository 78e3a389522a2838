/*
 * Shows and writes the stop-close time. Each slider position stands for one SleepTime item, and
 * the number box shows that item's time in seconds or minutes, with a unit taken from the host's
 * item texts. A slider change writes the item's code while writes are allowed and
 * g_LightRefreshing is clear. SetCurrentIndex moves the slider without writing.
 */
#include "stopclosetimeb.h"

#include "ui_stopclosetimeb.h"

#include "globals.h"
#include "paneltheme.h"
#include "sleeptime.h"
#include "sliderpress.h"
#include "writers.h"

#include <QSignalBlocker>

namespace {

// Codes are tenths of a minute: below one minute the time shows in seconds.
constexpr int kCodesPerMinute = 60 / SleepTime::kUnitSeconds;

constexpr int kSecondsItem = 0;
constexpr int kMinutesItem = 5;

// Positions start at 1: position p is item p - 1.
int CodeOfPosition(int position)
{
    return SleepTime::CodeOfItem(position - 1);
}

bool ShowsSeconds(int position)
{
    const int code = CodeOfPosition(position);
    return code != 0 && code < kCodesPerMinute;
}

}  // namespace

StopCloseTimeB::StopCloseTimeB(QWidget *parent) : QFrame(parent), ui(new Ui::StopCloseTimeB)
{
    ui->setupUi(this);
    m_pictureDir = PanelTheme::PictureDir("Sensor");
    ui->spinBoxA->setStyleSheet(PanelTheme::FramedSpinStyleSheet());
    ui->StopClose->setStyleSheet(PanelTheme::SliderStyleSheet(m_pictureDir));
    // The number box shows the slider's time from the start (10 for 10 s, not
    // the form's 1).
    ShowTime(ui->StopClose->value());
    PanelTheme::DropFrameLine(this);
}

StopCloseTimeB::~StopCloseTimeB()
{
    delete ui;
}

// A nonzero code below one minute shows as seconds; any other code shows as whole minutes with the
// remainder dropped. With ten codes a minute, code 25 shows 2 and code 0 shows 0 minutes.
int StopCloseTimeB::TimeForPosition(int position)
{
    const int code = CodeOfPosition(position);
    return ShowsSeconds(position) ? SleepTime::SecondsOfCode(code) : code / kCodesPerMinute;
}

void StopCloseTimeB::ShowTime(int position)
{
    ui->spinBoxA->setValue(TimeForPosition(position));
    ui->spinBoxA->setSuffix(ShowsSeconds(position) ? secondsUnit : minutesUnit);
}

void StopCloseTimeB::SetCurrentIndex(int index)
{
    if (index < 0 || index >= SleepTime::kItemCount)
        return;
    // The block keeps the host's choice from being written, so the number box has to be updated
    // here by hand.
    const QSignalBlocker blocker(ui->StopClose);
    ui->StopClose->setValue(index + 1);
    ShowTime(index + 1);
}

void StopCloseTimeB::SetItemText(int index, const QString &text)
{
    // Only items 0 and 5 carry units: the item's number is cut from the text, the rest becomes the
    // suffix, and the current time is shown again with it.
    if (index == kSecondsItem)
        secondsUnit = QString(text).remove(QStringLiteral("10"));
    else if (index == kMinutesItem)
        minutesUnit = QString(text).remove(QStringLiteral("15"));
    else
        return;
    ShowTime(ui->StopClose->value());
}

void StopCloseTimeB::on_StopClose_sliderMoved(int position)
{
    ShowTime(position);
}

void StopCloseTimeB::on_StopClose_valueChanged(int value)
{
    ShowTime(value);
    if (g_WritesAllowed && !g_LightRefreshing)
        SliderPress::Follow(ui->StopClose, WriteStopCloseTime(CodeOfPosition(value)));
}
