#include "macromarks.h"

#include "macrofile.h"
#include "macrorecord.h"
#include "paths.h"
#include "wholefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>

namespace {

// The marks taken over from the earlier list, which knew no mouse.
const char kAnyMouse[] = "*";
constexpr int kFormat = 1;
// The earlier list of names is far below this.
constexpr qint64 kMaxEarlierFileBytes = 64 * 1024;

// The name as a record of the mouse carries it.
QString RecordNameOf(const QString &name)
{
    return MacroNamePrefix(name);
}

quint32 AllProfiles(int count)
{
    return count >= MacroMarks::kMaxProfiles ? ~quint32(0) : (quint32(1) << count) - 1;
}

QStringList EarlierNames()
{
    QByteArray content;
    if (!WholeFile::Read(MacroMarks::EarlierFilePath(), &content, kMaxEarlierFileBytes))
        return {};
    QStringList names;
    for (const QByteArray &line : content.split('\n')) {
        const QString name = QString::fromUtf8(line);
        if (IsSafeMacroName(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

}  // namespace

bool MacroMarks::Mark::Reached(int profile) const
{
    return profile >= 0 && profile < kMaxProfiles && (reached & (quint32(1) << profile)) != 0;
}

bool MacroMarks::Mark::Covers(const QString &recordName) const
{
    return !recordName.isEmpty() && (RecordNameOf(held) == recordName || RecordNameOf(file) == recordName);
}

QString MacroMarks::FilePath()
{
    return Paths::BaseFolder() + QStringLiteral("/usersetting/MacroMarks.json");
}

QString MacroMarks::EarlierFilePath()
{
    return Paths::BaseFolder() + QStringLiteral("/usersetting/PendingMacros");
}

QString MacroMarks::MouseOf(const DeviceAllInfo &device)
{
    if (device.Path.isEmpty() && device.Mid == 0)
        return QString();
    QByteArray address;
    for (const char byte : device.Address)
        address.append(byte);
    return QStringLiteral("%1-%2-%3").arg(device.Mid).arg(device.Cid).arg(QString::fromLatin1(address.toHex()));
}

MacroMarks MacroMarks::Load()
{
    QByteArray content;
    MacroMarks marks = WholeFile::Read(FilePath(), &content, kMaxFileBytes) ? Parse(content) : MacroMarks();
    if (!QFile::exists(EarlierFilePath()))
        return marks;
    marks.m_tookEarlierList = true;
    for (const QString &name : EarlierNames()) {
        if (!marks.Own(QLatin1String(kAnyMouse), name))
            marks.m_marks.append(Mark{QLatin1String(kAnyMouse), name, name, 0});
    }
    return marks;
}

MacroMarks MacroMarks::Parse(const QByteArray &json)
{
    MacroMarks marks;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject() || document.object().value(QLatin1String("format")).toInt() != kFormat)
        return marks;
    for (const QJsonValue &value : document.object().value(QLatin1String("marks")).toArray()) {
        const QJsonObject object = value.toObject();
        Mark mark;
        mark.mouse = object.value(QLatin1String("mouse")).toString();
        mark.held = object.value(QLatin1String("held")).toString();
        mark.file = object.value(QLatin1String("file")).toString();
        bool sound = !mark.mouse.isEmpty() && IsSafeMacroName(mark.held) && IsSafeMacroName(mark.file);
        for (const QJsonValue &profile : object.value(QLatin1String("reached")).toArray()) {
            const int index = profile.toInt(-1);
            sound = sound && profile.isDouble() && index >= 0 && index < kMaxProfiles;
            if (sound)
                mark.reached |= quint32(1) << index;
        }
        // One mark per name a mouse holds; a repeated one is no file of ours.
        if (sound && !marks.Own(mark.mouse, mark.held))
            marks.m_marks.append(mark);
    }
    return marks;
}

QByteArray MacroMarks::Serialized() const
{
    QJsonArray list;
    for (const Mark &mark : m_marks) {
        QJsonArray reached;
        for (int profile = 0; profile < kMaxProfiles; ++profile) {
            if (mark.Reached(profile))
                reached.append(profile);
        }
        list.append(QJsonObject{{QLatin1String("mouse"), mark.mouse},
                                {QLatin1String("held"), mark.held},
                                {QLatin1String("file"), mark.file},
                                {QLatin1String("reached"), reached}});
    }
    const QJsonObject root{{QLatin1String("format"), kFormat}, {QLatin1String("marks"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool MacroMarks::Store() const
{
    if (!WholeFile::Write(FilePath(), Serialized()))
        return false;
    if (m_tookEarlierList)
        QFile::remove(EarlierFilePath());
    return true;
}

MacroMarks::Mark *MacroMarks::Own(const QString &mouse, const QString &held)
{
    for (Mark &mark : m_marks) {
        if (mark.mouse == mouse && mark.held == held)
            return &mark;
    }
    return nullptr;
}

const MacroMarks::Mark *MacroMarks::Find(const QString &mouse, const QString &recordName) const
{
    if (mouse.isEmpty())
        return nullptr;
    const Mark *anyMouse = nullptr;
    for (const Mark &mark : m_marks) {
        if (!mark.Covers(recordName))
            continue;
        if (mark.mouse == mouse)
            return &mark;
        if (mark.mouse == QLatin1String(kAnyMouse) && !anyMouse)
            anyMouse = &mark;
    }
    return anyMouse;
}

QList<MacroMarks::Mark> MacroMarks::FilesOf(const QString &mouse, const QString &name) const
{
    QList<Mark> found;
    for (const Mark &mark : m_marks) {
        if ((mark.mouse == mouse || mark.mouse == QLatin1String(kAnyMouse)) && mark.file == name)
            found.append(mark);
    }
    return found;
}

QList<MacroMarks::Mark> MacroMarks::Claim(const QString &mouse)
{
    QList<Mark> own;
    if (mouse.isEmpty())
        return own;
    QList<Mark> kept;
    for (const Mark &mark : qAsConst(m_marks)) {
        if (mark.mouse != QLatin1String(kAnyMouse)) {
            kept.append(mark);
            continue;
        }
        const bool taken = std::any_of(m_marks.cbegin(), m_marks.cend(), [&](const Mark &other) {
            return other.mouse == mouse && other.held == mark.held;
        });
        if (!taken)
            kept.append(Mark{mouse, mark.held, mark.file, 0});
    }
    m_marks = kept;
    for (const Mark &mark : qAsConst(m_marks)) {
        if (mark.mouse == mouse)
            own.append(mark);
    }
    return own;
}

void MacroMarks::Saved(const QString &mouse, const QString &name)
{
    if (mouse.isEmpty())
        return;
    if (Mark *mark = Own(mouse, name)) {
        mark->file = name;
        mark->reached = 0;
        return;
    }
    m_marks.append(Mark{mouse, name, name, 0});
}

void MacroMarks::Renamed(const QString &mouse, const QString &oldName, const QString &newName)
{
    for (Mark &mark : m_marks) {
        if (mark.file == oldName)
            mark.file = newName;
    }
    if (mouse.isEmpty())
        return;
    if (Mark *mark = Own(mouse, oldName)) {
        mark->file = newName;
        mark->reached = 0;
        return;
    }
    m_marks.append(Mark{mouse, oldName, newName, 0});
}

void MacroMarks::Removed(const QString &name)
{
    m_marks.erase(
        std::remove_if(m_marks.begin(), m_marks.end(), [&name](const Mark &mark) { return mark.file == name; }),
        m_marks.end());
}

void MacroMarks::Reach(const QString &mouse, const QString &held, int profile, int profileCount)
{
    Mark *mark = Own(mouse, held);
    if (!mark || profile < 0 || profile >= kMaxProfiles)
        return;
    mark->reached |= quint32(1) << profile;
    const int count = std::min(profileCount, int(kMaxProfiles));
    if (count > 0 && (mark->reached & AllProfiles(count)) == AllProfiles(count))
        Drop(mouse, held);
}

void MacroMarks::Drop(const QString &mouse, const QString &held)
{
    m_marks.erase(std::remove_if(m_marks.begin(), m_marks.end(),
                                 [&](const Mark &mark) { return mark.mouse == mouse && mark.held == held; }),
                  m_marks.end());
}
