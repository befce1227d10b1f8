#pragma once

#include "devstore/picture.h"

#include <cstdint>
#include <string>

namespace devstore {

// How a game's pictures look: a background gradient and an emblem in an accent colour.
struct ArtStyle {
    std::string shape = "orb";  // orb, peak, gem, blade, rings, tri
    Rgba top{0x2A, 0x2B, 0x31, 255};
    Rgba bottom{0x17, 0x18, 0x1C, 255};
    Rgba accent{0x3D, 0x7B, 0xF7, 255};
};

bool isKnownShape(const std::string& shape);

// A square tile with rounded corners (transparent outside them): the catalogue's logo and icon.
Picture drawTile(const ArtStyle& style, int size);
// A 16:9 picture of the slide show; `index` and `seed` vary the scene deterministically.
Picture drawSlide(const ArtStyle& style, int index, uint32_t seed, int width, int height);

}  // namespace devstore
