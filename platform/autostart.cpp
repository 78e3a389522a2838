#include "autostart.h"

#include "ownfolder.h"
#include "productfolder.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Autostart {

namespace {

const QLatin1String kEarlierEntryName("veltrane-orvandel.desktop");
// An entry is a few lines; anything larger is not one this program wrote.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

QString ConfigFolder()
{
    const QString configured = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

// Inside double quotes these four keep their meaning only when escaped.
QString EscapedInQuotes(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// The escapes of a desktop-file string value, which a reader undoes before
// it looks at the quotes.
QString EscapedAsString(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// A string value with its escapes undone (an unknown escape is kept as it is).
QString UnescapedString(const QString &value)
{
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            text += QLatin1Char(' ');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case '\\':
            text += QLatin1Char('\\');
            break;
        default:
            text += c;
            text += next;
        }
    }
    return text;
}

// The program an Exec value starts: its first argument, quoting undone.
QString ExecProgram(const QString &exec)
{
    const QString command = UnescapedString(exec).trimmed();
    QString program;
    bool quoted = false;
    for (int i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (quoted && c == QLatin1Char('\\') && i + 1 < command.size()) {
            program += command.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            break;
        } else {
            program += c;
        }
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The Exec value of the [Desktop Entry] group; empty when there is none.
QString ExecValue(const QByteArray &entry)
{
    bool inEntryGroup = false;
    for (const QByteArray &rawLine : entry.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (inEntryGroup && equals > 0 && line.leftRef(equals).trimmed() == QLatin1String("Exec"))
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

bool SameFile(const QString &one, const QString &other)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
        && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The whole of a regular file `name` in `folder`, read without following a
// link or waiting; false when there is none or it cannot be read whole.
bool ReadEntry(const OwnFolder::Folder &folder, const QString &name, QByteArray *content)
{
    const int fd = folder.OpenFile(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    bool whole = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        if (content->size() + got > kMaxEntryBytes) {
            whole = false;
            break;
        }
        content->append(buffer, int(got));
    }
    ::close(fd);
    return whole;
}

// The earlier version's entry, there and starting `programPath`.
struct EarlierEntry {
    OwnFolder::Folder folder;
    bool ours = false;
};

EarlierEntry FindEarlierEntry(const QString &programPath)
{
    EarlierEntry earlier;
    const QString path = EarlierEntryPath();
    if (path == EntryPath())
        return earlier;  // the current name: the entry itself
    QString name;
    earlier.folder = OwnFolder::FolderOf(path, &name);
    QByteArray content;
    earlier.ours = ReadEntry(earlier.folder, name, &content) && EntryStarts(content, programPath);
    return earlier;
}

bool RemoveEarlierEntry(const QString &programPath)
{
    const EarlierEntry earlier = FindEarlierEntry(programPath);
    return !earlier.ours || earlier.folder.RemoveFile(kEarlierEntryName);
}

bool RemoveEntry()
{
    const QString path = EntryPath();
    QFile::remove(path);
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
}

}  // namespace

QString EntryPath()
{
    return ConfigFolder() + QStringLiteral("/autostart/") + QCoreApplication::applicationName()
        + QStringLiteral(".desktop");
}

QString QuotedExec(const QString &programPath)
{
    QString quoted = QLatin1Char('"') + EscapedInQuotes(programPath) + QLatin1Char('"');
    // A lone % would be read as a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return EscapedAsString(quoted);
}

QByteArray EntryText(const QString &programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=")
        + EscapedAsString(QString::fromLatin1(ProductFolder::Title())) + QStringLiteral("\nExec=")
        + QuotedExec(programPath) + QLatin1Char('\n');
    return text.toUtf8();
}

bool EntryStarts(const QByteArray &entry, const QString &programPath)
{
    const QString program = ExecProgram(ExecValue(entry));
    return !program.isEmpty() && (program == programPath || SameFile(program, programPath));
}

QString EarlierEntryPath()
{
    return ConfigFolder() + QStringLiteral("/autostart/") + kEarlierEntryName;
}

bool HasEarlierEntry(const QString &programPath)
{
    return FindEarlierEntry(programPath).ours;
}

bool Enable(const QString &programPath)
{
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !WholeFile::Write(path, EntryText(programPath)))
        return false;
    if (RemoveEarlierEntry(programPath))
        return true;
    // Both would start the program at every login.
    RemoveEntry();
    return false;
}

bool Disable(const QString &programPath)
{
    const bool removed = RemoveEntry();
    return RemoveEarlierEntry(programPath) && removed;
}

}  // namespace Autostart
