// vogm-uninstall <build tree>: removes the installation made with
// `cmake --install <build tree>` (scripts/uninstall runs it). The tree's
// install_folders.txt names the DESTDIR and prefix the installation was made
// with and the folders it made; install_manifest.txt lists its files.
//
// A call whose DESTDIR is not the recorded one is refused before anything is
// touched, and so are lists that name anything outside the recorded prefix: a
// file not below it, a folder neither in it nor above it. Paths are compared
// and removed in their normal form, "." and ".." resolved by name. Every file
// and folder is reached from "/" one folder at a time, following no symbolic
// link: a link anywhere on the way, in place of a folder the installation
// made or of one that was there before, stops the removal of what lies
// behind it, with one line that names it. Made folders go deepest first,
// each only once it is empty. The record then keeps what was left, so a
// later run removes it once it is dealt with.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Components = std::vector<std::string>;

constexpr char kDestdirKey[] = "destdir=";
constexpr char kPrefixKey[] = "prefix=";

// A path's names below "/"; empty names (of "//" or a trailing "/") are
// dropped. "." and ".." are kept: Normal() resolves them.
Components Split(const std::string &path)
{
    Components names;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        const std::string::size_type end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string Join(const Components &names, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += '/' + names[i];
    return path.empty() ? std::string("/") : path;
}

std::string Join(const Components &names) { return Join(names, names.size()); }

bool StartsWith(const Components &names, const Components &head)
{
    return names.size() >= head.size() && std::equal(head.begin(), head.end(), names.begin());
}

bool Below(const Components &names, const Components &folder)
{
    return names.size() > folder.size() && StartsWith(names, folder);
}

Components Concat(Components head, const Components &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// "." and ".." taken by name, as the installation takes them ("/.." is "/").
Components Normal(const Components &names)
{
    Components normal;
    for (const std::string &name : names) {
        if (name == "..") {
            if (!normal.empty())
                normal.pop_back();
        } else if (name != ".") {
            normal.push_back(name);
        }
    }
    return normal;
}

bool IsAbsolute(const std::string &path) { return !path.empty() && path[0] == '/'; }

// A relative DESTDIR counts from the current folder, as for the installation.
Components Absolute(const std::string &path)
{
    Components names;
    if (!path.empty() && !IsAbsolute(path)) {
        std::string here(4096, '\0');
        if (getcwd(&here[0], here.size()))
            names = Split(here.c_str());
    }
    return Normal(Concat(names, Split(path)));
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd &operator=(Fd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int Get() const { return m_fd; }
    void Reset()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// How far the walk down to a folder got.
enum class Reach { Opened, Missing, Link, NotFolder, Failed };

struct Walk {
    Reach reach = Reach::Failed;
    Fd folder;         // when Opened
    size_t stop = 0;   // else: how many names lead to the one that stopped it
    int error = 0;     // when Failed
};

// Opens the folder that the first `count` names lead to, from "/" down one
// name at a time, following no link.
Walk OpenFolder(const Components &names, size_t count)
{
    Walk walk;
    walk.folder = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (walk.folder.Get() < 0) {
        walk.error = errno;
        return walk;
    }
    for (size_t i = 0; i < count; ++i) {
        Fd next(openat(walk.folder.Get(), names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            const int error = errno;
            struct stat status;
            walk.stop = i;
            if (error == ENOENT)
                walk.reach = Reach::Missing;
            else if (fstatat(walk.folder.Get(), names[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                walk.reach = S_ISLNK(status.st_mode)  ? Reach::Link
                             : S_ISDIR(status.st_mode) ? Reach::Failed
                                                       : Reach::NotFolder;
            walk.error = error;
            walk.folder.Reset();
            return walk;
        }
        walk.folder = std::move(next);
    }
    walk.reach = Reach::Opened;
    return walk;
}

constexpr char kMissing[] = "missing";

// The lines of a regular file; nothing when they were read, else why not
// (kMissing when there is no such file). It is opened without waiting, so a
// FIFO in its place is refused, not waited on.
std::string ReadLines(const std::string &path, std::vector<std::string> *lines)
{
    Fd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ENOENT ? kMissing : std::strerror(errno);
    struct stat status;
    if (fstat(file.Get(), &status) != 0)
        return std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            return std::strerror(errno);
    }
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = std::min(text.find('\n', start), text.size());
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return std::string();
}

// A line of a list as written, and its normal form.
struct Listed {
    std::string line;
    Components path;
};

struct Record {
    bool named = false;  // it names the DESTDIR and (absolute) prefix
    Components destdir;
    Components prefix;
    std::vector<Listed> folders;  // as the installation named them, without DESTDIR
};

Record ParseRecord(const std::vector<std::string> &lines)
{
    Record record;
    bool destdirNamed = false;
    bool prefixNamed = false;
    for (const std::string &line : lines) {
        if (line.rfind(kDestdirKey, 0) == 0) {
            record.destdir = Normal(Split(line.substr(sizeof kDestdirKey - 1)));
            destdirNamed = true;
        } else if (line.rfind(kPrefixKey, 0) == 0) {
            const std::string prefix = line.substr(sizeof kPrefixKey - 1);
            record.prefix = Normal(Split(prefix));
            prefixNamed = IsAbsolute(prefix);
        } else if (IsAbsolute(line)) {
            record.folders.push_back({line, Normal(Split(line))});
        }
    }
    record.named = destdirNamed && prefixNamed;
    return record;
}

std::string Counted(size_t count, const char *what)
{
    return std::to_string(count) + ' ' + what + (count == 1 ? "" : "s");
}

std::string DestdirText(const Components &destdir)
{
    return destdir.empty() ? std::string("no DESTDIR") : "DESTDIR=" + Join(destdir);
}

class Uninstall
{
public:
    Uninstall(Record record, Components stage) : m_record(std::move(record)), m_stage(std::move(stage))
    {
    }

    void RemoveFiles(const std::vector<Listed> &files)
    {
        for (const Listed &file : files)
            RemoveFile(Concat(m_stage, file.path));
    }

    void RemoveFolders()
    {
        std::vector<std::string> folders;
        for (const Listed &folder : m_record.folders)
            folders.push_back(Join(folder.path));
        // A folder sorts after every folder above it: in reverse, each comes
        // before the folders that hold it.
        std::sort(folders.rbegin(), folders.rend());
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
        for (const std::string &folder : folders) {
            if (!RemoveFolder(Concat(m_stage, Split(folder))))
                m_keptFolders.push_back(folder);
        }
    }

    // Keeps the record of what is left, or removes it when nothing is.
    bool UpdateRecord(const std::string &recordPath)
    {
        if (!Left())
            return unlink(recordPath.c_str()) == 0 || errno == ENOENT;
        std::string text = "# The installation's DESTDIR and prefix and the folders it made, for scripts/uninstall\n";
        text += kDestdirKey + (m_record.destdir.empty() ? std::string() : Join(m_record.destdir)) + '\n';
        text += kPrefixKey + Join(m_record.prefix) + '\n';
        std::vector<std::string> kept = m_keptFolders;
        std::sort(kept.begin(), kept.end());
        for (const std::string &folder : kept)
            text += folder + '\n';
        return WriteWhole(recordPath, text);
    }

    void Summarize(const std::string &manifest, const std::string &recordPath) const
    {
        std::string line = "uninstall: removed " + Counted(m_removedFiles, "file") + " and "
            + Counted(m_removedFolders, "folder") + " of the installation into "
            + Join(Concat(m_stage, m_record.prefix));
        if (m_filesNotThere > 0) {
            line += "; " + Counted(m_filesNotThere, "file") + " that " + manifest + " lists "
                + (m_filesNotThere == 1 ? "was" : "were") + " not there";
        }
        if (Left())
            line += "; it left what the lines above name";
        std::printf("%s\n", line.c_str());
        if (Left())
            std::printf("uninstall: %s keeps the record of what is left; run it again once that is dealt with\n",
                        recordPath.c_str());
        std::fflush(stdout);
    }

private:
    bool Left() const { return m_leftFiles || !m_keptFolders.empty(); }

    void RemoveFile(const Components &path)
    {
        const std::string shown = Join(path);
        Walk walk = OpenFolder(path, path.size() - 1);
        if (walk.reach == Reach::Missing) {
            ++m_filesNotThere;
            return;
        }
        if (walk.reach != Reach::Opened) {
            TellStop(path, walk);
            m_leftFiles = true;
            m_leftPaths.insert(shown);
            return;
        }
        const char *name = path.back().c_str();
        struct stat status;
        if (fstatat(walk.folder.Get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                ++m_filesNotThere;
            else
                LeaveFile(shown, "it could not be reached (" + std::string(std::strerror(errno)) + ")");
        } else if (S_ISDIR(status.st_mode)) {
            LeaveFile(shown, "it is a folder now");
        } else if (unlinkat(walk.folder.Get(), name, 0) == 0) {
            ++m_removedFiles;
        } else if (errno == ENOENT) {
            ++m_filesNotThere;
        } else {
            LeaveFile(shown, "it could not be removed (" + std::string(std::strerror(errno)) + ")");
        }
    }

    // False when the folder stays.
    bool RemoveFolder(const Components &path)
    {
        const std::string shown = Join(path);
        Walk walk = OpenFolder(path, path.size() - 1);
        if (walk.reach == Reach::Missing)
            return true;
        if (walk.reach != Reach::Opened) {
            TellStop(path, walk);
            return Kept(shown);
        }
        const char *name = path.back().c_str();
        struct stat status;
        if (fstatat(walk.folder.Get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return true;
            Leave(shown, "it could not be reached (" + std::string(std::strerror(errno)) + ")");
        } else if (S_ISLNK(status.st_mode)) {
            TellLink(shown);
        } else if (!S_ISDIR(status.st_mode)) {
            Leave(shown, "it is not a folder now");
        } else if (unlinkat(walk.folder.Get(), name, AT_REMOVEDIR) == 0) {
            ++m_removedFolders;
            return true;
        } else if (errno == ENOTEMPTY || errno == EEXIST) {
            const std::string others = EntriesNotLeft(walk.folder.Get(), name, shown);
            // Else it holds only what was left above, whose lines said why.
            if (!others.empty())
                Leave(shown, "it holds what the installation did not put there (" + others + ")");
        } else {
            Leave(shown, "it could not be removed (" + std::string(std::strerror(errno)) + ")");
        }
        return Kept(shown);
    }

    bool Kept(const std::string &shown)
    {
        m_leftPaths.insert(shown);
        return false;
    }

    // The names in a folder that are not what this run left above, the
    // first three of them.
    std::string EntriesNotLeft(int parent, const char *name, const std::string &shown) const
    {
        const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *folder = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!folder) {
            if (fd >= 0)
                close(fd);
            return "what it holds could not be read";
        }
        std::vector<std::string> names;
        while (const dirent *entry = readdir(folder)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != ".." && !m_leftPaths.count(shown + '/' + entryName))
                names.push_back(entryName);
        }
        closedir(folder);
        std::sort(names.begin(), names.end());
        std::string text;
        for (size_t i = 0; i < names.size() && i < 3; ++i)
            text += (i ? ", " : "") + names[i];
        if (names.size() > 3)
            text += " and " + std::to_string(names.size() - 3) + " more";
        return text;
    }

    // Names what stopped the walk down to `path`, once for each thing.
    void TellStop(const Components &path, const Walk &walk)
    {
        const std::string stop = Join(path, walk.stop + 1);
        switch (walk.reach) {
        case Reach::Link:
            TellLink(stop);
            break;
        case Reach::NotFolder:
            Leave(stop, "it is not a folder, so nothing below it is removed");
            break;
        default:
            Leave(stop, "it could not be opened (" + std::string(std::strerror(walk.error))
                            + "), so nothing below it is removed");
        }
    }

    void TellLink(const std::string &link)
    {
        Leave(link, "it is a symbolic link, not a folder; nothing is removed through it");
    }

    void LeaveFile(const std::string &shown, const std::string &why)
    {
        Leave(shown, why);
        m_leftFiles = true;
        m_leftPaths.insert(shown);
    }

    void Leave(const std::string &shown, const std::string &why)
    {
        if (m_told.insert(shown).second)
            std::fprintf(stderr, "uninstall: left %s: %s\n", shown.c_str(), why.c_str());
    }

    // A new file renamed over the old one. Whatever is at the new file's
    // name (a link included) is removed first, never written through.
    static bool WriteWhole(const std::string &path, const std::string &text)
    {
        const std::string temporary = path + ".new";
        if (unlink(temporary.c_str()) != 0 && errno != ENOENT)
            return false;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        const bool written = done == text.size();
        const bool closed = close(fd) == 0;
        if (written && closed && rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }

    Record m_record;
    Components m_stage;
    size_t m_removedFiles = 0;
    size_t m_removedFolders = 0;
    size_t m_filesNotThere = 0;
    bool m_leftFiles = false;
    std::vector<std::string> m_keptFolders;
    std::set<std::string> m_leftPaths;
    std::set<std::string> m_told;
};

int Refuse(const std::string &why)
{
    std::fprintf(stderr, "uninstall: %s\n", why.c_str());
    return 1;
}

// A listed path as the list writes it, with its normal form where that differs.
std::string Shown(const Listed &listed)
{
    const std::string normal = Join(listed.path);
    return normal == listed.line ? listed.line : listed.line + " (that is " + normal + ")";
}

// The manifest's files, each absolute; else why not, in `fault`.
std::vector<Listed> ParseManifest(const std::vector<std::string> &lines, const std::string &manifest,
                                  std::string *fault)
{
    std::vector<Listed> files;
    for (const std::string &line : lines) {
        if (line.empty())
            continue;
        if (!IsAbsolute(line)) {
            *fault = "refused: " + manifest + " lists " + line + ", not an absolute path; nothing was removed";
            return {};
        }
        files.push_back({line, Normal(Split(line))});
    }
    return files;
}

// Why the lists name something outside the recorded prefix (a file not below
// it, a folder neither in it nor above it), or nothing when they do not.
std::string Outside(const std::vector<Listed> &files, const Record &record, const std::string &manifest,
                    const std::string &recordPath)
{
    const std::string prefix = Join(record.prefix);
    for (const Listed &file : files) {
        if (!Below(file.path, record.prefix))
            return "refused: " + manifest + " lists " + Shown(file) + ", not below the prefix " + prefix + " that "
                + recordPath + " names; nothing was removed";
    }
    for (const Listed &folder : record.folders) {
        if (folder.path.empty())
            return "refused: " + recordPath + " names the folder " + Shown(folder)
                + ", which no installation makes; nothing was removed";
        const bool inPrefix = StartsWith(folder.path, record.prefix);
        const bool abovePrefix = Below(record.prefix, folder.path);
        if (!inPrefix && !abovePrefix)
            return "refused: " + recordPath + " names the folder " + Shown(folder) + ", neither in the prefix "
                + prefix + " nor above it; nothing was removed";
    }
    return std::string();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return Refuse("usage: vogm-uninstall <build tree>");
    const std::string tree = argv[1];
    const std::string manifest = tree + "/install_manifest.txt";
    const std::string recordPath = tree + "/install_folders.txt";

    std::vector<std::string> manifestLines;
    const std::string manifestFault = ReadLines(manifest, &manifestLines);
    if (manifestFault == kMissing)
        return Refuse("no " + manifest + " (an installation from " + tree
                      + " writes it once it is done); nothing was removed");
    if (!manifestFault.empty())
        return Refuse(manifest + " could not be read (" + manifestFault + "); nothing was removed");
    std::vector<std::string> recordLines;
    const std::string recordFault = ReadLines(recordPath, &recordLines);
    if (recordFault == kMissing)
        return Refuse("no " + recordPath
                      + " (an uninstall that removes everything removes it too); nothing was removed");
    if (!recordFault.empty())
        return Refuse(recordPath + " could not be read (" + recordFault + "); nothing was removed");
    const Record record = ParseRecord(recordLines);
    if (!record.named)
        return Refuse("refused: " + recordPath + " does not name the DESTDIR and prefix of the installation; install "
                      "from " + tree + " again as before, then run this again; nothing was removed");

    const char *destdir = std::getenv("DESTDIR");
    const Components stage = Absolute(destdir ? destdir : "");
    if (stage != record.destdir)
        return Refuse("refused: the installation from " + tree + " into " + Join(record.prefix) + " was made with "
                      + DestdirText(record.destdir) + ", and this call has " + DestdirText(stage)
                      + "; nothing was removed");
    std::string listFault;
    const std::vector<Listed> files = ParseManifest(manifestLines, manifest, &listFault);
    if (listFault.empty())
        listFault = Outside(files, record, manifest, recordPath);
    if (!listFault.empty())
        return Refuse(listFault);

    Uninstall uninstall(record, stage);
    uninstall.RemoveFiles(files);
    uninstall.RemoveFolders();
    if (!uninstall.UpdateRecord(recordPath))
        std::fprintf(stderr, "uninstall: %s could not be updated (%s)\n", recordPath.c_str(), std::strerror(errno));
    uninstall.Summarize(manifest, recordPath);
    return 0;
}
