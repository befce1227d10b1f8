#include "ui/toolkit/skin_archive.h"

#include <zip.h>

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
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::unique_ptr<SkinArchive> SkinArchive::FromBytes(std::string bytes) {
    std::unique_ptr<SkinArchive> archive(new SkinArchive());
    archive->bytes_ = std::move(bytes);
    if (archive->bytes_.empty()) {
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return nullptr;
    }
    archive->archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive->archive_ == nullptr) {
        zip_source_free(source);
        return nullptr;
    }
    return archive;
}

SkinArchive::~SkinArchive() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

std::optional<std::string> SkinArchive::Read(std::string_view name) const {
    const std::string wanted = entryName(name);
    if (wanted.empty()) {
        return std::nullopt;
    }
    std::lock_guard guard(lock_);
    const zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxEntryBytes) {
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        return std::nullopt;
    }
    // Grows with what really arrives, so a lying size field cannot make us allocate for it.
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > stat.size) {
            return std::nullopt;
        }
    }
    if (content.size() != stat.size) {
        return std::nullopt;
    }
    return content;
}

bool SkinArchive::Contains(std::string_view name) const {
    const std::string wanted = entryName(name);
    std::lock_guard guard(lock_);
    return !wanted.empty() && zip_name_locate(archive_, wanted.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::vector<std::string> SkinArchive::Names() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* entry = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) {
            names.emplace_back(entry);
        }
    }
    return names;
}
