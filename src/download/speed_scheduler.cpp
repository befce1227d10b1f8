#include "download/speed_scheduler.h"

#include <utility>

namespace {

// More than the wall clock strays from the steady one between two looks, short of being set: it was
// set, or it ran on while the machine slept.
constexpr std::chrono::seconds kClockJump{2};

class SystemScheduleClock : public ScheduleClock {
public:
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    std::chrono::steady_clock::time_point steadyNow() const override {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace

const ScheduleClock& systemScheduleClock() {
    static const SystemScheduleClock clock;
    return clock;
}

SpeedScheduler::SpeedScheduler(const ScheduleClock& clock, DownloadList& list,
                               std::function<void(std::uint32_t)> applyLimit)
    : clock_(clock), list_(list), applyLimit_(std::move(applyLimit)) {}

void SpeedScheduler::setSchedule(SpeedSchedule schedule, std::uint32_t ownLimit) {
    schedule_ = std::move(schedule);
    ownLimit_ = ownLimit;
    appliedLimit_.reset();
    lastWall_ = clock_.wallNow();
    lastSteady_ = clock_.steadyNow();
    Decide(lastWall_);
}

void SpeedScheduler::follow() {
    const std::chrono::system_clock::time_point wall = clock_.wallNow();
    const std::chrono::steady_clock::time_point steady = clock_.steadyNow();
    const auto expected =
        lastWall_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(steady - lastSteady_);
    const bool jumped = wall > expected + kClockJump || wall < expected - kClockJump;
    lastWall_ = wall;
    lastSteady_ = steady;
    if (!decided_ || jumped || (state_.until && wall >= *state_.until)) {
        Decide(wall);
    }
}

void SpeedScheduler::Decide(std::chrono::system_clock::time_point now) {
    decided_ = true;
    state_ = ScheduleAt(schedule_, now);
    const ScheduleInForce& inForce = state_.inForce;
    std::uint32_t limit = ownLimit_;
    if (inForce.scheduled && inForce.mode == ScheduleMode::Limit) {
        limit = inForce.kibPerSecond;
    } else if (inForce.scheduled && inForce.mode == ScheduleMode::Full) {
        limit = 0;
    }
    if (appliedLimit_ != limit) {
        applyLimit_(limit);
        appliedLimit_ = limit;
    }
    list_.setSchedulePause(inForce.scheduled && inForce.mode == ScheduleMode::Pause);
}
