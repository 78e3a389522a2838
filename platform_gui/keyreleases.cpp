#include "keyreleases.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <array>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Enough for the releases between a press and the next delivered event of
// its key.
constexpr std::size_t kKeptReleases = 8;

struct Keycode {
    std::vector<quint32> releasedAt;  // server times, oldest first
    bool lastWasRelease = false;      // the key's last event was a release
};

std::array<Keycode, 256> &Keycodes()
{
    static std::array<Keycode, 256> keycodes;
    return keycodes;
}

void TakeRelease(xcb_keycode_t keycode, xcb_timestamp_t time)
{
    Keycode &key = Keycodes()[keycode];
    key.releasedAt.push_back(time);
    if (key.releasedAt.size() > kKeptReleases)
        key.releasedAt.erase(key.releasedAt.begin());
    key.lastWasRelease = true;
}

void TakePress(xcb_keycode_t keycode, xcb_timestamp_t time)
{
    Keycode &key = Keycodes()[keycode];
    if (key.lastWasRelease && !key.releasedAt.empty() && key.releasedAt.back() == time)
        key.releasedAt.pop_back();  // half of a repeat
    key.lastWasRelease = false;
}

// Installed on every platform: it looks only at xcb's events, and sees them
// in the server's order before Qt turns them into key events.
class ReleaseFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS: {
            const auto *press = static_cast<const xcb_key_press_event_t *>(message);
            TakePress(press->detail, press->time);
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto *release = static_cast<const xcb_key_release_event_t *>(message);
            TakeRelease(release->detail, release->time);
            break;
        }
        default:
            break;
        }
        return false;  // Qt handles every event as usual
    }
};

}  // namespace

namespace KeyReleases {

void Watch()
{
    static ReleaseFilter *filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new ReleaseFilter;
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

bool LetGoBetween(quint32 keycode, ulong from, ulong before)
{
    if (keycode >= Keycodes().size())
        return false;
    // Server times are 32 bits and wrap: distances from `from` order them.
    const auto start = quint32(from);
    const quint32 span = quint32(before) - start;
    for (const quint32 time : Keycodes()[keycode].releasedAt) {
        if (quint32(time - start) < span)
            return true;
    }
    return false;
}

}  // namespace KeyReleases
