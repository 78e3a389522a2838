/*
 * Writes a PNG by hand: the signature, then IHDR, IDAT and IEND chunks, each framed by WriteChunk
 * as a big-endian length, the four type bytes, the data and a CRC-32 over type and data.
 * UnfilteredRows turns the image into rows of 8-bit RGB or RGBA, each led by filter byte 0, and
 * qCompress at level 0 wraps them in a zlib stream for IDAT. WriteStoredPng writes the parts in
 * order and returns false at the first write that comes up short.
 */
#include "storedpng.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QtEndian>

#include <array>

namespace {

quint32 Crc32(const QByteArray &bytes)
{
    // The table is built once, on the first call, with one entry per byte value.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts all ones and the result is inverted, as CRC-32 requires; empty input
    // gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    // PNG stores every integer with its most significant byte first.
    qToBigEndian(value, bytes.data());
    return bytes;
}

bool WriteChunk(QIODevice *device, const char *type, const QByteArray &data)
{
    // The CRC covers the type and the data but not the length; QByteArray(type) stops at the
    // terminating zero, so type must be four characters.
    const QByteArray typed = QByteArray(type) + data;
    const QByteArray chunk = BigEndian32(quint32(data.size())) + typed + BigEndian32(Crc32(typed));
    return device->write(chunk) == chunk.size();
}

// The rows, each led by filter byte 0 (none).
QByteArray UnfilteredRows(const QImage &image, bool alpha)
{
    // Converting to non-premultiplied ARGB32 gives colour values as stored, which is what PNG
    // holds; each row takes 1 + width × channels bytes, e.g. 301 for a 100-wide RGB image.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int channels = alpha ? 4 : 3;
    QByteArray rows;
    rows.reserve(argb.height() * (1 + argb.width() * channels));
    for (int y = 0; y < argb.height(); ++y) {
        rows.append('\0');
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            rows.append(char(qRed(line[x])));
            rows.append(char(qGreen(line[x])));
            rows.append(char(qBlue(line[x])));
            if (alpha)
                rows.append(char(qAlpha(line[x])));
        }
    }
    return rows;
}

}  // namespace

bool WriteStoredPng(const QImage &image, QIODevice *device)
{
    if (image.isNull() || !device)
        return false;
    // An image without alpha gets colour type 2 and its alpha bytes are left out of the rows.
    const bool alpha = image.hasAlphaChannel();
    QByteArray header = BigEndian32(quint32(image.width())) + BigEndian32(quint32(image.height()));
    header.append(char(8));              // bits per channel
    header.append(char(alpha ? 6 : 2));  // RGBA or RGB
    header.append(3, '\0');              // deflate, adaptive filtering, no interlace
    // qCompress at level 0 gives a zlib stream of stored blocks, after its
    // own four-byte length.
    const QByteArray data = qCompress(UnfilteredRows(image, alpha), 0).mid(4);
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    // The && chain stops at the first failed write; IEND goes last with empty data.
    return device->write(signature, 8) == 8 && WriteChunk(device, "IHDR", header)
        && WriteChunk(device, "IDAT", data) && WriteChunk(device, "IEND", QByteArray());
}
