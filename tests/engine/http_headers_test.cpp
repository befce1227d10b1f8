/*
 * Pins down the parsing of raw HTTP response header text: a table of Content-Range values goes
 * through parseContentRange, and single lines, line end included, go through headerValue and
 * statusOfLine. A refusal shows as an empty optional, false or 0, so a caller can tell it from an
 * accepted value.
 */
#include "http_headers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using xldl::ContentRange;
using xldl::parseContentRange;

namespace {

TEST(ContentRangeHeader, OnlyOneSatisfiedByteRangeIsAccepted) {
    struct Case {
        std::string value;
        std::optional<ContentRange> expected;
    };
    // Both positions are inclusive, so 0-99/100 is a whole file of 100 bytes while 0-99/99 names
    // one byte too many. An unknown total, written as *, is accepted and comes back as -1.
    const std::vector<Case> cases = {
        {"bytes 0-99/100", ContentRange{0, 99, 100}},
        {"  bytes 5-5/6 \r\n", ContentRange{5, 5, 6}},
        {"BYTES 10-19/*", ContentRange{10, 19, -1}},
        {"bytes 0-99/99", std::nullopt},  // last byte past the end
        {"bytes 9-5/100", std::nullopt},  // backwards
        {"bytes */100", std::nullopt},    // unsatisfied
        {"bytes -5-9/100", std::nullopt},
        {"bytes 0-9/1x", std::nullopt},
        {"items 0-9/100", std::nullopt},
        {"bytes 0-99999999999999999999/1", std::nullopt},  // overflow
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = parseContentRange(c.value);
        // A mismatch ends the test here, before the dereferences below could read an empty
        // expected value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->first, c.expected->first);
            EXPECT_EQ(parsed->last, c.expected->last);
            EXPECT_EQ(parsed->total, c.expected->total);
        }
    }
}

TEST(HeaderLines, NamesMatchWithoutCaseAndStatusLinesGiveTheirCode) {
    std::string_view value;
    EXPECT_TRUE(xldl::headerValue("content-range: bytes 0-1/2\r\n", "Content-Range", value));
    EXPECT_EQ(value, "bytes 0-1/2");
    // The name must be followed directly by the colon: a longer name that starts the same is no
    // match, and neither is a line without a colon.
    EXPECT_FALSE(xldl::headerValue("Content-Range-X: 1\r\n", "Content-Range", value));
    EXPECT_FALSE(xldl::headerValue("Content-Length\r\n", "Content-Length", value));

    EXPECT_EQ(xldl::statusOfLine("HTTP/1.1 206 Partial Content\r\n"), 206);
    EXPECT_EQ(xldl::statusOfLine("HTTP/2 200\r\n"), 200);
    EXPECT_EQ(xldl::statusOfLine("Content-Length: 5\r\n"), 0);
    EXPECT_EQ(xldl::statusOfLine("HTTP/1.1\r\n"), 0);
}

}  // namespace
