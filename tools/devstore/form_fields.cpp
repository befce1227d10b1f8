/*
 * Turns form text into key and value pairs and reads strict integers; malformed input gives
 * nothing rather than a partial result. parseForm splits the text first and decodes each half
 * afterwards, so an escaped "&" or "=" stays inside its key or value. formValue searches the
 * resulting list in order.
 */
#include "devstore/form_fields.h"

#include <charconv>

namespace devstore {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // The bounds checks make an escape cut short by the end of the text fail like a bad
            // digit. "%4A" gives 4 * 16 + 10 = 74, the letter J.
            const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<FormFields> parseForm(std::string_view text) {
    FormFields fields;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty())
            continue;
        // Without "=" the whole pair is the key and the value is empty: "a=1&&b" gives (a, 1) and
        // (b, empty).
        const size_t eq = pair.find('=');
        auto key = decodeComponent(pair.substr(0, eq));
        auto value = decodeComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !value)
            return std::nullopt;
        fields.emplace_back(std::move(*key), std::move(*value));
    }
    return fields;
}

std::optional<std::string> formValue(const FormFields& fields, std::string_view key) {
    for (const auto& [k, v] : fields) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

std::optional<int32_t> parseInt(std::string_view text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12a" is caught by rest != end;
    // 2147483648 is caught by ec.
    if (text.empty() || ec != std::errc() || rest != end)
        return std::nullopt;
    return value;
}

}  // namespace devstore
