#pragma once

#include <cstdint>
#include <ctime>

// `linkTime` in the current time zone as the number with the decimal digits YYYYMMDDhhmmss,
// e.g. 20220305080706; 0 when the time cannot be converted.
std::uint64_t formatBuildStamp(std::time_t linkTime);

// The stamp of this executable's own link time.
std::uint64_t computeBuildStamp();
