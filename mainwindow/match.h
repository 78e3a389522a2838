#pragma once
// The pairing dialog: shows and drives a pairing session (pairingsession.h),
// which pairs a mouse with a USB receiver.
//
// Openers build it on their stack without a parent, set g_PairFromDevicePage
// (and g_PairDevice for a tile), call PrepareShow(), place it and run exec().
// The start button (or Space) starts the session's pairing; its result shows
// on the button, a receiver that left the device list as a failure. A wired
// target cannot be paired: the dialog shows a hint instead of the
// instructions.
//
// While a pairing runs (g_PairStarted) the close button waits for the result;
// Escape and the window's own close end the pairing as a failed one ends and
// close the dialog, and the receiver's late answer is ignored. Every way of
// closing takes the close button's steps. A device connection that the start
// button set aside (g_SessionParked) is handed back whenever the pairing ends
// or the dialog closes, so the device page keeps following its mouse.
//
// Every Space press that began after the dialog was shown (PrepareShow) does
// what a click on the start button does then: after a failure it starts a new
// pairing, while one runs it starts it again, after a success nothing. The
// button's Space shortcut answers it, also when the button has the focus and
// whatever text the button shows. A press held from before, and the repeats
// of any held press, start nothing.
//
// PairCallBack stays the library's data callback after the dialog closes,
// until an opener or the worker installs another one.

#include "deviceallinfo.h"
#include "pairingsession.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QShortcut;
class QTimer;
class QWidget;
class SpacePresses;
class Ui_Match;

// The open dialog's timers (null when no dialog exists); the status poll,
// g_PairStatusTimer, is its session's.
extern QTimer *g_PairUsbTimer;   // 100 ms: target kind and button state
extern QTimer *g_PairTextTimer;  // 500 ms while pairing: the "Pairing..." animation
extern int g_PairTextStep;
// Config.ini Option/ButtonColor as "r,g,b".
extern QString g_PairButtonColor;
// The folder of the dialog's pictures (application folder + "/Picture/Setting/").
extern QString g_PairPictureDir;
// Set by the opener: pair g_PairDevice when no device connection is active.
extern bool g_PairFromDevicePage;
// The device that a tile click chose for pairing.
extern DeviceAllInfo g_PairDevice;

class Match : public QDialog
{
    Q_OBJECT
public:
    explicit Match(QWidget *parent = nullptr);
    ~Match() override;

    // Chooses the device to pair and resets the dialog to its idle look: the
    // open device while a connection is active, else g_PairDevice when
    // g_PairFromDevicePage is set, else the first device of the selection
    // page. With none of them pairing stays disabled.
    void PrepareShow();

    // Sends the pairing command to the target (the start button's work).
    void EnterPair();

    // The chosen target, for openers and tests.
    bool HasTarget() const { return session.Target().exists; }
    QString TargetPath() const { return session.Target().path; }
    QString TargetVid() const { return session.Target().vid; }
    bool TargetWired() const { return session.Target().wired; }
    uint8_t TargetCid() const { return session.Target().cid; }
    bool CanPair() const { return canPair; }

    // Escape and the window's own close: end a running pairing and close.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

public slots:
    void WindowClosedSet();
    void on_MatchButton_clicked();
    void onPairTimeupDestroy();
    void onUSBTimeupDestroy();
    void onTextTimeupDestroy();
    void SlotStopTimer();
    void SlotButtonenable(int index);
    void SlotChangeLanguage(int index);

private:
    void ApplyStyleSheets();
    void CreateSpaceShortcut();
    QTimer *NewTimer(int intervalMs, void (Match::*slot)());
    void CreateTimers();
    void ShowButton(const QString &text, const QString &picture);
    void ShowReceiverGone();
    void CloseDialog();
    void FitWiredHint();

    Ui_Match *ui;
    PairingSession session;
    QTimer *usbTimer = nullptr;
    QTimer *textTimer = nullptr;
    SpacePresses *spacePresses = nullptr;
    QShortcut *spaceShortcut = nullptr;
    bool canPair = false;
    QString matchButtonText;
    QString matchingText;
    QString matchFailText;
    QString matchSuccessText;
};

// The openers' sequences around exec(), each dialog centred over `over`:
// - the main window's Space key: pair (g_PairFromDevicePage as given), then
//   hand the data callback of the open connection back to HidInputCallback;
void RunPairingWithHandBack(bool fromDevicePage, const QWidget *over);
// - a tile click: pair `device` (no device connection runs meanwhile);
void RunPairingForTile(const DeviceAllInfo &device, const QWidget *over);
// - the settings page's pairing button: only while the mouse answers (else
//   the offline notice is raised); the dialog stands 70 px left of and 30 px
//   above the centre of `over`; afterwards the device page's USB-change
//   callback follows the mouse again, and the connection is opened again with
//   HidInputCallback and reads the whole image, as after the Space key.
void RunPairingFromSettingsPage(const QWidget *over);
