#pragma once
// Shared helpers for the Qt Test suites of widgets, on top of those of
// coretestsupport.h (among them VOGM_TEST_MAIN).

#include "coretestsupport.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

class QImage;
class QWidget;

namespace TestSupport {

// Waits (processing events) until a modal widget is active, then runs
// `action` on it. Returns false when none appeared within timeoutMs.
bool WithModal(const std::function<void(QWidget *)> &action, int timeoutMs = kHangGuardMs);

// Arms a one-shot watcher: when the next modal dialog opens (possibly inside a
// nested exec() started later by the caller), clicks its child named `child`,
// or sends Escape when `child` is empty.
void AnswerNextModal(const QString &child, int timeoutMs = kHangGuardMs);

// Clicks the child named `child` of the active modal widget, or sends Escape
// when `child` is empty. Returns false when there is no modal widget or child.
bool AnswerModal(QWidget *modal, const QString &child);

// What a ModalWatcher saw of one modal dialog.
struct SeenModal {
    QString className;
    QString text;  // the text of its child "label", when it has one
    QPoint pos;
    QSize size;
};

// Watches for modal dialogs, also from inside the nested event loops they
// run. Each appearance of one is recorded once, shown to `inspect`, and then
// answered, unless `inspect` closed it or `answer` is false: the child named
// answers[class name], else `defaultAnswer`, is clicked; an empty name sends
// Escape; a dialog without the named child is closed. Dialogs of the classes
// in `leaveAlone` are neither recorded nor answered.
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(QHash<QString, QString> answers = {}, QStringList leaveAlone = {},
                          QString defaultAnswer = QString());

    // The class names of `seen`, in order.
    QStringList Classes() const;

    QList<SeenModal> seen;
    std::function<void(QWidget *)> inspect;
    bool answer = true;

private:
    void Poll();

    QHash<QString, QString> m_answers;
    QStringList m_leaveAlone;
    QString m_defaultAnswer;
    QList<QPointer<QWidget>> m_handled;  // shown now and handled already
    QTimer m_timer;
};

// The objects of `root`'s tree (itself included) that have a timer running
// now (a slider's click repeat, a blinking cursor, ...), each as its class and
// object name; empty when the tree idles.
QStringList RunningTimers(const QObject *root);

// `window` with `popup` (a menu, a tool tip) drawn over it where the screen
// shows it, on white where the popup reaches beyond the window.
QImage WithPopup(QWidget *window, QWidget *popup);

// The picture files named by url(...) in the style sheets of `widgets` and
// those they are dressed with (picturedress.h), in order, duplicates kept.
QStringList PicturesNamed(const QList<const QWidget *> &widgets);
// The same for `root` and every widget below it.
QStringList PicturesNamed(const QWidget *root);

// Runs `action` once on the first visible modal dialog of class `className`
// that becomes active while this object lives (looked for every 10 ms, also
// from inside the nested event loops of modal dialogs).
class OnModal : public QObject
{
public:
    OnModal(const char *className, std::function<void(QWidget *)> action);
    bool done = false;

private:
    const char *m_className;
    std::function<void(QWidget *)> m_action;
    QTimer m_timer;
};

}  // namespace TestSupport

