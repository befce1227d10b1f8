#include "part_file.h"

#include "text.h"
#include "xldl/xldl.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace xldl {

namespace {

constexpr const char* kPartSuffix = ".part";

std::string partName(const std::string& fileName) {
    return fileName + kPartSuffix;
}

}  // namespace

int PartFile::openFolder(const std::string& saveDir, const std::string& fileName) {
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
    fileName_ = fileName;
    return 0;
}

int PartFile::open(bool fresh) {
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_TRUNC : 0);
    file_.reset(::openat(folder_.get(), partName(fileName_).c_str(), flags, 0644));
    if (!file_) {
        errno_ = errno;
        return kXlCreateFileFailed;
    }
    return 0;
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
            errno_ = ENOSPC;
            return kXlCreateFileFailed;
        }
        if (::ftruncate(file_.get(), size) == 0) {
            return 0;
        }
        errno_ = errno;
        return kXlCreateFileFailed;
    }
    if (::fallocate(file_.get(), 0, 0, size) == 0) {
        return 0;
    }
    errno_ = errno;
    // A filesystem without fallocate still takes a sparse file of the full size.
    if ((errno_ == EOPNOTSUPP || errno_ == ENOSYS) && ::ftruncate(file_.get(), size) == 0) {
        return 0;
    }
    return kXlCreateFileFailed;
}

bool PartFile::reopen(int64_t size) {
    file_.reset(::openat(folder_.get(), partName(fileName_).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!file_ || ::fstat(file_.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) {
        file_.reset();
        return false;
    }
    return true;
}

int PartFile::writeAt(const char* data, size_t size, int64_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(file_.get(), data, size, offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            errno_ = errno;
            return kXlWriteFileFailed;
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

int PartFile::complete() {
    if (::fsync(file_.get()) != 0 || !file_.close()) {
        errno_ = errno;
        file_.reset();
        return kXlWriteFileFailed;
    }
    if (::renameat(folder_.get(), partName(fileName_).c_str(), folder_.get(), fileName_.c_str()) != 0) {
        errno_ = errno;
        return kXlRenameFailed;
    }
    // The rename itself must survive a crash too.
    ::fsync(folder_.get());
    return 0;
}

bool deletePartFile(const std::string& saveDir, const std::string& fileName) {
    if (!isPlainFileName(fileName) || saveDir.empty() || saveDir.front() != '/') {
        return false;
    }
    const UniqueFd folder(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return errno == ENOENT;
    }
    return ::unlinkat(folder.get(), partName(fileName).c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace xldl
