#pragma once

#include "platform/user_texts.h"
#include "schedule/speed_schedule.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The schedule in words: the times and days as the settings file and the dialog write them, and what the
// download page says of what is in force.

// "08:00" for 480 minutes after midnight; "24:00" for the end of a day.
std::string ClockTimeText(std::uint16_t minutes);
// The minutes after midnight of "8:00" or "08:00" (00:00 to 23:59, and with `endOfDay` 24:00 too);
// nothing for anything else.
std::optional<std::uint16_t> ParseClockTime(std::string_view text, bool endOfDay);

// The days of a window as the digits of their weekdays, Monday 1 to Sunday 7: "12345".
std::string WeekdayDigits(std::uint8_t days);
// The days of "12345" (in any order); nothing for an empty text or one with anything but 1 to 7.
std::optional<std::uint8_t> ParseWeekdayDigits(std::string_view text);

// The names of the days on the dialog's buttons, Monday first: "一" ... "日".
inline constexpr const char* kWeekdayNames[kDaysPerWeek] = {
    TAV_TEXT("ScheduleText", "一"), TAV_TEXT("ScheduleText", "二"), TAV_TEXT("ScheduleText", "三"),
    TAV_TEXT("ScheduleText", "四"), TAV_TEXT("ScheduleText", "五"), TAV_TEXT("ScheduleText", "六"),
    TAV_TEXT("ScheduleText", "日")};

// What the download page says of what the schedule holds at `now`: "按计划限速 200 KB/s",
// "按计划全速下载", "按计划暂停至 08:00" ("至明天 08:00", "至周一 08:00" when it is not today); empty outside
// every window.
std::string ScheduleStateText(const ScheduleState& state, std::chrono::system_clock::time_point now,
                              const UserTexts& texts = writtenTexts());
