#pragma once

#include <cstdint>
#include <filesystem>

// The CRC-32 of the whole file (as zlib computes it); 0 when it cannot be opened or is empty.
std::uint32_t FileCrc32(const std::filesystem::path& file);
