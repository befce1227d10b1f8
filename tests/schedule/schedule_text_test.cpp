/*
 * Covers the text forms of a schedule: clock times and weekday digits, each read and written, and
 * the sentence the page shows for the state in force. The sentence depends on the local calendar,
 * so its test sets a time zone first and passes the present moment in.
 */
#include "schedule/schedule_text.h"

#include "support/schedule_cases.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using schedule_cases::moment;
using testing_support::ScopedEnv;

TEST(ScheduleText, ClockTimesReadAndWrite) {
    // Minutes count from midnight, so "23:59" is 23 * 60 + 59 = 1439. The flag lets "24:00"
    // through as 1440, for a window's end; "24:01" fails even then.
    const struct {
        const char* text;
        bool endOfDay;
        std::optional<std::uint16_t> minutes;
    } cases[] = {
        {"08:00", false, 480}, {"8:00", false, 480},         {"00:00", false, 0},   {"23:59", false, 1439},
        {"24:00", true, 1440}, {"24:00", false, {}},         {"24:01", true, {}},   {"12:60", false, {}},
        {"8:5", false, {}},    {"008:00", false, {}},        {"08:00 ", false, {}}, {"08-00", false, {}},
        {"", false, {}},       {":30", false, {}},           {"+8:00", false, {}},  {"-1:00", false, {}},
        {"八:00", false, {}},  {"99999999999:00", true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseClockTime(c.text, c.endOfDay), c.minutes) << c.text;
    }
    EXPECT_EQ(ClockTimeText(480), "08:00");
    EXPECT_EQ(ClockTimeText(0), "00:00");
    EXPECT_EQ(ClockTimeText(1440), "24:00");
}

TEST(ScheduleText, WeekdaysAreTheirDigitsMondayFirst) {
    // Monday is bit 0 and Sunday bit 6. Reading takes the digits in any order and repeated: "1123"
    // sets bits 0, 1 and 2.
    EXPECT_EQ(WeekdayDigits(0b0011111), "12345");
    EXPECT_EQ(WeekdayDigits(0b1000000), "7");
    EXPECT_EQ(ParseWeekdayDigits("12345"), 0b0011111);
    EXPECT_EQ(ParseWeekdayDigits("71"), 0b1000001);
    EXPECT_EQ(ParseWeekdayDigits("1123"), 0b0000111);
    for (const char* bad : {"", "0", "8", "1,2", "一", " 1"}) {
        EXPECT_FALSE(ParseWeekdayDigits(bad)) << bad;
    }
}

TEST(ScheduleText, ThePageSaysWhatHoldsAndWhenAPauseEnds) {
    const ScopedEnv timeZone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The C library goes on with the zone it read before until tzset reads TZ again.
    tzset();
    using enum ScheduleMode;
    const auto until = [](const char* text) { return std::optional(moment(text)); };
    // Saturday 2026-03-28, the evening before summer time begins.
    const auto now = moment("2026-03-28 23:30 +0100");
    // The day is told by the calendar, not by hours passed. From Saturday 23:30, Sunday 08:00 is
    // only 7.5 hours away and yet "明天"; Monday 06:00, 29.5 hours away, is named by its weekday.
    const struct {
        ScheduleState state;
        const char* text;
    } cases[] = {
        {{{false, Full, 0}, until("2026-03-29 08:00 +0200")}, ""},
        {{{true, Full, 0}, until("2026-03-29 08:00 +0200")}, "按计划全速下载"},
        {{{true, Limit, 200}, until("2026-03-29 08:00 +0200")}, "按计划限速 200 KB/s"},
        {{{true, Pause, 0}, until("2026-03-28 23:45 +0100")}, "按计划暂停至 23:45"},
        {{{true, Pause, 0}, until("2026-03-29 08:00 +0200")}, "按计划暂停至明天 08:00"},
        {{{true, Pause, 0}, until("2026-03-30 06:00 +0200")}, "按计划暂停至周一 06:00"},
        {{{true, Pause, 0}, std::nullopt}, "按计划暂停"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScheduleStateText(c.state, now), c.text) << c.text;
    }
    tzset();
}

}  // namespace
