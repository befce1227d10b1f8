#pragma once

#include "identity/machine_sources.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace identity {

// Fields 4 to 8. An empty text is a field that falls back.
struct SmbiosFields {
    std::string manufacturer;
    std::string product;
    std::string uuid;
    std::string boardProduct;
    std::string boardSerial;
};

// One structure of the table: its formatted area (type, length, handle, data) and its string set.
struct SmbiosStructure {
    std::span<const uint8_t> formatted;
    std::span<const uint8_t> strings;

    // The byte at `offset` of the formatted area; 0 beyond it.
    uint8_t byteAt(size_t offset) const;
    // String number `number` (1-based); empty for 0 and for a number past the end of the string set.
    std::optional<std::string> string(uint8_t number) const;
};

// The first structure of `type`, walking from the table's start; empty when the walk ends first
// (the end-of-table structure, a truncated structure, or the end of the bytes).
std::optional<SmbiosStructure> findStructure(std::span<const uint8_t> table, uint8_t type);

// "%02X%02X%02X%02X-..." over 16 bytes in stored order.
std::string formatUuid(std::span<const uint8_t, 16> bytes);

SmbiosFields fieldsFromTable(const SmbiosTable& table);
SmbiosFields fieldsFromDmiStrings(const DmiStrings& strings);
SmbiosFields smbiosFields(const IMachineSources& sources);

}  // namespace identity
