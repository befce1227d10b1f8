#include "platform/small_file.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>

SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // Non-blocking: opening a pipe for reading would otherwise wait for a writer that never comes.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        return {errno == ENOENT || errno == ENOTDIR ? SmallFileRead::Missing : SmallFileRead::Failed, {}};
    }
    // Asked of the open descriptor, so that what is read is what was checked.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return {SmallFileRead::Failed, {}};
    }
    if (!S_ISREG(st.st_mode)) {
        return {SmallFileRead::NotRegular, {}};
    }
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        return {SmallFileRead::TooLarge, {}};
    }
    // The size may change while reading: one byte more than the cap tells a file that grew past it.
    const std::size_t limit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    SmallFile read{SmallFileRead::Ok, {}};
    char buffer[8192];
    while (read.content.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - read.content.size());
        const ssize_t n = ::read(fd.get(), buffer, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {SmallFileRead::Failed, {}};
        }
        if (n == 0) {
            return read;
        }
        read.content.append(buffer, static_cast<std::size_t>(n));
    }
    if (read.content.size() > maxBytes) {
        return {SmallFileRead::TooLarge, {}};
    }
    return read;
}
