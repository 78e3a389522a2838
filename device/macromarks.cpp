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
#include <optional>

namespace {

// The marks taken over from the earlier list, which knew no mouse.
const char kAnyMouse[] = "*";
// Format 1 knew saved files only; format 2 names each mark's change.
constexpr int kEarlierFormat = 1;
constexpr int kFormat = 2;
// The earlier list of names is far below this.
constexpr qint64 kMaxEarlierFileBytes = 64 * 1024;

const char kNone[] = "none";
const char kSaved[] = "saved";
const char kDeleted[] = "deleted";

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

QString TextOf(MacroMarks::Change change)
{
    switch (change) {
    case MacroMarks::Change::None:
        return QLatin1String(kNone);
    case MacroMarks::Change::Saved:
        break;
    case MacroMarks::Change::Deleted:
        return QLatin1String(kDeleted);
    }
    return QLatin1String(kSaved);
}

std::optional<MacroMarks::Change> ChangeOf(const QJsonValue &value, int format)
{
    if (format == kEarlierFormat)
        return value.isUndefined() ? std::optional<MacroMarks::Change>(MacroMarks::Change::Saved) : std::nullopt;
    const QString text = value.toString();
    if (text == QLatin1String(kNone))
        return MacroMarks::Change::None;
    if (text == QLatin1String(kSaved))
        return MacroMarks::Change::Saved;
    if (text == QLatin1String(kDeleted))
        return MacroMarks::Change::Deleted;
    return std::nullopt;
}

// A mark of a file, or null when the object does not make sense.
std::optional<MacroMarks::Mark> MarkOf(const QJsonObject &object, int format)
{
    MacroMarks::Mark mark;
    mark.mouse = object.value(QLatin1String("mouse")).toString();
    mark.held = object.value(QLatin1String("held")).toString();
    mark.file = object.value(QLatin1String("file")).toString();
    const std::optional<MacroMarks::Change> change = ChangeOf(object.value(QLatin1String("change")), format);
    if (mark.mouse.isEmpty() || !IsSafeMacroName(mark.held) || !IsSafeMacroName(mark.file) || !change)
        return std::nullopt;
    mark.change = *change;
    for (const QJsonValue &profile : object.value(QLatin1String("reached")).toArray()) {
        const int index = profile.toInt(-1);
        if (!profile.isDouble() || index < 0 || index >= MacroMarks::kMaxProfiles)
            return std::nullopt;
        mark.reached |= quint32(1) << index;
    }
    // Nothing owed, nothing reached.
    if (mark.change == MacroMarks::Change::None)
        mark.reached = 0;
    return mark;
}

}  // namespace

bool MacroMarks::Mark::Reached(int profile) const
{
    return profile >= 0 && profile < kMaxProfiles && (reached & (quint32(1) << profile)) != 0;
}

bool MacroMarks::Mark::Owes(int profile) const
{
    return change != Change::None && !Reached(profile);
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
            marks.m_marks.append(Mark{QLatin1String(kAnyMouse), name, name, Change::Saved, 0});
    }
    return marks;
}

MacroMarks MacroMarks::Parse(const QByteArray &json)
{
    MacroMarks marks;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const int format = document.object().value(QLatin1String("format")).toInt();
    if (!document.isObject() || (format != kFormat && format != kEarlierFormat))
        return marks;
    for (const QJsonValue &value : document.object().value(QLatin1String("marks")).toArray()) {
        const std::optional<Mark> mark = MarkOf(value.toObject(), format);
        // One mark per name a mouse holds; a repeated one is no file of ours.
        if (mark && !marks.Own(mark->mouse, mark->held))
            marks.m_marks.append(*mark);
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
                                {QLatin1String("change"), TextOf(mark.change)},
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

// A change owed comes first: the mouse's own, then one taken over from the
// earlier list, then a mark of the mouse that owes nothing.
const MacroMarks::Mark *MacroMarks::Find(const QString &mouse, const QString &recordName) const
{
    if (mouse.isEmpty())
        return nullptr;
    const Mark *owing = nullptr;
    const Mark *anyMouse = nullptr;
    const Mark *holding = nullptr;
    for (const Mark &mark : m_marks) {
        if (!mark.Covers(recordName))
            continue;
        if (mark.mouse == mouse && mark.change != Change::None && !owing)
            owing = &mark;
        else if (mark.mouse == mouse && !holding)
            holding = &mark;
        else if (mark.mouse == QLatin1String(kAnyMouse) && !anyMouse)
            anyMouse = &mark;
    }
    return owing ? owing : anyMouse ? anyMouse : holding;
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

// A mark of the earlier list owes its save on every profile of the mouse,
// unless the mouse has a change of its own for that name.
QList<MacroMarks::Mark> MacroMarks::Claim(const QString &mouse)
{
    QList<Mark> own;
    if (mouse.isEmpty())
        return own;
    for (const Mark &mark : qAsConst(m_marks)) {
        Mark *taken = mark.mouse == QLatin1String(kAnyMouse) ? Own(mouse, mark.held) : nullptr;
        if (taken && taken->change == Change::None)
            *taken = Mark{mouse, mark.held, mark.file, mark.change, 0};
    }
    QList<Mark> kept;
    for (const Mark &mark : qAsConst(m_marks)) {
        if (mark.mouse != QLatin1String(kAnyMouse))
            kept.append(mark);
        else if (!Own(mouse, mark.held))
            kept.append(Mark{mouse, mark.held, mark.file, mark.change, 0});
    }
    m_marks = kept;
    for (const Mark &mark : qAsConst(m_marks)) {
        if (mark.mouse == mouse)
            own.append(mark);
    }
    return own;
}

void MacroMarks::Held(const QString &mouse, const QString &name)
{
    if (mouse.isEmpty() || !IsSafeMacroName(name))
        return;
    const bool covered = std::any_of(m_marks.cbegin(), m_marks.cend(), [&](const Mark &mark) {
        return mark.mouse == mouse && mark.Covers(RecordNameOf(name));
    });
    if (!covered)
        m_marks.append(Mark{mouse, name, name, Change::None, 0});
}

void MacroMarks::ChangeAll(const QString &name, Change change)
{
    for (Mark &mark : m_marks) {
        if (mark.file == name) {
            mark.change = change;
            mark.reached = 0;
        }
    }
}

void MacroMarks::ChangeOwn(const QString &mouse, const QString &held, const QString &file, Change change)
{
    if (mouse.isEmpty())
        return;
    if (Mark *mark = Own(mouse, held)) {
        mark->file = file;
        mark->change = change;
        mark->reached = 0;
        return;
    }
    m_marks.append(Mark{mouse, held, file, change, 0});
}

void MacroMarks::Saved(const QString &mouse, const QString &name)
{
    ChangeAll(name, Change::Saved);
    ChangeOwn(mouse, name, name, Change::Saved);
}

// A mark already of the new name (a macro of that name deleted before, whose
// copies some profile still holds) stands for the renamed macro from now on.
void MacroMarks::Renamed(const QString &mouse, const QString &oldName, const QString &newName)
{
    for (Mark &mark : m_marks) {
        if (mark.file == oldName)
            mark.file = newName;
    }
    ChangeAll(newName, Change::Saved);
    ChangeOwn(mouse, oldName, newName, Change::Saved);
}

void MacroMarks::Removed(const QString &mouse, const QString &name)
{
    ChangeAll(name, Change::Deleted);
    ChangeOwn(mouse, name, name, Change::Deleted);
}

void MacroMarks::Reach(const QString &mouse, const QString &held, int profile, int profileCount)
{
    Mark *mark = Own(mouse, held);
    if (!mark || mark->change == Change::None || profile < 0 || profile >= kMaxProfiles)
        return;
    mark->reached |= quint32(1) << profile;
    const int count = std::min(profileCount, int(kMaxProfiles));
    if (count > 0 && (mark->reached & AllProfiles(count)) == AllProfiles(count))
        Settle(*mark);
}

// Every profile has the change: a deleted macro's mark goes; any other
// stays, owing nothing, under the name its records carry now.
void MacroMarks::Settle(Mark &mark)
{
    const QString mouse = mark.mouse;
    const QString held = mark.held;
    if (mark.change == Change::Deleted || (held != mark.file && Own(mouse, mark.file))) {
        Drop(mouse, held);
        return;
    }
    mark.held = mark.file;
    mark.change = Change::None;
    mark.reached = 0;
}

void MacroMarks::Drop(const QString &mouse, const QString &held)
{
    m_marks.erase(std::remove_if(m_marks.begin(), m_marks.end(),
                                 [&](const Mark &mark) { return mark.mouse == mouse && mark.held == held; }),
                  m_marks.end());
}
