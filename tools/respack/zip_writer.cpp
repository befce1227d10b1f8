/*
 * Collects files into items and has libzip pack them into an archive held in memory. folderItems
 * goes through fileItem for each file, and makeZip then adds the items one by one, closes the
 * archive and reads the result back. The order matters: libzip takes in the items' bytes and
 * writes the archive during zip_close, so the items must live until then and the buffer longer
 * still.
 */
#include "zip_writer.h"

#include "package_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

namespace respack {

namespace {

// 1 January 2000, 00:00, in the DOS format that ZIP stores.
constexpr zip_uint16_t kDosTime = 0;
// The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0: 20 * 512 + 32 + 1
// = 10273.
constexpr zip_uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

// Drops one reference; libzip deletes the source when the last one is gone.
struct FreeSource {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The end-of-central-directory record alone: libzip writes nothing at all for an archive without items.
std::vector<std::uint8_t> emptyZip() {
    std::vector<std::uint8_t> bytes(22, 0);
    bytes[0] = 'P';
    bytes[1] = 'K';
    bytes[2] = 5;
    bytes[3] = 6;
    return bytes;
}

// Adds one folder or file entry. The name must not be empty, because back() is called on it below;
// makeZip checks that first.
bool addItem(zip_t* archive, const ZipItem& item) {
    zip_int64_t index = -1;
    if (!item.name.empty() && item.name.back() == '/') {
        index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        // The final 0 means that libzip neither copies nor frees the data, so `item` has to
        // outlive zip_close.
        zip_source_t* data = zip_source_buffer(archive, item.data.data(), item.data.size(), 0);
        if (!data) {
            return false;
        }
        index = zip_file_add(archive, item.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // On success the archive owns the source; after a failure it is still ours to free.
        if (index < 0) {
            zip_source_free(data);
            return false;
        }
    }
    if (index < 0) {
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const zip_uint32_t kind = item.name.back() == '/' ? S_IFDIR : S_IFREG;
    // The Unix mode fills the upper 16 bits: a regular file with 0644 is 0x81A4, stored as
    // 0x81A40000.
    return zip_file_set_dostime(archive, i, kDosTime, kDosDate, 0) == 0 &&
           zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (kind | item.mode) << 16) == 0;
}

std::optional<std::vector<std::uint8_t>> readSourceBytes(zip_source_t* source) {
    zip_stat_t st;
    if (zip_source_open(source) < 0) {
        return std::nullopt;
    }
    zip_stat_init(&st);
    std::optional<std::vector<std::uint8_t>> bytes;
    // `size` means something only when its flag is set in `valid`.
    if (zip_source_stat(source, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        bytes.emplace(st.size);
        // A short read discards the buffer, so a partial archive is not returned.
        if (zip_source_read(source, bytes->data(), st.size) != static_cast<zip_int64_t>(st.size)) {
            bytes.reset();
        }
    }
    zip_source_close(source);
    return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> makeZip(const std::vector<ZipItem>& items) {
    if (items.empty()) {
        return emptyZip();
    }
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, FreeSource> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer) {
        return std::nullopt;
    }
    zip_error_init(&error);
    // On success the archive takes over the one reference, on failure it stays with `buffer`;
    // hence the extra reference is taken after the check.
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        return std::nullopt;
    }
    // The buffer must outlive zip_close, which writes into it and drops the archive's reference.
    zip_source_keep(buffer.get());
    for (const ZipItem& item : items) {
        if (item.name.empty() || !addItem(archive, item)) {
            zip_discard(archive);
            return std::nullopt;
        }
    }
    // Compression and writing happen here. A failed close leaves the archive open, so it still has
    // to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return std::nullopt;
    }
    return readSourceBytes(buffer.get());
}

std::optional<ZipItem> fileItem(const std::string& name, const std::filesystem::path& source,
                                std::string& error) {
    struct stat st {};
    // stat follows symbolic links, and anything but a regular file is refused before it is opened.
    const bool regular = ::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::optional<std::vector<std::uint8_t>> data = regular ? readFile(source) : std::nullopt;
    if (!data) {
        error = "cannot read " + source.string();
        return std::nullopt;
    }
    // Any execute bit gives 0755, otherwise 0644 is used: 0700 becomes 0755 and 0600 becomes 0644.
    // The archive thus does not vary with the umask of the machine.
    return ZipItem{name, std::move(*data), (st.st_mode & 0111) ? 0755u : 0644u};
}

std::optional<std::vector<ZipItem>> folderItems(const std::filesystem::path& folder, std::string& error) {
    std::vector<ZipItem> items;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return items;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Folders get no entry of their own, so an empty one leaves no trace in the archive.
        if (!it->is_regular_file(ec)) {
            continue;
        }
        std::optional<ZipItem> item =
            fileItem(it->path().lexically_relative(folder).generic_string(), it->path(), error);
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    // A failed increment ends the loop as the end of the folder does; `ec` tells the two apart.
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Directory iteration has no defined order; sorting keeps the archive the same from run to
    // run.
    std::sort(items.begin(), items.end(), [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
    return items;
}

}  // namespace respack
