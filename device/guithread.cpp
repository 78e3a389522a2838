/*
 * Runs a function on the GUI thread and blocks the caller until it has finished. RunOnGuiThread
 * runs the work at once when already on that thread. Otherwise it queues a shared GuiWork under
 * s_guiWorkLock, posts an empty queued call to the application object, and waits on the work's
 * promise. On the GUI thread, RunHandedWork empties the queue and fulfils each promise.
 */
#include "guithread.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace {

// A wake-up dropped unrun (the application object going) leaves the caller
// waiting: that is a detached thread of the library, which the process's end
// takes.
struct GuiWork {
    std::function<void()> work;
    std::promise<void> done;
};

std::mutex s_guiWorkLock;
std::deque<std::shared_ptr<GuiWork>> s_guiWork;

void RunHandedWork()
{
    // A single wake-up drains every queued item, so a later wake-up may find the queue empty and
    // return at once.
    for (;;) {
        std::shared_ptr<GuiWork> next;
        {
            std::lock_guard<std::mutex> lock(s_guiWorkLock);
            if (s_guiWork.empty())
                return;
            next = s_guiWork.front();
            s_guiWork.pop_front();
        }
        next->work();
        next->done.set_value();
    }
}

}  // namespace

bool OnGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object every thread counts as the GUI thread, so the work runs inline.
    return !app || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(const std::function<void()> &work)
{
    if (OnGuiThread()) {
        work();
        return;
    }
    auto handed = std::make_shared<GuiWork>();
    handed->work = work;
    std::future<void> finished = handed->done.get_future();
    {
        std::lock_guard<std::mutex> lock(s_guiWorkLock);
        s_guiWork.push_back(handed);
    }
    // The lambda carries no data; the queued GuiWork is what it runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { RunHandedWork(); }, Qt::QueuedConnection);
    finished.wait();
}

int WaitingGuiWork()
{
    std::lock_guard<std::mutex> lock(s_guiWorkLock);
    return int(s_guiWork.size());
}
