/*
 * Checks the text record that lets a download continue: decodeResumeState must give back what
 * encodeResumeState wrote and refuse damaged text. Both record tests start from the state in
 * sample(), and the damage cases edit its encoded text by searching for exact pieces, so changing
 * a value there means changing those pieces too. The last test covers segmentsAround, which turns
 * the written ranges into a list of segments for the whole file.
 */
#include "resume_state.h"
#include "task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xldl::decodeResumeState;
using xldl::encodeResumeState;
using xldl::ResumeState;

ResumeState sample() {
    ResumeState state;
    state.url = "https://files.example/getfile?id=7&t=abc";
    state.size = 10 << 20;
    state.etag = "\"5f3a-9c\"";
    state.lastModified = "Mon, 14 Dec 2026 10:00:00 GMT";
    // Ranges are half-open, ascending and apart. These hold 1 MiB from 0, 1 MiB from 4 MiB and the
    // last 7 bytes, 10485753 up to the size 10485760, which add up to the (2 << 20) + 7 done bytes
    // expected below.
    state.ranges = {{0, 1 << 20}, {4 << 20, 5 << 20}, {(10 << 20) - 7, 10 << 20}};
    return state;
}

TEST(ResumeRecord, ReadsBackWhatWasWritten) {
    const ResumeState state = sample();
    EXPECT_EQ(decodeResumeState(encodeResumeState(state)), state);
    EXPECT_EQ(state.doneBytes(), (2 << 20) + 7);
}

// A record that is cut, edited or names bytes outside the file is no record: the download starts over
// instead of trusting ranges that were never written.
TEST(ResumeRecord, DamagedRecordsAreRefused) {
    const std::string good = encodeResumeState(sample());
    // The piece to replace has to occur in the encoded text: otherwise find gives npos and replace
    // throws std::out_of_range, so a changed format stops the test instead of leaving a case
    // undamaged.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The range cases miss by as little as one byte: 10485761 is one past the size, and 1048575
    // starts one byte before the first range ends at 1048576.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"last line cut", good.substr(0, good.size() - 1)},
        {"other version", replaced("xldl-resume 1", "xldl-resume 2")},
        {"size not a number", replaced("size 10485760", "size ten")},
        {"negative size", replaced("size 10485760", "size -1")},
        {"range past the end", replaced("10485753-10485760", "10485753-10485761")},
        {"empty range", replaced("0-1048576", "5-5")},
        {"ranges out of order", replaced("4194304-5242880", "0-1")},
        {"overlapping ranges", replaced("4194304-5242880", "1048575-5242880")},
        {"range without end", replaced("0-1048576", "0-")},
        {"two blanks", replaced(" 0-1048576", "  0-1048576")},
        {"line missing", replaced("\netag \"5f3a-9c\"", "")},
        {"extra line", good + "more\n"},
        {"carriage return", replaced("etag \"5f3a-9c\"", "etag \"5f3a\r9c\"")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeResumeState(text).has_value());
    }
}

TEST(ResumeRecord, SegmentsCoverWhatIsWrittenAndTheGapsBetween) {
    // Touching ranges are not merged: 10-20 and 20-30 stay two segments, each with done equal to
    // its length. The gaps 0-10 and 30-90 become segments with done 0.
    const auto segments = xldl::segmentsAround(100, {{10, 20}, {20, 30}, {90, 100}});
    std::vector<std::tuple<int64_t, int64_t, int64_t>> got;
    for (const auto& s : segments) {
        got.emplace_back(s.begin, s.end, s.done);
    }
    const std::vector<std::tuple<int64_t, int64_t, int64_t>> expected = {
        {0, 10, 0}, {10, 20, 10}, {20, 30, 10}, {30, 90, 0}, {90, 100, 10}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(xldl::segmentsAround(0, {}).size(), 1u) << "an empty file is one complete segment";
}

}  // namespace
