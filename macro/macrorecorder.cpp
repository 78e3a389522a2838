/*
 * Turns captured key presses and releases into key and delay calls on the sink. Start resets the
 * count and held keys and installs the capture. TakeKey records each named key with the pause
 * before it, or with the sink's fixed delay. Stop, or reaching the limit, uninstalls the capture,
 * and keys still held can be released first.
 */
#include "macrorecorder.h"

#include "keynames.h"

#include <QElapsedTimer>

MacroRecorder::MacroRecorder(KeyCapture::Callback capturedKey, Sink sink)
    : capture(std::move(capturedKey)), sink(std::move(sink))
{
    QElapsedTimer started;
    started.start();
    // The default clock counts from construction; only differences between its readings are used.
    clock = [started] { return started.elapsed(); };
}

void MacroRecorder::SetClock(Clock newClock)
{
    clock = std::move(newClock);
}

void MacroRecorder::Start()
{
    recordedKeyCount = 0;
    heldKeys.clear();
    leftOutAKey = false;
    awaitingFirstEvent = true;
    taking = true;
    capture.Install();
}

bool MacroRecorder::Stop(HeldKeys held)
{
    const bool wasCapturing = capture.IsInstalled();
    capture.Uninstall();
    if (taking && held == HeldKeys::Release)
        ReleaseHeldKeys();
    taking = false;
    recordedKeyCount = 0;
    heldKeys.clear();
    return wasCapturing;
}

int MacroRecorder::IndexOfHeld(int virtualKey) const
{
    for (int i = 0; i < heldKeys.size(); ++i) {
        if (heldKeys.at(i).virtualKey == virtualKey)
            return i;
    }
    return -1;
}

void MacroRecorder::DelayBefore(qint64 now)
{
    // The first key of a recording has no delay before it. Each later key gets the sink's fixed
    // delay if there is one, else the time since the previous key, e.g. 1200 - 1000 gives 200.
    if (awaitingFirstEvent) {
        awaitingFirstEvent = false;
    } else {
        const std::optional<int> fixed = sink.fixedDelay();
        sink.delay(fixed ? double(*fixed) : double(now - lastKeyAt));
    }
    lastKeyAt = now;
}

void MacroRecorder::ReleaseHeldKeys()
{
    while (!heldKeys.isEmpty()) {
        const HeldKey key = heldKeys.takeLast();
        DelayBefore(clock());
        ++recordedKeyCount;
        sink.key(key.name, false);
    }
}

void MacroRecorder::TakeKey(int virtualKey, bool down)
{
    if (!taking) {
        lastKeyAt = clock();
        return;
    }
    const std::optional<QString> name = KeyNames::VirtualKeyName(virtualKey);
    if (!name) {
        leftOutAKey = leftOutAKey || down;
        return;
    }
    const int held = IndexOfHeld(virtualKey);
    if (down) {
        // A press of a key already held is a repeat and is dropped.
        if (held >= 0)
            return;
        heldKeys.append(HeldKey{virtualKey, *name});
    } else if (held >= 0) {
        heldKeys.remove(held);
    }

    DelayBefore(clock());
    ++recordedKeyCount;
    sink.key(*name, down);

    // Each key down owes its release: the record is full once those fit no more.
    if (recordedKeyCount + heldKeys.size() >= kMaxKeys) {
        ReleaseHeldKeys();
        taking = false;
        recordedKeyCount = 0;
        capture.Uninstall();
        sink.limitReached();
    }
}
