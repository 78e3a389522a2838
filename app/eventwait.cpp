/*
 * Waits scaled by Waits::Scaled: a local event loop that a single-shot timer quits, or a blocking
 * msleep that serves nothing.
 */
#include "eventwait.h"

#include "waits.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

void WaitProcessingEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(Waits::Scaled(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

void SleepWithoutEvents(int ms)
{
    QThread::msleep(static_cast<unsigned long>(Waits::Scaled(ms)));
}

void SleepWithoutEventsRestOf(int ms, const QElapsedTimer &since)
{
    // When zero or less, the scaled time has already passed and no sleep follows.
    const qint64 left = Waits::Scaled(ms) - since.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}
