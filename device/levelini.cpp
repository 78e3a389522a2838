/*
 * Reads and writes one decimal number in the Level.ini file, through WholeFile.
 */
#include "levelini.h"

#include "wholefile.h"

#include <QByteArray>

namespace LevelIni {

namespace {
// Returned both for a missing or unreadable file and for an empty first line.
constexpr int kMissingNumber = 1;
}  // namespace

QString PathIn(const QString &folder)
{
    return folder + QStringLiteral("/Level.ini");
}

int ReadNumber(const QString &path)
{
    QByteArray content;
    if (!WholeFile::Read(path, &content))
        return kMissingNumber;
    const int lineEnd = content.indexOf('\n');
    // Only the first line counts; a CRLF line end loses its "\r".
    QByteArray line = lineEnd < 0 ? content : content.left(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return kMissingNumber;
    // A line such as "12a" gives 0, since QString::toInt fails.
    return QString::fromUtf8(line).toInt();
}

bool Write(const QString &path, int value)
{
    return WholeFile::Write(path, QByteArray::number(value));
}

}  // namespace LevelIni
