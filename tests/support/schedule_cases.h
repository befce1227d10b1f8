#pragma once

#include "schedule/speed_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>

// "days 31 8:0-18:0 mode 1 200 KiB/s", for a failed check to show.
inline void PrintTo(const ScheduleWindow& window, std::ostream* out) {
    *out << "days " << static_cast<int>(window.days) << " " << window.start / 60 << ":" << window.start % 60
         << "-" << window.end / 60 << ":" << window.end % 60 << " mode " << static_cast<int>(window.mode)
         << " " << window.kibPerSecond << " KiB/s";
}

// Windows and moments written as people read them, for the tables of the schedule's tests.
namespace schedule_cases {

// A window from the digits of its weekdays ("12345", Monday 1) and "HH:MM" times.
inline ScheduleWindow window(const char* days, const char* start, const char* end, ScheduleMode mode,
                             std::uint32_t kib = 0) {
    ScheduleWindow made;
    for (const char* day = days; *day != '\0'; ++day) {
        made.days = static_cast<std::uint8_t>(made.days | (1u << (*day - '1')));
    }
    const auto minutesOf = [](const char* text) {
        int hours = 0;
        int minutes = 0;
        EXPECT_EQ(std::sscanf(text, "%d:%d", &hours, &minutes), 2) << text;
        return static_cast<std::uint16_t>(hours * 60 + minutes);
    };
    made.start = minutesOf(start);
    made.end = minutesOf(end);
    made.mode = mode;
    made.kibPerSecond = kib;
    return made;
}

// The moment "2026-03-29 01:50 +0100" names: a local time and the offset it has there.
inline std::chrono::system_clock::time_point moment(const char* text) {
    std::tm time{};
    char sign = '+';
    int offset = 0;
    const int read = std::sscanf(text, "%d-%d-%d %d:%d %c%d", &time.tm_year, &time.tm_mon, &time.tm_mday,
                                 &time.tm_hour, &time.tm_min, &sign, &offset);
    EXPECT_EQ(read, 7) << text;
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    const long seconds = (offset / 100 * 60 + offset % 100) * 60L * (sign == '-' ? -1 : 1);
    return std::chrono::system_clock::from_time_t(timegm(&time) - seconds);
}

// The same form of a moment, in the zone TZ names.
inline std::string momentText(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %z", &local);
    return text;
}

}  // namespace schedule_cases
