#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// What reading a small file found at a path.
enum class SmallFileRead {
    Ok,          // content holds the whole file
    Missing,     // nothing at the path (or a link to nothing)
    NotRegular,  // a folder, a pipe, a device or a socket
    TooLarge,    // a regular file of more than the cap
    Failed,      // there, but it could not be opened or read
};

struct SmallFile {
    SmallFileRead result = SmallFileRead::Missing;
    std::string content;
};

// Reads a file the program keeps for itself (a setting, a record) without trusting what is found at
// its path: only a regular file is read, and never more than `maxBytes` of it. Whatever the user's
// folder holds in its place (a pipe, a link to a device, a huge file) costs neither a wait nor memory.
SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes);
