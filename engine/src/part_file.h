#pragma once

#include "resume_state.h"
#include "unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xldl {

// Not a failure: the disk (or the user's quota) is full, and the task pauses with what it has.
inline constexpr int kDiskFull = -1;

// A download in progress lives in its part (temp_names.h) inside the save folder and takes its final name
// only once every byte is written and synced. The folder is opened once, so every later step works on the
// same folder even if its path changes meanwhile. Nothing is written through a link at the part's name:
// a symbolic link, or a file whose bytes another name shares, is replaced by a fresh part. While a task
// has its part open, it holds an exclusive lock on it: one writer per file, across processes.
class PartFile {
public:
    // Each returns 0 on success, kDiskFull, or the failure code of the step.
    int openFolder(const std::string& saveDir, const std::string& fileName);
    // Opens the part, creating it empty when there is none (or only a link), and takes its lock;
    // kXlFileInUse when another task holds it.
    int open();
    // Drops whatever the part holds.
    int truncate();
    // Reserves the whole size up front, so that a full disk shows at the start and not midway.
    int reserve(int64_t size);
    int writeAt(const char* data, size_t size, int64_t offset);
    // 0, or kXlReadFileFailed when the part does not hold `size` bytes at `offset`.
    int readAt(char* data, size_t size, int64_t offset) const;
    // Syncs the part, renames it to the final name and closes it.
    int complete();
    void close() { file_.reset(); }
    bool isOpen() const { return static_cast<bool>(file_); }
    // The part's length, or -1.
    int64_t size() const;
    int fd() const { return file_.get(); }
    int folderFd() const { return folder_.get(); }
    const std::string& fileName() const { return fileName_; }
    int lastErrno() const { return errno_; }

private:
    // kDiskFull for a full disk or quota, else `otherwise`.
    int writeFailure(int error, int otherwise);

    UniqueFd folder_;
    UniqueFd file_;
    std::string fileName_;
    int errno_ = 0;
};

// Removes the part of `fileName` and its resume state from the folder; true when no such part is left. A
// part that a running task holds is left alone.
bool deletePartFile(const std::string& saveDir, const std::string& fileName);

// The stretches of `ranges` ([begin, end), ascending) that the file open as `fd` holds data for. A hole,
// or space reserved and never written, reads as zeros but holds no byte of the download: a record that
// claims one is believed only for what the disk holds.
std::vector<std::pair<int64_t, int64_t>> heldRanges(int fd,
                                                    const std::vector<std::pair<int64_t, int64_t>>& ranges);

// What a task downloading `url` goes on from of `state`, the record beside the part open as `partFd`:
// nothing when the record is of another size than the part; else the ranges it claims that the part
// holds (heldRanges). Without a validator only the range from the file's start counts, and only for the
// same address: such a host proves what it sends by the bytes before where the download goes on, and
// nothing ties a piece elsewhere to it.
std::vector<std::pair<int64_t, int64_t>> rangesToGoOnFrom(int partFd, const ResumeState& state,
                                                          const std::string& url);

// The size and the bytes kept of a download of `url` that an earlier task left in the folder, when its
// part and its resume state are there and agree: what a task for it goes on from.
struct SavedProgress {
    int64_t size = 0;
    int64_t done = 0;
};
std::optional<SavedProgress> savedProgress(const std::string& saveDir, const std::string& fileName,
                                           const std::string& url);

}  // namespace xldl
