#include "schedule/speed_schedule.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr std::int64_t kDaySeconds = 24 * 60 * 60;
constexpr std::int64_t kWeekSeconds = kDaysPerWeek * kDaySeconds;
// Beyond a week and the hour a change of summer time moves the wall clock, nothing new can come.
constexpr std::int64_t kHorizonSeconds = kWeekSeconds + 2 * kDaySeconds;
// No zone changes its offset twice within this, so a step of at most this long sees every change.
constexpr std::int64_t kLongestStep = 6 * 60 * 60;

// A moment as the wall clock shows it: seconds since Monday 00:00 of its week, and the zone's offset.
struct WallTime {
    std::int64_t weekSecond = 0;
    long offset = 0;
};

WallTime wallTimeAt(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    const int weekday = (local.tm_wday + 6) % kDaysPerWeek;  // Monday first
    // A leap second belongs to the minute it ends.
    const int second = std::min(local.tm_sec, 59);
    return {weekday * kDaySeconds + local.tm_hour * 3600 + local.tm_min * 60 + second, local.tm_gmtoff};
}

// How far `to` lies after `from` in the week, going forwards: 0 to a week less a second.
std::int64_t ahead(std::int64_t from, std::int64_t to) {
    return ((to - from) % kWeekSeconds + kWeekSeconds) % kWeekSeconds;
}

std::int64_t lengthOf(const ScheduleWindow& window) {
    const int minutes =
        window.end > window.start ? window.end - window.start : window.end + kMinutesPerDay - window.start;
    return std::int64_t{minutes} * 60;
}

// Calls `each` with the second of the week at which each of the window's days starts it.
template <typename Each>
void forEachStart(const ScheduleWindow& window, Each each) {
    for (int day = 0; day < kDaysPerWeek; ++day) {
        if ((window.days & (1u << day)) != 0) {
            each(day * kDaySeconds + std::int64_t{window.start} * 60);
        }
    }
}

ScheduleInForce inForceAt(const SpeedSchedule& schedule, std::int64_t weekSecond) {
    const ScheduleWindow* holding = nullptr;
    std::int64_t latestStart = kWeekSeconds;
    for (const ScheduleWindow& window : schedule) {
        if (!IsValidWindow(window)) {
            continue;
        }
        const std::int64_t length = lengthOf(window);
        forEachStart(window, [&](std::int64_t start) {
            const std::int64_t since = ahead(start, weekSecond);
            if (since < length && since <= latestStart) {
                holding = &window;
                latestStart = since;
            }
        });
    }
    if (holding == nullptr) {
        return {};
    }
    const bool limit = holding->mode == ScheduleMode::Limit;
    return {true, holding->mode, limit ? holding->kibPerSecond : 0};
}

// Seconds from `weekSecond` to the next start or end of a window, at most a week.
std::int64_t toNextEdge(const SpeedSchedule& schedule, std::int64_t weekSecond) {
    std::int64_t nearest = kWeekSeconds;
    for (const ScheduleWindow& window : schedule) {
        if (!IsValidWindow(window)) {
            continue;
        }
        const std::int64_t length = lengthOf(window);
        forEachStart(window, [&](std::int64_t start) {
            for (const std::int64_t edge : {start, start + length}) {
                const std::int64_t wait = ahead(weekSecond, edge);
                nearest = std::min(nearest, wait == 0 ? kWeekSeconds : wait);
            }
        });
    }
    return nearest;
}

// The first second after `from` at which the zone's offset is no longer `offset`, given that it is at
// `changed`.
std::time_t firstSecondOfNewOffset(std::time_t from, std::time_t changed, long offset) {
    while (changed - from > 1) {
        const std::time_t middle = from + (changed - from) / 2;
        if (wallTimeAt(middle).offset == offset) {
            from = middle;
        } else {
            changed = middle;
        }
    }
    return changed;
}

}  // namespace

bool IsValidWindow(const ScheduleWindow& window) {
    const bool days = window.days != 0 && window.days < (1u << kDaysPerWeek);
    const bool times = window.start < kMinutesPerDay && window.end <= kMinutesPerDay;
    const bool limit = window.mode != ScheduleMode::Limit ||
                       (window.kibPerSecond >= 1 && window.kibPerSecond <= kMostScheduleKibPerSecond);
    const bool mode = window.mode == ScheduleMode::Full || window.mode == ScheduleMode::Limit ||
                      window.mode == ScheduleMode::Pause;
    return days && times && limit && mode;
}

ScheduleState ScheduleAt(const SpeedSchedule& schedule, std::chrono::system_clock::time_point now) {
    const std::time_t start =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    WallTime wall = wallTimeAt(start);
    ScheduleState state{inForceAt(schedule, wall.weekSecond), std::nullopt};
    if (std::none_of(schedule.begin(), schedule.end(), IsValidWindow)) {
        return state;
    }
    // From edge to edge of the windows, as the wall clock runs; where the zone's offset changes on the
    // way, the wall clock jumps there, and what it shows after the jump decides.
    std::time_t moment = start;
    while (moment - start < kHorizonSeconds) {
        std::time_t next = moment + std::min(toNextEdge(schedule, wall.weekSecond), kLongestStep);
        WallTime then = wallTimeAt(next);
        if (then.offset != wall.offset) {
            next = firstSecondOfNewOffset(moment, next, wall.offset);
            then = wallTimeAt(next);
        }
        moment = next;
        wall = then;
        if (inForceAt(schedule, wall.weekSecond) != state.inForce) {
            state.until = std::chrono::system_clock::from_time_t(moment);
            break;
        }
    }
    return state;
}
