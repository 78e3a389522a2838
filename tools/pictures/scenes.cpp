// Painters of the page backgrounds, the device tiles and the larger scenes.
#include "contentpanel.h"
#include "pagescene.h"
#include "mousedrawing.h"
#include "painters.h"
#include "palette.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace Painters {

using namespace Palette;
using PageScene::SoftLight;
using PageScene::VerticalFill;

namespace {

// The emblem with the product name beside it.
void Brand(QPainter &p, const QPointF &origin, qreal scale)
{
    // The emblem box is 30 by 26 at scale 1, and every size, spacing and offset after it is
    // multiplied by the same scale; at scale 2 the box is 60 by 52 and the text starts 20 past its
    // right edge.
    const QRectF markBox(origin.x(), origin.y(), 30 * scale, 26 * scale);
    const QPainterPath mark = PaintKit::Emblem(markBox);
    // The glow goes down before the fill so the solid emblem covers the inner part of its own
    // halo; the glow width is rounded to whole units, 3 at scale 1.
    PaintKit::Glow(p, mark, WithAlpha(Accent(), 140), qRound(3 * scale));
    p.fillPath(mark, Accent());
    const qreal textLeft = markBox.right() + 10 * scale;
    // Both text lines share the left edge textLeft; the first sits 13 units below the origin in
    // the main text colour, the second 26 below, smaller and more widely spaced, in the secondary
    // colour.
    p.fillPath(PaintKit::SpacedTextPath(QStringLiteral("VELTRANE"), qRound(14 * scale), true,
                                        2.2 * scale, QPointF(textLeft, origin.y() + 13 * scale)),
               Text());
    p.fillPath(PaintKit::SpacedTextPath(QStringLiteral("ORVANDEL"), qRound(9 * scale), true,
                                        4.1 * scale, QPointF(textLeft, origin.y() + 26 * scale)),
               Secondary());
}


}  // namespace

Paint BrandMark()
{
    return [](QPainter &p, const QRectF &) {
        // The given rect is ignored: the brand is drawn a fixed margin in from the painter's
        // origin, at scale 1.
        Brand(p, QPointF(PageScene::kBrandMargin, PageScene::kBrandMargin), 1.0);
    };
}

Paint GrainTile()
{
    return [](QPainter &p, const QRectF &r) { PaintKit::Grain(p, r, 5); };
}

Paint NoticeBackground()
{
    // Opaque and square-cornered: the dialog window behind it is not translucent.
    return [](QPainter &p, const QRectF &r) {
        // Layers go bottom to top: the gradient, a faint orange light centred on the top edge, a
        // 2-unit accent strip, the 1-unit border, and last a small emblem in the top left corner.
        VerticalFill(p, r, QColor(38, 39, 46), QColor(26, 27, 32));
        SoftLight(p, QPointF(r.width() / 2, 0), r.width() * 0.6, 60, QColor(255, 122, 26, 22));
        p.fillRect(QRectF(0, 0, r.width(), 2), Accent());
        p.save();
        p.setPen(QPen(QColor(70, 71, 82), 1));
        p.setBrush(Qt::NoBrush);
        // Inset by half a unit so the 1-unit pen lands on whole pixels and stays inside r instead
        // of being half cut off at its edges.
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.restore();
        const QPainterPath mark = PaintKit::Emblem(QRectF(10, 8, 15, 13));
        p.fillPath(mark, WithAlpha(Accent(), 200));
    };
}

Paint PairingBackground()
{
    return [](QPainter &p, const QRectF &r) {
        // The same half-unit inset keeps the 1-unit outline drawn later on whole pixels inside r.
        const QRectF card = r.adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(card.topLeft(), card.bottomLeft());
        fill.setColorAt(0, QColor(38, 39, 46));
        fill.setColorAt(1, QColor(24, 25, 30));
        QPainterPath shape;
        shape.addRoundedRect(card, 12, 12);
        p.fillPath(shape, fill);
        p.save();
        // Clipping to the rounded card keeps the accent strip and the light from spilling past the
        // rounded corners; the restore drops the clip before the outline is stroked.
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, r.width(), 2.5), Accent());
        SoftLight(p, QPointF(48, 120), 80, 110, QColor(255, 122, 26, 26));
        p.restore();
        p.save();
        p.setPen(QPen(QColor(70, 71, 82), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
        // Mouse above, receiver below, the link between them.
        MouseDrawing::Draw(p, QRectF(26, 44, 40, 64), MouseDrawing::Look::Lit);
        // Fixed places: the receiver body is 20 by 30 at (36, 160), its plug 12 by 8 right below
        // it at y 190 (160 + 30), and the accent dot sits at x 46, the body's centre line.
        const QRectF dongle(36, 160, 20, 30);
        p.save();
        p.setPen(QPen(QColor(84, 85, 96), 1));
        p.setBrush(QColor(44, 45, 52));
        p.drawRoundedRect(dongle, 4, 4);
        p.setBrush(QColor(120, 120, 130));
        p.drawRect(QRectF(40, 190, 12, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(Accent());
        p.drawEllipse(QPointF(46, 168), 2, 2);
        p.restore();
        // The arcs are centred at (46, 150), 10 units above the receiver on the same centre line,
        // between it and the mouse above.
        PaintKit::Stroke(p, PaintKit::WirelessArcs(QPointF(46, 150), 16, 3), Accent(), 1.8);
    };
}

Paint DeviceTile(TileLook look)
{
    return [=](QPainter &p, const QRectF &r) {
        // The 1.5 inset leaves room for the 1.2-wide edge stroke inside r.
        const QRectF card = r.adjusted(1.5, 1.5, -1.5, -1.5);
        QPainterPath shape;
        shape.addRoundedRect(card, 14, 14);
        QLinearGradient fill(card.topLeft(), card.bottomLeft());
        fill.setColorAt(0, QColor(40, 41, 48));
        fill.setColorAt(1, QColor(22, 23, 27));
        p.fillPath(shape, fill);
        p.save();
        p.setClipPath(shape);
        if (look == TileLook::Online)
            SoftLight(p, QPointF(r.width() / 2, 300), 150, 60, QColor(255, 122, 26, 60));
        p.restore();
        // Only an Online tile gets the accent edge; Offline and any other look share the grey one.
        const QColor edge = look == TileLook::Online ? WithAlpha(Accent(), 150) : QColor(58, 59, 68);
        p.save();
        p.setPen(QPen(edge, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
        PaintKit::TopSheen(p, card, 14, 12);

        const qreal mouseWidth = 128;
        // The mouse is 128 wide and 204.8 tall (128 × 1.6), centred horizontally with its top at
        // 78, so it ends at 282.8, above the status bar at 326.
        const QRectF mouseBox(r.width() / 2 - mouseWidth / 2, 78, mouseWidth, mouseWidth * 1.6);
        const MouseDrawing::Look mouseLook = look == TileLook::Online ? MouseDrawing::Look::Lit
            : look == TileLook::Offline ? MouseDrawing::Look::Asleep
                                        : MouseDrawing::Look::Unknown;
        MouseDrawing::Draw(p, mouseBox, mouseLook);

        // Status bar under the mouse.
        QPainterPath status;
        // A 56 by 4 bar centred on the tile; the radius of 2 rounds its ends fully.
        status.addRoundedRect(QRectF(r.width() / 2 - 28, 326, 56, 4), 2, 2);
        if (look == TileLook::Online) {
            PaintKit::Glow(p, status, Accent(), 4);
            p.fillPath(status, AccentLight());
        } else {
            // Offline gets a dim grey bar; any other non-online look gets the secondary colour at
            // partial alpha.
            p.fillPath(status, look == TileLook::Offline ? QColor(70, 71, 80) : WithAlpha(Secondary(), 120));
        }
    };
}

Paint MouseWithBadges()
{
    return [](QPainter &p, const QRectF &r) {
        // All places in this scene are absolute coordinates, not derived from r.
        SoftLight(p, QPointF(250, 330), 150, 26, QColor(255, 122, 26, 70));
        const qreal height = 300;
        // The box is height / 1.6 = 187.5 wide and its left edge is 250 − 93.75, so the mouse is
        // centred on x 250, under the light.
        const QRectF mouseBox(250 - height / 3.2, 26, height / 1.6, height);
        MouseDrawing::Draw(p, mouseBox, MouseDrawing::Look::Lit);
        // Soft halos where the numbered badges of the page stand.
        const QPointF badges[6] = {{159, 239}, {59, 179}, {169, 139}, {319, 209}, {359, 179}, {359, 239}};
        for (const QPointF &centre : badges) {
            QPainterPath ring;
            ring.addEllipse(centre, 22, 22);
            QPainterPath hole;
            hole.addEllipse(centre, 19, 19);
            // Subtracting the 19-radius hole from the 22-radius disc leaves a 3-unit ring, so only
            // an outline glows around each badge place and its inside stays clear.
            PaintKit::Glow(p, ring.subtracted(hole), WithAlpha(Accent(), 120), 3);
        }
        Q_UNUSED(r);
    };
}

Paint ColourBoard()
{
    return [](QPainter &p, const QRectF &r) {
        const int w = qRound(r.width());
        const int h = qRound(r.height());
        QImage spectrum(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int x = 0; x < w; ++x) {
            // Hue runs left to right across the width; the 0.999 factor keeps the last column just
            // short of a full turn, which would repeat the first column's hue.
            const QColor pure = QColor::fromHsvF(qreal(x) / (w - 1) * 0.999, 1.0, 1.0);
            for (int y = 0; y < h; ++y) {
                const qreal t = qreal(y) / (h - 1);
                QColor c = pure;
                // Top half is mixed toward white, by 0.55 at t = 0 falling to 0 at the middle;
                // bottom half is scaled down, keeping 0.4 of the colour at t = 1.
                if (t < 0.5) {
                    const qreal white = (0.5 - t) * 1.1;
                    c = QColor::fromRgbF(pure.redF() + (1 - pure.redF()) * white,
                                         pure.greenF() + (1 - pure.greenF()) * white,
                                         pure.blueF() + (1 - pure.blueF()) * white);
                } else {
                    const qreal keep = 1 - (t - 0.5) * 1.2;
                    c = QColor::fromRgbF(pure.redF() * keep, pure.greenF() * keep, pure.blueF() * keep);
                }
                spectrum.setPixel(x, y, c.rgb());
            }
        }
        QPainterPath shape;
        shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.save();
        p.setClipPath(shape);
        // The image, sized from r rounded, is drawn at the painter's origin and clipped to the
        // rounded shape.
        p.drawImage(0, 0, spectrum);
        p.restore();
        p.save();
        p.setPen(QPen(QColor(0, 0, 0, 140), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
    };
}

Paint PreviewPlaceholder()
{
    return [](QPainter &p, const QRectF &r) {
        QPainterPath shape;
        shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.save();
        p.setClipPath(shape);
        const int cell = 6;
        // x and y step in multiples of 6, so (x + y) / 6 is column plus row index and its parity
        // alternates both ways: the cell at (6, 0) gives 1 and is lighter, (6, 6) gives 2 and is
        // darker.
        for (int y = 0; y < r.height(); y += cell)
            for (int x = 0; x < r.width(); x += cell)
                p.fillRect(QRect(x, y, cell, cell), ((x + y) / cell) % 2 ? QColor(58, 59, 67) : QColor(42, 43, 50));
        p.restore();
        p.save();
        p.setPen(QPen(QColor(86, 87, 98), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
    };
}

Paint Swatch(const QColor &color)
{
    return [=](QPainter &p, const QRectF &r) {
        const QPointF c = r.center();
        // The radius leaves 3 units at each side of r's width for the shadow's glow.
        const qreal radius = r.width() / 2 - 3;
        QPainterPath disc;
        // The shadow disc is shifted 1 unit down and glowed in translucent black before the face
        // is drawn over it.
        disc.addEllipse(c + QPointF(0, 1), radius, radius);
        PaintKit::Glow(p, disc, QColor(0, 0, 0, 170), 2);
        // The gradient centre lies up and left of the disc centre, so the face reads as lit from
        // the top left; its 1.6 radius reach carries the darker stop to the far edge.
        QRadialGradient face(c - QPointF(radius * 0.35, radius * 0.45), radius * 1.6);
        face.setColorAt(0, color.lighter(135));
        face.setColorAt(0.55, color);
        face.setColorAt(1, color.darker(125));
        p.save();
        p.setPen(QPen(QColor(255, 255, 255, 70), 1));
        p.setBrush(face);
        p.drawEllipse(c, radius, radius);
        p.restore();
    };
}

}  // namespace Painters
