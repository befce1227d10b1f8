#include "schedule/schedule_records.h"

#include "schedule/schedule_text.h"

#include <optional>
#include <string>

namespace {

constexpr struct {
    ScheduleMode mode;
    const char* name;
} kModeNames[] = {
    {ScheduleMode::Full, "full"}, {ScheduleMode::Limit, "limit"}, {ScheduleMode::Pause, "pause"}};

const std::string* textOf(const SettingsStore::Record& record, const char* name) {
    const auto found = record.find(name);
    return found != record.end() ? std::get_if<std::string>(&found->second) : nullptr;
}

const std::uint32_t* numberOf(const SettingsStore::Record& record, const char* name) {
    const auto found = record.find(name);
    return found != record.end() ? std::get_if<std::uint32_t>(&found->second) : nullptr;
}

std::optional<ScheduleWindow> windowOf(const SettingsStore::Record& record) {
    const std::string* days = textOf(record, "days");
    const std::string* start = textOf(record, "start");
    const std::string* end = textOf(record, "end");
    const std::string* mode = textOf(record, "mode");
    if (days == nullptr || start == nullptr || end == nullptr || mode == nullptr) {
        return std::nullopt;
    }
    ScheduleWindow window;
    const std::optional<std::uint8_t> weekdays = ParseWeekdayDigits(*days);
    const std::optional<std::uint16_t> from = ParseClockTime(*start, false);
    const std::optional<std::uint16_t> to = ParseClockTime(*end, true);
    if (!weekdays || !from || !to) {
        return std::nullopt;
    }
    window.days = *weekdays;
    window.start = *from;
    window.end = *to;
    bool known = false;
    for (const auto& named : kModeNames) {
        if (*mode == named.name) {
            window.mode = named.mode;
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    if (window.mode == ScheduleMode::Limit) {
        const std::uint32_t* limit = numberOf(record, "kbps");
        window.kibPerSecond = limit != nullptr ? *limit : 0;
    }
    return IsValidWindow(window) ? std::optional(window) : std::nullopt;
}

}  // namespace

SpeedSchedule ScheduleFromRecords(const SettingsStore::Records& records) {
    SpeedSchedule schedule;
    for (const SettingsStore::Record& record : records) {
        if (schedule.size() == kMostScheduleWindows) {
            break;
        }
        if (std::optional<ScheduleWindow> window = windowOf(record)) {
            schedule.push_back(*window);
        }
    }
    return schedule;
}

SettingsStore::Records ScheduleRecords(const SpeedSchedule& schedule) {
    SettingsStore::Records records;
    for (const ScheduleWindow& window : schedule) {
        SettingsStore::Record& record = records.emplace_back();
        record["days"] = WeekdayDigits(window.days);
        record["start"] = ClockTimeText(window.start);
        record["end"] = ClockTimeText(window.end);
        for (const auto& named : kModeNames) {
            if (named.mode == window.mode) {
                record["mode"] = std::string(named.name);
            }
        }
        if (window.mode == ScheduleMode::Limit) {
            record["kbps"] = window.kibPerSecond;
        }
    }
    return records;
}
