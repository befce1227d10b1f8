/*
 * Feeds parseByteRange a table of range headers with file sizes and checks which of three outcomes
 * comes back: a part of the file, the whole file, or a range that cannot be satisfied. For a part
 * it also checks the first and last offsets, which are both inclusive.
 */
#include "devstore/byte_range.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using devstore::ByteRange;
using devstore::parseByteRange;
using Kind = ByteRange::Kind;

// Ends past the file are cut, so "bytes=10-200" of 100 bytes gives 10 to 99, while a start at 100
// is unsatisfiable. A suffix of 2^64-1 still fits 64 bits and means the whole length; 2^64 as a
// start does not fit and counts as malformed.
TEST(ByteRange, SingleRangesAreCutToTheFileAndTheRestIsTheWholeFileOrUnsatisfiable) {
    const struct {
        std::string header;
        uint64_t size;
        Kind kind;
        uint64_t first, last;
    } cases[] = {
        {"bytes=0-0", 100, Kind::Part, 0, 0},
        {"bytes=0-99", 100, Kind::Part, 0, 99},
        {"bytes=10-200", 100, Kind::Part, 10, 99},
        {"bytes=99-", 100, Kind::Part, 99, 99},
        {" bytes=5-6 ", 100, Kind::Part, 5, 6},
        {"bytes=-1", 100, Kind::Part, 99, 99},
        {"bytes=-100", 100, Kind::Part, 0, 99},
        {"bytes=-18446744073709551615", 100, Kind::Part, 0, 99},
        {"bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=100-200", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
        {"bytes=-5", 0, Kind::Unsatisfiable, 0, 0},
        {"", 100, Kind::Whole, 0, 0},
        {"bytes=5-4", 100, Kind::Whole, 0, 0},
        {"bytes=0-1,5-6", 100, Kind::Whole, 0, 0},
        {"bytes=a-b", 100, Kind::Whole, 0, 0},
        {"bytes=-", 100, Kind::Whole, 0, 0},
        {"bytes=1", 100, Kind::Whole, 0, 0},
        {"bytes=18446744073709551616-", 100, Kind::Whole, 0, 0},
        {"items=0-5", 100, Kind::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        const ByteRange range = parseByteRange(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind) << '"' << c.header << '"';
        // Offsets are compared for parts alone; the zeros in other rows are unchecked.
        if (c.kind == Kind::Part) {
            EXPECT_EQ(range.first, c.first) << c.header;
            EXPECT_EQ(range.last, c.last) << c.header;
        }
    }
}

}  // namespace
