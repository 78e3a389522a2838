#pragma once
// The level file of the sensor page's per-user folder ("Level.ini"): one
// number, written whole as decimal text without a line end. Nothing reads
// the number but the DPI panel's level count, which nothing uses.

#include <QString>

namespace LevelIni {

// The file in `folder`.
QString PathIn(const QString &folder);

// The file's first line as a decimal number: 1 when the file is missing,
// unreadable or its first line empty, 0 when the line is no number.
int ReadNumber(const QString &path);

// Replaces the file with `value` in decimal, whole or not at all.
bool Write(const QString &path, int value);

}  // namespace LevelIni
