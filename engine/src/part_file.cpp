#include "part_file.h"

#include "http_headers.h"
#include "resume_state.h"
#include "text.h"
#include "xldl/xl_names.h"
#include "xldl/xldl.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace xldl {

namespace {

// Whether a running task holds the part that `temporaryName` belongs to.
bool partHeld(int folderFd, std::string_view temporaryName) {
    const UniqueFd part(::openat(folderFd, partOwning(temporaryName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    return part && ::flock(part.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

int PartFile::openFolder(const std::string& saveDir, const std::string& fileName) {
    errno_ = 0;
    if (!isPlainFileName(fileName) || saveDir.empty() || saveDir.front() != '/') {
        errno_ = EINVAL;
        return kXlCreateFileFailed;
    }
    std::error_code ec;
    std::filesystem::create_directories(saveDir, ec);
    folder_.reset(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) {
        errno_ = errno;
        return kXlCreateFileFailed;
    }
    // Another task's temporary file taken as a file would be replaced under it, or replace the part it
    // finishes with.
    if (isTemporaryFileName(fileName)) {
        const bool held = partHeld(folder_.get(), fileName);
        folder_.reset();
        return held ? kXlFileInUse : kXlReservedFileName;
    }
    fileName_ = fileName;
    return 0;
}

int PartFile::open() {
    const std::string name = partFileName(fileName_);
    // Locked by name: if someone replaced the name meanwhile, the lock is on a file nobody else will
    // open, and it is taken again on the one the name now gives.
    for (int attempt = 0; attempt < 3; ++attempt) {
        file_.reset(::openat(folder_.get(), name.c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644));
        struct stat st {};
        if (!file_) {
            const int error = errno;
            // A symbolic link at the part's name is no part: the link goes, what it names stays as it was.
            if (error == ELOOP && ::unlinkat(folder_.get(), name.c_str(), 0) == 0) {
                continue;
            }
            return writeFailure(error, kXlCreateFileFailed);
        }
        if (::fstat(file_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            errno_ = EINVAL;
            file_.reset();
            return kXlCreateFileFailed;
        }
        if (::flock(file_.get(), LOCK_EX | LOCK_NB) != 0) {
            errno_ = errno;
            file_.reset();
            return errno_ == EWOULDBLOCK ? kXlFileInUse : kXlCreateFileFailed;
        }
        struct stat named {};
        if (::fstatat(folder_.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
            if (named.st_nlink == 1) {
                return 0;
            }
            // Another name shares these bytes (a backup's hard link, say): written through, that file would
            // change too. The part's name goes, still locked, and the other file keeps its bytes.
            if (::unlinkat(folder_.get(), name.c_str(), 0) != 0) {
                errno_ = errno;
                file_.reset();
                return kXlCreateFileFailed;
            }
            file_.reset();
        }
    }
    errno_ = EAGAIN;
    file_.reset();
    return kXlCreateFileFailed;
}

int PartFile::truncate() {
    if (::ftruncate(file_.get(), 0) != 0) {
        errno_ = errno;
        return kXlCreateFileFailed;
    }
    return 0;
}

int64_t PartFile::size() const {
    struct stat st {};
    return file_ && ::fstat(file_.get(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int PartFile::writeFailure(int error, int otherwise) {
    errno_ = error;
    return error == ENOSPC || error == EDQUOT ? kDiskFull : otherwise;
}

int PartFile::reserve(int64_t size) {
    if (size <= 0) {
        return 0;
    }
    // On tmpfs, fallocate zeroes every page before the download writes it again: a whole extra pass
    // over memory. Comparing with the free space gives the same early answer there.
    struct statfs fs {};
    if (::fstatfs(file_.get(), &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
        struct statvfs vfs {};
        if (::fstatvfs(file_.get(), &vfs) == 0 && static_cast<uint64_t>(size) > vfs.f_bavail * vfs.f_frsize) {
            return writeFailure(ENOSPC, kXlCreateFileFailed);
        }
        if (::ftruncate(file_.get(), size) == 0) {
            return 0;
        }
        return writeFailure(errno, kXlCreateFileFailed);
    }
    if (::fallocate(file_.get(), 0, 0, size) == 0) {
        return 0;
    }
    const int error = errno;
    // A filesystem without fallocate still takes a sparse file of the full size.
    if ((error == EOPNOTSUPP || error == ENOSYS) && ::ftruncate(file_.get(), size) == 0) {
        return 0;
    }
    // A reservation that failed half-way must not leave a part that looks whole.
    if (::ftruncate(file_.get(), 0) != 0) {
        return writeFailure(errno, kXlCreateFileFailed);
    }
    return writeFailure(error, kXlCreateFileFailed);
}

int PartFile::writeAt(const char* data, size_t size, int64_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(file_.get(), data, size, offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return writeFailure(errno, kXlWriteFileFailed);
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

int PartFile::readAt(char* data, size_t size, int64_t offset) const {
    while (size > 0) {
        const ssize_t got = ::pread(file_.get(), data, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return kXlReadFileFailed;
        }
        data += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return 0;
}

int PartFile::complete() {
    if (::fsync(file_.get()) != 0) {
        const int code = writeFailure(errno, kXlWriteFileFailed);
        file_.reset();
        return code;
    }
    // Renamed while still locked, so that no other task can take the part in between.
    if (::renameat(folder_.get(), partFileName(fileName_).c_str(), folder_.get(), fileName_.c_str()) != 0) {
        const int code = writeFailure(errno, kXlRenameFailed);
        file_.reset();
        return code;
    }
    // The rename itself must survive a crash too.
    ::fsync(folder_.get());
    file_.reset();
    return 0;
}

std::vector<std::pair<int64_t, int64_t>> heldRanges(int fd,
                                                    const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    std::vector<std::pair<int64_t, int64_t>> held;
    for (const auto& [begin, end] : ranges) {
        for (int64_t at = begin; at < end;) {
            // No more data (ENXIO) or a file that cannot tell: nothing further is believed.
            const off_t data = ::lseek(fd, at, SEEK_DATA);
            if (data < 0 || data >= end) {
                break;
            }
            const off_t hole = ::lseek(fd, data, SEEK_HOLE);
            if (hole <= data) {
                break;
            }
            held.emplace_back(data, std::min<int64_t>(hole, end));
            at = held.back().second;
        }
    }
    return held;
}

bool deletePartFile(const std::string& saveDir, const std::string& fileName) {
    // A name no file may take has no temporary files; those its own would have are another task's.
    if (isPlainFileName(fileName) && isTemporaryFileName(fileName)) {
        return true;
    }
    if (!isPlainFileName(fileName) || saveDir.empty() || saveDir.front() != '/') {
        return false;
    }
    const UniqueFd folder(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return errno == ENOENT;
    }
    // A part that another task is writing is that task's to keep.
    const UniqueFd part(::openat(folder.get(), partFileName(fileName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (part && ::flock(part.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    removeResumeState(folder.get(), fileName);
    return ::unlinkat(folder.get(), partFileName(fileName).c_str(), 0) == 0 || errno == ENOENT;
}

std::vector<std::pair<int64_t, int64_t>> rangesToGoOnFrom(int partFd, const ResumeState& state,
                                                          const std::string& url) {
    struct stat st {};
    const bool validated = !validatorOf(state.etag, state.lastModified).empty();
    if (::fstat(partFd, &st) != 0 || state.size != st.st_size || (!validated && state.url != url)) {
        return {};
    }
    auto held = heldRanges(partFd, state.ranges);
    if (!validated) {
        held.resize(!held.empty() && held.front().first == 0 ? 1 : 0);
    }
    return held;
}

std::optional<SavedProgress> savedProgress(const std::string& saveDir, const std::string& fileName,
                                           const std::string& url) {
    if (!isPlainFileName(fileName) || isTemporaryFileName(fileName) || saveDir.empty() ||
        saveDir.front() != '/') {
        return std::nullopt;
    }
    const UniqueFd folder(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return std::nullopt;
    }
    const UniqueFd part(::openat(folder.get(), partFileName(fileName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // A part that shares its bytes with another name is not continued, so it shows no progress either.
    if (!part || ::fstat(part.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        return std::nullopt;
    }
    auto state = readResumeState(folder.get(), fileName);
    if (!state || state->size != st.st_size) {
        return std::nullopt;
    }
    state->ranges = rangesToGoOnFrom(part.get(), *state, url);
    return SavedProgress{state->size, state->doneBytes()};
}

}  // namespace xldl
