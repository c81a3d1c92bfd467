#pragma once
// Work on a library set that may have to wait for another program's lock, run off the window's
// thread so that the window keeps answering: the window learns when the wait begins (to show it)
// and can end the wait, and the work then gives up before its first byte. One task at a time;
// what the work gives back is handed to `done` on the window's thread.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "library/set_lock.h"

class QThread;

namespace kao::editor {

class LockedTask : public QObject {
    Q_OBJECT
public:
    explicit LockedTask(QObject* parent = nullptr);
    // A task still running is told to stop waiting, and its end is awaited; its `done` never runs.
    ~LockedTask() override;

    bool running() const { return thread_ != nullptr; }

    // work runs on a thread of its own with the hooks of its lock wait; done gets its result.
    template <typename T>
    void start(std::function<T(const library::LockWait&)> work, std::function<void(T)> done)
    {
        auto result = std::make_shared<std::optional<T>>();
        run([work = std::move(work), result](const library::LockWait& wait) { result->emplace(work(wait)); },
            [done = std::move(done), result] { done(std::move(**result)); });
    }

    // Stops the wait for the lock; work past its lock goes on to its end.
    void cancel() { cancelled_->store(true); }

signals:
    // The work waits for another program's lock.
    void waiting();

private:
    void run(std::function<void(const library::LockWait&)> work, std::function<void()> done);

    QThread* thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace kao::editor
