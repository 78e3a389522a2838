#pragma once
// Image buttons and picture labels drawn straight from the picture set, the
// way their style sheets drew them, without a style sheet: a sheet is parsed
// for each widget, and polishing it decodes every picture it names (hover and
// pressed states too), while a dressed widget decodes a picture when it first
// draws it, once per run (picturecache.h).
//
// A dressed widget paints only its picture for its state; its own painting
// (frame, panel, text) is left out, as a sheet with "border:0px" and a
// background picture leaves nothing of it visible on these widgets.

#include <QString>
#include <QStringList>

class QWidget;

namespace PictureDress {

// How the picture covers the widget.
enum class Fit {
    Centre,  // at its own size in the middle: "background-position:center;background-repeat:no-repeat"
    TopLeft, // at its own size from the top left corner: a plain "background-image"
    Stretch, // scaled to the whole widget: "border-image"
};

// The picture files of each state, as full paths. An empty hover or pressed
// picture keeps the normal one in that state.
struct States
{
    QString normal;
    QString hover;    // pointer over the widget
    QString pressed;  // a button held down
};

// Dresses `widget` (a button or a label). Dressing it again replaces its
// pictures.
void Dress(QWidget *widget, const States &pictures, Fit fit);

// Changes the normal picture of a dressed widget (nothing else); a widget not
// dressed yet is dressed with it, centred.
void SetPicture(QWidget *widget, const QString &normal);

// The normal picture of a dressed widget; empty when it is not dressed.
QString PictureOf(const QWidget *widget);

// Every picture a dressed widget may draw; empty when it is not dressed.
QStringList PicturesOf(const QWidget *widget);

}  // namespace PictureDress
