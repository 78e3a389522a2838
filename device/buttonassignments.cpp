/*
 * Keeps the button page's model as one FlashDataMap and a count of held buttons, and maps the six
 * rows to device buttons through kRowDeviceButtons. Give, GiveDefault and GiveMacro first send a
 * change to the mouse by the writer it needs. Only then does Kept copy the change into the image
 * through Assign, and only when the result is not a failure. Load and Reset replace the image as a
 * whole. Per-model defaults and the button count are read from Config.ini under the group of the
 * current device's drive index.
 */
#include "buttonassignments.h"

#include "configini.h"
#include "devicestate.h"
#include "globals.h"
#include "keycombination.h"
#include "macrofile.h"
#include "macrolibrary.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

// The model's default of a button whose default is a key: "0x05", then a
// media code (three items) or a combination text (four items).
const char kKeyDefault[] = "0x05";
// The item count of a KeyParam list picks the default: media takes its code from item 2 as hex, a
// combination takes its text from item 3.
constexpr int kMediaDefaultItems = 3;
constexpr int kCombinationDefaultItems = 4;

QString CurrentDriveGroup()
{
    // The group follows the current device, so every Config.ini lookup below depends on which
    // mouse is current.
    return ConfigIni::DriveGroup(g_CurrentDevice.Get().DriveIndex);
}

// Sends `function` to device button `device` by the writer its kind needs.
WriteResult WriteFunction(int device, const Function &function)
{
    const KeyEntry entry = function.Entry();
    // A function carrying key record bytes needs the sequence writer, which sends the entry with
    // the record; every other function sends only the three entry fields.
    if (const auto &keys = function.KeyRecordBytesToStore())
        return WriteKeySequence(device, &entry, keys->data());
    return WriteKeyFunction(device, entry.Type, entry.Param1, entry.Param2);
}

// The factory functions of device buttons 0-5.
constexpr KeyEntry kResetEntries[ButtonAssignments::kRows] = {{1, 1, 0}, {1, 2, 0}, {1, 4, 0},
                                                              {1, 8, 0}, {1, 16, 0}, {2, 1, 0}};

}  // namespace

int ButtonAssignments::DeviceOfRow(int row)
{
    // For example, row 3 gives device 4 and row 4 gives device 3.
    return row >= 0 && row < kRows ? kRowDeviceButtons[row] : -1;
}

int ButtonAssignments::RowOfDevice(int device)
{
    // The search goes by value because the mapping is not the identity; each device 0-5 appears
    // once, so the first match is the only one.
    for (int row = 0; row < kRows; ++row) {
        if (kRowDeviceButtons[row] == device)
            return row;
    }
    return -1;
}

void ButtonAssignments::Load(const FlashDataMap &image, int keyNumber)
{
    // The whole image is copied, including buttons beyond keyNumber; only the count limits what is
    // held.
    m_image = image;
    // A negative count becomes 0, and a count above kKeyCount becomes kKeyCount.
    m_keyCount = std::clamp(keyNumber, 0, kKeyCount);
    m_holdsSettings = true;
}

void ButtonAssignments::Reset()
{
    // The image is zeroed first, so key and macro records hold no leftover bytes; only the six
    // entries get factory values.
    m_image = FlashDataMap{};
    // Entries go by device index, so device 3 gets {1, 8, 0} and device 4 gets {1, 16, 0} whatever
    // the row order.
    std::copy(std::begin(kResetEntries), std::end(kResetEntries), m_image.Keys);
    m_keyCount = kRows;
    m_holdsSettings = false;
}

void ButtonAssignments::Assign(int row, const Function &function)
{
    const int device = DeviceOfRow(row);
    if (device < 0)
        return;
    // Only the records the function brings are copied; a plain entry leaves whatever key and macro
    // bytes were already there.
    m_image.Keys[device] = function.Entry();
    if (const auto &keys = function.KeyRecordBytesToStore())
        std::memcpy(m_image.KeySequences[device], keys->data(), kKeySequenceSize);
    if (const auto &macro = function.MacroRecordBytesToStore())
        std::memcpy(m_image.Macros[device], macro->data(), kMacroRecordSize);
    // Assigning device 5 while three buttons are held raises the count to 6, so the button becomes
    // held.
    m_keyCount = std::max(m_keyCount, device + 1);
}

std::optional<KeyEntry> ButtonAssignments::Entry(int device) const
{
    return Holds(device) ? std::optional<KeyEntry>(m_image.Keys[device]) : std::nullopt;
}

std::optional<Function> ButtonAssignments::FunctionOfRow(int row) const
{
    const int device = DeviceOfRow(row);
    return Holds(device) ? std::optional<Function>(Function::Stored(m_image, device)) : std::nullopt;
}

QVector<int> ButtonAssignments::Field(uint8_t KeyEntry::*field) const
{
    QVector<int> values;
    for (int device = 0; device < m_keyCount; ++device)
        values.append(m_image.Keys[device].*field);
    return values;
}

QVector<int> ButtonAssignments::Types() const { return Field(&KeyEntry::Type); }
QVector<int> ButtonAssignments::Params1() const { return Field(&KeyEntry::Param1); }
QVector<int> ButtonAssignments::Params2() const { return Field(&KeyEntry::Param2); }

bool ButtonAssignments::IsOnlyLeftButtonRow(int row) const
{
    // Left-button rows are counted over all six rows; a row whose button is not held counts as
    // nothing.
    int leftRows = 0;
    for (int each = 0; each < kRows; ++each) {
        const std::optional<Function> function = FunctionOfRow(each);
        if (function && function->IsLeftButton())
            ++leftRows;
    }
    const std::optional<Function> function = FunctionOfRow(row);
    // For example, if rows 0 and 2 both hold the left button, leftRows is 2 and neither row is
    // refused.
    return leftRows == 1 && function && function->IsLeftButton();
}

QList<int> ButtonAssignments::DevicesOfMacro(const QString &name) const
{
    QList<int> devices;
    // Devices are visited in row order 0, 1, 2, 4, 3, 5, so the list follows the rows.
    for (int device : kRowDeviceButtons) {
        if (Holds(device) && m_image.Keys[device].Type == Function::kMacro
            && Function::MacroNameOf(m_image.Macros[device]) == name)
            devices.append(device);
    }
    return devices;
}

std::optional<FlashDataMap> ButtonAssignments::ShownImage() const
{
    // The model's defaults, shown while no image of the mouse exists, are no
    // settings of it.
    if (!HoldsSettings() || DeviceState::Instance()->NeverRead())
        return std::nullopt;
    return ReadImage();
}

// ---- changes sent to the mouse ------------------------------------------------------

WriteResult ButtonAssignments::Kept(int device, const Function &function, WriteResult result)
{
    // The callers have already checked that the device has a row, so Assign always gets a valid
    // row here.
    if (!WriteFailed(result))
        Assign(RowOfDevice(device), function);
    return result;
}

WriteResult ButtonAssignments::Give(int device, const Function &function)
{
    // Buttons without a row are refused before anything is written.
    if (RowOfDevice(device) < 0)
        return WriteResult::Refused;
    return Kept(device, function, WriteFunction(device, function));
}

WriteResult ButtonAssignments::GiveDefault(int device, const Function &function)
{
    if (RowOfDevice(device) < 0)
        return WriteResult::Refused;
    const Function restored = function.ClearingKeyRecord();
    const KeyEntry entry = restored.Entry();
    // The callback edits the image being written: the key record is zeroed and the entry is set,
    // which is the same state Kept then records through Assign.
    const WriteResult result = WriteImageChange([device, entry](FlashDataMap &image) {
        std::memset(image.KeySequences[device], 0, kKeySequenceSize);
        image.Keys[device] = entry;
    });
    return Kept(device, restored, result);
}

WriteResult ButtonAssignments::GiveMacro(int device, const MacroRecord &record, int loopCode, const QString &file)
{
    if (RowOfDevice(device) < 0)
        return WriteResult::Refused;
    const Function macro = Function::Macro(device, record, loopCode);
    // The model keeps the Function built here, whose entry holds the device in param1 and the loop
    // code in param2.
    return Kept(device, macro, MacroLibrary::SendToButton(device, macro.Entry(), record, file));
}

// ---- the macro library and the model's configuration ------------------------------

// The same reading, repair and builder as the library's send, so every path
// sends one record for one file.
ButtonAssignments::MacroBuild ButtonAssignments::BuildMacroRecord(const QString &name, MacroRecord *record,
                                                                  int *loopCode)
{
    // The check comes before the file is read, so no record is built while writes are not allowed.
    if (!g_WritesAllowed)
        return MacroBuild::NotAllowed;
    const QString path = MacroLibrary::Instance()->PathOf(name);
    // Embedded null characters are removed from the name before it is used for the record.
    switch (MacroFile::BuildRecord(path, QString(name).remove(QChar(0)), record, loopCode)) {
    case MacroFile::LoadResult::Loaded:
        return MacroBuild::Built;
    case MacroFile::LoadResult::Unreadable:
        return MacroBuild::NoFile;
    case MacroFile::LoadResult::OverLimit:
        // An over-limit file falls through to TooManyEvents after the switch.
        break;
    }
    return MacroBuild::TooManyEvents;
}

ButtonAssignments::KeyDefault ButtonAssignments::KeyDefaultOf(int device)
{
    const QStringList items =
        ConfigIni::GetInstance()->ValueList(CurrentDriveGroup(), QStringLiteral("KeyParam%1").arg(device + 1));
    KeyDefault found;
    // Any list whose first item is not the key-default marker, including an empty list, keeps the
    // RowFunction kind.
    if (items.value(0) != QLatin1String(kKeyDefault))
        return found;
    if (items.size() == kMediaDefaultItems) {
        found.kind = KeyDefault::Kind::Media;
        // Item 2 is read as hex, so "e9" gives 233; text that is not hex gives 0.
        found.mediaCode = items.at(2).toInt(nullptr, 16);
    } else if (items.size() == kCombinationDefaultItems) {
        found.kind = KeyDefault::Kind::Combination;
        found.combination = items.at(3);
    } else {
        found.kind = KeyDefault::Kind::Nothing;
    }
    return found;
}

std::optional<Function> ButtonAssignments::DefaultAfterMacro(int device)
{
    if (RowOfDevice(device) < 0)
        return std::nullopt;
    const KeyDefault keyDefault = KeyDefaultOf(device);
    switch (keyDefault.kind) {
    case KeyDefault::Kind::RowFunction: {
        // kResetEntries is indexed by device, which holds here because devices with a row are 0-5.
        const KeyEntry entry = kResetEntries[device];
        return Function::Plain(entry.Type, entry.Param1).ClearingKeyRecord();
    }
    case KeyDefault::Kind::Media:
        // A media code with no known usage restores nothing.
        if (const std::optional<int> usage = MediaUsageOfCode(keyDefault.mediaCode))
            return Function::Keys(MediaKeyRecord(*usage));
        return std::nullopt;
    case KeyDefault::Kind::Combination:
        return Function::Keys(ComboTextToKeyRecord(keyDefault.combination));
    case KeyDefault::Kind::Nothing:
        break;
    }
    return std::nullopt;
}

int ButtonAssignments::ModelKeyNumber()
{
    bool ok = false;
    // A missing or non-numeric KeyNumber gives 0, so a Load with it holds no buttons.
    const int keys = ConfigIni::GetInstance()->Value(CurrentDriveGroup(), QStringLiteral("KeyNumber")).toInt(&ok, 10);
    return ok ? std::clamp(keys, 0, kKeyCount) : 0;
}
