/*
 * Builds SMBIOS tables byte by byte and checks the manufacturer, product, UUID and board fields
 * read out of them. The helpers append structures to one vector, and fieldsFromTable gets it
 * together with a version that decides which system fields count. The last tests cover the
 * published DMI strings, which serve when there is no table, and the order in which smbiosFields
 * tries the two.
 */
#include "identity/smbios_fields.h"

#include "identity/fake_machine_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using identity::SmbiosTable;

const char* const kZeroUuid = "00000000-00000000-00000000-00000000";

// One structure: type, formatted length, handle, the data bytes after the 4-byte header, then the strings.
void addStructure(std::vector<uint8_t>& table, uint8_t type, std::vector<uint8_t> data,
                  const std::vector<std::string>& strings) {
    // The length byte covers the header and the data but not the strings, so a reader must scan
    // for the terminators to find the next structure.
    table.insert(table.end(), {type, static_cast<uint8_t>(4 + data.size()), 0x00, 0x01});
    table.insert(table.end(), data.begin(), data.end());
    for (const auto& s : strings) {
        table.insert(table.end(), s.begin(), s.end());
        table.push_back(0);
    }
    // The string set ends with an extra NUL after the last string's own. Without strings two NULs
    // are still needed, so the type 127 structure is 7F 04 00 01 00 00.
    if (strings.empty())
        table.push_back(0);
    table.push_back(0);
}

// Type 1 with manufacturer = string 1, product = string 2 and UUID bytes 0x10..0x1F.
std::vector<uint8_t> systemData(uint8_t manufacturer = 1, uint8_t product = 2) {
    // After the 4-byte header the manufacturer number lies at offset 4, the product number at 5
    // and the UUID at 8 to 23. With the wake-up byte the structure is 25 bytes long.
    std::vector<uint8_t> data = {manufacturer, product, 0, 0};
    for (uint8_t b = 0x10; b < 0x20; ++b)
        data.push_back(b);
    data.push_back(0x06);  // wake-up type
    return data;
}

std::vector<uint8_t> boardData(uint8_t product, uint8_t serial) {
    // The product number lands at offset 5 and the serial number at offset 7, the last byte of an
    // 8-byte structure.
    return {1, product, 0, serial};
}

// BIOS information, system, board, end of table: the shape of a real table.
std::vector<uint8_t> fullTable() {
    std::vector<uint8_t> table;
    addStructure(table, 0, {1, 2, 0, 0}, {"Vendor BIOS", "1.0"});
    addStructure(table, 1, systemData(), {"Maker Inc.", "Model X"});
    addStructure(table, 2, boardData(2, 3), {"Board Maker", "B-100", "SER123"});
    addStructure(table, 127, {}, {});
    return table;
}

// The minor number is judged by itself once the major is at least 2: 3.0 gives no system fields
// although 2.1 gives the strings. Minor 1 opens the strings but not yet the UUID.
TEST(SmbiosFields, VersionGatesDecideTheSystemFields) {
    struct Case {
        uint8_t major;
        uint8_t minor;
        const char* manufacturer;
        const char* product;
        const char* uuid;
    };
    // The UUID bytes 0x10 to 0x1F are printed in stored order, in four groups of four bytes, with
    // no byte swapping.
    const char* const uuid = "10111213-14151617-18191A1B-1C1D1E1F";
    const Case cases[] = {
        {2, 0, "", "", kZeroUuid},
        {2, 1, "Maker Inc.", "Model X", kZeroUuid},
        {2, 8, "Maker Inc.", "Model X", uuid},
        {3, 0, "", "", kZeroUuid},
        {3, 1, "Maker Inc.", "Model X", kZeroUuid},
        {3, 2, "Maker Inc.", "Model X", uuid},
        {1, 9, "", "", kZeroUuid},
    };
    for (const auto& c : cases) {
        const auto fields = identity::fieldsFromTable(SmbiosTable{c.major, c.minor, fullTable()});
        const auto version = std::to_string(c.major) + "." + std::to_string(c.minor);
        EXPECT_EQ(fields.manufacturer, c.manufacturer) << version;
        EXPECT_EQ(fields.product, c.product) << version;
        EXPECT_EQ(fields.uuid, c.uuid) << version;
        // The board has no version gate.
        EXPECT_EQ(fields.boardProduct, "B-100") << version;
        EXPECT_EQ(fields.boardSerial, "SER123") << version;
    }
}

// The two board fields stand or fall together: a number 0, a number past the last string or a byte
// beyond the structure blanks both. In the last case the length is 4 + 3 = 7, so the serial number
// at offset 7 is outside.
TEST(SmbiosFields, BoardFieldsNeedBothStrings) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        const char* product;
        const char* serial;
    };
    const Case cases[] = {
        {"both", boardData(1, 2), "B-100", "SER123"},
        {"no serial", boardData(1, 0), "", ""},
        {"no product", boardData(0, 2), "", ""},
        {"serial past the strings", boardData(1, 3), "", ""},
        {"structure too short for the serial", {1, 1, 0}, "", ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> table;
        addStructure(table, 2, c.data, {"B-100", "SER123"});
        const auto fields = identity::fieldsFromTable(SmbiosTable{3, 2, table});
        EXPECT_EQ(fields.boardProduct, c.product) << c.name;
        EXPECT_EQ(fields.boardSerial, c.serial) << c.name;
    }
}

// Unlike the board's fields, these are independent: manufacturer number 3 finds no string among
// one, yet the product is still read.
TEST(SmbiosFields, StringNumbersOutsideTheSetGiveEmptyText) {
    std::vector<uint8_t> table;
    addStructure(table, 1, systemData(3, 1), {"Only One"});
    const auto fields = identity::fieldsFromTable(SmbiosTable{2, 8, table});
    EXPECT_EQ(fields.manufacturer, "");
    EXPECT_EQ(fields.product, "Only One");
}

TEST(SmbiosFields, TablesWithoutAUsableSystemStructureGiveTheZeroUuid) {
    struct Case {
        const char* name;
        std::vector<uint8_t> table;
    };
    std::vector<uint8_t> boardOnly;
    addStructure(boardOnly, 2, boardData(1, 2), {"B", "S"});
    std::vector<uint8_t> afterEnd;
    // The type 127 structure ends the walk, so the complete system structure behind it must go
    // unread.
    addStructure(afterEnd, 127, {}, {});
    addStructure(afterEnd, 1, systemData(), {"Maker", "Model"});
    std::vector<uint8_t> truncated = fullTable();
    // The BIOS structure takes 8 + 12 + 4 + 1 = 25 bytes, so the cut leaves 5 bytes of a system
    // structure that claims 25.
    truncated.resize(30);
    // Type 1 with length 2, less than the 4-byte header itself.
    std::vector<uint8_t> badLength = {1, 2, 0, 0, 0, 0};

    const Case cases[] = {
        {"no type 1", boardOnly},
        {"type 1 after the end-of-table structure", afterEnd},
        {"cut inside the first structures", truncated},
        {"formatted length below the header", badLength},
    };
    for (const auto& c : cases) {
        const auto fields = identity::fieldsFromTable(SmbiosTable{3, 2, c.table});
        EXPECT_EQ(fields.manufacturer, "") << c.name;
        EXPECT_EQ(fields.uuid, kZeroUuid) << c.name;
    }
}

TEST(SmbiosFields, ShortSystemStructureReadsZeroBeyondItsEnd) {
    std::vector<uint8_t> table;
    // A 2.0-style structure of 8 bytes: the strings but no UUID.
    addStructure(table, 1, {1, 2, 0, 0}, {"Maker", "Model"});
    const auto fields = identity::fieldsFromTable(SmbiosTable{2, 6, table});
    EXPECT_EQ(fields.manufacturer, "Maker");
    EXPECT_EQ(fields.uuid, kZeroUuid);
}

// The published strings carry no UUID, hence the zero one. The rule that both board strings are
// needed holds here too: B-100 appears once the serial is there.
TEST(SmbiosFields, PublishedStringsStandInForTheTable) {
    identity::DmiStrings strings{"Maker Inc.", "Model X", "B-100", std::nullopt};
    auto fields = identity::fieldsFromDmiStrings(strings);
    EXPECT_EQ(fields.manufacturer, "Maker Inc.");
    EXPECT_EQ(fields.product, "Model X");
    EXPECT_EQ(fields.uuid, kZeroUuid);
    EXPECT_EQ(fields.boardProduct, "");
    EXPECT_EQ(fields.boardSerial, "");

    strings.boardSerial = "SER123";
    fields = identity::fieldsFromDmiStrings(strings);
    EXPECT_EQ(fields.boardProduct, "B-100");
    EXPECT_EQ(fields.boardSerial, "SER123");
}

TEST(SmbiosFields, SourcesInOrder) {
    identity_test::FakeMachineSources sources;
    // With no source at all the UUID is empty, which differs from the zero UUID of a source that
    // has none to give.
    EXPECT_EQ(identity::smbiosFields(sources).uuid, "");

    sources.strings = identity::DmiStrings{"From Strings", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(identity::smbiosFields(sources).manufacturer, "From Strings");

    // A table wins over the strings even when its version, 3.0 here, yields no system fields; the
    // fields are not filled up from the strings.
    sources.table = SmbiosTable{3, 0, fullTable()};
    const auto fields = identity::smbiosFields(sources);
    EXPECT_EQ(fields.manufacturer, "");
    EXPECT_EQ(fields.uuid, kZeroUuid);
}

}  // namespace
