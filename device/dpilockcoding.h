#pragma once
// DPI-lock codes. A button can lock the DPI at one of twelve values, 100 to
// 1200 in steps of 100; the mouse takes the sensor's code of the value, not
// the value. A sensor with "SENSOR_<sensor>_DPI_<value>" defines in
// driver_sensor.h codes a value by its define; a sensor without any uses
// value / 50 - 1.

#include <QList>
#include <QString>
#include <QStringList>

constexpr int kDpiLockValueCount = 12;
constexpr int kDpiLockValueStep = 100;

// The value of lock i (0..11): 100, 200, ... 1200.
constexpr int DpiLockValue(int index)
{
    return (index + 1) * kDpiLockValueStep;
}

// The code of `value`: its define's value; value / 50 - 1 without defines for
// the sensor; value / 50 when the sensor has defines but none for `value`.
int DpiLockCodeOf(int value, const QString &sensor, const QStringList &names, const QList<int> &values);

// The value of `code`: the DPI of the first define of the sensor with that
// value, 0 when there is none; (code + 1) * 50 without defines for the sensor.
int DpiLockValueOf(int code, const QString &sensor, const QStringList &names, const QList<int> &values);
