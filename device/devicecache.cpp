/*
 * Writes and reads the per-model cache files. A save serialises the image with
 * QDataStream::writeBytes, which gives a 4-byte length and then the bytes, and skips the write
 * when the file on disk already holds exactly that content. A load reads the file, decodes it into
 * a local image and checks that the image fits the current device's model. Only then does it copy
 * into the caller's image, so any failure leaves the caller's image untouched.
 */
#include "devicecache.h"

#include "imagecheck.h"
#include "ownfolder.h"
#include "paths.h"
#include "wholefile.h"

#include <QDataStream>
#include <QDir>
#include <cstring>

namespace {

constexpr qint64 kBlockHeaderSize = 4;
// 4 + 10,428 = 10,432 bytes; DecodeDeviceCache accepts only content of exactly this size.
constexpr qint64 kCacheFileSize = kBlockHeaderSize + kFlashDataMapSize;

// Names come from DeviceCacheName; anything that could leave the folder or
// name the folder itself is refused.
bool IsPlainFileName(const QString &name)
{
    // Empty names, "." and "..", and any name with a forward or back slash are refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString CachePath(const QString &name)
{
    return DeviceCacheFolder() + QLatin1Char('/') + name;
}

}  // namespace

QString DeviceCacheFolder()
{
    return Paths::BaseFolder() + QStringLiteral("/Device_Info");
}

QString DeviceCacheName(uint8_t cid, uint8_t mid)
{
    return QString::asprintf("Device_CID%02X_MID%02X.bin", unsigned(cid), unsigned(mid));
}

bool SaveDeviceCache(const QString &name, const FlashDataMap &image)
{
    // The folder is made before anything is written; if it cannot be made, nothing is saved.
    if (!IsPlainFileName(name) || !OwnFolder::MakeFolder(DeviceCacheFolder()))
        return false;
    QByteArray content;
    QDataStream out(&content, QIODevice::WriteOnly);
    // writeBytes puts the length as a big-endian quint32 ahead of the raw bytes, which gives the
    // block layout that DecodeDeviceCache expects.
    out.writeBytes(reinterpret_cast<const char *>(&image), kFlashDataMapSize);
    if (out.status() != QDataStream::Ok)
        return false;
    // The way back to the device list saves the image each time; an image that
    // did not change is not written (and synced) again.
    QByteArray onDisk;
    // An unreadable or different file falls through to the write below.
    if (WholeFile::Read(CachePath(name), &onDisk, kCacheFileSize) && onDisk == content)
        return true;
    return WholeFile::Write(CachePath(name), content);
}

bool LoadDeviceCache(const QString &name, FlashDataMap *image)
{
    if (!image || !IsPlainFileName(name))
        return false;
    QByteArray content;
    FlashDataMap loaded;
    // Decoded into a local image, so a file that fails the fit check never reaches *image.
    if (!WholeFile::Read(CachePath(name), &content, kCacheFileSize) || !DecodeDeviceCache(content, &loaded))
        return false;
    if (!ImageFits(loaded, ImageModel::OfCurrentDevice()))
        return false;
    *image = loaded;
    return true;
}

bool DecodeDeviceCache(const QByteArray &content, FlashDataMap *image)
{
    // The size is checked first, so a truncated or oversized file is refused before anything is
    // read.
    if (!image || content.size() != kCacheFileSize)
        return false;
    QDataStream in(content);
    quint32 length = 0;
    in >> length;
    // A file of the right size whose length prefix names any other size is refused.
    if (in.status() != QDataStream::Ok || length != quint32(kFlashDataMapSize))
        return false;
    FlashDataMap loaded;
    // readRawData returns the count read; anything short of a whole image is refused.
    if (in.readRawData(reinterpret_cast<char *>(&loaded), kFlashDataMapSize) != kFlashDataMapSize)
        return false;
    // The caller's image is written only here, once all checks have passed.
    std::memcpy(image, &loaded, sizeof(FlashDataMap));
    return true;
}
