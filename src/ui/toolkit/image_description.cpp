/*
 * Turns the text form of an image description into its file, rectangles, margins and opacity. A
 * text without '=' and a web address are taken whole as the file; any other text is consumed from
 * the front as pairs of key and quoted value. Broken quoting rejects the whole description, while
 * a malformed number list costs only its own attribute.
 */
#include "ui/toolkit/image_description.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads exactly `count` integers. The comma after a number is optional, so "4,4,4,4", "4 4 4 4"
// and "4,4,4,4," give the same list; a missing, surplus or overflowing number gives nothing.
std::optional<std::vector<int>> numbers(std::string_view text, std::size_t count) {
    std::vector<int> out;
    while (out.size() < count) {
        text = trim(text);
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc()) {
            return std::nullopt;
        }
        out.push_back(value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        text = trim(text);
        if (!text.empty() && text.front() == ',') {
            text.remove_prefix(1);
        }
    }
    if (!trim(text).empty()) {
        return std::nullopt;
    }
    return out;
}

// The four numbers are left, top, right and bottom, the last two exclusive: '10,20,50,80' becomes
// position 10,20 and size 40 by 60.
std::optional<QRect> edges(std::string_view text) {
    const auto n = numbers(text, 4);
    if (!n || (*n)[2] <= (*n)[0] || (*n)[3] <= (*n)[1]) {
        return std::nullopt;
    }
    // Edges far apart (-2000000000 and 2000000000) give a width no int holds: refused like inverted ones.
    const std::int64_t width = std::int64_t{(*n)[2]} - (*n)[0];
    const std::int64_t height = std::int64_t{(*n)[3]} - (*n)[1];
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return QRect((*n)[0], (*n)[1], static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

std::optional<ImageDescription> ParseImageDescription(std::string_view text) {
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    ImageDescription image;
    // The address test is needed because a query string may hold '=' and would otherwise be read
    // as a key.
    if (text.find('=') == std::string_view::npos || IsRemoteImage(text)) {
        image.file = std::string(text);
        return image;
    }
    while (!text.empty()) {
        const std::size_t equals = text.find('=');
        // Trailing text without another '=' is ignored, and what was read before it stands.
        if (equals == std::string_view::npos) {
            break;
        }
        const std::string_view key = trim(text.substr(0, equals));
        text = trim(text.substr(equals + 1));
        if (text.empty() || (text.front() != '\'' && text.front() != '"')) {
            return std::nullopt;
        }
        const char quote = text.front();
        // The value runs to the next quote of the same kind, so it may contain the other kind;
        // there is no escape for its own.
        const std::size_t close = text.find(quote, 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view value = text.substr(1, close - 1);
        text = trim(text.substr(close + 1));

        // Both keys fill the same field, so the later one in the text wins.
        if (equalsIgnoringCase(key, "file") || equalsIgnoringCase(key, "res")) {
            image.file = std::string(trim(value));
        } else if (equalsIgnoringCase(key, "source")) {
            image.source = edges(value);
        } else if (equalsIgnoringCase(key, "dest")) {
            image.dest = edges(value);
        } else if (equalsIgnoringCase(key, "corner")) {
            if (const auto n = numbers(value, 4)) {
                // A negative margin counts as 0, which drawing relies on when it cuts the picture
                // into bands.
                image.corner = QMargins(std::max(0, (*n)[0]), std::max(0, (*n)[1]), std::max(0, (*n)[2]),
                                        std::max(0, (*n)[3]));
            }
        } else if (equalsIgnoringCase(key, "fade")) {
            if (const auto n = numbers(value, 1)) {
                // Out-of-range opacity is pulled to the nearest end: 300 becomes 255.
                image.fade = std::clamp((*n)[0], 0, 255);
            }
        }
    }
    if (image.file.empty()) {
        return std::nullopt;
    }
    return image;
}

bool IsRemoteImage(std::string_view file) {
    return startsWithIgnoringCase(file, "http://") || startsWithIgnoringCase(file, "https://");
}
