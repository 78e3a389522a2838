#pragma once
// The names in a folder as the folder holds them: no sort, and no stat where
// the file system reports an entry's type with its name (most do), so a
// folder of thousands of files costs one pass over its names.

#include <QString>
#include <QStringList>

namespace FolderNames {

// Every entry of `folder` except "." and ".." (only those whose encoded name
// `keep` takes, when given); empty when the folder cannot be read.
QStringList All(const QString &folder, bool (*keep)(const char *encodedName) = nullptr);

// The regular files of `folder` whose names do not begin with "." (no
// folders, links, devices or hidden files).
QStringList VisibleFiles(const QString &folder);

}  // namespace FolderNames
