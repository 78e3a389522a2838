#include "windowplace.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <QX11Info>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// Tells the window where the server has it, as a window manager's synthetic
// configure notice does: Qt takes such coordinates as they are.
void NotifyPlace(xcb_connection_t *connection, xcb_window_t window)
{
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return;
    const ReplyPtr<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr));
    if (!place)
        return;
    xcb_configure_notify_event_t notice{};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = window;
    notice.window = window;
    notice.above_sibling = XCB_NONE;
    notice.x = place->dst_x;
    notice.y = place->dst_y;
    notice.width = geometry->width;
    notice.height = geometry->height;
    notice.border_width = geometry->border_width;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&notice));
    xcb_flush(connection);
}

bool IsTopLevelWindow(xcb_window_t id)
{
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->handle() && window->winId() == id)
            return true;
    }
    return false;
}

// When a modal window hides, Qt looks for the window under the pointer to
// send it an enter event, walking down from the root window with
// TranslateCoordinates requests whose errors it does not check. The window
// manager takes the frame of the window just hidden away at the same time:
// when the walk reaches that frame as the server destroys it, the request
// fails with BadWindow, Qt's walk ends without a window (all it does with the
// failure) and the error comes to the event queue, where Qt would print it.
// Only such walks (and Qt's screen grabs, equally unchecked and equally
// harmless) send this request without checking it; every other error is left
// to Qt.
bool WalkFoundAWindowGone(const xcb_generic_error_t *error)
{
    return error->error_code == XCB_WINDOW && error->major_code == XCB_TRANSLATE_COORDINATES;
}

class PlaceFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & ~0x80) {
        case 0:  // an error
            return WalkFoundAWindowGone(reinterpret_cast<const xcb_generic_error_t *>(event));
        case XCB_MAP_NOTIFY:
            mappedNotExposed.insert(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
            break;
        case XCB_UNMAP_NOTIFY:
            mappedNotExposed.remove(reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window);
            break;
        case XCB_EXPOSE: {
            const auto *expose = reinterpret_cast<const xcb_expose_event_t *>(event);
            // remove() first: the notice below must not be asked for twice.
            if (mappedNotExposed.remove(expose->window) && IsTopLevelWindow(expose->window))
                NotifyPlace(QX11Info::connection(), expose->window);
            break;
        }
        default:
            break;
        }
        return false;  // Qt handles every event as usual
    }

private:
    QSet<xcb_window_t> mappedNotExposed;
};

}  // namespace

namespace WindowPlace {

void Follow()
{
    static PlaceFilter *filter = nullptr;
    if (filter || !QCoreApplication::instance() || !QX11Info::isPlatformX11())
        return;
    filter = new PlaceFilter;
    QCoreApplication::instance()->installNativeEventFilter(filter);
}

}  // namespace WindowPlace
