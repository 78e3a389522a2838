#include "sensormodel.h"

#include "devicestate.h"
#include "sensordescription.h"

namespace {
SensorModelState &Model()
{
    return DeviceState::SensorModel();
}

QString *const kRangeTexts[3 * kMaxDpiRanges] = {
    &Model().rangeTexts[0], &Model().rangeTexts[1], &Model().rangeTexts[2],
    &Model().rangeTexts[3], &Model().rangeTexts[4], &Model().rangeTexts[5],
    &Model().rangeTexts[6], &Model().rangeTexts[7], &Model().rangeTexts[8],
    &Model().rangeTexts[9], &Model().rangeTexts[10], &Model().rangeTexts[11],
};

int ReadHex(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))
        digits = digits.mid(2);
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok ? value : 0;
}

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
    table.Mode = ReadHex(fields.last());
    table.Count = (fields.size() - 1) / 3;
    table.Valid = table.Count >= 1 && table.Count <= kMaxDpiRanges && fields.size() == 3 * table.Count + 1;
    if (!table.Valid)
        return table;
    for (int i = 0; i < 3 * table.Count; ++i)
        table.Texts << fields.at(i).trimmed();
    for (int range = 0; range < table.Count; ++range) {
        table.MinList << ReadDecimal(table.Texts.at(3 * range));
        table.MaxList << ReadDecimal(table.Texts.at(3 * range + 1));
    }
    table.DpiMin = table.Texts.first();
    table.DpiMax = table.Texts.at(3 * table.Count - 2);
    return table;
}

void ApplyDpiRange(const DpiRangeTable &table)
{
    g_DpiRangeMode = table.Mode;
    g_DpiRangeCount = table.Count;
    g_DpiRangeMinList = table.MinList;
    g_DpiRangeMaxList = table.MaxList;
    for (int i = 0; i < table.Texts.size(); ++i)
        *kRangeTexts[i] = table.Texts.at(i);
}

void AppendSensorDefines(const SensorDescription &description)
{
    g_SensorDefineNames += description.DefineNames;
    g_SensorDefineValues += description.DefineValues;
}

QStringList DpiRangeTexts()
{
    QStringList texts;
    for (const QString *text : kRangeTexts)
        texts << *text;
    return texts;
}

QList<DpiRange> CurrentDpiRanges()
{
    QList<DpiRange> ranges;
    const int count = g_DpiRangeCount;
    if (count < 1 || count > kMaxDpiRanges)
        return ranges;
    const QStringList texts = DpiRangeTexts();
    for (int k = 0; k < count; ++k)
        ranges.append({texts.value(3 * k).toInt(), texts.value(3 * k + 1).toInt(), texts.value(3 * k + 2).toInt()});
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
        if (value >= range.min && value <= range.max) {
            if (range.step <= 0)
                return {value, 0};
            return {value - value % range.step, range.step};
        }
        if (k + 1 < ranges.size() && value > range.max && value < ranges.at(k + 1).min) {
            const DpiRange &upper = ranges.at(k + 1);
            return {upper.min, upper.step > 0 ? upper.step : 0};
        }
    }
    return {value, 0};
}
