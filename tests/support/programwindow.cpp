/*
 * Drives the program's main window. The device list is page 0 and the device page is page 1, and
 * device tiles are found by the object names "btn<index>". Mouse and wheel input goes through the
 * top-level QWindow, so Qt routes it the way it routes input from the window system.
 * MainWindowSuite owns one DialogMain for the whole suite and resets the simulated world before
 * each case. DevicePageView looks up children by name, and ProgramUser polls for the active modal
 * every 10 ms to answer it.
 */
#include "programwindow.h"

#include "connection.h"
#include "dialog.h"
#include "dialogchange.h"
#include "dialogmain.h"
#include "devicelist.h"
#include "devicestate.h"
#include "formsetting.h"
#include "globals.h"
#include "hidusb_control.h"
#include "mytoolbuttonenter.h"
#include "noticedialog.h"
#include "testsupport.h"
#include "worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <utility>

namespace TestSupport {

bool Settled()
{
    // The leading :: calls the program's global Settled; without it, this function would call
    // itself.
    return ::Settled();
}

bool BackToList(DialogMain *window)
{
    // Any page other than 1 counts as already on the list.
    if (window->CurrentPage() != 1)
        return true;
    if (!QTest::qWaitFor([] { return Settled(); }, kHangGuardMs))
        return false;
    QTest::mouseClick(PageButton(window, "UpArrow"), Qt::LeftButton);
    return QTest::qWaitFor([window] { return window->CurrentPage() == 0 && Settled(); }, kHangGuardMs);
}

namespace {

// Clicks tile `index` of the device list; true when the device page shows.
bool ClickTileAt(DialogMain *window, int index)
{
    auto *tile = window->SelectionPage()->findChild<mytoolButtonEnter *>(QString("btn%1").arg(index));
    // A negative index means the pid has no tile; this returns false without clicking.
    if (index < 0 || !tile)
        return false;
    QTest::mouseClick(tile, Qt::LeftButton);
    // Checked straight after the click, without waiting for the event loop.
    return window->CurrentPage() == 1;
}

}  // namespace

bool ClickTile(DialogMain *window, const QString &pid)
{
    return ClickTileAt(window, PageIndexOfPid(pid));
}

QAbstractButton *PageButton(DialogMain *window, const char *name)
{
    return window->DevicePage()->findChild<QAbstractButton *>(QLatin1String(name));
}

bool OpenTile(DialogMain *window, const QString &pid)
{
    int index = -1;
    // Every poll rescans the list and keeps the index of the last online tile with that pid; index
    // is not reset, so a match found on an earlier poll carries over.
    const bool listed = QTest::qWaitFor([&] {
        for (int i = 0; i < g_PageDevices.size(); ++i)
            index = g_PageDevices[i].Pid == pid && g_PageDevices[i].Online ? i : index;
        return index >= 0 && Settled();
    }, kHangGuardMs);
    // Each wait runs only if the step before it succeeded.
    return listed && ClickTileAt(window, index)
           && QTest::qWaitFor([] { return ImageIsDevicesOwn() && Settled(); }, kHangGuardMs)
           && HidSim::WaitUntilIdle();
}

void LeftButtonAt(QEvent::Type type, QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    // Coordinates are mapped to the top-level window because the event goes to its QWindow, not to
    // the widget.
    const QPoint inWindow = widget->mapTo(top, at);
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    else
        QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
}

void TurnWheel(QWidget *widget, const QPoint &pos, int notches, Qt::Orientation orientation)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint global = widget->mapToGlobal(pos);
    const QPointF local = window->mapFromGlobal(global);
    // Each notch is one DefaultDeltasPerStep with the sign of notches; -3 sends three events of
    // minus one step each, and 0 sends nothing.
    const int step = notches > 0 ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep;
    for (int i = 0; i < qAbs(notches); ++i) {
        const QPoint delta = orientation == Qt::Vertical ? QPoint(0, step) : QPoint(step, 0);
        QWheelEvent event(local, global, QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Only events from the window system travel on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Notifies the QWindow, so QApplication finds the widget under the pointer itself.
        qApp->notify(window, &event);
    }
}

void MainWindowSuite::initTestCase()
{
    // The suite owns this window for every case; cleanupTestCase deletes it.
    m_window = new DialogMain;
    m_window->show();
    QVERIFY(QTest::qWaitFor([this] { return m_window->DevicePageBuilt(); }, kHangGuardMs));
}

void MainWindowSuite::cleanupTestCase()
{
    delete m_window;
    m_window = nullptr;
}

void MainWindowSuite::init()
{
    // Every case starts with fresh per-user folders and the default world, and QVERIFY fails the
    // case if the list or the library does not settle.
    IsolateUserFolders();
    HidSim::SetWorld(HidSim::DefaultWorld());
    QVERIFY(QTest::qWaitFor(DefaultWorldListed, kHangGuardMs));
    QVERIFY(HidSim::WaitUntilIdle());
}

void MainWindowSuite::cleanup()
{
    QVERIFY(BackToList(m_window));
}

Dialog *DevicePageView::Page() const
{
    return window->DevicePage();
}

QWidget *DevicePageView::PageWidget() const
{
    return Page();
}

void DevicePageView::Click(const char *name) const
{
    QTest::mouseClick(Child(name), Qt::LeftButton);
}

QCheckBox *DevicePageView::SettingsBox(const char *name) const
{
    // Searching inside the FormSetting first avoids the macro editor's boxes with the same names.
    auto *box = Page()->findChild<FormSetting *>()->findChild<QCheckBox *>(QLatin1String(name));
    if (!box)
        qFatal("no %s", name);
    return box;
}

ProgramUser::ProgramUser()
{
    connect(&m_timer, &QTimer::timeout, this, &ProgramUser::Look);
    // A running timer also fires inside the nested event loop of an open modal dialog.
    m_timer.start(10);
}

void ProgramUser::Look()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    const QString name = QString::fromLatin1(modal->metaObject()->className());
    const bool offline = name == QLatin1String("MouseOffLine");
    // Notes a dialog only when it differs from the last one looked at; m_current is a QPointer, so
    // it becomes null when that dialog is destroyed.
    if (modal != m_current) {
        m_current = modal;
        if (offline) {
            kinds << g_OfflineNoticeKind;
            auto *label = modal->findChild<QLabel *>(QStringLiteral("label"));
            texts << (label ? label->text() : QString());
        } else {
            others << name;
        }
        Appeared(modal);
    }
    if (name == QLatin1String("UpDataParam")) {
        if (duringWait)
            std::exchange(duringWait, nullptr)();
    } else if (name == QLatin1String("ContainReset")) {
        AnswerModal(modal, QStringLiteral("OK"));
    } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(filePath);
        static_cast<QDialog *>(files)->accept();
    } else if (!offline || !HoldOffline(modal)) {
        AnswerModal(modal, QStringLiteral("NewHong"));
    }
}

}  // namespace TestSupport
