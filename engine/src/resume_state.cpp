/*
 * Converts a resume record to text and back, and maps a download's file name to the files that
 * hold it. The text is seven newline-ended lines: a format marker, five keyed fields in fixed
 * order and an end marker. encodeResumeState and decodeResumeState must change together, because
 * decoding refuses the whole record at the first mismatch. Reading and writing on disk are passed
 * on to readStateFile and writeStateFile.
 */
#include "resume_state.h"

#include "http_headers.h"
#include "state_file.h"
#include "xldl/xl_names.h"

#include <fcntl.h>
#include <unistd.h>

namespace xldl {

namespace {

constexpr std::string_view kMagic = "xldl-resume 1";
constexpr size_t kMaxRanges = 4096;

// Empty when the file's stem could not be made.
std::string stateTempName(const std::string& fileName) {
    // An empty stem is passed on as an empty name; the suffix alone would be the same name for
    // every such download.
    const std::string stem = temporaryStem(fileName);
    return stem.empty() ? std::string() : stem + std::string(kStateTempSuffix);
}

// Decoding has already split at '\n', so there it is '\r' and NUL that this catches.
bool isFieldText(std::string_view text) {
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            return false;
        }
    }
    return true;
}

// "a-b" with a < b.
std::optional<std::pair<int64_t, int64_t>> parseRange(std::string_view text) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto begin = parseDecimal(text.substr(0, dash));
    const auto end = parseDecimal(text.substr(dash + 1));
    // Equal ends are refused as well, so "5-5" never becomes an empty range.
    if (!begin || !end || *begin >= *end) {
        return std::nullopt;
    }
    return std::pair{*begin, *end};
}

}  // namespace

int64_t ResumeState::doneBytes() const {
    // A plain sum, right only while the ranges do not overlap: 0-100 and 200-250 give 150. No
    // ranges give 0.
    int64_t done = 0;
    for (const auto& [begin, end] : ranges) {
        done += end - begin;
    }
    return done;
}

// Fields are written as they are, without escaping. A line break inside one would add a line, and
// decoding would then refuse the record.
std::string encodeResumeState(const ResumeState& state) {
    std::string text(kMagic);
    text += "\nsize " + std::to_string(state.size);
    text += "\netag " + state.etag;
    text += "\nmodified " + state.lastModified;
    text += "\nurl " + state.url;
    text += "\nranges";
    for (const auto& [begin, end] : state.ranges) {
        text += " " + std::to_string(begin) + "-" + std::to_string(end);
    }
    text += "\nend\n";
    return text;
}

std::optional<ResumeState> decodeResumeState(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;  // cut off: the last line always ends
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // "ranges" carries no trailing space because each range brings its own; a record without
    // ranges ends right after the word.
    constexpr std::string_view kKeys[] = {"size ", "etag ", "modified ", "url ", "ranges"};
    if (lines.size() != 7 || lines[0] != kMagic || lines[6] != "end") {
        return std::nullopt;
    }
    std::string_view values[5];
    for (size_t i = 0; i < 5; ++i) {
        const std::string_view line = lines[i + 1];
        if (line.substr(0, kKeys[i].size()) != kKeys[i] || !isFieldText(line)) {
            return std::nullopt;
        }
        values[i] = line.substr(kKeys[i].size());
    }
    ResumeState state;
    const auto size = parseDecimal(values[0]);
    if (!size) {
        return std::nullopt;
    }
    state.size = *size;
    state.etag = values[1];
    state.lastModified = values[2];
    state.url = values[3];
    std::string_view ranges = values[4];
    // Starting below zero lets the first range begin at 0.
    int64_t previousEnd = -1;
    while (!ranges.empty()) {
        if (ranges.front() != ' ') {
            return std::nullopt;
        }
        ranges.remove_prefix(1);
        const size_t next = ranges.find(' ');
        const auto range = parseRange(ranges.substr(0, next));
        // Ranges that overlap, touch or run backwards are refused: after 0-100, 100-200 fails but
        // 101-200 passes if the size is at least 200. An end equal to the size is fine, since ends
        // are exclusive.
        if (!range || range->first <= previousEnd || range->second > state.size ||
            state.ranges.size() == kMaxRanges) {
            return std::nullopt;
        }
        state.ranges.push_back(*range);
        previousEnd = range->second;
        // The separating space stays at the front for the next pass to check. A trailing space
        // therefore leads to an empty range text, which is refused.
        ranges.remove_prefix(next == std::string_view::npos ? ranges.size() : next);
    }
    return state;
}

std::string stateFileName(const std::string& fileName) {
    const std::string stem = temporaryStem(fileName);
    return stem.empty() ? std::string() : stem + std::string(kStateSuffix);
}

std::optional<ResumeState> readResumeState(int folderFd, const std::string& fileName) {
    return readStateFile(folderFd, stateFileName(fileName));
}

bool writeResumeState(int folderFd, const std::string& fileName, const ResumeState& state, int* error) {
    return writeStateFile(folderFd, stateFileName(fileName), stateTempName(fileName), state, error);
}

// Results are ignored, so a file that is already gone does no harm. The temporary name is removed
// too, in case an interrupted write left it behind.
void removeResumeState(int folderFd, const std::string& fileName) {
    ::unlinkat(folderFd, stateFileName(fileName).c_str(), 0);
    ::unlinkat(folderFd, stateTempName(fileName).c_str(), 0);
}

}  // namespace xldl
