/*
 * Converts between a DPI-lock value and the code the mouse takes. Define names and their values
 * are read as parallel lists, where name i has value i. Without any define for the sensor, both
 * directions use the plain 50-DPI coding.
 */
#include "dpilockcoding.h"

namespace {

// Sensors without definitions code a value as value / 50 - 1.
constexpr int kPlainStep = 50;

// What every definition of the sensor contains: "SENSOR_<sensor>_DPI".
QString SensorPrefix(const QString &sensor)
{
    return QStringLiteral("SENSOR_") + sensor + QStringLiteral("_DPI");
}

bool HasDefinitions(const QString &prefix, const QStringList &names)
{
    for (const QString &name : names) {
        // The prefix may appear anywhere in a name.
        if (name.contains(prefix))
            return true;
    }
    return false;
}

}  // namespace

int DpiLockCodeOf(int value, const QString &sensor, const QStringList &names, const QList<int> &values)
{
    const QString prefix = SensorPrefix(sensor);
    if (!HasDefinitions(prefix, names))
        return value / kPlainStep - 1;
    const QString exact = prefix + QLatin1Char('_') + QString::number(value);
    const int index = names.indexOf(exact);
    if (index >= 0 && index < values.size())
        return values.at(index);
    // The sensor has defines but none for this value, so 400 gives 8.
    return value / kPlainStep;
}

int DpiLockValueOf(int code, const QString &sensor, const QStringList &names, const QList<int> &values)
{
    const QString prefix = SensorPrefix(sensor);
    if (!HasDefinitions(prefix, names))
        return (code + 1) * kPlainStep;
    // The first define whose value equals the code wins.
    for (int i = 0; i < names.size() && i < values.size(); ++i) {
        const int at = names.at(i).indexOf(prefix);
        if (at < 0 || values.at(i) != code)
            continue;
        // The value follows the prefix and one separator: "..._DPI_400" gives 400.
        return names.at(i).mid(at + prefix.size() + 1).toInt();
    }
    return 0;
}
