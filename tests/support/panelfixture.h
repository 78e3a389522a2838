#pragma once
// What the panel suites share: the simulated mouse of mousefixture.h, and
// ways to drive the real widgets.

#include "mousefixture.h"
#include "testsupport.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QSlider;

namespace PanelFixture {

// Opens the popup of `box` with a mouse click and clicks item `index` in it,
// as a user does.
void ChooseItem(QComboBox *box, int index);
// Presses the slider's handle, drags it to the position of `value` with
// plain mouse-move events and releases it there; `beforeRelease` runs while
// the handle is still held.
void DragSlider(QSlider *slider, int value, const std::function<void()> &beforeRelease = {});

using TestSupport::SeenModal;
// Watches for modal dialogs until StopWatching and closes each with its
// "NewHong" button, recording it. Call StopWatching once the action that
// would raise a notice has returned: it first waits until no notice waits to
// open (one told after its handler, MouseNotices) and none stands open.
void WatchModals();
QList<SeenModal> StopWatching();

// Every picture file named by a url(...) in the style sheets of `root` and
// its descendants that does not exist.
QStringList MissingPictures(const QWidget *root);

// Renders `widget` into <name>.png (TestSupport::SaveShot); false when the
// grab came out empty or saving failed.
bool Shoot(QWidget *widget, const QString &name);

// A dark page that hosts one panel (taking it over) the way the real pages
// do, shown so that clicks reach the panel's widgets.
class Page : public QWidget
{
public:
    explicit Page(QWidget *panel);
    bool Shoot(const QString &name) { return PanelFixture::Shoot(this, name); }
};

}  // namespace PanelFixture
