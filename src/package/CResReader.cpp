#include "package/CResReader.h"

#include "platform/folders.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sched.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>

namespace {

// The header is looked for within the last bytes of the file, at most this many.
constexpr std::int64_t kMaxSearchWindow = 40960;

struct OpenFile {
    int fd = -1;
    std::int64_t length = 0;
};

UniqueFd openImage(const std::filesystem::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// The file with its length as it is now: each operation measures it afresh.
std::optional<OpenFile> measured(const UniqueFd& fd) {
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        return std::nullopt;
    }
    return OpenFile{fd.get(), static_cast<std::int64_t>(st.st_size)};
}

// Reads exactly `size` bytes at `position` from the start of the file; false when the file ends first.
bool readAt(const OpenFile& file, std::int64_t position, std::uint8_t* into, std::size_t size) {
    if (position < 0 || position > file.length || static_cast<std::uint64_t>(file.length - position) < size) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(file.fd, into + done, size - done, static_cast<off_t>(position + done));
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

// The CRC-32 of an entry's data, computed block by block by whichever thread claims a block first,
// each block once the reading thread has published it.
class BlockCrcs {
public:
    static constexpr std::size_t kBlock = 256 * 1024;

    BlockCrcs(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), crcs_((size + kBlock - 1) / kBlock) {}

    std::size_t blocks() const { return crcs_.size(); }
    std::size_t lengthOf(std::size_t block) const { return std::min(kBlock, size_ - block * kBlock); }

    // Blocks [0, count) are read and unscrambled.
    void publish(std::size_t count) {
        published_.store(static_cast<std::uint32_t>(count), std::memory_order_release);
        published_.notify_one();
    }
    // Nothing more will be published: the blocks still unclaimed are skipped.
    void abandon() {
        published_.store(kAbandoned, std::memory_order_release);
        published_.notify_all();
    }

    // Claims blocks until none is left, computing the CRC of each once it is published.
    void work() {
        for (;;) {
            const std::size_t block = next_.fetch_add(1, std::memory_order_relaxed);
            if (block >= blocks()) {
                return;
            }
            std::uint32_t ready = published_.load(std::memory_order_acquire);
            while (ready <= block) {
                published_.wait(ready, std::memory_order_acquire);
                ready = published_.load(std::memory_order_acquire);
            }
            if (ready != kAbandoned) {
                crcs_[block] =
                    static_cast<std::uint32_t>(crc32_z(0, data_ + block * kBlock, lengthOf(block)));
            }
            finished_.fetch_add(1, std::memory_order_release);
            finished_.notify_all();
        }
    }

    // Waits until every block is done or skipped; after work() has returned on this thread, no other
    // thread reads the data any more.
    void waitForAll() {
        std::uint32_t finished = finished_.load(std::memory_order_acquire);
        while (finished < blocks()) {
            finished_.wait(finished, std::memory_order_acquire);
            finished = finished_.load(std::memory_order_acquire);
        }
    }

    // The CRC of the whole data, after waitForAll().
    std::uint32_t combined() const {
        uLong crc = crc32_z(0, nullptr, 0);
        for (std::size_t block = 0; block < blocks(); ++block) {
            crc = crc32_combine(crc, crcs_[block], static_cast<z_off_t>(lengthOf(block)));
        }
        return static_cast<std::uint32_t>(crc);
    }

private:
    static constexpr std::uint32_t kAbandoned = 0xFFFFFFFF;

    const std::uint8_t* data_;
    std::size_t size_;
    std::vector<std::uint32_t> crcs_;
    std::atomic<std::uint32_t> published_{0};
    std::atomic<std::size_t> next_{0};
    std::atomic<std::uint32_t> finished_{0};
};

// Whether this process may run on more than one processor, so that a second thread can run beside it.
bool mayRunInParallel() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
}

// Reads `size` bytes at `position` into `into`, unscrambled, and returns their CRC-32.
//
// The buffer grows a block at a time: each block is read straight into it and unscrambled while it is
// in the cache, rather than in passes over the whole entry. The CRC is most of the cost, and the skin
// is read while the user waits for the first window: for a large entry a second thread computes the
// CRCs of the blocks already read, and this thread joins in once everything is read.
std::optional<std::uint32_t> readEntryData(const OpenFile& file, std::int64_t position, std::size_t size,
                                           std::vector<std::uint8_t>& into,
                                           std::span<const std::uint8_t, 8> key) {
    constexpr std::size_t kHelpFrom = 1024 * 1024;
    into.clear();
    into.reserve(size);
    // The only allocation of the data: growing within it keeps the blocks where they are.
    const auto crcs = std::make_shared<BlockCrcs>(into.data(), size);
    if (size >= kHelpFrom && mayRunInParallel()) {
        try {
            // Not joined: we wait for the blocks it took, not for it to be scheduled again to end. The
            // state is shared so that a late start finds every block taken and returns.
            std::thread([crcs] { crcs->work(); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: this one computes every CRC once the data is read.
        }
    }
    bool complete = true;
    for (std::size_t block = 0; block < crcs->blocks(); ++block) {
        const std::size_t at = block * BlockCrcs::kBlock;
        const std::size_t length = crcs->lengthOf(block);
        into.resize(at + length);
        const std::span<std::uint8_t> bytes(into.data() + at, length);
        if (!readAt(file, position + static_cast<std::int64_t>(at), bytes.data(), bytes.size())) {
            complete = false;
            crcs->abandon();
            break;
        }
        // kBlock is a multiple of 8, so every block starts at key byte 0.
        package::scramble(bytes, key);
        crcs->publish(block + 1);
    }
    crcs->work();
    crcs->waitForAll();
    if (!complete) {
        return std::nullopt;
    }
    return crcs->combined();
}

}  // namespace

// /proc/self/exe opens the image this process runs even once its name leads to another file or none.
CResReader::CResReader()
    : path(executablePath()),
      key(package::kScrambleKey.begin(), package::kScrambleKey.end()),
      file_(openImage("/proc/self/exe")) {}

CResReader::CResReader(std::filesystem::path file)
    : path(std::move(file)),
      key(package::kScrambleKey.begin(), package::kScrambleKey.end()),
      file_(openImage(path)) {}

CResReader::~CResReader() = default;

std::int64_t CResReader::Locate() const {
    const std::optional<OpenFile> file = measured(file_);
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
    const std::optional<OpenFile> file = measured(file_);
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
    const std::optional<OpenFile> file = measured(file_);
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
        std::vector<std::uint8_t> data;
        const std::optional<std::uint32_t> crc = readEntryData(
            *file, entry.offset, entry.size, data, std::span<const std::uint8_t, 8>(key.data(), 8));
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
