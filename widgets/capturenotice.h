#pragma once
// A notice about a captured key, over a key-capturing dialog.

#include <QString>

class KeyCapture;
class QWidget;

namespace CaptureNotice {

// Shows a notice with `text` over `dialog` once the key being delivered has
// gone through (the notice runs an event loop of its own). The dialog's
// `capture` rests while the notice is open, so the keys that close it are not
// taken, and resumes if the dialog is still shown. Nothing is shown when the
// dialog is gone or its capture has ended by then. `capture` and `text`
// belong to the dialog.
void ShowLater(QWidget *dialog, KeyCapture *capture, const QString *text);

}  // namespace CaptureNotice
