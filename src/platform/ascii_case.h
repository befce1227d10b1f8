#pragma once

#include <cstddef>
#include <string_view>

// Names that the program compares without regard to case (control names, menu commands, switches, the
// address schemes it opens): A-Z and a-z are the same letters, every other byte only equals itself. The
// fold does not depend on the locale, so a multi-byte UTF-8 character is never folded into another one.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}
