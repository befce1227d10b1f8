#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xldl {

// What a later task needs to continue a download from its part file: the file it was (its size and the
// server's validators) and the byte ranges that were on disk when the record was written.
struct ResumeState {
    std::string url;
    int64_t size = 0;
    std::string etag;          // as the server sent it, quotes included; empty when none
    std::string lastModified;  // the Last-Modified value; empty when none
    std::vector<std::pair<int64_t, int64_t>> ranges;  // [begin, end), ascending, not touching

    int64_t doneBytes() const;
    bool operator==(const ResumeState&) const = default;
};

std::string encodeResumeState(const ResumeState& state);
// Nullopt for anything that is not exactly what `encodeResumeState` writes: a damaged record must
// never turn into ranges that were not written.
std::optional<ResumeState> decodeResumeState(std::string_view text);

// The files beside the part (temp_names.h) inside the folder open as `folderFd`.
std::string stateFileName(const std::string& fileName);
// Reads the record of `fileName`; nullopt when there is none or it is damaged. Reads at most a small
// size, and only from a regular file.
std::optional<ResumeState> readResumeState(int folderFd, const std::string& fileName);
// Writes the record so that a crash leaves this one or the one before, synced (see state_file.h). False
// when that failed; the previous record then stays as it was.
bool writeResumeState(int folderFd, const std::string& fileName, const ResumeState& state,
                      int* error = nullptr);
void removeResumeState(int folderFd, const std::string& fileName);

}  // namespace xldl
