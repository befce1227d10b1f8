#pragma once

#include "package/package_format.h"
#include "package_writer.h"
#include "zip_writer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Building blocks for package files crafted byte by byte.
namespace package_fixture {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Bytes that never contain the marker (its last two bytes are not letters).
inline Bytes filler(std::size_t size, char seed = 'a') {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>('a' + (seed - 'a' + i) % 26);
    }
    return out;
}

inline void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline Bytes scrambled(Bytes data) {
    package::scramble(data, std::span<const std::uint8_t, 8>(package::kScrambleKey));
    return data;
}

// One index entry as stored (scrambled).
inline Bytes storedEntry(std::string_view name, std::int32_t offset, std::uint32_t size, std::uint32_t crc) {
    package::PackageEntry entry;
    entry.offset = offset;
    entry.size = size;
    entry.crc = crc;
    std::copy(name.begin(), name.end(), entry.name.begin());
    const auto plain = package::encodeEntry(entry);
    return scrambled(Bytes(plain.begin(), plain.end()));
}

inline Bytes header(std::uint32_t count) {
    const auto h = package::encodeHeader(count);
    return Bytes(h.begin(), h.end());
}

inline Bytes marker() {
    return Bytes(package::kMarker.begin(), package::kMarker.end());
}

inline std::uint32_t crcOf(const Bytes& data) {
    return package::crc32Of(data);
}

// `prefix` followed by a package of `items`, as respack appends it.
inline Bytes packed(const Bytes& prefix, const std::vector<respack::PackageItem>& items) {
    Bytes out = prefix;
    const auto package = respack::buildPackage(items, prefix.size());
    if (!package) {
        throw std::runtime_error("package does not fit");
    }
    append(out, *package);
    return out;
}

inline Bytes zipOf(const std::vector<respack::ZipItem>& items) {
    const auto zip = respack::makeZip(items);
    if (!zip) {
        throw std::runtime_error("cannot build zip");
    }
    return *zip;
}

// An archive of one item that claims `size` as the item's uncompressed size, in its local header and in
// its central directory entry, with the data left as it is.
inline Bytes claimingSize(Bytes zip, std::uint32_t size) {
    constexpr std::uint32_t kCentralSignature = 0x02014b50;
    package::detail::store32(zip.data() + 22, size);
    for (std::size_t at = 0; at + 28 <= zip.size(); ++at) {
        if (package::detail::load32(zip.data() + at) == kCentralSignature) {
            package::detail::store32(zip.data() + at + 24, size);
        }
    }
    return zip;
}

inline void writeBytes(const std::filesystem::path& file, const Bytes& bytes, unsigned mode = 0644) {
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    std::filesystem::permissions(file, std::filesystem::perms(mode), std::filesystem::perm_options::replace);
}

inline Bytes readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace package_fixture
