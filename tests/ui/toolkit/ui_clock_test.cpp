#include "ui/toolkit/ui_clock.h"

#include "support/ui_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

// The windows' 30- and 60-second limits read this clock; a test moves it by hand.
TEST(UiClockTest, FakeClockReplacesTheSteadyClockWhileItLives) {
    const std::int64_t realBefore = SteadyNowNanoseconds();
    {
        testing_support::FakeSteadyClock clock;
        const std::int64_t start = SteadyNowNanoseconds();
        EXPECT_EQ(start, clock.now());
        // Real time moves on; the windows' clock does not.
        const auto realStart = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - realStart < 1ms) {
        }
        EXPECT_EQ(SteadyNowNanoseconds(), start);
        clock.advance(31s);
        EXPECT_EQ(SteadyNowNanoseconds() - start, std::chrono::nanoseconds(31s).count());
        // Workers read the same clock.
        std::int64_t seen = 0;
        std::thread([&] { seen = SteadyNowNanoseconds(); }).join();
        EXPECT_EQ(seen, clock.now());
    }
    EXPECT_GE(SteadyNowNanoseconds(), realBefore);
}

}  // namespace
