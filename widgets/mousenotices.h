#pragma once
// The notice that a change did not reach the mouse (MouseOffLine; the kinds of
// SigMouseOffLineo: 0 the mouse is away, 1 the pages did not confirm in time,
// 2 the mouse did not take the change, 3 the connection was lost), told after
// the event that caused it is done.
//
// Whoever raises it (a writer, a control's handler, the wait popup) goes on at
// once: the notice opens from the event loop, once the event being handled
// has been delivered and no mouse button is held any more. So the control that
// caused the change gets its mouse release (a slider ends its click repeat),
// its handler has returned, and the page has shown the state again before the
// notice covers it. The notice opens application-modal without an event loop
// of its own (show, not exec) and is deleted when it closes. A notice of a kind
// that already waits or stands open is not opened a second time. GUI thread.

class QWidget;

namespace MouseNotices {

// Opens the notice of `kind` over `opener` (PlaceOnOpener with dx, dy) once
// the current event is done and no mouse button is held.
void Tell(int kind, QWidget *opener, int dx = 0, int dy = 0);

// A notice waits to open: for the event loop, or for a held button's release.
bool Pending();

}  // namespace MouseNotices
