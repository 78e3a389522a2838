/*
 * Queues notices until the current event finishes and no mouse button is held, then opens them
 * without blocking. A single Teller, parented to the application, keeps a list of waiting requests
 * and a list of open notices. Tell adds a request unless one of the same name waits or is showing.
 * A queued call then opens the waiting notices, and while a button is held an application-wide
 * filter retries after each release. The public functions only choose a name and a builder.
 */
#include "mousenotices.h"

#include "noticedialog.h"
#include "notices.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Builds a notice, parentless; it is placed and shown by the teller.
using Build = std::function<NoticeDialog *()>;

// Notices asked for and not yet open, and those standing open, each under a
// name that tells one notice from another (the class, and an offline
// notice's kind).
class Teller : public QObject
{
public:
    static Teller *Instance()
    {
        // A QPointer rather than a plain pointer: once the teller is destroyed it reads as null,
        // and the next call makes a new one.
        static QPointer<Teller> teller;
        if (!teller)
            teller = new Teller(QCoreApplication::instance());
        return teller;
    }

    void Tell(const QString &name, Build build, QWidget *opener, const QPoint &offset)
    {
        // Names are compared exactly, so two TellText calls whose texts differ by one character
        // both open.
        if (Told(name))
            return;
        m_waiting.append(Waiting{name, std::move(build), opener, offset});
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
        QString name;
        Build build;
        QPointer<QWidget> opener;
        QPoint offset;
    };
    struct Open {
        QString name;
        QPointer<NoticeDialog> notice;
    };

    explicit Teller(QObject *parent) : QObject(parent) {}

    bool Told(const QString &name) const
    {
        const bool waits = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                       [&name](const Waiting &waiting) { return waiting.name == name; });
        // An open entry counts only while its dialog exists and is visible. A closed notice is
        // deleted on close, its QPointer clears, and the same name may be told again.
        const bool open = std::any_of(m_open.cbegin(), m_open.cend(), [&name](const Open &open) {
            return open.notice && open.notice->isVisible() && open.name == name;
        });
        return waits || open;
    }

    void OpenAfterThisEvent()
    {
        // At most one queued call is outstanding; later requests join the list that call will
        // open.
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(this, [this] { OpenWhenNoButtonIsHeld(); }, Qt::QueuedConnection);
    }

    void OpenWhenNoButtonIsHeld()
    {
        // Cleared first, so a Tell made while these notices are built posts a fresh call.
        m_posted = false;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            WatchReleases(true);
            return;
        }
        WatchReleases(false);
        // Moved out of the member before opening, so notices requested during opening land in a
        // new list for the next pass instead of in this loop.
        const QList<Waiting> waiting = std::exchange(m_waiting, {});
        for (const Waiting &notice : waiting)
            OpenNotice(notice);
    }

    void WatchReleases(bool watch)
    {
        // Keeps installation and removal paired, so the filter is never installed twice or removed
        // when absent.
        if (watch == m_watching)
            return;
        m_watching = watch;
        if (watch)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

    void OpenNotice(const Waiting &waiting)
    {
        NoticeDialog *notice = waiting.build();
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setWindowModality(Qt::ApplicationModal);
        if (waiting.opener)
            PlaceOnOpener(notice, waiting.opener, waiting.offset.x(), waiting.offset.y());
        // Drops entries whose dialogs have already been deleted, so the list does not grow with
        // every notice told.
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(), [](const Open &open) { return !open.notice; }),
                     m_open.end());
        m_open.append(Open{waiting.name, notice});
        notice->show();
    }

    QList<Waiting> m_waiting;
    QList<Open> m_open;
    bool m_posted = false;
    bool m_watching = false;
};

}  // namespace

namespace MouseNotices {

void Tell(int kind, QWidget *opener, int dx, int dy)
{
    const Build build = [kind]() -> NoticeDialog * {
        // The notice reads its kind when it is built.
        g_OfflineNoticeKind = kind;
        return new MouseOffLine;
    };
    Teller::Instance()->Tell(QStringLiteral("MouseOffLine %1").arg(kind), build, opener, QPoint(dx, dy));
}

void TellShortDebounce(QWidget *opener, int dx, int dy)
{
    const Build build = []() -> NoticeDialog * { return new LessThree; };
    Teller::Instance()->Tell(QStringLiteral("LessThree"), build, opener, QPoint(dx, dy));
}

void TellText(const QString &text, QWidget *opener, int dx, int dy)
{
    const Build build = [text]() -> NoticeDialog * {
        auto *notice = new UpDateWarning;
        notice->SetLabelText(text);
        return notice;
    };
    Teller::Instance()->Tell(QStringLiteral("UpDateWarning ") + text, build, opener, QPoint(dx, dy));
}

bool Pending()
{
    return Teller::Instance()->Pending();
}

QString PathText(const QString &path)
{
    // With '/' as the separator, "/tmp/x-y" gains a zero-width space after each slash and after
    // the hyphen; the visible text is unchanged.
    const QString breakAfter = QString(QDir::separator()) + QStringLiteral(".-_");
    QString text;
    for (const QChar c : QDir::toNativeSeparators(path)) {
        text += c;
        if (breakAfter.contains(c))
            text += QChar(0x200B);
    }
    return text;
}

}  // namespace MouseNotices
