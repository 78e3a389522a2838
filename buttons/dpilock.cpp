// DPI lock: a row locks the DPI at one of twelve values; the mouse takes the
// sensor's code of the value (entry {10, code, 0}).

#include "buttoninterface.h"

#include "ui_buttoninterface.h"

#include "dpilockcoding.h"
#include "writers.h"

// Scans FunctionTable linearly for a DpiLock entry holding this value. It returns the first match
// in iteration order, or nullptr when none matches or the key is not a QToolButton.
QToolButton *Buttoninterface::DpiLockButtonOf(int value) const
{
    for (auto each = FunctionTable.constBegin(); each != FunctionTable.constEnd(); ++each) {
        if (each.value().kind() == Function::Kind::DpiLock && each.value().DpiValue() == value)
            return qobject_cast<QToolButton *>(each.key());
    }
    return nullptr;
}

int Buttoninterface::DpiValueToCode(int value) const
{
    // The defined names and values are converted from vectors to lists on every call, so each
    // conversion works on the tables as they stand at that moment.
    return DpiLockCodeOf(value, SensorName, QList<QString>::fromVector(DefineNames),
                         QList<int>::fromVector(DefineValues));
}

int Buttoninterface::DpiCodeToValue(int code) const
{
    // The inverse of DpiValueToCode, using the same sensor name and tables.
    return DpiLockValueOf(code, SensorName, QList<QString>::fromVector(DefineNames),
                          QList<int>::fromVector(DefineValues));
}

// These twelve slots follow the order of the lock buttons in FunctionLists::BuildFunctionTable,
// where VolumeUp_11 gets 100 and VolumeUp_21 gets 1200. Each one only forwards its button and
// checked state.
void Buttoninterface::on_VolumeUp_11_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_11, checked); }
void Buttoninterface::on_VolumeUp_12_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_12, checked); }
void Buttoninterface::on_VolumeUp_13_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_13, checked); }
void Buttoninterface::on_VolumeUp_16_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_16, checked); }
void Buttoninterface::on_VolumeUp_15_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_15, checked); }
void Buttoninterface::on_VolumeUp_19_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_19, checked); }
void Buttoninterface::on_VolumeUp_20_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_20, checked); }
void Buttoninterface::on_VolumeUp_22_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_22, checked); }
void Buttoninterface::on_VolumeUp_18_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_18, checked); }
void Buttoninterface::on_VolumeUp_24_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_24, checked); }
void Buttoninterface::on_VolumeUp_23_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_23, checked); }
void Buttoninterface::on_VolumeUp_21_clicked(bool checked) { ChooseFunctionOf(ui->VolumeUp_21, checked); }
