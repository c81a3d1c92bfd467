/*
 * Runs one piece of lock-waiting work on a QThread of its own, with a fresh cancel flag each run,
 * and calls done on this object's thread once that thread finishes.
 */
#include "editor/locked_task.h"

#include <QThread>

#include <utility>

namespace kao::editor {

LockedTask::LockedTask(QObject* parent) : QObject(parent), cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

LockedTask::~LockedTask()
{
    if (!thread_) return;
    cancel();
    // Disconnected before waiting, so the finished handler, and with it done, cannot run while the
    // task is destroyed.
    thread_->disconnect(this);
    thread_->wait();
    delete thread_;
}

void LockedTask::run(std::function<void(const library::LockWait&)> work, std::function<void()> done)
{
    if (thread_) return;
    // A new flag, so a cancel given to the previous run cannot make this one give up at once.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    library::LockWait wait;
    // The hooks run on the task's thread: the signal crosses to this object's thread queued.
    wait.started = [this] { QMetaObject::invokeMethod(this, &LockedTask::waiting, Qt::QueuedConnection); };
    wait.cancelled = [flag = cancelled_] { return flag->load(); };
    thread_ = QThread::create([work = std::move(work), wait = std::move(wait)] { work(wait); });
    connect(thread_, &QThread::finished, this, [this, done = std::move(done)] {
        thread_->deleteLater();
        thread_ = nullptr;
        done();
    });
    thread_->start();
}

}  // namespace kao::editor
