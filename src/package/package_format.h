#pragma once

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// The layout of the resource package appended to the executable. The reader and respack share this
// header: a package is readable only with the marker and key it was written with.
//
// From the end of the file backwards: the 24-byte header (plain), then the index entries of 84 bytes
// each in reverse order (entry 0 ends where the header begins), each scrambled on its own; the entries'
// data lies anywhere before, each scrambled on its own and located by its offset from the start of the
// file. All integers are little-endian.
namespace package {

inline constexpr std::array<std::uint8_t, 8> kMarker = {0x54, 0x56, 0x52, 0x50, 0x4B, 0x32, 0x1A, 0xE7};
inline constexpr std::array<std::uint8_t, 8> kScrambleKey = {0x5C, 0xA3, 0x17, 0xE9, 0x42, 0x8D, 0x6B, 0xF0};

inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kEntrySize = 84;
inline constexpr std::size_t kNameSize = 64;
// The header's crc covers its bytes from here to its end.
inline constexpr std::size_t kHeaderCrcStart = 12;

struct PackageHeader {
    std::array<std::uint8_t, 8> marker{};
    std::uint32_t crc = 0;
    std::uint32_t count = 0;
    std::array<std::uint8_t, 8> reserved{};
};

struct PackageEntry {
    std::array<std::uint8_t, 8> reserved{};
    std::int32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
    std::array<char, kNameSize> name{};

    // The name up to its terminator; all 64 bytes when the field has none.
    std::string_view nameText() const { return {name.data(), strnlen(name.data(), name.size())}; }
};

// CRC-32 as zlib computes it; 0 for no bytes.
inline std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

// XORs byte j of the unit with key byte j mod 8; the same call undoes it.
inline void scramble(std::span<std::uint8_t> unit, std::span<const std::uint8_t, 8> key) {
    std::uint64_t wide = 0;
    std::memcpy(&wide, key.data(), sizeof wide);
    std::size_t i = 0;
    // Eight bytes at a time: the key repeats every eight bytes and the unit starts at key byte 0.
    for (; i + 8 <= unit.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, unit.data() + i, sizeof word);
        word ^= wide;
        std::memcpy(unit.data() + i, &word, sizeof word);
    }
    for (; i < unit.size(); ++i) {
        unit[i] ^= key[i % 8];
    }
}

namespace detail {

inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace detail

inline PackageHeader decodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
    PackageHeader h;
    std::copy_n(bytes.data(), 8, h.marker.begin());
    h.crc = detail::load32(bytes.data() + 8);
    h.count = detail::load32(bytes.data() + 12);
    std::copy_n(bytes.data() + 16, 8, h.reserved.begin());
    return h;
}

// Writes the header with its crc computed over the count and the reserved bytes.
inline std::array<std::uint8_t, kHeaderSize> encodeHeader(std::uint32_t count,
                                                          const std::array<std::uint8_t, 8>& reserved = {}) {
    std::array<std::uint8_t, kHeaderSize> out{};
    std::copy(kMarker.begin(), kMarker.end(), out.begin());
    detail::store32(out.data() + 12, count);
    std::copy(reserved.begin(), reserved.end(), out.begin() + 16);
    detail::store32(out.data() + 8, crc32Of(std::span(out).subspan(kHeaderCrcStart)));
    return out;
}

// Decodes an entry that has already been unscrambled.
inline PackageEntry decodeEntry(std::span<const std::uint8_t, kEntrySize> bytes) {
    PackageEntry e;
    std::copy_n(bytes.data(), 8, e.reserved.begin());
    e.offset = static_cast<std::int32_t>(detail::load32(bytes.data() + 8));
    e.size = detail::load32(bytes.data() + 12);
    e.crc = detail::load32(bytes.data() + 16);
    std::copy_n(bytes.data() + 20, kNameSize, reinterpret_cast<std::uint8_t*>(e.name.data()));
    return e;
}

// The plain (not yet scrambled) bytes of an entry.
inline std::array<std::uint8_t, kEntrySize> encodeEntry(const PackageEntry& e) {
    std::array<std::uint8_t, kEntrySize> out{};
    std::copy(e.reserved.begin(), e.reserved.end(), out.begin());
    detail::store32(out.data() + 8, static_cast<std::uint32_t>(e.offset));
    detail::store32(out.data() + 12, e.size);
    detail::store32(out.data() + 16, e.crc);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(e.name.data()), kNameSize, out.begin() + 20);
    return out;
}

}  // namespace package
