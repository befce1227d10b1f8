/*
 * Keeps a zip archive open on top of a byte string that the object itself owns, and serves entries
 * from it through libzip. FromBytes either returns an object with an open handle or nullptr, so
 * the other methods use the handle unchecked. They share that one handle and its read state, so
 * each takes the lock before touching it.
 */
#include "ui/toolkit/skin_archive.h"

#include "platform/zip_library.h"

#include <algorithm>

namespace {

std::string entryName(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    while (!out.empty() && out.front() == '/') {
        out.erase(out.begin());
    }
    return out;
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zipLibrary()->fclose(file); }
};

}  // namespace

std::unique_ptr<SkinArchive> SkinArchive::FromBytes(std::string bytes) {
    std::unique_ptr<SkinArchive> archive(new SkinArchive());
    // The bytes must reach their final place first: the source below points into this buffer, and
    // the 0 passed to it keeps libzip from freeing it.
    archive->bytes_ = std::move(bytes);
    if (archive->bytes_.empty() || zipLibrary() == nullptr) {
        return nullptr;
    }
    zip_error_t error;
    zipLibrary()->errorInit(&error);
    zip_source_t* source =
        zipLibrary()->sourceBufferCreate(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
    if (source == nullptr) {
        zipLibrary()->errorFini(&error);
        return nullptr;
    }
    archive->archive_ = zipLibrary()->openFromSource(source, ZIP_RDONLY, &error);
    zipLibrary()->errorFini(&error);
    if (archive->archive_ == nullptr) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zipLibrary()->sourceFree(source);
        return nullptr;
    }
    return archive;
}

SkinArchive::~SkinArchive() {
    // The handle is null when FromBytes gave up early. Discarding here, in the body, comes before
    // bytes_ is destroyed, so the buffer outlives its reader.
    if (archive_ != nullptr) {
        zipLibrary()->discard(archive_);
    }
}

std::optional<std::string> SkinArchive::Read(std::string_view name) const {
    const std::string wanted = entryName(name);
    if (wanted.empty()) {
        return std::nullopt;
    }
    std::lock_guard guard(lock_);
    const zip_int64_t index = zipLibrary()->nameLocate(archive_, wanted.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        return std::nullopt;
    }
    zip_stat_t stat;
    zipLibrary()->statInit(&stat);
    if (zipLibrary()->statIndex(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxEntryBytes) {
        return std::nullopt;
    }
    // Declared after the guard, so the entry is closed while the lock is still held, on every
    // return path.
    std::unique_ptr<zip_file_t, FileCloser> file(
        zipLibrary()->fopenIndex(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        return std::nullopt;
    }
    // Grows with what really arrives, so a lying size field cannot make us allocate for it.
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zipLibrary()->fread(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        // Stops an entry that inflates past its stated size, at most one buffer beyond it.
        if (content.size() > stat.size) {
            return std::nullopt;
        }
    }
    // A shorter result is refused as well; an empty entry passes and gives an empty string, not
    // nothing.
    if (content.size() != stat.size) {
        return std::nullopt;
    }
    return content;
}

bool SkinArchive::Contains(std::string_view name) const {
    const std::string wanted = entryName(name);
    std::lock_guard guard(lock_);
    return !wanted.empty() && zipLibrary()->nameLocate(archive_, wanted.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::vector<std::string> SkinArchive::Names() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> names;
    const zip_int64_t count = zipLibrary()->getNumEntries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names come back as stored, without the slash clean-up, and entries whose name can't be
        // had are skipped.
        if (const char* entry =
                zipLibrary()->getName(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) {
            names.emplace_back(entry);
        }
    }
    return names;
}
