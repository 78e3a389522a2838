// The control side of the simulated world: building it, changing it from
// tests, from the vogm-world tool (command files) and from an edited
// scenario file, and looking at what happened.

#include "inbox.h"
#include "simcore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QThread>

#include <atomic>
#include <future>

namespace HidSim {

namespace {

// Runs `change` on the mouse named `name` under the lock, then lets the world
// settle (path flags, USB-change notification).
template <typename Fn>
bool WithMouse(const QString &name, Fn change)
{
    // The lock is taken first and held until the function returns, so the change and the settling
    // after it happen as one step for every other caller that goes through Lock.
    auto lock = Lock();
    Core &c = Lib();
    MouseRt *m = MouseNamed(c, name);
    // An unknown name returns false without running the change or settling the world. SetBootMode,
    // SetVersion and the other device setters rely on this false to try the receiver form next.
    if (!m)
        return false;
    change(c, *m);
    WorldChanged(c);
    return true;
}

// Same as WithMouse, for receivers. The setters that accept either device kind reach this only
// after WithMouse found no mouse of that name, so a name shared by a mouse and a receiver changes
// only the mouse.
template <typename Fn>
bool WithReceiver(const QString &name, Fn change)
{
    auto lock = Lock();
    Core &c = Lib();
    ReceiverRt *r = ReceiverNamed(c, name);
    if (!r)
        return false;
    change(c, *r);
    WorldChanged(c);
    return true;
}

bool OnOff(const QString &word, bool *out)
{
    static const QStringList on = {"on", "1", "true", "yes", "attach", "plug"};
    static const QStringList off = {"off", "0", "false", "no", "detach", "unplug"};
    // Matching ignores case: "Plug" gives true and "DETACH" gives false. Any other word leaves
    // *out untouched and returns false.
    if (on.contains(word, Qt::CaseInsensitive))
        *out = true;
    else if (off.contains(word, Qt::CaseInsensitive))
        *out = false;
    else
        return false;
    return true;
}

bool Number(const QString &word, int *out)
{
    bool ok = false;
    // A "0x" prefix, in either case, selects base 16 on the rest: "0x1F" gives 31 and "31" gives
    // 31. A bare "0x" leaves an empty string, which fails to parse. On failure *out is left
    // untouched.
    const int n = word.startsWith("0x", Qt::CaseInsensitive) ? word.mid(2).toInt(&ok, 16) : word.toInt(&ok, 10);
    if (ok)
        *out = n;
    return ok;
}

// Upper bound, in milliseconds (ten minutes), for the slowread MS argument and for each value
// given to the timing command.
constexpr int kMaxTimingMs = 600000;

// Adds `count` to an armed fault count, which stops at its cap.
void ArmMore(int *armed, int count)
{
    *armed = int(qMin<qint64>(kMaxArmedFaults, qint64(*armed) + qMax(0, count)));
}

}  // namespace

// ---- building ----------------------------------------------------------------

void SetWorld(const World &world)
{
    LogCall("HidSim::SetWorld");
    // The saved devices are computed and the new world installed under this one lock, so no
    // command that goes through Lock runs in between.
    auto lock = Lock();
    Core &c = Lib();
    // The devices of the world that goes stay in the state file.
    c.otherSaved = SavedDevicesNotIn(SavedState(c), world);
    InstallWorld(c, world);
}

World CurrentWorld()
{
    auto lock = Lock();
    Core &c = Lib();
    // Builds a snapshot from the runtime state. ApplyEditedScenario compares an edited scenario
    // against it.
    World w;
    w.timing = c.timing;
    for (const ReceiverRt &r : c.receivers)
        w.receivers.push_back(r.desc);
    for (const MouseRt &m : c.mice) {
        w.mice.push_back(m.desc);
        // The runtime factory and flash copies overwrite whatever the descriptor holds, so the
        // snapshot carries the live stored profiles.
        w.mice.back().factory = m.factory;
        w.mice.back().stored = m.flash;
    }
    return w;
}

void SetTiming(const Timing &timing)
{
    auto lock = Lock();
    Lib().timing = timing;
}

Timing CurrentTiming()
{
    auto lock = Lock();
    return Lib().timing;
}

QString ScenarioError()
{
    auto lock = Lock();
    return Lib().scenarioError;
}

// ---- changes -------------------------------------------------------------------

bool PlugReceiver(const QString &receiver, bool plugged)
{
    return WithReceiver(receiver, [&](Core &, ReceiverRt &r) {
        // Only a transition from unplugged to plugged re-arms the scripted zero-id answers, so
        // every fresh plug-in replays them. Plugging a receiver that is already plugged keeps the
        // count that is left.
        if (plugged && !r.desc.plugged)
            r.zeroIdsLeft = r.desc.zeroIdAnswers;
        // Pulling the receiver out while a pairing runs ends that pairing as failed. Every other
        // pair status is kept.
        if (!plugged && r.pairStatus == HIDUSB_PAIR_RUNNING)
            r.pairStatus = HIDUSB_PAIR_FAILED;
        r.desc.plugged = plugged;
    });
}

bool SetPower(const QString &mouse, bool on)
{
    return WithMouse(mouse, [&](Core &c, MouseRt &m) {
        // True only for a change from off to on. Switching on a mouse that is already on queues no
        // status event.
        const bool switchedOn = on && !m.desc.powered;
        m.desc.powered = on;
        if (switchedOn) {
            // The world settles here, inside the change, so the status event is queued after the
            // mouse counts as powered. WithMouse settles it once more afterwards.
            WorldChanged(c);
            // Back on air, the mouse asks the host to refresh its battery state.
            QueueMouseEvent(c, m, HIDUSB_CMD_STATUS, 0, EncodeStatus(1 << 6));
        }
    });
}

bool SetCable(const QString &mouse, bool attached)
{
    return WithMouse(mouse, [&](Core &c, MouseRt &m) {
        // A cable state equal to the current one returns at once: no zero-id re-arm, no settling
        // and no battery report.
        if (attached == m.desc.cable)
            return;
        // Attaching the cable re-arms the scripted zero-id answers, the same way plugging in a
        // receiver does.
        if (attached)
            m.zeroIdsLeft = m.desc.zeroIdAnswers;
        m.desc.cable = attached;
        // Charging follows the cable: attaching sets it true and pulling sets it false, whatever
        // it was before.
        m.desc.charging = attached;
        WorldChanged(c);
        // The battery report is queued after the world has settled with the new cable state. It
        // carries the level as it stands and the new charging flag.
        QueueMouseEvent(c, m, HIDUSB_CMD_BATTERY, 0, EncodeBattery(m.desc.battery, m.desc.charging));
    });
}

bool SetBattery(const QString &mouse, int level, bool charging)
{
    return WithMouse(mouse, [&](Core &c, MouseRt &m) {
        // The level is clamped: 150 is stored as 100 and -3 as 0. The battery report is queued on
        // every call, even when nothing changed.
        m.desc.battery = qBound(0, level, 100);
        m.desc.charging = charging;
        QueueMouseEvent(c, m, HIDUSB_CMD_BATTERY, 0, EncodeBattery(m.desc.battery, m.desc.charging));
    });
}

bool SetBootMode(const QString &device, bool boot)
{
    // The mouse is tried first. Because || short-circuits, a mouse match never reaches the
    // receiver branch.
    return WithMouse(device, [&](Core &, MouseRt &m) { m.desc.bootMode = boot; }) ||
           WithReceiver(device, [&](Core &, ReceiverRt &r) { r.desc.bootMode = boot; });
}

bool SetPairingMode(const QString &mouse, bool on)
{
    return WithMouse(mouse, [&](Core &c, MouseRt &m) {
        // Turning pairing mode on also calls OfferPairingMouse. Turning it off only clears the
        // flag.
        m.desc.pairingMode = on;
        if (on)
            OfferPairingMouse(c);
    });
}

bool SetVersion(const QString &device, uint16_t version)
{
    // Same mouse-first lookup as SetBootMode.
    return WithMouse(device, [&](Core &, MouseRt &m) { m.desc.version = version; }) ||
           WithReceiver(device, [&](Core &, ReceiverRt &r) { r.desc.version = version; });
}

bool ReceiverLongRangeOff(const QString &receiver)
{
    return WithReceiver(receiver, [&](Core &c, ReceiverRt &r) {
        // The flag is cleared and the report (ten zero bytes) is queued even when long range was
        // already off.
        r.desc.longRange = false;
        QueueReceiverEvent(c, r, HIDUSB_CMD_LONG_RANGE_OFF, QByteArray(10, '\0'));
    });
}

bool ReceiverLedChanged(const QString &receiver, uint8_t mode)
{
    return WithReceiver(receiver, [&](Core &c, ReceiverRt &r) {
        // Only byte 0 of the LED array changes. The report carries the first 10 bytes of the
        // array, with the new mode in byte 0.
        r.desc.led[0] = mode;
        QueueReceiverEvent(c, r, HIDUSB_CMD_RECEIVER_LED, QByteArray(reinterpret_cast<const char *>(r.desc.led.data()), 10));
    });
}

bool SendStatusChange(const QString &mouse, uint8_t flags)
{
    // The flags go out as given. The command table limits them to 0..0x7F.
    return WithMouse(mouse, [&](Core &c, MouseRt &m) { QueueMouseEvent(c, m, HIDUSB_CMD_STATUS, 0, EncodeStatus(flags)); });
}

bool SendCommand9(const QString &mouse)
{
    // Queues the reset-done report with an empty payload. The device state is not changed.
    return WithMouse(mouse, [&](Core &c, MouseRt &m) { QueueMouseEvent(c, m, HIDUSB_CMD_RESET_DONE, 0, QByteArray()); });
}

bool InjectReport(uint8_t command, uint8_t subCommand, const QByteArray &data)
{
    // Needs no device. It refuses only when no callback is set. It does not settle the world,
    // because no device changed.
    auto lock = Lock();
    Core &c = Lib();
    if (!c.callback)
        return false;
    QueueReport(c, command, subCommand, data);
    return true;
}

bool ScriptZeroIdAnswers(const QString &device, int count)
{
    // The count replaces the one already armed; the fault counts below add to theirs instead. No
    // bound is applied here; the zero-ids command limits it to 0..kMaxCount.
    return WithMouse(device, [&](Core &, MouseRt &m) { m.zeroIdsLeft = count; }) ||
           WithReceiver(device, [&](Core &, ReceiverRt &r) { r.zeroIdsLeft = count; });
}

bool ScriptFlashFailure(const QString &device, int atPercent)
{
    // The percentage is clamped before the lookup: 150 becomes 100 and -5 becomes 0.
    const int at = qBound(0, atPercent, 100);
    return WithMouse(device, [&](Core &, MouseRt &m) { m.desc.failNextFlashAt = at; }) ||
           WithReceiver(device, [&](Core &, ReceiverRt &r) { r.desc.failNextFlashAt = at; });
}

bool SlowNextRead(const QString &mouse, int ms)
{
    // A negative delay is stored as 0. The delay replaces any earlier one and does not add to it.
    return WithMouse(mouse, [&](Core &, MouseRt &m) { m.faults.slowReadMs = qMax(0, ms); });
}

bool DropNextReads(const QString &mouse, int count)
{
    // Adds through ArmMore: with 2 drops armed, one more makes 3. The total stops at
    // kMaxArmedFaults, and a negative count adds nothing.
    return WithMouse(mouse, [&](Core &, MouseRt &m) { ArmMore(&m.faults.dropReads, count); });
}

bool GarbageNextDumps(const QString &mouse, int count)
{
    return WithMouse(mouse, [&](Core &, MouseRt &m) { ArmMore(&m.faults.garbageDumps, count); });
}

bool FailNextWrites(const QString &mouse, int count)
{
    return WithMouse(mouse, [&](Core &, MouseRt &m) { ArmMore(&m.faults.failWrites, count); });
}

// This form adds to the refusal count like the one above, but replaces the number of writes to
// accept first.
bool FailNextWrites(const QString &mouse, int count, int after)
{
    return WithMouse(mouse, [&](Core &, MouseRt &m) {
        ArmMore(&m.faults.failWrites, count);
        // The after value is clamped to 0..kMaxArmedFaults. With "failwrite m 2 after 3" the mouse
        // takes 3 writes and then refuses 2.
        m.faults.failWritesAfter = qBound(0, after, kMaxArmedFaults);
    });
}

bool FailNextResets(const QString &mouse, int count)
{
    return WithMouse(mouse, [&](Core &, MouseRt &m) { ArmMore(&m.faults.failResets, count); });
}

bool ReportProfileAs(const QString &mouse, int value)
{
    // -1 is accepted. It is what the profilereport command passes when BYTE is left out, which the
    // help text gives as "its profile again". Anything outside -1..255 is refused before any
    // lookup.
    if (value < -1 || value > 255)
        return false;
    return WithMouse(mouse, [&](Core &, MouseRt &m) { m.faults.profileReport = value; });
}

bool FailNextOptions(const QString &receiver, int count)
{
    // For a receiver the armed count sits in its descriptor, not in a separate faults block as it
    // does for mice.
    return WithReceiver(receiver, [&](Core &, ReceiverRt &r) { ArmMore(&r.desc.failOptions, count); });
}

bool KillAfterNextWrite(const QString &device)
{
    // Mouse first, then receiver. The lambdas capture nothing, because the flag is only ever set.
    return WithMouse(device, [](Core &, MouseRt &m) { m.faults.killAfterWrite = true; }) ||
           WithReceiver(device, [](Core &, ReceiverRt &r) { r.desc.killAfterWrite = true; });
}

bool HoldOpens(const QString &mouse, bool hold)
{
    return WithMouse(mouse, [&](Core &, MouseRt &m) { m.holdOpen = hold; });
}

QString CutText(const QString &text, int maxChars)
{
    // At least one code unit is kept, even when maxChars is 0 or negative.
    int cut = qMax(1, maxChars);
    if (text.size() <= cut)
        return text;
    // A character beyond the 16-bit range is a pair of code units: never half of one.
    if (text.at(cut - 1).isHighSurrogate() && cut > 1)
        --cut;
    // For a 10-unit text and maxChars 4 with a high surrogate at index 3, cut drops to 3, and the
    // whole pair is left out.
    return text.left(cut);
}

QString QuotedWord(const QString &word, int maxChars)
{
    const QString cut = CutText(word, maxChars);
    // A cut word gets "..." inside the quotes: "abcdefgh" cut to 4 reads "abcd...". A word that
    // fits is quoted whole.
    return '"' + (cut.size() < word.size() ? cut + QStringLiteral("...") : word) + '"';
}

// ---- text commands -------------------------------------------------------------
//
// One table says every command: its words, what it does to the running world
// and what it does to the saved world when no program runs. The tool checks a
// command with it before sending, the library again before applying.

namespace {

// Receiver, Mouse and Device take one name; Device accepts either kind. Switch takes an on/off
// word. Number takes an int checked against min and max. Word is a literal word that is always
// optional. TimingPairs takes every word that is left.
enum class ArgKind { Receiver, Mouse, Device, Switch, Number, Word, TimingPairs };

// One argument of a command form. min and max matter only for Number. An optional argument is
// skipped when it is absent.
struct ArgumentForm {
    ArgKind kind;
    const char *name;  // as the usage shows it
    int min = 0;
    int max = 0;
    bool optional = false;
    const char *keyword = nullptr;  // a value given after this word: "after K"
};

// Required device argument. The kind decides which names DeviceProblem accepts.
ArgumentForm ReceiverArg() { return {ArgKind::Receiver, "RECEIVER"}; }
ArgumentForm MouseArg() { return {ArgKind::Mouse, "MOUSE"}; }
ArgumentForm DeviceArg() { return {ArgKind::Device, "DEVICE"}; }
ArgumentForm SwitchArg() { return {ArgKind::Switch, "on|off"}; }
// A required number. The name doubles as the key under which Parsed stores the value.
ArgumentForm NumberArg(const char *name, int min, int max) { return {ArgKind::Number, name, min, max}; }
// A literal word, always optional. When present it is recorded in Parsed::words under its
// canonical spelling.
ArgumentForm WordArg(const char *word) { return {ArgKind::Word, word, 0, 0, true}; }
// Must be the last argument of its form, because it takes every word that is left.
ArgumentForm TimingArg() { return {ArgKind::TimingPairs, "NAME MS [NAME MS ...]"}; }
ArgumentForm Optional(ArgumentForm arg)
{
    // Takes a copy, so the factory result is changed, not a shared form.
    arg.optional = true;
    return arg;
}
// An optional value introduced by its word, e.g. Keyword("after", NumberArg("K", 0, 9)).
ArgumentForm Keyword(const char *word, ArgumentForm arg)
{
    // A keyword argument is always optional. ParseWords skips it unless the keyword word is
    // present.
    arg.keyword = word;
    arg.optional = true;
    return arg;
}

// The words of one command, checked.
struct Parsed {
    // The device name as typed. No command form has more than one device argument, so only one
    // name is ever stored here.
    QString device;
    // Set only when a Switch argument parses, so commands without a switch read false.
    bool on = false;
    QHash<QString, int> numbers;  // by the argument's name
    QStringList words;            // optional words given ("charging")
    // Kept in the order given. ApplyTiming applies them in turn, so a name given twice ends with
    // its last value.
    QVector<QPair<QString, int>> timings;

    // Missing optional numbers fall back here: flashfail without PERCENT reads 100, and failwrite
    // without N reads 1.
    int Number(const char *name, int fallback) const { return numbers.value(QLatin1String(name), fallback); }
    bool Has(const char *word) const { return words.contains(QLatin1String(word)); }
};

struct CommandForm {
    // Matched exactly against the lowercased first word, so every verb must be written in
    // lowercase to be found.
    const char *verb;
    std::vector<ArgumentForm> args;
    const char *help;
    // Changes the running world; false when it has no such device.
    bool (*apply)(const Parsed &);
    // Changes the saved world the next start uses, when no program runs;
    // null when what the command changes is not kept across runs ...
    bool (*keep)(const Parsed &, World *);
    // ... and this says why.
    const char *notKept;
};

// Upper bound for the count arguments (zero-ids N, failwrite N and K, failreset N, failoption N).
constexpr int kMaxCount = 1000000;
// The only names TimingProblem accepts. ApplyTiming sends every name that is not one of the first
// four to flashMs, which relies on parsing having refused all others.
const char *const kTimingNames[] = {"readLatencyMs", "fullReadMs", "pairDelayMs", "pairTimeoutMs", "flashMs"};

Mouse *MouseIn(World *world, const QString &name)
{
    // The first mouse with exactly this name, compared with case. nullptr when there is none.
    for (Mouse &m : world->mice) {
        if (m.name == name)
            return &m;
    }
    return nullptr;
}

Receiver *ReceiverIn(World *world, const QString &name)
{
    for (Receiver &r : world->receivers) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

bool KeepBootMode(const Parsed &p, World *w)
{
    // Mouse first, then receiver, matching SetBootMode on the running world.
    if (Mouse *m = MouseIn(w, p.device))
        m->bootMode = p.on;
    else if (Receiver *r = ReceiverIn(w, p.device))
        r->bootMode = p.on;
    // The result only says whether a device of that name exists in the saved world. The lookups
    // are repeated rather than remembered.
    return MouseIn(w, p.device) || ReceiverIn(w, p.device);
}

bool KeepVersion(const Parsed &p, World *w)
{
    // Parsing has already limited VERSION to 0..0xFFFF, so the cast cannot truncate.
    const auto version = uint16_t(p.Number("VERSION", 0));
    if (Mouse *m = MouseIn(w, p.device))
        m->version = version;
    else if (Receiver *r = ReceiverIn(w, p.device))
        r->version = version;
    return MouseIn(w, p.device) || ReceiverIn(w, p.device);
}

bool ApplyTiming(const Parsed &p)
{
    // Starts from the current durations, so names not given keep their value. "timing flashMs 50
    // pairDelayMs 10" changes only those two fields.
    Timing t = CurrentTiming();
    for (const auto &pair : p.timings) {
        int *field = pair.first == "readLatencyMs" ? &t.readLatencyMs
                     : pair.first == "fullReadMs"  ? &t.fullReadMs
                     : pair.first == "pairDelayMs" ? &t.pairDelayMs
                     : pair.first == "pairTimeoutMs" ? &t.pairTimeoutMs
                                                     : &t.flashMs;
        *field = pair.second;
    }
    // The lock is released between CurrentTiming and SetTiming, so this read-modify-write does not
    // run as one locked step.
    SetTiming(t);
    // There is no device to miss, so applying a timing command cannot fail.
    return true;
}

// The shared reason reported by KeepCommand for every fault command.
const char kFaultNotKept[] = "a fault is armed only in a running program (the scenario's fault keys arm it at start)";

const std::vector<CommandForm> &Commands()
{
    // Built once on first use; a function-local static initializes once even when threads race.
    // FindCommand hands out pointers into this vector, and they stay valid for the life of the
    // program.
    static const std::vector<CommandForm> commands = {
        {"plug", {ReceiverArg()}, "plug the receiver in",
         [](const Parsed &p) { return PlugReceiver(p.device, true); }, nullptr,
         "whether a receiver is plugged comes from the scenario at each start (key \"plugged\")"},
        {"unplug", {ReceiverArg()}, "pull the receiver out",
         [](const Parsed &p) { return PlugReceiver(p.device, false); }, nullptr,
         "whether a receiver is plugged comes from the scenario at each start (key \"plugged\")"},
        {"power", {MouseArg(), SwitchArg()}, "switch a mouse on or off (or out of range)",
         [](const Parsed &p) { return SetPower(p.device, p.on); }, nullptr,
         "whether a mouse is on comes from the scenario at each start (key \"powered\")"},
        {"cable", {MouseArg(), SwitchArg()}, "attach or pull the mouse's cable",
         [](const Parsed &p) { return SetCable(p.device, p.on); }, nullptr,
         "whether a cable is attached comes from the scenario at each start (key \"cable\")"},
        {"battery", {MouseArg(), NumberArg("LEVEL", 0, 100), WordArg("charging")}, "the mouse's battery level in percent",
         [](const Parsed &p) { return SetBattery(p.device, p.Number("LEVEL", 0), p.Has("charging")); }, nullptr,
         "the battery comes from the scenario at each start (keys \"battery\", \"charging\")"},
        {"boot", {DeviceArg(), SwitchArg()}, "put a receiver or mouse into boot mode",
         [](const Parsed &p) { return SetBootMode(p.device, p.on); }, KeepBootMode, nullptr},
        {"pairmode", {MouseArg(), SwitchArg()}, "the mouse's pairing mode",
         [](const Parsed &p) { return SetPairingMode(p.device, p.on); }, nullptr,
         "pairing mode lasts only while a program runs (scenario key \"pairingMode\")"},
        {"version", {DeviceArg(), NumberArg("VERSION", 0, 0xFFFF)}, "the firmware version word, e.g. 0x0103",
         [](const Parsed &p) { return SetVersion(p.device, uint16_t(p.Number("VERSION", 0))); }, KeepVersion, nullptr},
        {"longrange-off", {ReceiverArg()}, "the receiver switched long range off",
         [](const Parsed &p) { return ReceiverLongRangeOff(p.device); },
         [](const Parsed &p, World *w) {
             Receiver *r = ReceiverIn(w, p.device);
             // The comma expression clears the flag and then yields true. A missing receiver
             // yields false, which KeepCommand reports as not kept.
             return r && (r->longRange = false, true);
         },
         nullptr},
        {"led", {ReceiverArg(), NumberArg("MODE", 0, 255)}, "the receiver's LED mode changed on the device",
         [](const Parsed &p) { return ReceiverLedChanged(p.device, uint8_t(p.Number("MODE", 0))); },
         [](const Parsed &p, World *w) {
             Receiver *r = ReceiverIn(w, p.device);
             // Same pattern as longrange-off: only byte 0 of the saved LED array is set.
             return r && (r->led[0] = uint8_t(p.Number("MODE", 0)), true);
         },
         nullptr},
        {"status", {MouseArg(), NumberArg("FLAGS", 0, 0x7F)}, "a status-change report (bit i = flag i)",
         [](const Parsed &p) { return SendStatusChange(p.device, uint8_t(p.Number("FLAGS", 0))); }, nullptr,
         "a report reaches only a running program"},
        {"reset-report", {MouseArg()}, "a command-9 report", [](const Parsed &p) { return SendCommand9(p.device); },
         nullptr, "a report reaches only a running program"},
        {"zero-ids", {DeviceArg(), NumberArg("N", 0, kMaxCount)}, "the next N identity answers carry ids 0",
         [](const Parsed &p) { return ScriptZeroIdAnswers(p.device, p.Number("N", 0)); }, nullptr,
         "it changes the answers of a running program (scenario key \"zeroIdAnswers\")"},
        {"flashfail", {DeviceArg(), Optional(NumberArg("PERCENT", 0, 100))},
         "the device's next firmware flash fails at PERCENT (default 100)",
         [](const Parsed &p) { return ScriptFlashFailure(p.device, p.Number("PERCENT", 100)); }, nullptr,
         "a scripted flash failure lasts only while a program runs (scenario key \"failNextFlashAt\")"},
        {"slowread", {MouseArg(), NumberArg("MS", 0, kMaxTimingMs)}, "the mouse's next whole read takes MS milliseconds",
         [](const Parsed &p) { return SlowNextRead(p.device, p.Number("MS", 0)); }, nullptr, kFaultNotKept},
        {"dropread", {MouseArg()}, "the mouse's next read gets no answer",
         [](const Parsed &p) { return DropNextReads(p.device, 1); }, nullptr, kFaultNotKept},
        {"garbage", {MouseArg()}, "the mouse's next dump fails the library's check",
         [](const Parsed &p) { return GarbageNextDumps(p.device, 1); }, nullptr, kFaultNotKept},
        {"failwrite", {MouseArg(), Optional(NumberArg("N", 1, kMaxCount)), Keyword("after", NumberArg("K", 0, kMaxCount))},
         "the mouse takes K settings writes (0), then refuses N (1)",
         [](const Parsed &p) { return FailNextWrites(p.device, p.Number("N", 1), p.Number("K", 0)); }, nullptr,
         kFaultNotKept},
        {"failreset", {MouseArg(), Optional(NumberArg("N", 1, kMaxCount))},
         "the mouse refuses its next N resets to the factory settings (1)",
         [](const Parsed &p) { return FailNextResets(p.device, p.Number("N", 1)); }, nullptr, kFaultNotKept},
        {"failoption", {ReceiverArg(), Optional(NumberArg("N", 1, kMaxCount))},
         "the receiver refuses its next N long-range or LED writes (1)",
         [](const Parsed &p) { return FailNextOptions(p.device, p.Number("N", 1)); }, nullptr, kFaultNotKept},
        {"profilereport", {MouseArg(), Optional(NumberArg("BYTE", 0, 255))},
         "the mouse's profile reports carry BYTE instead of its profile (none: its profile again)",
         [](const Parsed &p) { return ReportProfileAs(p.device, p.Number("BYTE", -1)); }, nullptr, kFaultNotKept},
        {"killafterwrite", {DeviceArg()},
         "the program is killed (SIGKILL) as the device takes its next host write, once that is saved",
         [](const Parsed &p) { return KillAfterNextWrite(p.device); }, nullptr, kFaultNotKept},
        {"holdopen", {MouseArg(), SwitchArg()}, "opening the mouse (by cable or receiver) waits until off",
         [](const Parsed &p) { return HoldOpens(p.device, p.on); }, nullptr, "only a running program opens a mouse"},
        {"timing", {TimingArg()}, "readLatencyMs, fullReadMs, pairDelayMs, pairTimeoutMs, flashMs", ApplyTiming, nullptr,
         "the durations come from the scenario at each start (its \"timing\" block)"},
        {"reset", {}, "every device gets its factory state back (settings, pairing, versions)",
         [](const Parsed &) {
             // Takes no device, so it always reports success. It has neither a keep function nor a
             // not-kept reason, so KeepCommand returns an empty reason for it.
             ResetWorldState();
             return true;
         },
         nullptr, nullptr},
    };
    return commands;
}

QString Usage(const CommandForm &form)
{
    // Built from the table: failwrite reads "failwrite MOUSE [N] [after K]" and battery reads
    // "battery MOUSE LEVEL [charging]".
    QStringList words{QLatin1String(form.verb)};
    for (const ArgumentForm &arg : form.args) {
        const QString text =
            arg.keyword ? QStringLiteral("%1 %2").arg(QLatin1String(arg.keyword), QLatin1String(arg.name)) : arg.name;
        words << (arg.optional ? "[" + text + "]" : text);
    }
    return words.join(' ');
}

const CommandForm *FindCommand(const QString &verb)
{
    for (const CommandForm &form : Commands()) {
        // The comparison keeps case; Parse lowercases the verb before calling this.
        if (verb == QLatin1String(form.verb))
            return &form;
    }
    return nullptr;
}

QString DeviceProblem(ArgKind kind, const QString &name, const DeviceNames &names)
{
    // Names are compared with case. A name can appear in both lists, and then both flags are true.
    const bool receiver = names.receivers.contains(name);
    const bool mouse = names.mice.contains(name);
    if (kind == ArgKind::Receiver && receiver)
        return QString();
    if (kind == ArgKind::Mouse && mouse)
        return QString();
    if (kind == ArgKind::Device && (receiver || mouse))
        return QString();
    // A name of the wrong kind gets a pointed message. For "unplug m1" where m1 is a mouse, the
    // message reads "\"m1\" is a mouse, not a receiver".
    if (kind == ArgKind::Receiver && mouse)
        return QuotedWord(name) + " is a mouse, not a receiver";
    if (kind == ArgKind::Mouse && receiver)
        return QuotedWord(name) + " is a receiver, not a mouse";
    // An unknown name lists the known ones, writing "none" for an empty list, so the error shows
    // what would have been accepted.
    const QString receivers = "receivers: " + (names.receivers.isEmpty() ? "none" : names.receivers.join(", "));
    const QString mice = "mice: " + (names.mice.isEmpty() ? "none" : names.mice.join(", "));
    if (kind == ArgKind::Receiver)
        return QStringLiteral("no receiver is named %1 (%2)").arg(QuotedWord(name), receivers);
    if (kind == ArgKind::Mouse)
        return QStringLiteral("no mouse is named %1 (%2)").arg(QuotedWord(name), mice);
    return QStringLiteral("no device is named %1 (%2; %3)").arg(QuotedWord(name), receivers, mice);
}

QString NumberProblem(const ArgumentForm &arg, const QString &word, int *value)
{
    // *value may be written even when the range check then fails. The message reads, for example,
    // LEVEL "150" is not a number from 0 to 100.
    if (Number(word, value) && *value >= arg.min && *value <= arg.max)
        return QString();
    return QStringLiteral("%1 %2 is not a number from %3 to %4").arg(QLatin1String(arg.name), QuotedWord(word), QString::number(arg.min),
                                                                      QString::number(arg.max));
}

QString TimingProblem(const QStringList &words, Parsed *out)
{
    // An odd word count is refused before any pair is read: "timing flashMs" fails here.
    if (words.isEmpty() || words.size() % 2 != 0)
        return QStringLiteral("timing takes pairs of a name and milliseconds");
    QStringList known;
    for (const char *name : kTimingNames)
        known << QLatin1String(name);
    for (int i = 0; i < words.size(); i += 2) {
        // The check stops at the first bad pair. Pairs already appended stay in out->timings, but
        // an error keeps the command from being applied or kept.
        if (!known.contains(words[i]))
            return QStringLiteral("no duration is named %1 (%2)").arg(QuotedWord(words[i]), known.join(", "));
        int ms = 0;
        // Reuses the number check with a temporary "MS" form bounded by 0..kMaxTimingMs.
        const QString problem = NumberProblem(NumberArg("MS", 0, kMaxTimingMs), words[i + 1], &ms);
        if (!problem.isEmpty())
            return problem;
        out->timings.append({words[i], ms});
    }
    return QString();
}

// Whether `word` introduces an argument after `index`: an optional argument
// before it is then left out.
bool IntroducesLaterArg(const CommandForm &form, size_t index, const QString &word)
{
    // Only keyword arguments count. For "failwrite m after 3", "after" matches the later keyword,
    // so the optional N before it is skipped.
    for (size_t i = index + 1; i < form.args.size(); ++i) {
        if (form.args[i].keyword && word.compare(QLatin1String(form.args[i].keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One argument from words[*at]; empty or what is wrong.
QString TakeArg(const ArgumentForm &arg, const QStringList &words, int *at, const DeviceNames &names, Parsed *out)
{
    // The index moves past the current word before the kind is handled. The timing kind then moves
    // it to the end.
    const int start = *at;
    const QString &word = words[start];
    ++*at;
    switch (arg.kind) {
    case ArgKind::Receiver:
    case ArgKind::Mouse:
    case ArgKind::Device:
        // The name is stored even when DeviceProblem rejects it; the rejection still comes back as
        // the result.
        out->device = word;
        return DeviceProblem(arg.kind, word, names);
    case ArgKind::Switch:
        // Switch words go through OnOff, so "plug" and "unplug" also work as on and off.
        return OnOff(word, &out->on) ? QString() : QuotedWord(word) + " is not on or off";
    case ArgKind::Number: {
        int value = 0;
        const QString problem = NumberProblem(arg, word, &value);
        if (problem.isEmpty())
            out->numbers.insert(QLatin1String(arg.name), value);
        return problem;
    }
    case ArgKind::Word:
        // The comparison ignores case, and the canonical name is stored, so "Charging" is recorded
        // as "charging" and Has() finds it.
        if (word.compare(QLatin1String(arg.name), Qt::CaseInsensitive) != 0)
            return QStringLiteral("%1 is not %2").arg(QuotedWord(word), QuotedWord(QLatin1String(arg.name)));
        out->words << QLatin1String(arg.name);
        return QString();
    case ArgKind::TimingPairs:
        *at = words.size();
        return TimingProblem(words.mid(start), out);
    }
    return QString();
}

QString ParseWords(const CommandForm &form, const QStringList &words, const DeviceNames &names, Parsed *out)
{
    int at = 0;
    for (size_t i = 0; i < form.args.size(); ++i) {
        const ArgumentForm &arg = form.args[i];
        // A keyword argument whose keyword is absent is skipped. When present, the keyword is
        // consumed first, and the value must follow it.
        if (arg.keyword) {
            if (at >= words.size() || words[at].compare(QLatin1String(arg.keyword), Qt::CaseInsensitive) != 0)
                continue;
            // "failwrite m after" ends here with: K after "after" is missing.
            if (++at >= words.size())
                return QStringLiteral("%1 after %2 is missing").arg(QLatin1String(arg.name), QuotedWord(QLatin1String(arg.keyword)));
        } else if (at >= words.size() || (arg.optional && IntroducesLaterArg(form, i, words[at]))) {
            if (arg.optional)
                continue;
            return QStringLiteral("%1 is missing").arg(QLatin1String(arg.name));
        }
        const QString problem = TakeArg(arg, words, &at, names, out);
        if (!problem.isEmpty())
            return problem;
    }
    // Words left over after the last argument are refused: "plug r1 extra" gives "\"extra\" is one
    // word too many".
    if (at < words.size())
        return QStringLiteral("%1 is one word too many").arg(QuotedWord(words[at]));
    return QString();
}

// The command and its words; empty or what is wrong, with the command's usage.
QString Parse(const QString &command, const DeviceNames &names, const CommandForm **form, Parsed *out)
{
    // simplified() folds runs of whitespace, including tabs and newlines, so any spacing splits
    // into words. Only the verb is lowercased; device names keep their case.
    const QStringList words = command.simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("no command given");
    *form = FindCommand(words[0].toLower());
    if (!*form)
        return QStringLiteral("unknown command %1").arg(QuotedWord(words[0]));
    const QString problem = ParseWords(**form, words.mid(1), names, out);
    // Every error carries the usage line, for example: LEVEL is missing; usage: battery MOUSE
    // LEVEL [charging].
    return problem.isEmpty() ? problem : QStringLiteral("%1; usage: %2").arg(problem, Usage(**form));
}

DeviceNames RunningNames()
{
    // The snapshot is taken under the lock, which is released before parsing. ApplyCommand handles
    // a device that goes away in between.
    auto lock = Lock();
    DeviceNames names;
    for (const ReceiverRt &r : Lib().receivers)
        names.receivers << r.desc.name;
    for (const MouseRt &m : Lib().mice)
        names.mice << m.desc.name;
    return names;
}

}  // namespace

DeviceNames NamesOf(const World &world)
{
    // The names of a saved world, so commands can be checked when no program runs.
    DeviceNames names;
    for (const Receiver &r : world.receivers)
        names.receivers << r.name;
    for (const Mouse &m : world.mice)
        names.mice << m.name;
    return names;
}

CommandKeeping KeepCommand(const QString &command, World *world)
{
    const CommandForm *form = nullptr;
    Parsed parsed;
    CommandKeeping outcome;
    // Checked against the names in *world, not the running ones, so it works while no program
    // runs.
    outcome.problem = Parse(command, NamesOf(*world), &form, &parsed);
    if (!outcome.problem.isEmpty())
        return outcome;
    outcome.verb = QLatin1String(form->verb);
    outcome.device = parsed.device;
    // Commands with no keep function return with kept left as it was constructed, and with the
    // reason when one is given. "reset" has no reason, so notKept stays empty.
    if (!form->keep) {
        outcome.notKept = form->notKept ? QLatin1String(form->notKept) : QString();
        return outcome;
    }
    // The keep function edits *world in place. Its result says whether the device was found there.
    outcome.kept = form->keep(parsed, world);
    return outcome;
}

QString CheckCommand(const QString &command, const World &world)
{
    const CommandForm *form = nullptr;
    Parsed parsed;
    // Parses against the given world without applying anything. The parse outcome is discarded and
    // only the message is returned.
    return Parse(command, NamesOf(world), &form, &parsed);
}

QStringList CommandHelp()
{
    QStringList lines;
    for (const CommandForm &form : Commands())
        lines << QStringLiteral("%1 %2").arg(Usage(form), -30).arg(QLatin1String(form.help));
    return lines;
}

bool ApplyCommand(const QString &command, QString *error)
{
    LogCall("HidSim::ApplyCommand", command);
    const CommandForm *form = nullptr;
    Parsed parsed;
    // Checked against the running names, which are copied before parsing.
    QString problem = Parse(command, RunningNames(), &form, &parsed);
    // The world may have changed since the names were taken.
    if (problem.isEmpty() && !form->apply(parsed))
        problem = QStringLiteral("no device is named %1").arg(QuotedWord(parsed.device));
    // The error pointer may be null. The return value alone then tells success.
    if (error)
        *error = problem;
    return problem.isEmpty();
}

// ---- looking -------------------------------------------------------------------

QByteArray PathOf(const QString &device)
{
    auto lock = Lock();
    Core &c = Lib();
    // Receivers are searched first. The result is empty both for an unknown device and for a
    // device without a path, and callers cannot tell the two apart.
    if (const ReceiverRt *r = ReceiverNamed(c, device))
        return r->path ? QByteArray(r->path->text) : QByteArray();
    if (const MouseRt *m = MouseNamed(c, device))
        return m->cablePath ? QByteArray(m->cablePath->text) : QByteArray();
    return QByteArray();
}

QByteArray StoredDump(const QString &mouse)
{
    auto lock = Lock();
    const MouseRt *m = MouseNamed(Lib(), mouse);
    // The raw flash of the active profile, without DumpToImage conversion. An unknown mouse gives
    // an empty array.
    return m ? m->flash[size_t(m->desc.activeProfile)] : QByteArray();
}

QByteArray StoredImage(const QString &mouse, int profile)
{
    auto lock = Lock();
    const MouseRt *m = MouseNamed(Lib(), mouse);
    // A negative profile selects the active one. A profile at or above kProfileCount gives an
    // empty result.
    if (!m || profile >= kProfileCount)
        return QByteArray();
    return DumpToImage(m->flash[size_t(profile < 0 ? m->desc.activeProfile : profile)]);
}

bool SetStoredImage(const QString &mouse, const QByteArray &image, int profile)
{
    auto lock = Lock();
    MouseRt *m = MouseNamed(Lib(), mouse);
    // The image must be exactly kImageSize bytes. Only the flash copy changes: the world is not
    // settled and no report is queued.
    if (!m || profile >= kProfileCount || image.size() != kImageSize)
        return false;
    const int p = profile < 0 ? m->desc.activeProfile : profile;
    // ImageToDump gets the profile index and the mouse's mid, so the same image stored under two
    // profiles gives two different dumps.
    m->flash[size_t(p)] = ImageToDump(image, p, m->desc.mid);
    return true;
}

QByteArray FactoryImage(const QString &mouse, int profile)
{
    auto lock = Lock();
    const MouseRt *m = MouseNamed(Lib(), mouse);
    if (!m || profile >= kProfileCount)
        return QByteArray();
    // The factory copy is returned as held, with no DumpToImage conversion, unlike StoredImage.
    return m->factory[size_t(profile < 0 ? m->desc.activeProfile : profile)];
}

int ActiveProfile(const QString &mouse)
{
    auto lock = Lock();
    const MouseRt *m = MouseNamed(Lib(), mouse);
    // -1 stands for an unknown mouse, a value the active profile itself does not take.
    return m ? m->desc.activeProfile : -1;
}

int PairStatus(const QString &receiver)
{
    auto lock = Lock();
    const ReceiverRt *r = ReceiverNamed(Lib(), receiver);
    // -1 stands for an unknown receiver.
    return r ? r->pairStatus : -1;
}

bool PcDriverAttached()
{
    auto lock = Lock();
    return Lib().pcDriverAttached;
}

QByteArray OpenPath()
{
    auto lock = Lock();
    const PathEntry *p = Lib().openPath;
    return p ? QByteArray(p->text) : QByteArray();
}

WriteStats CurrentWriteStats()
{
    auto lock = Lock();
    return Lib().writeStats;
}

void ResetWriteStats()
{
    auto lock = Lock();
    Lib().writeStats = WriteStats();
}

bool WaitUntilIdle(int timeoutMs)
{
    // The timeout is checked after the idle test, so an idle world returns true even with a
    // timeout of 0. A negative timeout returns false on the first busy round.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool idle = false;
        {
            auto lock = Lock();
            idle = !DeliverableNow(Lib());
        }
        // UsbChangePending is called after the lock is released; both conditions must hold for
        // idle.
        if (idle && !UsbChangePending())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto lock = Lock();
        // Waits at most 5 ms for idleWake, so a missed wake-up costs one round of the loop and
        // never the whole timeout.
        Lib().idleWake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

bool WaitUntilFlashesEnded(int timeoutMs)
{
    Core &c = Lib();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            auto lock = Lock();
            if (c.flashThreads == 0)
                return true;
        }
        if (clock.elapsed() > timeoutMs)
            return false;
        // The callbacks may wait for this thread (blocking signals).
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto lock = Lock();
        // The predicate wait returns as soon as the flash-thread count reaches zero, or after 5
        // ms.
        c.idleWake.wait_for(lock, std::chrono::milliseconds(5), [&c] { return c.flashThreads == 0; });
    }
}

QString ControlFolder()
{
    const QString given = qEnvironmentVariable("VOGM_WORLD_DIR");
    // A given folder is used exactly as written, without cleaning.
    if (!given.isEmpty())
        return given;
    // As the XDG rule says, a relative XDG_DATA_HOME is ignored: it would put
    // the folder under each process's own working folder.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    // With XDG_DATA_HOME unset and home at /h, the folder is /h/.local/share/vogm-world.
    return QDir::cleanPath(data) + QStringLiteral("/vogm-world");
}

// ---- watching the command folder and the scenario file -----------------------------

bool IsCommandFile(const QString &name)
{
    const int dot = name.lastIndexOf('.');
    // The extension must follow at least one character: "go.CMD" counts and ".cmd" does not. In
    // "go.cmd.taken" the last dot leads to "taken", which does not count.
    return dot > 0 && name.midRef(dot + 1).compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0;
}

namespace {
const char kTakenSuffix[] = ".taken";
}  // namespace

QString TakenCommandFileName(const QString &name)
{
    // "go.cmd" becomes ".go.cmd.taken".
    return '.' + name + QLatin1String(kTakenSuffix);
}

bool IsTakenCommandFile(const QString &name)
{
    // chopped drops the six-character suffix, and the rest must still be a command file:
    // ".go.cmd.taken" gives ".go.cmd", which passes, while ".cmd.taken" gives ".cmd", which fails.
    return name.startsWith('.') && name.endsWith(QLatin1String(kTakenSuffix))
        && IsCommandFile(name.chopped(int(sizeof kTakenSuffix) - 1));
}

namespace {

// Arms the faults an edited scenario gives a mouse (they replace what is armed).
void ArmFaults(const QString &mouse, const MouseFaults &faults)
{
    WithMouse(mouse, [&](Core &, MouseRt &m) {
        // Both copies are replaced. The descriptor copy is what CurrentWorld reports, so the next
        // edit is compared with these faults.
        m.faults = faults;
        m.desc.faults = faults;
    });
}

// Applies the running-state fields of an edited scenario to the devices of the
// same name; devices added to or removed from the file are left alone.
void ApplyEditedScenario(const World &w)
{
    // Snapshot taken before any change. Each setter below takes the lock on its own, so an edit is
    // applied in several steps, not as one.
    const World now = CurrentWorld();
    const Timing t = CurrentTiming();
    // Timing is set only when some duration differs, so an edit that leaves it alone does not
    // touch it.
    if (t.readLatencyMs != w.timing.readLatencyMs || t.fullReadMs != w.timing.fullReadMs
        || t.pairDelayMs != w.timing.pairDelayMs || t.pairTimeoutMs != w.timing.pairTimeoutMs
        || t.flashMs != w.timing.flashMs)
        SetTiming(w.timing);
    for (const Receiver &r : w.receivers) {
        for (const Receiver &old : now.receivers) {
            if (old.name != r.name)
                continue;
            // Only fields that differ call a setter, so an unchanged field queues no report: an
            // unchanged LED mode sends no LED report.
            if (old.plugged != r.plugged)
                PlugReceiver(r.name, r.plugged);
            if (old.bootMode != r.bootMode)
                SetBootMode(r.name, r.bootMode);
            if (old.version != r.version)
                SetVersion(r.name, r.version);
            // Only a change from on to off is applied. A scenario that turns long range back on
            // changes nothing here.
            if (old.longRange && !r.longRange)
                ReceiverLongRangeOff(r.name);
            if (old.led[0] != r.led[0])
                ReceiverLedChanged(r.name, r.led[0]);
        }
    }
    for (const Mouse &m : w.mice) {
        for (const Mouse &old : now.mice) {
            if (old.name != m.name)
                continue;
            if (old.powered != m.powered)
                SetPower(m.name, m.powered);
            if (old.cable != m.cable)
                SetCable(m.name, m.cable);
            // Level and charging go together, because SetBattery sets both.
            if (old.battery != m.battery || old.charging != m.charging)
                SetBattery(m.name, m.battery, m.charging);
            if (old.bootMode != m.bootMode)
                SetBootMode(m.name, m.bootMode);
            if (old.pairingMode != m.pairingMode)
                SetPairingMode(m.name, m.pairingMode);
            if (old.version != m.version)
                SetVersion(m.name, m.version);
            // A change to any fault field replaces the whole armed set, including counts already
            // used up or added by commands.
            if (!(old.faults == m.faults))
                ArmFaults(m.name, m.faults);
        }
    }
}

class WorldWatcher : public QObject
{
public:
    // Watches first and looks afterwards, so a command or an edit made while
    // the watch is being set up is found one way or the other. Only the
    // program that keeps the world takes commands.
    void Begin()
    {
        // Only the world keeper gets an inbox. Its results go through WriteResults, which checks
        // for the keeper again.
        if (KeepsWorld()) {
            auto *inbox = new CommandInbox([this](const QStringList &results) { WriteResults(results); }, this);
            inbox->Begin();
        }
        // Without VOGM_SCENARIO nothing is watched but the inbox, and the folder signal below is
        // ignored.
        scenario_ = qEnvironmentVariable("VOGM_SCENARIO");
        if (!scenario_.isEmpty()) {
            scenarioFolder_ = QFileInfo(scenario_).absolutePath();
            {
                auto lock = Lock();
                // Starts from the contents read at start, so a reload that finds the same bytes
                // does nothing.
                lastScenario_ = Lib().scenarioAtStart;
            }
            watcher_.addPath(scenario_);
            // The folder is watched too, so a file that is deleted and written anew is still
            // noticed after its own watch is dropped.
            watcher_.addPath(scenarioFolder_);
            connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { ReloadScenario(); });
        }
        // Connected even when there is no scenario. The handler then ignores every folder.
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
            if (!scenario_.isEmpty() && folder == scenarioFolder_)
                ReloadScenario();
        });
        if (!scenario_.isEmpty())
            ReloadScenario();  // an edit made while the program started
    }

private:
    // The result is the world keeper's: a program on a copy writes none.
    void WriteResults(const QStringList &results)
    {
        // Checked again because the scenario reload also calls this directly.
        if (!KeepsWorld())
            return;
        QString problem;
        // Results are joined one per line, with a trailing newline.
        if (WriteControlFile(QLatin1String(kResultName), (results.join('\n') + '\n').toUtf8(), &problem)) {
            resultProblem_.clear();
            return;
        }
        // A write problem is warned about once until it changes. A successful write clears it, so
        // the same problem after a success is warned about again.
        if (problem != resultProblem_)
            qWarning("HIDUsb: the results of world commands are not written: %s", qPrintable(problem));
        resultProblem_ = problem;
    }

    // Opened without blocking and read only when it is a regular file: a
    // FIFO in its place would hold this thread, and every later command.
    // Anything unreadable reads as empty, as at start.
    QByteArray ReadScenarioFile() const
    {
        QByteArray content;
        ReadRegularFile(scenario_, &content);
        return content;
    }

    // An edit is told by the file's contents: two edits within the same
    // second share a modification time.
    void ReloadScenario()
    {
        // Editors often replace the file: watch the new one again.
        if (!watcher_.files().contains(scenario_) && QFileInfo::exists(scenario_))
            watcher_.addPath(scenario_);
        // An unreadable file reads as empty. When the last contents were not empty, that counts as
        // an edit and a load is tried.
        const QByteArray contents = ReadScenarioFile();
        // Contents are compared rather than times, so repeated signals for one save are applied
        // once.
        if (contents == lastScenario_)
            return;
        // Recorded before loading, so a broken file reports its error once and not on every later
        // signal with the same contents.
        lastScenario_ = contents;
        World w;
        QString error;
        // On a load failure nothing is applied; the error goes to the results file.
        if (!LoadScenario(scenario_, &w, &error)) {
            WriteResults({"error: scenario not applied: " + error});
            return;
        }
        ApplyEditedScenario(w);
        WriteResults({"ok: scenario applied"});
    }

    QFileSystemWatcher watcher_{this};  // a child: it moves to the watching thread too
    // The last write problem reported, used to keep from repeating the warning.
    QString resultProblem_;
    QString scenario_;
    QString scenarioFolder_;
    // The bytes last handled, whether they loaded or not.
    QByteArray lastScenario_;
};

}  // namespace

void RefuseCommands(const QString &why)
{
    auto lock = Lock();
    Core &c = Lib();
    // The reason is stored and the world marked dirty under one lock, so anyone holding the lock
    // sees both together.
    c.commandsRefused = why;
    MarkWorldDirty(c);
}

namespace {
// How long the end of the process waits for the watching thread to end.
constexpr std::chrono::seconds kWatcherEndBound{2};
}  // namespace

void StartWatching()
{
    static std::atomic<bool> started{false};
    // Returns without setting the flag when there is no application object yet, so a later call
    // can still start watching.
    if (started.load() || !QCoreApplication::instance())
        return;
    bool expected = false;
    // If two callers pass the quick check at once, only the one whose exchange succeeds goes on.
    if (!started.compare_exchange_strong(expected, true))
        return;
    // Checked after the flag is set, so once control is off, later calls return early and never
    // retry.
    if (qEnvironmentVariable("VOGM_WORLD_CONTROL") == "off")
        return;
    // Lives until the application object goes; then the watcher is freed on
    // its own thread, and the thread is stopped and freed. The pointer passes
    // between the threads through an atomic (the watching thread takes it and
    // frees the watcher), and the post routine waits on a promise rather than
    // on a blocking queued call: the thread sanitizer sees neither Qt's
    // semaphore nor its event queue's lock, so only these order the two.
    // Everything both threads touch is made before the thread starts.
    static QThread *thread = nullptr;
    // The watcher pointer is published through this atomic. The post routine reads it, and the
    // watching thread clears and frees it.
    static std::atomic<WorldWatcher *> watcher{nullptr};
    static std::promise<void> freed;
    // The future is taken once, here, before any thread exists. A promise allows only one
    // get_future call.
    static std::future<void> watcherFreed = freed.get_future();
    thread = new QThread;
    thread->setObjectName("hidusb-watch");
    auto *created = new WorldWatcher;
    // Moved before the thread starts, so Begin and every later event of the watcher run on the
    // watching thread.
    created->moveToThread(thread);
    watcher.store(created);
    // The lambda runs in the watcher's context, which is the new thread, so Begin runs there once
    // the thread has started.
    QObject::connect(thread, &QThread::started, created, [created] { created->Begin(); });
    thread->start();
    qAddPostRoutine([] {
        // The queued call runs on the watching thread, which deletes the watcher there and then
        // fulfills the promise.
        QMetaObject::invokeMethod(
            watcher.load(),
            [] {
                delete watcher.exchange(nullptr);
                freed.set_value();
            },
            Qt::QueuedConnection);
        // The end of the process never waits without bound for this thread:
        // one held up is left running, and ends with the process.
        if (watcherFreed.wait_for(kWatcherEndBound) != std::future_status::ready)
            return;
        // Quit is asked for only after the watcher is gone, so its event loop is still running
        // when the delete is delivered.
        thread->quit();
        // A thread that does not end within the bound is left running and not freed.
        if (!thread->wait(QDeadlineTimer(kWatcherEndBound)))
            return;
        delete thread;
        // Cleared after delete, so the static does not keep a pointer to a freed thread.
        thread = nullptr;
    });
}

}  // namespace HidSim
