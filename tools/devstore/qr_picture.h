#pragma once

#include <string>

namespace devstore {

// A PNG of the QR code that encodes `text` (medium error correction, 8 pixels a module, a quiet
// zone of 4 modules); empty when the text cannot be encoded.
std::string qrPng(const std::string& text);

inline constexpr int kQrModulePixels = 8;
inline constexpr int kQrQuietModules = 4;

}  // namespace devstore
