/*
 * Replaces a file's content by writing a temporary file, flushing it and renaming it over the
 * target.
 */
#include "platform/atomic_file.h"

#include "platform/fd_io.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

bool writeFileAtomically(const std::filesystem::path& file, std::string_view data, unsigned mode) {
    // Placed beside the target because rename cannot cross file systems.
    std::string temp = file.string() + ".XXXXXX";
    UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) {
        return false;
    }
    // mkostemp creates the file as 0600, so the mode is set explicitly.
    bool ok =
        fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 && writeAll(fd.get(), data.data(), data.size());
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) {
        // The rename itself is durable only once the folder is flushed.
        UniqueFd dir(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The new content is already in place, so a failed flush here does not change the result.
        if (dir) {
            ::fsync(dir.get());
        }
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}
