/*
 * Helpers for Qt Test suites that deal with modal dialogs, screenshots and widget trees.
 * ModalWatcher, OnModal and AnswerNextModal all poll QApplication::activeModalWidget on a timer,
 * because a modal dialog runs its own nested event loop and timers keep firing inside it. When one
 * of them acts, it goes through AnswerModal. The rest composes a popup over its window, lists the
 * objects that have running timers and collects picture names from style sheets.
 */
#include "testsupport.h"

#include "picturedress.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QPainter>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

namespace TestSupport {

bool AnswerModal(QWidget *modal, const QString &child)
{
    if (!modal)
        return false;
    if (child.isEmpty()) {
        // An empty child name sends Escape straight to the dialog.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(modal, &press);
        return true;
    }
    auto *button = modal->findChild<QAbstractButton *>(child);
    if (button) {
        // click() emits the button's signals without mouse events; any other widget with that name
        // gets a real mouse click instead.
        button->click();
        return true;
    }
    auto *widget = modal->findChild<QWidget *>(child);
    if (!widget)
        return false;
    QTest::mouseClick(widget, Qt::LeftButton);
    return true;
}

ModalWatcher::ModalWatcher(QHash<QString, QString> answers, QStringList leaveAlone, QString defaultAnswer)
    : m_answers(std::move(answers)), m_leaveAlone(std::move(leaveAlone)), m_defaultAnswer(std::move(defaultAnswer))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer.start(10);
}

QStringList ModalWatcher::Classes() const
{
    QStringList names;
    for (const SeenModal &modal : seen)
        names << modal.className;
    return names;
}

void ModalWatcher::Poll()
{
    // A dialog that was hidden again may come back: that is a new appearance.
    m_handled.erase(std::remove_if(m_handled.begin(), m_handled.end(),
                                   [](const QPointer<QWidget> &w) { return !w || !w->isVisible(); }),
                    m_handled.end());
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || m_handled.contains(modal))
        return;
    const QString className = QString::fromLatin1(modal->metaObject()->className());
    // A class left alone is never added to m_handled, so it is checked again at every poll.
    if (m_leaveAlone.contains(className))
        return;
    m_handled << modal;
    const auto *label = modal->findChild<QLabel *>(QStringLiteral("label"));
    seen << SeenModal{className, label ? label->text() : QString(), modal->pos(), modal->size()};
    // inspect may close or delete the dialog; the QPointer becomes null in that case, and
    // answering is skipped.
    QPointer<QWidget> guard(modal);
    if (inspect)
        inspect(modal);
    if (!answer || !guard || !guard->isVisible())
        return;
    // When the named child is missing, the dialog is closed.
    if (!AnswerModal(guard, m_answers.value(className, m_defaultAnswer)))
        guard->close();
}

QImage WithPopup(QWidget *window, QWidget *popup)
{
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // Window and popup are compared in global coordinates; with the window at (100,100) and size
    // 300x200, and the popup at (350,150) and size 100x80, the image is 350x180, the window is
    // drawn at (0,0) and the popup at (250,50).
    const QRect seen = windowRect.united(popup->geometry());
    QImage image(seen.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(windowRect.topLeft() - seen.topLeft(), window->grab().toImage());
    painter.drawImage(popup->geometry().topLeft() - seen.topLeft(), popup->grab().toImage());
    return image;
}

bool WithModal(const std::function<void(QWidget *)> &action, int timeoutMs)
{
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, timeoutMs))
        return false;
    action(QApplication::activeModalWidget());
    return true;
}

void AnswerNextModal(const QString &child, int timeoutMs)
{
    // The function returns at once, so the timer and the counter live on the heap and the lambda
    // captures their pointers.
    auto *timer = new QTimer;
    auto *elapsed = new int(0);
    const int step = 20;
    QObject::connect(timer, &QTimer::timeout, [=] {
        *elapsed += step;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal || *elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            if (modal)
                AnswerModal(modal, child);
        }
    });
    timer->start(step);
}

QStringList RunningTimers(const QObject *root)
{
    QStringList running;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(root->thread());
    QList<const QObject *> objects{root};
    // findChildren searches recursively, so the whole tree is checked against the dispatcher of
    // root's thread.
    for (const QObject *child : root->findChildren<QObject *>())
        objects << child;
    for (const QObject *object : qAsConst(objects)) {
        // The dispatcher lists the timers of an object, not changing it.
        if (!dispatcher->registeredTimers(const_cast<QObject *>(object)).isEmpty())
            running << QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName();
    }
    return running;
}

QStringList PicturesNamed(const QList<const QWidget *> &widgets)
{
    // Captures the text from "url(" up to the first ")" and then trims it, so "url( :/a.png )"
    // yields ":/a.png".
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    QStringList files;
    for (const QWidget *widget : widgets) {
        if (!widget)
            continue;
        auto match = url.globalMatch(widget->styleSheet());
        while (match.hasNext())
            files << match.next().captured(1).trimmed();
        files << PictureDress::PicturesOf(widget);
    }
    return files;
}

QStringList PicturesNamed(const QWidget *root)
{
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    return PicturesNamed(widgets);
}

OnModal::OnModal(const char *className, std::function<void(QWidget *)> action)
    : m_className(className), m_action(std::move(action))
{
    // m_className is stored as a raw pointer, so the string must outlive this object; once done is
    // set, the timer keeps firing but does nothing.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (done || !modal || !modal->isVisible() || qstrcmp(modal->metaObject()->className(), m_className) != 0)
            return;
        done = true;
        m_action(modal);
    });
    m_timer.start(10);
}

}  // namespace TestSupport

