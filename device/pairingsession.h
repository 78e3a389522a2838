#pragma once
// Pairing a mouse with a USB receiver: the session that the pairing dialog
// (Match) shows and drives.
//
// A session chooses the device to pair, opens its own connection with it
// (PairCallBack as the library's data callback), sends the pairing command
// for the configured customer id and asks for the receiver's pairing status
// every second. The receiver's report, through PairCallBack, ends the pairing
// with its result (the hub's SigTimerStop and SigButtonEnable); a status poll
// that no longer finds the receiver listed ends it as failed (ReceiverGone).
// While a pairing runs the device connection is set aside (g_SessionParked);
// it comes back when the pairing ends and whenever the session goes.
//
// PairCallBack stays the library's data callback after the session ends,
// until an opener or the worker installs another one. It touches only the
// pairing's flags below, never a session, so a late report finds nothing
// gone. Everything else runs on the GUI thread.

#include "deviceallinfo.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>

class QTimer;

// g_PairState values.
enum PairStateCode : int { kPairIdle = 0, kPairRunning = 1, kPairSucceeded = 2, kPairFailed = 3 };

// What a result has the dialog's button show (SigButtonEnable's argument).
enum PairResultShown : int { kShowFailure = 0, kShowSuccess = 1 };

// Written by PairCallBack on the library's thread, read on the GUI thread.
extern std::atomic<int> g_PairState;
// The pairing command went out and no result has come yet.
extern std::atomic<bool> g_PairStarted;
// The start cleared g_SessionActive; a result (or the session's end) sets it again.
extern std::atomic<bool> g_SessionParked;
// Escape or the window's close ended the running pairing: PairCallBack takes
// no result until the next pairing command goes out.
extern std::atomic<bool> g_PairAbandoned;
// The newest session's status poll, 1000 ms while pairing (null when no
// session exists).
extern QTimer *g_PairStatusTimer;

// The data callback handed to the library while pairing. Command 6 carries
// the receiver's pairing status in data byte 0: 2 failed, 3 succeeded.
void PairCallBack(const unsigned char *report, int reportLen, const unsigned char *data, int dataLen);

// The device a session pairs.
struct PairingTarget {
    bool exists = false;  // false: nothing is listed or open, nothing to pair
    QString path;
    QString vid;
    QString pid;
    bool wired = false;  // a mouse on its cable cannot be paired
    uint8_t cid = 0;     // the configured customer id, cut to the receiver's one byte

    bool Pairable() const { return exists && !wired; }
};

class PairingSession : public QObject
{
    Q_OBJECT
public:
    explicit PairingSession(QObject *parent = nullptr);
    // Nobody waits for a result any more: a connection set aside comes back.
    ~PairingSession() override;

    // Back to idle, pairing: the open device while a connection is active
    // (through the path it had when the session was made), else
    // `tileDevice` when `fromTile` is set, else the first device of the
    // selection page; with none of them there is no target.
    void Prepare(bool fromTile, const DeviceAllInfo &tileDevice);
    const PairingTarget &Target() const { return m_target; }

    // A new pairing on a freshly opened connection: the device connection is
    // set aside until the result.
    void Start();
    // Sends the pairing command to the target; the first one of a pairing
    // opens the connection and starts the status poll.
    void EnterPair();
    // Asks the receiver for its pairing status (the answer comes through
    // PairCallBack); a receiver no longer listed ends the pairing as failed.
    void PollStatus();
    void StopPolling();
    // Ends a running pairing as a failed one ends; the receiver's answer,
    // should it still come, is not taken.
    void Abandon();
    // A connection set aside for the pairing comes back.
    void HandBackConnection();

signals:
    // The status poll no longer found the receiver: the pairing failed.
    void ReceiverGone();

private:
    void TakeTarget(const DeviceAllInfo &device);
    bool TargetStillListed() const;

    QString m_startPath;  // the current device's path when the session was made
    PairingTarget m_target;
    QTimer *m_statusTimer;
};
