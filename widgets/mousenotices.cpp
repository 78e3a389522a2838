#include "mousenotices.h"

#include "noticedialog.h"
#include "notices.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// Notices asked for and not yet open, and those standing open.
class Teller : public QObject
{
public:
    static Teller *Instance()
    {
        static QPointer<Teller> teller;
        if (!teller)
            teller = new Teller(QCoreApplication::instance());
        return teller;
    }

    void Tell(int kind, QWidget *opener, const QPoint &offset)
    {
        if (Told(kind))
            return;
        m_waiting.append(Waiting{kind, opener, offset});
        OpenAfterThisEvent();
    }

    bool Pending() const { return !m_waiting.isEmpty(); }

protected:
    // While a button is held: its release reaches the control first, then
    // the notices open.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            OpenAfterThisEvent();
        return QObject::eventFilter(watched, event);
    }

private:
    struct Waiting {
        int kind;
        QPointer<QWidget> opener;
        QPoint offset;
    };

    explicit Teller(QObject *parent) : QObject(parent) {}

    bool Told(int kind) const
    {
        const bool waits = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                       [kind](const Waiting &waiting) { return waiting.kind == kind; });
        const bool open = std::any_of(m_open.cbegin(), m_open.cend(), [kind](const QPointer<MouseOffLine> &notice) {
            return notice && notice->isVisible() && notice->Kind() == kind;
        });
        return waits || open;
    }

    void OpenAfterThisEvent()
    {
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(this, [this] { OpenWhenNoButtonIsHeld(); }, Qt::QueuedConnection);
    }

    void OpenWhenNoButtonIsHeld()
    {
        m_posted = false;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            WatchReleases(true);
            return;
        }
        WatchReleases(false);
        const QList<Waiting> waiting = std::exchange(m_waiting, {});
        for (const Waiting &notice : waiting)
            Open(notice);
    }

    void WatchReleases(bool watch)
    {
        if (watch == m_watching)
            return;
        m_watching = watch;
        if (watch)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

    void Open(const Waiting &waiting)
    {
        // The notice reads its kind when it is built.
        g_OfflineNoticeKind = waiting.kind;
        auto *notice = new MouseOffLine;
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setWindowModality(Qt::ApplicationModal);
        if (waiting.opener)
            PlaceOnOpener(notice, waiting.opener, waiting.offset.x(), waiting.offset.y());
        m_open.removeAll(nullptr);
        m_open.append(notice);
        notice->show();
    }

    QList<Waiting> m_waiting;
    QList<QPointer<MouseOffLine>> m_open;
    bool m_posted = false;
    bool m_watching = false;
};

}  // namespace

namespace MouseNotices {

void Tell(int kind, QWidget *opener, int dx, int dy)
{
    Teller::Instance()->Tell(kind, opener, QPoint(dx, dy));
}

bool Pending()
{
    return Teller::Instance()->Pending();
}

}  // namespace MouseNotices
