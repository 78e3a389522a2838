#include "macromarks.h"

#include "macrofile.h"
#include "macrorecord.h"
#include "ownfolder.h"
#include "paths.h"
#include "wholefile.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVector>
#include <algorithm>
#include <functional>
#include <optional>
#include <queue>
#include <utility>

#include <sys/stat.h>

namespace {

// The marks taken over from the earlier list, which knew no mouse.
const char kAnyMouse[] = "*";
// Format 1 knew saved files only; format 2 names each mark's change; format
// 3 follows a macro rather than its name: a deleted macro's marks have no
// file, and each mark says which profiles hold a copy and whether the mouse
// was ever seen holding it.
constexpr int kFirstFormat = 1;
constexpr int kNamedChangesFormat = 2;
constexpr int kFormat = 3;
// The earlier list of names is far below this.
constexpr qint64 kMaxEarlierFileBytes = 64 * 1024;

const char kNone[] = "none";
const char kSaved[] = "saved";
const char kDeleted[] = "deleted";

using Mark = MacroMarks::Mark;
using Change = MacroMarks::Change;

// The name as a record of the mouse carries it.
QString RecordNameOf(const QString &name)
{
    return name.isEmpty() ? QString() : MacroNamePrefix(name);
}

quint32 AllProfiles(int count)
{
    return count >= MacroMarks::kMaxProfiles ? ~quint32(0) : (quint32(1) << std::max(count, 1)) - 1;
}

quint32 BitOf(int profile)
{
    return profile >= 0 && profile < MacroMarks::kMaxProfiles ? quint32(1) << profile : 0;
}

bool OfMouse(const Mark &mark, const QString &mouse)
{
    return mark.mouse == mouse || mark.mouse == QLatin1String(kAnyMouse);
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

QString TextOf(Change change)
{
    switch (change) {
    case Change::None:
        return QLatin1String(kNone);
    case Change::Saved:
        break;
    case Change::Deleted:
        return QLatin1String(kDeleted);
    }
    return QLatin1String(kSaved);
}

std::optional<Change> ChangeOf(const QJsonValue &value, int format)
{
    if (format == kFirstFormat)
        return value.isUndefined() ? std::optional<Change>(Change::Saved) : std::nullopt;
    const QString text = value.toString();
    if (text == QLatin1String(kNone))
        return Change::None;
    if (text == QLatin1String(kSaved))
        return Change::Saved;
    if (text == QLatin1String(kDeleted))
        return Change::Deleted;
    return std::nullopt;
}

std::optional<quint32> ProfilesOf(const QJsonValue &value)
{
    if (!value.isUndefined() && !value.isArray())
        return std::nullopt;
    quint32 bits = 0;
    for (const QJsonValue &profile : value.toArray()) {
        const int index = profile.toInt(-1);
        if (!profile.isDouble() || index < 0 || index >= MacroMarks::kMaxProfiles || double(index) != profile.toDouble())
            return std::nullopt;
        bits |= quint32(1) << index;
    }
    return bits;
}

QJsonArray ProfilesArray(quint32 bits)
{
    QJsonArray profiles;
    for (int profile = 0; profile < MacroMarks::kMaxProfiles; ++profile) {
        if (bits & (quint32(1) << profile))
            profiles.append(profile);
    }
    return profiles;
}

// The file of a mark as a format names it: the earlier formats kept a deleted
// macro's name there.
bool TakeFile(Mark &mark, int format)
{
    if (mark.change == Change::Deleted && format < kFormat) {
        if (!IsSafeMacroName(mark.file))
            return false;
        mark.file.clear();
        return true;
    }
    return mark.change == Change::Deleted ? mark.file.isEmpty() : IsSafeMacroName(mark.file);
}

// A mark, or null when the object does not make sense.
std::optional<Mark> MarkOf(const QJsonObject &object, int format)
{
    Mark mark;
    mark.mouse = object.value(QLatin1String("mouse")).toString();
    mark.held = object.value(QLatin1String("held")).toString();
    mark.file = object.value(QLatin1String("file")).toString();
    const std::optional<Change> change = ChangeOf(object.value(QLatin1String("change")), format);
    if (mark.mouse.isEmpty() || !IsSafeMacroName(mark.held) || !change)
        return std::nullopt;
    mark.change = *change;
    if (!TakeFile(mark, format))
        return std::nullopt;
    const std::optional<quint32> reached = ProfilesOf(object.value(QLatin1String("reached")));
    if (!reached)
        return std::nullopt;
    mark.reached = *reached;
    if (format < kFormat) {
        // Nothing owed, nothing reached; what the profiles hold is not known yet.
        if (mark.change == Change::None)
            mark.reached = 0;
        return mark;
    }
    const std::optional<quint32> holding = ProfilesOf(object.value(QLatin1String("holding")));
    const QJsonValue seen = object.value(QLatin1String("seen"));
    if (!holding || !seen.isBool())
        return std::nullopt;
    mark.holding = *holding;
    mark.seen = seen.toBool();
    return mark;
}

QJsonObject ObjectOf(const Mark &mark)
{
    return QJsonObject{{QLatin1String("mouse"), mark.mouse},
                       {QLatin1String("held"), mark.held},
                       {QLatin1String("file"), mark.file},
                       {QLatin1String("change"), TextOf(mark.change)},
                       {QLatin1String("reached"), ProfilesArray(mark.reached)},
                       {QLatin1String("holding"), ProfilesArray(mark.holding)},
                       {QLatin1String("seen"), mark.seen}};
}

// Which marks a full file lets go first: 0 owing nothing with no copy on any
// profile, 1 owing nothing, 2 a change the mouse was never seen holding, 3
// any other. A held copy's mark is what keeps a later change owed there.
constexpr int kDropRanks = 4;
int DropRank(const Mark &mark)
{
    if (mark.change == Change::None)
        return mark.holding == 0 ? 0 : 1;
    return !mark.seen ? 2 : 3;
}

QString KeyOf(const Mark &mark)
{
    return mark.mouse + QChar(0) + mark.held + QChar(0) + mark.file;
}

// `later` is folded into `kept`: the same macro under the same names on the
// same mouse.
void Fold(Mark &kept, const Mark &later)
{
    const bool keptOwes = kept.change != Change::None;
    const bool laterOwes = later.change != Change::None;
    if (laterOwes && !keptOwes) {
        kept.change = later.change;
        kept.reached = later.reached;
    } else if (keptOwes == laterOwes) {
        kept.reached &= later.reached;
    }
    kept.holding |= later.holding;
    kept.seen = kept.seen || later.seen;
}

}  // namespace

// ---- a mark -------------------------------------------------------------------------------

bool MacroMarks::Mark::Reached(int profile) const
{
    return (reached & BitOf(profile)) != 0;
}

bool MacroMarks::Mark::Owes(int profile) const
{
    return change != Change::None && BitOf(profile) != 0 && !Reached(profile);
}

bool MacroMarks::Mark::OwesAnyOf(int profileCount) const
{
    return change != Change::None && (reached & AllProfiles(profileCount)) != AllProfiles(profileCount);
}

bool MacroMarks::Mark::Covers(const QString &recordName) const
{
    return !recordName.isEmpty() && (RecordNameOf(held) == recordName || RecordNameOf(file) == recordName);
}

bool MacroMarks::Mark::operator==(const Mark &other) const
{
    return mouse == other.mouse && held == other.held && file == other.file && change == other.change
           && reached == other.reached && holding == other.holding && seen == other.seen;
}

// ---- files --------------------------------------------------------------------------------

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

// Nothing in place is a file of no marks; a link, a folder or a FIFO in place
// is not read (and could not be written either).
MacroMarks MacroMarks::Load(bool *readable)
{
    bool ours = true;
    MacroMarks marks;
    struct stat info {};
    if (::lstat(QFile::encodeName(FilePath()).constData(), &info) == 0) {
        QByteArray content;
        ours = S_ISREG(info.st_mode) && WholeFile::Read(FilePath(), &content, kMaxFileBytes);
        if (ours)
            marks = Parse(content, &ours);
    }
    if (readable)
        *readable = ours;
    if (!QFile::exists(EarlierFilePath()))
        return marks;
    marks.m_tookEarlierList = true;
    for (const QString &name : EarlierNames()) {
        if (marks.IndexOf(QLatin1String(kAnyMouse), name, name) < 0)
            marks.m_marks.append(Mark{QLatin1String(kAnyMouse), name, name, Change::Saved, 0, 0, true});
    }
    return marks;
}

MacroMarks MacroMarks::Parse(const QByteArray &json, bool *ours)
{
    MacroMarks marks;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const int format = document.object().value(QLatin1String("format")).toInt();
    const bool known = document.isObject() && format >= kFirstFormat && format <= kFormat;
    if (ours)
        *ours = known;
    if (!known)
        return marks;
    QSet<QString> keys;
    for (const QJsonValue &value : document.object().value(QLatin1String("marks")).toArray()) {
        const std::optional<Mark> mark = MarkOf(value.toObject(), format);
        // One mark per macro and name a mouse holds; a repeated one is no mark of ours.
        if (mark && !keys.contains(KeyOf(*mark))) {
            keys.insert(KeyOf(*mark));
            marks.m_marks.append(*mark);
        }
    }
    return marks;
}

QByteArray MacroMarks::Serialized() const
{
    QJsonArray list;
    for (const Mark &mark : m_marks)
        list.append(ObjectOf(mark));
    const QJsonObject root{{QLatin1String("format"), kFormat}, {QLatin1String("marks"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool MacroMarks::Store()
{
    if (!WholeFile::Write(FilePath(), FittedFile()))
        return false;
    if (m_tookEarlierList)
        OwnFolder::RemoveFile(EarlierFilePath());
    return true;
}

// Marks owing nothing go first (those no profile holds before the others),
// then those of a change the mouse was never seen holding, then the others;
// a few at a time, by their average size.
QByteArray MacroMarks::FittedFile()
{
    QByteArray file = Serialized();
    while (file.size() > kMaxFileBytes && !m_marks.isEmpty()) {
        const qint64 perMark = std::max<qint64>(1, file.size() / m_marks.size());
        int toDrop = int((file.size() - kMaxFileBytes) / perMark + 1);
        for (int rank = 0; rank < kDropRanks && toDrop > 0; ++rank)
            toDrop -= DropLevelled(rank, toDrop);
        file = Serialized();
    }
    return file;
}

// Each mark goes from the mouse that has the most marks of that rank, its
// oldest first: one mouse's thousands never push out another's few.
int MacroMarks::DropLevelled(int rank, int count)
{
    QHash<QString, QVector<int>> ofMouse;
    for (int i = 0; i < m_marks.size(); ++i) {
        if (DropRank(m_marks.at(i)) == rank)
            ofMouse[m_marks.at(i).mouse].append(i);
    }
    std::priority_queue<std::pair<int, QString>> most;
    for (auto it = ofMouse.cbegin(); it != ofMouse.cend(); ++it)
        most.push({int(it.value().size()), it.key()});
    QHash<QString, int> taken;
    QVector<bool> drop(m_marks.size(), false);
    int dropped = 0;
    while (dropped < count && !most.empty()) {
        const std::pair<int, QString> mouse = most.top();
        most.pop();
        drop[ofMouse.value(mouse.second).at(taken[mouse.second]++)] = true;
        ++dropped;
        if (mouse.first > 1)
            most.push({mouse.first - 1, mouse.second});
    }
    QList<Mark> kept;
    kept.reserve(m_marks.size() - dropped);
    for (int i = 0; i < m_marks.size(); ++i) {
        if (!drop.at(i))
            kept.append(m_marks.at(i));
    }
    m_marks = kept;
    return dropped;
}

// ---- looking marks up ---------------------------------------------------------------------

int MacroMarks::IndexOf(const QString &mouse, const QString &held, const QString &file) const
{
    for (int i = 0; i < m_marks.size(); ++i) {
        const Mark &mark = m_marks.at(i);
        if (mark.mouse == mouse && mark.held == held && mark.file == file)
            return i;
    }
    return -1;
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

int MacroMarks::Standing(const QString &mouse, const QString &recordName, int profile, bool liveCopy) const
{
    if (mouse.isEmpty() || recordName.isEmpty())
        return -1;
    if (!liveCopy) {
        for (int i = 0; i < m_marks.size(); ++i) {
            const Mark &mark = m_marks.at(i);
            if (OfMouse(mark, mouse) && mark.Owes(profile) && RecordNameOf(mark.held) == recordName)
                return i;
        }
        for (int i = 0; i < m_marks.size(); ++i) {
            const Mark &mark = m_marks.at(i);
            if (OfMouse(mark, mouse) && mark.Owes(profile) && RecordNameOf(mark.file) == recordName)
                return i;
        }
    }
    // The live macro of that name: its mark under that name if there is one.
    int live = -1;
    for (int i = 0; i < m_marks.size(); ++i) {
        const Mark &mark = m_marks.at(i);
        if (!OfMouse(mark, mouse) || RecordNameOf(mark.file) != recordName)
            continue;
        if (mark.held == mark.file)
            return i;
        if (live < 0)
            live = i;
    }
    return live;
}

bool MacroMarks::OwesUnder(const QString &mouse, const QString &recordName, int profileCount) const
{
    return std::any_of(m_marks.cbegin(), m_marks.cend(), [&](const Mark &mark) {
        return OfMouse(mark, mouse) && mark.Covers(recordName) && mark.OwesAnyOf(profileCount);
    });
}

// A mark owing a change is settled once all of its mouse's profiles have it,
// so one that still owes is owed on some profile.
bool MacroMarks::HolderOwes(const QString &name) const
{
    return std::any_of(m_marks.cbegin(), m_marks.cend(), [&](const Mark &mark) {
        return mark.seen && mark.change != Change::None && !mark.file.isEmpty() && mark.file == name;
    });
}

bool MacroMarks::NameOwedByAnother(const QString &mouse, const QString &recordName, int profile) const
{
    return std::any_of(m_marks.cbegin(), m_marks.cend(), [&](const Mark &mark) {
        return OfMouse(mark, mouse) && mark.Owes(profile) && RecordNameOf(mark.held) == recordName
               && RecordNameOf(mark.file) != recordName;
    });
}

// A mark of the earlier list owes its save on every profile of the mouse,
// unless the mouse has a change of its own for that macro.
QList<MacroMarks::Mark> MacroMarks::Claim(const QString &mouse)
{
    QList<Mark> own;
    if (mouse.isEmpty())
        return own;
    // The earlier list's changes by macro and name; most files have none.
    QHash<QString, Change> earlier;
    QSet<QString> mine;
    for (const Mark &mark : qAsConst(m_marks)) {
        if (mark.mouse == QLatin1String(kAnyMouse))
            earlier.insert(mark.held + QChar(0) + mark.file, mark.change);
        else if (mark.mouse == mouse)
            mine.insert(mark.held + QChar(0) + mark.file);
    }
    if (!earlier.isEmpty()) {
        QList<Mark> kept;
        for (const Mark &mark : qAsConst(m_marks)) {
            const QString name = mark.held + QChar(0) + mark.file;
            if (mark.mouse == QLatin1String(kAnyMouse)) {
                if (!mine.contains(name))
                    kept.append(Mark{mouse, mark.held, mark.file, mark.change, 0, 0, true});
                continue;
            }
            kept.append(mark);
            if (mark.mouse == mouse && mark.change == Change::None && earlier.contains(name)) {
                kept.last().change = earlier.value(name);
                kept.last().reached = 0;
            }
        }
        m_marks = kept;
    }
    for (const Mark &mark : qAsConst(m_marks)) {
        if (mark.mouse == mouse)
            own.append(mark);
    }
    return own;
}

// ---- changes ------------------------------------------------------------------------------

void MacroMarks::Append(const Mark &mark)
{
    m_marks.append(mark);
    KeepWithinBounds(mark.mouse);
}

void MacroMarks::MarkShown(const QString &mouse, const QString &name, bool hadOwn, const Mark &mark)
{
    if (mouse.isEmpty() || hadOwn)
        return;
    const bool another = std::any_of(m_marks.cbegin(), m_marks.cend(), [&](const Mark &other) {
        return other.mouse == mouse && other.held == name && !(other.held == mark.held && other.file == mark.file);
    });
    if (!another && IndexOf(mark.mouse, mark.held, mark.file) < 0)
        Append(mark);
}

void MacroMarks::Held(const QString &mouse, const QString &name, int profile)
{
    if (mouse.isEmpty() || !IsSafeMacroName(name))
        return;
    int found = -1;
    for (int i = 0; i < m_marks.size() && found < 0; ++i) {
        if (m_marks.at(i).mouse == mouse && m_marks.at(i).file == name && m_marks.at(i).held == name)
            found = i;
    }
    for (int i = 0; i < m_marks.size() && found < 0; ++i) {
        if (m_marks.at(i).mouse == mouse && m_marks.at(i).file == name)
            found = i;
    }
    if (found < 0) {
        Append(Mark{mouse, name, name, Change::None, 0, BitOf(profile), true});
        return;
    }
    Mark &mark = m_marks[found];
    const bool newlyHolding = !mark.seen || (mark.holding & BitOf(profile)) != BitOf(profile);
    mark.seen = true;
    mark.holding |= BitOf(profile);
    // The least recently seen holding a copy go first.
    if (mark.change == Change::None && newlyHolding)
        m_marks.move(found, m_marks.size() - 1);
}

void MacroMarks::Saved(const QString &mouse, const QString &name)
{
    if (!IsSafeMacroName(name))
        return;
    bool hadOwn = false;
    for (Mark &mark : m_marks) {
        if (mark.file == name) {
            mark.change = Change::Saved;
            mark.reached = 0;
            hadOwn = hadOwn || mark.mouse == mouse;
        }
    }
    MarkShown(mouse, name, hadOwn, Mark{mouse, name, name, Change::Saved, 0, 0, false});
}

// A profile that had an earlier rename carries the old name as its file: a
// mark of its own keeps that name covered.
void MacroMarks::Renamed(const QString &mouse, const QString &oldName, const QString &newName)
{
    if (!IsSafeMacroName(oldName) || !IsSafeMacroName(newName))
        return;
    bool hadOwn = false;
    QList<Mark> carried;
    for (Mark &mark : m_marks) {
        if (mark.file != oldName)
            continue;
        if (mark.change != Change::None && mark.held != oldName && mark.reached != 0)
            carried.append(Mark{mark.mouse, oldName, newName, Change::Saved, 0, mark.holding, mark.seen});
        mark.file = newName;
        mark.change = Change::Saved;
        mark.reached = 0;
        hadOwn = hadOwn || mark.mouse == mouse;
    }
    m_marks.append(carried);
    MarkShown(mouse, oldName, hadOwn, Mark{mouse, oldName, newName, Change::Saved, 0, 0, false});
    Merge();
}

// With no file left, a profile that had a rename (and carries the name) is
// covered by a mark of that name.
void MacroMarks::Removed(const QString &mouse, const QString &name)
{
    if (!IsSafeMacroName(name))
        return;
    bool hadOwn = false;
    QList<Mark> carried;
    for (Mark &mark : m_marks) {
        if (mark.file != name)
            continue;
        if (mark.change != Change::None && mark.held != name && mark.reached != 0)
            carried.append(Mark{mark.mouse, name, QString(), Change::Deleted, 0, mark.holding, mark.seen});
        mark.file.clear();
        mark.change = Change::Deleted;
        mark.reached = 0;
        hadOwn = hadOwn || mark.mouse == mouse;
    }
    m_marks.append(carried);
    MarkShown(mouse, name, hadOwn, Mark{mouse, name, QString(), Change::Deleted, 0, 0, false});
    Merge();
}

bool MacroMarks::Forget(const QString &name)
{
    const auto gone = std::remove_if(m_marks.begin(), m_marks.end(),
                                     [&name](const Mark &mark) { return !name.isEmpty() && mark.file == name; });
    const bool forgot = gone != m_marks.end();
    m_marks.erase(gone, m_marks.end());
    return forgot;
}

void MacroMarks::Merge()
{
    QHash<QString, int> first;
    QList<Mark> merged;
    for (const Mark &mark : qAsConst(m_marks)) {
        const QString key = KeyOf(mark);
        const auto found = first.constFind(key);
        if (found == first.constEnd()) {
            first.insert(key, merged.size());
            merged.append(mark);
        } else {
            Fold(merged[*found], mark);
        }
    }
    m_marks = merged;
}

// Of the marks owing nothing, those of copies no profile holds any more go
// before those of copies a profile still holds.
void MacroMarks::KeepWithinBounds(const QString &mouse)
{
    const auto count = [this, &mouse](const std::function<bool(const Mark &)> &kind) {
        return int(std::count_if(m_marks.cbegin(), m_marks.cend(),
                                 [&](const Mark &mark) { return mark.mouse == mouse && kind(mark); }));
    };
    // Drops up to `excess` marks of `kind`, the oldest first; returns how many went.
    const auto drop = [this, &mouse](int excess, const std::function<bool(const Mark &)> &kind) {
        int dropped = 0;
        for (int i = 0; i < m_marks.size() && dropped < excess;) {
            if (m_marks.at(i).mouse == mouse && kind(m_marks.at(i))) {
                m_marks.removeAt(i);
                ++dropped;
            } else {
                ++i;
            }
        }
        return dropped;
    };
    const auto owesNothing = [](const Mark &mark) { return mark.change == Change::None; };
    const auto unseen = [](const Mark &mark) { return mark.change != Change::None && !mark.seen; };
    int excess = count(owesNothing) - kMaxHeldPerMouse;
    excess -= drop(excess, [](const Mark &mark) { return mark.change == Change::None && mark.holding == 0; });
    drop(excess, owesNothing);
    drop(count(unseen) - kMaxUnseenPerMouse, unseen);
}

// A paid mark's profile has the change; its buttons hold the saved file, or
// (deleted) no copy any more. Once every profile has it, a delete's mark goes,
// so does one no profile holds a copy of, and any other owes nothing. A mark
// owing nothing goes once every profile was seen without a copy.
void MacroMarks::SawProfile(const QString &mouse, int profile, int profileCount, const Look &look)
{
    const quint32 bit = BitOf(profile);
    if (mouse.isEmpty() || bit == 0)
        return;
    const quint32 all = AllProfiles(std::min(profileCount, int(kMaxProfiles)));
    QSet<int> gone = look.gone;
    QList<int> seenHolding;
    for (int i = 0; i < m_marks.size(); ++i) {
        Mark &mark = m_marks[i];
        if (mark.mouse != mouse || gone.contains(i))
            continue;
        const bool stands = look.holding.contains(i);
        const bool paid = mark.Owes(profile) && !look.unpaid.contains(i);
        if (paid)
            mark.reached |= bit;
        else if (mark.change == Change::None)
            mark.reached |= bit;
        const bool holds = stands && !(paid && mark.change == Change::Deleted);
        const bool newlyHolding = holds && (!mark.seen || (mark.holding & bit) == 0);
        mark.holding = holds ? (mark.holding | bit) : (mark.holding & ~bit);
        mark.seen = mark.seen || holds;
        if ((mark.reached & all) == all) {
            if (mark.holding == 0 || mark.change == Change::Deleted) {
                gone.insert(i);
                continue;
            }
            if (mark.change == Change::Saved) {
                mark.held = mark.file;
                mark.change = Change::None;
            }
        }
        if (mark.change == Change::None && newlyHolding)
            seenHolding.append(i);
    }
    QList<Mark> kept;
    QList<Mark> recent;
    for (int i = 0; i < m_marks.size(); ++i) {
        if (gone.contains(i))
            continue;
        (seenHolding.contains(i) ? recent : kept).append(m_marks.at(i));
    }
    m_marks = kept + recent;
    Merge();
}

void MacroMarks::DropAt(int index)
{
    if (index >= 0 && index < m_marks.size())
        m_marks.removeAt(index);
}
