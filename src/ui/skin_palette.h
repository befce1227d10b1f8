#pragma once

#include <cstdint>

// The colours of the skin's palette that the program itself gives to controls (0xAARRGGBB); the layouts
// use the same values.
namespace palette {
// The membership's colour, and that of what is done: a paid order, a finished download.
inline constexpr std::uint32_t kGold = 0xFFFFCE47;
// Amounts, and what still waits for the user's money.
inline constexpr std::uint32_t kPrice = 0xFFFF6B4A;
}  // namespace palette
