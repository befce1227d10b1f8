#include "platform/small_file.h"

#include "platform/fd_io.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    // The file may grow while it is read: the cap holds for what is read as well.
    SmallFile read{SmallFileRead::Ok, {}};
    switch (readAll(fd.get(), read.content, maxBytes)) {
        case ReadAllResult::Ok:
            return read;
        case ReadAllResult::TooLarge:
            return {SmallFileRead::TooLarge, {}};
        case ReadAllResult::Failed:
            break;
    }
    return {SmallFileRead::Failed, {}};
}
