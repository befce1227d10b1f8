#include "tasks/thread_pool.h"

#include "tasks/gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class ThreadPoolTest : public ::testing::Test {
protected:
    void TearDown() override {
        gate_.open();
        ThreadPool::Destroy();
    }

    // Commits `count` jobs that each hold a worker until the gate opens; returns once all of them run.
    void occupyWorkers(std::size_t count) {
        // Shared with the jobs: the last one may still be inside count_down when wait returns.
        auto started = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            pool_->commit([this, started] {
                started->count_down();
                gate_.wait();
            });
        }
        started->wait();
    }

    Gate gate_;
    ThreadPool* pool_ = ThreadPool::Instance();
};

bool isReady(const std::future<void>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST_F(ThreadPoolTest, RunsAJobWithItsArgumentsAndHandsBackTheResult) {
    EXPECT_EQ(pool_->workerCount(), ThreadPool::kInitialWorkers);

    auto sum = pool_->commit([](int a, int b) { return a + b; }, 2, 3);
    auto moved = pool_->commit([](std::unique_ptr<int> p) { return *p; }, std::make_unique<int>(7));
    EXPECT_EQ(sum.get(), 5);
    EXPECT_EQ(moved.get(), 7);
    EXPECT_EQ(pool_->workerCount(), ThreadPool::kInitialWorkers);
}

TEST_F(ThreadPoolTest, GrowsByOneWorkerPerJobThatFindsNoIdleWorkerUpToTheLimit) {
    occupyWorkers(ThreadPool::kInitialWorkers);
    EXPECT_EQ(pool_->workerCount(), ThreadPool::kInitialWorkers);

    // Every worker is busy: this job gets a new one and runs while the others still wait.
    pool_->commit([] {}).get();
    EXPECT_EQ(pool_->workerCount(), ThreadPool::kInitialWorkers + 1);

    occupyWorkers(ThreadPool::kMaxWorkers - ThreadPool::kInitialWorkers);
    EXPECT_EQ(pool_->workerCount(), ThreadPool::kMaxWorkers);

    auto queued = pool_->commit([] {});
    EXPECT_EQ(pool_->workerCount(), ThreadPool::kMaxWorkers);
    EXPECT_FALSE(isReady(queued));

    gate_.open();
    queued.get();
}

TEST_F(ThreadPoolTest, DestructionRunsEveryQueuedJobFirst) {
    constexpr int kQueued = 50;
    ThreadPool* pool = pool_;
    // Every worker is held until destruction has begun, so the jobs behind them are still queued then.
    pool_->commit([this, pool] {
        while (pool->isRunning()) {
            std::this_thread::yield();
        }
        gate_.open();
    });
    for (std::uint32_t i = 1; i < ThreadPool::kMaxWorkers; ++i) {
        pool_->commit([this] { gate_.wait(); });
    }
    std::atomic<int> ranAfterStop{0};
    for (int i = 0; i < kQueued; ++i) {
        pool_->commit([pool, &ranAfterStop] {
            if (!pool->isRunning()) {
                ++ranAfterStop;
            }
        });
    }

    ThreadPool::Destroy();
    EXPECT_EQ(ranAfterStop.load(), kQueued);
}

TEST_F(ThreadPoolTest, CommitThrowsOnceDestructionHasBegun) {
    ThreadPool* pool = pool_;
    std::promise<std::string> outcome;
    std::atomic<bool> strayJobRan{false};
    pool_->commit([pool, &outcome, &strayJobRan] {
        while (pool->isRunning()) {
            std::this_thread::yield();
        }
        try {
            pool->commit([&strayJobRan] { strayJobRan = true; });
            outcome.set_value("accepted");
        } catch (const std::runtime_error& e) {
            outcome.set_value(e.what());
        }
    });

    ThreadPool::Destroy();
    EXPECT_EQ(outcome.get_future().get(), "commit on ThreadPool is stopped.");
    EXPECT_FALSE(strayJobRan.load());
}

TEST_F(ThreadPoolTest, AThrowingJobLeavesThePoolWorking) {
    auto kept = pool_->commit([]() -> int { throw std::runtime_error("kept"); });
    EXPECT_THROW(kept.get(), std::runtime_error);

    // More throwing jobs than workers, their futures dropped at once, some throwing no standard exception.
    constexpr std::ptrdiff_t kThrowers = 2 * ThreadPool::kMaxWorkers;
    auto thrown = std::make_shared<std::latch>(kThrowers);
    for (std::ptrdiff_t i = 0; i < kThrowers; ++i) {
        pool_->commit([thrown, i] {
            thrown->count_down();
            if (i % 2 == 0) {
                throw std::logic_error("dropped");
            }
            throw 42;
        });
    }
    thrown->wait();
    EXPECT_EQ(pool_->commit([] { return 1; }).get(), 1);
}

}  // namespace
