#pragma once
// The button page's model: what each device button holds (entry, key record
// and macro record), as last read from the mouse or a file, or as last given
// by the page. Six rows stand for device buttons 0-5; rows 4 and 5 carry
// buttons 4 and 3. The page shows this model and decides by it; nothing of
// it is kept only in widgets.
//
// A function given to a button goes to the mouse first, through the one write
// path (writers.h); the model keeps it only when the mouse did not refuse it.

#include "buttonfunction.h"
#include "flashdatamap.h"
#include "macrorecord.h"
#include "writers.h"

#include <QList>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

class ButtonAssignments
{
public:
    static constexpr int kRows = 6;
    static constexpr int kRowDeviceButtons[kRows] = {0, 1, 2, 4, 3, 5};
    // The device button of row `row`, or -1 outside 0-5.
    static int DeviceOfRow(int row);
    // The row of device button `device`, or -1 for a button without a row.
    static int RowOfDevice(int device);

    // Takes the first `keyNumber` buttons of `image` (at most its 16).
    void Load(const FlashDataMap &image, int keyNumber);
    // The factory functions of the six rows (left, right, middle, back,
    // forward, DPI cycle), and no settings of a mouse.
    void Reset();
    // Row `row` holds `function`: its entry, and the key or macro record the
    // function brings. A button beyond the loaded ones joins them.
    void Assign(int row, const Function &function);

    // True after a Load, until a Reset: the model holds a mouse's settings.
    bool HoldsSettings() const { return m_holdsSettings; }
    // The settings image the model holds, with every assignment since.
    const FlashDataMap &Image() const { return m_image; }
    // How many device buttons the model holds.
    int KeyCount() const { return m_keyCount; }
    // The entry of device button `device`, none for a button not held.
    std::optional<KeyEntry> Entry(int device) const;
    // What row `row` holds, none for a row whose button is not held.
    std::optional<Function> FunctionOfRow(int row) const;
    // The entries' fields of the held buttons, by device button.
    QVector<int> Types() const;
    QVector<int> Params1() const;
    QVector<int> Params2() const;

    // The row holds the left button and no other row does: a mouse needs one.
    bool IsOnlyLeftButtonRow(int row) const;
    // Device buttons, in row order, whose entry is a macro's and whose
    // record carries `name`.
    QList<int> DevicesOfMacro(const QString &name) const;

    // The settings image whose functions the rows show: the mouse's own image
    // while it is online and its whole dump was taken, otherwise a copy of the
    // image last loaded; none before the first load and after a Reset.
    std::optional<FlashDataMap> ShownImage() const;

    // ---- changes sent to the mouse
    // Device button `device` (one with a row) gets `function`, by the writer
    // its kind needs; kept when the mouse did not refuse it.
    WriteResult Give(int device, const Function &function);
    // The same, and the button's key record is cleared with it (a button's
    // default after its macro went).
    WriteResult GiveDefault(int device, const Function &function);
    // Device button `device` plays macro `record` (of macro file `file`) with `loopCode`.
    WriteResult GiveMacro(int device, const MacroRecord &record, int loopCode, const QString &file = QString());
    // ---- the macro library and the model's configuration
    enum class MacroBuild {
        Built,
        NotAllowed,     // writes are not allowed yet
        NoFile,         // the macro's file is missing or unreadable
        TooManyEvents,  // the file is over the record's limits (see MacroFile::Load)
    };
    // The device record of macro `name` from its file, and the file's loop
    // code; both are set only when the result is Built.
    static MacroBuild BuildMacroRecord(const QString &name, MacroRecord *record, int *loopCode = nullptr);

    // What a model gives device button `device` when its macro is deleted
    // (Config.ini "KeyParam<device + 1>"): a key default "0x05" with a media
    // code (three items) or a combination text (four items); any other list
    // of "0x05" restores nothing; without "0x05" the row's default function.
    struct KeyDefault {
        enum class Kind { RowFunction, Media, Combination, Nothing };
        Kind kind = Kind::RowFunction;
        int mediaCode = 0;
        QString combination;
    };
    static KeyDefault KeyDefaultOf(int device);
    // The function device button `device` (one with a row) gets back when
    // its macro is deleted: its key default, or else its row's default
    // function with the key record cleared; none for a key default that
    // restores nothing.
    static std::optional<Function> DefaultAfterMacro(int device);
    // How many device buttons the current model shows, at most the image's 16.
    static int ModelKeyNumber();

private:
    bool Holds(int device) const { return device >= 0 && device < m_keyCount; }
    QVector<int> Field(uint8_t KeyEntry::*field) const;

    // Keeps `function` for a button the mouse took it for.
    WriteResult Kept(int device, const Function &function, WriteResult result);

    FlashDataMap m_image{};
    int m_keyCount = 0;
    bool m_holdsSettings = false;
};
