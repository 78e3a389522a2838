#pragma once
// Keeps the program's idea of where its windows are in step with the X
// server, so drags, notices and drop-down lists start from the place the
// window manager gave a window.
//
// Qt takes a window's place from the configure notices the server sends.
// For a real (not synthetic) notice it does not trust the coordinates and
// asks the server where the window is at the moment it handles the notice. A
// window manager that reparents a new window into its frame and only then
// moves the frame to the chosen place, without a synthetic notice afterwards
// (openbox does so when it maps a window), is answered "the screen's corner"
// when Qt asks in between, and Qt keeps that place. Whether Qt asks in
// between depends only on how soon after the map the GUI thread is free.
//
// The window manager shows the frame once it has placed it, so the first
// exposure of a window after each map is when its place is known for sure:
// the server is asked then, and a place that differs from Qt's reaches Qt as
// the synthetic configure notice the window manager left out. Later moves by
// the window manager come with their own synthetic notices.
//
// It also keeps quiet the BadWindow error of the pointer walk Qt makes when a
// modal window hides while the window manager takes that window's frame away
// (windowplace.cpp).
//
// Only the xcb platform needs this; elsewhere nothing is done.

namespace WindowPlace {

// Starts following the program's windows: once per application, GUI thread
// only, after the application object exists.
void Follow();

}  // namespace WindowPlace
