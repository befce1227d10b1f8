/*
 * Provides the shared clock that blocks the calling thread, built on first use.
 */
#include "service/wait_clock.h"

#include <thread>

namespace {

class SystemWaitClock final : public WaitClock {
public:
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

WaitClock& systemWaitClock() {
    static SystemWaitClock clock;
    return clock;
}
