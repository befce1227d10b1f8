#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// The CRC-32 of the whole file (as zlib computes it); 0 when it cannot be opened or is empty.
std::uint32_t FileCrc32(const std::filesystem::path& file);

struct FileSum {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;  // CRC-32 as zlib and ZIP compute it
};
// Size and CRC-32 of what `fd` reads from where it stands to its end; nothing on a read error.
std::optional<FileSum> ReadFileSum(int fd);
