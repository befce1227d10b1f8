#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace respack {

struct ListedEntry {
    std::string name;
    std::int32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
    // The data lies inside the file and matches its CRC.
    bool intact = false;
};

// The index of the package at the end of `file` (the header nearest the end within the last 40 KiB,
// or the last half of a smaller file). Nothing when there is no package or its header or index is
// damaged; `error` says which.
std::optional<std::vector<ListedEntry>> listPackage(const std::filesystem::path& file, std::string& error);

}  // namespace respack
