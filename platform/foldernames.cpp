/*
 * Each call opens the folder afresh through OwnFolder::Folder::Open, never creating it, and asks
 * that one open folder for its names or its own stat.
 */
#include "foldernames.h"

#include "ownfolder.h"

namespace FolderNames {

namespace {

bool IsVisible(const char *encodedName)
{
    // Only a leading dot hides a name; "." and ".." are already left out by Entries.
    return encodedName[0] != '.';
}

}  // namespace

QStringList All(const QString &folder, bool (*keep)(const char *encodedName))
{
    return OwnFolder::Folder::Open(folder).Entries(keep);
}

QStringList VisibleFiles(const QString &folder)
{
    return OwnFolder::Folder::Open(folder).Entries(IsVisible, OwnFolder::Folder::Kind::RegularFile);
}

bool StatFolder(const QString &folder, struct stat *info)
{
    return OwnFolder::Folder::Open(folder).StatSelf(info);
}

}  // namespace FolderNames
