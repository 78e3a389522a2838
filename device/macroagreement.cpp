/*
 * Keeps, for each mouse, profile and button, an Agreed entry naming the macro held there, its file
 * (or that it was deleted) and a content digest. It also keeps conflicts already told, recent
 * digests per mouse and file, and the digests of deleted macros. Load reads the format-4 JSON
 * file. When that file is absent, Load converts the earlier marks file (formats 1 to 3) through
 * CarryMark, and it renames any unreadable file aside. Store writes the state back whole and then
 * removes the earlier files. Mice are kept most recently touched first, and KeepWithinBounds trims
 * mice, lists and carried-over entries from the end.
 */
#include "macroagreement.h"

#include "macrofile.h"
#include "ownfolder.h"
#include "paths.h"
#include "wholefile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parse accepts only this format number, and Serialized writes it.
constexpr int kFormat = 4;
// The earlier marks: format 1 knew saved files only, format 2 named each
// mark's change, format 3 said which profiles hold a copy.
constexpr int kEarliestMarks = 1;
// From format 3 on, marks carry a "holding" array. Earlier marks are taken as held by every
// profile (kEveryProfile).
constexpr int kMarksWithHolders = 3;
constexpr int kLatestMarks = 3;
// 16 bytes, written as 32 lower-case hex digits.
constexpr int kDigestBytes = 16;
// All bits set. ANDed with `reached`, it leaves `reached` unchanged.
constexpr quint32 kEveryProfile = ~quint32(0);

using Agreed = MacroAgreement::Agreed;
using Told = MacroAgreement::Told;

bool IsKnownProfile(int profile)
{
    return profile >= 0 && profile < MacroAgreement::kMaxProfiles;
}

// kAnyButton stands for a carried-over entry that is not tied to one button.
bool IsKnownButton(int button)
{
    return button == MacroAgreement::kAnyButton || (button >= 0 && button < MacroAgreement::kButtons);
}

// Button entries are one per mouse, profile and button, whatever they hold. Carried-over entries
// (kAnyButton) are also told apart by held name, so a profile can keep several, one per name.
bool SameKey(const Agreed &a, const Agreed &b)
{
    return a.profile == b.profile && a.button == b.button && a.mouse == b.mouse
           && (a.button != MacroAgreement::kAnyButton || a.held == b.held);
}

// Adds the key of `agreed` to `keys`; true when it was there already.
bool Repeated(QSet<QString> *keys, const Agreed &agreed)
{
    // The fields are joined with NUL characters so that neighbouring fields cannot run together.
    // The held name is part of the key only for kAnyButton, as in SameKey.
    const QString key = agreed.mouse + QChar(0) + QString::number(agreed.profile) + QChar(0)
                        + QString::number(agreed.button)
                        + (agreed.button == MacroAgreement::kAnyButton ? QChar(0) + agreed.held : QString());
    const int before = keys->size();
    keys->insert(key);
    // An unchanged set size means the key was already present.
    return keys->size() == before;
}

std::optional<int> IntOf(const QJsonValue &value)
{
    // Only numbers with an integral value pass: 2.0 gives 2, while 2.5 or "2" give nullopt.
    if (!value.isDouble() || value.toDouble() != double(value.toInt()))
        return std::nullopt;
    return value.toInt();
}

// Profiles as an array of their numbers; none when missing.
std::optional<quint32> ProfileBitsOf(const QJsonValue &value)
{
    // A missing key counts as an empty array (bits 0); any other non-array value is rejected.
    if (!value.isUndefined() && !value.isArray())
        return std::nullopt;
    quint32 bits = 0;
    for (const QJsonValue &entry : value.toArray()) {
        const std::optional<int> profile = IntOf(entry);
        if (!profile || !IsKnownProfile(*profile))
            return std::nullopt;
        // [0, 2] gives 0b101 = 5. An out-of-range or non-integral entry rejects the whole array.
        bits |= quint32(1) << *profile;
    }
    return bits;
}

// A digest is written as its 32 hex digits; "" is a content not known.
std::optional<QByteArray> DigestOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QByteArray text = value.toString().toLatin1();
    const QByteArray digest = QByteArray::fromHex(text);
    // The round trip through toHex rejects upper-case digits, odd lengths and stray characters,
    // because toHex writes lower case. The empty text passes as the empty digest.
    if (!text.isEmpty() && (digest.size() != kDigestBytes || digest.toHex() != text))
        return std::nullopt;
    return digest;
}

std::optional<Agreed> AgreedOf(const QJsonObject &object)
{
    Agreed agreed;
    agreed.mouse = object.value(QLatin1String("mouse")).toString();
    agreed.held = object.value(QLatin1String("held")).toString();
    agreed.file = object.value(QLatin1String("file")).toString();
    agreed.deleted = object.value(QLatin1String("deleted")).toBool(false);
    agreed.imported = object.value(QLatin1String("imported")).toBool(false);
    const std::optional<int> profile = IntOf(object.value(QLatin1String("profile")));
    const std::optional<int> button = IntOf(object.value(QLatin1String("button")));
    const std::optional<QByteArray> content = DigestOf(object.value(QLatin1String("content")));
    // Every entry needs a mouse, a held name that passes IsSafeMacroName, a known profile and
    // button, and a well-formed content text.
    if (agreed.mouse.isEmpty() || !IsSafeMacroName(agreed.held) || !profile || !IsKnownProfile(*profile) || !button
        || !IsKnownButton(*button) || !content)
        return std::nullopt;
    // A deleted entry has no file; any other entry's file must pass IsSafeMacroName.
    if (agreed.deleted ? !agreed.file.isEmpty() : !IsSafeMacroName(agreed.file))
        return std::nullopt;
    // An imported entry must name a file and have a known digest.
    if (agreed.imported && (agreed.deleted || content->isEmpty()))
        return std::nullopt;
    agreed.profile = *profile;
    agreed.button = *button;
    agreed.content = *content;
    return agreed;
}

// Writes either "deleted" or "file", never both, matching what AgreedOf accepts, so a written
// entry reads back equal.
QJsonObject ObjectOf(const Agreed &agreed)
{
    QJsonObject object{{QLatin1String("mouse"), agreed.mouse},
                       {QLatin1String("profile"), agreed.profile},
                       {QLatin1String("button"), agreed.button},
                       {QLatin1String("held"), agreed.held},
                       {QLatin1String("content"), QString::fromLatin1(agreed.content.toHex())}};
    if (agreed.deleted)
        object.insert(QLatin1String("deleted"), true);
    else
        object.insert(QLatin1String("file"), agreed.file);
    if (agreed.imported)
        object.insert(QLatin1String("imported"), true);
    return object;
}

// Digests as an array of their hex texts, none empty and none repeated; none
// when anything else.
std::optional<QList<QByteArray>> ContentsOf(const QJsonValue &value, int maxContents)
{
    // A bad or empty digest rejects the whole list. Repeats are skipped, and digests beyond
    // `maxContents` are dropped without rejecting the list.
    if (!value.isArray())
        return std::nullopt;
    QList<QByteArray> contents;
    for (const QJsonValue &entry : value.toArray()) {
        const std::optional<QByteArray> content = DigestOf(entry);
        if (!content || content->isEmpty())
            return std::nullopt;
        if (!contents.contains(*content) && contents.size() < maxContents)
            contents.append(*content);
    }
    return contents;
}

QJsonArray ArrayOf(const QList<QByteArray> &contents)
{
    QJsonArray array;
    for (const QByteArray &content : contents)
        array.append(QString::fromLatin1(content.toHex()));
    return array;
}

// A conflict kept without its profiles is over at the next look at any
// profile that does not hold it.
std::optional<Told> ToldOf(const QJsonObject &object)
{
    Told told;
    told.mouse = object.value(QLatin1String("mouse")).toString();
    told.name = object.value(QLatin1String("name")).toString();
    // A missing "profiles" array loads as no profiles (0).
    const std::optional<quint32> profiles = ProfileBitsOf(object.value(QLatin1String("profiles")));
    if (told.mouse.isEmpty() || !IsSafeMacroName(told.name) || !profiles)
        return std::nullopt;
    told.profiles = *profiles;
    return told;
}

// Profiles are written as their numbers, in ascending order.
QJsonObject ObjectOf(const Told &told)
{
    QJsonArray profiles;
    for (int profile = 0; profile < MacroAgreement::kMaxProfiles; ++profile) {
        if (told.profiles & (quint32(1) << profile))
            profiles.append(profile);
    }
    return QJsonObject{{QLatin1String("mouse"), told.mouse},
                       {QLatin1String("name"), told.name},
                       {QLatin1String("profiles"), profiles}};
}

// ---- the earlier marks ----------------------------------------------------------------------

// A mark of the earlier marks said, for one macro and mouse, which profiles
// had the user's last change of it (`reached`) and, from format 3 on, which
// held a copy. Where a profile holds a copy and had the change, that copy
// agreed with the file as it is now; where it holds a copy and still owes a
// delete, the copy is one of a macro deleted here, whose content was never
// kept. Anything else is nothing agreed.
void CarryMark(const QJsonObject &mark, int format, const MacroAgreement::FileContent &fileContent,
               QList<Agreed> *carried)
{
    const QString mouse = mark.value(QLatin1String("mouse")).toString();
    const QString held = mark.value(QLatin1String("held")).toString();
    const QString file = mark.value(QLatin1String("file")).toString();
    const QJsonValue changeValue = mark.value(QLatin1String("change"));
    // Only format 1 may omit "change", which then means "saved".
    const QString change = format == kEarliestMarks && changeValue.isUndefined() ? QStringLiteral("saved")
                                                                                  : changeValue.toString();
    const std::optional<quint32> reached = ProfileBitsOf(mark.value(QLatin1String("reached")));
    const std::optional<quint32> holding = format >= kMarksWithHolders
                                               ? ProfileBitsOf(mark.value(QLatin1String("holding")))
                                               : std::optional<quint32>(kEveryProfile);
    // The wildcard mouse "*" and marks with a bad held name or profile array carry nothing.
    if (mouse.isEmpty() || mouse == QLatin1String("*") || !IsSafeMacroName(held) || !reached || !holding)
        return;
    quint32 profiles = 0;
    Agreed agreed;
    agreed.mouse = mouse;
    agreed.held = held;
    if (change == QLatin1String("deleted")) {
        // Profiles that hold a copy and missed the change still owe the delete. With reached = [0]
        // and holding = [0, 1, 2], the result is ~1 & 7 = 6, which gives deleted entries for
        // profiles 1 and 2.
        profiles = ~*reached & *holding;
        agreed.deleted = true;
    } else if (change == QLatin1String("none") || change == QLatin1String("saved")) {
        // Format 2 did not know what the profiles of a mark owing nothing held.
        profiles = change == QLatin1String("none") ? (format >= kMarksWithHolders ? *holding : 0)
                                                   : *reached & *holding;
        agreed.file = file;
        // The file's present digest is read only when some profile gets the entry and the name
        // passes IsSafeMacroName. An empty digest carries nothing.
        agreed.content = profiles && IsSafeMacroName(file) ? fileContent(file) : QByteArray();
        if (agreed.content.isEmpty())
            return;
    } else {
        return;
    }
    // One copy of the entry per profile bit, differing only in its profile.
    for (int profile = 0; profile < MacroAgreement::kMaxProfiles; ++profile) {
        if (!(profiles & (quint32(1) << profile)))
            continue;
        agreed.profile = profile;
        carried->append(agreed);
    }
}

// ---- files -----------------------------------------------------------------------------------

enum class InPlace { Nothing, Ours, Other };

// What stands at `path`, reached without following a link or blocking;
// `*content` holds a regular file's bytes when it is one of at most `maxBytes`.
InPlace ReadInPlace(const QString &path, qint64 maxBytes, QByteArray *content)
{
    QString name;
    const OwnFolder::Folder folder = OwnFolder::FolderOf(path, &name);
    struct stat info {};
    // An unopened folder reads as Nothing when it is missing and as Other otherwise.
    if (!folder.IsOpen())
        return folder.Missing() ? InPlace::Nothing : InPlace::Other;
    // Nothing stands at the name.
    if (!folder.Stat(name, &info))
        return InPlace::Nothing;
    const int fd = folder.OpenFile(name, O_RDONLY);
    if (fd < 0)
        return InPlace::Other;
    // The size comes from fstat on the descriptor just opened, so it is the size of what is read.
    // A file larger than `maxBytes` reads as Other.
    bool whole = ::fstat(fd, &info) == 0 && info.st_size <= maxBytes;
    if (whole) {
        content->resize(int(info.st_size));
        qint64 got = 0;
        while (got < info.st_size) {
            const ssize_t n = ::read(fd, content->data() + got, size_t(info.st_size - got));
            // End of file or an error stops the loop; a short read then makes the result Other.
            if (n <= 0)
                break;
            got += n;
        }
        whole = got == info.st_size;
    }
    ::close(fd);
    return whole ? InPlace::Ours : InPlace::Other;
}

// Renames what stands at `path` (the entry itself, whatever it is: a link is
// moved, never followed) to a new name beside it; the new path, or empty when
// it could not be moved.
QString SetAside(const QString &path)
{
    QString name;
    const OwnFolder::Folder folder = OwnFolder::FolderOf(path, &name);
    if (!folder.IsOpen())
        return QString();
    // The new name is "<name>.unreadable-<yyyyMMdd-hhmmss>", with "-1" to "-99" appended when that
    // name is taken.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QByteArray from = QFile::encodeName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = name + QStringLiteral(".unreadable-") + stamp
                              + (attempt ? QStringLiteral("-%1").arg(attempt) : QString());
        // RENAME_NOREPLACE fails with EEXIST instead of replacing an existing entry, which leads
        // to the next suffix.
        if (::renameat2(folder.Descriptor(), from.constData(), folder.Descriptor(),
                        QFile::encodeName(aside).constData(), RENAME_NOREPLACE)
            == 0)
            return folder.Path() + QLatin1Char('/') + aside;
        // Any other failure gives up at once and returns empty.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

}  // namespace

// ---- values --------------------------------------------------------------------------------

MacroAgreement::Agreed MacroAgreement::Agreed::Of(const QString &mouse, int profile, int button, const QString &held,
                                                  const QString &file, const QByteArray &content)
{
    Agreed agreed;
    agreed.mouse = mouse;
    agreed.profile = profile;
    agreed.button = button;
    agreed.held = held;
    agreed.file = file;
    // An empty file name makes the entry a deleted one. `imported` keeps its default.
    agreed.deleted = file.isEmpty();
    agreed.content = content;
    return agreed;
}

bool MacroAgreement::Agreed::operator==(const Agreed &other) const
{
    // Compares every field, including `imported`.
    return mouse == other.mouse && profile == other.profile && button == other.button && held == other.held
           && file == other.file && deleted == other.deleted && content == other.content
           && imported == other.imported;
}

bool MacroAgreement::Told::operator==(const Told &other) const
{
    // Profiles are left out. So contains, indexOf and removeAll on m_told match a conflict
    // whatever its profile bits.
    return mouse == other.mouse && name == other.name;
}

QString MacroAgreement::FilePath()
{
    return Paths::BaseFolder() + QStringLiteral("/usersetting/MacroAgreed.json");
}

QString MacroAgreement::EarlierFilePath()
{
    return Paths::BaseFolder() + QStringLiteral("/usersetting/MacroMarks.json");
}

QString MacroAgreement::EarlierListPath()
{
    return Paths::BaseFolder() + QStringLiteral("/usersetting/PendingMacros");
}

QString MacroAgreement::MouseOf(const DeviceAllInfo &device)
{
    // A device with no path and Mid 0 has no mouse key.
    if (device.Path.isEmpty() && device.Mid == 0)
        return QString();
    QByteArray address;
    for (const char byte : device.Address)
        address.append(byte);
    // Mid 1, Cid 2 and address bytes AB 01 give "1-2-ab01"; toHex writes lower case.
    return QStringLiteral("%1-%2-%3").arg(device.Mid).arg(device.Cid).arg(QString::fromLatin1(address.toHex()));
}

// ---- reading and writing -------------------------------------------------------------------

MacroAgreement::Loaded MacroAgreement::Load(const FileContent &fileContent)
{
    Loaded loaded;
    QByteArray content;
    // The present file is read first. The earlier files are consulted only when nothing stands at
    // its path.
    switch (ReadInPlace(FilePath(), kMaxFileBytes, &content)) {
    case InPlace::Ours: {
        bool ours = false;
        loaded.agreement = Parse(content, &ours);
        // A readable file of another format falls through to be set aside, like an unreadable one.
        if (ours)
            return loaded;
        break;
    }
    case InPlace::Other:
        break;
    case InPlace::Nothing: {
        struct stat listInfo {};
        QString listName;
        // The earlier list only needs to exist. It marks the agreement as carried, so that Store
        // removes it.
        const bool list = OwnFolder::FolderOf(EarlierListPath(), &listName).Stat(listName, &listInfo);
        content.clear();
        const InPlace earlier = ReadInPlace(EarlierFilePath(), kMaxFileBytes, &content);
        bool ours = earlier == InPlace::Ours;
        if (ours)
            loaded.agreement = FromEarlierMarks(content, fileContent, &ours);
        // An earlier marks file that cannot be read, or that has an unknown format, is renamed
        // aside. The agreement is then empty, and `blocked` reports a failed rename.
        if (earlier != InPlace::Nothing && !ours) {
            loaded.agreement = MacroAgreement();
            loaded.unreadable = EarlierFilePath();
            loaded.setAside = SetAside(EarlierFilePath());
            loaded.blocked = loaded.setAside.isEmpty();
        }
        // Store removes the earlier files only when they were converted or the list exists.
        loaded.agreement.m_carriedEarlier = ours || list;
        return loaded;
    }
    }
    // The present file is unreadable or of another format: start empty and rename it aside.
    // `blocked` is true when the rename failed.
    loaded.agreement = MacroAgreement();
    loaded.unreadable = FilePath();
    loaded.setAside = SetAside(FilePath());
    loaded.blocked = loaded.setAside.isEmpty();
    return loaded;
}

MacroAgreement MacroAgreement::Parse(const QByteArray &json, bool *ours)
{
    MacroAgreement agreement;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonObject root = document.object();
    // Only an object with format 4 is taken. Anything else gives an empty agreement, and `*ours`
    // is false.
    const bool known = document.isObject() && root.value(QLatin1String("format")).toInt() == kFormat;
    if (ours)
        *ours = known;
    if (!known)
        return agreement;
    for (const QJsonValue &value : root.value(QLatin1String("mice")).toArray()) {
        const QString mouse = value.toString();
        // The mice from "mice" come first, in file order. Mice of entries not listed there are
        // appended after them.
        if (!mouse.isEmpty() && !agreement.m_mice.contains(mouse))
            agreement.m_mice.append(mouse);
    }
    QSet<QString> keys;
    for (const QJsonValue &value : root.value(QLatin1String("agreed")).toArray()) {
        const std::optional<Agreed> agreed = AgreedOf(value.toObject());
        // One state per button; a repeated one is no state of ours.
        if (agreed && !Repeated(&keys, *agreed)) {
            agreement.m_agreed.append(*agreed);
            if (!agreement.m_mice.contains(agreed->mouse))
                agreement.m_mice.append(agreed->mouse);
        }
    }
    for (const QJsonValue &value : root.value(QLatin1String("told")).toArray()) {
        // NoteTold merges the profile bits of repeated conflicts and drops the oldest beyond
        // kMaxTold.
        if (const std::optional<Told> told = ToldOf(value.toObject()))
            agreement.NoteTold(*told);
    }
    for (const QJsonValue &value : root.value(QLatin1String("versions")).toArray()) {
        const QJsonObject object = value.toObject();
        Versions versions{object.value(QLatin1String("mouse")).toString(),
                          object.value(QLatin1String("file")).toString(), {}};
        const std::optional<QList<QByteArray>> contents
            = ContentsOf(object.value(QLatin1String("contents")), kMaxVersionsPerMacro);
        const bool repeated = std::any_of(agreement.m_versions.cbegin(), agreement.m_versions.cend(),
                                          [&](const Versions &kept) {
                                              return kept.mouse == versions.mouse && kept.file == versions.file;
                                          });
        // The first list per mouse and file wins; lists with bad or no digests are skipped.
        if (versions.mouse.isEmpty() || !IsSafeMacroName(versions.file) || !contents || contents->isEmpty()
            || repeated)
            continue;
        versions.contents = *contents;
        agreement.m_versions.append(versions);
    }
    for (const QJsonValue &value : root.value(QLatin1String("deletedMacros")).toArray()) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        const std::optional<QList<QByteArray>> contents
            = ContentsOf(object.value(QLatin1String("contents")), kMaxDeletedContents);
        // The first record per name wins. An empty digest list is allowed here.
        if (IsSafeMacroName(name) && contents && !agreement.DeletedNamed(name))
            agreement.m_deleted.append(Deleted{name, *contents});
    }
    // Bounds are applied once, after everything is read.
    agreement.KeepWithinBounds();
    return agreement;
}

MacroAgreement MacroAgreement::FromEarlierMarks(const QByteArray &json, const FileContent &fileContent, bool *ours)
{
    MacroAgreement agreement;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const int format = document.object().value(QLatin1String("format")).toInt();
    // Formats 1 to 3 are the earlier marks; any other value is not ours.
    const bool known = document.isObject() && format >= kEarliestMarks && format <= kLatestMarks;
    if (ours)
        *ours = known;
    if (!known)
        return agreement;
    QList<Agreed> carried;
    for (const QJsonValue &value : document.object().value(QLatin1String("marks")).toArray())
        CarryMark(value.toObject(), format, fileContent, &carried);
    QSet<QString> keys;
    for (const Agreed &agreed : qAsConst(carried)) {
        // Among repeated keys, the first carried entry wins.
        if (!Repeated(&keys, agreed)) {
            agreement.m_agreed.append(agreed);
            if (!agreement.m_mice.contains(agreed.mouse))
                agreement.m_mice.append(agreed.mouse);
        }
    }
    agreement.KeepWithinBounds();
    return agreement;
}

QByteArray MacroAgreement::Serialized() const
{
    QJsonArray agreed;
    for (const Agreed &state : m_agreed)
        agreed.append(ObjectOf(state));
    QJsonArray told;
    for (const Told &conflict : m_told)
        told.append(ObjectOf(conflict));
    QJsonArray versions;
    for (const Versions &kept : m_versions)
        versions.append(QJsonObject{{QLatin1String("mouse"), kept.mouse},
                                    {QLatin1String("file"), kept.file},
                                    {QLatin1String("contents"), ArrayOf(kept.contents)}});
    QJsonArray deleted;
    for (const Deleted &kept : m_deleted)
        deleted.append(QJsonObject{{QLatin1String("name"), kept.name},
                                   {QLatin1String("contents"), ArrayOf(kept.contents)}});
    const QJsonObject root{{QLatin1String("format"), kFormat},
                           {QLatin1String("mice"), QJsonArray::fromStringList(m_mice)},
                           {QLatin1String("agreed"), agreed},
                           {QLatin1String("told"), told},
                           {QLatin1String("versions"), versions},
                           {QLatin1String("deletedMacros"), deleted}};
    // Compact JSON with all six keys, in the form that Parse reads back.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool MacroAgreement::Store()
{
    // A failed write returns false, leaves the earlier files in place and keeps m_carriedEarlier
    // set for the next Store.
    if (!WholeFile::Write(FilePath(), Serialized()))
        return false;
    // Carried over, the earlier files go (only when they are regular files).
    if (m_carriedEarlier) {
        OwnFolder::RemoveFile(EarlierFilePath());
        OwnFolder::RemoveFile(EarlierListPath());
        // Cleared so that later stores do not try the removal again.
        m_carriedEarlier = false;
    }
    return true;
}

// ---- looking up and changing ------------------------------------------------------------------

const MacroAgreement::Agreed *MacroAgreement::Find(const QString &mouse, int profile, int button,
                                                   const QString &held) const
{
    const Agreed *carried = nullptr;
    for (const Agreed &agreed : m_agreed) {
        if (agreed.mouse != mouse || agreed.profile != profile || agreed.held != held)
            continue;
        // An entry for the exact button wins wherever it stands.
        if (agreed.button == button)
            return &agreed;
        // Otherwise the first carried-over entry with the same held name is the answer.
        if (agreed.button == kAnyButton && !carried)
            carried = &agreed;
    }
    return carried;
}

void MacroAgreement::Set(const Agreed &agreed)
{
    // Moves the mouse to the front, so it is the last to be trimmed.
    Touch(agreed.mouse);
    // Deleted entries, imported entries and unknown digests are not kept as versions.
    if (!agreed.deleted && !agreed.imported && !agreed.content.isEmpty())
        NoteVersion(agreed.mouse, agreed.file, agreed.content);
    const auto same = std::find_if(m_agreed.begin(), m_agreed.end(),
                                   [&](const Agreed &kept) { return SameKey(kept, agreed); });
    // An entry with the same key (see SameKey) is replaced in place.
    if (same != m_agreed.end()) {
        *same = agreed;
        return;
    }
    const auto carriedOfProfile = [&](const Agreed &kept) {
        return kept.button == kAnyButton && kept.profile == agreed.profile && kept.mouse == agreed.mouse;
    };
    // A new carried-over entry beyond the profile's bound is not stored at all.
    if (agreed.button == kAnyButton
        && std::count_if(m_agreed.cbegin(), m_agreed.cend(), carriedOfProfile) >= kMaxCarriedPerProfile)
        return;  // past the profile's bound: forgotten
    m_agreed.append(agreed);
    // Touch may have added a new mouse, so the bound on mice is checked after the append.
    if (m_mice.size() > kMaxMice)
        KeepWithinBounds();
}

void MacroAgreement::Drop(const QString &mouse, int profile, int button)
{
    m_agreed.erase(std::remove_if(m_agreed.begin(), m_agreed.end(),
                                  [&](const Agreed &kept) {
                                      // Matches exact buttons only. Carried-over entries are
                                      // removed only when `button` is kAnyButton.
                                      return kept.mouse == mouse && kept.profile == profile
                                             && kept.button == button;
                                  }),
                   m_agreed.end());
}

// `held` maps each button of the profile to the name it holds now. Entries of other mice and
// profiles stay as they are.
void MacroAgreement::Looked(const QString &mouse, int profile, const QHash<int, QString> &held)
{
    QList<Agreed> kept;
    QList<Agreed> carried;
    for (const Agreed &agreed : qAsConst(m_agreed)) {
        // Carried-over entries of this profile are set apart. Button entries survive only when the
        // button still holds the same name.
        if (agreed.mouse != mouse || agreed.profile != profile)
            kept.append(agreed);
        else if (agreed.button == kAnyButton)
            carried.append(agreed);
        else if (held.value(agreed.button) == agreed.held && held.contains(agreed.button))
            kept.append(agreed);
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const bool own = std::any_of(kept.cbegin(), kept.cend(), [&](const Agreed &agreed) {
            return agreed.mouse == mouse && agreed.profile == profile && agreed.button == it.key();
        });
        if (own)
            continue;
        // A button without its own entry takes a copy of the first carried entry holding its name.
        // The copy is not used up: with carried "M1" and buttons 3 and 5 both holding "M1", both
        // buttons get an entry.
        const auto named = std::find_if(carried.cbegin(), carried.cend(),
                                        [&](const Agreed &agreed) { return agreed.held == it.value(); });
        if (named == carried.cend())
            continue;
        Agreed taken = *named;
        taken.button = it.key();
        kept.append(taken);
    }
    // Carried-over entries of this profile that were not taken are dropped here.
    m_agreed = kept;
    // A mouse of which nothing is kept is not remembered either.
    const bool anyKept = std::any_of(m_agreed.cbegin(), m_agreed.cend(),
                                     [&](const Agreed &agreed) { return agreed.mouse == mouse; });
    if (anyKept)
        Touch(mouse);
    else
        m_mice.removeAll(mouse);
    KeepWithinBounds();
}

void MacroAgreement::Renamed(const QString &oldName, const QString &newName)
{
    for (Agreed &agreed : m_agreed) {
        // Deleted entries have no file and are left alone.
        if (!agreed.deleted && agreed.file == oldName)
            agreed.file = newName;
    }
    // A deleted-macro record under the new name no longer applies.
    Made(newName);
    // Versions already filed under the new name, for any mouse, are discarded before the old
    // name's lists take it over.
    m_versions.erase(std::remove_if(m_versions.begin(), m_versions.end(),
                                    [&](const Versions &kept) { return kept.file == newName; }),
                     m_versions.end());
    for (Versions &kept : m_versions) {
        if (kept.file == oldName)
            kept.file = newName;
    }
}

void MacroAgreement::Removed(const QString &name, const QByteArray &fileContent)
{
    Deleted deleted{name, {}};
    const auto remember = [&deleted](const QByteArray &content) {
        if (!content.isEmpty() && !deleted.contents.contains(content))
            deleted.contents.append(content);
    };
    // The digest of the file as it was removed is collected first, then the entries' and the
    // versions' digests.
    remember(fileContent);
    for (Agreed &agreed : m_agreed) {
        if (agreed.deleted || agreed.file != name)
            continue;
        // An imported entry's digest is not collected.
        if (!agreed.imported)
            remember(agreed.content);
        agreed.deleted = true;
        agreed.imported = false;
        agreed.file.clear();
    }
    for (auto kept = m_versions.begin(); kept != m_versions.end();) {
        if (kept->file != name) {
            ++kept;
            continue;
        }
        for (const QByteArray &content : qAsConst(kept->contents))
            remember(content);
        // The version lists of the name, for every mouse, go away once their digests are
        // collected.
        kept = m_versions.erase(kept);
    }
    NoteDeleted(deleted);
}

bool MacroAgreement::Made(const QString &name)
{
    const int before = m_deleted.size();
    m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                   [&](const Deleted &kept) { return kept.name == name; }),
                    m_deleted.end());
    // True when a deleted record of that name existed.
    return m_deleted.size() != before;
}

const MacroAgreement::Deleted *MacroAgreement::DeletedNamed(const QString &name) const
{
    for (const Deleted &deleted : m_deleted) {
        if (deleted.name == name)
            return &deleted;
    }
    return nullptr;
}

bool MacroAgreement::IsVersionOf(const QString &mouse, const QString &file, const QByteArray &content) const
{
    // An unknown (empty) digest is never a version.
    if (content.isEmpty())
        return false;
    return std::any_of(m_versions.cbegin(), m_versions.cend(), [&](const Versions &kept) {
        return kept.mouse == mouse && kept.file == file && kept.contents.contains(content);
    });
}

void MacroAgreement::NoteVersion(const QString &mouse, const QString &file, const QByteArray &content)
{
    const auto same = std::find_if(m_versions.begin(), m_versions.end(), [&](const Versions &kept) {
        return kept.mouse == mouse && kept.file == file;
    });
    // The list of this mouse and file is moved to the front, and the digest to the front of that
    // list. Contents [c1, c2] become [c2, c1] when c2 is noted.
    Versions noted = same != m_versions.end() ? *same : Versions{mouse, file, {}};
    if (same != m_versions.end())
        m_versions.erase(same);
    noted.contents.removeAll(content);
    noted.contents.prepend(content);
    while (noted.contents.size() > kMaxVersionsPerMacro)
        noted.contents.removeLast();
    m_versions.prepend(noted);
    // The oldest lists, at the end, go first.
    while (m_versions.size() > kMaxVersionLists)
        m_versions.removeLast();
}

// A macro deleted again keeps what was known of it before as well.
void MacroAgreement::NoteDeleted(const Deleted &deleted)
{
    Deleted noted = deleted;
    if (const Deleted *before = DeletedNamed(deleted.name)) {
        for (const QByteArray &content : before->contents) {
            if (!noted.contents.contains(content))
                noted.contents.append(content);
        }
        Made(deleted.name);
    }
    // New digests come first, so the earlier ones are dropped first when the list is over its
    // bound.
    while (noted.contents.size() > kMaxDeletedContents)
        noted.contents.removeLast();
    // Newest records come first, and the oldest are dropped beyond kMaxDeleted.
    m_deleted.prepend(noted);
    while (m_deleted.size() > kMaxDeleted)
        m_deleted.removeLast();
}

bool MacroAgreement::WasTold(const Told &told) const
{
    return m_told.contains(told);
}

void MacroAgreement::ForgetTold(const Told &told)
{
    m_told.removeAll(told);
}

void MacroAgreement::NoteTold(const Told &told)
{
    const int known = m_told.indexOf(told);
    if (known >= 0) {
        // An already known conflict gains the new profile bits and keeps its place.
        m_told[known].profiles |= told.profiles;
        return;
    }
    m_told.append(told);
    // New conflicts go to the end, and the oldest are dropped from the front.
    while (m_told.size() > kMaxTold)
        m_told.removeFirst();
}

void MacroAgreement::LookedForConflicts(const QString &mouse, int profile, const QSet<QString> &apart,
                                        const QSet<QString> &undecided)
{
    // An unknown profile changes nothing; this also keeps the shift below within the profile
    // range.
    if (!IsKnownProfile(profile))
        return;
    const quint32 bit = quint32(1) << profile;
    for (auto told = m_told.begin(); told != m_told.end();) {
        // Conflicts still undecided keep their bits. Every other conflict of this mouse gains the
        // profile's bit when its name is in `apart`, and loses it otherwise.
        if (told->mouse == mouse && !undecided.contains(told->name)) {
            told->profiles = apart.contains(told->name) ? told->profiles | bit : told->profiles & ~bit;
            // A conflict left with no profiles is forgotten, including one loaded without
            // profiles.
            if (!told->profiles) {
                told = m_told.erase(told);
                continue;
            }
        }
        ++told;
    }
}

void MacroAgreement::Touch(const QString &mouse)
{
    // The front of m_mice is the most recently touched mouse.
    m_mice.removeAll(mouse);
    m_mice.prepend(mouse);
}

// Mice past the bound, and carried-over states past a profile's own bound,
// are forgotten: nothing agreed is kept of them.
void MacroAgreement::KeepWithinBounds()
{
    // Mice beyond kMaxMice, the least recently touched, are dropped along with their version lists
    // and entries.
    const QSet<QString> dropped(m_mice.begin() + std::min<int>(m_mice.size(), kMaxMice), m_mice.end());
    m_mice = m_mice.mid(0, kMaxMice);
    m_versions.erase(std::remove_if(m_versions.begin(), m_versions.end(),
                                    [&](const Versions &kept) { return dropped.contains(kept.mouse); }),
                     m_versions.end());
    while (m_versions.size() > kMaxVersionLists)
        m_versions.removeLast();
    while (m_deleted.size() > kMaxDeleted)
        m_deleted.removeLast();
    QHash<QString, int> carriedOfProfile;
    QList<Agreed> kept;
    kept.reserve(m_agreed.size());
    for (const Agreed &agreed : qAsConst(m_agreed)) {
        if (dropped.contains(agreed.mouse))
            continue;
        // Carried-over entries are counted per mouse and profile in list order, and those beyond
        // kMaxCarriedPerProfile are dropped.
        if (agreed.button == kAnyButton
            && ++carriedOfProfile[agreed.mouse + QChar(0) + QString::number(agreed.profile)]
                   > kMaxCarriedPerProfile)
            continue;
        kept.append(agreed);
    }
    m_agreed = kept;
}
