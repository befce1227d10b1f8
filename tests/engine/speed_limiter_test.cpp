#include "speed_limiter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using xldl::SpeedLimiter;
using namespace std::chrono_literals;

// The engine's loop sleeps until the allowance comes back: too early and it turns for nothing, too late
// and a limited download runs slower than its limit.
TEST(SpeedLimiter, TellsWhenARunOfDebtIsPaidBack) {
    const SpeedLimiter::Clock::time_point start{};
    SpeedLimiter limiter;
    EXPECT_EQ(limiter.untilAllowance(start), 0s) << "no limit";

    limiter.setLimit(100 * 1024, start);
    EXPECT_FALSE(limiter.hasAllowance());
    limiter.refill(start + 100ms);
    ASSERT_TRUE(limiter.hasAllowance());
    EXPECT_EQ(limiter.untilAllowance(start + 100ms), 0s);

    // 10 KiB were allowed, 60 KiB taken: 50 KiB of debt, half a second at 100 KiB/s.
    EXPECT_TRUE(limiter.take(60 * 1024, nullptr, nullptr));
    EXPECT_FALSE(limiter.take(1, nullptr, nullptr));
    const auto wait = limiter.untilAllowance(start + 100ms);
    EXPECT_GT(wait, 490ms);
    EXPECT_LT(wait, 510ms);
    // Time since the last refill counts.
    EXPECT_LT(limiter.untilAllowance(start + 300ms), 310ms);
    EXPECT_EQ(limiter.untilAllowance(start + 2s), 0s);

    limiter.refill(start + 100ms + wait);
    EXPECT_TRUE(limiter.hasAllowance());
}

// Three tasks, the first with two connections, all refused and paused. Turns go task by task, and
// within a task to the connection paused longest, each turn paying for what was refused: a task listed
// first, or with more connections, does not take every refill.
TEST(SpeedLimiter, PausedTransfersGoOnInTurnsTaskByTask) {
    const SpeedLimiter::Clock::time_point start{};
    SpeedLimiter limiter;
    limiter.setLimit(64 * 1024, start);
    int a1 = 0, a2 = 0, b = 0, c = 0;
    const int taskA = 0, taskB = 0, taskC = 0;
    for (void* who : {static_cast<void*>(&a1), static_cast<void*>(&a2)}) {
        EXPECT_FALSE(limiter.take(16 * 1024, who, &taskA));
    }
    EXPECT_FALSE(limiter.take(16 * 1024, &b, &taskB));
    EXPECT_FALSE(limiter.take(16 * 1024, &c, &taskC));
    EXPECT_EQ(limiter.nextTurn(), nullptr) << "no allowance yet";

    // Each refill of 16 KiB pays for one turn.
    const std::vector<void*> expected = {&a1, &b, &c, &a2, &b, &c, &a1};
    auto now = start;
    for (size_t i = 0; i < expected.size(); ++i) {
        now += 250ms;
        limiter.refill(now);
        void* who = limiter.nextTurn();
        ASSERT_EQ(who, expected[i]) << "turn " << i;
        EXPECT_EQ(limiter.nextTurn(), nullptr) << "turn " << i << " used the whole refill";
        EXPECT_TRUE(limiter.take(16 * 1024, who,
                                 who == &b   ? &taskB
                                 : who == &c ? &taskC
                                             : &taskA))
            << "a turn lets the bytes through however late they come";
        // Asking again straight away, it is refused and waits behind the others.
        EXPECT_FALSE(limiter.take(16 * 1024, who, who == &b ? &taskB : who == &c ? &taskC : &taskA));
    }

    // While others wait, a transfer that was not paused waits behind them even when there is allowance.
    now += 250ms;
    limiter.refill(now);
    int newcomer = 0;
    EXPECT_FALSE(limiter.take(1024, &newcomer, &taskB));

    // A transfer that is gone gives back the turn it was paid; the others still get theirs.
    limiter.forget(limiter.nextTurn());
    EXPECT_NE(limiter.nextTurn(), nullptr);

    // Lifted, every waiter goes on at once.
    limiter.setLimit(0, now);
    int resumed = 0;
    while (limiter.nextTurn() != nullptr) {
        ++resumed;
    }
    EXPECT_EQ(resumed, 3) << "a1, a2 and the newcomer";
}

// Transfers of a few tasks that ask again as soon as they are let through, each handing over `chunk` bytes
// at a time, as libcurl hands over its buffer; `joins` is when it first asks.
struct Transfer {
    int task;
    size_t chunk;
    std::chrono::milliseconds joins{0};
};

// The engine's loop on a clock this moves: refill, the turns, then the transfers' writes (the resumed
// ones first with what they were refused), again at once while there is allowance and it gave turns,
// else 10 ms later. What each task got from `from` to `until`.
std::vector<double> bytesOfEachTask(int64_t limit, const std::vector<Transfer>& transfers, int tasks,
                                    std::chrono::milliseconds from, std::chrono::milliseconds until) {
    const SpeedLimiter::Clock::time_point start{};
    SpeedLimiter limiter;
    limiter.setLimit(limit, start);
    // The limiter knows transfers and tasks by address only.
    std::vector<char> waiters(transfers.size());
    std::vector<char> groups(static_cast<size_t>(tasks));
    std::vector<bool> waiting(transfers.size(), false);
    std::vector<double> got(static_cast<size_t>(tasks), 0);
    auto write = [&](size_t i, std::chrono::milliseconds at) {
        const Transfer& t = transfers[i];
        if (!limiter.take(t.chunk, &waiters[i], &groups[static_cast<size_t>(t.task)])) {
            waiting[i] = true;
            return false;
        }
        if (at >= from && at < until) {
            got[static_cast<size_t>(t.task)] += static_cast<double>(t.chunk);
        }
        return true;
    };
    for (auto at = std::chrono::milliseconds(0); at < until;) {
        limiter.refill(start + at);
        std::vector<size_t> resumed;
        while (void* who = limiter.nextTurn()) {
            resumed.push_back(static_cast<size_t>(static_cast<char*>(who) - waiters.data()));
        }
        for (size_t i : resumed) {
            waiting[i] = false;
            EXPECT_TRUE(write(i, at)) << "a turn lets the refused bytes through";
        }
        for (size_t i = 0; i < transfers.size(); ++i) {
            while (!waiting[i] && transfers[i].joins <= at && write(i, at)) {
            }
        }
        if (resumed.empty() || !limiter.hasAllowance()) {
            at += 10ms;
        }
    }
    return got;
}

// Turns are shared out by bytes: under one limit each task gets its part however large the buffers its
// transfers hand over, however many transfers it has, and whenever it started.
TEST(SpeedLimiter, EachTaskGetsItsPartInBytes) {
    struct Case {
        const char* name;
        int64_t limit;
        int tasks;
        std::vector<Transfer> transfers;
        std::chrono::milliseconds from, until;  // the window measured
    };
    constexpr int64_t k64KiB = 64 << 10;
    constexpr int64_t k1MiB = 1 << 20;
    const std::vector<Case> cases = {
        {"equal buffers", k64KiB, 3, {{0, 1024}, {1, 1024}, {2, 1024}}, 1s, 11s},
        // A task started before the limit keeps the large buffers it began with.
        {"16 KiB buffers beside 1 KiB ones", k64KiB, 2, {{0, 16 << 10}, {1, 1024}}, 1s, 11s},
        {"4 connections beside 1", k1MiB, 2, {{0, 4096}, {0, 4096}, {0, 4096}, {0, 4096}, {1, 4096}}, 1s, 9s},
        // The task alone for five seconds is not behind by five seconds' worth: the late one does not
        // take everything until it has as much.
        {"a task started 5 s later", k1MiB, 2, {{0, 4096}, {1, 4096, 5s}}, 5s, 10s},
        {"512 KiB at once beside 4 KiB", k1MiB, 3, {{0, 512 << 10}, {1, 4096}, {2, 4096}}, 2s, 22s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = bytesOfEachTask(c.limit, c.transfers, c.tasks, c.from, c.until);
        const double seconds = std::chrono::duration<double>(c.until - c.from).count();
        const double fair = static_cast<double>(c.limit) * seconds / c.tasks;
        double sum = 0;
        for (size_t task = 0; task < got.size(); ++task) {
            EXPECT_NEAR(got[task] / fair, 1.0, 0.1) << "task " << task;
            sum += got[task];
        }
        EXPECT_NEAR(sum / (static_cast<double>(c.limit) * seconds), 1.0, 0.05);
    }
}

}  // namespace
