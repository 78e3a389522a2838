/*
 * Drives real panel widgets the way a user's mouse does, using hand-built mouse events and Qt Test
 * clicks. It opens a combo box popup and clicks one item in it, and it drags a slider handle whose
 * rectangle comes from the widget's own style. WatchModals and StopWatching share one file-scoped
 * ModalWatcher, so a test calls WatchModals before the action and StopWatching after it. The file
 * also lists missing style-sheet pictures and hosts a panel on a dark page for screenshots.
 */
#include "panelfixture.h"

#include "mousenotices.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <cstring>
#include <memory>

namespace PanelFixture {

namespace {

// The single watcher for WatchModals and StopWatching; calling WatchModals again destroys the
// previous watcher, together with what it had seen.
std::unique_ptr<TestSupport::ModalWatcher> s_watcher;

}  // namespace

void ChooseItem(QComboBox *box, int index)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *view = box->view();
    // The popup opens through the event loop, so this waits for it; a popup that never shows ends
    // the whole run rather than only the case.
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, TestSupport::kHangGuardMs))
        qFatal("the popup of %s did not open", qPrintable(box->objectName()));
    QWidget *viewport = view->viewport();
    const QModelIndex item = view->model()->index(index, box->modelColumn());
    // Scrolls first so that visualRect, given in viewport coordinates, lands on a visible spot in
    // a long list.
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    // A real pointer travels from the box onto the item before it clicks; the
    // popup takes no click until the pointer has left the spot that opened it.
    const QPoint opened = box->mapToGlobal(box->rect().center());
    // Picks the viewport corner farthest, by Manhattan distance in global coordinates, from the
    // spot that opened the popup; with the box centre at (100,100) and corners at (100,110),
    // (200,110), (100,300) and (200,300), the bottom-right corner wins at 300.
    QPoint away = viewport->rect().topLeft();
    for (const QPoint &corner : {viewport->rect().topRight(), viewport->rect().bottomLeft(),
                                 viewport->rect().bottomRight()}) {
        if ((viewport->mapToGlobal(corner) - opened).manhattanLength()
            > (viewport->mapToGlobal(away) - opened).manhattanLength())
            away = corner;
    }
    // Moves to the far corner first, then onto the item, so the last move before the click is over
    // the item.
    for (const QPoint &point : {away, at}) {
        QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    // Waits for the popup to close; a popup that stays open is fatal.
    if (!QTest::qWaitFor([view] { return !view->isVisible(); }, TestSupport::kHangGuardMs))
        qFatal("the popup of %s did not close on a click", qPrintable(box->objectName()));
}

namespace {

// Fills a style option from the slider's current state so that the style reports the handle
// rectangle where it paints the handle.
QRect HandleRect(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    // The theme's rules are written for the horizontal state.
    if (slider->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.upsideDown = slider->invertedAppearance();
    option.pageStep = slider->pageStep();
    option.singleStep = slider->singleStep();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

void SendMouse(QWidget *to, QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

}  // namespace

void DragSlider(QSlider *slider, int value, const std::function<void()> &beforeRelease)
{
    const QRect handle = HandleRect(slider);
    const QPoint grab = handle.center();
    SendMouse(slider, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // The handle centre can travel across the width minus the handle; with width 200, handle 20,
    // range 0..100 and value 25, span is 180 and targetX is 10 + 45 = 55.
    const int span = slider->width() - handle.width();
    const int range = slider->maximum() - slider->minimum();
    // An empty range (minimum equals maximum) puts the target at the start of the track.
    const int targetX = handle.width() / 2 + (range > 0 ? span * (value - slider->minimum()) / range : 0);
    const int steps = 8;
    // Eight moves cover the distance in equal integer fractions, and the eighth lands exactly on
    // targetX; each move reports the left button as held.
    for (int i = 1; i <= steps; ++i) {
        const QPoint at(grab.x() + (targetX - grab.x()) * i / steps, grab.y());
        SendMouse(slider, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    if (beforeRelease)
        beforeRelease();
    SendMouse(slider, QEvent::MouseButtonRelease, QPoint(targetX, grab.y()), Qt::LeftButton, Qt::NoButton);
}

void WatchModals()
{
    // Uses no per-class answers and leaves no class alone, so every dialog is answered through its
    // "NewHong" child.
    s_watcher = std::make_unique<TestSupport::ModalWatcher>(QHash<QString, QString>(), QStringList(),
                                                            QStringLiteral("NewHong"));
}

QList<SeenModal> StopWatching()
{
    // A notice that runs modal inside the action has been seen and answered
    // by now; one told for after the action opens from the event loop, and
    // the watcher answers it there.
    if (!QTest::qWaitFor([] { return !MouseNotices::Pending() && !QApplication::activeModalWidget(); },
                         TestSupport::kHangGuardMs))
        qFatal("a notice still waits to open or stands open");
    // Copies the list before reset destroys the watcher; when WatchModals was never called, the
    // result is empty.
    const QList<SeenModal> seen = s_watcher ? s_watcher->seen : QList<SeenModal>();
    s_watcher.reset();
    return seen;
}

QStringList MissingPictures(const QWidget *root)
{
    QStringList missing;
    for (const QString &file : TestSupport::PicturesNamed(root)) {
        // Each missing file is listed once, in the order it is first named.
        if (!QFile::exists(file) && !missing.contains(file))
            missing << file;
    }
    return missing;
}

Page::Page(QWidget *panel)
{
    // The object name is what the style sheet's selector matches; a plain QWidget paints a
    // style-sheet background only with WA_StyledBackground set.
    setObjectName("ShotPage");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("#ShotPage{background-color: rgb(24, 25, 29);}");
    // The page takes ownership of the panel and adds a 16-pixel margin on every side, hence the
    // extra 32 in each dimension.
    panel->setParent(this);
    panel->move(16, 16);
    resize(panel->width() + 32, panel->height() + 32);
    panel->show();
    show();
    // A page that is not exposed only warns, so the test can still go on.
    if (!QTest::qWaitForWindowExposed(this, TestSupport::kHangGuardMs))
        qWarning("the panel page was not exposed");
}

bool Shoot(QWidget *widget, const QString &name)
{
    const QPixmap shot = widget->grab();
    // A grab whose size differs from the widget's counts as a failure, just like an empty one.
    return !shot.isNull() && shot.size() == widget->size() && TestSupport::SaveShot(shot.toImage(), name + ".png");
}

}  // namespace PanelFixture
