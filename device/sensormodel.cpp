#include "sensormodel.h"

#include "devicestate.h"
#include "sensordescription.h"

namespace {
SensorModelState &Model()
{
    return DeviceState::SensorModel();
}
}  // namespace

QString &g_SensorName = Model().name;
QStringList &g_SensorDefineNames = Model().defineNames;
QList<int> &g_SensorDefineValues = Model().defineValues;
int &g_DpiRangeMode = Model().rangeMode;
int &g_DpiRangeCount = Model().rangeCount;
QList<int> &g_DpiRangeMinList = Model().rangeMinList;
QList<int> &g_DpiRangeMaxList = Model().rangeMaxList;
QString &g_DpiRange1Min = Model().rangeTexts[0], &g_DpiRange1Max = Model().rangeTexts[1],
        &g_DpiRange1Step = Model().rangeTexts[2];
QString &g_DpiRange2Min = Model().rangeTexts[3], &g_DpiRange2Max = Model().rangeTexts[4],
        &g_DpiRange2Step = Model().rangeTexts[5];
QString &g_DpiRange3Min = Model().rangeTexts[6], &g_DpiRange3Max = Model().rangeTexts[7],
        &g_DpiRange3Step = Model().rangeTexts[8];
QString &g_DpiRange4Min = Model().rangeTexts[9], &g_DpiRange4Max = Model().rangeTexts[10],
        &g_DpiRange4Step = Model().rangeTexts[11];

namespace {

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
