/*
 * Reads a whole file into memory and takes the package at its end apart from back to front: header
 * by its marker, header CRC, then the index that lies directly before the header. The entry count
 * is used only after the CRC has matched. Scrambling is undone by the same call that the writer
 * makes. Damaged item data clears `intact` for that entry and does not stop the listing.
 */
#include "package_listing.h"

#include "package/package_format.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace respack {

std::optional<std::vector<ListedEntry>> listPackage(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    // file_size gives no usable number when it fails, so nothing is allocated then.
    std::vector<std::uint8_t> bytes(ec ? 0 : size);
    if (ec || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    const std::size_t length = bytes.size();
    const std::size_t window = std::min<std::size_t>(length / 2, 40960);
    std::optional<std::size_t> headerAt;
    for (std::size_t back = 8; back < window && !headerAt; ++back) {
        if (std::equal(package::kMarker.begin(), package::kMarker.end(), bytes.begin() + (length - back))) {
            headerAt = length - back;
        }
    }
    if (!headerAt) {
        error = "no package in " + file.string();
        return std::nullopt;
    }
    // The marker may lie nearer to the end than a full header is long, and first() below needs all
    // of it.
    if (length - *headerAt < package::kHeaderSize) {
        error = "the package header is cut off";
        return std::nullopt;
    }
    const auto headerBytes = std::span(bytes).subspan(*headerAt).first<package::kHeaderSize>();
    const package::PackageHeader header = package::decodeHeader(headerBytes);
    if (package::crc32Of(headerBytes.subspan(package::kHeaderCrcStart)) != header.crc) {
        error = "the package header is damaged";
        return std::nullopt;
    }
    // Dividing avoids an overflowing product and keeps the subtraction in the loop from passing
    // the start of the file.
    if (header.count > *headerAt / package::kEntrySize) {
        error = "the package index is cut off";
        return std::nullopt;
    }
    const std::span<const std::uint8_t, 8> key(package::kScrambleKey);
    std::vector<ListedEntry> listed;
    for (std::size_t i = 0; i < header.count; ++i) {
        std::array<std::uint8_t, package::kEntrySize> entryBytes{};
        std::copy_n(bytes.begin() + (*headerAt - package::kEntrySize * (i + 1)), package::kEntrySize,
                    entryBytes.begin());
        package::scramble(entryBytes, key);
        const package::PackageEntry entry = package::decodeEntry(entryBytes);
        ListedEntry out{std::string(entry.nameText()), entry.offset, entry.size, entry.crc, false};
        // Added in 64 bits so that the sum cannot wrap: offset 100 and size 4294967295 give
        // 4294967395, which is past the end.
        if (entry.offset >= 0 && entry.offset + std::uint64_t{entry.size} <= length) {
            std::vector<std::uint8_t> data(bytes.begin() + entry.offset,
                                           bytes.begin() + entry.offset + entry.size);
            package::scramble(data, key);
            out.intact = package::crc32Of(data) == entry.crc;
        }
        listed.push_back(std::move(out));
    }
    return listed;
}

}  // namespace respack
