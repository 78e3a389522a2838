#include "pairingsession.h"

#include "configini.h"
#include "connection.h"
#include "devicestate.h"
#include "globals.h"
#include "hidusb.h"
#include "postmsg.h"
#include "trace.h"
#include "waits.h"

#include <QDebug>
#include <QTimer>

std::atomic<int> g_PairState{kPairIdle};
std::atomic<bool> g_PairStarted{false};
std::atomic<bool> g_SessionParked{false};
std::atomic<bool> g_PairAbandoned{false};
QTimer *g_PairStatusTimer = nullptr;

namespace {

constexpr int kStatusPollMs = 1000;
// The finder is asked for at most this many paths.
constexpr int kFinderPathRoom = 5;

// A result ends the wait: the connection the start set aside comes back.
// Called from the library's thread and the GUI thread; only one of them
// gets the parked connection.
void RestoreParkedSession()
{
    if (g_SessionParked.exchange(false))
        g_SessionActive.store(1);
}

void TakePairingResult(bool succeeded)
{
    PostMsg *hub = PostMsg::GetInstance();
    g_PairStarted.store(false);
    qCDebug(lcTrace) << (succeeded ? "success" : "fail");
    g_PairState.store(succeeded ? kPairSucceeded : kPairFailed);
    RestoreParkedSession();
    hub->EmitTimerStop();
    hub->EmitButtonEnable(succeeded ? kShowSuccess : kShowFailure);
}

}  // namespace

// Runs on the library's delivery thread: sets the shared flags and tells the
// dialog through the hub (automatic connections, so its slots run on the GUI
// thread).
void PairCallBack(const unsigned char *report, int reportLen, const unsigned char *data, int dataLen)
{
    const int command = (report && reportLen > HIDUSB_HEADER_COMMAND) ? report[HIDUSB_HEADER_COMMAND] : 0;
    qCDebug(lcTrace) << "in2" << command;
    if (command != HIDUSB_CMD_PAIRING || !data || dataLen < 1 || g_PairAbandoned.load())
        return;
    if (data[0] == HIDUSB_PAIR_FAILED)
        TakePairingResult(false);
    else if (data[0] == HIDUSB_PAIR_SUCCEEDED)
        TakePairingResult(true);
}

// The newest session owns the global poll pointer.
PairingSession::PairingSession(QObject *parent)
    : QObject(parent), m_startPath(g_CurrentDevice.Get().Path), m_statusTimer(new QTimer(this))
{
    m_statusTimer->setInterval(Waits::Scaled(kStatusPollMs));
    connect(m_statusTimer, &QTimer::timeout, this, &PairingSession::PollStatus);
    // A result ends the poll.
    connect(PostMsg::GetInstance(), &PostMsg::SigTimerStop, this, &PairingSession::StopPolling);
    g_PairStatusTimer = m_statusTimer;
}

PairingSession::~PairingSession()
{
    HandBackConnection();
    if (g_PairStatusTimer == m_statusTimer)
        g_PairStatusTimer = nullptr;
}

void PairingSession::Prepare(bool fromTile, const DeviceAllInfo &tileDevice)
{
    g_PairState.store(kPairIdle);
    m_target = PairingTarget();
    if (g_SessionActive.load() == 1) {
        TakeTarget(g_CurrentDevice.Get());
        m_target.path = m_startPath;
    } else if (fromTile) {
        TakeTarget(tileDevice);
    } else if (const QList<DeviceAllInfo> listed = g_PageDevices.Get(); !listed.isEmpty()) {
        TakeTarget(listed.first());
    }
    // Otherwise nothing is listed and nothing open: there is no receiver to pair with.
    // The customer id is configured as decimal text; the receiver takes one byte.
    m_target.cid = uint8_t(ConfigIni::GetInstance()->IntValue(QStringLiteral("Option"), QStringLiteral("CID")));
}

void PairingSession::TakeTarget(const DeviceAllInfo &device)
{
    m_target.exists = true;
    m_target.path = device.Path;
    m_target.vid = device.Vid;
    m_target.pid = device.Pid;
    m_target.wired = device.Wired;
}

void PairingSession::Start()
{
    g_PairState.store(kPairRunning);
    // Pairing takes over the library's data callback: the open connection is
    // set aside until the result.
    int active = 1;
    if (g_SessionActive.compare_exchange_strong(active, 0))
        g_SessionParked.store(true);
    g_PairStarted.store(false);
    EnterPair();
}

void PairingSession::EnterPair()
{
    qCDebug(lcTrace) << "Enter";
    g_PairAbandoned.store(false);
    if (g_PairStarted.exchange(true)) {
        UsbServer_EnterDonglePairOnlyCid(m_target.cid);
        return;
    }
    m_statusTimer->start();
    const QByteArray path = m_target.path.toLatin1();
    // Pairing takes the connection over, and a new mouse may answer through
    // the receiver afterwards: the image is no longer known to be its own.
    ForgetDeviceImage();
    UsbServerC_Start(path.constData(), path.constData(), PairCallBack);
    UsbServer_EnterDonglePairOnlyCid(m_target.cid);
}

bool PairingSession::TargetStillListed() const
{
    int count = kFinderPathRoom;
    const QByteArray vid = m_target.vid.toLatin1();
    const QByteArray pid = m_target.pid.toLatin1();
    const char **paths = UsbFinderC_FindHidDevicesByDefaultDeviceId(vid.constData(), pid.constData(), &count);
    for (int i = 0; paths && i < count; ++i) {
        if (paths[i] && QString::fromLatin1(paths[i]) == m_target.path)
            return true;
    }
    return false;
}

void PairingSession::PollStatus()
{
    UsbServer_ReadDonglePairStatus();
    if (TargetStillListed() || !g_PairStarted.exchange(false))
        return;
    StopPolling();
    g_PairState.store(kPairFailed);
    HandBackConnection();
    emit ReceiverGone();
}

void PairingSession::StopPolling()
{
    m_statusTimer->stop();
}

void PairingSession::Abandon()
{
    if (!g_PairStarted.exchange(false))
        return;
    g_PairAbandoned.store(true);
    qCDebug(lcTrace) << "fail";
    g_PairState.store(kPairFailed);
}

void PairingSession::HandBackConnection()
{
    RestoreParkedSession();
}
