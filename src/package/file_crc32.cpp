#include "package/file_crc32.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

std::uint32_t FileCrc32(const std::filesystem::path& file) {
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const std::optional<FileSum> sum = fd ? ReadFileSum(fd.get()) : std::nullopt;
    return sum ? sum->crc : 0;
}

std::optional<FileSum> ReadFileSum(int fd) {
    FileSum sum;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        crc = ::crc32(crc, buffer.data(), static_cast<uInt>(n));
        sum.size += static_cast<std::uint64_t>(n);
    }
    sum.crc = static_cast<std::uint32_t>(crc);
    return sum;
}
