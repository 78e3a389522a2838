#include "pagebackground.h"

#include "picturecache.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

PageBackground::PageBackground(QWidget *frame, PageScene::Kind kind, const QString &pictureRoot)
    : QObject(frame),
      m_frame(frame),
      m_kind(kind),
      m_brandPath(BrandPath(pictureRoot)),
      m_grainPath(GrainPath(pictureRoot))
{
    // The device page's frame keeps a sheet of its own, as when its picture
    // was a sheet's border image: everything below it is styled (and
    // measured) through the style-sheet style, as the settings pages' own
    // sheets expect. Below the device list's frame every widget has a sheet
    // of its own or draws its picture itself (picturedress.h), so its frame
    // needs none, and a sheet there would only send the whole page through
    // the style-sheet style.
    if (kind == PageScene::Kind::DevicePage)
        m_frame->setStyleSheet(QLatin1Char('#') + m_frame->objectName() + QStringLiteral("{border:none;}"));
    m_frame->installEventFilter(this);
}

namespace {

class SkipPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Paint; }
};

class PaintUnder : public QObject
{
public:
    PaintUnder(QWidget *widget, std::function<void(QPainter &, const QRectF &)> paint)
        : QObject(widget), m_widget(widget), m_paint(std::move(paint))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            QPainter painter(m_widget);
            painter.setClipRegion(static_cast<QPaintEvent *>(event)->region());
            m_paint(painter, QRectF(m_widget->rect()));
        }
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void(QPainter &, const QRectF &)> m_paint;
};

}  // namespace

void PageBackground::PaintBehind(QWidget *widget, std::function<void(QPainter &, const QRectF &)> paint)
{
    new PaintUnder(widget, std::move(paint));
}

void PageBackground::LeaveOutCovered(QWidget *frame)
{
    frame->installEventFilter(new SkipPaint(frame));
}

QString PageBackground::BrandPath(const QString &pictureRoot)
{
    return pictureRoot + QStringLiteral("Dialog/Brand.png");
}

QString PageBackground::GrainPath(const QString &pictureRoot)
{
    return pictureRoot + QStringLiteral("Dialog/Grain.png");
}

// The scene is the whole look of the frame: the frame's own paint (the panel
// edge of the widget style) is left out.
bool PageBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_frame || event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    QPainter painter(m_frame);
    painter.setClipRegion(static_cast<QPaintEvent *>(event)->region());
    PageScene::Paint(painter, m_kind, PictureCache::Get(m_brandPath), PictureCache::Get(m_grainPath));
    return true;
}
