/*
 * Turns the link time into one decimal number by printing the local calendar fields side by side
 * and parsing the digits back.
 */
#include "state/build_stamp.h"

#include "state/link_time.h"

#include <charconv>
#include <cstdio>
#include <ctime>

std::uint64_t formatBuildStamp(std::time_t linkTime) {
    // localtime_r need not look at TZ again by itself.
    tzset();
    std::tm local{};
    if (localtime_r(&linkTime, &local) == nullptr) {
        return 0;
    }
    char digits[64];
    const int length =
        std::snprintf(digits, sizeof digits, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof digits) {
        return 0;
    }
    std::uint64_t stamp = 0;
    const auto parsed = std::from_chars(digits, digits + length, stamp);
    // The whole text must be digits: a year below 1000 is padded with spaces, which from_chars
    // does not skip, so it gives 0, as does a number beyond 64 bits.
    if (parsed.ec != std::errc{} || parsed.ptr != digits + length) {
        return 0;
    }
    return stamp;
}

std::uint64_t computeBuildStamp() {
    return formatBuildStamp(embeddedLinkTime());
}
