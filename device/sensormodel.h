#pragma once
// The current model's sensor description: its sensor name, the numeric
// defines and support lists of driver_sensor.h and the DPI ranges of the
// model's DPIRange key. Widget-free so the DPI coding, the pages, the import
// check and tests can use it.
//
// The description is the device state's (devicestate.h): it reads it when a
// device is opened, whenever the device record names another model, and the
// model's keys again with every whole image. Everyone else reads it there,
// under the names g_SensorName, g_SensorDefine* and g_DpiRange*.

#include "devicestate.h"
#include "sensordescription.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

constexpr int kMaxDpiRanges = 4;

// One DPIRange list taken apart: min, max and step of one to four ranges,
// followed by the range mode in hexadecimal ("50,10000,50,10100,26000,100,0x22").
struct DpiRangeTable {
    int Mode = 0;             // last field read as hexadecimal; 0 when absent or no number
    int Count = 0;            // (fields - 1) / 3, whatever the field count
    bool Valid = false;       // Count is 1..4 and the list has exactly 3 * Count + 1 fields
    QStringList Texts;        // fields 0 .. 3 * Count - 1 as written (only when Valid)
    QList<int> MinList;       // range minima (only when Valid)
    QList<int> MaxList;       // range maxima (only when Valid)
    QString DpiMin;           // field 0 (only when Valid)
    QString DpiMax;           // the last range's maximum (only when Valid)
};

// Pure parser of a DPIRange field list as ConfigIni::ValueList returns it.
DpiRangeTable ParseDpiRange(const QStringList &fields);

// Sets the ranges of a description from a parsed list: the mode and the count
// always, both lists emptied, and for a valid table the lists and the first
// 3 * Count range texts (the other texts keep their values).
void ApplyDpiRangeTo(const DpiRangeTable &table, SensorModelState &model);
// The same on the device state's description.
void ApplyDpiRange(const DpiRangeTable &table);

// The keys of a model's Config.ini group that describe its sensor.
struct ModelSensorKeys {
    QString name;          // Sensor
    DpiRangeTable ranges;  // DPIRange
    void ApplyTo(SensorModelState &model) const;
};
ModelSensorKeys ReadModelSensorKeys(const QString &group);
// The support lists and the DPI defines of a read sensor description file
// take the place of the description's.
void ApplySensorFile(const SensorDescription &file, SensorModelState &model);
// The description of the model of Config.ini group `group` with the installed
// sensor description file, as the device state reads it for such a device.
SensorModelState ReadSensorModelOf(const QString &group);

// The twelve range texts in order (range 1 min, max, step, range 2 min, ...).
QStringList DpiRangeTexts();

// True when the description's range list was valid (DpiRangeTable::Valid).
bool HasUsableDpiRanges(const SensorModelState &model);

// The lowest and the highest DPI of the model's ranges as written (the first
// range's minimum, the last range's maximum); none when the model has no
// usable range list.
struct DpiSpan {
    QString min;
    QString max;
};
std::optional<DpiSpan> DpiSpanOf(const SensorModelState &model);

// One DPI range of the model.
struct DpiRange {
    int min = 0;
    int max = 0;
    int step = 0;  // 0 when its text is 0 or no number
};

// The model's ranges, read from the range texts at every call; empty when the
// range count is not 1 to 4.
QList<DpiRange> CurrentDpiRanges();
QList<DpiRange> DpiRangesOf(const SensorModelState &model);
// The ranges of a parsed list; empty when it is not valid.
QList<DpiRange> DpiRangesOf(const DpiRangeTable &table);

// Where a DPI value lands on the model's grid, and the page step a slider
// showing it takes.
struct DpiSnap {
    int value = 0;
    int pageStep = 0;  // 0: the slider keeps its page step
};

// The first of these that holds decides: within a range the value goes down
// to a multiple of the range's step (counted from zero), page step that step;
// in the gap before a range it becomes that range's minimum, page step that
// range's step. Below the first range, above the last or without ranges the
// value stays. A range whose step is not a positive number never divides: a
// value within it stays, and no page step comes from it.
DpiSnap SnapDpi(int value);
// The same on the given ranges.
DpiSnap SnapDpiTo(const QList<DpiRange> &ranges, int value);
