/*
 * Builds and queries the current model's sensor description. Config.ini's Sensor and DPIRange keys
 * are parsed into a DpiRangeTable and copied into a SensorModelState, together with the support
 * lists and defines of the installed sensor description file. The result goes either into a state
 * the caller keeps or into the device state's description. The query functions (DpiRangesOf,
 * DpiSpanOf, SnapDpiTo) read the stored range texts again at each call, so they see whatever the
 * last apply left there.
 */
#include "sensormodel.h"

#include "configini.h"
#include "devicestate.h"
#include "sensordescription.h"

namespace {

// The "0x" or "0X" prefix is optional; text that is no hex number gives 0, so "0x22" gives 34 and
// "zz" gives 0.
int ReadHex(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))
        digits = digits.mid(2);
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok ? value : 0;
}

// Without a success flag, text that is no number gives 0: " 50 " gives 50, "abc" gives 0.
int ReadDecimal(const QString &text)
{
    return text.trimmed().toInt();
}

}  // namespace

DpiRangeTable ParseDpiRange(const QStringList &fields)
{
    DpiRangeTable table;
    if (fields.isEmpty())
        return table;
    // The mode is read before validation, so even an invalid table carries it.
    table.Mode = ReadHex(fields.last());
    // Integer division: 7 fields give 2, and 8 fields also give 2, which the field-count test
    // below then rejects.
    table.Count = (fields.size() - 1) / 3;
    // "50,10000,50,10100,26000,100,0x22" has 7 fields, Count 2, and 3 * 2 + 1 = 7, so it is valid;
    // 16 fields give Count 5, which is above the limit.
    table.Valid = table.Count >= 1 && table.Count <= kMaxDpiRanges && fields.size() == 3 * table.Count + 1;
    if (!table.Valid)
        return table;
    for (int i = 0; i < 3 * table.Count; ++i)
        table.Texts << fields.at(i).trimmed();
    for (int range = 0; range < table.Count; ++range) {
        // Only minima and maxima go into the lists; the steps stay in Texts and are read by
        // DpiRangesOf.
        table.MinList << ReadDecimal(table.Texts.at(3 * range));
        table.MaxList << ReadDecimal(table.Texts.at(3 * range + 1));
    }
    table.DpiMin = table.Texts.first();
    // 3 * Count - 2 is the last range's maximum: with Count 2 it is index 4, "26000".
    table.DpiMax = table.Texts.at(3 * table.Count - 2);
    return table;
}

void ApplyDpiRangeTo(const DpiRangeTable &table, SensorModelState &model)
{
    model.rangeMode = table.Mode;
    model.rangeCount = table.Count;
    model.rangeMinList = table.MinList;
    model.rangeMaxList = table.MaxList;
    // An invalid table has no texts, so no slot is overwritten; the loop never writes past 3 *
    // kMaxDpiRanges slots.
    for (int i = 0; i < table.Texts.size() && i < 3 * kMaxDpiRanges; ++i)
        model.rangeTexts[i] = table.Texts.at(i);
}

void ApplyDpiRange(const DpiRangeTable &table)
{
    DeviceState::Instance()->ChangeSensorModel([&table](SensorModelState &model) { ApplyDpiRangeTo(table, model); });
}

void ModelSensorKeys::ApplyTo(SensorModelState &model) const
{
    model.name = name;
    ApplyDpiRangeTo(ranges, model);
}

ModelSensorKeys ReadModelSensorKeys(const QString &group)
{
    ConfigIni *config = ConfigIni::GetInstance();
    ModelSensorKeys keys;
    keys.name = config->Value(group, QStringLiteral("Sensor"));
    keys.ranges = ParseDpiRange(config->ValueList(group, QStringLiteral("DPIRange")));
    return keys;
}

void ApplySensorFile(const SensorDescription &file, SensorModelState &model)
{
    model.support = file.Support;
    model.defineNames = file.DefineNames;
    model.defineValues = file.DefineValues;
}

SensorModelState ReadSensorModelOf(const QString &group)
{
    SensorModelState model;
    // Keys first, then the file; they set different fields (name and ranges against support and
    // defines), so the order does not matter for the result.
    ReadModelSensorKeys(group).ApplyTo(model);
    ApplySensorFile(ReadInstalledSensorDescription(), model);
    return model;
}

QStringList DpiRangeTexts()
{
    const SensorModelState model = DeviceState::Instance()->SensorModel();
    // Copies every slot, including texts beyond the current range count.
    return QStringList(std::begin(model.rangeTexts), std::end(model.rangeTexts));
}

bool HasUsableDpiRanges(const SensorModelState &model)
{
    const int count = model.rangeCount;
    // After an invalid table is applied, both lists are empty, so this is false.
    return count >= 1 && count <= kMaxDpiRanges && model.rangeMinList.size() == count
           && model.rangeMaxList.size() == count;
}

std::optional<DpiSpan> DpiSpanOf(const SensorModelState &model)
{
    if (!HasUsableDpiRanges(model))
        return std::nullopt;
    return DpiSpan{model.rangeTexts[0], model.rangeTexts[3 * model.rangeCount - 2]};
}

QList<DpiRange> CurrentDpiRanges()
{
    return DpiRangesOf(DeviceState::Instance()->SensorModel());
}

QList<DpiRange> DpiRangesOf(const SensorModelState &model)
{
    QList<DpiRange> ranges;
    const int count = model.rangeCount;
    if (count < 1 || count > kMaxDpiRanges)
        return ranges;
    for (int k = 0; k < count; ++k) {
        // A text that is no number reads as 0 here, so a step of "abc" becomes 0.
        const QString *texts = &model.rangeTexts[3 * k];
        ranges.append({texts[0].toInt(), texts[1].toInt(), texts[2].toInt()});
    }
    return ranges;
}

QList<DpiRange> DpiRangesOf(const DpiRangeTable &table)
{
    QList<DpiRange> ranges;
    if (!table.Valid)
        return ranges;
    for (int k = 0; k < table.Count; ++k) {
        const QStringList &texts = table.Texts;
        ranges.append({texts.at(3 * k).toInt(), texts.at(3 * k + 1).toInt(), texts.at(3 * k + 2).toInt()});
    }
    return ranges;
}

DpiSnap SnapDpi(int value)
{
    return SnapDpiTo(CurrentDpiRanges(), value);
}

DpiSnap SnapDpiTo(const QList<DpiRange> &ranges, int value)
{
    for (int k = 0; k < ranges.size(); ++k) {
        const DpiRange &range = ranges.at(k);
        // With ranges (50,10000,50) and (10100,26000,100): 1234 gives 1200 with page step 50;
        // 10050 falls in the gap and gives 10100 with page step 100; 30000 stays, with page step
        // 0.
        if (value >= range.min && value <= range.max) {
            if (range.step <= 0)
                return {value, 0};
            // The step counts from zero, not from range.min: 10150 in the second range gives
            // 10100.
            return {value - value % range.step, range.step};
        }
        if (k + 1 < ranges.size() && value > range.max && value < ranges.at(k + 1).min) {
            const DpiRange &upper = ranges.at(k + 1);
            return {upper.min, upper.step > 0 ? upper.step : 0};
        }
    }
    return {value, 0};
}
