#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace xldl {

// One allowance of bytes per second for every transfer of the engine together, so that a new limit holds
// at once for the transfers already running. A transfer that finds no allowance pauses until the next
// refill; one that finds some takes all it got, running the allowance into debt that later refills pay
// back, since libcurl hands over its buffer whole.
//
// Paused transfers go on in turns, group (task) by group and, within a group, the one paused longest
// first: resumed in a fixed order, the first would take every refill and starve the rest. Turns are
// shared out by bytes, not by count: the group given one is the group that got the fewest bytes so far,
// so a task whose transfers hand over large buffers, or that has more of them, gets no more than the
// others. Counts start from where the others are: a task that waited for nothing (newly started, or
// slower than its share) is not owed the time it was not asking. A turn pays for the bytes the transfer
// was refused when it is given, so the next turn goes to the next one however late libcurl hands the
// bytes over again.
class SpeedLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Waiter = void*;
    using Group = const void*;

    // 0 or less: no limit.
    void setLimit(int64_t bytesPerSecond, Clock::time_point now) {
        limit_ = std::max<int64_t>(bytesPerSecond, 0);
        allowance_ = 0;
        last_ = now;
    }
    bool limited() const { return limit_ > 0; }
    int64_t limit() const { return limit_; }

    // False: `who` must pause and wait for its turn.
    bool take(size_t bytes, Waiter who, Group group) {
        if (const auto paid = prepaid_.find(who); paid != prepaid_.end()) {
            const double unpaid = static_cast<double>(bytes) - static_cast<double>(paid->second.bytes);
            allowance_ -= unpaid;
            count(paid->second.group, unpaid);
            prepaid_.erase(paid);
            return true;
        }
        if (limit_ == 0) {
            return true;
        }
        if (allowance_ > 0 && queue_.empty()) {
            allowance_ -= static_cast<double>(bytes);
            serve(group, bytes);
            return true;
        }
        enqueue(who, group, bytes);
        return false;
    }

    // The transfer whose turn it is, paid for; none while there is no allowance.
    Waiter nextTurn() {
        if (queue_.empty() || (limit_ > 0 && allowance_ <= 0)) {
            return nullptr;
        }
        // The first of the fewest: among groups that got as much, the one that had a turn longest ago.
        const auto next = std::min_element(
            queue_.begin(), queue_.end(),
            [&](const Queued& a, const Queued& b) { return received(a.group) < received(b.group); });
        // A group given a turn since the last refill asks again as soon as its transfer has written: until
        // then it is not in the queue, yet the next turn is its own if it got no more.
        if (limit_ > 0 && std::any_of(resumed_.begin(), resumed_.end(), [&](Group g) {
                return g != next->group && received(g) <= received(next->group);
            })) {
            return nullptr;
        }
        Queued group = std::move(*next);
        queue_.erase(next);
        const auto [who, bytes] = group.waiters.front();
        group.waiters.pop_front();
        if (limit_ > 0) {
            allowance_ -= static_cast<double>(bytes);
            prepaid_[who] = Paid{bytes, group.group};
            serve(group.group, bytes);
            resumed_.push_back(group.group);
        }
        if (!group.waiters.empty()) {
            queue_.push_back(std::move(group));
        }
        return who;
    }

    // `who` is gone: it waits no more, and a turn it was given is not used.
    void forget(Waiter who) {
        for (Queued& group : queue_) {
            std::erase_if(group.waiters, [&](const auto& w) { return w.first == who; });
        }
        std::erase_if(queue_, [](const Queued& group) { return group.waiters.empty(); });
        if (const auto paid = prepaid_.find(who); paid != prepaid_.end()) {
            allowance_ += static_cast<double>(paid->second.bytes);
            count(paid->second.group, -static_cast<double>(paid->second.bytes));
            if (const auto turn = std::find(resumed_.begin(), resumed_.end(), paid->second.group);
                turn != resumed_.end()) {
                resumed_.erase(turn);
            }
            prepaid_.erase(paid);
        }
    }

    void refill(Clock::time_point now) {
        resumed_.clear();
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
    struct Queued {
        Group group;
        std::deque<std::pair<Waiter, size_t>> waiters;
    };
    struct Paid {
        size_t bytes;
        Group group;
    };

    // What `group` got, counted from the level of the latest bytes let through: a group below it (new,
    // or not asking for a while) is at the level, and groups above it are ahead by what they got more.
    double received(Group group) const {
        const auto found = received_.find(group);
        return found == received_.end() ? level_ : std::max(found->second, level_);
    }
    void serve(Group group, size_t bytes) {
        level_ = received(group);
        received_[group] = level_ + static_cast<double>(bytes);
        // Those at or below the level count as at it: only groups that are ahead are remembered.
        std::erase_if(received_, [&](const auto& entry) { return entry.second <= level_; });
    }
    void count(Group group, double bytes) { received_[group] = received(group) + bytes; }

    void enqueue(Waiter who, Group group, size_t bytes) {
        auto found =
            std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.group == group; });
        if (found == queue_.end()) {
            queue_.push_back(Queued{group, {}});
            found = std::prev(queue_.end());
        }
        const auto same = std::find_if(found->waiters.begin(), found->waiters.end(),
                                       [&](const auto& w) { return w.first == who; });
        if (same == found->waiters.end()) {
            found->waiters.emplace_back(who, bytes);
        }
    }

    std::deque<Queued> queue_;
    std::map<Waiter, Paid> prepaid_;
    std::map<Group, double> received_;
    std::vector<Group> resumed_;  // since the last refill
    double level_ = 0;
    int64_t limit_ = 0;
    double allowance_ = 0;
    Clock::time_point last_{};
};

}  // namespace xldl
