#pragma once
// Which key presses begin. A key held down repeats its press, and what the
// repeats look like depends on the X server:
// - with detectable auto-repeat (key capture asks for it, detectablerepeat.h)
//   they are presses alone, one release at the end, and Qt flags none of
//   them as a repeat: it flags a press only when a release of the same key
//   and the same server time comes right before it;
// - without it each repeat is a release and a press of one server time,
//   both flagged when Qt read them together, and looking like a tap when it
//   read them apart (a busy program).
// So a press begins when its key is up: a press of a key that is down, a
// flagged press, and a press at the server time of the key's release just
// before it (a window-system event with a scan code) carry on the press that
// began earlier; a flagged release leaves the key down.
//
// Qt drops a key event whose window a modal dialog blocks, so a release can
// be lost: Space tapped on the device page opens the pairing dialog, and its
// release reaches the page's window, blocked by then. A press with a scan
// code of a key that is down therefore begins when the server let the key go
// since it went down (keyreleases.h, which sees every release the server
// sends, delivered or not).
//
// Each key's presses are numbered: the number grows by one when a press
// begins and stays through its repeats, also after the key is let go, until
// the next press begins. Every delivery of a key event counts (the shortcut
// check, the press and the release, to the window, the widget and its
// parents): the first one sees it, the others change nothing. When another
// program takes the keyboard every key counts as let go, since its release
// goes there: the next press of a key begins.

#include <QtGlobal>

namespace KeyPresses {

// Starts watching the application's key events; later calls change nothing.
// Needs the application object. GUI thread only, as the functions below.
void Watch();

// The number of the last press of `key` (a Qt::Key) that began; 0 before
// the first.
quint64 Number(int key);

// Whether `key` is held down.
bool IsDown(int key);

}  // namespace KeyPresses
