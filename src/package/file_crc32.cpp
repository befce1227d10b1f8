/*
 * Computes a file's checksum by streaming it through zlib in 4096-byte blocks.
 */
#include "package/file_crc32.h"

#include <zlib.h>

#include <array>
#include <fstream>

std::uint32_t FileCrc32(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return 0;
    }
    std::array<char, 4096> block{};
    uLong crc = 0;
    // The last, short read fails yet delivers bytes, which gcount reveals.
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(in.gcount()));
    }
    return static_cast<std::uint32_t>(crc);
}
