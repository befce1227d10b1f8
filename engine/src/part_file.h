#pragma once

#include "unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace xldl {

// A download in progress lives in "<name>.part" inside the save folder and takes its final name only
// once every byte is written and synced. The folder is opened once, so every later step works on the
// same folder even if its path changes meanwhile; nothing follows a link at the part's name.
class PartFile {
public:
    // Each returns 0 on success or the failure code of the step.
    int openFolder(const std::string& saveDir, const std::string& fileName);
    // Opens the part, creating it; with `fresh`, whatever an earlier run left there is dropped.
    int open(bool fresh);
    // Reserves the whole size up front, so that a full disk shows at the start and not midway.
    int reserve(int64_t size);
    // Opens an existing part for resuming; false when it is gone or no longer has `size` bytes.
    bool reopen(int64_t size);
    int writeAt(const char* data, size_t size, int64_t offset);
    // Syncs and closes the part, then renames it to the final name.
    int complete();
    void close() { file_.reset(); }
    bool isOpen() const { return static_cast<bool>(file_); }
    int lastErrno() const { return errno_; }

private:
    UniqueFd folder_;
    UniqueFd file_;
    std::string fileName_;
    int errno_ = 0;
};

// Removes "<fileName>.part" from the folder; true when no such part is left.
bool deletePartFile(const std::string& saveDir, const std::string& fileName);

}  // namespace xldl
