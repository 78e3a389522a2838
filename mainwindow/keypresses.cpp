#include "keypresses.h"

#include "keyreleases.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace {

struct KeyState
{
    bool down = false;
    quint64 number = 0;
    // The server time of the release that let the key go, when it came from
    // the window system; a press at that time is the same repeat's second half.
    bool releaseTimed = false;
    ulong releasedAt = 0;
    // The server time of the press that put the key down, when it came from
    // the window system.
    bool downTimed = false;
    ulong downAt = 0;
};

QHash<int, KeyState> &Keys()
{
    static QHash<int, KeyState> keys;
    return keys;
}

// Whether the server let the key go after the press that put it down and
// before this one, in a release Qt did not deliver (keyreleases.h).
bool LetGoUnseen(const KeyState &key, const QKeyEvent *event)
{
    return key.downTimed && event->nativeScanCode() != 0
        && KeyReleases::LetGoBetween(event->nativeScanCode(), key.downAt, event->timestamp());
}

void TakePress(const QKeyEvent *event)
{
    KeyState &key = Keys()[event->key()];
    if (key.down && !LetGoUnseen(key, event))
        return;
    // A key let go unseen was let go before this press's time: this press
    // is no repeat's second half.
    const bool timed = event->nativeScanCode() != 0;
    const bool secondHalf = !key.down && key.releaseTimed && timed && event->timestamp() == key.releasedAt;
    key.down = true;
    key.releaseTimed = false;
    key.downTimed = timed;
    key.downAt = event->timestamp();
    if (!event->isAutoRepeat() && !secondHalf)
        ++key.number;
}

// Another program has the keyboard now: whatever it lets go is never seen
// here, so a key held now is taken as let go, and its next press begins.
void ForgetHeldKeys()
{
    for (KeyState &key : Keys()) {
        key.down = false;
        key.releaseTimed = false;
    }
}

void TakeRelease(const QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    KeyState &key = Keys()[event->key()];
    if (!key.down)
        return;
    key.down = false;
    key.releaseTimed = event->nativeScanCode() != 0;
    key.releasedAt = event->timestamp();
}

class PressFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            TakePress(static_cast<QKeyEvent *>(event));
            break;
        case QEvent::KeyRelease:
            TakeRelease(static_cast<QKeyEvent *>(event));
            break;
        case QEvent::ApplicationDeactivate:
            ForgetHeldKeys();
            break;
        default:
            break;
        }
        return false;
    }
};

}  // namespace

namespace KeyPresses {

void Watch()
{
    // Installed for the application's life, like key capture's filter.
    static QPointer<PressFilter> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (filter || !app)
        return;
    KeyReleases::Watch();
    filter = new PressFilter(app);
    app->installEventFilter(filter);
}

quint64 Number(int key)
{
    return Keys().value(key).number;
}

bool IsDown(int key)
{
    return Keys().value(key).down;
}

}  // namespace KeyPresses
