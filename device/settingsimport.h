#pragma once
// The import of an exported settings file (settingsfile.h): whether the file
// fits a mouse model, and the write of its image to the mouse.
//
// The verdicts keep the codes by which the import's notice tells its two
// texts apart (g_ImportCheckResult):
//   0 the file fits the model and holds its image;
//   1 it cannot be read, it is no settings file (its tag is not "Qelvo", a
//     name block is longer than any exporter writes, or the image block is
//     not exactly one whole image), or its image holds values the model
//     cannot hold (the file has no checksum: such a file was damaged);
//   2 it is another model's: its sensor name differs, or its image has more
//     DPI levels than the model's DPIMaxGrade.

#include "deviceallinfo.h"
#include "flashdatamap.h"
#include "imagecheck.h"
#include "writers.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace SettingsImport {

enum class Verdict { Fits = 0, Unreadable = 1, WrongModel = 2 };

struct Checked {
    Verdict verdict = Verdict::Unreadable;
    // The image block, taken once the tag and the sensor name passed: the
    // image to apply when the file fits. A file refused afterwards (its level
    // count or its values) still has it; it is never applied.
    std::optional<FlashDataMap> image;

    // The verdict's code; the image, when the file gave one, goes to *out.
    int Code(FlashDataMap *out) const;
};

// The verdict on a settings file's content for `model`.
Checked Check(const QByteArray &content, const ImageModel &model);
// The same for the file at `path`. Only a regular file is read (a FIFO
// would block); a file that cannot be read is Unreadable.
Checked CheckFile(const QString &path, const ImageModel &model);

// A settings file chosen for import: its verdict against the model of the
// mouse it was chosen for, and that mouse. The verdict is given when the file
// is chosen; whatever device is current later does not change it.
struct Choice {
    QString path;
    Checked checked;
    DeviceAllInfo mouse;
};
// Checks the file at `path` now, against the current device's model.
Choice ChooseForCurrentDevice(const QString &path);

// Writes `image`, which fitted, to the mouse through the write path
// (WriteWholeImage: the bytes the device owns stay the mouse's). Done: the
// device state takes what the mouse took as imported and the pages show it.
// Held until the mouse's settings are read (NotYetRead): it arrives with the
// read. A refusal has shown the pages at the mouse's values again and told
// the user.
WriteResult Apply(const FlashDataMap &image);
// The same for a choice that fits, to the mouse it was chosen for
// (WriteWholeImageFor): a mouse that is no longer the open one gets nothing,
// and the user is told that the connection was lost. A choice that does not
// fit is never sent (Refused, without a word).
WriteResult Apply(const Choice &choice);

}  // namespace SettingsImport
