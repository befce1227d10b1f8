#include "schedule/schedule_text.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

std::tm localDay(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// Days from the local date of `from` to that of `to`.
int daysBetween(const std::tm& from, const std::tm& to) {
    // Whole dates only, counted at noon so that a day of 23 or 25 hours makes no difference.
    std::tm a = from;
    std::tm b = to;
    for (std::tm* day : {&a, &b}) {
        day->tm_hour = 12;
        day->tm_min = 0;
        day->tm_sec = 0;
        day->tm_isdst = -1;
    }
    const double seconds = std::difftime(std::mktime(&b), std::mktime(&a));
    return static_cast<int>((seconds + (seconds < 0 ? -43200 : 43200)) / 86400);
}

constexpr const char* kSchedule = "ScheduleText";

// "按计划暂停至 08:00", "按计划暂停至明天 08:00" or "按计划暂停至周一 08:00" for a moment after `now`.
std::string pausedUntilText(std::chrono::system_clock::time_point moment,
                            std::chrono::system_clock::time_point now, const UserTexts& texts) {
    const std::tm then = localDay(moment);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", then.tm_hour, then.tm_min);
    const int days = daysBetween(localDay(now), then);
    if (days <= 0) {
        return texts.say(kSchedule, TAV_TEXT("ScheduleText", "按计划暂停至 %1"), {clock});
    }
    if (days == 1) {
        return texts.say(kSchedule, TAV_TEXT("ScheduleText", "按计划暂停至明天 %1"), {clock});
    }
    const std::string day = texts.say(kSchedule, kWeekdayNames[(then.tm_wday + 6) % kDaysPerWeek]);
    return texts.say(kSchedule, TAV_TEXT("ScheduleText", "按计划暂停至周%1 %2"), {day, clock});
}

}  // namespace

std::string ClockTimeText(std::uint16_t minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(minutes / 60),
                  static_cast<unsigned>(minutes % 60));
    return text;
}

std::optional<std::uint16_t> ParseClockTime(std::string_view text, bool endOfDay) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) {
        return std::nullopt;
    }
    unsigned hours = 0;
    unsigned minutes = 0;
    const auto whole = [](std::string_view digits, unsigned& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    if (!whole(text.substr(0, colon), hours) || !whole(text.substr(colon + 1), minutes) || minutes > 59) {
        return std::nullopt;
    }
    const unsigned total = hours * 60 + minutes;
    if (total < kMinutesPerDay || (endOfDay && total == kMinutesPerDay)) {
        return static_cast<std::uint16_t>(total);
    }
    return std::nullopt;
}

std::string WeekdayDigits(std::uint8_t days) {
    std::string digits;
    for (int day = 0; day < kDaysPerWeek; ++day) {
        if ((days & (1u << day)) != 0) {
            digits += static_cast<char>('1' + day);
        }
    }
    return digits;
}

std::optional<std::uint8_t> ParseWeekdayDigits(std::string_view text) {
    std::uint8_t days = 0;
    for (const char digit : text) {
        if (digit < '1' || digit > '7') {
            return std::nullopt;
        }
        days |= static_cast<std::uint8_t>(1u << (digit - '1'));
    }
    return days != 0 ? std::optional(days) : std::nullopt;
}

std::string ScheduleStateText(const ScheduleState& state, std::chrono::system_clock::time_point now,
                              const UserTexts& texts) {
    if (!state.inForce.scheduled) {
        return {};
    }
    switch (state.inForce.mode) {
        case ScheduleMode::Full:
            return texts.say(kSchedule, TAV_TEXT("ScheduleText", "按计划全速下载"));
        case ScheduleMode::Limit:
            return texts.say(kSchedule, TAV_TEXT("ScheduleText", "按计划限速 %1 KB/s"),
                             {texts.whole(state.inForce.kibPerSecond)});
        case ScheduleMode::Pause:
            return state.until ? pausedUntilText(*state.until, now, texts)
                               : texts.say(kSchedule, TAV_TEXT("ScheduleText", "按计划暂停"));
    }
    return {};
}
