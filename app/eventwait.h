#pragma once
// The waits of the GUI thread (the main window, the device page, the wait
// popup, the macro page) that keep it serving events (queued and
// blocking-queued signals, timers, painting) for a named duration.

#include <QElapsedTimer>

// Serves events for Waits::Scaled(ms) milliseconds, sleeping while there are
// none, then returns.
void WaitProcessingEvents(int ms);

// A plain sleep of the GUI thread for Waits::Scaled(ms): nothing is served.
void SleepWithoutEvents(int ms);

// A plain sleep of the GUI thread until Waits::Scaled(ms) have passed since
// `since` was started; none when they already have.
void SleepWithoutEventsRestOf(int ms, const QElapsedTimer &since);
