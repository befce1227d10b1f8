#pragma once

#include <cstdint>
#include <string>

// The values every store request carries. Written during start-up, before the first request is
// committed, and only read afterwards.

// The executable's link time as local YYYYMMDDhhmmss digits.
extern std::uint64_t g_buildStamp;
// The machine description followed by the version suffix.
extern std::string g_userInfo;
// 32 lower-case hex digits: the MD5 of g_userInfo.
extern std::string g_hwid;
// The distribution channel.
extern std::string g_channel;
