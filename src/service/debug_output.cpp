#include "service/debug_output.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` for a code point from U+00A0 up, or 0.
// Overlong forms, surrogates, code points past U+10FFFF and the C1 controls do not count.
size_t printableSequence(std::string_view s) {
    // Needs a non-empty `s`, which the loop in printableLine ensures.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // The smallest value allowed for each length: C2 85 decodes to 0x85, a C1 control below 0xA0,
    // and is refused, while C3 A9 gives 0xE9 and passes.
    const uint32_t smallest = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

bool isPlainText(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (const size_t n = c >= 0x80 ? printableSequence(bytes.substr(i)) : 0; n > 0) {
            i += n;
        } else {
            return false;
        }
    }
    return true;
}

std::string printableLine(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            // Doubled so that a backslash in the input cannot be mistaken for the start of an
            // escape.
            line += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            line += static_cast<char>(c);
            ++i;
        } else if (const size_t n = c >= 0x80 ? printableSequence(bytes.substr(i)) : 0; n > 0) {
            line.append(bytes.substr(i, n));
            i += n;
        } else {
            line += "\\x";
            line += kHex[c >> 4];
            line += kHex[c & 0x0F];
            // Only one byte is consumed, so a valid character right after a broken one is still
            // recognised.
            ++i;
        }
    }
    return line;
}

void writeDebugOutput(std::string_view bytes) {
    std::string line = printableLine(bytes);
    // Added after the escaping, which would have turned it into \x0A.
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}
