/*
 * Checks the values shared across the process and the clock text used beside them. The values are
 * set once on the main thread and then read from another, so a copy kept per thread would fail.
 */
#include "service/common_values.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

int64_t systemMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(CommonValues, WhatStartUpSetsIsWhatEveryThreadReads) {
    setCommonValues(
        {"steam_cn", "0123456789abcdef0123456789abcdef", "Intel(R) Core(TM) i7_VER_2.0", 20240131235959ULL});
    CommonValues seen;
    std::thread reader([&] { seen = commonValues(); });
    // The join has to come before the checks: it makes the reader's write to the captured variable
    // visible here.
    reader.join();
    EXPECT_EQ(seen.channel, "steam_cn");
    EXPECT_EQ(seen.hwid, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(seen.verify, "Intel(R) Core(TM) i7_VER_2.0");
    EXPECT_EQ(seen.version, 20240131235959ULL);
}

TEST(CommonValues, ChannelDefaultsToMain) {
    EXPECT_EQ(CommonValues{}.channel, "main");
}

TEST(CurrentTimeMillis, IsTheSystemClockInPlainDecimalMilliseconds) {
    // The clock is read on both sides of the call, so the value has to lie between the two
    // readings, provided the clock is not set back meanwhile.
    const int64_t before = systemMillis();
    const std::string text = currentTimeMillis();
    const int64_t after = systemMillis();

    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_NE(text.front(), '0');
    const int64_t value = std::stoll(text);
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
}

}  // namespace
