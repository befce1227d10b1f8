#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Whether a folder the user picked can take downloads.
enum class FolderCheck {
    Missing,   // empty, not there, or not a folder
    NotLocal,  // on a network share
    Local,
};

// Checks `path` against the mounts in `mountInfo` (the text of /proc/self/mountinfo).
FolderCheck checkDownloadFolder(const std::filesystem::path& path, std::string_view mountInfo);
// The same against this process's mounts.
FolderCheck checkDownloadFolder(const std::filesystem::path& path);

// The filesystem type of the mount that holds `path` (already made absolute and free of links), or
// empty when `mountInfo` names none.
std::string mountTypeOf(const std::filesystem::path& path, std::string_view mountInfo);

// True for the filesystems that reach another machine: NFS, SMB, sshfs and their kind.
bool isNetworkFilesystem(std::string_view type);

// Whole GiB the current user may still fill on the filesystem of `folder`; -1 when it cannot be asked.
long long freeGigabytes(const std::filesystem::path& folder);
