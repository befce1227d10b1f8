#pragma once

#include "devstore/catalogue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace devstore {

// The content of a paid file is a function of its name and size alone, so every data folder made from
// the same catalogue holds the same bytes.
void fillPaidBytes(const std::string& name, uint64_t offset, char* out, size_t length);

// Writes `dir`/`name` with its content unless a file of that size is there already. The file appears
// under its name only once it is complete.
bool ensurePaidFile(const std::filesystem::path& dir, const PaidFile& file, std::string& error);

// Ensures every file of the catalogue; `progress` hears of each file that had to be written. The files
// written are flushed together and then given their names, so a catalogue of many small files costs one
// flush, not one per file.
bool ensurePaidFiles(const std::filesystem::path& dir, const Catalogue& catalogue, std::string& error,
                     const std::function<void(const PaidFile&)>& progress = {});

}  // namespace devstore
