#pragma once

#include "download/download_list.h"
#include "schedule/speed_schedule.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The clocks the schedule is followed by: the wall clock, whose local time decides, and a steady one
// beside it, by which a wall clock that was set, or that ran on while the machine slept, is noticed.
class ScheduleClock {
public:
    virtual ~ScheduleClock() = default;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
};

// The system's clocks.
const ScheduleClock& systemScheduleClock();

// Follows the bandwidth schedule for the download list and the engine. The limit in force goes to the
// engine (the settings' own limit outside every window, none in a full-speed one), and a pause window
// holds the list's downloads (DownloadList::setSchedulePause). What it decided holds until the time the
// rule gave for the next change, or until the wall clock went otherwise than the steady one: then it
// decides again by what the wall clock shows.
class SpeedScheduler {
public:
    // `applyLimit` gives the engine a limit in KiB/s for every download together, 0 for none.
    SpeedScheduler(const ScheduleClock& clock, DownloadList& list,
                   std::function<void(std::uint32_t)> applyLimit);

    // The schedule and the limit outside its windows, as the settings have them now: what they say holds
    // at once, and the engine is given its limit again.
    void setSchedule(SpeedSchedule schedule, std::uint32_t ownLimit);
    // On a steady timer: decides again when the next change is due or the wall clock jumped.
    void follow();
    // What holds now, and until when.
    const ScheduleState& state() const { return state_; }

private:
    void Decide(std::chrono::system_clock::time_point now);

    const ScheduleClock& clock_;
    DownloadList& list_;
    std::function<void(std::uint32_t)> applyLimit_;
    SpeedSchedule schedule_;
    std::uint32_t ownLimit_ = 0;
    ScheduleState state_;
    std::optional<std::uint32_t> appliedLimit_;
    // Both clocks when they were last read, to tell a jump of the wall clock from time passing.
    std::chrono::system_clock::time_point lastWall_;
    std::chrono::steady_clock::time_point lastSteady_;
    bool decided_ = false;
};
