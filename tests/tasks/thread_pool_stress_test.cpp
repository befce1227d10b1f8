#include "tasks/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

constexpr int kCycles = 5000;

struct Counts {
    std::atomic<std::int64_t> accepted{0};
    std::atomic<std::int64_t> ran{0};
    std::atomic<std::int64_t> refused{0};
};

// A job that sometimes commits a follow-up job into the same pool, which may be stopping by then.
void commitJob(ThreadPool* pool, Counts& counts, int depth, std::uint32_t shape) {
    try {
        pool->commit([pool, &counts, depth, shape] {
            ++counts.ran;
            if (depth < 2 && shape % 3 == 0) {
                commitJob(pool, counts, depth + 1, shape / 3);
            }
            if (shape % 5 == 0) {
                throw std::runtime_error("dropped with the future");
            }
        });
        ++counts.accepted;
    } catch (const std::runtime_error&) {
        ++counts.refused;
    }
}

// Every cycle creates a pool, commits a burst (some jobs throwing, some committing more, enough at
// times to make the pool grow) and destroys it while work is still queued or running.
TEST(ThreadPoolStressTest, CreateCommitDestroyCyclesLoseNoAcceptedJob) {
    std::mt19937 random(20220305);
    std::uniform_int_distribution<int> burst(0, 48);
    Counts counts;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        ThreadPool* pool = ThreadPool::Instance();
        const int jobs = burst(random);
        for (int i = 0; i < jobs; ++i) {
            commitJob(pool, counts, 0, static_cast<std::uint32_t>(random()));
        }
        ASSERT_LE(pool->workerCount(), ThreadPool::kMaxWorkers);
        ThreadPool::Destroy();
        ASSERT_EQ(counts.ran.load(), counts.accepted.load()) << "cycle " << cycle;
    }
    // Nothing outside the pool commits during destruction, so every refusal came from a follow-up job.
    EXPECT_GT(counts.accepted.load(), kCycles);
}

}  // namespace
