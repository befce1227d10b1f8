#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace identity {

// Reads the system's files below a root directory ("/" on a live system, a fixture tree in tests), but only
// files that every user may read: a file that only root can read would make the machine description differ
// between root and everyone else, so it counts as absent for root as well.
class PublicFiles {
public:
    explicit PublicFiles(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(const std::string& relative) const;

    std::optional<std::string> read(const std::string& relative) const;
    // The content without its one trailing line feed.
    std::optional<std::string> readLine(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Entry names of a directory, sorted; empty when it cannot be listed.
    std::vector<std::string> list(const std::string& relative) const;
    // The target of a symbolic link, as stored.
    std::optional<std::filesystem::path> linkTarget(const std::string& relative) const;
    // The path with every link resolved; empty when it does not exist.
    std::optional<std::filesystem::path> resolve(const std::string& relative) const;

private:
    std::filesystem::path root_;
};

}  // namespace identity
