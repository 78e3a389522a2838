#pragma once
// The names in a folder as the folder holds them: no sort, and no stat where
// the file system reports an entry's type with its name (most do), so a
// folder of thousands of files costs one pass over its names. Below the
// per-user base folder the folder is reached as OwnFolder reaches it: one
// behind a link (or with anything else in the way) is not listed at all.

#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace FolderNames {

// Every entry of `folder` except "." and ".." (only those whose encoded name
// `keep` takes, when given); empty when the folder cannot be read.
QStringList All(const QString &folder, bool (*keep)(const char *encodedName) = nullptr);

// The regular files of `folder` whose names do not begin with "." (no
// folders, links, devices or hidden files).
QStringList VisibleFiles(const QString &folder);

// What `folder` itself is, reached as the listings reach it; false when it
// cannot be opened.
bool StatFolder(const QString &folder, struct stat *info);

}  // namespace FolderNames
