#pragma once

#include "tasks/singleton.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// The worker threads that run every slow job off the UI thread.
//
// Starts 16 workers on first use and adds one, up to 32, whenever a commit finds no idle worker left for
// its job. Workers never retire. Destruction stops taking commits, lets the workers finish every job
// already queued, and joins them.
class ThreadPool final : public Util::Singleton<ThreadPool> {
public:
    static constexpr std::uint32_t kInitialWorkers = 16;
    static constexpr std::uint32_t kMaxWorkers = 32;

    ~ThreadPool() override;

    // Queues `f(args...)` and returns the future of its result. An exception thrown by the job is kept
    // in that future; a caller that drops the future drops the exception with it, and dropping the
    // future never waits for the job. Throws std::runtime_error once destruction has begun.
    template <typename F, typename... Args>
    auto commit(F&& f, Args&&... args)
        -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>>;

    // Adds up to `count` workers without passing kMaxWorkers; returns how many were added.
    std::size_t spawnWorkers(std::size_t count);

    std::size_t workerCount() const;
    bool isRunning() const { return running_.load(); }

private:
    friend class Util::Singleton<ThreadPool>;

    ThreadPool();

    // False when the pool no longer takes work.
    bool push(std::function<void()> task);
    std::size_t spawnLocked(std::size_t count);
    void workerLoop();

    std::uint32_t initialSize_ = kInitialWorkers;
    std::vector<std::thread> workers_;
    std::queue<std::function<void()>> tasks_;
    mutable std::mutex queueLock_;
    std::condition_variable taskReady_;
    std::atomic<bool> running_{true};
    // Workers not running a job; guarded by queueLock_.
    std::int32_t idleCount_ = 0;
};

template <typename F, typename... Args>
auto ThreadPool::commit(F&& f, Args&&... args)
    -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
    using Result = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
    auto job = std::make_shared<std::packaged_task<Result()>>(
        [fn = std::forward<F>(f), ... bound = std::forward<Args>(args)]() mutable -> Result {
            return std::invoke(std::move(fn), std::move(bound)...);
        });
    std::future<Result> result = job->get_future();
    if (!push([job] { (*job)(); })) {
        throw std::runtime_error("commit on ThreadPool is stopped.");
    }
    return result;
}
