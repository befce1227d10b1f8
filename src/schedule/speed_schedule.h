#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The bandwidth schedule: windows of the week, each holding the downloads at full speed, to a limit or
// paused; outside them the download limit of the settings holds. What holds is decided by the local wall
// time of the week (the system's zone, or the one TZ names): a window starts and ends when the clock on
// the wall says so, across midnight, the week's end and a change to or from summer time alike.

enum class ScheduleMode : std::uint8_t { Full, Limit, Pause };

inline constexpr int kMinutesPerDay = 24 * 60;
inline constexpr int kDaysPerWeek = 7;
// A few windows a day for a week, and a settings file that stays small.
inline constexpr std::size_t kMostScheduleWindows = 32;
// The highest limit a window sets, as the limit field of the settings takes it.
inline constexpr std::uint32_t kMostScheduleKibPerSecond = 9999999;

struct ScheduleWindow {
    // The days it starts on: bit 0 Monday ... bit 6 Sunday.
    std::uint8_t days = 0;
    // Minutes after midnight. It starts at `start` (0 to 1439) and ends at `end` (0 to 1440) of the same
    // day, or of the next day when `end` is not after `start`; when both are the same time, a day later.
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    ScheduleMode mode = ScheduleMode::Full;
    // The limit of a Limit window, in KiB/s; unused by the other modes.
    std::uint32_t kibPerSecond = 0;

    bool operator==(const ScheduleWindow&) const = default;
};

using SpeedSchedule = std::vector<ScheduleWindow>;

// Whether the window can be followed: a day, times in range, and for a Limit window a limit of 1 to
// kMostScheduleKibPerSecond. The rule passes over one that cannot.
bool IsValidWindow(const ScheduleWindow& window);

// What a window in force asks of the downloads; nothing scheduled outside every window.
struct ScheduleInForce {
    bool scheduled = false;
    ScheduleMode mode = ScheduleMode::Full;
    std::uint32_t kibPerSecond = 0;  // 0 unless the mode is Limit

    bool operator==(const ScheduleInForce&) const = default;
};

struct ScheduleState {
    ScheduleInForce inForce;
    // The first moment at which something else is in force; none when that never happens (no windows,
    // or the same in force all week).
    std::optional<std::chrono::system_clock::time_point> until;
};

// What is in force at `now`, and until when. Of the windows in force, the one that started last holds
// (of two that started at the same time, the later in the list): a short window inside a long one holds
// while it lasts, and the long one again after it. Windows next to each other that ask the same are one.
ScheduleState ScheduleAt(const SpeedSchedule& schedule, std::chrono::system_clock::time_point now);
