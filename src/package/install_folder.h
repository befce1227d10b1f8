#pragma once

#include "package/relative_name.h"
#include "platform/unique_fd.h"

#include <filesystem>
#include <functional>
#include <optional>

// Creates files and folders below one folder. Links below it are never followed, so a link planted
// there cannot redirect a write elsewhere, and a file appears complete or not at all.
class InstallFolder {
public:
    // Opens `root`, creating it and its parents when missing.
    static std::optional<InstallFolder> open(const std::filesystem::path& root);

    // Whether anything (file, folder, link) is at `name`.
    bool contains(const RelativeName& name) const;
    // Creates the folders of `name`: all its parts for a folder, the ones above it for a file.
    bool makeFolders(const RelativeName& name) const;
    // Creates the file `name` with mode `mode` from what `write` puts into the descriptor it is given.
    // Nothing is replaced: false when something is already there or `write` fails.
    bool createFile(const RelativeName& name, unsigned mode, const std::function<bool(int fd)>& write) const;

private:
    explicit InstallFolder(UniqueFd root) : root_(std::move(root)) {}
    // The folder holding the first `depth` parts of `name`, created on the way when `create` is set.
    UniqueFd openFolder(const RelativeName& name, std::size_t depth, bool create) const;

    UniqueFd root_;
};
