#pragma once
// Recording a macro from the keyboard, without any widget.
//
// While it runs, the recorder turns each key that the program's key capture
// reports (KeyCapture: any window of the program in front) into a key event,
// with a delay before every key but the first: the pause measured since the
// last key taken, or the fixed delay the page asks for. Keys without a name
// cannot be assigned to the mouse: they are left out and change nothing, not
// even the measured pause, and the recorder remembers that one was pressed.
// A held key gives one press and one release. Every key taken as pressed is
// released in the recording: a key still down when the recording ends gets
// its release then (the last pressed first), with the pause since the last
// key or the fixed delay before it, so the mouse never holds a key for ever.
// The capture ends, and is reported as the limit once, when the keys taken
// and the releases still owed fill the record's 70 events; the owed releases
// are taken then.
// GUI thread only.

#include "keycapture.h"
#include "macrorecord.h"

#include <QVector>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class MacroRecorder
{
public:
    // Monotonic milliseconds; by default a QElapsedTimer started with the recorder.
    using Clock = std::function<qint64()>;
    struct Sink {
        std::function<void(const QString &name, bool press)> key;
        std::function<void(double ms)> delay;
        // The fixed delay to insert, or nullopt for the measured pause.
        std::function<std::optional<int>()> fixedDelay;
        std::function<void()> limitReached;
    };
    // The mouse's record holds this many key events.
    static constexpr int kMaxKeys = kMacroEventSlots;

    // `capturedKey` gets every key the capture reports; the page hands it on
    // to TakeKey (the page's own recording callback sits in between).
    MacroRecorder(KeyCapture::Callback capturedKey, Sink sink);

    void SetClock(Clock clock);
    // Starts taking keys (and the capture); the first key gets no delay.
    void Start();
    // Stops the capture; true when it was running. Keys still down are
    // released in the recording, unless told to forget them (the page goes).
    enum class HeldKeys { Release, Forget };
    bool Stop(HeldKeys held = HeldKeys::Release);
    bool IsCapturing() const { return capture.IsInstalled(); }
    // True from Start until Stop or the 70th key.
    bool IsTaking() const { return taking; }
    // True when a key without a name was pressed while taking, since Start.
    bool LeftOutAKey() const { return leftOutAKey; }

    // One key from the capture, `down` true for a press.
    void TakeKey(int virtualKey, bool down);

private:
    struct HeldKey {
        int virtualKey;
        QString name;
    };
    // The delay item before a key taken at `now`, unless it is the first.
    void DelayBefore(qint64 now);
    // Each key still down is released, the last pressed first.
    void ReleaseHeldKeys();
    int IndexOfHeld(int virtualKey) const;

    KeyCapture capture;
    Sink sink;
    Clock clock;
    bool taking = false;
    qint64 lastKeyAt = 0;             // clock() when the last key was taken
    bool awaitingFirstEvent = false;  // no delay goes before the next key taken
    int recordedKeyCount = 0;
    bool leftOutAKey = false;
    QVector<HeldKey> heldKeys;        // keys taken as pressed and not yet released, in order
};
