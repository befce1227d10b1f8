/*
 * Turns HTTP header text into numbers, ranges and trimmed views, and picks the validator for a
 * conditional request. The parsers share parseDecimal, which refuses malformed text, so one bad
 * number makes the whole result nullopt or 0. No state is kept; a view handed back points into the
 * caller's buffer and lasts no longer than that.
 */
#include "http_headers.h"

#include <strings.h>

#include <limits>

namespace xldl {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<int64_t> parseDecimal(std::string_view text) {
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Tested before multiplying, since signed overflow is undefined: at 922337203685477580 a
        // final 7 is still accepted and an 8 is refused.
        if (value > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<ContentRange> parseContentRange(std::string_view value) {
    value = trim(value);
    constexpr std::string_view kUnit = "bytes ";
    if (value.size() < kUnit.size() || ::strncasecmp(value.data(), kUnit.data(), kUnit.size()) != 0) {
        return std::nullopt;
    }
    value.remove_prefix(kUnit.size());
    const size_t dash = value.find('-');
    const size_t slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) {
        return std::nullopt;
    }
    const auto first = parseDecimal(value.substr(0, dash));
    const auto last = parseDecimal(value.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    ContentRange range{*first, *last, -1};
    const std::string_view total = trim(value.substr(slash + 1));
    if (total != "*") {
        const auto parsed = parseDecimal(total);
        // The last position is inclusive, so the total must be greater: "0-99/100" passes,
        // "0-99/99" does not.
        if (!parsed || *parsed <= *last) {
            return std::nullopt;
        }
        range.total = *parsed;
    }
    return range;
}

bool headerValue(std::string_view line, std::string_view name, std::string_view& value) {
    // The size test keeps the index in range, and the colon must follow the name directly, so
    // "ETag" does not match "ETag-X: 1". On false, `value` is left untouched.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        ::strncasecmp(line.data(), name.data(), name.size()) != 0) {
        return false;
    }
    value = trim(line.substr(name.size() + 1));
    return true;
}

int statusOfLine(std::string_view line) {
    if (!line.starts_with("HTTP/")) {
        return 0;
    }
    const size_t space = line.find(' ');
    // Three characters must follow the space: "HTTP/2 200" has it at 6 and just reaches the needed
    // length of 10.
    if (space == std::string_view::npos || line.size() < space + 4) {
        return 0;
    }
    const auto code = parseDecimal(line.substr(space + 1, 3));
    return code ? static_cast<int>(*code) : 0;
}

std::string validatorOf(const std::string& etag, const std::string& lastModified) {
    // A weak tag cannot vouch for bytes; the date can.
    if (!etag.empty() && etag.rfind("W/", 0) != 0) {
        return etag;
    }
    return lastModified;
}

}  // namespace xldl
