#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

// A zip archive held in memory: the skin. Entry names are looked up without regard to case, with
// "\" read as "/". Safe to read from any thread.
class SkinArchive {
public:
    // nullptr when the bytes are not a zip archive.
    static std::unique_ptr<SkinArchive> FromBytes(std::string bytes);
    ~SkinArchive();
    SkinArchive(const SkinArchive&) = delete;
    SkinArchive& operator=(const SkinArchive&) = delete;

    // The entry's content, or nothing when it is missing, unreadable or unreasonably large.
    std::optional<std::string> Read(std::string_view name) const;
    bool Contains(std::string_view name) const;
    std::vector<std::string> Names() const;

    // Entries larger than this are refused rather than inflated.
    static constexpr std::size_t kMaxEntryBytes = 64u << 20;

private:
    SkinArchive() = default;

    std::string bytes_;
    zip* archive_ = nullptr;
    mutable std::mutex lock_;
};
