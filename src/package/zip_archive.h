#pragma once

#include "platform/zip_library.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A ZIP archive read from bytes in memory, which must outlive it.
class ZipArchive {
public:
    static std::optional<ZipArchive> open(std::span<const std::uint8_t> bytes);

    // The index of the item called `name`, compared ignoring case.
    std::optional<std::uint64_t> find(std::string_view name) const;
    // The item's name as stored (a folder's ends with "/").
    std::string name(std::uint64_t index) const;
    // The permission bits the item was stored with, if the archive recorded Unix ones.
    std::optional<unsigned> unixMode(std::uint64_t index) const;
    struct ItemSum {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    // The size and CRC-32 the archive's directory gives for the item.
    std::optional<ItemSum> sum(std::uint64_t index) const;
    // No item of ours comes near this; an archive that says or turns out otherwise is damaged or hostile.
    static constexpr std::uint64_t kMaxItemBytes = 256u << 20;

    // Writes the item's content to `fd`; false on a write error or a damaged item (its CRC included),
    // and when the item is larger than `maxBytes` or expands past the size it was stored with: then
    // at most `maxBytes` reach `fd`.
    bool extract(std::uint64_t index, int fd, std::uint64_t maxBytes = kMaxItemBytes) const;

private:
    struct Close {
        void operator()(zip_t* archive) const { zipLibrary()->discard(archive); }
    };
    explicit ZipArchive(zip_t* archive) : archive_(archive) {}

    std::unique_ptr<zip_t, Close> archive_;
};
