#include "tasks/task_queue.h"

#include <utility>

TaskQueue::TaskQueue() : worker_([this] { workerLoop(); }) {}

TaskQueue::~TaskQueue() {
    stop();
}

bool TaskQueue::enqueue(std::uint8_t kind, std::function<void()> task) {
    if (!task) {
        return false;
    }
    {
        std::lock_guard lock(itemLock_);
        if (stopRequested_) {
            return false;
        }
        items_.push(TaskItem{kind, std::move(task)});
    }
    itemReady_.notify_one();
    return true;
}

void TaskQueue::requestStop() {
    {
        std::lock_guard lock(itemLock_);
        stopRequested_ = true;
    }
    itemReady_.notify_all();
}

void TaskQueue::stop() {
    requestStop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void TaskQueue::workerLoop() {
    std::unique_lock lock(itemLock_);
    for (;;) {
        itemReady_.wait(lock, [this] { return stopRequested_ || !items_.empty(); });
        if (items_.empty()) {
            return;
        }
        TaskItem item = std::move(items_.front());
        items_.pop();
        lock.unlock();

        // Read again without the lock: a stop requested while the item was being taken decides it.
        if (!stopRequested_ || item.kind == kRunsAfterStop) {
            try {
                item.task();
            } catch (...) {
                // Nothing would serve the queue after an exception that ended this thread, and one
                // escaping the thread would end the process.
            }
        }
        item.task = nullptr;

        lock.lock();
    }
}
