#pragma once
// An X server of the test's own (Xvfb, on a free display it picks itself),
// with openbox managing its windows, and a keyboard and mouse that press keys
// by X keycode and buttons through the XTEST extension, as physical ones
// would, under the layout set with setxkbmap.

#include <QByteArray>
#include <QString>
#include <sys/types.h>

typedef struct _XDisplay Display;

class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb and waits until it names its display, then openbox and
    // waits until it manages the screen; false (with the reason in `error`)
    // when either cannot be started.
    bool Start(QString *error);
    // ":N"
    QString DisplayName() const { return m_display; }

private:
    bool StartWindowManager(QString *error);

    pid_t m_pid = -1;
    pid_t m_windowManager = -1;
    QString m_display;
};

class XKeyboard
{
public:
    XKeyboard() = default;
    ~XKeyboard();
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    bool Open(const QString &display);
    // Runs setxkbmap with the layout; true when it succeeded.
    bool SetLayout(const QString &layout);
    // Presses or releases a key; `delayMs` makes the server wait that long
    // before it takes the event, so events are that far apart in server time.
    void Key(unsigned keycode, bool down, unsigned long delayMs = 0);
    void Tap(unsigned keycode);
    void SetNumLock(bool on);
    // The server's auto-repeat of held keys: the first repeat after
    // `delayMs`, then one every `intervalMs`.
    void SetRepeatRate(unsigned delayMs, unsigned intervalMs);
    // Whether a held key repeats at all.
    void SetRepeat(bool on);
    // Moves the pointer to a point of the screen; presses or releases a button.
    void MovePointer(int x, int y);
    void Button(unsigned button, bool down);
    // Where the server has the top-left pixel of a window (root coordinates),
    // and whether it is viewable (mapped, and its window manager's frame too).
    bool Place(unsigned long window, int *x, int *y);
    bool Viewable(unsigned long window);
    // Gives the keyboard focus to a window of the keyboard's own: keys go to
    // no window of the program.
    void FocusOtherWindow();
    // The keyboard's own window takes every key, wherever the focus is, as a
    // window manager's grab does (true: taken); false: the keys follow the
    // focus again.
    bool GrabKeys(bool grab);
    // Waits until the keyboard's own window got the press of `keycode`: the
    // server delivers a faked key when it next takes its input, which may be
    // after requests sent later. False after `boundMs` (a hang guard only).
    bool WaitForPressAtOther(unsigned keycode, int boundMs);
    // Gives the keyboard focus back to a window of the program (by X window id).
    void FocusWindow(unsigned long window);
    // The window that has the keyboard focus on the server now.
    unsigned long FocusedWindow();
    void Flush();

private:
    Display *m_display = nullptr;
    QString m_name;
    unsigned long m_other = 0;
};

// Whether the server sends a held key's repeats to the client of `display` as
// presses alone (detectable auto-repeat).
bool DetectableAutoRepeatOn(Display *display);

// Waits until the server has handled every request of the client of `display`.
void SyncWithServer(Display *display);

// Asks the server to send the client of `display` a held key's repeats as
// presses alone (on) or as release and press pairs (off).
void SetDetectableAutoRepeat(Display *display, bool on);
