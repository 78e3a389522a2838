#pragma once
// The full-window background of the device list or the device page, painted
// into its frame at every paint (pagescene.h) rather than kept as a picture.
// The window below the frame fills nothing of its own (WA_OpaquePaintEvent),
// so the window area is filled once per paint. Only the two small pictures
// the scene uses are kept, decoded once and shared (picturecache.h).

#include "pagescene.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <QString>

class QPainter;
class QWidget;

class PageBackground : public QObject
{
public:
    // `frame` covers the page; `pictureRoot` is the Picture/ folder, with its
    // trailing slash.
    PageBackground(QWidget *frame, PageScene::Kind kind, const QString &pictureRoot);

    // Leaves out the paint of `frame`, which the pages above it cover
    // entirely (the main window's frame under its page stack): its panel
    // edge would be drawn only to be painted over.
    static void LeaveOutCovered(QWidget *frame);

    // Paints `paint` into `widget`'s whole area before the widget's own paint,
    // at every paint: a panel drawn at paint time instead of a picture kept.
    static void PaintBehind(QWidget *widget, std::function<void(QPainter &, const QRectF &)> paint);

    static QString BrandPath(const QString &pictureRoot);
    static QString GrainPath(const QString &pictureRoot);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_frame;
    PageScene::Kind m_kind;
    QString m_brandPath;
    QString m_grainPath;
};
