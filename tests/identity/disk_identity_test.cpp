/*
 * Checks how one disk serial and model are chosen from everything the drives report. The first
 * tests cover the building blocks: cutting fields out of an identify block, then the rules by
 * which qualifyIdentity and qualifyText accept or reject a serial. The later ones run diskIdentity
 * over a fake set of sources, where the order of the drives and of the drive kinds decides the
 * result.
 */
#include "identity/disk_identity.h"

#include "identity/fake_machine_sources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using identity::DiskIdentity;
using identity_test::FakeMachineSources;
using identity_test::identifyBlock;

// The serial fills words 10 to 19 (20 characters) and the model words 27 to 46 (40 characters).
// Word 46 therefore holds model characters 38 and 39, and 0x5753 reads as 'W' (0x57) followed by
// 'S' (0x53).
TEST(IdentifyFields, WordsGiveTheirHighByteFirst) {
    identity::IdentifyBlock block{};
    block[10] = 0x5753;  // "WS"
    block[27] = 0x5354;  // "ST"
    block[46] = 0x3132;  // "12" ends the model
    const auto fields = identity::identifyFields(block);
    EXPECT_EQ(fields.serial.substr(0, 2), "WS");
    EXPECT_EQ(fields.serial.size(), 20u);
    EXPECT_EQ(fields.model.substr(0, 2), "ST");
    EXPECT_EQ(fields.model.substr(38), "12");
}

// identifyBlock pads each serial to 20 characters, so a short one has a space in 20th place and
// must qualify by its first character. "   -ABC" fails on both. A kept serial loses its trailing
// padding but not its leading spaces.
TEST(IdentifyStoreRule, FirstOrTwentiethCharacterMustBeALetterOrDigit) {
    struct Case {
        std::string serial;
        bool stored;
        const char* kept;
    };
    const Case cases[] = {
        {"WD-WCC4N1234567", true, "WD-WCC4N1234567"},
        // Right-aligned serials keep their leading spaces; the 20th character qualifies them.
        {"        S3Z9NB0K1234", true, "        S3Z9NB0K1234"},
        {"   -ABC", false, ""},
        {"-ABCDEFGHIJKLMNOPQR9", true, "-ABCDEFGHIJKLMNOPQR9"},
        {"-ABCDEFGHIJKLMNOPQR-", false, ""},
        {"", false, ""},
        {std::string("\0ABC", 4), false, ""},
    };
    for (const auto& c : cases) {
        const auto found =
            identity::qualifyIdentity(identity::identifyFields(identifyBlock(c.serial, "Model 1")));
        // A mismatch ends the whole test here, so the remaining cases do not run.
        ASSERT_EQ(found.has_value(), c.stored) << c.serial;
        if (found) {
            EXPECT_EQ(found->serial, c.kept);
            EXPECT_EQ(found->model, "Model 1");
        }
    }
}

// Trimming comes before the character test: "  QM00001  " would fail with its leading space but
// passes on 'Q'. Unlike an identify serial, the result loses its leading spaces too. A NUL ends
// the text, and an empty model does not stop a serial from being stored.
TEST(TextStoreRule, TrimsBothEndsAndPadsForTheTest) {
    struct Case {
        identity::DriveText text;
        bool stored;
        const char* serial;
        const char* model;
    };
    const Case cases[] = {
        {{"  QM00001  ", "QEMU HARDDISK   "}, true, "QM00001", "QEMU HARDDISK"},
        {{"overlayblk", ""}, true, "overlayblk", ""},
        {{"-123", "Disk"}, false, "", ""},  // 20th character is padding
        {{"-1234567890123456789", "Disk"}, true, "-1234567890123456789", "Disk"},  // 20th is a digit
        {{std::string("AB\x01"
                      "C"),
          "Disk"},
         false,
         "",
         ""},  // unprintable
        {{std::string("ABC\0junk", 8), "Disk"}, true, "ABC", "Disk"},
        {{"   ", "Disk"}, false, "", ""},
    };
    for (const auto& c : cases) {
        const auto found = identity::qualifyText(c.text);
        ASSERT_EQ(found.has_value(), c.stored) << c.text.serial;
        if (found) {
            EXPECT_EQ(found->serial, c.serial);
            EXPECT_EQ(found->model, c.model);
        }
    }
}

// The first serial is blank, and the second starts with a space and has padding in 20th place. The
// third has five spaces and 15 characters, so its 20th is '7' and it wins. "ZZ-2" would also
// qualify but comes too late.
TEST(DiskIdentity, FirstQualifyingIdentifyWins) {
    FakeMachineSources sources;
    sources.identify = {identifyBlock("", "Empty Serial"), identifyBlock("  WD-1", "Short Right Padding"),
                        identifyBlock("     WD-WCC4N1234567", "WDC WD10"), identifyBlock("ZZ-2", "Second")};
    const auto disk = identity::diskIdentity(sources);
    EXPECT_EQ(disk.serial, "     WD-WCC4N1234567");
    EXPECT_EQ(disk.model, "WDC WD10");
}

// A kind counts as having answered once it returns a drive, even one whose serial is unusable, and
// the search then stops with empty fields. An NVMe entry with an empty model is the exception and
// lets the search go on.
TEST(DiskIdentity, LaterKindsOnlyWhenNoDriveOfAnEarlierKindAnswered) {
    const identity::DriveIdentityFields nvme{"S4EWNX0N123456      ",
                                             "Samsung SSD 970 EVO Plus 1TB            "};
    const identity::DriveText virtio{"vdisk-7", ""};
    struct Case {
        const char* name;
        std::vector<identity::IdentifyBlock> identify;
        std::vector<identity::DriveIdentityFields> nvme;
        const char* serial;
        const char* model;
    };
    const Case cases[] = {
        {"identify answered without a usable serial", {identifyBlock("", "CD-ROM")}, {nvme}, "", ""},
        {"NVMe after no identify", {}, {nvme}, "S4EWNX0N123456", "Samsung SSD 970 EVO Plus 1TB"},
        {"NVMe answered without a usable serial", {}, {{"", "Some Model"}}, "", ""},
        {"a controller without a model did not answer", {}, {{"S1", ""}}, "vdisk-7", ""},
        {"other drives last", {}, {}, "vdisk-7", ""},
    };
    for (const auto& c : cases) {
        FakeMachineSources sources;
        sources.identify = c.identify;
        sources.nvme = c.nvme;
        // The virtio drive is on offer in every case, so an empty result proves that it was held
        // back, not that there was nothing to find.
        sources.other = {virtio};
        const auto disk = identity::diskIdentity(sources);
        EXPECT_EQ(disk.serial, c.serial) << c.name;
        EXPECT_EQ(disk.model, c.model) << c.name;
    }
}

// Serial and model are each shortened to 1023 characters; an overlong text is cut, not rejected.
TEST(DiskIdentity, LongTextsAreCutToTheBuffer) {
    FakeMachineSources sources;
    sources.other = {{std::string(2000, 'S'), std::string(1500, 'M')}};
    const auto disk = identity::diskIdentity(sources);
    EXPECT_EQ(disk.serial.size(), 1023u);
    EXPECT_EQ(disk.model.size(), 1023u);
}

}  // namespace
