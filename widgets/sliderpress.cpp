#include "sliderpress.h"

#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>

namespace {

// QAbstractSlider keeps its click repeat to the classes derived from it; a
// pointer to the member, formed in one of them, reaches it on any slider.
class RepeatAccess : public QSlider
{
public:
    static void Stop(QSlider *slider)
    {
        const auto setRepeat = &RepeatAccess::setRepeatAction;
        (slider->*setRepeat)(QAbstractSlider::SliderNoAction, 0, 0);
    }

    static bool Repeats(const QSlider *slider)
    {
        const auto repeat = &RepeatAccess::repeatAction;
        return (slider->*repeat)() != QAbstractSlider::SliderNoAction;
    }
};

const QString kName = QStringLiteral("SliderPressEnd");

// Watches one slider from the first end of a press on; lives as its child.
class PressEnd : public QObject
{
public:
    static PressEnd *Of(QSlider *slider)
    {
        auto *end = dynamic_cast<PressEnd *>(slider->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly));
        return end ? end : new PressEnd(slider);
    }

    void End()
    {
        m_ended = true;
        Stop();
        // The slider's own press handler starts the click repeat after the
        // step whose write was refused: it is stopped again once that
        // handler has returned.
        QPointer<PressEnd> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->m_ended)
                    self->Stop();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            m_ended = false;  // a change of its own begins
            break;
        case QEvent::Timer:
            // A repeat step due before the stop above could run.
            if (m_ended && RepeatAccess::Repeats(m_slider)) {
                Stop();
                return true;
            }
            break;
        case QEvent::MouseMove:
            // The ended drag's handle stays where the page put it.
            if (m_ended && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
                return true;
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit PressEnd(QSlider *slider) : QObject(slider), m_slider(slider)
    {
        setObjectName(kName);
        slider->installEventFilter(this);
    }

    void Stop()
    {
        RepeatAccess::Stop(m_slider);
        // A dragged handle goes back to the value first, so that letting go
        // of the slider changes nothing.
        m_slider->setSliderPosition(m_slider->value());
        m_slider->setSliderDown(false);
    }

    QSlider *m_slider;
    bool m_ended = false;
};

}  // namespace

namespace SliderPress {

WriteResult Follow(QSlider *slider, WriteResult result)
{
    if (WriteFailed(result))
        End(slider);
    return result;
}

void End(QSlider *slider)
{
    if (slider)
        PressEnd::Of(slider)->End();
}

}  // namespace SliderPress
