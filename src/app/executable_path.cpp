/*
 * Finds the running program's own path by reading the link /proc/self/exe.
 */
#include "app/executable_path.h"

#include <system_error>

std::filesystem::path runningExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return path;
}
