#pragma once
// The one path by which a change reaches the mouse or its receiver. Every
// writer below, the key writers of the button page, the import of a settings
// file, the profile switch, the reset to the factory settings and the
// receiver's options go through it, and each tells what became of the change:
//
// - Done: the mouse took it; the device state (devicestate.h) takes the new
//   image (or receiver option) then, and only then.
// - NotYetRead: the mouse is there but the state's image is not yet the open
//   connection's whole dump (ImageIsDevicesOwn, connection.h): it may still
//   hold defaults, the cache, or another profile's settings. The change is
//   held, in order, with its connection serial, and a whole read is asked for
//   unless one is under way. When the dump comes (AdoptDump) the held changes
//   are applied to it on the GUI thread and the image goes to the mouse once.
//   A read that ends without a dump, or a connection that changes under the
//   held changes, drops them: the controls show the state again and the
//   offline notice is raised once. A dead handle (a quick replug the device
//   list never saw) is opened anew and the change held the same way.
// - Offline: the mouse is absent.
// - Refused: the library said no on a live handle.
// - ConnectionLost: the handle is dead and cannot be opened anew.
//
// On Offline, Refused and ConnectionLost nothing changes in the state; the
// controls of the refused fields show the state's values again
// (DeviceState::ShowAgain) and SigMouseOffLineo names the cause: kind 0
// offline, 2 refused, 3 connection lost. While a page is filling itself
// (g_SensorRefreshing or g_ButtonRefreshing) nothing is shown or said.
//
// A key index outside 0-15 or a level index outside 0-7 is refused without a
// notice. Integer arguments are stored in their low byte. All of this runs on
// the GUI thread, except AdoptDump and EndOfWholeRead, which the data callback
// calls from the library's thread (they hop to the GUI thread).

#include "deviceallinfo.h"
#include "flashdatamap.h"

#include <cstdint>
#include <functional>

enum class WriteResult { Done, NotYetRead, Offline, Refused, ConnectionLost };

// Offline, Refused or ConnectionLost: the change did not reach the device.
bool WriteFailed(WriteResult result);

// The kinds of SigMouseOffLineo a failed change raises (1 is the wait
// popup's: the pages did not confirm in time). A receiver option the
// receiver refused has a kind of its own, which names the receiver.
constexpr int kNoticeOffline = 0;
constexpr int kNoticeRefused = 2;
constexpr int kNoticeLost = 3;
constexpr int kNoticeReceiverRefused = 4;
int NoticeKindOf(WriteResult result);
// The same for a receiver option.
int ReceiverNoticeKindOf(WriteResult result);

using ImageChange = std::function<void(FlashDataMap &)>;

// Shown: a failed change shows the state again and raises its notice at once.
// Later: the same, with the notice raised once the current event is done
// (for changes made while a thread of the library waits for the GUI thread).
// Quiet: nothing is shown or said (for sends that follow a change whose
// writer has already told the user).
// Raising a notice only emits SigMouseOffLineo: the writer returns at once,
// and the window that shows the notice opens it after the handler that made
// the change has returned (mousenotices.h), never in a loop of its own.
enum class WriteNotice { Shown, Later, Quiet };

// Called on the GUI thread with the mouse's own image and the image a write
// is about to leave it with, just before the write is sent (also for changes
// held for the mouse's read, with its dump): what the write replaces can be
// kept first. The macro library keeps there the macro copies it would lose.
// False when something could not be kept: the write is not sent, its fields
// show the state again, and the hook has told the user why (the writer
// returns Refused and tells nothing more).
using BeforeImageWrite = std::function<bool(const FlashDataMap &before, const FlashDataMap &after)>;
void SetBeforeImageWrite(BeforeImageWrite hook);

// The write path itself: `change` is applied to the image and the image sent.
WriteResult WriteImageChange(const ImageChange &change, WriteNotice notice = WriteNotice::Shown);
// The image as a whole, such as an imported settings file. It is laid over
// the mouse's own image (now, or its dump when held for the read) and keeps
// the bytes the device owns (KeepDeviceOwnedBytes, flashdatamap.h) from it.
WriteResult WriteWholeImage(const FlashDataMap &image);
// The same, for the mouse `mouse` (the one the image was checked for): when
// the open connection no longer reaches that mouse (the device page was left,
// another mouse was chosen), nothing is sent and the connection counts as
// lost, with its notice.
WriteResult WriteWholeImageFor(const FlashDataMap &image, const DeviceAllInfo &mouse);

WriteResult WriteReportRate(int code);
WriteResult WriteDpiLevelCount(int count);
WriteResult WriteDpiLevel(int level);
WriteResult WriteByte3(int value);
WriteResult WriteByte4(int value);
WriteResult WriteLod(int code);
WriteResult WriteDebounceTime(int ms);
WriteResult WriteMotionSync(int on);
WriteResult WriteStopCloseTime(int code);
WriteResult WriteStraightLine(int on);
WriteResult WriteRippeControl(int on);
WriteResult WriteMoveLightOff(int on);
WriteResult WritePerformance(int on);
WriteResult WritePerformanceOpen(int code);
WriteResult WriteSensorMode(int mode);

// Level record bytes 0-2 (X code, Y code, flag byte); see sensorcoding.h.
WriteResult WriteDpiLevelValue(int level, int x, int y, int flags);
// Level record bytes 3-5.
WriteResult WriteDpiLevelColor(int level, int r, int g, int b);
// DpiLevels[slotA] = *recA, then DpiLevels[slotB] = *recB (so slotA == slotB
// ends with recB), then DpiLevel = level and DpiLevelCount = level + 1.
// The records may be copies of the image's own slots: they are copied when the
// call is made, so the change holds them as they were then, whenever it runs.
WriteResult WriteDpiLevelSwap(const DpiLevelRecord *recA, const DpiLevelRecord *recB, int slotB, int slotA, int level);
// The level count (1-8) with what it brings, in one write, so the mouse takes
// all of it or none: DpiLevelCount = count; a current level `current` at or
// beyond the count moves onto the new last level (DpiLevel = count - 1), and
// when `current` is a level (0-7) the two trade their records, so the level
// in use stays in use. The records are exchanged in the image the change
// lands on (the mouse's dump, when the change is held for its read).
WriteResult WriteDpiLevelCountChange(int count, int current);

// Mode 0 switches the indicator off and keeps the last mode; any other mode
// switches it on with that mode.
WriteResult WriteDpiLedMode(int mode);
WriteResult WriteDpiLedBrightness(int code);
WriteResult WriteDpiLedSpeed(int speed);

// Mode 0 switches the lighting off and keeps the last mode.
WriteResult WriteLightMode(int mode);
WriteResult WriteLightColor(int r, int g, int b);
WriteResult WriteLightSpeed(int value);
WriteResult WriteLightBrightness(int value);

WriteResult WriteKeyFunction(int key, int type, int p1, int p2);
// `record` holds kKeySequenceSize (52) bytes. The entry and the record are
// copied when the call is made, as by every writer that takes a pointer.
WriteResult WriteKeySequence(int key, const KeyEntry *entry, const unsigned char *record);
// `record` holds kMacroRecordSize (592) bytes.
WriteResult WriteKeyMacro(int key, const KeyEntry *entry, const unsigned char *record);

// The online test alone: true when present; false raises the offline notice
// (kind 0) unless a page is filling itself.
bool CheckDeviceOnline();

// Sends the image as it is.
WriteResult WriteFlashDataMap();

// Switches the open mouse to profile `index`: Done asks for the new profile's
// whole read (writes are held until it is stored). Otherwise
// `showMouseProfile` puts the page back to the mouse's profile, then the
// notice of the cause is shown.
WriteResult SwitchProfile(int index, const std::function<void()> &showMouseProfile);

// The image once more, then the reset to the factory settings; otherwise the
// notice of the cause (the mouse announces a reset it took with command 9).
// The image goes only when it is the one the mouse gave for the profile it
// now has (ImageIsDevicesOwn); while that profile is still being read
// nothing goes before the reset, so a refused or cut-off reset leaves every
// profile as it was. Changes held for that read are dropped when the reset
// is taken: they would land on the factory settings it brings.
WriteResult WriteFactoryReset();

// Whether `device` is reached through a receiver, which alone has the
// long-range and LED options; a mouse on its cable has none.
bool HasReceiver(const DeviceAllInfo &device);

// The receiver's options on the current device's receiver: long range, and
// the LED mode (byte 0 of the whole record). The state's receiver record
// changes only when the receiver took the option; otherwise the boxes show
// the receiver's values again and the notice of the cause follows (a
// receiver's refusal names the receiver). On a cable path nothing is sent:
// Refused, the boxes show the state again, without a notice.
WriteResult WriteLongRange(bool on);
WriteResult WriteReceiverLed(int mode);
// The same on the receiver of `path`, without the mouse's online test (the
// options a reset of the mouse brings; the caller makes sure the path is a
// receiver's).
WriteResult SetLongRangeOf(const char *path, bool on, WriteNotice notice);
WriteResult SetReceiverLedOf(const char *path, int mode, WriteNotice notice);
// A receiver option that failed quietly, told now: the boxes show the
// receiver again and the notice of the cause follows. Nothing for Done.
void TellReceiverFailure(WriteResult result, WriteNotice notice);

// Called by the data callback with the connection `serial`'s whole dump: on
// the GUI thread the dump goes back to the mouse once, with the held changes
// of that connection applied, and the device state takes it as the mouse's
// own image (a refused change leaves the plain dump, and the user is told).
void AdoptDump(uint64_t serial, const FlashDataMap &dump);
// The image as the state holds it goes back to the mouse, without a word
// (after a report the mouse expects its image back); nothing while the image
// is not the open connection's own. GUI thread.
void SendImageBack(uint64_t serial);
// The whole read of the open connection ended without a dump.
void EndOfWholeRead();
// Drops the held changes without a word (the device page was left).
void ForgetHeldChanges();
// How many changes wait for a dump.
int HeldChangeCount();
