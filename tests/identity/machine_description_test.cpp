/*
 * Checks the single line of text that describes a machine, built from fake sources. The fields are
 * processor name, identifier, feature mask, system maker, product and UUID, board product and
 * serial, disk serial and model, volume number and network address. The tests compare the whole
 * line, so order, spacing and each fallback are fixed exactly.
 */
#include "identity/machine_description.h"

#include "identity/fake_machine_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using identity::buildMachineDescription;
using identity_test::FakeMachineSources;

std::vector<uint8_t> smbios32Table() {
    // A system structure of 0x19 (25) bytes: eight here, 16 of UUID and one more. The values 1 and
    // 2 after the handle are numbers of strings that follow the structure, and 0 means no string.
    std::vector<uint8_t> t = {1, 0x19, 0, 1, 1, 2, 0, 0};
    for (uint8_t b = 0; b < 16; ++b)
        t.push_back(static_cast<uint8_t>(0xA0 + b));
    t.push_back(6);
    for (const char* s : {"Maker", "Model X"})
        t.insert(t.end(), s, s + std::strlen(s) + 1);
    t.push_back(0);
    t.insert(t.end(), {2, 8, 0, 2, 1, 2, 0, 3});
    for (const char* s : {"Board Maker", "MB-1", "BSN-9"})
        t.insert(t.end(), s, s + std::strlen(s) + 1);
    t.push_back(0);
    return t;
}

// The missing network address is an empty text, so the line ends with a space.
TEST(MachineDescription, NothingAnswersGivesEveryFallback) {
    FakeMachineSources sources;
    EXPECT_EQ(
        buildMachineDescription(sources),
        "unknown unknown 0 Unknown... Unknown... Unknown... Unknown... Unknown... Unknown... Unknown... 0 ");
}

TEST(MachineDescription, EveryFieldInOrder) {
    FakeMachineSources sources;
    identity_test::setBrand(sources, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    sources.leaves[0] = {0x16, 0, 0, 0};
    // 0x000906EA holds stepping 10, family 6, model 14 and extended model 9, which combine to 9 *
    // 16 + 14 = 158. The mask prints without its leading zero.
    sources.leaves[1] = {0x000906EA, 0, 0, 0x0F8BFBFF};
    sources.table = identity::SmbiosTable{3, 2, smbios32Table()};
    sources.identify = {identity_test::identifyBlock("   WD-WCC4N123456789", "WDC WD10EZEX-08WN4A0")};
    sources.uuid = "0a1b2c3d-0000-0000-0000-000000000000";
    sources.adapters = {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
    EXPECT_EQ(
        buildMachineDescription(sources),
        "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz Family 6 Model 158 Stepping 10 F8BFBFF Maker Model X "
        "A0A1A2A3-A4A5A6A7-A8A9AAAB-ACADAEAF MB-1 BSN-9    WD-WCC4N123456789 WDC WD10EZEX-08WN4A0 A1B2C3D "
        "00-1A-2B-3C-4D-5E");
}

// A blank brand gives "Unknown...", unlike the lower-case "unknown" of a processor that did not
// answer. The same table bytes marked as version 3.0 lose the system strings and UUID but keep the
// board's.
TEST(MachineDescription, EmptyTextsBecomeUnknownButNumbersStayNumbers) {
    FakeMachineSources sources;
    identity_test::setBrand(sources, "   ");
    sources.leaves[0] = {0x16, 0, 0, 0};
    sources.leaves[1] = {0x000906EA, 0, 0, 0};
    sources.table = identity::SmbiosTable{3, 0, smbios32Table()};
    sources.other = {{"SN1", ""}};
    sources.adapters = {{0x00, 0xFF, 0x12, 0x34, 0x56, 0x78}};
    EXPECT_EQ(buildMachineDescription(sources),
              "Unknown... Family 6 Model 158 Stepping 10 0 Unknown... Unknown... "
              "00000000-00000000-00000000-00000000 "
              "MB-1 BSN-9 SN1 Unknown... 0 00-FF-12-34-56-78");
}

}  // namespace
