/*
 * Gives access to files below one root and reports failures as empty results instead of exceptions
 * from the file system calls. Content passes through a single gate that accepts regular,
 * world-readable files, and the line reader builds on it. The lookups of names and links do not
 * apply that permission test.
 */
#include "identity/public_files_linux.h"

#include "platform/fd_io.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace identity {

namespace {

// Far above any attribute or firmware table the kernel publishes.
constexpr size_t kReadLimit = 4 * 1024 * 1024;

}  // namespace

PublicFiles::PublicFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path PublicFiles::path(const std::string& relative) const {
    // `relative` must not start with a slash: joining an absolute path would discard the root.
    return root_ / relative;
}

std::optional<std::string> PublicFiles::read(const std::string& relative) const {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, before the type check
    // below can reject it.
    const UniqueFd fd(::open(path(relative).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return std::nullopt;
    struct stat st {};
    // Checked on the open descriptor, so the file tested is the file read even if the name is
    // replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IROTH) == 0)
        return std::nullopt;
    std::string content;
    if (readAll(fd.get(), content, kReadLimit) != ReadAllResult::Ok)
        return std::nullopt;
    return content;
}

std::optional<std::string> PublicFiles::readLine(const std::string& relative) const {
    auto content = read(relative);
    if (content && !content->empty() && content->back() == '\n')
        content->pop_back();
    return content;
}

bool PublicFiles::exists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::exists(path(relative), ec);
}

std::vector<std::string> PublicFiles::list(const std::string& relative) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path(relative), ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes callers that take the first match repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::filesystem::path> PublicFiles::linkTarget(const std::string& relative) const {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path(relative), ec);
    if (ec)
        return std::nullopt;
    return target;
}

std::optional<std::filesystem::path> PublicFiles::resolve(const std::string& relative) const {
    std::error_code ec;
    // Links to absolute paths are followed from the system's root, not from root_.
    auto resolved = std::filesystem::canonical(path(relative), ec);
    if (ec)
        return std::nullopt;
    return resolved;
}

}  // namespace identity
