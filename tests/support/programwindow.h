#pragma once
// Driving the program's main window as a user does: opening a device from the
// device list, waiting until the program is settled, turning the mouse wheel;
// and the steps of the suites that keep one main window for all their cases,
// each case starting on the device list of a fresh default world.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QEvent>
#include <QWidget>
#include <functional>

class Dialog;
class DialogMain;
class QAbstractButton;
class QCheckBox;

namespace TestSupport {

// No dialog open or waiting to open, and no worker pass running.
bool Settled();

// From the device page back to the device list with its up arrow, once the
// program has settled; true, doing nothing, while the list is shown.
bool BackToList(DialogMain *window);

// Clicks the device list's tile of the device with `pid`, online or not;
// true when it is listed and the device page shows.
bool ClickTile(DialogMain *window, const QString &pid);

// The button named `name` on the device page.
QAbstractButton *PageButton(DialogMain *window, const char *name);

// Clicks the device list's tile of the device with `pid` once it is online,
// and waits until the device page has been filled from it.
bool OpenTile(DialogMain *window, const QString &pid);

// Turns the wheel `notches` notches (positive: away from the user, up; or,
// turned sideways as a tilt wheel or a touchpad does, to the left) with the
// pointer at `pos` of `widget`, as the window system delivers it: to the
// window, which hands it to the widget under the pointer and, while none
// takes it, on to its parents.
void TurnWheel(QWidget *widget, const QPoint &pos, int notches, Qt::Orientation orientation = Qt::Vertical);

// A press or a release (`type`) of the left button at `at` of `widget`,
// delivered to its window as the window system delivers it.
void LeftButtonAt(QEvent::Type type, QWidget *widget, const QPoint &at);

// The base of the suites that keep one main window for all their cases, as
// the program keeps one: each case starts on the device list of a fresh
// default world, with fresh per-user files and the library idle, and ends
// back on the list once the program has settled. QtTest calls these slots by
// name, on the suite as on its base; a suite that needs more around them
// declares a slot of the same name that calls the base's.
class MainWindowSuite : public QObject
{
    Q_OBJECT
protected slots:
    // Builds and shows the window; it is ready once its device page is built.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    DialogMain *m_window = nullptr;
};

// What a row of a suite's table sees of the main window: its device page and
// the children on it that the row clicks and looks at, by object name. A
// child the page does not have ends the run: a row names only what is there.
struct DevicePageView {
    DialogMain *window = nullptr;

    Dialog *Page() const;
    template <typename T = QAbstractButton>
    T *Child(const char *name) const
    {
        T *child = PageWidget()->findChild<T *>(QLatin1String(name));
        if (!child)
            qFatal("no %s", name);
        return child;
    }
    void Click(const char *name) const;
    // A box of the settings page (the macro editor has boxes of the same names).
    QCheckBox *SettingsBox(const char *name) const;

private:
    QWidget *PageWidget() const;
};

// Answers the program's dialogs as a person does, looking at the active modal
// dialog every 10 ms (also from inside the nested event loops of modal
// dialogs): the reset question with OK, a file dialog with `filePath`, every
// other notice with its button; the wait popup closes itself, and while it is
// up `duringWait` runs once. Each appearance of a dialog is noted once: an
// offline notice by its kind, with its text, the others by class.
class ProgramUser : public QObject
{
public:
    ProgramUser();

    QList<int> kinds;
    QStringList texts;   // of the offline notices, in order
    QStringList others;  // the other dialogs, once each
    QString filePath;
    std::function<void()> duringWait;

protected:
    // A dialog has just appeared (and been noted).
    virtual void Appeared(QWidget *) {}
    // Called at every look at an open offline notice, before it is answered:
    // true leaves it open for now.
    virtual bool HoldOffline(QWidget *) { return false; }

private:
    void Look();

    QTimer m_timer;
    QPointer<QWidget> m_current;
};

}  // namespace TestSupport
