#pragma once

#include "tasks/singleton.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

struct TaskItem {
    // kRunsAfterStop: runs even when taken after the stop request; any other value runs only before it.
    std::uint8_t kind = 0;
    std::function<void()> task;
};

// Tasks served one at a time, in order of arrival, by one dedicated worker thread.
class TaskQueue final : public Util::Singleton<TaskQueue> {
public:
    static constexpr std::uint8_t kRunsAfterStop = 1;

    // Stops the queue and joins the worker if that has not been done yet.
    ~TaskQueue() override;

    // Appends a task. Refused (false) once the stop has been requested: the worker may already have
    // ended, and the task would silently never run.
    bool enqueue(std::uint8_t kind, std::function<void()> task);

    // From here on the worker empties the queue, running only the kRunsAfterStop items, and ends.
    void requestStop();
    // Requests the stop and waits for the worker to end. Called by the owner, never from a task.
    void stop();

private:
    friend class Util::Singleton<TaskQueue>;

    TaskQueue();

    void workerLoop();

    std::atomic<bool> stopRequested_{false};
    std::mutex itemLock_;
    std::condition_variable itemReady_;
    std::queue<TaskItem> items_;
    std::thread worker_;
};
