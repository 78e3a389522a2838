#pragma once
// The DPI levels as every DPI panel shows them: each level's value and
// colour, how many levels the mouse cycles through (the count), which level
// is current, and the rules the panels share: a value snaps to the sensor's
// ranges, the step buttons walk their grid, a count below the current level
// moves the current level onto the new last one, a settings image and the
// model's defaults give the values shown.
//
// A panel shows the model (after Changed) and hands the user's acts to it. A
// change goes to the mouse through the write path while writes are allowed
// and no page fills itself; it is taken only when the mouse took it or holds
// it for its read. A change the mouse did not take leaves the model as it was
// (the write path has shown the device state again by then), and Changed
// follows all the same, so the panel puts its controls back on the model.
// With writes not allowed, or while a page fills itself, a change is taken
// here without a write. GUI thread.

#include "flashdatamap.h"
#include "sensormodel.h"
#include "writers.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

class DpiLevelsModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLevels = kDpiLevelSlots;
    // What the page's reset shows: six levels, the first current at 1200 DPI,
    // on a slider from 50 to 26000 DPI.
    static constexpr int kResetLevelCount = 6;
    static constexpr int kResetDpi = 1200;
    static constexpr int kResetMinDpi = 50;
    static constexpr int kResetMaxDpi = 26000;

    // Values and colours as a panel's form shows them before any fill; the
    // current level is 1 and no level is selected yet.
    DpiLevelsModel(const std::array<int, kLevels> &values, const std::array<QColor, kLevels> &colors,
                   QObject *parent = nullptr);

    // ---- what the panels show ----
    // 0 and an invalid colour for a level outside 0-7.
    int Value(int level) const;
    QColor Color(int level) const;
    // As the image holds them: the count may lie outside 1-8, the current
    // level outside 0-7.
    int Count() const { return m_count; }
    int Current() const { return m_current; }
    // The level shown selected: the current one, once a level was chosen or
    // an image or the defaults were shown; -1 before that and while the
    // current level lies outside 0-7.
    int Selected() const;
    // Levels 0 .. Count() - 1 are in use; false for every level while the
    // count lies outside 1-8 (a panel then leaves its levels as they are).
    bool CountValid() const;

    // ---- the grid of the sensor's ranges (read anew at every use) ----
    // Where a value lands and the page step of a slider showing it (SnapDpi).
    static DpiSnap Snap(int value);
    // The next grid value above and below: within a range one step (from a
    // range's maximum the next range's minimum), in the gap between two
    // ranges the next range's minimum upwards and the lower range's maximum
    // downwards; outside every range, or without ranges, the value stays.
    static int StepUp(int value);
    static int StepDown(int value);
    static int StepUpOn(const QList<DpiRange> &ranges, int value);
    static int StepDownOn(const QList<DpiRange> &ranges, int value);

    // ---- the model's defaults ----
    // A level's colour from the group's DPIColor (three numbers a level; an
    // incomplete last level gives none), its value from DPIGrade only when
    // that lists all eight.
    struct Defaults {
        std::array<std::optional<QColor>, kLevels> colors;
        std::optional<std::array<int, kLevels>> values;
    };
    static Defaults DefaultsOf(const QString &group);
    // The value the reset shows on the first level (kResetDpi, snapped).
    static int ResetValue();

    // ---- shown as they are: nothing is written ----
    // Levels 0 .. `levels` - 1 (the model's DPIMaxGrade, at most 8) take the
    // image's values and colours; the count and the current level are the
    // image's; the current level is selected.
    void ShowImage(const FlashDataMap &image, int levels);
    // The page's defaults: the colours and values of the model's group of
    // Config.ini (LoadDefaultLevels), six levels, the first current at
    // 1200 DPI (snapped).
    void ShowDefaults(const QString &group);
    // The colours and values the group's defaults give; the others stay.
    void LoadDefaultLevels(const QString &group);
    void SetValue(int level, int value);
    void SetColor(int level, const QColor &color);
    void SetCount(int count);
    // Stored as given, without selecting anything.
    void SetCurrent(int level);

    // ---- the user's changes ----
    // Each returns what became of its write; Done also when nothing was to be
    // written.
    // Makes `level` (0-7) current. The level already selected: nothing.
    WriteResult ChooseLevel(int level);
    // The level's value, snapped to the grid; sent as SendLevelDpi codes it,
    // except while settings are being applied (g_ApplyingSettings).
    WriteResult ChangeValue(int level, int value);
    // The same for the selected level (no level selected: nothing).
    WriteResult ChangeSelectedValue(int value);
    WriteResult ChangeColor(int level, const QColor &color);
    // 1 to 8 levels. A current level beyond the new count moves onto the new
    // last level: it becomes current, and the two levels trade values and
    // colours (a current level outside 0-7 has nothing to trade). The count,
    // the current level and the exchange go to the mouse in one write, taken
    // whole or not at all. Nothing at all while the sensor page fills itself.
    WriteResult ChangeCount(int count);

signals:
    // The model changed, or a change was not taken: show it again.
    void Changed();

private:
    static bool Valid(int level);
    static bool Taken(WriteResult result);
    // While false a change is taken without a write.
    static bool Sends();
    WriteResult Told(WriteResult result);
    // The count the mouse took, with the move of the current level it brings.
    void TakeCount(int count);

    std::array<int, kLevels> m_values{};
    std::array<QColor, kLevels> m_colors{};
    int m_count = 1;
    int m_current = 1;
    bool m_selected = false;
};
