#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace xldl {

// One allowance of bytes per second for every transfer of the engine together, so that a new limit holds
// at once for the transfers already running. A transfer that finds no allowance pauses until the next
// refill; one that finds some takes all it got, running the allowance into debt that later refills pay
// back, since libcurl hands over its buffer whole.
class SpeedLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // 0 or less: no limit.
    void setLimit(int64_t bytesPerSecond, Clock::time_point now) {
        limit_ = std::max<int64_t>(bytesPerSecond, 0);
        allowance_ = 0;
        last_ = now;
    }
    bool limited() const { return limit_ > 0; }
    int64_t limit() const { return limit_; }

    bool take(size_t bytes) {
        if (limit_ == 0) {
            return true;
        }
        if (allowance_ <= 0) {
            return false;
        }
        allowance_ -= static_cast<double>(bytes);
        return true;
    }

    void refill(Clock::time_point now) {
        if (limit_ == 0) {
            return;
        }
        const double seconds = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        // A quarter of a second's worth at most (16 KiB for the lowest limits): a pause is not saved up
        // into a burst.
        const double most = std::max(static_cast<double>(limit_) / 4, 16.0 * 1024);
        allowance_ = std::min(allowance_ + seconds * static_cast<double>(limit_), most);
    }
    bool hasAllowance() const { return limit_ == 0 || allowance_ > 0; }
    // How long after `now` refills bring the allowance above nothing again; zero when there is one.
    Clock::duration untilAllowance(Clock::time_point now) const {
        if (hasAllowance()) {
            return Clock::duration::zero();
        }
        const auto owed = std::chrono::duration<double>((1.0 - allowance_) / static_cast<double>(limit_));
        const auto left = std::chrono::duration_cast<Clock::duration>(owed) - (now - last_);
        return std::max(left, Clock::duration::zero());
    }

private:
    int64_t limit_ = 0;
    double allowance_ = 0;
    Clock::time_point last_{};
};

}  // namespace xldl
