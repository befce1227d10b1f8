#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xldl {

// "Content-Range: bytes first-last/total"; total is -1 when the server sent "*".
struct ContentRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t total = -1;
};

// The value of a Content-Range header; nullopt unless it is one satisfied byte range.
std::optional<ContentRange> parseContentRange(std::string_view value);

// A non-negative decimal number filling the whole text (surrounding blanks allowed).
std::optional<int64_t> parseDecimal(std::string_view text);

// Splits "Name: value\r\n" and tells whether Name is `name` (ignoring case); the value comes trimmed.
bool headerValue(std::string_view line, std::string_view name, std::string_view& value);

// The status of a "HTTP/1.1 206 Partial Content" line, or 0.
int statusOfLine(std::string_view line);

// What If-Range sends for a file the server gave these validators for; empty when neither vouches for
// bytes.
std::string validatorOf(const std::string& etag, const std::string& lastModified);

}  // namespace xldl
