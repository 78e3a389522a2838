// The files of the world's control folder that the vogm-world tool reads and
// tells: the same bytes as the saved state (world-state.json, over the world
// the next start has) and as a running program's world (running-world.json,
// while this process holds the program lock as a running library does), each
// shown whole, every device and every profile of each mouse.
#include "fuzzsupport.h"
#include "hidusb_control.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString g_folder;

void WriteFile(const QString &name, const QByteArray &content)
{
    QFile file(g_folder + '/' + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void ShowEveryDevice(const HidSim::World &world)
{
    HidSim::DescribeDevices(world);
    for (const HidSim::Receiver &receiver : world.receivers)
        HidSim::DescribeDevice(world, receiver.name);
    for (const HidSim::Mouse &mouse : world.mice) {
        for (int profile = -1; profile < 4; ++profile)
            HidSim::DescribeDevice(world, mouse.name, profile);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::SetUp(argc, argv);
    qputenv("VOGM_WORLD_CONTROL", "off");
    g_folder = HidSim::ControlFolder();
    QDir().mkpath(g_folder);
    // A program that keeps the world runs on the folder for the tool: the
    // program lock is held shared, the world lock by this process.
    const int lock = ::open(QFile::encodeName(g_folder + "/program.lock").constData(), O_RDWR | O_CREAT, 0644);
    const int world = ::open(QFile::encodeName(g_folder + "/world.lock").constData(), O_RDWR | O_CREAT, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (lock < 0 || ::flock(lock, LOCK_SH) != 0 || world < 0 || ::fcntl(world, F_OFD_SETLK, &whole) != 0)
        FuzzSupport::Check(false, "the program's locks cannot be held");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    WriteFile(QStringLiteral("world-state.json"), bytes);
    WriteFile(QStringLiteral("running-world.json"), bytes);
    QString note;
    ShowEveryDevice(HidSim::StartingWorld(&note));
    const HidSim::FolderWorld running = HidSim::WorldOfFolder();
    FuzzSupport::Check(running.running, "the running program is not seen");
    FuzzSupport::Check(running.fromProgram || !running.problem.isEmpty(), "a running world refused without a reason");
    if (running.fromProgram)
        ShowEveryDevice(running.world);
    return 0;
}
