/*
 * Builds a throwaway directory tree that tests fill with files, links and directories and then
 * pass as the root to read from. Paths are joined to that root, so they must not start with a
 * slash, which would replace it.
 */
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace identity_test {

// A temporary directory standing in for "/", removed with everything in it when the object goes.
class FixtureTree {
public:
    FixtureTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "identity-XXXXXX").string();
        // mkdtemp writes the final name into the pattern, so it needs a modifiable buffer.
        if (::mkdtemp(pattern.data()) != nullptr)
            root_ = pattern;
    }
    ~FixtureTree() {
        // With an error code, a failed removal cannot throw out of the destructor.
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    // A copy would delete the same directory a second time.
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // A file readable by everyone unless `mode` says otherwise.
    void write(const std::string& relative, const std::string& content, mode_t mode = 0444) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, before chmod sets the exact
        // mode regardless of the umask.
        std::ofstream(path, std::ios::binary) << content;
        ::chmod(path.c_str(), mode);
    }
    void link(const std::string& relative, const std::string& target) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }
    void directory(const std::string& relative) const {
        std::filesystem::create_directories(root_ / relative);
    }

private:
    std::filesystem::path root_;
};

}  // namespace identity_test
