/*
 * Implements DpiLevelsModel, which holds eight levels' values and colours, the count, the current
 * level and a flag saying whether a level is shown selected. The Show and Set methods store what
 * they are given without writing. The user's changes write through the write path only while
 * Sends() allows it, keep the new state only when Taken() accepts the result, and report through
 * Told(). The step methods walk the sensor's ranges, which CurrentDpiRanges() reads anew at each
 * call.
 */
#include "dpilevelsmodel.h"

#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "sensorcoding.h"

#include <QStringList>
#include <utility>

namespace {

int ColorPart(const QStringList &items, int index)
{
    // Text that is not a number gives 0, and numbers are clamped to 0-255, so " 300" gives 255.
    // The caller keeps `index` within the list.
    return qBound(0, items.at(index).trimmed().toInt(), 255);
}

}  // namespace

DpiLevelsModel::DpiLevelsModel(const std::array<int, kLevels> &values, const std::array<QColor, kLevels> &colors,
                               QObject *parent)
    : QObject(parent), m_values(values), m_colors(colors)
{
}

bool DpiLevelsModel::Valid(int level)
{
    return level >= 0 && level < kLevels;
}

bool DpiLevelsModel::Taken(WriteResult result)
{
    // NotYetRead counts as taken because the mouse holds the change for its read.
    return result == WriteResult::Done || result == WriteResult::NotYetRead;
}

bool DpiLevelsModel::Sends()
{
    return g_WritesAllowed.load() != 0 && g_SensorRefreshing.load() == 0;
}

WriteResult DpiLevelsModel::Told(WriteResult result)
{
    emit Changed();
    return result;
}

int DpiLevelsModel::Value(int level) const
{
    return Valid(level) ? m_values[level] : 0;
}

QColor DpiLevelsModel::Color(int level) const
{
    return Valid(level) ? m_colors[level] : QColor();
}

int DpiLevelsModel::Selected() const
{
    // Gives -1 until something selects a level, and also while the stored current level lies
    // outside 0-7.
    return m_selected && Valid(m_current) ? m_current : -1;
}

bool DpiLevelsModel::CountValid() const
{
    return m_count >= 1 && m_count <= kLevels;
}

// ---- the grid -------------------------------------------------------------------------

DpiSnap DpiLevelsModel::Snap(int value)
{
    return SnapDpi(value);
}

int DpiLevelsModel::StepUp(int value)
{
    return StepUpOn(CurrentDpiRanges(), value);
}

int DpiLevelsModel::StepDown(int value)
{
    return StepDownOn(CurrentDpiRanges(), value);
}

int DpiLevelsModel::StepUpOn(const QList<DpiRange> &ranges, int value)
{
    // The first range that matches wins. With ranges 50-1000 step 50 and 1200-26000 step 100, 500
    // gives 550, and 1000 or 1100 give 1200. In the last range the maximum itself still steps.
    for (int k = 0; k < ranges.size(); ++k) {
        const DpiRange &range = ranges.at(k);
        if (k + 1 == ranges.size())
            return value >= range.min && value <= range.max ? value + range.step : value;
        if (value >= range.min && value < range.max)
            return value + range.step;
        if (value >= range.max && value < ranges.at(k + 1).min)
            return ranges.at(k + 1).min;
    }
    return value;
}

int DpiLevelsModel::StepDownOn(const QList<DpiRange> &ranges, int value)
{
    for (int k = 0; k < ranges.size(); ++k) {
        const DpiRange &range = ranges.at(k);
        // With the same ranges, 600 gives 550 and 1100 gives 1000. A value below the first range,
        // or above the last, stays as it is.
        if (value >= range.min && value <= range.max)
            return value - range.step;
        // Between two ranges the next lower grid value is the lower range's maximum.
        if (k + 1 < ranges.size() && value > range.max && value < ranges.at(k + 1).min)
            return range.max;
    }
    return value;
}

// ---- shown as they are ---------------------------------------------------------------

void DpiLevelsModel::ShowImage(const FlashDataMap &image, int levels)
{
    // Caps the loop at kLevels so the image's level records are never indexed past eight. The
    // count and the current level are copied unchecked.
    for (int level = 0; level < qMin(levels, int(kLevels)); ++level) {
        const DpiLevelRecord &record = image.DpiLevels[level];
        m_values[level] = DecodeLevelDpi(record);
        m_colors[level] = QColor(record.Red, record.Green, record.Blue);
    }
    m_count = image.DpiLevelCount;
    m_current = image.DpiLevel;
    m_selected = true;
    emit Changed();
}

void DpiLevelsModel::ShowDefaults(const QString &group)
{
    LoadDefaultLevels(group);
    // Runs after LoadDefaultLevels, so level 0's reset value replaces any DPIGrade value. Changed
    // is emitted twice: once in LoadDefaultLevels and once here.
    m_count = kResetLevelCount;
    m_current = 0;
    m_selected = true;
    m_values[0] = ResetValue();
    emit Changed();
}

void DpiLevelsModel::LoadDefaultLevels(const QString &group)
{
    const Defaults defaults = DefaultsOf(group);
    for (int level = 0; level < kLevels; ++level) {
        if (defaults.colors[level])
            m_colors[level] = *defaults.colors[level];
    }
    if (defaults.values)
        m_values = *defaults.values;
    emit Changed();
}

DpiLevelsModel::Defaults DpiLevelsModel::DefaultsOf(const QString &group)
{
    Defaults defaults;
    ConfigIni *config = ConfigIni::GetInstance();
    const QStringList colors = config->ValueList(group, QStringLiteral("DPIColor"));
    // Colours are taken only from complete triples. Seven numbers give two colours: the seventh
    // starts a triple that is never finished.
    for (int off = 0; off + 2 < colors.size() && off / 3 < kLevels; off += 3)
        defaults.colors[off / 3] = QColor(ColorPart(colors, off), ColorPart(colors, off + 1), ColorPart(colors, off + 2));
    const QStringList grades = config->ValueList(group, QStringLiteral("DPIGrade"));
    // Values come only when at least eight grades are listed; any grades beyond eight are ignored.
    if (grades.size() >= kLevels) {
        std::array<int, kLevels> values{};
        for (int level = 0; level < kLevels; ++level)
            values[level] = grades.at(level).trimmed().toInt();
        defaults.values = values;
    }
    return defaults;
}

int DpiLevelsModel::ResetValue()
{
    return Snap(kResetDpi).value;
}

void DpiLevelsModel::SetValue(int level, int value)
{
    if (!Valid(level))
        return;
    m_values[level] = value;
    emit Changed();
}

void DpiLevelsModel::SetColor(int level, const QColor &color)
{
    if (!Valid(level))
        return;
    m_colors[level] = color;
    emit Changed();
}

void DpiLevelsModel::SetCount(int count)
{
    m_count = count;
    emit Changed();
}

void DpiLevelsModel::SetCurrent(int level)
{
    m_current = level;
    emit Changed();
}

// ---- the user's changes ---------------------------------------------------------------

WriteResult DpiLevelsModel::ChooseLevel(int level)
{
    if (!Valid(level))
        return WriteResult::Refused;
    if (level == Selected())
        return Told(WriteResult::Done);
    // While Sends() is false the choice is kept locally as Done.
    const WriteResult result = Sends() ? WriteDpiLevel(level) : WriteResult::Done;
    if (Taken(result)) {
        m_current = level;
        m_selected = true;
    }
    return Told(result);
}

WriteResult DpiLevelsModel::ChangeValue(int level, int value)
{
    if (!Valid(level))
        return Told(WriteResult::Refused);
    const int snapped = Snap(value).value;
    // Also withholds the write while settings are being applied, but the snapped value is still
    // stored locally.
    const bool send = Sends() && g_ApplyingSettings.load() == 0;
    const WriteResult result = send ? SendLevelDpi(level, snapped) : WriteResult::Done;
    if (Taken(result))
        m_values[level] = snapped;
    return Told(result);
}

WriteResult DpiLevelsModel::ChangeSelectedValue(int value)
{
    return ChangeValue(Selected(), value);
}

WriteResult DpiLevelsModel::ChangeColor(int level, const QColor &color)
{
    if (!Valid(level))
        return Told(WriteResult::Refused);
    const WriteResult result =
        Sends() ? WriteDpiLevelColor(level, color.red(), color.green(), color.blue()) : WriteResult::Done;
    if (Taken(result))
        m_colors[level] = color;
    return Told(result);
}

WriteResult DpiLevelsModel::ChangeCount(int count)
{
    // Unlike the other changes, this is refused outright during a sensor refresh, even when writes
    // are not allowed.
    if (g_SensorRefreshing.load() != 0 || count < 1 || count > kLevels)
        return Told(WriteResult::Refused);
    // Passes the current level from before the change, so the write can code the exchange that
    // TakeCount performs.
    const WriteResult result = Sends() ? WriteDpiLevelCountChange(count, m_current) : WriteResult::Done;
    if (Taken(result))
        TakeCount(count);
    return Told(result);
}

// A current level beyond the new count moves onto the new last level, so the
// level in use stays in use: the two trade values and colours (a current
// level outside 0-7 has nothing to trade).
void DpiLevelsModel::TakeCount(int count)
{
    const int last = count - 1;
    const int old = m_current;
    // For a count of 3 with level 5 current, levels 5 and 2 trade places and level 2 becomes
    // current. If level 9 is current with a count of 8, nothing is swapped and level 7 becomes
    // current.
    if (old >= count) {
        if (Valid(old)) {
            std::swap(m_values[old], m_values[last]);
            std::swap(m_colors[old], m_colors[last]);
        }
        m_current = last;
        m_selected = true;
    }
    m_count = count;
}
