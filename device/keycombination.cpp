#include "keycombination.h"

#include "keynames.h"

namespace {

constexpr uint8_t kPress = 0;
constexpr uint8_t kRelease = 1;

// The modifiers a combination names, as bits of the keyboard report's
// modifier byte (the left-hand keys).
struct Modifier {
    const char *name;
    int bit;
};
constexpr Modifier kModifiers[] = {{"Ctrl", 0x01}, {"Shift", 0x02}, {"Alt", 0x04}, {"Win", 0x08}};

const Modifier *ModifierNamed(const QString &name)
{
    for (const Modifier &modifier : kModifiers) {
        if (name == QLatin1String(modifier.name))
            return &modifier;
    }
    return nullptr;
}

// The name a part of a combination text stands for, its case ignored. A part
// that names no modifier or keyboard key stays as it is.
QString CombinationKeyName(const QString &part)
{
    for (const Modifier &modifier : kModifiers) {
        if (part.compare(QLatin1String(modifier.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(modifier.name);
    }
    for (const QString &name : KeyNames::AllKeyNames()) {
        if (KeyNames::KeyboardUsage(name) && part.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    }
    return part;
}

// The consumer usages of the media keys; the low byte of a usage is the
// media key's code.
constexpr int kMediaUsages[] = {0x183, 0xCD,  0xB5,  0xB6,  0xB7,  0xE2,  0xE9,  0xEA,  0x18A,
                                0x192, 0x194, 0x223, 0x221, 0x225, 0x224, 0x226, 0x227, 0x22A};

}  // namespace

QString ComboTextKept(const QString &text)
{
    return KeyNames::SplitCombination(text).mid(0, kKeyRecordKeys).join(QLatin1Char('+'));
}

KeyRecord ComboTextToKeyRecord(const QString &text)
{
    // Empty parts are keys too: "A+" is A and the empty name.
    const QStringList keys = KeyNames::SplitCombination(text).mid(0, kKeyRecordKeys);
    const int count = keys.size();
    KeyRecord record = EmptyKeyRecord();
    for (int i = 0; i < count; ++i)
        record = KeyNameToEvents(CombinationKeyName(keys.at(i)), i, count, record);
    record.Count = uint8_t(2 * count);
    return record;
}

KeyRecord KeyNameToEvents(const QString &name, int position, int keyCount, KeyRecord record)
{
    if (keyCount < 1 || keyCount > kKeyRecordKeys || position < 0 || position >= keyCount)
        return record;
    MacroEvent &press = record.Events[position];
    MacroEvent &release = record.Events[2 * keyCount - 1 - position];
    press.Action = kPress;
    release.Action = kRelease;
    press.Delay = release.Delay = kKeyEventDelayMs;
    if (const Modifier *modifier = ModifierNamed(name)) {
        press.Kind = release.Kind = uint8_t(kKindModifier);
        press.Code = release.Code = uint16_t(modifier->bit);
        return record;
    }
    // An unknown name keeps the code the record has: a key of code 0, which is none.
    press.Kind = release.Kind = uint8_t(kKindKeyboard);
    if (const std::optional<int> usage = KeyNames::KeyboardUsage(name))
        press.Code = release.Code = uint16_t(*usage);
    return record;
}

QString KeyCodeToName(int code, int kind)
{
    const bool modifier = kind == kKindModifier;
    const bool keyboard = kind == kKindKeyboard;
    // Codes that are both a keyboard usage and a modifier bit go by the kind.
    switch (code) {
    case 0x04:
        return modifier ? QStringLiteral("Alt") : keyboard ? QStringLiteral("A") : QString();
    case 0x08:
        return modifier ? QStringLiteral("Win") : keyboard ? QStringLiteral("E") : QString();
    case 0x10:
        return modifier ? QStringLiteral("Ctrl") : QStringLiteral("M");
    case 0x20:
        return modifier ? QStringLiteral("Shift") : keyboard ? QStringLiteral("3") : QString();
    case 0x40:
        return modifier ? QStringLiteral("Alt") : keyboard ? QStringLiteral("F7") : QString();
    case 0x01:
        return QStringLiteral("Ctrl");
    case 0x02:
        return QStringLiteral("Shift");
    case 0x80:
        return QStringLiteral("Win");
    case 0x58:  // keypad Enter
        return QStringLiteral("Enter");
    default:
        return KeyNames::KeyboardName(code);
    }
}

int CaptionKeyCount(int count)
{
    // A combination stores its presses first. A count beyond the record's
    // events would name releases and bytes past the record: such a record
    // names its presses, the first three.
    return count > kKeyRecordEvents * 2 ? kKeyRecordKeys : count / 2;
}

QStringList KeyNamesOfRecord(const KeyRecord &keys)
{
    QStringList names;
    const int named = CaptionKeyCount(keys.Count);
    for (int i = 0; i < named; ++i)
        names.append(KeyCodeToName(keys.Events[i].Code & 0xFF, keys.Events[i].Kind));
    return names;
}

std::optional<int> MediaUsageOfCode(int code)
{
    for (int usage : kMediaUsages) {
        if ((usage & 0xFF) == code)
            return usage;
    }
    return std::nullopt;
}
