#include "package/CResReader.h"

#include "platform/folders.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

// The header is looked for within the last bytes of the file, at most this many.
constexpr std::int64_t kMaxSearchWindow = 40960;

struct OpenFile {
    UniqueFd fd;
    std::int64_t length = 0;
};

std::optional<OpenFile> openForReading(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        return std::nullopt;
    }
    return OpenFile{std::move(fd), static_cast<std::int64_t>(st.st_size)};
}

// Reads exactly `size` bytes at `position` from the start of the file; false when the file ends first.
bool readAt(const OpenFile& file, std::int64_t position, std::uint8_t* into, std::size_t size) {
    if (position < 0 || position > file.length || static_cast<std::uint64_t>(file.length - position) < size) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(file.fd.get(), into + done, size - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads `into.size()` bytes at `position` into `into`, unscrambles them (`into` starts at a multiple
// of 8 bytes into the unit) and returns their CRC-32. Done in blocks that stay in the cache between
// the read, the unscrambling and the CRC, rather than in three passes over the whole entry.
std::optional<std::uint32_t> readUnscrambled(const OpenFile& file, std::int64_t position,
                                             std::span<std::uint8_t> into,
                                             std::span<const std::uint8_t, 8> key) {
    constexpr std::size_t kBlock = 64 * 1024;
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::size_t done = 0; done < into.size(); done += kBlock) {
        // kBlock is a multiple of 8, so every block starts at key byte 0.
        const std::span<std::uint8_t> block = into.subspan(done, std::min(kBlock, into.size() - done));
        if (!readAt(file, position + static_cast<std::int64_t>(done), block.data(), block.size())) {
            return std::nullopt;
        }
        package::scramble(block, key);
        crc = crc32_z(crc, block.data(), block.size());
    }
    return static_cast<std::uint32_t>(crc);
}

// The same for a whole entry. The CRC is most of the cost, and the skin is read while the user waits
// for the first window: a large entry is split in two halves read side by side, their CRCs combined.
std::optional<std::uint32_t> readEntryData(const OpenFile& file, std::int64_t position,
                                           std::vector<std::uint8_t>& into,
                                           const std::vector<std::uint8_t>& key) {
    constexpr std::size_t kSplitFrom = 1024 * 1024;
    const std::span<const std::uint8_t, 8> unitKey(key.data(), 8);
    if (into.size() < kSplitFrom) {
        return readUnscrambled(file, position, into, unitKey);
    }
    const std::size_t half = into.size() / 2 / 8 * 8;
    const std::span<std::uint8_t> first = std::span(into).first(half);
    const std::span<std::uint8_t> second = std::span(into).subspan(half);
    std::optional<std::uint32_t> secondCrc;
    std::thread helper;
    try {
        helper = std::thread(
            [&] { secondCrc = readUnscrambled(file, position + std::int64_t(half), second, unitKey); });
    } catch (const std::system_error&) {
        // No thread to spare: this one reads both halves.
        secondCrc = readUnscrambled(file, position + std::int64_t(half), second, unitKey);
    }
    const std::optional<std::uint32_t> firstCrc = readUnscrambled(file, position, first, unitKey);
    if (helper.joinable()) {
        helper.join();
    }
    if (!firstCrc || !secondCrc) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(
        crc32_combine(*firstCrc, *secondCrc, static_cast<z_off_t>(second.size())));
}

}  // namespace

CResReader::CResReader() : CResReader(executablePath()) {}

CResReader::CResReader(std::filesystem::path file)
    : path(std::move(file)), key(package::kScrambleKey.begin(), package::kScrambleKey.end()) {}

CResReader::~CResReader() = default;

std::int64_t CResReader::Locate() const {
    const std::optional<OpenFile> file = openForReading(path);
    if (!file) {
        return 0;
    }
    const std::int64_t window = std::min(file->length / 2, kMaxSearchWindow);
    if (window <= 8) {
        return 0;
    }
    // The candidates are the positions -8 down to -(window - 1): one read of those last bytes, then
    // the scan from the end, so the header nearest the end wins.
    const std::int64_t span = window - 1;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(span));
    if (!readAt(*file, file->length - span, tail.data(), tail.size())) {
        return 0;
    }
    for (std::int64_t p = -8; p > -window; --p) {
        const std::uint8_t* candidate = tail.data() + (span + p);
        if (std::equal(package::kMarker.begin(), package::kMarker.end(), candidate)) {
            return p;
        }
    }
    return 0;
}

bool CResReader::LoadIndex(std::int64_t offset) {
    const std::optional<OpenFile> file = openForReading(path);
    if (!file) {
        return false;
    }
    const std::int64_t headerAt = file->length + offset;
    std::array<std::uint8_t, package::kHeaderSize> headerBytes{};
    if (!readAt(*file, headerAt, headerBytes.data(), headerBytes.size())) {
        return false;
    }
    const package::PackageHeader header = package::decodeHeader(headerBytes);
    if (package::crc32Of(std::span(headerBytes).subspan(package::kHeaderCrcStart)) != header.crc) {
        return !entries.empty();
    }
    // No reserve from `count`: a damaged count must not allocate; the reads stop at the file's start.
    std::array<std::uint8_t, package::kEntrySize> entryBytes{};
    for (std::uint32_t i = 0; i < header.count; ++i) {
        const std::int64_t entryAt =
            headerAt - static_cast<std::int64_t>(package::kEntrySize) * (i + std::int64_t{1});
        if (!readAt(*file, entryAt, entryBytes.data(), entryBytes.size())) {
            return false;
        }
        package::scramble(entryBytes, std::span<const std::uint8_t, 8>(key.data(), 8));
        entries.push_back(package::decodeEntry(entryBytes));
    }
    return !entries.empty();
}

bool CResReader::ReadEntry(std::string_view name, std::vector<std::uint8_t>& out) const {
    if (entries.empty()) {
        return false;
    }
    const std::optional<OpenFile> file = openForReading(path);
    if (!file) {
        return false;
    }
    const std::string wanted(name);
    bool found = false;
    for (const package::PackageEntry& entry : entries) {
        const std::string entryName(entry.nameText());
        if (::strcasecmp(entryName.c_str(), wanted.c_str()) != 0) {
            continue;
        }
        // The range is checked against the file before the buffer exists: a damaged index must not
        // make us allocate what the file cannot hold.
        if (entry.offset < 0 || entry.offset + std::int64_t{entry.size} > file->length) {
            return false;
        }
        std::vector<std::uint8_t> data(entry.size);
        const std::optional<std::uint32_t> crc = readEntryData(*file, entry.offset, data, key);
        if (!crc) {
            return false;
        }
        if (*crc == entry.crc) {
            out.swap(data);
            found = true;
        }
    }
    return found;
}
