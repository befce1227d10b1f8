/*
 * Checks that planSegments splits a file into adjoining half-open segments from 0 to its size,
 * without gap or overlap.
 */
#include "task.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SegmentPlan, SegmentsCoverTheFileExactlyOnce) {
    struct Case {
        int64_t size;
        int maxSegments;
        size_t expectedCount;
    };
    // maxSegments is an upper limit: 256 KiB stays whole although 4 are allowed, and a limit of 0
    // still gives one segment. The size with 3 extra bytes does not divide evenly by 4.
    const std::vector<Case> cases = {
        {0, 4, 1},
        {1, 4, 1},
        {256 * 1024, 4, 1},
        {1 << 20, 4, 4},
        {(1 << 20) + 3, 4, 4},
        {int64_t{256} << 20, 4, 4},
        {int64_t{256} << 20, 1, 1},
        {int64_t{256} << 20, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto segments = xldl::planSegments(c.size, c.maxSegments);
        ASSERT_EQ(segments.size(), c.expectedCount);
        int64_t next = 0;
        for (const auto& segment : segments) {
            EXPECT_EQ(segment.begin, next);
            EXPECT_GE(segment.end, segment.begin);
            next = segment.end;
        }
        EXPECT_EQ(next, c.size);
    }
}

}  // namespace
