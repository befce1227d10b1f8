#include "tasks/thread_pool.h"

#include <system_error>

ThreadPool::ThreadPool() {
    // Reserved up front so that the array never moves while the destructor walks it.
    workers_.reserve(kMaxWorkers);
    spawnWorkers(initialSize_);
}

ThreadPool::~ThreadPool() {
    {
        // Stopping under the lock: a worker between its test of the queue and its wait would otherwise
        // miss the wake-up below and never end, and a commit could queue a job after the last worker left.
        std::lock_guard lock(queueLock_);
        running_ = false;
    }
    taskReady_.notify_all();
    // No worker is added once running_ is false, so the array is stable here.
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

std::size_t ThreadPool::spawnWorkers(std::size_t count) {
    std::lock_guard lock(queueLock_);
    return spawnLocked(count);
}

std::size_t ThreadPool::workerCount() const {
    std::lock_guard lock(queueLock_);
    return workers_.size();
}

bool ThreadPool::push(std::function<void()> task) {
    std::lock_guard lock(queueLock_);
    if (!running_) {
        return false;
    }
    tasks_.push(std::move(task));
    // An idle worker that an earlier queued job has already claimed is no help to this one.
    if (idleCount_ < static_cast<std::int32_t>(tasks_.size())) {
        spawnLocked(1);
    }
    taskReady_.notify_one();
    return true;
}

std::size_t ThreadPool::spawnLocked(std::size_t count) {
    std::size_t added = 0;
    while (running_ && added < count && workers_.size() < kMaxWorkers) {
        try {
            workers_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            // Out of threads: the workers already running still serve the queue.
            break;
        }
        ++idleCount_;
        ++added;
    }
    return added;
}

void ThreadPool::workerLoop() {
    std::unique_lock lock(queueLock_);
    for (;;) {
        taskReady_.wait(lock, [this] { return !running_ || !tasks_.empty(); });
        // A stopped pool still drains its queue; a worker ends only when nothing is left.
        if (tasks_.empty()) {
            return;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop();
        --idleCount_;
        lock.unlock();

        task();
        task = nullptr;

        lock.lock();
        ++idleCount_;
    }
}
