#include "tasks/task_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kCycles = 5000;

struct Item {
    std::uint8_t kind = 0;
    bool accepted = false;
    bool ran = false;
};

// One producer's items, sized up front so that the worker never sees them move; only the worker writes
// `ran` and `runOrder`, only the producer the rest.
struct Producer {
    explicit Producer(std::size_t count) : items(count) {}

    std::vector<Item> items;
    std::vector<std::size_t> runOrder;

    void produce(TaskQueue* queue, std::size_t from, std::size_t to, std::uint32_t seed) {
        std::mt19937 random(seed);
        for (std::size_t i = from; i < to; ++i) {
            items[i].kind = static_cast<std::uint8_t>(random() % 3);
            items[i].accepted = queue->enqueue(items[i].kind, [this, i] {
                items[i].ran = true;
                runOrder.push_back(i);
            });
        }
    }

    // Items from `stoppedAt` on were offered after the stop request and must have been refused.
    void check(int cycle, std::size_t stoppedAt) const {
        for (std::size_t k = 1; k < runOrder.size(); ++k) {
            ASSERT_LT(runOrder[k - 1], runOrder[k]) << "cycle " << cycle;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            ASSERT_FALSE(item.ran && !item.accepted) << "cycle " << cycle;
            ASSERT_FALSE(i >= stoppedAt && item.accepted) << "cycle " << cycle;
            if (item.accepted && item.kind == TaskQueue::kRunsAfterStop) {
                ASSERT_TRUE(item.ran) << "cycle " << cycle;
            }
        }
    }
};

// Every cycle starts a queue, lets two producers race each other and the stop request, and destroys it.
TEST(TaskQueueStressTest, StartStopCyclesKeepOrderAndTheKindRule) {
    std::mt19937 random(19700101);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        TaskQueue* queue = TaskQueue::Instance();
        const std::size_t count = random() % 32;
        const std::size_t stopAt = random() % (count + 1);
        Producer owner(count);
        Producer side(count);
        const std::uint32_t sideSeed = random();
        std::thread sideThread([&] { side.produce(queue, 0, count, sideSeed); });
        owner.produce(queue, 0, stopAt, random());
        queue->requestStop();
        owner.produce(queue, stopAt, count, random());
        sideThread.join();
        TaskQueue::Destroy();
        owner.check(cycle, stopAt);
        side.check(cycle, count);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
}

}  // namespace
