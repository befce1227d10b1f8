#pragma once

#include <cstdint>

// The colours of the skin's palette that the program itself gives to controls (0xAARRGGBB); the layouts
// use the same values.
namespace palette {
inline constexpr std::uint32_t kWindow = 0xFF17181C;
inline constexpr std::uint32_t kPanel = 0xFF202126;
inline constexpr std::uint32_t kRaised = 0xFF2A2B31;
inline constexpr std::uint32_t kHairline = 0xFF33343A;
inline constexpr std::uint32_t kText = 0xFFE8E8EA;
inline constexpr std::uint32_t kSecondaryText = 0xFF9A9CA3;
inline constexpr std::uint32_t kDisabledText = 0xFF5C5E66;
// Buttons, progress, the selected tab.
inline constexpr std::uint32_t kAccent = 0xFF3D7BF7;
// The membership's colour, and that of what is done: a paid order, a finished download.
inline constexpr std::uint32_t kGold = 0xFFFFCE47;
// Amounts, and what still waits for the user's money.
inline constexpr std::uint32_t kPrice = 0xFFFF6B4A;
// What went wrong and waits for the user: a failed download (the warning mark's colour).
inline constexpr std::uint32_t kWarning = 0xFFFF6B4A;
}  // namespace palette
