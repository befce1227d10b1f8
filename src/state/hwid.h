#pragma once

#include <string>
#include <string_view>

// Appended to the machine description before it is hashed; part of what the service knows.
inline constexpr std::string_view kUserInfoSuffix = "_VER_2.0";

// The MD5 digest of `bytes` as 32 lower-case hex digits; empty when the digest cannot be computed.
std::string md5Hex(std::string_view bytes);

// Appends kUserInfoSuffix to `userInfo` (it stays there) and returns the user identifier, the MD5 hex
// digest of the result; empty on failure.
std::string deriveHwid(std::string& userInfo);
