// vogm-world: changes the simulated devices of a running program, or what
// they keep for the next start.
//
//   vogm-world unplug r4k
//   vogm-world power m3 on
//   vogm-world battery m2 12
//   vogm-world show m2
//   vogm-world show m2 1
//   vogm-world show
//   vogm-world help
//
// A command is checked with the device library's own grammar against the
// world it goes to before anything is sent: a bad one is refused with one line
// on standard error and a non-zero exit. While a program runs, the command is
// written as a command file into the folder its library watches; the program
// applies it and writes the outcome to last-result.txt. With none running, a
// command that changes what the devices keep across runs changes the state
// file, and any other is refused. "show" tells the running program's world
// (as its library writes it beside the state file) while one runs, else the
// saved world the next start has, and says which.

#include "hidusb_control.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

void PrintUsage(QTextStream &out)
{
    out << "usage: vogm-world COMMAND [ARGS...]    (folder: " << HidSim::ControlFolder() << ")\n"
        << "       vogm-world help                 this text\n"
        << "       vogm-world result               what the program made of the last commands, each with its command\n"
        << "       vogm-world devices              the names of the devices commands go to\n"
        << "       vogm-world show                 every device in one line: firmware version, boot mode, plugged,\n"
        << "                                       paired, switched on, cable, battery\n"
        << "       vogm-world show MOUSE [PROFILE] what the mouse has stored (version, boot mode, profile; of\n"
        << "                                       the active profile or PROFILE 0-3: settings, keys, macros)\n"
        << "       vogm-world show RECEIVER        the receiver's firmware version, boot mode, plugged and pairing\n"
        << "\nshow tells the running program's world while one runs, else the saved world.\n"
        << "While a program runs, a command goes to it. With none running, boot, version,\n"
        << "longrange-off, led and reset change what the next start finds; the others are refused.\n"
        << "The devices keep what they store across runs, in " << HidSim::WorldStateFile() << ".\n"
        << "\ncommands:\n";
    for (const QString &line : HidSim::CommandHelp())
        out << "  " << line << "\n";
}

int Refuse(const QString &problem)
{
    QTextStream err(stderr);
    err << "vogm-world: " << problem << "; see vogm-world help\n";
    return kRefused;
}

int ShowResult(QTextStream &out)
{
    const HidSim::CommandResult result = HidSim::LastResult();
    if (!result.problem.isEmpty())
        return Refuse(result.problem);
    if (result.stale && result.onCopy)
        out << "note: the program that kept the world has ended (the one running now runs on a copy of it and "
               "takes no commands); this is what it made of its commands\n";
    else if (result.stale)
        out << "note: no program is running; this is what the last one made of its commands\n";
    else if (!result.note.isEmpty())
        out << "note: " << result.note << "\n";
    out << result.text;
    return 0;
}

int ShowDevices(QTextStream &out)
{
    const HidSim::FolderWorld shown = HidSim::WorldOfFolder();
    if (!shown.problem.isEmpty())
        return Refuse(shown.problem);
    if (shown.running)
        out << "the running program's devices:\n";
    else if (shown.onCopy)
        out << "no program that keeps the world runs (the one running runs on a copy of it); the devices of the next start:\n";
    else
        out << "no program is running; the devices of the next start:\n";
    for (const HidSim::Receiver &r : shown.world.receivers)
        out << "receiver " << r.name << "\n";
    for (const HidSim::Mouse &m : shown.world.mice)
        out << "mouse    " << m.name << "\n";
    return 0;
}

QString Names(const HidSim::World &world)
{
    QStringList names;
    for (const HidSim::Receiver &r : world.receivers)
        names << r.name;
    for (const HidSim::Mouse &m : world.mice)
        names << m.name;
    return "devices: " + names.join(", ");
}

bool IsReceiver(const HidSim::World &world, const QString &name)
{
    for (const HidSim::Receiver &r : world.receivers) {
        if (r.name == name)
            return true;
    }
    return false;
}

// Which world `show` tells of: the running program's, or the saved one.
QString WorldHeading(const HidSim::FolderWorld &shown)
{
    if (shown.fromProgram)
        return QStringLiteral("the running program's world (%1):").arg(shown.program);
    if (shown.running)
        return QStringLiteral("a program is starting and has not told its world yet; the saved world it starts with:");
    if (shown.onCopy)
        return QStringLiteral("no program that keeps the world runs (the one running runs on a copy of it); "
                              "the saved world, as the next start has it:");
    return QStringLiteral("no program is running; the saved world, as the next start has it:");
}

// What the devices have: every device, or the one named (a mouse's profile
// `profile`, or its active one), of the running world while a program runs,
// else of the saved world read from the state file over the world the
// program would start with.
int Show(QTextStream &out, const QStringList &args)
{
    if (args.size() > 2)
        return Refuse(QStringLiteral("show takes a device and a profile at most (show [DEVICE [PROFILE]])"));
    const HidSim::FolderWorld shown = HidSim::WorldOfFolder();
    if (!shown.problem.isEmpty())
        return Refuse(shown.problem);
    const QString device = args.value(0);
    const QString profile = args.value(1);
    // A device named, even by an empty word, is that device.
    const QString text = args.isEmpty() ? HidSim::DescribeDevices(shown.world)
                                        : HidSim::DescribeDevice(shown.world, device, -1);
    if (text.isEmpty())
        return Refuse(QStringLiteral("no device is named %1 (%2)").arg(HidSim::QuotedWord(device), Names(shown.world)));
    if (!profile.isEmpty() && IsReceiver(shown.world, device))
        return Refuse(QStringLiteral("%1 is a receiver, which has no profiles (show MOUSE [PROFILE])")
                          .arg(HidSim::QuotedWord(device)));
    bool isNumber = profile.isEmpty();
    const int index = profile.isEmpty() ? -1 : profile.toInt(&isNumber);
    if (!isNumber || (!profile.isEmpty() && (index < 0 || index > 3)))
        return Refuse(QStringLiteral("no profile %1: profiles are 0 to 3").arg(HidSim::QuotedWord(profile)));
    out << WorldHeading(shown) << "\n";
    if (!shown.note.isEmpty())
        out << "note: " << shown.note << "\n";
    out << (index < 0 ? text : HidSim::DescribeDevice(shown.world, device, index));
    return 0;
}

int Submit(QTextStream &out, const QString &command)
{
    const HidSim::Submission submission = HidSim::SubmitCommand(command);
    if (submission.outcome == HidSim::Submitted::Refused)
        return Refuse(submission.message);
    out << submission.message << "\n";
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream err(stderr);
        PrintUsage(err);
        return kUsage;
    }
    const QString verb = args[0];
    const bool help = verb == "help" || verb == "--help" || verb == "-h";
    if ((help || verb == "result" || verb == "devices") && args.size() > 1)
        return Refuse(QStringLiteral("%1 takes no words after it (vogm-world %1)").arg(verb));
    if (help) {
        PrintUsage(out);
        return 0;
    }
    if (verb == "result")
        return ShowResult(out);
    if (verb == "devices")
        return ShowDevices(out);
    if (verb == "show")
        return Show(out, args.mid(1));
    return Submit(out, args.join(' '));
}
