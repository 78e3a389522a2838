#pragma once
// A simulated mouse opened as the current device, and a view of what reached
// it: for the panel suites (panelfixture.h) and the widget-free ones alike.

#include <QByteArray>
#include <QList>

class QSignalSpy;

namespace PanelFixture {

// The mouse the suites write to (the default world's cable mouse).
extern const char *const kMouse;

// Fresh default world; the mouse is opened and read as the current device (so
// the program's image is the mouse's own), writes are allowed and both
// refreshing flags are clear.
void OpenMouse();
// The same with the default world's 4 kHz receiver and its mouse (model 2)
// as the current device; StoredImage and SeedByte then speak of that mouse.
extern const char *const kReceiver;
extern const char *const kReceiverMouse;
void OpenReceiverMouse();
// Puts `value` at `offset` in both the mouse's stored image and the
// program's image, as if the mouse had been read with it.
void SeedByte(int offset, int value);
// Pulls the cable: the current device is absent from now on.
void UnplugMouse();

// The settings image the mouse has stored now.
QByteArray StoredImage();
int StoredByte(int offset);
// Offsets at which two images differ.
QList<int> ChangedBytes(const QByteArray &before, const QByteArray &after);
// Whole images the program has sent since OpenMouse.
int ImagesSent();

// A spy on PostMsg::SigMouseOffLineo (owned by the caller).
QSignalSpy *OfflineNoticeSpy();

}  // namespace PanelFixture
