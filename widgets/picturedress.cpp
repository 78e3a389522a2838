/*
 * Draws a picture on a widget in place of its own painting, by attaching a Dresser child that
 * filters the widget's events. The Dresser swallows every Paint event and draws the picture for
 * the current state (pressed, hover or normal). It asks for a repaint on Enter and Leave only when
 * there is a hover picture. Dress finds an existing Dresser by its object name among direct
 * children and updates it, so dressing twice never stacks filters. The query functions read its
 * States, and pictures come from PictureCache, so each file is decoded once.
 */
#include "picturedress.h"

#include "picturecache.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace PictureDress {

namespace {

class Dresser : public QObject
{
public:
    Dresser(QWidget *widget, const States &pictures, Fit fit)
        : QObject(widget), m_widget(widget), m_pictures(pictures), m_fit(fit)
    {
        // DresserOf looks for this exact name; the two must change together, or Dress would attach
        // a second filter.
        setObjectName(QStringLiteral("vogm-picture-dress"));
        widget->installEventFilter(this);
    }

    void Set(const States &pictures, Fit fit)
    {
        m_pictures = pictures;
        m_fit = fit;
        m_widget->update();
    }

    void SetNormal(const QString &normal)
    {
        if (m_pictures.normal == normal)
            return;
        m_pictures.normal = normal;
        m_widget->update();
    }

    const States &Pictures() const { return m_pictures; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            Paint();
            // Returning true keeps the widget's own paint from running, so frame, panel and text
            // never show.
            return true;
        case QEvent::Enter:
        case QEvent::Leave:
            // Without a hover picture the look cannot change with the pointer, so no repaint is
            // asked for.
            if (!m_pictures.hover.isEmpty())
                m_widget->update();
            return false;
        default:
            return false;
        }
    }

private:
    // Pressed wins over hover, and an empty state falls through to the next one. Only a button can
    // be down; a label shows hover or normal.
    const QString &PictureForState() const
    {
        const auto *button = qobject_cast<const QAbstractButton *>(m_widget);
        if (button && button->isDown() && !m_pictures.pressed.isEmpty())
            return m_pictures.pressed;
        if (m_widget->underMouse() && !m_pictures.hover.isEmpty())
            return m_pictures.hover;
        return m_pictures.normal;
    }

    void Paint() const
    {
        const QPixmap picture = PictureCache::Get(PictureForState());
        if (picture.isNull())
            return;  // a missing picture leaves the widget blank
        QPainter painter(m_widget);
        const QRect area = m_widget->rect();
        switch (m_fit) {
        case Fit::Centre:
            // Example: a 20x20 picture in a 100x40 widget is drawn at (40,10).
            painter.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, picture.size(), area), picture);
            break;
        case Fit::TopLeft:
            painter.drawPixmap(area.topLeft(), picture);
            break;
        case Fit::Stretch:
            // Smoothing is turned on only when the picture is scaled; at equal sizes it is drawn
            // pixel for pixel.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.size() != area.size());
            painter.drawPixmap(area, picture);
            break;
        }
    }

    QWidget *m_widget;
    States m_pictures;
    Fit m_fit;
};

Dresser *DresserOf(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Direct children only, so a dressed child widget's Dresser is never taken for this widget's.
    return widget->findChild<Dresser *>(QStringLiteral("vogm-picture-dress"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void Dress(QWidget *widget, const States &pictures, Fit fit)
{
    if (!widget)
        return;
    if (Dresser *dresser = DresserOf(widget))
        dresser->Set(pictures, fit);
    else
        new Dresser(widget, pictures, fit);
}

void SetPicture(QWidget *widget, const QString &normal)
{
    if (Dresser *dresser = DresserOf(widget))
        dresser->SetNormal(normal);
    else
        Dress(widget, States{normal, QString(), QString()}, Fit::Centre);
}

QString PictureOf(const QWidget *widget)
{
    const Dresser *dresser = DresserOf(widget);
    return dresser ? dresser->Pictures().normal : QString();
}

QStringList PicturesOf(const QWidget *widget)
{
    const Dresser *dresser = DresserOf(widget);
    if (!dresser)
        return {};
    QStringList files;
    // Order is normal, hover, pressed; empty entries are dropped.
    for (const QString &file : {dresser->Pictures().normal, dresser->Pictures().hover, dresser->Pictures().pressed}) {
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

}  // namespace PictureDress
