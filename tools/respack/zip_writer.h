#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace respack {

struct ZipItem {
    // The path inside the archive; one ending in "/" is a folder.
    std::string name;
    std::vector<std::uint8_t> data;
    // Permission bits recorded for the item.
    unsigned mode = 0644;
};

// A ZIP archive of `items` in the given order, compressed, with a fixed time stamp so that the same
// input gives the same bytes. An empty list gives the 22-byte empty archive.
std::optional<std::vector<std::uint8_t>> makeZip(const std::vector<ZipItem>& items);

// Every file below `folder`, named by its path relative to it with "/" separators and sorted by that
// name. A missing folder holds nothing.
std::optional<std::vector<ZipItem>> folderItems(const std::filesystem::path& folder, std::string& error);

// The item for the file `source`, stored as `name`.
std::optional<ZipItem> fileItem(const std::string& name, const std::filesystem::path& source,
                                std::string& error);

}  // namespace respack
