#pragma once

#include <chrono>

// What a store request waits with between attempts. Tests put in one that does not sleep.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

// Really sleeps.
WaitClock& systemWaitClock();
