#include "foldernames.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

namespace FolderNames {

namespace {

bool IsDotOrDotDot(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The entry's type from the name's record, or from lstat when the file
// system does not report it.
bool IsRegularFile(const QByteArray &folder, const dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_REG;
    struct stat info {};
    const QByteArray path = folder + '/' + entry->d_name;
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QStringList Names(const QString &folder, const std::function<bool(const QByteArray &, const dirent *)> &take)
{
    QStringList names;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (!IsDotOrDotDot(entry->d_name) && take(encoded, entry))
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

}  // namespace

QStringList All(const QString &folder, bool (*keep)(const char *encodedName))
{
    return Names(folder, [keep](const QByteArray &, const dirent *entry) { return !keep || keep(entry->d_name); });
}

QStringList VisibleFiles(const QString &folder)
{
    return Names(folder, [](const QByteArray &dir, const dirent *entry) {
        return entry->d_name[0] != '.' && IsRegularFile(dir, entry);
    });
}

}  // namespace FolderNames
