/*
 * Checks how SMBIOS data, the published DMI strings and the processor text are read from a fixture
 * tree. Two helpers build entry points of the 32-bit and 64-bit kinds, from which the table's
 * version is taken. File modes matter throughout: data not readable by everyone must be treated as
 * absent, even though the test process owns the files and could open them.
 */
#include "identity/firmware_sources_linux.h"

#include "identity/fixture_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using identity_test::FixtureTree;

std::string entryPoint32(uint8_t major, uint8_t minor) {
    // The version bytes sit at offsets 6 and 7. With 23 zero bytes after them the structure is 31
    // bytes long, matching its length byte 0x1f.
    std::string ep = "_SM_";
    ep += std::string{'\x1f', '\x1f', static_cast<char>(major), static_cast<char>(minor)};
    ep += std::string(23, '\0');
    return ep;
}

std::string entryPoint64(uint8_t major, uint8_t minor) {
    // The longer anchor moves the version to offsets 7 and 8, and the total is 24 bytes, or 0x18.
    std::string ep = "_SM3_";
    ep += std::string{'\x00', '\x18', static_cast<char>(major), static_cast<char>(minor), '\x00'};
    ep += std::string(14, '\0');
    return ep;
}

// An end-of-table structure: type 127, length 4, a two-byte handle and the two closing NULs. The
// explicit size is needed because the text contains NUL bytes.
const std::string kTable("\x7f\x04\x00\x00\x00\x00", 6);

TEST(FirmwareSources, EntryPointVersions) {
    struct Case {
        std::string entryPoint;
        std::optional<std::pair<uint8_t, uint8_t>> version;
    };
    // The third case has the right anchor but ends after six bytes, just before the version, so it
    // yields nothing.
    const Case cases[] = {
        {entryPoint32(2, 8), std::pair<uint8_t, uint8_t>{2, 8}},
        {entryPoint64(3, 2), std::pair<uint8_t, uint8_t>{3, 2}},
        {"_SM_\x1f\x1f", std::nullopt},
        {"_DMI_xxxxxxxxxx", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identity::entryPointVersion(c.entryPoint), c.version);
}

TEST(FirmwareSources, ReadsThePublicTableWithItsVersion) {
    FixtureTree tree;
    tree.write("sys/firmware/dmi/tables/smbios_entry_point", entryPoint64(3, 1));
    tree.write("sys/firmware/dmi/tables/DMI", kTable);
    const auto table = identity::readSmbiosTable(identity::PublicFiles(tree.root()));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->major, 3);
    EXPECT_EQ(table->minor, 1);
    EXPECT_EQ(std::string(table->bytes.begin(), table->bytes.end()), kTable);
}

// Version and table are only useful together, so restricting either file is enough to lose both.
// An empty table counts as no table.
TEST(FirmwareSources, RootOnlyOrIncompleteTablesAreNotRead) {
    struct Case {
        const char* name;
        mode_t entryMode;
        mode_t tableMode;
        std::string table;
    };
    const Case cases[] = {
        {"the kernel's usual modes", 0400, 0400, kTable},
        {"root-only table", 0444, 0400, kTable},
        {"root-only entry point", 0400, 0444, kTable},
        {"empty table", 0444, 0444, ""},
    };
    for (const auto& c : cases) {
        FixtureTree tree;
        tree.write("sys/firmware/dmi/tables/smbios_entry_point", entryPoint32(2, 8), c.entryMode);
        tree.write("sys/firmware/dmi/tables/DMI", c.table, c.tableMode);
        EXPECT_FALSE(identity::readSmbiosTable(identity::PublicFiles(tree.root()))) << c.name;
    }
}

// A restricted string is left out on its own and the others remain, each without its line end.
// Only when no string can be read is the whole result absent.
TEST(FirmwareSources, PublishedStringsLeaveOutRootOnlyOnes) {
    FixtureTree tree;
    tree.write("sys/class/dmi/id/sys_vendor", "LENOVO\n");
    tree.write("sys/class/dmi/id/product_name", "20L8S02D00\n");
    tree.write("sys/class/dmi/id/board_name", "20L8S02D00\n");
    tree.write("sys/class/dmi/id/board_serial", "L1HF86J0123\n", 0400);
    tree.write("sys/class/dmi/id/product_uuid", "2b3c4d5e-0000-0000-0000-000000000000\n", 0400);
    const auto strings = identity::readDmiStrings(identity::PublicFiles(tree.root()));
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->systemManufacturer, "LENOVO");
    EXPECT_EQ(strings->systemProduct, "20L8S02D00");
    EXPECT_EQ(strings->boardProduct, "20L8S02D00");
    EXPECT_FALSE(strings->boardSerial);

    FixtureTree none;
    EXPECT_FALSE(identity::readDmiStrings(identity::PublicFiles(none.root())));
}

// The double space inside the name is kept. fpu is bit 0 and sse2 bit 26, which gives 0x04000001.
// Without a cpuinfo file there is no processor text at all.
TEST(FirmwareSources, ProcessorTextFromCpuinfo) {
    FixtureTree tree;
    tree.write("proc/cpuinfo",
               "processor\t: 0\nmodel name\t: AMD  Ryzen\ncpu family\t: 23\nmodel\t\t: 113\n"
               "stepping\t: 0\nflags\t\t: fpu sse2\n");
    const auto text = identity::readProcessorText(identity::PublicFiles(tree.root()));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->nameString, "AMD  Ryzen");
    EXPECT_EQ(text->identifier, "Family 23 Model 113 Stepping 0");
    EXPECT_EQ(text->featureFlags, 0x04000001u);

    FixtureTree none;
    EXPECT_FALSE(identity::readProcessorText(identity::PublicFiles(none.root())));
}

}  // namespace
