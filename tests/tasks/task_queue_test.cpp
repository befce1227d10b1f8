/*
 * Checks the single-worker task queue: arrival order, which kinds still run after a stop request,
 * survival of exceptions, and shutdown. Most cases depend on timing, so they block the worker
 * inside a task with a gate, queue more behind it and only then let it go. The fixture takes the
 * queue singleton for each test and destroys it afterwards.
 */
#include "tasks/task_queue.h"

#include "tasks/gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

class TaskQueueTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The gate opens first: a test that left early may still have the worker waiting in it,
        // and Destroy, which joins the worker, would hang.
        gate_.open();
        TaskQueue::Destroy();
    }

    // Occupies the worker until the gate opens; returns once the worker is inside the task.
    void holdWorker(std::uint8_t kind) {
        // Shared with the task, which may still be inside set_value when the wait below returns
        // and this function ends.
        auto started = std::make_shared<std::promise<void>>();
        ASSERT_TRUE(queue_->enqueue(kind, [this, started] {
            started->set_value();
            gate_.wait();
            heldTaskFinished_ = true;
        }));
        started->get_future().wait();
    }

    Gate gate_;
    std::atomic<bool> heldTaskFinished_{false};
    TaskQueue* queue_ = TaskQueue::Instance();
};

TEST_F(TaskQueueTest, AQueueThatNeverGotATaskStopsAtOnce) {
    queue_->stop();
    bool ran = false;
    EXPECT_FALSE(queue_->enqueue(TaskQueue::kRunsAfterStop, [&ran] { ran = true; }));
    // Destroyed before `ran` is read, so no worker is left that could still set it.
    TaskQueue::Destroy();
    EXPECT_FALSE(ran);
}

TEST_F(TaskQueueTest, RunsTasksOneAtATimeInArrivalOrder) {
    constexpr int kTasks = 200;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::promise<void> lastRan;
    for (int i = 0; i < kTasks; ++i) {
        const auto kind = static_cast<std::uint8_t>(i % 3);
        ASSERT_TRUE(queue_->enqueue(kind, [&, i] {
            // Two tasks at once would bring the count to 2 and leave a lasting mark in
            // `overlapped`.
            if (++inside > 1) {
                overlapped = true;
            }
            order.push_back(i);
            --inside;
            if (i == kTasks - 1) {
                lastRan.set_value();
            }
        }));
    }
    lastRan.get_future().wait();
    queue_->stop();

    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST_F(TaskQueueTest, AfterTheStopRequestOnlyKindOneRunsInArrivalOrder) {
    const std::vector<std::uint8_t> kinds{1, 0, 1, 2, 255, 1, 0, 1};
    // The held task is already running when the stop comes; its own kind does not matter any more.
    holdWorker(0);
    std::vector<std::size_t> ran;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        ASSERT_TRUE(queue_->enqueue(kinds[i], [&ran, i] { ran.push_back(i); }));
    }
    queue_->requestStop();
    // 99 is no index of `kinds`, so this task would stand out in `ran` if it were run after all.
    EXPECT_FALSE(queue_->enqueue(TaskQueue::kRunsAfterStop, [&ran] { ran.push_back(99); }));
    gate_.open();
    queue_->stop();

    EXPECT_TRUE(heldTaskFinished_.load());
    // The positions of kind 1 in `kinds`; 2 and 255 are dropped just as 0 is.
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 2, 5, 7}));
}

TEST_F(TaskQueueTest, AThrowingTaskDoesNotEndTheWorker) {
    const std::vector<std::function<void()>> throwers{
        [] { throw std::runtime_error("runtime"); },
        [] { throw std::out_of_range("range"); },
        [] { throw 42; },
    };
    for (const auto& thrower : throwers) {
        auto next = std::make_shared<std::promise<void>>();
        ASSERT_TRUE(queue_->enqueue(0, thrower));
        ASSERT_TRUE(queue_->enqueue(0, [next] { next->set_value(); }));
        // If the exception had ended the worker, this wait would block forever: the failure shows
        // as a hang.
        next->get_future().wait();
    }
}

TEST_F(TaskQueueTest, DestroyingARunningQueueStopsAndJoinsItsWorker) {
    holdWorker(0);
    std::atomic<bool> kindOneRan{false};
    ASSERT_TRUE(queue_->enqueue(TaskQueue::kRunsAfterStop, [&] { kindOneRan = true; }));
    gate_.open();
    // Whether the queued task starts before or after the stop is left open; it must have run
    // either way once this returns.
    TaskQueue::Destroy();

    EXPECT_TRUE(heldTaskFinished_.load());
    EXPECT_TRUE(kindOneRan.load());
}

}  // namespace
