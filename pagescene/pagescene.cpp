#include "pagescene.h"

#include "contentpanel.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QRadialGradient>

#include <cmath>

namespace PageScene {

namespace {

const QColor kAccent(255, 122, 26);

QColor WithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// A hairline that fades out towards both ends.
void FadingLine(QPainter &p, const QPointF &from, const QPointF &to, const QColor &color, qreal width)
{
    QLinearGradient g(from, to);
    g.setColorAt(0, WithAlpha(color, 0));
    g.setColorAt(0.5, color);
    g.setColorAt(1, WithAlpha(color, 0));
    p.save();
    p.setPen(QPen(QBrush(g), width));
    p.drawLine(from, to);
    p.restore();
}

constexpr int kStripeStep = 12;
constexpr int kListStripeAlpha = 3;
static_assert(kSize.width() % kStripeStep == 0, "a stripe tile spans the window's width");

// One row of periods of the fine stripes, as wide as the window: 45-degree
// hairlines of white at `alpha` through the points where x + y is a multiple
// of the step, drawn as the painter draws a long line (antialiased, one pixel
// wide), so that tiling it gives what drawing every line across the area
// gives, for a fraction of the cost. The tile spans the window's width, so
// each row is blended in one run.
QPixmap StripeTile(int alpha)
{
    const QString key = QStringLiteral("vogm:stripes:%1").arg(alpha);
    QPixmap tile;
    if (QPixmapCache::find(key, &tile))
        return tile;
    const int width = kSize.width();
    QImage image(width, kStripeStep, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(255, 255, 255, alpha), 1));
        // Each line starts a step below the tile and ends a step above it.
        const int rise = 3 * kStripeStep;
        for (int x = -rise; x <= width; x += kStripeStep)
            p.drawLine(QPointF(x, 2 * kStripeStep), QPointF(x + rise, -kStripeStep));
    }
    tile = QPixmap::fromImage(image);
    QPixmapCache::insert(key, tile);
    return tile;
}

// Stripes over `r`, whose top left lies on the step's grid (x + y of each
// line a multiple of the step).
void FineStripes(QPainter &p, const QRectF &r, int alpha)
{
    p.drawTiledPixmap(r, StripeTile(alpha));
}

void DevicePageShapes(QPainter &p, const QRectF &r)
{
    VerticalFill(p, r, QColor(22, 23, 28), QColor(16, 17, 20));
    // Top bar with the navigation tray.
    const QRectF bar(0, 0, r.width(), 100);
    VerticalFill(p, bar, QColor(31, 32, 38), QColor(24, 25, 30));
    FineStripes(p, bar, 4);
    p.fillRect(QRectF(0, 99, r.width(), 1), QColor(42, 43, 50));
    FadingLine(p, QPointF(160, 99.5), QPointF(680, 99.5), kAccent, 1.2);
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    p.setBrush(QColor(255, 255, 255, 6));
    p.drawRoundedRect(QRectF(210.5, 52.5, 398, 44), 10, 10);
    p.restore();
    // Left column under the back arrow.
    p.fillRect(QRectF(0, 100, 134, r.height() - 100), QColor(21, 22, 26));
    p.fillRect(QRectF(134, 100, 1, r.height() - 100), QColor(36, 37, 44));
    // Content panel behind the settings pages.
    const QRectF content(ContentPanel::kOutline);
    QPainterPath panel;
    panel.addRoundedRect(content.adjusted(0.5, 0.5, -0.5, -0.5), ContentPanel::kCornerRadius,
                         ContentPanel::kCornerRadius);
    p.fillPath(panel, QColor(25, 26, 31, 200));
    p.save();
    p.setClipPath(panel, Qt::IntersectClip);
    SoftLight(p, content.topLeft() + QPointF(120, 40), 420, 260, QColor(255, 122, 26, 12));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 41, 48), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(panel);
}

// The device list's floor below its top bar: a radial gradient from the
// middle, with the fine stripes over it. Both depend only on where a pixel is,
// so they are computed here a band of rows at a time, from a table of
// colours by squared distance and the stripes' brightening by diagonal: the
// painter's radial gradient and line drawing cost several times as much.
// The result is the same to within a level of a colour channel.
class ListFloor
{
public:
    static const ListFloor &Get()
    {
        static const ListFloor floor;
        return floor;
    }

    void Paint(QPainter &p, const QRect &area) const
    {
        QImage band(area.width(), kBandRows, QImage::Format_RGB32);
        for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
            const int rows = qMin(kBandRows, area.bottom() + 1 - top);
            for (int y = top; y < top + rows; ++y)
                FillRow(reinterpret_cast<QRgb *>(band.scanLine(y - top)), area.left(), area.width(), y);
            p.drawImage(QPoint(area.left(), top), band, QRect(0, 0, area.width(), rows));
        }
    }

private:
    static constexpr int kBandRows = 32;
    // Squared distances in doubled coordinates (pixel centres are odd), to
    // the table's step.
    static constexpr int kShift = 8;
    static constexpr QPoint kCentre{510, 385};  // (width / 2, 0.55 height)
    static constexpr double kRadius = 714;      // 0.7 width

    ListFloor()
    {
        // The farthest pixel centre is a corner's.
        const int across = 2 * qMax(kCentre.x(), kSize.width() - kCentre.x());
        const int down = 2 * qMax(kCentre.y(), kSize.height() - kCentre.y());
        m_colours.resize(((across * across + down * down) >> kShift) + 1);
        const int inner[] = {34, 33, 35}, outer[] = {16, 17, 20};
        for (int i = 0; i < m_colours.size(); ++i) {
            const double distance = std::sqrt(double(i << kShift) + (1 << (kShift - 1))) / 2;
            const double t = qMin(1.0, distance / kRadius);
            int mixed[3];
            for (int c = 0; c < 3; ++c)
                mixed[c] = qRound(inner[c] + (outer[c] - inner[c]) * t);
            m_colours[i] = qRgb(mixed[0], mixed[1], mixed[2]);
        }
        // The stripe tile's alpha along its first row is the brightening of
        // each diagonal: white at so small an alpha adds it to every channel
        // of these dark colours. Kept for a whole row and a period more, so a
        // row starting at any diagonal reads it straight on.
        const QImage stripes = StripeTile(kListStripeAlpha).toImage();
        m_stripes.resize(kSize.width() + kStripeStep);
        for (int i = 0; i < m_stripes.size(); ++i)
            m_stripes[i] = qAlpha(stripes.pixel(i % kStripeStep, 0)) * 0x010101;
    }

    void FillRow(QRgb *out, int left, int width, int y) const
    {
        const int dy = 2 * (y - kCentre.y()) + 1;
        int dx = 2 * (left - kCentre.x()) + 1;
        int squared = dx * dx + dy * dy;
        const QRgb *colours = m_colours.constData();
        const QRgb *stripes = m_stripes.constData() + (left + y) % kStripeStep;
        for (int i = 0; i < width; ++i) {
            out[i] = colours[squared >> kShift] + stripes[i];
            squared += 4 * dx + 4;
            dx += 2;
        }
    }

    QVector<QRgb> m_colours;
    QVector<QRgb> m_stripes;
};

void DeviceListShapes(QPainter &p, const QRectF &r, const QRect &clip)
{
    // The top bar, and the line under it, cover everything above this.
    constexpr int kBarBottom = 51;
    ListFloor::Get().Paint(p, clip.intersected(QRect(0, kBarBottom, kSize.width(), kSize.height() - kBarBottom)));
    // A floor of light under the row of tiles.
    SoftLight(p, QPointF(r.width() / 2, 572), 470, 70, QColor(255, 122, 26, 40));
    FadingLine(p, QPointF(110, 566.5), QPointF(r.width() - 110, 566.5), WithAlpha(kAccent, 150), 1);
    const QRectF bar(0, 0, r.width(), 50);
    VerticalFill(p, bar, QColor(31, 32, 38), QColor(24, 25, 30));
    p.fillRect(QRectF(0, 50, r.width(), 1), QColor(42, 43, 50));
    FadingLine(p, QPointF(0, 50.5), QPointF(r.width(), 50.5), WithAlpha(kAccent, 170), 1);
}

}  // namespace

void VerticalFill(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void RowsPanel(QPainter &p, const QRectF &r)
{
    constexpr qreal kRadius = 10;
    constexpr int kSheenAlpha = 10;
    constexpr qreal kDividerX = 639;
    constexpr qreal kDividerInset = 16;
    const QColor edge(44, 45, 53);
    const QRectF card = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0, QColor(30, 31, 37));
    fill.setColorAt(1, QColor(23, 24, 29));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(card, kRadius, kRadius);
    // A sheen fading out by the middle.
    QLinearGradient sheen(r.topLeft(), r.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, kSheenAlpha));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius, kRadius);
    p.fillRect(QRectF(r.left() + kDividerX, r.top() + kDividerInset, 1, r.height() - 2 * kDividerInset), edge);
    p.restore();
}

void SoftLight(QPainter &p, const QPointF &centre, qreal rx, qreal ry, const QColor &color)
{
    p.save();
    p.translate(centre);
    p.scale(1.0, ry / rx);
    QRadialGradient g(QPointF(0, 0), rx);
    g.setColorAt(0, color);
    g.setColorAt(1, WithAlpha(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, rx);
    p.restore();
}

QRect BrandRect(Kind kind)
{
    const QPoint emblem = kind == Kind::DevicePage ? QPoint(26, 34) : QPoint(18, 12);
    return QRect(emblem - QPoint(kBrandMargin, kBrandMargin), kBrandSize);
}

void Paint(QPainter &painter, Kind kind, const QPixmap &brand, const QPixmap &grain)
{
    const QRectF whole(QPointF(0, 0), kSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (kind == Kind::DevicePage)
        DevicePageShapes(painter, whole);
    else
        DeviceListShapes(painter, whole,
                         painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : whole.toRect());
    painter.drawPixmap(BrandRect(kind).topLeft(), brand);
    painter.drawTiledPixmap(whole.toRect(), grain);
    painter.restore();
}

}  // namespace PageScene
