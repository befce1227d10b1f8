#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace respack {

struct PackageItem {
    std::string name;
    std::vector<std::uint8_t> data;
};

// The package for a file of which `base` bytes come before it: every item's data scrambled, then the
// index in reverse order, then the header. Nothing when a name does not fit its field (63 bytes) or
// the data would not lie within the first 2 GiB of the file.
std::optional<std::vector<std::uint8_t>> buildPackage(const std::vector<PackageItem>& items,
                                                      std::uint64_t base);

// The whole content of a regular file; nothing when it cannot be read completely.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file);

// Writes `parts` one after the other to a new file next to `file` with mode `mode` and renames it over
// `file`, so that `file` is never seen half written.
bool replaceFile(const std::filesystem::path& file, const std::vector<std::span<const std::uint8_t>>& parts,
                 unsigned mode, std::string& error);

// Appends a package of `items` to `file`. The file is replaced as a whole (a new file renamed over
// it), so a failure leaves it as it was. Keeps its permission bits.
bool appendPackage(const std::filesystem::path& file, const std::vector<PackageItem>& items,
                   std::string& error);

// Writes a package of `items` on its own to `file`.
bool writePackage(const std::filesystem::path& file, const std::vector<PackageItem>& items,
                  std::string& error);

}  // namespace respack
