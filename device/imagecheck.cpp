/*
 * Decides whether a settings image fits one mouse model by running a fixed table of per-field
 * rules in order. ImageModel::Of gathers five things from the Config.ini group and the sensor
 * description: the level-slot and button counts, clamped to the image's arrays; the DPI coding;
 * the DPI ranges; and the DPI-lock codes. OfGroup and OfCurrentDevice only choose which sensor
 * description to pass in. UnfitField walks kRules and stops at the first predicate that fails,
 * returning its name, and CheckedFields lists the same names in the same order.
 */
#include "imagecheck.h"

#include "configini.h"
#include "dpilockcoding.h"
#include "devicestate.h"
#include "globals.h"
#include "keyrecord.h"
#include "macrorecord.h"
#include "sleeptime.h"

#include <algorithm>

namespace {

// Single-bit codes only: a report-rate byte of 3 or 0x80 fails.
constexpr int kReportRateCodes[] = {1, 2, 4, 8, 0x10, 0x20, 0x40};
// 1 mm and 2 mm; 0.7 mm only on the one sensor that offers it.
constexpr int kLiftOffCodes[] = {1, 2};
// Accepted only when the sensor name equals kSensorWith07mm exactly; see the Lod rule.
constexpr int kLiftOff07mm = 3;
const char kSensorWith07mm[] = "3950";
constexpr int kMaxDebounceMs = 20;
constexpr int kPerformanceTimeCodes[] = {3, 6, 12, 30, 60, 90};
constexpr int kSensorModes = 3;  // LP, HP, Corded
constexpr int kDpiLedModes[] = {1, 2};
constexpr int kDpiLedBrightnessCodes[] = {16, 30, 60, 90, 128, 150, 180, 210, 230, 255};
constexpr int kMinDpiLedSpeed = 1;
constexpr int kMaxDpiLedSpeed = 5;
constexpr int kMinLightMode = 1;
constexpr int kMaxLightMode = 5;
// Lighting speed and brightness keep the step (1..10) minus one.
constexpr int kMaxLightStep = 9;

// Key entry types and what each allows in its parameters.
enum KeyType {
    // Values of KeyEntry::Type; any other type falls to the default case of KeyEntryFits and
    // fails.
    kNoFunction = 0,
    kMouseButton = 1,
    kDpiAction = 2,
    kTilt = 3,
    kFireKey = 4,
    kKeySequence = 5,
    kMacro = 6,
    kRateSwitch = 7,
    kLighting = 8,
    kProfileSwitch = 9,
    kDpiLock = 10,
    kWheel = 11,
};
// One button bit per entry: a combined mask such as 0x03 is rejected.
constexpr int kMouseButtonMasks[] = {0x01, 0x02, 0x04, 0x08, 0x10};
constexpr int kDpiActions[] = {1, 2, 3};  // cycle, up, down
constexpr int kDirections[] = {1, 2};     // tilt left/right, wheel up/down
constexpr int kLightingActions[] = {0, 1, 3, 4};
constexpr int kMinFireInterval = 10;
constexpr int kMaxFireCount = 3;

template <size_t N>
bool OneOf(int value, const int (&codes)[N])
{
    return std::find(std::begin(codes), std::end(codes), value) != std::end(codes);
}

// Unsigned, so only 0 and 1 pass.
bool IsSwitch(uint8_t value)
{
    return value <= 1;
}

bool ParamsClear(const KeyEntry &entry)
{
    return entry.Param1 == 0 && entry.Param2 == 0;
}

template <size_t N>
bool ParamOneOf(const KeyEntry &entry, const int (&codes)[N])
{
    // Every function that takes one coded parameter must leave Param2 at zero.
    return OneOf(entry.Param1, codes) && entry.Param2 == 0;
}

// `button` is the entry's 0-based index in image.Keys, used only by the macro case.
bool KeyEntryFits(const KeyEntry &entry, int button, const ImageModel &model)
{
    switch (entry.Type) {
    case kNoFunction:
    case kKeySequence:
    case kRateSwitch:
    case kProfileSwitch:
        return ParamsClear(entry);
    case kMouseButton:
        return ParamOneOf(entry, kMouseButtonMasks);
    case kDpiAction:
        return ParamOneOf(entry, kDpiActions);
    case kTilt:
    case kWheel:
        return ParamOneOf(entry, kDirections);
    case kLighting:
        return ParamOneOf(entry, kLightingActions);
    case kFireKey:
        // Interval code at least 10 and repeat count up to 3, zero included: Param1 10 with Param2
        // 3 passes, while Param1 9 fails.
        return entry.Param1 >= kMinFireInterval && entry.Param2 <= kMaxFireCount;
    case kMacro:
        // The entry names its own button; the second parameter is the loop code.
        return entry.Param1 == button;
    case kDpiLock:
        // Param1 must match the low byte of one of the model's DPI-lock codes as built by
        // DpiLockCodesOf.
        return model.DpiLockCodes.contains(entry.Param1) && entry.Param2 == 0;
    default:
        return false;
    }
}

// A value the DPI panel can show: within one of the ranges and left as it is
// by the panel's snapping.
bool OnDpiGrid(const QList<DpiRange> &ranges, int dpi)
{
    // Bounds are inclusive, so a range's own min and max are within it.
    const bool within = std::any_of(ranges.begin(), ranges.end(),
                                    [dpi](const DpiRange &range) { return dpi >= range.min && dpi <= range.max; });
    // Snapping must leave the value unchanged: a value inside a range but moved by SnapDpiTo is
    // rejected.
    return within && SnapDpiTo(ranges, dpi).value == dpi;
}

bool DpiLevelFits(const DpiLevelRecord &level, const ImageModel &model)
{
    // Records with unequal X and Y are rejected before any decoding.
    if (level.DpiY != level.DpiX)
        return false;
    const int dpi = DecodeDpi(model.Coding, level.DpiX, level.DpiFlags);
    // With no usable ranges the grid test is skipped, and only the round trip below applies.
    if (!model.Ranges.isEmpty() && !OnDpiGrid(model.Ranges, dpi))
        return false;
    // Re-encoding the decoded value must reproduce the stored bytes, so another code that decodes
    // to the same DPI still fails.
    const DpiLevelCode written = EncodeDpi(model.Coding, dpi);
    return written.X == level.DpiX && written.Flags == level.DpiFlags;
}

bool LevelsInUseFit(const FlashDataMap &image, const ImageModel &model)
{
    // Only the first LevelSlots records are checked; records past DPIMaxGrade are not looked at.
    for (int level = 0; level < model.LevelSlots; ++level) {
        if (!DpiLevelFits(image.DpiLevels[level], model))
            return false;
    }
    return true;
}

bool KeysFit(const FlashDataMap &image, const ImageModel &model)
{
    // Only the model's buttons are checked; entries past KeyNumber are not looked at.
    for (int button = 0; button < model.ButtonCount; ++button) {
        if (!KeyEntryFits(image.Keys[button], button, model))
            return false;
    }
    return true;
}

bool KeySequencesFit(const FlashDataMap &image, const ImageModel &model)
{
    for (int button = 0; button < model.ButtonCount; ++button) {
        // A count above kKeyRecordEvents claims more events than the record has room for.
        if (LoadKeyRecord(image.KeySequences[button]).Count > kKeyRecordEvents)
            return false;
    }
    return true;
}

bool MacrosFit(const FlashDataMap &image, const ImageModel &model)
{
    for (int button = 0; button < model.ButtonCount; ++button) {
        const MacroRecord record = LoadRecord(image.Macros[button]);
        if (record.NameLength > kMacroNameBytes || record.Count > kMacroEventSlots)
            return false;
    }
    return true;
}

// A named predicate; the name is what UnfitField reports when the predicate fails.
struct FieldRule {
    const char *field;
    bool (*fits)(const FlashDataMap &image, const ImageModel &model);
};

// The check, one rule per field, in image order.
const FieldRule kRules[] = {
    {"ReportRate", [](const FlashDataMap &i, const ImageModel &) { return OneOf(i.ReportRate, kReportRateCodes); }},
    {"DpiLevelCount",
     [](const FlashDataMap &i, const ImageModel &m) { return i.DpiLevelCount >= 1 && i.DpiLevelCount <= m.LevelSlots; }},
    {"DpiLevel", [](const FlashDataMap &i, const ImageModel &) { return i.DpiLevel < i.DpiLevelCount; }},
    {"Lod",
     [](const FlashDataMap &i, const ImageModel &m) {
         // Codes 1 and 2 pass on any sensor, and code 3 passes only on the sensor named by
         // kSensorWith07mm.
         return OneOf(i.Lod, kLiftOffCodes) || (i.Lod == kLiftOff07mm && m.SensorName == QLatin1String(kSensorWith07mm));
     }},
    {"DebounceTime", [](const FlashDataMap &i, const ImageModel &) { return i.DebounceTime <= kMaxDebounceMs; }},
    {"MotionSync", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.MotionSync); }},
    {"StopCloseTime",
     [](const FlashDataMap &i, const ImageModel &) { return SleepTime::ItemOfCode(i.StopCloseTime) >= 0; }},
    {"StraightLine", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.StraightLine); }},
    {"RippeControl", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.RippeControl); }},
    {"MoveLightOff", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.MoveLightOff); }},
    {"Performance", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.Performance); }},
    {"PerformanceOpen",
     [](const FlashDataMap &i, const ImageModel &) { return OneOf(i.PerformanceOpen, kPerformanceTimeCodes); }},
    {"SensorMode", [](const FlashDataMap &i, const ImageModel &) { return i.SensorMode < kSensorModes; }},
    {"DpiLevels", LevelsInUseFit},
    // The indicator's mode is kept while it is off, and shown only while it is on.
    {"DpiLedMode",
     [](const FlashDataMap &i, const ImageModel &) { return i.DpiLedOn == 0 || OneOf(i.DpiLedMode, kDpiLedModes); }},
    {"DpiLedBrightness",
     [](const FlashDataMap &i, const ImageModel &) { return OneOf(i.DpiLedBrightness, kDpiLedBrightnessCodes); }},
    {"DpiLedSpeed",
     [](const FlashDataMap &i, const ImageModel &) {
         // Inclusive 1 to 5, so a speed of 0 fails.
         return i.DpiLedSpeed >= kMinDpiLedSpeed && i.DpiLedSpeed <= kMaxDpiLedSpeed;
     }},
    {"DpiLedOn", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.DpiLedOn); }},
    // Likewise the lighting effect.
    {"LightMode",
     [](const FlashDataMap &i, const ImageModel &) {
         // With LightOn 0 any LightMode passes; with LightOn 1, a mode of 0 or 6 fails.
         return i.LightOn == 0 || (i.LightMode >= kMinLightMode && i.LightMode <= kMaxLightMode);
     }},
    {"LightSpeed", [](const FlashDataMap &i, const ImageModel &) { return i.LightSpeed <= kMaxLightStep; }},
    {"LightBrightness", [](const FlashDataMap &i, const ImageModel &) { return i.LightBrightness <= kMaxLightStep; }},
    {"LightOn", [](const FlashDataMap &i, const ImageModel &) { return IsSwitch(i.LightOn); }},
    {"Keys", KeysFit},
    {"KeySequences", KeySequencesFit},
    {"Macros", MacrosFit},
};

QList<int> DpiLockCodesOf(const SensorModelState &sensor)
{
    QList<int> codes;
    // Masked to the low 8 bits, the form that KeyEntryFits compares Param1 against.
    for (int i = 0; i < kDpiLockValueCount; ++i)
        codes << (DpiLockCodeOf(DpiLockValue(i), sensor.name, sensor.defineNames, sensor.defineValues) & 0xFF);
    return codes;
}

}  // namespace

ImageModel ImageModel::Of(const QString &group, const SensorModelState &sensor)
{
    ConfigIni *config = ConfigIni::GetInstance();
    ImageModel model;
    model.SensorName = sensor.name;
    // A zero or negative DPIMaxGrade clamps to 0, and then the DpiLevelCount rule (1 to
    // LevelSlots) can never pass.
    model.LevelSlots = std::clamp(config->IntValue(group, QStringLiteral("DPIMaxGrade")), 0, kDpiLevelSlots);
    // A zero or negative KeyNumber leaves ButtonCount at 0, so no key entry, sequence or macro is
    // checked.
    model.ButtonCount = std::clamp(config->IntValue(group, QStringLiteral("KeyNumber")), 0, kKeyCount);
    model.Coding = DpiCodingModel::Of(sensor);
    // Otherwise Ranges stays empty, which DpiLevelFits reads as having no grid.
    if (HasUsableDpiRanges(sensor))
        model.Ranges = DpiRangesOf(sensor);
    model.DpiLockCodes = DpiLockCodesOf(sensor);
    return model;
}

ImageModel ImageModel::OfGroup(const QString &group)
{
    return Of(group, ReadSensorModelOf(group));
}

ImageModel ImageModel::OfCurrentDevice()
{
    // Uses the device state's sensor description rather than reading one for the group.
    return Of(ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex), DeviceState::Instance()->SensorModel());
}

QString UnfitField(const FlashDataMap &image, const ImageModel &model)
{
    // Table order decides which name comes back when several fields fail; DpiLevelCount is checked
    // before DpiLevel, which is compared against it.
    for (const FieldRule &rule : kRules) {
        if (!rule.fits(image, model))
            return QLatin1String(rule.field);
    }
    return QString();
}

QStringList CheckedFields()
{
    QStringList fields;
    for (const FieldRule &rule : kRules)
        fields << QLatin1String(rule.field);
    return fields;
}
