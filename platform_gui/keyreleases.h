#pragma once
// The key releases the X server sent to the program, as they come off Qt's
// connection, before Qt delivers them. Qt does not deliver every one: a key
// event that reaches a window which a modal dialog blocks goes nowhere. A key
// whose press opened that dialog (Space on the device page) is let go there
// when the user is quicker than the dialog's window is to take the keyboard,
// and whoever counts presses by Qt's events then holds the key down for ever.
//
// A release that the next event of its key, a press of the same server time,
// follows is half of an auto-repeat (the server sends a held key's repeats as
// such pairs unless the client asked for detectable auto-repeat): it is no
// release of the key and is not kept. The last few releases of each keycode
// are kept.
//
// Off the xcb platform no event comes, and nothing is kept.

#include <QtGlobal>

namespace KeyReleases {

// Starts watching the events of the application's X connection; later calls
// change nothing. Needs the application object. GUI thread only, as the
// function below.
void Watch();

// Whether the server let X keycode `keycode` go at a server time from `from`
// up to, not including, `before` (times as Qt's key events carry them).
bool LetGoBetween(quint32 keycode, ulong from, ulong before);

}  // namespace KeyReleases
