#pragma once
// The press on a plain slider ends when a write it caused did not reach the
// mouse.
//
// A click on a slider's groove steps the handle by its page step, and Qt goes
// on stepping while the button is held (the click repeat); a drag moves the
// handle until the release. Each step the slider takes is a change of its
// own, written at once. When the mouse refuses one (or is away), the user is
// told that the change did not take and the page shows what the mouse holds
// again: the rest of that press must then reach the mouse no more. End stops
// the click repeat and the drag at once, the handle stays where the page has
// put it, and the slider keeps still until the next press on it (or a turn
// of the wheel over it, a new change of its own); the release of the ended
// press changes nothing.
//
// Every plain slider's handler hands the outcome of its write to Follow.
// GUI thread.

#include "writers.h"

class QSlider;

namespace SliderPress {

// Ends the press on `slider` when `result` is a write that did not reach the
// mouse (WriteFailed); returns `result`.
WriteResult Follow(QSlider *slider, WriteResult result);

// Ends the press on `slider` now.
void End(QSlider *slider);

}  // namespace SliderPress
