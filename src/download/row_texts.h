#pragma once

#include "platform/user_texts.h"

#include <cstdint>
#include <string>

// The texts of a download row and of the download list's messages, in the words and numbers of `texts`.
// No Qt: the list view shows them.

// "%0.2fMB" of a byte count and "%0.2fMB/s" of a speed, in single precision.
std::string FormatMegabytes(std::int64_t bytes, const UserTexts& texts = writtenTexts());
std::string FormatSpeed(std::int32_t bytesPerSecond, const UserTexts& texts = writtenTexts());

// "123.45MB/300.00MB"; only the one size while the total is not known yet, which the engine reports as
// a total no larger than what has arrived.
std::string FormatDoneOfTotal(std::int64_t done, std::int64_t total, const UserTexts& texts = writtenTexts());

// "01:23" under an hour, "1:02:03" from an hour on; empty for a negative time or for 100 hours and
// more, which is no estimate worth showing.
std::string FormatRemaining(std::int64_t seconds);

// The speed, and beside it the time left while the total is known and bytes arrive:
// "2.50MB/s 剩余 01:23".
std::string SpeedText(std::int64_t done, std::int64_t total, std::int32_t bytesPerSecond,
                      const UserTexts& texts = writtenTexts());

// A disk space for people: "1.25 GB", or "300.00 MB" under a gibibyte.
std::string FormatSpace(std::uint64_t bytes, const UserTexts& texts = writtenTexts());

// The message for a download that stopped, or may not start, for want of space in its folder.
std::string DiskFullText(const std::string& fileName, const std::string& folder, std::uint64_t needed,
                         std::uint64_t available, const UserTexts& texts = writtenTexts());
