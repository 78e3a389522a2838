// Keeping the world across runs: what the devices keep is written to the
// state file in the control folder after every change (by a thread of the
// library, never under the mutex) and applied, by device name, when the
// library starts. And the text `vogm-world show` prints of a mouse.

#include "simcore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

namespace HidSim {

namespace {

// The format number written into every state file; ApplySavedState refuses a file with another
// "format", and SaveDeviceState starts such a file anew.
constexpr int kStateFormat = 1;

QString Hex16(uint16_t value)
{
    // The value is padded to four hex digits after "0x": version 258 gives "0x0102", which
    // ParseHex16 reads back.
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

bool ParseHex16(const QJsonValue &value, uint16_t *out)
{
    bool ok = false;
    const QString text = value.toString();
    // Only text starting with "0x" is parsed; "1234" or a non-string value fails.
    const uint n = text.startsWith("0x") ? text.mid(2).toUInt(&ok, 16) : 0;
    // A value above 0xFFFF, e.g. "0x1ffff", fails as well. *out is written only on success, so on
    // failure the caller keeps its old value.
    if (ok && n <= 0xFFFF)
        *out = uint16_t(n);
    return ok && n <= 0xFFFF;
}

bool ParseAddressText(const QString &text, Address *out)
{
    // Exactly three hex bytes joined by colons, e.g. "0a:1b:ff"; "100:00:00" fails because 0x100
    // exceeds 255. On any failure *out is left untouched.
    const QStringList parts = text.split(':');
    if (parts.size() != 3)
        return false;
    Address a{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint b = parts[i].toUInt(&ok, 16);
        if (!ok || b > 255)
            return false;
        a[size_t(i)] = uint8_t(b);
    }
    *out = a;
    return true;
}

QJsonObject MouseEntry(const Mouse &desc, const QJsonArray &flash)
{
    // These fields are shared by the state file and the running-world text, so ApplyMouseState can
    // read both.
    QJsonObject o;
    o["mid"] = desc.mid;
    o["activeProfile"] = desc.activeProfile;
    o["address"] = HexAddress(desc.address);
    o["version"] = Hex16(desc.version);
    o["bootMode"] = desc.bootMode;
    o["flash"] = flash;
    return o;
}

// A profile that still holds its factory image is saved as "" (the file
// stays small: most runs change a profile or two, if any).
QJsonObject MouseState(const MouseRt &m)
{
    QJsonArray flash;
    for (int p = 0; p < int(m.flash.size()); ++p) {
        const QByteArray &dump = m.flash[size_t(p)];
        // The factory dump is rebuilt with this profile index and the mouse's mid, so a dump
        // counts as factory only in its own slot.
        const bool factory = dump == ImageToDump(m.factory[size_t(p)], p, m.desc.mid);
        flash.append(factory ? QString() : QString::fromLatin1(dump.toBase64()));
    }
    return MouseEntry(m.desc, flash);
}

// A mouse of a world read from the files: its stored profiles as they were
// saved ("" for those that hold the factory image).
QJsonObject MouseState(const Mouse &m)
{
    QJsonArray flash;
    for (int p = 0; p < kProfileCount; ++p) {
        // A profile counts as kept only when all kProfileCount entries exist and this one has
        // exactly kDumpSize bytes. Anything else is written as "".
        const bool kept = int(m.stored.size()) == kProfileCount && m.stored[size_t(p)].size() == kDumpSize;
        flash.append(kept ? QString::fromLatin1(m.stored[size_t(p)].toBase64()) : QString());
    }
    return MouseEntry(m, flash);
}

QJsonObject ReceiverState(const Receiver &r)
{
    QJsonObject o;
    o["mouse"] = r.mouse;
    o["longRange"] = r.longRange;
    // The ten LED bytes are written as 20 hex digits. ApplyReceiverState refuses any other length.
    o["led"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(r.led.data()), 10).toHex());
    o["version"] = Hex16(r.version);
    o["bootMode"] = r.bootMode;
    return o;
}

// A device restarted into its boot loader stays there across runs; a state
// saved before boot mode was kept says nothing of it.
void ApplyBootMode(const QJsonObject &o, bool *bootMode)
{
    if (o.contains("bootMode"))
        *bootMode = o.value("bootMode").toBool();
}

// A saved mouse of another model is not this mouse: its flash would not fit.
bool ApplyMouseState(const QJsonObject &o, Mouse *m)
{
    if (o.value("mid").toInt(-1) != m->mid)
        return false;
    std::vector<QByteArray> flash;  // an empty profile keeps its factory image
    for (const QJsonValue &v : o.value("flash").toArray())
        flash.push_back(QByteArray::fromBase64(v.toString().toLatin1()));
    // Exactly kProfileCount entries are required. Each must be empty or exactly kDumpSize bytes,
    // so one truncated dump refuses the whole entry.
    if (int(flash.size()) != kProfileCount)
        return false;
    for (const QByteArray &dump : flash) {
        if (!dump.isEmpty() && dump.size() != kDumpSize)
            return false;
    }
    // Changes go to a copy that replaces *m only after every check passes, so a refused entry
    // leaves the mouse exactly as it was.
    Mouse saved = *m;
    saved.stored = flash;
    // An out-of-range profile number is clamped into 0..kProfileCount-1, and a missing one reads
    // as 0.
    saved.activeProfile = qBound(0, o.value("activeProfile").toInt(), kProfileCount - 1);
    if (!ParseAddressText(o.value("address").toString(), &saved.address) || !ParseHex16(o.value("version"), &saved.version))
        return false;
    ApplyBootMode(o, &saved.bootMode);
    *m = saved;
    return true;
}

bool ApplyReceiverState(const QJsonObject &o, const World &world, Receiver *r)
{
    // This uses the same copy-then-commit as ApplyMouseState: a bad LED, version or pairing leaves
    // *r unchanged.
    Receiver saved = *r;
    const QByteArray led = QByteArray::fromHex(o.value("led").toString().toLatin1());
    if (led.size() != 10 || !ParseHex16(o.value("version"), &saved.version))
        return false;
    saved.mouse = o.value("mouse").toString();
    // The paired name must be empty or name a mouse of `world`. Callers fill in the world's mice
    // before its receivers, so this check sees them.
    bool known = saved.mouse.isEmpty();
    for (const Mouse &m : world.mice)
        known = known || m.name == saved.mouse;
    if (!known)
        return false;
    saved.longRange = o.value("longRange").toBool();
    ApplyBootMode(o, &saved.bootMode);
    // The size check above guarantees exactly ten bytes, which overwrite the start of the LED
    // array.
    std::copy(led.begin(), led.end(), saved.led.begin());
    *r = saved;
    return true;
}

QJsonObject ObjectOf(const QByteArray &json)
{
    // JSON that is invalid or not an object gives an empty object, so callers then see every field
    // as missing.
    return QJsonDocument::fromJson(json).object();
}

// Writes a file of the control folder when its content changed or it went;
// a problem is told once, not at every save.
class SavedFile
{
public:
    // `what` is kept as a pointer and only used in warnings; every caller here passes a string
    // literal.
    SavedFile(const char *name, const char *what) : name_(QLatin1String(name)), what_(what) {}

    // Without `sync`, the content is in place but not forced to the disk;
    // the next synced save of the same content writes it again.
    void Save(const QByteArray &content, bool sync = true)
    {
        // A write is skipped only when this exact content was written, it was synced or no sync is
        // asked, and a regular file still stands there. So a deleted or replaced file is written
        // again even if its content is unchanged.
        if (content == written_ && (synced_ || !sync) && RegularFileThere())
            return;
        QString problem;
        if (WriteControlFile(name_, content, &problem, sync)) {
            written_ = content;
            synced_ = sync;
            // Success clears the told problem, so a failure that comes back later is warned about
            // again.
            told_.clear();
            return;
        }
        // The written content is forgotten so the next call writes again rather than trusting a
        // failed write.
        written_.clear();
        // One warning per distinct problem text: the same error repeated at every save is printed
        // once.
        if (problem != told_)
            qWarning("HIDUsb: %s not written: %s", what_, qPrintable(problem));
        told_ = problem;
    }

private:
    bool RegularFileThere() const
    {
        struct stat info {};
        // A failed stat counts as no file there.
        return FolderHandle::Control(false).Stat(name_, &info) && S_ISREG(info.st_mode);
    }

    QString name_;
    const char *what_;
    QByteArray written_;
    bool synced_ = false;
    QString told_;
};

// The state file, written by the saver thread and by the thread of a host
// write, one at a time. Each write holds the world up to a count of its
// changes: one taken earlier never replaces a later one. A host write puts
// its state in place without waiting for the disk (a killed program leaves
// it there all the same); the saver's next save of it forces it to the disk.
class StateFile
{
public:
    void Save(const QByteArray &state, quint64 changes, bool sync = true)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Example: a host write at change 5 saves unsynced (holds_ 5, synced_ false). The saver's
        // synced save of change 5 then passes this test and forces it to disk, while any later
        // save of change 4 is dropped.
        if (changes < holds_ || (changes == holds_ && (synced_ || !sync)))
            return;
        // SavedFile itself skips content that is already in place with the asked sync.
        file_.Save(state, sync);
        holds_ = changes;
        synced_ = sync;
    }

private:
    std::mutex mutex_;
    quint64 holds_ = 0;
    bool synced_ = false;
    SavedFile file_{kStateFileName, "the world's state"};
};

StateFile &TheStateFile()
{
    // The object is allocated once and never deleted, so detached library threads can still save
    // while static objects are destroyed at exit.
    static StateFile *file = new StateFile;  // used by the library's threads until the process ends
    return *file;
}

// This is the body of the saver thread and never returns. It holds c.mutex except while writing;
// waiting on saveWake releases it.
void SaverLoop(Core &c)
{
    SavedFile runningWorld(kRunningWorldName, "the running world (for vogm-world)");
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        c.saveWake.wait(lock, [&c] { return c.saveDirty; });
        // The flag is cleared before the snapshot, so a change made during the write sets it again
        // and the loop takes another turn.
        c.saveDirty = false;
        // `saving` stays true until the files are written, so SaveWorldNow and WaitUntilWorldSaved
        // keep waiting through the write.
        c.saving = true;
        // A program on a copy of the world keeps none of it, and the tool
        // tells only the keeper's.
        const bool keeps = c.keepsWorld;
        // The change count is taken together with the snapshot, under the lock, so StateFile can
        // order it against a host write.
        const quint64 changes = c.changes;
        const QByteArray state = keeps ? SavedState(c) : QByteArray();
        const QByteArray running = keeps ? RunningWorldText(c) : QByteArray();
        // The files are written with the mutex released, so device calls are not held up by the
        // disk.
        lock.unlock();
        if (keeps) {
            TheStateFile().Save(state, changes);
            runningWorld.Save(running);
        }
        lock.lock();
        c.saving = false;
        // This wakes waiters on idleWake, whose predicate is !saveDirty && !saving.
        c.idleWake.notify_all();
    }
}

// ---- describing a mouse -------------------------------------------------------------

struct Field {
    int offset;
    const char *name;
};

// Byte offsets within a profile image and the labels the description prints for them, each value
// shown in ByteText form.
const Field kSettingsFields[] = {
    {0x000, "ReportRate"},    {0x001, "DpiLevelCount"},    {0x002, "DpiLevel"},        {0x003, "Byte3"},
    {0x004, "Byte4"},         {0x005, "Lod"},              {0x006, "DebounceTime"},    {0x007, "MotionSync"},
    {0x008, "StopCloseTime"}, {0x009, "StraightLine"},     {0x00A, "RippeControl"},    {0x00B, "MoveLightOff"},
    {0x00C, "Performance"},   {0x00D, "PerformanceOpen"},  {0x00E, "SensorMode"},      {0x03F, "DpiLedMode"},
    {0x040, "DpiLedBrightness"}, {0x041, "DpiLedSpeed"},   {0x042, "DpiLedOn"},        {0x043, "LightMode"},
    {0x044, "LightRed"},      {0x045, "LightGreen"},       {0x046, "LightBlue"},       {0x047, "LightSpeed"},
    {0x048, "LightBrightness"}, {0x049, "LightOn"},
};
// Eight DPI levels of six bytes each start here: 0x00F + 8 × 6 = 0x03F, the offset of DpiLedMode.
constexpr int kLevelsOffset = 0x00F;
// Sixteen key entries of three bytes each: 0x04A + 16 × 3 = 0x07A, where the two marker bytes
// follow.
constexpr int kKeysOffset = 0x04A;
constexpr int kMarkerOffset = 0x07A;
constexpr int kMacrosOffset = 0x3BC;
// In a macro record, a 30-byte name starts at byte 1, the event count sits at byte 31, and 8-byte
// events start at byte 32. 32 + 70 × 8 = 592, the record size.
constexpr int kMacroRecordSize = 592;
constexpr int kMacroNameSize = 30;
// The events a macro record holds.
constexpr int kMacroEvents = 70;

QString ByteText(uint8_t value)
{
    // For example, 200 gives "200 (0xc8)".
    return QStringLiteral("%1 (0x%2)").arg(value).arg(value, 2, 16, QLatin1Char('0'));
}

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString ReceiverLine(const Receiver &r)
{
    // All nine values go into one arg() call, so a device or model name holding "%2" is not
    // substituted again.
    return QStringLiteral("receiver %1: link type %2, %3, firmware %4, boot mode %5, %6, paired with %7, long range %8, %9")
        .arg(r.name, QString::number(r.linkType), QString::fromLatin1(r.modelName), Hex16(r.version), OnOff(r.bootMode),
             r.plugged ? QStringLiteral("plugged") : QStringLiteral("unplugged"),
             r.mouse.isEmpty() ? QStringLiteral("no mouse") : r.mouse, OnOff(r.longRange),
             r.hasLed ? QStringLiteral("LED mode %1").arg(r.led[0]) : QStringLiteral("no LED"));
}

QString MouseLine(const Mouse &m)
{
    // The battery figure is followed by " %", and ", charging" is appended only while charging.
    return QStringLiteral("mouse %1: model %2, %3, firmware %4, boot mode %5, address %6, %7, cable %8, battery %9 %")
        .arg(m.name, QString::number(m.mid), QString::fromLatin1(m.modelName), Hex16(m.version), OnOff(m.bootMode),
             HexAddress(m.address), m.powered ? QStringLiteral("switched on") : QStringLiteral("switched off"),
             OnOff(m.cable), QString::number(m.battery))
        + (m.charging ? QStringLiteral(", charging") : QString());
}

}  // namespace

void MarkWorldDirty(Core &c)
{
    // The counter orders state-file writes, since StateFile::Save drops older counts. The flag and
    // the wake start the saver.
    ++c.changes;
    c.saveDirty = true;
    c.saveWake.notify_all();
}

void AnswerHostWrite(Core &c, std::unique_lock<std::mutex> &lock, bool kill, const QString &device, const char *call)
{
    MarkWorldDirty(c);  // the saver tells the tool the running world
    // Only a world keeper writes here. The state is built under the lock, then written unsynced
    // with the lock released, so it is in place before the call returns without waiting for the
    // disk.
    if (c.keepsWorld) {
        const quint64 changes = c.changes;
        const QByteArray state = SavedState(c);
        lock.unlock();
        TheStateFile().Save(state, changes, false);
        lock.lock();
    }
    if (!kill)
        return;
    // The message is written and flushed first, because SIGKILL ends the process without flushing
    // stdio.
    std::fprintf(stderr, "HIDUsb: killafterwrite %s: %s has taken %s; the program is killed now (SIGKILL)\n",
                 qPrintable(device), qPrintable(device), call);
    std::fflush(stderr);
    ::raise(SIGKILL);
    for (;;)
        ::pause();  // SIGKILL ends every thread; this one never goes on
}

void SaveWorldNow(Core &c, std::unique_lock<std::mutex> &lock)
{
    // The caller holds `lock`. The wait releases it so the saver can run, and returns once the
    // saver has taken this change and finished writing, or after ten seconds.
    MarkWorldDirty(c);
    // The bound only keeps a broken disk from stopping the library.
    c.idleWake.wait_for(lock, std::chrono::seconds(10), [&c] { return !c.saveDirty && !c.saving; });
}

void WaitUntilWorldSaved()
{
    // This is the same wait as SaveWorldNow without marking a change: it returns at once when
    // nothing is dirty or being written.
    auto lock = Lock();
    Core &c = Lib();
    // The bound only keeps a broken disk from holding the caller.
    c.idleWake.wait_for(lock, std::chrono::seconds(10), [&c] { return !c.saveDirty && !c.saving; });
}

void StartStateSaver(Core &c)
{
    // The thread is detached and its loop never ends, so `c` is used for the rest of the process.
    std::thread([&c] { SaverLoop(c); }).detach();
}

QByteArray SavedState(const Core &c)
{
    // The build starts from otherSaved, so saved entries for devices this world does not list stay
    // in the file. An empty or invalid otherSaved gives an empty start.
    QJsonObject top = ObjectOf(c.otherSaved);
    QJsonObject mice = top.value("mice").toObject();
    QJsonObject receivers = top.value("receivers").toObject();
    // Devices of this world replace any entry of the same name.
    for (const MouseRt &m : c.mice)
        mice[m.desc.name] = MouseState(m);
    for (const ReceiverRt &r : c.receivers)
        receivers[r.desc.name] = ReceiverState(r.desc);
    top["format"] = kStateFormat;
    top["mice"] = mice;
    top["receivers"] = receivers;
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The running world for the vogm-world tool: every device as `show` tells
// it, a mouse's four profiles whole (with which of them hold the factory image).
QByteArray RunningWorldText(Core &c)
{
    QJsonArray receivers;
    for (const ReceiverRt &r : c.receivers) {
        QJsonObject o = ReceiverState(r.desc);
        const MouseRt *paired = PairedMouse(c, r);
        // The stored pairing written by ReceiverState is replaced by the mouse PairedMouse finds,
        // or by "" when there is none.
        o["mouse"] = paired ? paired->desc.name : QString();
        o["name"] = r.desc.name;
        o["linkType"] = r.desc.linkType;
        o["modelName"] = QString::fromLatin1(r.desc.modelName);
        o["plugged"] = r.desc.plugged;
        o["hasLed"] = r.desc.hasLed;
        receivers.append(o);
    }
    QJsonArray mice;
    for (const MouseRt &m : c.mice) {
        QJsonArray flash;
        QJsonArray factory;
        // Unlike the state file, this text holds every profile in full, with a matching flag
        // telling whether it equals its factory dump.
        for (int p = 0; p < int(m.flash.size()); ++p) {
            flash.append(QString::fromLatin1(m.flash[size_t(p)].toBase64()));
            factory.append(m.flash[size_t(p)] == ImageToDump(m.factory[size_t(p)], p, m.desc.mid));
        }
        QJsonObject o = MouseEntry(m.desc, flash);
        o["factoryProfiles"] = factory;
        o["name"] = m.desc.name;
        o["modelName"] = QString::fromLatin1(m.desc.modelName);
        o["powered"] = m.desc.powered;
        o["cable"] = m.desc.cable;
        o["battery"] = m.desc.battery;
        o["charging"] = m.desc.charging;
        mice.append(o);
    }
    QJsonObject o;
    o["pid"] = qint64(QCoreApplication::applicationPid());
    o["program"] = QString::fromLocal8Bit(program_invocation_short_name);
    const bool controlOff = qEnvironmentVariable("VOGM_WORLD_CONTROL") == QLatin1String("off");
    // Commands count as taken only when the environment variable is not "off" and commandsRefused
    // is empty. Otherwise noCommands names the reason, the environment variable first.
    o["commands"] = !controlOff && c.commandsRefused.isEmpty();
    if (controlOff || !c.commandsRefused.isEmpty())
        o["noCommands"] = controlOff ? QStringLiteral("VOGM_WORLD_CONTROL=off") : c.commandsRefused;
    o["receivers"] = receivers;
    o["mice"] = mice;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool ParseRunningWorld(const QByteArray &text, World *world, bool *takesCommands, QString *whyNot, QString *program)
{
    // This reads the text RunningWorldText writes. A missing array, or any entry with an empty
    // name or a refused state, fails the whole parse and leaves every output untouched.
    const QJsonObject o = ObjectOf(text);
    if (!o.value("receivers").isArray() || !o.value("mice").isArray())
        return false;
    World running;
    for (const QJsonValue &value : o.value("mice").toArray()) {
        const QJsonObject entry = value.toObject();
        Mouse m;
        m.name = entry.value("name").toString();
        // Fields outside MouseEntry are set first; ApplyMouseState checks mid against the entry
        // and keeps the rest in its copy.
        m.mid = uint8_t(entry.value("mid").toInt());
        m.modelName = entry.value("modelName").toString().toLatin1();
        m.powered = entry.value("powered").toBool();
        m.cable = entry.value("cable").toBool();
        m.battery = entry.value("battery").toInt();
        m.charging = entry.value("charging").toBool();
        if (m.name.isEmpty() || !ApplyMouseState(entry, &m))
            return false;
        // The factory profiles are shown as such, with the bytes the mouse holds.
        const QJsonArray factory = entry.value("factoryProfiles").toArray();
        for (int p = 0; p < kProfileCount; ++p) {
            const QByteArray &dump = m.stored[size_t(p)];
            // The factory image is rebuilt from the full dump the text holds, or the model's
            // default when that dump is short. Flagged profiles are then emptied, so they show as
            // factory settings with the same bytes.
            m.factory.push_back(dump.size() == kDumpSize ? DumpToImage(dump) : DefaultFactoryImage(m.mid));
            if (factory.at(p).toBool())
                m.stored[size_t(p)].clear();
        }
        running.mice.push_back(m);
    }
    // Receivers are read after the mice, so ApplyReceiverState's pairing check sees running.mice.
    for (const QJsonValue &value : o.value("receivers").toArray()) {
        const QJsonObject entry = value.toObject();
        Receiver r;
        r.name = entry.value("name").toString();
        r.linkType = uint8_t(entry.value("linkType").toInt());
        r.modelName = entry.value("modelName").toString().toLatin1();
        r.plugged = entry.value("plugged").toBool();
        r.hasLed = entry.value("hasLed").toBool();
        if (r.name.isEmpty() || !ApplyReceiverState(entry, running, &r))
            return false;
        running.receivers.push_back(r);
    }
    *world = running;
    *takesCommands = o.value("commands").toBool(true);
    *whyNot = o.value("noCommands").toString();
    const QString name = o.value("program").toString();
    const qint64 pid = qint64(o.value("pid").toDouble());
    *program = name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                              : QStringLiteral("%1, process %2").arg(CutText(name, 40), QString::number(pid));
    return true;
}

QByteArray SavedDevicesNotIn(const QByteArray &state, const World &world)
{
    // Returns the saved entries whose names `world` does not hold, as compact JSON with only mice
    // and receivers and no format field.
    const QJsonObject top = ObjectOf(state);
    QJsonObject mice = top.value("mice").toObject();
    QJsonObject receivers = top.value("receivers").toObject();
    for (const Mouse &m : world.mice)
        mice.remove(m.name);
    for (const Receiver &r : world.receivers)
        receivers.remove(r.name);
    QJsonObject others;
    others["mice"] = mice;
    others["receivers"] = receivers;
    return QJsonDocument(others).toJson(QJsonDocument::Compact);
}

// File names within the control folder.
const char kStateFileName[] = "world-state.json";
const char kRunningWorldName[] = "running-world.json";
const char kResultName[] = "last-result.txt";
const char kInboxName[] = "inbox";

QString WorldStateFile()
{
    // The state file's full path, used to label problems with it.
    return ControlFolder() + '/' + kStateFileName;
}

bool SaveDeviceState(const World &world, const QString &device, QString *error)
{
    QByteArray before;
    // Only a Refused read stops here; any other result goes on with whatever `before` holds.
    if (ReadControlFile(kStateFileName, &before, error) == FileRead::Refused)
        return false;  // what is there is not the library's: it is left as it is
    QJsonObject top = ObjectOf(before);
    if (top.value("format").toInt() != kStateFormat)
        top = QJsonObject();  // no state the library would read: it starts anew
    QJsonObject mice = top.value("mice").toObject();
    QJsonObject receivers = top.value("receivers").toObject();
    bool found = false;
    // Both loops run to the end, so a name used by both a mouse and a receiver updates both
    // entries.
    for (const Mouse &m : world.mice) {
        if (m.name == device) {
            mice[device] = MouseState(m);
            found = true;
        }
    }
    for (const Receiver &r : world.receivers) {
        if (r.name == device) {
            receivers[device] = ReceiverState(r);
            found = true;
        }
    }
    top["format"] = kStateFormat;
    top["mice"] = mice;
    top["receivers"] = receivers;
    const QByteArray state = QJsonDocument(top).toJson(QJsonDocument::Indented);
    // When no device matched, nothing is written and the file stays as it was.
    if (!found) {
        if (error)
            *error = QStringLiteral("no device is named \"%1\"").arg(device);
        return false;
    }
    return WriteControlFile(kStateFileName, state, error);
}

bool ReadStateFile(QByteArray *state, QString *problem)
{
    QString error;
    const FileRead read = ReadControlFile(kStateFileName, state, &error);
    // Only a refused file is reported; a missing one is silent, and the world starts without saved
    // state.
    if (read == FileRead::Refused)
        *problem = QStringLiteral("saved state not used: %1").arg(error);
    return read == FileRead::Read;
}

QString DescribeDeviceLine(const World &world, const QString &name)
{
    // Receivers are checked first; the result is one line, or "" when no device has the name.
    for (const Receiver &r : world.receivers) {
        if (r.name == name)
            return ReceiverLine(r);
    }
    for (const Mouse &m : world.mice) {
        if (m.name == name)
            return MouseLine(m);
    }
    return QString();
}

bool ApplySavedState(const QByteArray &state, World *world, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(state, &parseError);
    if (!doc.isObject() || doc.object().value("format").toInt() != kStateFormat) {
        if (error)
            *error = QStringLiteral("not a saved world state");
        return false;
    }
    const QJsonObject mice = doc.object().value("mice").toObject();
    const QJsonObject receivers = doc.object().value("receivers").toObject();
    QStringList refused;
    for (Mouse &m : world->mice) {
        // Devices missing from the file keep their values, and file entries for devices the world
        // lacks are ignored. Refused devices are named in *error while the others are still
        // applied.
        if (mice.contains(m.name) && !ApplyMouseState(mice.value(m.name).toObject(), &m))
            refused << m.name;
    }
    for (Receiver &r : world->receivers) {
        // Receivers come after the mice, and the whole world is passed in for the pairing check.
        if (receivers.contains(r.name) && !ApplyReceiverState(receivers.value(r.name).toObject(), *world, &r))
            refused << r.name;
    }
    if (!refused.isEmpty() && error)
        *error = "saved state not used for " + refused.join(", ");
    // Returns true even when some devices were refused; it returns false only for a file that is
    // not a state.
    return true;
}

World StartingWorld(QString *error)
{
    World world = DefaultWorld();
    const QByteArray scenario = qgetenv("VOGM_SCENARIO");
    QString problem;
    if (!scenario.isEmpty() && !LoadScenario(QString::fromLocal8Bit(scenario), &world, &problem)) {
        problem = QStringLiteral("scenario %1 not used: %2").arg(QString::fromLocal8Bit(scenario), problem);
        // A scenario that fails to load is replaced by the default world, so a partly loaded
        // scenario is never used.
        world = DefaultWorld();
    }
    QByteArray state;
    QString stateProblem;
    if (ReadStateFile(&state, &stateProblem)) {
        // ApplySavedState fills stateProblem only on refusals; the state file's path is then put
        // in front.
        ApplySavedState(state, &world, &stateProblem);
        if (!stateProblem.isEmpty())
            stateProblem = WorldStateFile() + ": " + stateProblem;
    }
    if (!stateProblem.isEmpty())
        problem += (problem.isEmpty() ? QString() : QStringLiteral("; ")) + stateProblem;
    if (error)
        *error = problem;
    return world;
}

void ResetWorldState()
{
    LogCall("HidSim::ResetWorldState");
    auto lock = Lock();
    Core &c = Lib();
    for (MouseRt &m : c.mice) {
        // Devices are matched by name with factoryWorld, and a device missing there keeps its
        // state. Only the kept fields are reset: plugged, powered, cable and battery stay as they
        // are.
        for (const Mouse &factory : c.factoryWorld.mice) {
            if (factory.name != m.desc.name)
                continue;
            for (int p = 0; p < kProfileCount; ++p)
                m.flash[size_t(p)] = ImageToDump(m.factory[size_t(p)], p, m.desc.mid);
            m.desc.activeProfile = factory.activeProfile;
            m.desc.address = factory.address;
            m.desc.version = factory.version;
            m.desc.bootMode = factory.bootMode;
        }
    }
    for (ReceiverRt &r : c.receivers) {
        for (const Receiver &factory : c.factoryWorld.receivers) {
            if (factory.name != r.desc.name)
                continue;
            r.desc.mouse = factory.mouse;
            r.desc.longRange = factory.longRange;
            r.desc.led = factory.led;
            r.desc.version = factory.version;
            r.desc.bootMode = factory.bootMode;
        }
    }
    WorldChanged(c);
}

QString DescribeStoredMouse(const World &world, const QString &mouse, int profile)
{
    const Mouse *found = nullptr;
    for (const Mouse &m : world.mice)
        found = m.name == mouse ? &m : found;
    if (!found)
        return QString();
    const Mouse &m = *found;
    if (profile < 0 || profile >= kProfileCount)
        profile = m.activeProfile;
    QByteArray image;
    // A full stored dump is shown when there is one. Otherwise the factory image of that profile
    // is used (the last one if the list is shorter), or the model's default when there are none.
    if (int(m.stored.size()) == kProfileCount && m.stored[size_t(profile)].size() == kDumpSize)
        image = DumpToImage(m.stored[size_t(profile)]);
    else
        image = m.factory.empty() ? DefaultFactoryImage(m.mid)
                                  : m.factory[size_t(qMin<int>(profile, int(m.factory.size()) - 1))];
    // The image is padded with zero bytes or cut to exactly kImageSize bytes.
    image = image.leftJustified(kImageSize, '\0', true);
    const auto byteAt = [&image](int offset) { return uint8_t(image[offset]); };

    QStringList out;
    out << MouseLine(m);
    // The profile counts as factory whenever no full dump is stored for it, matching the image
    // choice above.
    const bool factory = int(m.stored.size()) != kProfileCount || m.stored[size_t(profile)].size() != kDumpSize;
    const QString factoryNote = factory ? QStringLiteral(" (factory settings)") : QString();
    // The factory note goes on this line only when the shown profile is the active one; otherwise
    // the shown-profile line carries it.
    out << QStringLiteral("active profile: %1%2")
               .arg(m.activeProfile)
               .arg(profile == m.activeProfile ? factoryNote : QString());
    if (profile != m.activeProfile)
        out << QStringLiteral("shown profile: %1%2").arg(profile).arg(factoryNote);
    out << "settings:";
    for (const Field &f : kSettingsFields)
        out << QStringLiteral("  %1 %2").arg(QLatin1String(f.name), -17).arg(ByteText(byteAt(f.offset)));
    out << QStringLiteral("  %1 %2 %3").arg(QLatin1String("marker"), -17).arg(byteAt(kMarkerOffset), 2, 16, QLatin1Char('0'))
               .arg(byteAt(kMarkerOffset + 1), 2, 16, QLatin1Char('0'));
    out << "DPI levels (X code, Y code, flags, red, green, blue):";
    for (int level = 0; level < 8; ++level) {
        // Level n starts at 0x00F + 6n, e.g. level 2 at 0x01B.
        const int at = kLevelsOffset + 6 * level;
        out << QStringLiteral("  %1: %2 %3 0x%4  %5 %6 %7")
                   .arg(level)
                   .arg(byteAt(at))
                   .arg(byteAt(at + 1))
                   .arg(byteAt(at + 2), 2, 16, QLatin1Char('0'))
                   .arg(byteAt(at + 3))
                   .arg(byteAt(at + 4))
                   .arg(byteAt(at + 5));
    }
    out << "key entries (type, parameter 1, parameter 2):";
    for (int key = 0; key < 16; ++key) {
        // Key n starts at 0x04A + 3n, e.g. key 5 at 0x059.
        const int at = kKeysOffset + 3 * key;
        out << QStringLiteral("  %1: %2 0x%3 0x%4")
                   .arg(key, 2)
                   .arg(byteAt(at))
                   .arg(byteAt(at + 1), 2, 16, QLatin1Char('0'))
                   .arg(byteAt(at + 2), 2, 16, QLatin1Char('0'));
    }
    QStringList macros;
    for (int button = 0; button < kKeptMacroButtons; ++button) {
        // Button n's record starts at 0x3BC + 592n, e.g. button 1 at 0x60C.
        const int at = kMacrosOffset + kMacroRecordSize * button;
        const QByteArray name = image.mid(at + 1, kMacroNameSize);
        // The name ends at the first NUL or after 30 bytes, and a button with an empty name is
        // skipped.
        const QByteArray text = name.left(name.indexOf('\0') < 0 ? kMacroNameSize : name.indexOf('\0'));
        if (text.isEmpty())
            continue;
        // Each event as kind:usage, + pressed or - released, and the delay between two.
        QStringList events;
        // The shown events are capped at 70, while the header below prints the raw count byte.
        const int count = qMin<int>(byteAt(at + 31), kMacroEvents);
        for (int k = 0; k < count; ++k) {
            const int event = at + 32 + 8 * k;
            // The usage is little-endian from bytes 2 and 3: bytes 0x04, 0x01 give 0x104.
            const int usage = byteAt(event + 2) | byteAt(event + 3) << 8;
            events << QStringLiteral("%1:%2%3")
                          .arg(byteAt(event + 1))
                          .arg(usage, 2, 16, QLatin1Char('0'))
                          .arg(QLatin1Char(byteAt(event) == 0 ? '+' : '-'));
            // The delay is a little-endian 32-bit value in bytes 4 to 7.
            const quint32 delay = quint32(byteAt(event + 4)) | quint32(byteAt(event + 5)) << 8
                                  | quint32(byteAt(event + 6)) << 16 | quint32(byteAt(event + 7)) << 24;
            // Delays are printed only between events, so the last event's delay is not shown:
            // three events give "a 10ms b 20ms c".
            if (k + 1 < count)
                events << QStringLiteral("%1ms").arg(delay);
        }
        // One arg() for all: a name may hold "%2" of its own.
        macros << QStringLiteral("  %1: \"%2\", %3 events%4")
                      .arg(QString::number(button), QString::fromLocal8Bit(text), QString::number(byteAt(at + 31)),
                           events.isEmpty() ? QString() : ": " + events.join(' '));
    }
    out << (macros.isEmpty() ? QStringLiteral("macros: none") : QStringLiteral("macros:"));
    out << macros;
    return out.join('\n') + '\n';
}

QString DescribeDevice(const World &world, const QString &name, int profile)
{
    // A receiver wins over a mouse of the same name.
    for (const Receiver &r : world.receivers) {
        if (r.name == name)
            return ReceiverLine(r) + '\n';
    }
    // Returns "" when no device has the name.
    return DescribeStoredMouse(world, name, profile);
}

QString DescribeDevices(const World &world)
{
    QStringList out;
    for (const Receiver &r : world.receivers)
        out << ReceiverLine(r);
    for (const Mouse &m : world.mice)
        out << MouseLine(m);
    // One line per device, receivers first, with the text ending in a newline.
    return out.join('\n') + '\n';
}

}  // namespace HidSim
