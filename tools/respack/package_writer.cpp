/*
 * Builds packages in memory and puts finished files in place by renaming. Appending and writing
 * alone share one path: buildPackage gets the number of bytes that will stand before the package,
 * since entry offsets count from the start of the final file, and replaceFile then writes the
 * parts. Nothing on disk changes until the whole content is ready.
 */
#include "package_writer.h"

#include "package/package_format.h"
#include "platform/fd_io.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace respack {

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return bytes;
}

bool replaceFile(const std::filesystem::path& file, const std::vector<std::span<const std::uint8_t>>& parts,
                 unsigned mode, std::string& error) {
    // The temporary file lies in the same folder because rename works only within one file system.
    // mkostemp fills in the X characters in place, so `temp` then holds the real name.
    std::string temp = file.string() + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // mkostemp creates the file with mode 0600; fchmod sets the wanted mode without regard to the
    // umask.
    bool ok = ::fchmod(fd.get(), static_cast<mode_t>(mode)) == 0;
    for (const auto& part : parts) {
        ok = ok && writeAll(fd.get(), part.data(), part.size());
    }
    // close() stands on the left so that it runs even after a failed write. A write error may
    // surface only here, so it has to be known before the rename.
    ok = fd.close() && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> buildPackage(const std::vector<PackageItem>& items,
                                                      std::uint64_t base) {
    std::vector<std::uint8_t> out;
    std::vector<package::PackageEntry> entries;
    const std::span<const std::uint8_t, 8> key(package::kScrambleKey);
    for (const PackageItem& item : items) {
        // Leaves at least one byte of the field free after the name; a NUL inside would cut the
        // name short for a reader.
        if (item.name.size() >= package::kNameSize || item.name.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        // With a base of 1000, items of 10 and 20 bytes get the offsets 1000 and 1010.
        const std::uint64_t offset = base + out.size();
        // Tests the end of the item, in 64 bits, before the casts below narrow the offset and the
        // size.
        if (offset + item.data.size() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        package::PackageEntry entry;
        entry.offset = static_cast<std::int32_t>(offset);
        entry.size = static_cast<std::uint32_t>(item.data.size());
        // The CRC is of the plain data, so a reader has to unscramble before comparing.
        entry.crc = package::crc32Of(item.data);
        std::copy(item.name.begin(), item.name.end(), entry.name.begin());
        entries.push_back(entry);

        // Scrambling restarts at each item, which lets a reader restore one item without the
        // others.
        const std::size_t start = out.size();
        out.insert(out.end(), item.data.begin(), item.data.end());
        package::scramble(std::span(out).subspan(start), key);
    }
    // Entry 0 ends where the header begins, so the index is written last entry first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        std::array<std::uint8_t, package::kEntrySize> bytes = package::encodeEntry(*it);
        package::scramble(bytes, key);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The header stays unscrambled, as listPackage searches the raw bytes for its marker.
    const auto header = package::encodeHeader(static_cast<std::uint32_t>(entries.size()));
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

bool appendPackage(const std::filesystem::path& file, const std::vector<PackageItem>& items,
                   std::string& error) {
    struct stat st {};
    const std::optional<std::vector<std::uint8_t>> original = readFile(file);
    if (!original || ::stat(file.c_str(), &st) != 0) {
        error = "cannot read " + file.string();
        return false;
    }
    // A package already at the end stays in place as part of the original bytes; the new header
    // lies nearer the end, so listPackage finds that one.
    const std::optional<std::vector<std::uint8_t>> package = buildPackage(items, original->size());
    if (!package) {
        error = "the package does not fit its format (a name of 64 bytes or more, or over 2 GiB)";
        return false;
    }
    return replaceFile(file, {*original, *package}, st.st_mode & 07777, error);
}

bool writePackage(const std::filesystem::path& file, const std::vector<PackageItem>& items,
                  std::string& error) {
    const std::optional<std::vector<std::uint8_t>> package = buildPackage(items, 0);
    if (!package) {
        error = "the package does not fit its format (a name of 64 bytes or more, or over 2 GiB)";
        return false;
    }
    return replaceFile(file, {*package}, 0644, error);
}

}  // namespace respack
