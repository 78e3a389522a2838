#pragma once
// Work that a thread of the device library or the device thread hands to the
// GUI thread, where the device state and the pages live, and waits for.
//
// The work goes through a std::mutex and its end comes back through a
// promise, both of which the thread sanitizer sees; Qt's event queue (whose
// lock and semaphore it does not see) only carries a wake-up that holds
// nothing. On the GUI thread itself, or without an application object, the
// work runs at once.

#include <functional>

void RunOnGuiThread(const std::function<void()> &work);

// True on the thread of the application object (or when there is none).
bool OnGuiThread();

// How many hand-overs wait for the GUI thread to take them.
int WaitingGuiWork();
