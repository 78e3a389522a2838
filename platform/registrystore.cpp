#include "registrystore.h"

#include "ownfolder.h"
#include "productfolder.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVector>

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

const char *const RegistryStore::kUpdateFailInfo = "UpdateFailInfo";
const char *const RegistryStore::kLanguageIndex = "LanguageIndex";

namespace {

// One lock for every instance: they share the file, and the last parse of it
// below. A std::mutex, whose hand-over between threads the thread sanitizer
// sees (a contended QMutex waits inside Qt, where it does not look).
std::mutex s_fileLock;

struct Entry {
    QString name;
    QString value;
};

// Key paths and names compare case-insensitively; the hashes hold them case-folded.
QString Folded(const QString &text)
{
    return text.toCaseFolded();
}

// A key holds a few values as a rule; only a key with many gets a hash of
// its names, so a file of many small keys allocates no hash per key.
constexpr int kEntriesScannedInOrder = 8;

struct Section {
    QString keyPath;
    QVector<Entry> entries;
    QHash<QString, int> entryIndex;  // folded name -> position; only past kEntriesScannedInOrder

    int Position(const QString &name) const
    {
        if (entryIndex.isEmpty()) {
            for (int i = 0; i < entries.size(); ++i) {
                if (entries.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            }
            return -1;
        }
        return entryIndex.value(Folded(name), -1);
    }
    Entry *Find(const QString &name)
    {
        const int at = Position(name);
        return at < 0 ? nullptr : &entries[at];
    }
    const Entry *Find(const QString &name) const
    {
        const int at = Position(name);
        return at < 0 ? nullptr : &entries.at(at);
    }
    // A name written twice keeps its first value.
    void Add(const QString &name, const QString &value)
    {
        if (Position(name) >= 0)
            return;
        entries.append({name, value});
        if (!entryIndex.isEmpty())
            entryIndex.insert(Folded(name), entries.size() - 1);
        else if (entries.size() > kEntriesScannedInOrder) {
            for (int i = 0; i < entries.size(); ++i)
                entryIndex.insert(Folded(entries.at(i).name), i);
        }
    }
};

// The sections in the file's order, found through a hash of their key paths.
struct Sections {
    QVector<Section> list;
    QHash<QString, int> index;  // folded key path -> position in list

    void clear()
    {
        list.clear();
        index.clear();
    }
    Section *Find(const QString &keyPath)
    {
        const auto found = index.constFind(Folded(keyPath));
        return found == index.constEnd() ? nullptr : &list[found.value()];
    }
    // Reading never copies the list another Sections shares.
    const Section *Find(const QString &keyPath) const
    {
        const auto found = index.constFind(Folded(keyPath));
        return found == index.constEnd() ? nullptr : &list.at(found.value());
    }
    // A key written twice (by hand, or by two programs) reads as one key.
    Section *Open(const QString &keyPath)
    {
        const QString key = Folded(keyPath);
        const auto found = index.constFind(key);
        if (found != index.constEnd())
            return &list[found.value()];
        index.insert(key, list.size());
        list.append({keyPath, {}, {}});
        return &list.last();
    }
};

const char kHeader[] = "; Registry values of the program: [key path below HKEY_CURRENT_USER], then name=value.\n";

// Accepts "HKEY_CURRENT_USER\..." too; the file keeps the path below it.
QString NormalisedKeyPath(QString keyPath)
{
    keyPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString root = QStringLiteral("HKEY_CURRENT_USER\\");
    if (keyPath.startsWith(root, Qt::CaseInsensitive))
        keyPath.remove(0, root.size());
    while (keyPath.startsWith(QLatin1Char('\\')))
        keyPath.remove(0, 1);
    while (keyPath.endsWith(QLatin1Char('\\')))
        keyPath.chop(1);
    keyPath.remove(QLatin1Char('\n'));
    keyPath.remove(QLatin1Char('\r'));
    return keyPath;
}

QString Escaped(const QString &text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (isName && (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(';')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Undoes Escaped. For a name, stops at the first unescaped '=' and reports
// where the value begins.
QString Unescaped(const QString &text, int from, bool isName, int *valueStart)
{
    const int backslash = text.indexOf(QLatin1Char('\\'), from);
    const int equals = isName ? text.indexOf(QLatin1Char('='), from) : -1;
    if (backslash < 0 || (isName && equals >= 0 && equals < backslash)) {
        // Nothing escaped before the end: the common case, taken whole.
        if (!isName)
            return text.mid(from);
        *valueStart = equals < 0 ? -1 : equals + 1;
        return equals < 0 ? text.mid(from) : text.mid(from, equals - from);
    }
    QString out;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isName && c == QLatin1Char('=')) {
            *valueStart = i + 1;
            return out;
        }
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        out += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
    }
    if (isName)
        *valueStart = -1;
    return out;
}

Sections Parse(const QString &content)
{
    Sections sections;
    const int sectionLines = content.count(QLatin1String("\n[")) + 1;
    sections.list.reserve(sectionLines);
    sections.index.reserve(sectionLines);
    int current = -1;  // position of the open section (pointers move as the list grows)
    for (int start = 0; start <= content.size();) {
        int end = content.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = content.size();
        QStringRef line = content.midRef(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                const QString keyPath = NormalisedKeyPath(line.mid(1, close - 1).toString());
                sections.Open(keyPath);
                current = sections.index.value(Folded(keyPath));
            }
            continue;
        }
        if (current < 0)
            continue;  // a value outside any key: unreadable, dropped
        const QString text = line.toString();
        int valueStart = -1;
        const QString name = Unescaped(text, 0, true, &valueStart);
        if (valueStart < 0 || name.isEmpty())
            continue;
        sections.list[current].Add(name, Unescaped(text, valueStart, false, nullptr));
    }
    return sections;
}

// Finding one value without parsing the file: a start asks for two values
// (the language index it moves, the failed-update record), and parsing a
// large file would cost more than the rest of the start. The walk below keeps what
// Parse and Section::Add keep: the first value of a name in the key, wherever
// the key stands in the file; only the lines of that key are decoded.

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Bytes cut from the file at line or bracket boundaries, decoded as the whole
// file's decoding gives them: QString::fromUtf8 drops a byte-order mark at the
// start of what it decodes, which only the file's first one is.
QString DecodedSlice(const char *data, const char *end)
{
    QString text;
    while (end - data >= 3 && std::memcmp(data, kByteOrderMark, 3) == 0) {
        text += QChar(0xFEFF);
        data += 3;
    }
    return text + QString::fromUtf8(data, int(end - data));
}

char AsciiFolded(char c)
{
    if (c == '/')
        return '\\';  // NormalisedKeyPath reads it as a backslash
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The key a lookup looks for, normalised and case-folded as the parsed file's
// index holds it. A section line of plain ASCII (the rule) is compared with it
// byte by byte; any other is decoded and normalised like Parse does.
class KeyMatcher
{
public:
    explicit KeyMatcher(const QString &keyPath) : m_folded(Folded(NormalisedKeyPath(keyPath)))
    {
        for (const QChar c : m_folded)
            m_asciiOnly = m_asciiOnly && c.unicode() < 0x80;
        if (m_asciiOnly)
            m_ascii = m_folded.toLatin1();
    }

    const QString &FoldedKey() const { return m_folded; }

    // False when a section line of `length` bytes (after its '[') cannot name
    // the key: decoding never makes a text longer than its bytes, and
    // normalising and case folding never lengthen it.
    bool MayMatch(ptrdiff_t length) const { return length >= m_folded.size(); }

    // The text between a section line's '[' and its last ']'.
    bool Matches(const char *begin, const char *end) const
    {
        if (!MayMatch(end - begin))
            return false;
        bool plain = true;
        for (const char *c = begin; c < end && plain; ++c)
            plain = static_cast<unsigned char>(*c) < 0x80 && *c != '\r';
        if (!plain)
            return Folded(NormalisedKeyPath(DecodedSlice(begin, end))) == m_folded;
        if (!m_asciiOnly)
            return false;  // an ASCII line folds to ASCII
        static const char kRoot[] = "hkey_current_user\\";
        const size_t rootLength = sizeof kRoot - 1;
        if (size_t(end - begin) >= rootLength) {
            size_t i = 0;
            while (i < rootLength && AsciiFolded(begin[i]) == kRoot[i])
                ++i;
            if (i == rootLength)
                begin += rootLength;
        }
        while (begin < end && AsciiFolded(*begin) == '\\')
            ++begin;
        while (end > begin && AsciiFolded(end[-1]) == '\\')
            --end;
        if (end - begin != m_ascii.size())
            return false;
        for (int i = 0; i < m_ascii.size(); ++i) {
            if (AsciiFolded(begin[i]) != m_ascii.at(i))
                return false;
        }
        return true;
    }

private:
    QString m_folded;
    QByteArray m_ascii;
    bool m_asciiOnly = true;
};

// The next line that starts with '[' after the line that starts at `from`.
const char *NextSectionLine(const char *from, const char *end)
{
    for (const char *at = from + 1; at < end; ++at) {
        at = static_cast<const char *>(std::memchr(at, '[', size_t(end - at)));
        if (!at)
            return nullptr;
        if (at[-1] == '\n')
            return at;
    }
    return nullptr;
}

// The value `name` has in the key of `key` in the file's bytes, as the parsed
// file would give it. Lines outside the key are skipped a section line at a
// time. The parse decodes the file up to its first NUL byte, and so does this.
bool FindInContent(const QByteArray &content, const KeyMatcher &key, const QString &name, QString *value)
{
    const char *line = content.constData();
    const char *const nul = static_cast<const char *>(std::memchr(line, '\0', size_t(content.size())));
    const char *const end = nul ? nul : line + content.size();
    if (content.startsWith(kByteOrderMark))
        line += 3;
    bool inKey = false;
    while (line < end) {
        if (!inKey && *line != '[') {
            line = NextSectionLine(line, end);
            if (!line)
                return false;
        }
        const char *newline = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
        const char *lineEnd = newline ? newline : end;
        const char *textEnd = lineEnd > line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        if (textEnd > line && *line == '[') {
            // A section line without its ']' leaves the key as it was.
            if (inKey || key.MayMatch(textEnd - line - 1)) {
                const char *close = static_cast<const char *>(::memrchr(line, ']', size_t(textEnd - line)));
                if (close && close > line)
                    inKey = key.Matches(line + 1, close);
            }
        } else if (inKey && textEnd > line && *line != ';') {
            const QString text = DecodedSlice(line, textEnd);
            int valueStart = -1;
            const QString found = Unescaped(text, 0, true, &valueStart);
            if (valueStart >= 0 && !found.isEmpty() && found.compare(name, Qt::CaseInsensitive) == 0) {
                *value = Unescaped(text, valueStart, false, nullptr);
                return true;
            }
        }
        if (!newline)
            break;
        line = newline + 1;
    }
    return false;
}

QString Serialised(const Sections &sections)
{
    QString out = QString::fromLatin1(kHeader);
    for (const Section &section : sections.list) {
        if (section.entries.isEmpty())
            continue;
        out += QLatin1Char('[') + section.keyPath + QLatin1String("]\n");
        for (const Entry &entry : section.entries)
            out += Escaped(entry.name, true) + QLatin1Char('=') + Escaped(entry.value, false) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out;
}

// The file's values; a missing file or anything but a regular file reads as
// empty. False only for a regular file that is there but cannot be read (no
// permission, too large): it must not be replaced by a file that holds only
// the value being changed.
// What identifies one version of the file: every write replaces it (a new
// inode) and changes its times, so a file whose identity is unchanged holds
// what was parsed last time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds
            && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

bool Identify(const QString &filePath, FileIdentity *identity)
{
    struct stat info {};
    if (!WholeFile::StatFile(filePath, &info) || !S_ISREG(info.st_mode))
        return false;
    *identity = {info.st_dev,         info.st_ino,          info.st_size,         info.st_ctim.tv_sec,
                 info.st_ctim.tv_nsec, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    return true;
}

// The last file parsed (under s_fileLock): the start-up asks for several
// values of a file that may be large, and reads it once.
struct ParsedFile {
    QString path;
    FileIdentity identity;
    Sections sections;
};
ParsedFile s_lastParsed;

bool Load(const QString &filePath, Sections *sections)
{
    sections->clear();
    FileIdentity before;
    const bool identified = Identify(filePath, &before);
    if (identified && s_lastParsed.path == filePath && s_lastParsed.identity == before) {
        *sections = s_lastParsed.sections;
        return true;
    }
    QByteArray content;
    if (WholeFile::Read(filePath, &content)) {
        *sections = Parse(QString::fromUtf8(content));
        FileIdentity after;
        if (identified && Identify(filePath, &after) && after == before)
            s_lastParsed = {filePath, before, *sections};
        return true;
    }
    return !WholeFile::IsRegularFile(filePath, std::numeric_limits<qint64>::max());
}

Sections Load(const QString &filePath)
{
    Sections sections;
    Load(filePath, &sections);
    return sections;
}

bool Save(const QString &filePath, const Sections &sections)
{
    if (!OwnFolder::MakeFolder(QFileInfo(filePath).absolutePath()))
        return false;
    return WholeFile::Write(filePath, Serialised(sections).toUtf8());
}

const Entry *FindEntry(const Sections &sections, const QString &keyPath, const QString &name)
{
    const Section *section = sections.Find(NormalisedKeyPath(keyPath));
    return section ? section->Find(name) : nullptr;
}

enum class Lookup { Found, Missing, Unreadable };

// The answers found in the file as it was when they were looked up (under
// s_fileLock): the start and every device change ask the same few things.
struct LookedUpFile {
    struct Answer {
        QString key;  // normalised and case-folded
        QString name;
        bool found;
        QString value;
    };
    static constexpr int kAnswersKept = 16;
    QString path;
    FileIdentity identity;
    QVector<Answer> answers;
};
LookedUpFile s_lastLookedUp;

// One value of the file, from its last parse when the file is unchanged since,
// else found in its bytes without a parse. Unreadable: a regular file that
// cannot be read, which Load reports as false.
Lookup LookUp(const QString &filePath, const QString &keyPath, const QString &name, QString *value)
{
    FileIdentity before;
    const bool identified = Identify(filePath, &before);
    if (identified && s_lastParsed.path == filePath && s_lastParsed.identity == before) {
        const Entry *entry = FindEntry(s_lastParsed.sections, keyPath, name);
        if (entry)
            *value = entry->value;
        return entry ? Lookup::Found : Lookup::Missing;
    }
    const KeyMatcher key(keyPath);
    const bool sameFile = identified && s_lastLookedUp.path == filePath && s_lastLookedUp.identity == before;
    if (sameFile) {
        for (const LookedUpFile::Answer &answer : std::as_const(s_lastLookedUp.answers)) {
            if (answer.key == key.FoldedKey() && answer.name == name) {
                *value = answer.value;
                return answer.found ? Lookup::Found : Lookup::Missing;
            }
        }
    }
    QByteArray content;
    if (!WholeFile::Read(filePath, &content))
        return WholeFile::IsRegularFile(filePath, std::numeric_limits<qint64>::max()) ? Lookup::Unreadable
                                                                                     : Lookup::Missing;
    const bool found = FindInContent(content, key, name, value);
    FileIdentity after;
    if (identified && Identify(filePath, &after) && after == before) {
        if (!sameFile || s_lastLookedUp.answers.size() >= LookedUpFile::kAnswersKept)
            s_lastLookedUp = {filePath, before, {}};
        s_lastLookedUp.answers.append({key.FoldedKey(), name, found, found ? *value : QString()});
    }
    return found ? Lookup::Found : Lookup::Missing;
}

QString ProductTitle()
{
    return QString::fromLatin1(ProductFolder::Title());
}

}  // namespace

RegistryStore::RegistryStore() : m_filePath(DefaultFilePath()) {}

RegistryStore::RegistryStore(const QString &filePath) : m_filePath(filePath) {}

QString RegistryStore::DefaultFilePath()
{
    return ProductFolder::Base() + "/registry.ini";
}

QString RegistryStore::Value(const QString &keyPath, const QString &name, const QString &fallback) const
{
    const std::lock_guard<std::mutex> lock(s_fileLock);
    QString value;
    return LookUp(m_filePath, keyPath, name, &value) == Lookup::Found ? value : fallback;
}

int RegistryStore::IntValue(const QString &keyPath, const QString &name, int fallback) const
{
    bool ok = false;
    const int value = Value(keyPath, name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool RegistryStore::Contains(const QString &keyPath, const QString &name) const
{
    const std::lock_guard<std::mutex> lock(s_fileLock);
    QString value;
    return LookUp(m_filePath, keyPath, name, &value) == Lookup::Found;
}

QStringList RegistryStore::ValueNames(const QString &keyPath) const
{
    const std::lock_guard<std::mutex> lock(s_fileLock);
    const Sections sections = Load(m_filePath);
    QStringList names;
    if (const Section *section = sections.Find(NormalisedKeyPath(keyPath))) {
        for (const Entry &entry : section->entries)
            names.append(entry.name);
    }
    return names;
}

bool RegistryStore::SetValue(const QString &keyPath, const QString &name, const QString &value)
{
    if (name.isEmpty())
        return false;
    const std::lock_guard<std::mutex> lock(s_fileLock);
    // A value that is there already is not written again (nor the file
    // parsed): the device's version comes at every start, and a large file's
    // write holds the lock that the start's reads wait for.
    QString stored;
    const Lookup found = LookUp(m_filePath, keyPath, name, &stored);
    if (found == Lookup::Unreadable)
        return false;
    if (found == Lookup::Found && stored == value)
        return true;
    Sections sections;
    if (!Load(m_filePath, &sections))
        return false;
    Section *section = sections.Open(NormalisedKeyPath(keyPath));
    if (Entry *entry = section->Find(name))
        entry->value = value;
    else
        section->Add(name, value);
    return Save(m_filePath, sections);
}

bool RegistryStore::Remove(const QString &keyPath, const QString &name)
{
    const std::lock_guard<std::mutex> lock(s_fileLock);
    QString stored;
    const Lookup found = LookUp(m_filePath, keyPath, name, &stored);
    if (found != Lookup::Found)
        return found == Lookup::Missing;  // nothing to remove
    Sections sections;
    if (!Load(m_filePath, &sections))
        return false;
    // Looked up without copying the parsed file (which the cache shares).
    if (!FindEntry(std::as_const(sections), keyPath, name))
        return true;  // gone since it was looked up
    Section *section = sections.Find(NormalisedKeyPath(keyPath));
    auto &entries = section->entries;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            entries.remove(i);
            break;
        }
    }
    return Save(m_filePath, sections);
}

QString RegistryStore::MouseDriveTestKey()
{
    return "Software\\" + ProductTitle() + "\\" + ProductTitle() + "\\Mouse Drive Test";
}

QString RegistryStore::ProductKey()
{
    return "Software\\" + ProductTitle() + "\\" + ProductTitle() + "\\" + ProductTitle();
}

QString RegistryStore::RunKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

QString RegistryStore::MouseVerName(const QString &cid, const QString &mid)
{
    return "MouseVer" + cid + mid;
}
