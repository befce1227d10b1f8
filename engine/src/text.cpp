/*
 * Converts text between UTF-8 strings and fixed-size, zero-terminated UTF-16 fields, and checks
 * that a file name cannot lead out of its folder. Both directions go through single code points,
 * so malformed input is noticed instead of copied along. Reading a field gives everything or
 * nothing, while writing one keeps the part that fitted and reports the loss in its result.
 * Nothing here keeps state between calls.
 */
#include "text.h"

namespace xldl {

namespace {

// Does not check `cp` itself: the caller has already ruled out lone surrogates, and a surrogate
// pair cannot exceed 0x10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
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

// Decodes one code point at `i`, advancing it; nullopt on malformed input.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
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
    // `i + extra` is the index of the sequence's last byte, so a sequence cut off by the end of
    // the text is refused before the loop reads it.
    if (i + extra >= text.size()) {
        return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each number of extra bytes. Overlong forms fall below it:
    // C0 80 decodes to 0 with one extra byte, under 0x80, and is refused.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += extra + 1;
    return cp;
}

}  // namespace

// Empty optional for an unpaired surrogate, and also when no zero is found within `capacity`; a
// zero in the first unit gives an empty string.
std::optional<std::string> fieldToUtf8(const XlChar* field, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity; ++i) {
        const char32_t unit = field[i];
        if (unit == 0) {
            return out;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= capacity || field[i + 1] < 0xDC00 || field[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (field[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(out, unit);
        }
    }
    return std::nullopt;
}

bool utf8ToField(std::string_view text, XlChar* field, size_t capacity) {
    if (capacity == 0) {
        return text.empty();
    }
    size_t used = 0;
    size_t i = 0;
    bool complete = true;
    while (i < text.size()) {
        const auto cp = nextCodePoint(text, i);
        if (!cp) {
            complete = false;
            break;
        }
        const size_t units = *cp >= 0x10000 ? 2 : 1;
        // One unit stays reserved for the terminator, and a surrogate pair goes in whole or not at
        // all.
        if (used + units > capacity - 1) {
            complete = false;
            break;
        }
        if (units == 2) {
            // U+1F600 leaves v = 0xF600, which gives the pair D83D DE00.
            const char32_t v = *cp - 0x10000;
            field[used++] = static_cast<XlChar>(0xD800 + (v >> 10));
            field[used++] = static_cast<XlChar>(0xDC00 + (v & 0x3FF));
        } else {
            field[used++] = static_cast<XlChar>(*cp);
        }
    }
    field[used] = 0;
    return complete;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The explicit length 3 keeps the NUL in the set; without it the literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace xldl
