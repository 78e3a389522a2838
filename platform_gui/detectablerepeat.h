#pragma once
// A key held down on X11: the server repeats it as a release and a press of
// one time, unless the client asked for detectable auto-repeat, when it sends
// the presses alone and one release when the key is let go. Qt pairs a
// release with the press that follows only when it has read both at once, so
// without it a held key can look like taps.

namespace DetectableRepeat {

// Asks the X server for detectable auto-repeat on Qt's own connection, the
// one the key events come through. True when the server agreed; a refusal is
// logged. False, and nothing asked, off the xcb platform. GUI thread only.
bool Ask();

}  // namespace DetectableRepeat
