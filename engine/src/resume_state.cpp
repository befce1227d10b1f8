#include "resume_state.h"

#include "http_headers.h"
#include "temp_names.h"
#include "unique_fd.h"
#include "xldl/xl_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace xldl {

namespace {

constexpr std::string_view kMagic = "xldl-resume 1";
// A record is a few lines and at most a few thousand ranges.
constexpr size_t kMaxStateBytes = 256 * 1024;
constexpr size_t kMaxRanges = 4096;

// Empty when the file's stem could not be made.
std::string stateTempName(const std::string& fileName) {
    const std::string stem = temporaryStem(fileName);
    return stem.empty() ? std::string() : stem + std::string(kStateTempSuffix);
}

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
    if (!begin || !end || *begin >= *end) {
        return std::nullopt;
    }
    return std::pair{*begin, *end};
}

}  // namespace

int64_t ResumeState::doneBytes() const {
    int64_t done = 0;
    for (const auto& [begin, end] : ranges) {
        done += end - begin;
    }
    return done;
}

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
    int64_t previousEnd = -1;
    while (!ranges.empty()) {
        if (ranges.front() != ' ') {
            return std::nullopt;
        }
        ranges.remove_prefix(1);
        const size_t next = ranges.find(' ');
        const auto range = parseRange(ranges.substr(0, next));
        if (!range || range->first <= previousEnd || range->second > state.size ||
            state.ranges.size() == kMaxRanges) {
            return std::nullopt;
        }
        state.ranges.push_back(*range);
        previousEnd = range->second;
        ranges.remove_prefix(next == std::string_view::npos ? ranges.size() : next);
    }
    return state;
}

std::string stateFileName(const std::string& fileName) {
    const std::string stem = temporaryStem(fileName);
    return stem.empty() ? std::string() : stem + std::string(kStateSuffix);
}

std::optional<ResumeState> readResumeState(int folderFd, const std::string& fileName) {
    const UniqueFd file(
        ::openat(folderFd, stateFileName(fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > kMaxStateBytes) {
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<size_t>(n);
    }
    return decodeResumeState(text);
}

bool writeResumeState(int folderFd, const std::string& fileName, const ResumeState& state, int* error) {
    const std::string temp = stateTempName(fileName);
    const std::string text = encodeResumeState(state);
    // Made anew: whatever has the name (a link to another file, say) is not written through.
    ::unlinkat(folderFd, temp.c_str(), 0);
    UniqueFd file(
        ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    bool ok = static_cast<bool>(file);
    size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        written += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && ::fdatasync(file.get()) == 0 && file.close() &&
         ::renameat(folderFd, temp.c_str(), folderFd, stateFileName(fileName).c_str()) == 0;
    if (!ok) {
        if (error != nullptr) {
            *error = errno;
        }
        ::unlinkat(folderFd, temp.c_str(), 0);
    }
    return ok;
}

void removeResumeState(int folderFd, const std::string& fileName) {
    ::unlinkat(folderFd, stateFileName(fileName).c_str(), 0);
    ::unlinkat(folderFd, stateTempName(fileName).c_str(), 0);
}

}  // namespace xldl
