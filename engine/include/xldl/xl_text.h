#pragma once

// The one conversion between the program's UTF-8 text and the UTF-16 fields of the engine's records, used
// on both sides of the interface: the engine reads and writes its records with it, the client builds its
// records and reads the engine's names with it. A name the client wrote therefore comes back from the
// engine as the same bytes.
//
// Text that is not valid (malformed or overlong UTF-8, a surrogate code point in UTF-8, an unpaired
// surrogate in UTF-16, a field without its terminator) is refused rather than repaired: these fields name
// files and addresses, and a repaired name (U+FFFD in place of what could not be read) would name some
// other file.

#include "xldl/xldl.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xldl {

namespace text_detail {

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the code point at `i` and moves past it; nullopt, with `i` left as it was, for anything that is
// not the shortest UTF-8 sequence of a Unicode scalar value.
inline std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (extra >= text.size() - i) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += extra + 1;
    return cp;
}

}  // namespace text_detail

// The text of a NUL-terminated UTF-16 field as UTF-8; nullopt when the field holds no terminator or an
// unpaired surrogate.
inline std::optional<std::string> fieldToUtf8(const XlChar* field, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity; ++i) {
        const char32_t unit = field[i];
        if (unit == 0) {
            return out;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= capacity || field[i + 1] < 0xDC00 || field[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            text_detail::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (field[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            text_detail::appendUtf8(out, unit);
        }
    }
    return std::nullopt;
}

// Writes UTF-8 text into a UTF-16 field, always NUL-terminated. Text that does not fit is cut at a
// character, never inside a surrogate pair; text that is not UTF-8 is written up to the first invalid
// byte. Returns true only when the whole text was written.
inline bool utf8ToField(std::string_view text, XlChar* field, std::size_t capacity) {
    if (capacity == 0) {
        return text.empty();
    }
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const auto cp = text_detail::nextCodePoint(text, next);
        const std::size_t units = cp && *cp >= 0x10000 ? 2 : 1;
        if (!cp || units > capacity - 1 - used) {
            break;
        }
        if (units == 2) {
            const char32_t v = *cp - 0x10000;
            field[used++] = static_cast<XlChar>(0xD800 + (v >> 10));
            field[used++] = static_cast<XlChar>(0xDC00 + (v & 0x3FF));
        } else {
            field[used++] = static_cast<XlChar>(*cp);
        }
        i = next;
    }
    field[used] = 0;
    return i == text.size();
}

}  // namespace xldl
