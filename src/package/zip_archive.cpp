#include "package/zip_archive.h"

#include "platform/fd_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

struct CloseItem {
    void operator()(zip_file_t* item) const { zipLibrary()->fclose(item); }
};

}  // namespace

std::optional<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes) {
    if (zipLibrary() == nullptr) {
        return std::nullopt;
    }
    zip_error_t error;
    zipLibrary()->errorInit(&error);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it.
    zip_source_t* source = zipLibrary()->sourceBufferCreate(bytes.data(), bytes.size(), 0, &error);
    zipLibrary()->errorFini(&error);
    if (!source) {
        return std::nullopt;
    }
    zipLibrary()->errorInit(&error);
    zip_t* archive = zipLibrary()->openFromSource(source, ZIP_RDONLY, &error);
    zipLibrary()->errorFini(&error);
    if (!archive) {
        // A failed open leaves the source ours to free; after success the archive owns it.
        zipLibrary()->sourceFree(source);
        return std::nullopt;
    }
    return ZipArchive(archive);
}

std::optional<std::uint64_t> ZipArchive::find(std::string_view name) const {
    // libzip needs a terminated string, which a view may not be.
    const std::string text(name);
    const zip_int64_t index =
        zipLibrary()->nameLocate(archive_.get(), text.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(index);
}

std::string ZipArchive::name(std::uint64_t index) const {
    const char* stored = zipLibrary()->getName(archive_.get(), index, ZIP_FL_ENC_RAW);
    return stored ? stored : "";
}

std::optional<unsigned> ZipArchive::unixMode(std::uint64_t index) const {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zipLibrary()->fileGetExternalAttributes(archive_.get(), index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX) {
        return std::nullopt;
    }
    // The Unix mode sits in the upper 16 bits: 0x81ED0000 gives 0100755, and the mask drops the
    // file type to leave 0755.
    return (attributes >> 16) & 07777;
}

std::optional<ZipArchive::ItemSum> ZipArchive::sum(std::uint64_t index) const {
    zip_stat_t stat;
    zipLibrary()->statInit(&stat);
    if (zipLibrary()->statIndex(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        (stat.valid & ZIP_STAT_CRC) == 0) {
        return std::nullopt;
    }
    return ItemSum{stat.size, stat.crc};
}

bool ZipArchive::extract(std::uint64_t index, int fd, std::uint64_t maxBytes) const {
    zip_stat_t stat;
    zipLibrary()->statInit(&stat);
    // An item without a recorded size is refused, since the loop below needs it as its limit.
    if (zipLibrary()->statIndex(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        stat.size > maxBytes) {
        return false;
    }
    std::unique_ptr<zip_file_t, CloseItem> item(zipLibrary()->fopenIndex(archive_.get(), index, 0));
    if (!item) {
        return false;
    }
    // The stored size is only a claim: the count of what the data really expands to is what stops a
    // crafted item from filling the disk.
    const std::uint64_t limit = stat.size;
    std::uint64_t written = 0;
    std::array<char, 65536> block{};
    while (true) {
        const zip_int64_t n = zipLibrary()->fread(item.get(), block.data(), block.size());
        // Damaged data ends here, including a CRC mismatch, which libzip reports at the item's
        // end.
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // Content shorter than the stored size fails too.
            return written == limit;
        }
        // Subtracting cannot wrap, as `written` never exceeds `limit`: with 900 of 1000 written, a
        // block of 200 is refused before it reaches `fd`.
        if (static_cast<std::uint64_t>(n) > limit - written) {
            return false;
        }
        if (!writeAll(fd, block.data(), static_cast<std::size_t>(n))) {
            return false;
        }
        written += static_cast<std::uint64_t>(n);
    }
}
