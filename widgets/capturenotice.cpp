/*
 * Defers a warning notice over a key-capturing dialog to the event loop, pauses the dialog's key
 * capture while the notice's modal loop runs, and reinstalls it only if the dialog still exists
 * and is shown.
 */
#include "capturenotice.h"

#include "keycapture.h"
#include "noticedialog.h"
#include "notices.h"

#include <QPointer>
#include <QWidget>

namespace CaptureNotice {

void ShowLater(QWidget *dialog, KeyCapture *capture, const QString *text)
{
    // The QPointer turns null if the dialog is destroyed before the queued call runs or while the
    // notice is open.
    QPointer<QWidget> guard(dialog);
    QMetaObject::invokeMethod(
        dialog,
        [guard, capture, text] {
            if (!guard || !capture->IsInstalled())
                return;
            capture->Uninstall();
            UpDateWarning notice;
            notice.SetLabelText(*text);
            PlaceAtOpenerCorner(&notice, guard);
            notice.exec();
            if (guard && guard->isVisible())
                capture->Install();
        },
        Qt::QueuedConnection);
}

}  // namespace CaptureNotice
