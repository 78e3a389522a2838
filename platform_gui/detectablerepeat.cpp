/*
 * Asks the X server, on Qt's own connection, for detectable auto-repeat and logs a refusal.
 */
#include "detectablerepeat.h"

#include <QX11Info>
#include <QtGlobal>
#include <X11/XKBlib.h>

namespace DetectableRepeat {

bool Ask()
{
    if (!QX11Info::isPlatformX11())
        return false;
    Display *display = QX11Info::display();
    Bool supported = False;
    // Both the call's result and the supported flag must be true; either false counts as a
    // refusal.
    if (display && XkbSetDetectableAutoRepeat(display, True, &supported) && supported)
        return true;
    qWarning("Key capture: the X server refused detectable auto-repeat; a key held down may be taken as taps");
    return false;
}

}  // namespace DetectableRepeat
