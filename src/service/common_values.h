#pragma once

#include <cstdint>
#include <string>

// The values that identify this client on every request. Start-up sets them once, before the first
// request; afterwards they are only read, from any thread.
struct CommonValues {
    std::string channel = "main";
    std::string hwid;
    std::string verify;
    uint64_t version = 0;
};

void setCommonValues(CommonValues values);
const CommonValues& commonValues();

// Milliseconds since 1970-01-01 UTC from the system clock, in decimal: the "_time" of a request.
std::string currentTimeMillis();
