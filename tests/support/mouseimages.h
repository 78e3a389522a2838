#pragma once
// The settings images the simulated mice store and the program holds, as
// bytes, the macro rows in them, and what the library was asked: for the
// suites that compare a mouse's store with the program's image.

#include "flashdatamap.h"
#include "hidusb_control.h"
#include "macrorecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstring>

namespace Fixtures {

// The bytes of `image`, as a mouse stores them.
inline QByteArray ImageBytes(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), HidSim::kImageSize);
}

// `bytes` read as an image; what they do not reach stays zero.
inline FlashDataMap ImageOf(const QByteArray &bytes)
{
    FlashDataMap image{};
    std::memcpy(&image, bytes.constData(), size_t(qMin(bytes.size(), kFlashDataMapSize)));
    return image;
}

// The image of every profile `mouse` stores, profile 0 first.
inline QList<QByteArray> StoredProfiles(const QString &mouse)
{
    QList<QByteArray> profiles;
    for (int profile = 0; profile < HidSim::kProfileCount; ++profile)
        profiles << HidSim::StoredImage(mouse, profile);
    return profiles;
}

// How many calls of `function` the library's call log holds.
inline int CallCount(const char *function)
{
    return int(HidSim::CallsOf(QLatin1String(function)).size());
}

// The macro record of `name` playing `items`, as an image holds it.
inline QByteArray RecordBytes(const QString &name, const MacroItems &items)
{
    MacroRecord record = EmptyMacroRecord();
    if (!BuildMacroRecord(name, items, &record))
        qFatal("no record of %s", qPrintable(name));
    const MacroRecordBytes bytes = StoreRecord(record);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// `image` with device button `button` playing the macro `record` in loop mode
// `loop`: the button's entry and its record.
inline QByteArray WithMacroRow(QByteArray image, int button, const QByteArray &record, int loop)
{
    constexpr int kKeys = int(offsetof(FlashDataMap, Keys));
    constexpr int kMacros = int(offsetof(FlashDataMap, Macros));
    image.replace(kKeys + 3 * button, 3, QByteArray::fromHex("06") + char(button) + char(loop));
    image.replace(kMacros + kMacroRecordSize * button, kMacroRecordSize, record);
    return image;
}

}  // namespace Fixtures
