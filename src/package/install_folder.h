#pragma once

#include "package/file_crc32.h"
#include "package/relative_name.h"
#include "platform/unique_fd.h"

#include <cstdint>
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
    // Puts a new file in place of the regular file `name`, the same way; false when no regular file is
    // there. A program that has the old file open keeps it.
    bool replaceFile(const RelativeName& name, unsigned mode, const std::function<bool(int fd)>& write) const;

    // Size and CRC-32 of the regular file `name`; nothing for anything else or when it cannot be read.
    std::optional<FileSum> regularFileSum(const RelativeName& name) const;

private:
    bool writeFile(const RelativeName& name, unsigned mode, const std::function<bool(int fd)>& write,
                   bool replace) const;
    explicit InstallFolder(UniqueFd root) : root_(std::move(root)) {}
    // The folder holding the first `depth` parts of `name`, created on the way when `create` is set.
    UniqueFd openFolder(const RelativeName& name, std::size_t depth, bool create) const;

    UniqueFd root_;
};
