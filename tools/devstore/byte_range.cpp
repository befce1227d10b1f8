/*
 * Turns the text of an HTTP Range header into byte positions inside a file of known size. The
 * header is trimmed, tested for its unit, split at the first dash and read as two numbers, which
 * are then fitted to the file. Syntax that is not accepted gives a default ByteRange, meaning the
 * whole file.
 */
#include "devstore/byte_range.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace devstore {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<uint64_t> number(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    uint64_t value = 0;
    const auto [rest, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Text left over after the digits and numbers beyond 64 bits are both refused; a sign is
    // refused too, since from_chars takes none for an unsigned type.
    if (ec != std::errc() || rest != s.data() + s.size())
        return std::nullopt;
    return value;
}

}  // namespace

ByteRange parseByteRange(std::string_view header, uint64_t size) {
    header = trim(header);
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit))
        return {};
    const std::string_view rangeText = trim(header.substr(kUnit.size()));
    if (rangeText.find(',') != std::string_view::npos)
        return {};
    const size_t dash = rangeText.find('-');
    if (dash == std::string_view::npos)
        return {};
    const std::string_view from = trim(rangeText.substr(0, dash));
    const std::string_view to = trim(rangeText.substr(dash + 1));

    ByteRange range;
    if (from.empty()) {  // the last n bytes
        const auto n = number(to);
        if (!n)
            return {};
        if (*n == 0 || size == 0)
            return {ByteRange::Kind::Unsatisfiable};
        // With size 1000, "bytes=-200" gives 800..999, and "bytes=-5000" gives the whole 0..999
        // instead of wrapping below zero.
        range.first = *n >= size ? 0 : size - *n;
        range.last = size - 1;
    } else {
        const auto first = number(from);
        const auto last = to.empty() ? std::optional<uint64_t>(UINT64_MAX) : number(to);
        if (!first || !last || *last < *first)
            return {};
        // An empty file always ends here, so size - 1 below cannot wrap.
        if (*first >= size)
            return {ByteRange::Kind::Unsatisfiable};
        range.first = *first;
        // An open end is UINT64_MAX until this cut: "bytes=500-" of 1000 bytes becomes 500..999.
        range.last = std::min(*last, size - 1);
    }
    range.kind = ByteRange::Kind::Part;
    return range;
}

}  // namespace devstore
