/*
 * Keeps a short queue of timed byte counts and derives the speed from its oldest and newest
 * entries; reset empties it, so that a pause does not count as slow time.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace xldl {

// Bytes per second over the last couple of seconds, from samples of a growing byte count.
class SpeedMeter {
public:
    using Clock = std::chrono::steady_clock;

    void sample(Clock::time_point now, int64_t totalBytes) {
        samples_.push_back({now, totalBytes});
        // Drops the oldest sample only when the second is itself two seconds old, so the span
        // stays at least that long once reached.
        while (samples_.size() > 2 && now - samples_[1].time >= kWindow) {
            samples_.pop_front();
        }
    }
    void reset() { samples_.clear(); }

    int64_t bytesPerSecond() const {
        if (samples_.size() < 2) {
            return 0;
        }
        const auto& first = samples_.front();
        const auto& last = samples_.back();
        const double seconds = std::chrono::duration<double>(last.time - first.time).count();
        // Two samples at the same instant would divide by zero.
        if (seconds <= 0) {
            return 0;
        }
        return static_cast<int64_t>(static_cast<double>(last.bytes - first.bytes) / seconds);
    }

private:
    static constexpr auto kWindow = std::chrono::seconds(2);
    struct Sample {
        Clock::time_point time;
        int64_t bytes;
    };
    std::deque<Sample> samples_;
};

}  // namespace xldl
