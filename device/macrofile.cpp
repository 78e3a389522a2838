/*
 * Reads and writes the per-macro text files. Content and ItemLines turn items into a loop-code
 * line followed by one line per item. ParseMacroFile reverses this by splitting lines into
 * space-separated words and keeping only lines of a recognised shape. Load reads through
 * WholeFile, counts EventListEditor's limits on the items as parsed, then repairs them;
 * BuildRecord and BuildRecordOf pass that result on to BuildMacroRecord. The existence, create,
 * remove and rename functions reach the file through an OwnFolder folder handle rather than by a
 * plain path.
 */
#include "macrofile.h"

#include "eventlisteditor.h"
#include "keynames.h"
#include "macrorecord.h"
#include "ownfolder.h"
#include "paths.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVector>
#include <limits>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace MacroFile {

namespace {

const char kPressDigit[] = "0";
const char kReleaseDigit[] = "1";

// Strips the line end (LF, CR LF, or a stray CR) off a line.
QByteArray WithoutLineEnd(QByteArray line)
{
    // Loops rather than chopping once, so a line such as "10ms\r\r" also loses every trailing CR.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Splits on LF only; a final LF opens no extra line ("a\nb\n" gives "a", "b"), an empty line in
// between stays as an empty entry, and empty content gives no lines at all.
QVector<QByteArray> Lines(const QByteArray &content)
{
    QVector<QByteArray> lines;
    int start = 0;
    while (start < content.size()) {
        int end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        lines.append(WithoutLineEnd(content.mid(start, end - start)));
        start = end + 1;
    }
    return lines;
}

QStringList Words(const QByteArray &line)
{
    // SkipEmptyParts drops the empty words that runs of spaces or leading and trailing spaces
    // would make; a blank line therefore gives no words and is skipped by ParseItemLine. Only a
    // space separates words, so a tab stays inside a word.
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A key line's action digit: press or release; nullopt for anything else.
std::optional<bool> PressOf(const QString &digit)
{
    if (digit == QLatin1String(kPressDigit))
        return true;
    if (digit == QLatin1String(kReleaseDigit))
        return false;
    return std::nullopt;
}

void ParseItemLine(const QStringList &words, MacroItems &items)
{
    // A key line is code, kind and action digit, e.g. "0x04 1 0"; a kind that is not a decimal
    // number, or an action other than "0" or "1", drops the line.
    if (words.size() == 3) {
        bool kindOk = false;
        const int kind = words.at(1).toInt(&kindOk, 10);
        const std::optional<bool> press = PressOf(words.at(2));
        if (kindOk && press)
            items.append(MacroItem::Key(KeyNames::HexCodeToKeyName(words.at(0), kind), *press));
        return;
    }
    if (words.size() != 1)
        return;
    const QString &word = words.first();
    // Delay text is tested before the bare digit; "0" or "1" can never be delay text, since that
    // needs a trailing "ms".
    if (IsDelayText(word)) {
        items.append(MacroItem{word, MacroItem::kDelayType});
        return;
    }
    // Older files hold a bare action digit for a key whose name had no code.
    if (const std::optional<bool> press = PressOf(word))
        items.append(MacroItem::Key(QString(), *press));
}

}  // namespace

QString Folder()
{
    return Paths::BaseFolder() + QStringLiteral("/usersetting/MacroPage");
}

QString PathOf(const QString &folder, const QString &name)
{
    // An unsafe name gives an empty path, which Load turns into Unreadable.
    if (!IsSafeMacroName(name))
        return QString();
    return folder + QLatin1Char('/') + name + QStringLiteral(".ini");
}

QByteArray ItemLine(const MacroItem &item)
{
    if (item.IsDelay())
        return item.text.toUtf8();
    QStringList code = KeyNames::KeyNameToHexCode(item.text);
    if (code.isEmpty())
        code = KeyNames::KeyNameToHexCode(QString());
    // The action digit becomes the last word: code words "0x04", "1" plus "0" join to "0x04 1 0".
    code.append(QLatin1String(item.IsPress() ? kPressDigit : kReleaseDigit));
    return code.join(QLatin1Char(' ')).toUtf8();
}

QByteArray ItemLines(const MacroItems &items)
{
    QByteArray lines;
    for (const MacroItem &item : items)
        lines += ItemLine(item) + '\n';
    return lines;
}

QByteArray Content(int loopCode, const MacroItems &items)
{
    // For loop code 254 and no items this gives "254\n".
    return QByteArray::number(loopCode) + '\n' + ItemLines(items);
}

Parsed ParseMacroFile(const QByteArray &content)
{
    Parsed parsed;
    const QVector<QByteArray> lines = Lines(content);
    if (lines.isEmpty())
        return parsed;
    const QStringList first = Words(lines.first());
    if (!first.isEmpty()) {
        bool ok = false;
        const int code = first.first().toInt(&ok, 10);
        // A first word that is not a decimal number, e.g. "abc", gives 0. Items are only read from
        // the second line on, so the first line is never taken as an item.
        parsed.loopCode = ok ? code : 0;
    }
    for (int i = 1; i < lines.size(); ++i)
        ParseItemLine(Words(lines.at(i)), parsed.items);
    return parsed;
}

bool Write(const QString &path, int loopCode, const MacroItems &items)
{
    return WholeFile::Write(path, Content(loopCode, items));
}

bool Append(const QString &path, const MacroItems &items)
{
    QByteArray content;
    if (!WholeFile::Read(path, &content))
        return false;
    // Without this LF, the first appended item would be joined onto the file's last line. An empty
    // file gets no LF, so its items are written with no loop line before them.
    if (!content.isEmpty() && !content.endsWith('\n'))
        content += '\n';
    return WholeFile::Write(path, content + ItemLines(items));
}

bool Read(const QString &path, Parsed *parsed)
{
    QByteArray content;
    if (!WholeFile::Read(path, &content, kMaxFileBytes))
        return false;
    *parsed = ParseMacroFile(content);
    return true;
}

namespace {

Loaded LoadParsed(const Parsed &parsed)
{
    Loaded loaded;
    // The limits are counted on the items as read, before Repaired; a list that only repair would
    // bring within bounds is still refused.
    if (!EventListEditor::WithinLimits(parsed.items)) {
        loaded.result = LoadResult::OverLimit;
        return loaded;
    }
    loaded.result = LoadResult::Loaded;
    loaded.loopCode = parsed.loopCode;
    loaded.items = EventListEditor::Repaired(parsed.items);
    return loaded;
}

LoadResult BuildLoaded(const Loaded &loaded, const QString &name, MacroRecord *record, int *loopCode)
{
    if (loaded.result != LoadResult::Loaded)
        return loaded.result;
    // A record that cannot be built is reported as OverLimit too; `record` and `*loopCode` stay
    // untouched on every result but Loaded.
    if (!BuildMacroRecord(name, loaded.items, record))
        return LoadResult::OverLimit;
    if (loopCode)
        *loopCode = loaded.loopCode;
    return LoadResult::Loaded;
}

}  // namespace

Loaded Load(const QString &path)
{
    Loaded loaded;
    Parsed parsed;
    if (path.isEmpty())
        return loaded;
    if (!Read(path, &parsed)) {
        // Read refused the file. If the path is still a regular file once no size bound applies,
        // the size is taken as the cause, and the file counts as OverLimit rather than Unreadable.
        if (WholeFile::IsRegularFile(path, std::numeric_limits<qint64>::max()))
            loaded.result = LoadResult::OverLimit;
        return loaded;
    }
    return LoadParsed(parsed);
}

LoadResult BuildRecordOf(const QByteArray &content, const QString &name, MacroRecord *record, int *loopCode)
{
    // The same size bound as Read, so content handed in directly is judged like a file's content.
    if (content.size() > kMaxFileBytes)
        return LoadResult::OverLimit;
    return BuildLoaded(LoadParsed(ParseMacroFile(content)), name, record, loopCode);
}

LoadResult BuildRecord(const QString &path, const QString &name, MacroRecord *record, int *loopCode)
{
    return BuildLoaded(Load(path), name, record, loopCode);
}

bool Exists(const QString &path)
{
    QString name;
    const OwnFolder::Folder folder = OwnFolder::FolderOf(path, &name);
    struct stat info {};
    // A blocked folder counts as taken, so no new macro is named into a path that something stands
    // in the way of.
    return folder.Blocked() || folder.Stat(name, &info);
}

QString FolderInTheWay(const QString &folder)
{
    const OwnFolder::Folder open = OwnFolder::Folder::Open(folder);
    return open.Blocked() ? open.Path() : QString();
}

bool CreateEmpty(const QString &path)
{
    // O_EXCL: an existing entry, a dangling link included, makes the open
    // fail instead of being emptied or followed.
    QString name;
    const int fd = OwnFolder::FolderOf(path, &name).CreateFile(name);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool Remove(const QString &path)
{
    return OwnFolder::RemoveFile(path);
}

bool Rename(const QString &from, const QString &to)
{
    QString fromName;
    const OwnFolder::Folder folder = OwnFolder::FolderOf(from, &fromName);
    const QFileInfo target(to);
    // Both sides of the comparison are cleaned absolute paths, so `to` must name an entry in the
    // very folder `from` was opened in; otherwise RenameFile is not called at all.
    return QDir::cleanPath(target.absolutePath()) == folder.Path() && folder.RenameFile(fromName, target.fileName());
}

bool IsDelayText(const QString &text)
{
    // size <= 2 refuses a bare "ms". In "10ms", indices 0 and 1 must be ASCII digits; "1.5ms"
    // fails on the '.'.
    if (!text.endsWith(QStringLiteral("ms")) || text.size() <= 2)
        return false;
    for (int i = 0; i < text.size() - 2; ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

}  // namespace MacroFile

bool IsSafeMacroName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // NUL falls under Other_Control, so it is refused here too.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool IsValidMacroName(const QString &name)
{
    // Both tests are case-sensitive: "XML" or ".INI" in a name passes. The byte count is that of
    // the local 8-bit encoding, not of UTF-16 characters.
    return IsSafeMacroName(name) && name.toLocal8Bit().size() <= kMacroNameBytes
           && !name.contains(QStringLiteral("xml")) && !name.contains(QStringLiteral(".ini"))
           && !name.startsWith(QLatin1Char('.'));
}
