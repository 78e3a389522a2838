#pragma once
// The notices told after the event that caused them is done: that a change
// did not reach the mouse (MouseOffLine; the kinds of SigMouseOffLineo: 0 the
// mouse is away, 1 the pages did not confirm in time, 2 the mouse did not
// take the change, 3 the connection was lost), and that a very short debounce
// time was chosen (LessThree).
//
// Whoever raises one (a writer, a control's handler, the wait popup) goes on
// at once: the notice opens from the event loop, once the event being handled
// has been delivered and no mouse button is held any more. So the control that
// caused it gets its mouse release (a slider ends its click repeat, a box's
// list closes), its handler has returned, and the page has shown the state
// again before the notice covers it. The notice opens application-modal
// without an event loop of its own (show, not exec) and is deleted when it
// closes. A notice that already waits or stands open (the same offline kind,
// or the debounce notice) is not opened a second time. GUI thread.

class QString;
class QWidget;

namespace MouseNotices {

// Opens the notice of `kind` over `opener` (PlaceOnOpener with dx, dy) once
// the current event is done and no mouse button is held.
void Tell(int kind, QWidget *opener, int dx = 0, int dy = 0);

// Opens the LessThree notice over `opener` the same way. Its buttons only
// close it: the time has been written when it is told.
void TellShortDebounce(QWidget *opener, int dx = 0, int dy = 0);

// Opens a notice that says `text` (an UpDateWarning) over `opener` the same
// way, for what the program could not do on its own (a file it could not
// keep); one of the same text is not opened a second time while it waits or
// stands open.
void TellText(const QString &text, QWidget *opener, int dx = 0, int dy = 0);

// A notice waits to open: for the event loop, or for a held button's release.
bool Pending();

// `path` as a notice's message names it: with the system's separators, and a
// line of the message may break after each of them and after each dot, hyphen
// and underscore (a zero-width space), so a long path wraps inside the notice
// instead of running out of it.
QString PathText(const QString &path);

}  // namespace MouseNotices
