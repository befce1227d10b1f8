#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devstore {

// 8-bit RGBA pixels, row by row, not premultiplied.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Picture() = default;
    Picture(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// "#RRGGBB"; nothing for anything else.
std::optional<Rgba> parseColour(std::string_view text);

// The picture as PNG bytes; empty when libpng fails.
std::string encodePng(const Picture& picture);
// PNG bytes back to RGBA; nothing when they are not a PNG libpng can read.
std::optional<Picture> decodePng(std::string_view png);

}  // namespace devstore
