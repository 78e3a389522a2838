/*
 * Runs a setup callback once, at a widget's first Show event, or at once when the widget is
 * already visible. A helper event filter parented to the widget does the waiting, so it is
 * destroyed along with a widget that is never shown.
 */
#include "firstshow.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

class DressOnShow : public QObject
{
public:
    DressOnShow(QWidget *widget, std::function<void()> dress) : QObject(widget), m_dress(std::move(dress))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The filter is removed and the callback moved out first, so a show raised inside the
            // callback cannot run it again. Returning false still lets the widget handle its Show.
            watched->removeEventFilter(this);
            const auto dress = std::move(m_dress);
            deleteLater();
            dress();
        }
        return false;
    }

private:
    std::function<void()> m_dress;
};

}  // namespace

namespace FirstShow {

void Dress(QWidget *widget, std::function<void()> dress)
{
    if (!widget || !dress)
        return;
    if (widget->isVisible()) {
        dress();
        return;
    }
    new DressOnShow(widget, std::move(dress));
}

}  // namespace FirstShow
