/*
 * Decides whether an exported settings file fits a mouse model, and writes a fitting image. The
 * content is read through SettingsFile from an in-memory buffer. The tag, the sensor name, the
 * level count and the image values are then tested in that order, and the first failing test
 * decides the verdict. A Choice binds that verdict to the mouse that was current when the file was
 * chosen. Apply writes through the write path and announces the result to the macro library and
 * the device state.
 */
#include "settingsimport.h"

#include "devicestate.h"
#include "macrolibrary.h"
#include "settingsfile.h"
#include "trace.h"
#include "wholefile.h"

#include <QBuffer>
#include <cstring>

namespace SettingsImport {

int Checked::Code(FlashDataMap *out) const
{
    // out must not be null; without an image, *out keeps what it held.
    if (image)
        *out = *image;
    return int(verdict);
}

Checked Check(const QByteArray &content, const ImageModel &model)
{
    // QBuffer needs a non-const array, hence the copy.
    QByteArray bytes = content;
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    SettingsFile::Blocks blocks;
    const bool whole = SettingsFile::Read(&file, &blocks);
    file.close();
    Checked checked;
    // An unreadable file or a wrong tag stays Unreadable, with no image.
    if (!whole || SettingsFile::BlockText(blocks.tag) != QLatin1String(SettingsFile::kTag))
        return checked;
    if (SettingsFile::BlockText(blocks.sensor) != model.SensorName) {
        checked.verdict = Verdict::WrongModel;
        return checked;
    }
    FlashDataMap image;
    std::memcpy(static_cast<void *>(&image), blocks.image.constData(), kFlashDataMapSize);
    checked.image = image;
    // Too many levels gives WrongModel; values the model cannot hold leave the default Unreadable.
    // In both cases the image is kept.
    if (image.DpiLevelCount > model.LevelSlots)
        checked.verdict = Verdict::WrongModel;
    else if (ImageFits(image, model))
        checked.verdict = Verdict::Fits;
    return checked;
}

Checked CheckFile(const QString &path, const ImageModel &model)
{
    QByteArray content;
    if (!WholeFile::Read(path, &content)) {
        qCDebug(lcTrace) << "failed";
        return Checked();
    }
    return Check(content, model);
}

Choice ChooseForCurrentDevice(const QString &path)
{
    Choice choice;
    choice.path = path;
    // The mouse is captured now, so a later change of device cannot redirect the write.
    choice.mouse = g_CurrentDevice.Get();
    choice.checked = CheckFile(path, ImageModel::OfCurrentDevice());
    return choice;
}

namespace {

// What the mouse took (the file's image with the device's own bytes) is
// handed to the pages as an import. The macro copies it brings are agreed
// with no macro file: they never replace one that differs.
WriteResult Announced(WriteResult result, const FlashDataMap &image)
{
    // The macro library hears of any result that did not fail, for example NotYetRead; the device
    // state takes an image only on Done, and it takes the image read back from the mouse, not the
    // file's.
    if (!WriteFailed(result))
        MacroLibrary::Instance()->ImportedSettings(image);
    if (result == WriteResult::Done)
        DeviceState::Instance()->TakeImported(ReadImage());
    return result;
}

}  // namespace

WriteResult Apply(const FlashDataMap &image)
{
    return Announced(WriteWholeImage(image), image);
}

WriteResult Apply(const Choice &choice)
{
    // Refused here announces nothing.
    if (choice.checked.verdict != Verdict::Fits || !choice.checked.image)
        return WriteResult::Refused;
    return Announced(WriteWholeImageFor(*choice.checked.image, choice.mouse), *choice.checked.image);
}

}  // namespace SettingsImport
