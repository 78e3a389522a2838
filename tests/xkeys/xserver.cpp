/*
 * Runs a headless X server (Xvfb) with openbox for keyboard tests and drives input into it through
 * XTest. XServer::Start launches Xvfb, reads the display number it reports over a pipe, then
 * starts openbox and waits until openbox's start-up command sets a root window property; the
 * destructor ends both children. XKeyboard opens its own connection to that display, fakes key,
 * pointer and button events, and sets layout, repeat and Num Lock. It can also focus or grab the
 * keyboard on a small window of its own and check which presses reach it. The free functions at
 * the end wrap detectable auto-repeat and a server round trip for a given Display.
 */
#include "xserver.h"

#include <QProcess>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sends SIGTERM and then reaps the child so no zombie is left; a pid of zero or below (never
// started, or fork failed) is skipped.
void EndChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    // waitpid is retried only when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts a program that goes with the test, also when the test dies; with
// `display`, on that X display.
pid_t StartChild(const char *const argv[], const char *display = nullptr)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent gets the child's pid, or -1 when fork fails, which callers check.
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl ran, the death signal will never come, so the child quits at
    // once.
    if (getppid() != parent)
        _exit(1);
    if (display)
        setenv("DISPLAY", display, 1);
    execvp(argv[0], const_cast<char *const *>(argv));
    // This is reached only when exec fails.
    _exit(127);
}

// The root window property that the window manager's start-up command sets
// once it manages new windows.
constexpr char kReadyProperty[] = "_VOGM_WM_READY";

// Whether the root window has the property.
bool RootHas(Display *display, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char *data = nullptr;
    // Only the returned type matters: it stays None when the property is absent, so one item is
    // enough to ask for.
    XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, AnyPropertyType, &type, &format,
                       &items, &left, &data);
    if (data)
        XFree(data);
    return type != None;
}

}  // namespace

XServer::~XServer()
{
    // The window manager is ended before the server it is connected to.
    EndChild(m_windowManager);
    EndChild(m_pid);
}

bool XServer::Start(QString *error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    // With -displayfd, Xvfb writes its display number to this descriptor.
    const std::string fd = std::to_string(fds[1]);
    const char *const argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                                "tcp", "-noreset", nullptr};
    m_pid = StartChild(argv);
    if (m_pid < 0) {
        *error = QStringLiteral("no fork");
        return false;
    }
    // The parent's copy of the write end must be closed, or read below would never see end of file
    // if Xvfb exits without writing.
    close(fds[1]);
    // The server writes its display number and a newline once it takes clients.
    std::string number;
    char c = 0;
    ssize_t got = 0;
    // For example, "99\n" gives number "99" and display ":99"; end of file or a read error stops
    // early and leaves what was read so far.
    while ((got = read(fds[0], &c, 1)) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        *error = QStringLiteral("Xvfb did not start (is it installed? scripts/setup-deps installs it)");
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromStdString(number);
    return StartWindowManager(error);
}

bool XServer::StartWindowManager(QString *error)
{
    Display *display = XOpenDisplay(m_display.toLatin1().constData());
    if (!display) {
        *error = QStringLiteral("cannot open %1").arg(m_display);
        return false;
    }
    const Atom ready = XInternAtom(display, kReadyProperty, False);
    // Property notices are selected and synced before openbox starts, so a property set early
    // still wakes the wait loop.
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);
    const std::string name = m_display.toStdString();
    // openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK)
    // long before it takes map requests: a window mapped in between is never
    // managed, so never shown. Its start-up command runs once it has taken
    // the windows there are and listens for new ones.
    const std::string startup = std::string("xprop -root -f ") + kReadyProperty + " 8s -set " + kReadyProperty + " 1";
    const char *const argv[] = {"openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
    m_windowManager = StartChild(argv, name.c_str());
    // Waits for the root window's property notices, not for a stretch of time;
    // the bound only stops a hang.
    bool managed = RootHas(display, ready);
    const int fd = ConnectionNumber(display);
    // The loop runs at most 300 rounds of up to 100 ms each, so the wait is bounded to roughly 30
    // seconds.
    for (int waits = 0; !managed && waits < 300; ++waits) {
        while (!managed && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Each event only prompts a fresh look at the property; the event itself is not
            // decoded.
            managed = RootHas(display, ready);
        }
        if (managed)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval bound{0, 100000};
        // select returns as soon as the connection has data, or after 100 ms.
        select(fd + 1, &readable, nullptr, nullptr, &bound);
    }
    // The connection is closed on both outcomes; openbox keeps running as a child.
    XCloseDisplay(display);
    if (!managed)
        *error = QStringLiteral("openbox did not start or did not run xprop (scripts/setup-deps installs both)");
    return managed;
}

XKeyboard::~XKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool XKeyboard::Open(const QString &display)
{
    m_name = display;
    // If the display opens but lacks XTest, m_display stays set, and the destructor closes it.
    m_display = XOpenDisplay(display.toLatin1().constData());
    int event = 0, error = 0, major = 0, minor = 0;
    return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

bool XKeyboard::SetLayout(const QString &layout)
{
    // setxkbmap runs as a separate process against the same display name; success means exit code
    // 0.
    return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-display"), m_name, layout}) == 0;
}

void XKeyboard::Key(unsigned keycode, bool down, unsigned long delayMs)
{
    // delayMs is passed to XTest as the delay before the server handles the event.
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, delayMs);
}

void XKeyboard::Tap(unsigned keycode)
{
    Key(keycode, true);
    Key(keycode, false);
    Flush();
}

void XKeyboard::SetRepeatRate(unsigned delayMs, unsigned intervalMs)
{
    XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(m_display, False);
}

void XKeyboard::SetRepeat(bool on)
{
    if (on)
        XAutoRepeatOn(m_display);
    else
        XAutoRepeatOff(m_display);
    XSync(m_display, False);
}

void XKeyboard::MovePointer(int x, int y)
{
    // Screen -1 moves the pointer on the screen it is currently on.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

void XKeyboard::Button(unsigned button, bool down)
{
    XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

bool XKeyboard::Place(unsigned long window, int *x, int *y)
{
    Window child = None;
    return XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, x, y, &child);
}

bool XKeyboard::Viewable(unsigned long window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

void XKeyboard::SetNumLock(bool on)
{
    // If Num Lock is bound to no modifier, the mask is 0 and the lock call changes nothing.
    const unsigned mask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
    XkbLockModifiers(m_display, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(m_display, False);
}

namespace {

Bool IsMapNotify(Display *, XEvent *event, XPointer window)
{
    // This is the predicate for XIfEvent; the window id arrives through a pointer to it.
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window *>(window);
}

}  // namespace

void XKeyboard::FocusOtherWindow()
{
    // The window is created once and reused; a zero m_other means it does not exist yet.
    if (!m_other) {
        Window root = DefaultRootWindow(m_display);
        m_other = XCreateSimpleWindow(m_display, root, 0, 0, 40, 40, 0, 0, 0);
        XSelectInput(m_display, m_other, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
        XMapWindow(m_display, m_other);
        XEvent event;
        // This blocks until the window is mapped, because XSetInputFocus fails on a window that is
        // not viewable. Other events stay queued.
        XIfEvent(m_display, &event, IsMapNotify, reinterpret_cast<XPointer>(&m_other));
    }
    XSetInputFocus(m_display, m_other, RevertToNone, CurrentTime);
    XSync(m_display, False);
}

bool XKeyboard::GrabKeys(bool grab)
{
    if (!grab) {
        XUngrabKeyboard(m_display, CurrentTime);
        XSync(m_display, False);
        return true;
    }
    FocusOtherWindow();
    const bool taken =
        XGrabKeyboard(m_display, m_other, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    // Discarding the queue means later waits see only presses made after the grab.
    XSync(m_display, True);  // what the window got before is not waited for
    return taken;
}

bool XKeyboard::WaitForPressAtOther(unsigned keycode, int boundMs)
{
    const int fd = ConnectionNumber(m_display);
    // The wait goes in 100 ms steps: boundMs 250 runs rounds at 0, 100 and 200, up to about 300
    // ms. Non-matching events are consumed and dropped.
    for (int waited = 0; waited <= boundMs; waited += 100) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == KeyPress && event.xkey.window == m_other && event.xkey.keycode == keycode)
                return true;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval bound{0, 100000};
        select(fd + 1, &readable, nullptr, nullptr, &bound);
    }
    return false;
}

void XKeyboard::Flush()
{
    XSync(m_display, False);
}

void XKeyboard::FocusWindow(unsigned long window)
{
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

unsigned long XKeyboard::FocusedWindow()
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    return focus;
}

bool DetectableAutoRepeatOn(Display *display)
{
    Bool supported = False;
    // This is true only when the call succeeds and detectable auto-repeat is currently on.
    return XkbGetDetectableAutoRepeat(display, &supported) && supported;
}

void SyncWithServer(Display *display)
{
    XSync(display, False);
}

void SetDetectableAutoRepeat(Display *display, bool on)
{
    Bool supported = False;
    // The supported flag that the server reports is not checked.
    XkbSetDetectableAutoRepeat(display, on ? True : False, &supported);
    XSync(display, False);
}
