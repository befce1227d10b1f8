#include "package/install_folder.h"

#include "package/file_crc32.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Moves `from` to `to` within `folder` unless `to` exists.
bool moveWithoutReplacing(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two errors mean the flag is unsupported; an existing target gives EEXIST and is
    // final.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without RENAME_NOREPLACE: a hard link never replaces either.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        return false;
    }
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

}  // namespace

std::optional<InstallFolder> InstallFolder::open(const std::filesystem::path& root) {
    std::error_code ec;
    // The error is ignored because the open below decides.
    std::filesystem::create_directories(root, ec);
    // Unlike the folders below it, the root may itself be a link.
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    return InstallFolder(std::move(fd));
}

UniqueFd InstallFolder::openFolder(const RelativeName& name, std::size_t depth, bool create) const {
    // A duplicate, so that moving down leaves `root_` open; depth 0 returns it as is.
    UniqueFd current(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < depth && current; ++i) {
        const char* part = name.parts[i].c_str();
        // EEXIST may also mean a file or a link; opening it as a folder then fails and ends the
        // walk.
        if (create && ::mkdirat(current.get(), part, 0755) != 0 && errno != EEXIST) {
            return UniqueFd();
        }
        current = UniqueFd(::openat(current.get(), part, kFolderFlags));
    }
    return current;
}

bool InstallFolder::contains(const RelativeName& name) const {
    // Needs at least one part, which parseRelativeName guarantees.
    const UniqueFd parent = openFolder(name, name.parts.size() - 1, false);
    struct stat st {};
    return parent && ::fstatat(parent.get(), name.parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool InstallFolder::makeFolders(const RelativeName& name) const {
    return static_cast<bool>(openFolder(name, name.folder ? name.parts.size() : name.parts.size() - 1, true));
}

bool InstallFolder::createFile(const RelativeName& name, unsigned mode,
                               const std::function<bool(int fd)>& write) const {
    return writeFile(name, mode, write, false);
}

bool InstallFolder::replaceFile(const RelativeName& name, unsigned mode,
                                const std::function<bool(int fd)>& write) const {
    return writeFile(name, mode, write, true);
}

std::optional<FileSum> InstallFolder::regularFileSum(const RelativeName& name) const {
    const UniqueFd parent = openFolder(name, name.parts.size() - 1, false);
    if (!parent) {
        return std::nullopt;
    }
    const UniqueFd file(
        ::openat(parent.get(), name.parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return ReadFileSum(file.get());
}

bool InstallFolder::writeFile(const RelativeName& name, unsigned mode,
                              const std::function<bool(int fd)>& write, bool replace) const {
    const UniqueFd parent = openFolder(name, name.parts.size() - 1, true);
    if (!parent) {
        return false;
    }
    const std::string& target = name.parts.back();
    if (replace) {
        struct stat st {};
        if (::fstatat(parent.get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            return false;
        }
    }
    // Written under a temporary name first: a file cut short must not be taken for an installed one.
    std::string temp;
    UniqueFd file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = "." + target + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        file = UniqueFd(::openat(parent.get(), temp.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 static_cast<mode_t>(mode)));
        if (!file && errno != EEXIST) {
            return false;
        }
    }
    if (!file) {
        return false;
    }
    bool ok =
        ::fchmod(file.get(), static_cast<mode_t>(mode)) == 0 && write(file.get()) && ::fsync(file.get()) == 0;
    ok = file.close() && ok;
    ok = ok && (replace ? ::renameat(parent.get(), temp.c_str(), parent.get(), target.c_str()) == 0
                        : moveWithoutReplacing(parent.get(), temp, target));
    if (!ok) {
        ::unlinkat(parent.get(), temp.c_str(), 0);
    }
    return ok;
}
