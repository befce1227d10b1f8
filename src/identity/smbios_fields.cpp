/*
 * Extracts system and baseboard identity from a raw SMBIOS table, or from separately published
 * strings when there is no table. The table is walked structure by structure; a match is returned
 * as views into the caller's bytes, from which numbered strings are copied out. Both routes fill
 * the same fields and format the UUID the same way.
 */
#include "identity/smbios_fields.h"

#include <array>
#include <cstdio>

namespace identity {

namespace {

constexpr uint8_t kSystemInformation = 1;
constexpr uint8_t kBaseboardInformation = 2;
constexpr uint8_t kEndOfTable = 127;

const std::array<uint8_t, 16> kZeroUuid{};

}  // namespace

uint8_t SmbiosStructure::byteAt(size_t offset) const {
    // Reading 0 past the end lets short structures pass: as a string number, 0 means no string.
    return offset < formatted.size() ? formatted[offset] : 0;
}

std::optional<std::string> SmbiosStructure::string(uint8_t number) const {
    if (number == 0)
        return std::nullopt;
    size_t pos = 0;
    // Strings lie back to back, each ended by a NUL, and an empty one ends the set. For "Acme",
    // NUL, "Box", NUL, number 2 starts at position 5 and yields "Box".
    for (uint8_t n = 1; pos < strings.size() && strings[pos] != 0; ++n) {
        size_t end = pos;
        while (end < strings.size() && strings[end] != 0)
            ++end;
        if (n == number)
            return std::string(strings.begin() + pos, strings.begin() + end);
        pos = end + 1;
    }
    return std::nullopt;
}

std::optional<SmbiosStructure> findStructure(std::span<const uint8_t> table, uint8_t type) {
    size_t pos = 0;
    while (pos + 4 <= table.size()) {
        const uint8_t length = table[pos + 1];
        // A length below 4 cannot cover the header just read, and one past the table would make
        // the spans below overrun.
        if (length < 4 || pos + length > table.size())
            return std::nullopt;
        // The string set ends with two NULs; a structure without strings is followed by just those two.
        size_t end = pos + length;
        while (end + 1 < table.size() && !(table[end] == 0 && table[end + 1] == 0))
            ++end;
        if (end + 1 >= table.size())
            return std::nullopt;
        if (table[pos] == type) {
            // The string span keeps the first of the two closing NULs, so the last string is
            // terminated inside it; without strings it is a single NUL. The table must outlive
            // both spans.
            return SmbiosStructure{table.subspan(pos, length),
                                   table.subspan(pos + length, end + 1 - (pos + length))};
        }
        // Tested after the type match, so the end structure itself can still be found by its type.
        if (table[pos] == kEndOfTable)
            return std::nullopt;
        pos = end + 2;
    }
    return std::nullopt;
}

std::string formatUuid(std::span<const uint8_t, 16> b) {
    char text[40];
    // Four groups of eight digits, 35 characters plus the NUL.
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X%02X%02X-%02X%02X%02X%02X-%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

SmbiosFields fieldsFromTable(const SmbiosTable& table) {
    SmbiosFields fields;
    std::array<uint8_t, 16> uuid{};
    if (const auto system = findStructure(table.bytes, kSystemInformation)) {
        // The version gates compare major and minor separately, so a 3.0 table reads nothing here.
        if (table.major >= 2 && table.minor >= 1) {
            fields.manufacturer = system->string(system->byteAt(4)).value_or("");
            fields.product = system->string(system->byteAt(5)).value_or("");
        }
        // A 2.1 table therefore gives manufacturer and product but an all-zero UUID.
        if (table.major >= 2 && table.minor >= 2) {
            for (size_t i = 0; i < uuid.size(); ++i)
                uuid[i] = system->byteAt(8 + i);
        }
    }
    // Formatted even when no system structure was found, so the UUID text is never empty on this
    // route.
    fields.uuid = formatUuid(uuid);

    if (const auto board = findStructure(table.bytes, kBaseboardInformation)) {
        const auto product = board->string(board->byteAt(5));
        const auto serial = board->string(board->byteAt(7));
        // Product and serial are taken as a pair: if either string is missing, both fields stay
        // empty.
        if (product && serial) {
            fields.boardProduct = *product;
            fields.boardSerial = *serial;
        }
    }
    return fields;
}

SmbiosFields fieldsFromDmiStrings(const DmiStrings& strings) {
    SmbiosFields fields;
    fields.manufacturer = strings.systemManufacturer.value_or("");
    fields.product = strings.systemProduct.value_or("");
    // The published strings carry no UUID: the same text as a table whose UUID could not be read.
    fields.uuid = formatUuid(kZeroUuid);
    if (strings.boardProduct && strings.boardSerial) {
        fields.boardProduct = *strings.boardProduct;
        fields.boardSerial = *strings.boardSerial;
    }
    return fields;
}

SmbiosFields smbiosFields(const IMachineSources& sources) {
    // A table that is present decides alone; fields it leaves empty are not filled from the
    // strings.
    if (const auto table = sources.smbiosTable())
        return fieldsFromTable(*table);
    if (const auto strings = sources.dmiStrings())
        return fieldsFromDmiStrings(*strings);
    // Here even the UUID is empty, unlike the all-zero text of the other two routes.
    return {};
}

}  // namespace identity
