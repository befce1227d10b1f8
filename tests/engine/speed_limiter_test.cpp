#include "speed_limiter.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(limiter.take(60 * 1024));
    EXPECT_FALSE(limiter.take(1));
    const auto wait = limiter.untilAllowance(start + 100ms);
    EXPECT_GT(wait, 490ms);
    EXPECT_LT(wait, 510ms);
    // Time since the last refill counts.
    EXPECT_LT(limiter.untilAllowance(start + 300ms), 310ms);
    EXPECT_EQ(limiter.untilAllowance(start + 2s), 0s);

    limiter.refill(start + 100ms + wait);
    EXPECT_TRUE(limiter.hasAllowance());
}

}  // namespace
