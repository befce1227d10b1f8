#pragma once

#include <cstdint>
#include <functional>

// The steady clock that the windows' time limits read, in nanoseconds. Tests may replace it.
std::int64_t SteadyNowNanoseconds();

// Installs another clock source for the whole process; an empty function restores the real one.
// Install it before any window reads the clock and remove it after they are gone.
void SetSteadyClockSource(std::function<std::int64_t()> source);
