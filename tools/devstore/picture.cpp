/*
 * Turns colour text into pixels and converts pictures to and from PNG through libpng's simplified
 * interface. Both directions use 8-bit RGBA with rows packed without gaps, which is the layout of
 * the pixel vector, so it is handed to libpng directly. Failures come back as an empty string or
 * an empty optional.
 */
#include "devstore/picture.h"

#include <png.h>

#include <cstring>

namespace devstore {

namespace {

// Gives -1 for a character that is no hex digit, which parseColour tests before it combines two
// digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Rgba> parseColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "#1aF0" followed by two more digits, the first pair gives 1 * 16 + 10 = 26 and the
        // second 15 * 16 + 0 = 240.
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return Rgba{channels[0], channels[1], channels[2], 255};
}

// libpng's simplified interface keeps its setjmp error handling inside the library.
std::string encodePng(const Picture& picture) {
    // The pixel count must match the size, since libpng reads width * height pixels from the bare
    // pointer.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
        return {};
    }
    png_image image;
    // libpng expects the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this call just reports the size needed; the second call writes into a string
    // of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr)) {
        return {};
    }
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.pixels.data(), 0, nullptr)) {
        return {};
    }
    png.resize(size);
    return png;
}

std::optional<Picture> decodePng(std::string_view png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        return std::nullopt;
    }
    // Asking for RGBA makes libpng convert other PNG colour types, so four bytes per pixel always
    // fit the vector.
    image.format = PNG_FORMAT_RGBA;
    Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

}  // namespace devstore
