#pragma once
// A settings file as the button page exports it, block by block, with the
// faults a damaged or hand-made file may have: other block contents, a
// length field that does not match its block, a file cut short.

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

namespace Fixtures {

struct ExportFile {
    QByteArray tag = QByteArray("Qelvo").leftJustified(12, '\0');
    QByteArray sensor = QByteArray("3950").leftJustified(12, '\0');
    QByteArray image;
    qint64 imageLengthOverride = -1;
    qint64 tagLengthOverride = -1;
    int truncateTo = -1;

    static QByteArray NameBlock(const QByteArray &name) { return name.leftJustified(12, '\0', true); }

    QByteArray Bytes() const
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        auto block = [&out](const QByteArray &data, qint64 lengthOverride) {
            out << quint32(lengthOverride >= 0 ? quint32(lengthOverride) : quint32(data.size()));
            out.writeRawData(data.constData(), data.size());
        };
        block(tag, tagLengthOverride);
        block(sensor, -1);
        block(image, imageLengthOverride);
        return truncateTo >= 0 ? bytes.left(truncateTo) : bytes;
    }

    bool Write(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes()) == Bytes().size();
    }
};

}  // namespace Fixtures
