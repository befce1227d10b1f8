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

}  // namespace
