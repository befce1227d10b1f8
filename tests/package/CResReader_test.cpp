/*
 * Writes package files into a temporary folder and checks that CResReader finds, indexes and reads
 * them. The calls build on each other: Locate returns the header's offset from the end of the
 * file, LoadIndex takes that offset and fills entries, and ReadEntry looks names up there and
 * checks the crc. Besides whole packages, the tests craft damaged, cut and oversized ones, and pin
 * down what entries and the output buffer hold after a failure.
 */
#include "package/CResReader.h"

#include "largest_allocation.h"
#include "package_fixture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace package_fixture;
namespace fs = std::filesystem;

class CResReaderTest : public ::testing::Test {
protected:
    // The counter gives each file its own name, so one test can keep several files side by side.
    fs::path write(const Bytes& bytes) {
        const fs::path file = dir_.path() / ("file" + std::to_string(count_++));
        writeBytes(file, bytes);
        return file;
    }

    // A reader over `bytes` with its index loaded from where Locate finds it.
    std::unique_ptr<CResReader> loaded(const Bytes& bytes) {
        auto reader = std::make_unique<CResReader>(write(bytes));
        // The result of LoadIndex is dropped; a test that depends on the index has to check
        // entries or the read itself.
        reader->LoadIndex(reader->Locate());
        return reader;
    }

    testing_support::TempDir dir_;
    int count_ = 0;
};

// A file of `length` filler bytes with the marker written to start `back` bytes before its end.
Bytes withMarkersAt(std::size_t length, std::initializer_list<std::size_t> backs) {
    Bytes bytes = filler(length);
    for (std::size_t back : backs) {
        const Bytes m = marker();
        // The copy is clipped at the end of the file, so a distance of 7 leaves a cut marker. A
        // distance must not exceed the length, or the write would start before the buffer.
        std::copy(m.begin(), m.begin() + std::min(back, m.size()), bytes.end() - back);
    }
    return bytes;
}

// The window W is half the file's length, rounded down and capped at 40960, and a header must
// start less than W bytes before the end. For 1000 bytes W is 500, so 499 is found and 500 is not;
// for 17 bytes W is 8, which a marker 8 back just misses. The result is negative when found and 0
// when not.
TEST_F(CResReaderTest, LocateFindsTheHeaderNearestTheEndWithinTheWindow) {
    struct Case {
        const char* what;
        std::size_t length;
        std::initializer_list<std::size_t> markersBack;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"empty file", 0, {}, 0},
        {"9 bytes", 9, {8}, 0},
        {"17 bytes: the window is 8, nothing is read", 17, {8}, 0},
        {"18 bytes: a window of 9 holds one candidate", 18, {8}, -8},
        {"no marker", 5000, {}, 0},
        {"header ending at the end of the file", 5000, {24}, -24},
        {"header W - 1 before the end", 1000, {499}, -499},
        {"header W before the end", 1000, {500}, 0},
        {"capped window: 40959 before the end", 100000, {40959}, -40959},
        {"capped window: 40960 before the end", 100000, {40960}, 0},
        {"two markers: the one nearer the end", 5000, {300, 60}, -60},
        {"a marker cut by the end of the file is no marker", 5000, {7}, 0},
    };
    for (const Case& c : cases) {
        CResReader reader(write(withMarkersAt(c.length, c.markersBack)));
        EXPECT_EQ(reader.Locate(), c.expected) << c.what;
    }
    // A file that can't be opened looks the same as one without a header.
    EXPECT_EQ(CResReader(dir_.path() / "missing").Locate(), 0);
}

TEST_F(CResReaderTest, ReadsEveryEntryOfAPackageFollowedByOtherBytes) {
    const Bytes skin = filler(70000, 'k');
    Bytes file = packed(filler(3000), {{"Skin.zip", skin}, {"Files.json", bytesOf(R"({"files":[]})")}});
    // Anything may follow the header, a signature block for instance.
    append(file, filler(512, 'z'));
    CResReader reader(write(file));
    const std::int64_t offset = reader.Locate();
    // The header is 24 bytes long and 512 bytes follow it; the offset counts both because it is
    // taken from the end of the file.
    EXPECT_EQ(offset, -(512 + 24));
    ASSERT_TRUE(reader.LoadIndex(offset));
    ASSERT_EQ(reader.entries.size(), 2u);
    EXPECT_EQ(reader.entries[0].nameText(), "Skin.zip");
    EXPECT_EQ(reader.entries[1].nameText(), "Files.json");

    Bytes out;
    ASSERT_TRUE(reader.ReadEntry("Skin.zip", out));
    EXPECT_EQ(out, skin);
    ASSERT_TRUE(reader.ReadEntry("Files.json", out));
    EXPECT_EQ(out, bytesOf(R"({"files":[]})"));
}

// A later start installing a new copy renames it over the file a running client was started from, or
// the file is removed: the client still reads the package it was made with.
TEST_F(CResReaderTest, ReadsTheFileItWasMadeWithAfterItsNameLeadsElsewhere) {
    const Bytes skin = filler(5000, 'k');
    const Bytes other = packed(filler(700, 'n'), {{"Skin.zip", filler(300, 'o')}, {"Setup.zip", filler(9)}});
    struct Case {
        const char* what;
        bool replaced;  // otherwise removed
    };
    for (const Case c : {Case{"replaced by another package", true}, Case{"removed", false}}) {
        const fs::path file = write(packed(filler(2000), {{"Skin.zip", skin}}));
        // The reader must exist before the name is changed: on Linux an open file outlives its
        // name being replaced or removed.
        CResReader reader(file);
        if (c.replaced) {
            fs::rename(write(other), file);
        } else {
            fs::remove(file);
        }
        const std::int64_t offset = reader.Locate();
        ASSERT_LT(offset, 0) << c.what;
        ASSERT_TRUE(reader.LoadIndex(offset)) << c.what;
        Bytes out;
        EXPECT_TRUE(reader.ReadEntry("Skin.zip", out)) << c.what;
        EXPECT_EQ(out, skin) << c.what;
        // Setup.zip exists in the replacement alone, so finding it would mean that the name had
        // been opened again.
        EXPECT_FALSE(reader.ReadEntry("Setup.zip", out)) << c.what;
    }
}

TEST_F(CResReaderTest, ALargeEntryIsCheckedOverItsWholeLength) {
    // Large enough to be read in parts; an odd length so that the parts are not all alike.
    const Bytes setup = filler(3 * 1024 * 1024 + 5, 'q');
    const Bytes file = packed(filler(1000), {{"Setup.zip", setup}});
    Bytes out;
    ASSERT_TRUE(loaded(file)->ReadEntry("Setup.zip", out));
    EXPECT_EQ(out, setup);

    // One bit is flipped at the first byte, on either side of the middle and at the last byte, so
    // a part left out of the crc would show up.
    for (const std::size_t at :
         {std::size_t{0}, setup.size() / 2 - 1, setup.size() / 2 + 7, setup.size() - 1}) {
        Bytes damaged = file;
        // The entry's data starts right after the 1000 filler bytes.
        damaged[1000 + at] ^= 0x01;
        Bytes none;
        EXPECT_FALSE(loaded(damaged)->ReadEntry("Setup.zip", none)) << at;
        EXPECT_TRUE(none.empty()) << at;
    }
}

TEST_F(CResReaderTest, LoadIndexFailsWithoutAddingEntries) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes badCrc = filler(500);
    // The entry itself is good, so it is the header's crc that must keep it out of entries.
    append(badCrc, storedEntry("Skin.zip", 0, 10, crcOf(Bytes(filler(10)))));
    Bytes damaged = header(1);
    damaged[16] ^= 1;  // a reserved byte, covered by the crc
    append(badCrc, damaged);
    Bytes countZero = filler(500);
    append(countZero, header(0));
    const Case cases[] = {
        {"header in the last 23 bytes", withMarkersAt(5000, {23})},
        {"header crc does not match", badCrc},
        {"count 0 with a good crc", countZero},
    };
    for (const Case& c : cases) {
        CResReader reader(write(c.file));
        const std::int64_t offset = reader.Locate();
        // Locate goes by the marker and does not judge the header, so it succeeds even where just
        // 23 of the 24 header bytes fit.
        EXPECT_LT(offset, 0) << c.what;
        EXPECT_FALSE(reader.LoadIndex(offset)) << c.what;
        EXPECT_TRUE(reader.entries.empty()) << c.what;
        Bytes out;
        EXPECT_FALSE(reader.ReadEntry("Skin.zip", out)) << c.what;
    }
    CResReader missing(dir_.path() / "missing");
    EXPECT_FALSE(missing.LoadIndex(-24));
}

// The index is read backwards from the header. After one 84-byte entry 40 bytes remain, too few
// for a second, so LoadIndex returns false; the entry already read stays usable.
TEST_F(CResReaderTest, AnIndexRunningPastTheStartOfTheFileFailsButKeepsWhatWasRead) {
    const Bytes data = filler(40);
    Bytes file = scrambled(data);
    append(file, storedEntry("Skin.zip", 0, 40, crcOf(data)));
    append(file, header(1000));  // only one entry fits before the header
    CResReader reader(write(file));
    EXPECT_FALSE(reader.LoadIndex(reader.Locate()));
    ASSERT_EQ(reader.entries.size(), 1u);
    Bytes out;
    EXPECT_TRUE(reader.ReadEntry("Skin.zip", out));
    EXPECT_EQ(out, data);
}

// A file whose index lists `entries` (name, offset, size, crc) over `data` at offset 0.
Bytes crafted(const Bytes& data, const std::vector<Bytes>& entries) {
    Bytes file = data;
    // Written in reverse because the reader walks back from the header: the entry next to the
    // header becomes entries[0], which restores the order of the argument.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        append(file, *it);
    }
    append(file, header(static_cast<std::uint32_t>(entries.size())));
    return file;
}

// ReadEntry goes through the entries in order, and each match that passes its crc replaces the
// output, so the last one wins. A crc mismatch just skips the entry, but a read that fails ends
// the search with false. The output may then already hold an earlier match, so callers must go by
// the return value.
TEST_F(CResReaderTest, ReadEntryPicksTheLastEntryOfThatNameThatPassesItsCrc) {
    const Bytes first = filler(100, 'f');
    const Bytes second = filler(60, 's');
    Bytes data = scrambled(first);
    append(data, scrambled(second));
    const std::uint32_t firstCrc = crcOf(first);
    const std::uint32_t secondCrc = crcOf(second);

    struct Case {
        const char* what;
        std::vector<Bytes> entries;
        const char* name;
        bool found;
        Bytes out;
    };
    const Bytes untouched = bytesOf("untouched");
    const Case cases[] = {
        {"second one damaged: the first wins",
         {storedEntry("Setup.zip", 0, 100, firstCrc), storedEntry("Setup.zip", 100, 60, secondCrc ^ 1)},
         "Setup.zip",
         true,
         first},
        {"both pass: the last wins",
         {storedEntry("Setup.zip", 0, 100, firstCrc), storedEntry("Setup.zip", 100, 60, secondCrc)},
         "Setup.zip",
         true,
         second},
        {"names compare ignoring case", {storedEntry("Skin.zip", 0, 100, firstCrc)}, "skin.zip", true, first},
        {"unknown name", {storedEntry("Skin.zip", 0, 100, firstCrc)}, "Skin", false, untouched},
        {"size 0 with crc 0 gives nothing", {storedEntry("Skin.zip", 50, 0, 0)}, "Skin.zip", true, Bytes()},
        {"only damaged entries",
         {storedEntry("Skin.zip", 0, 100, firstCrc + 1)},
         "Skin.zip",
         false,
         untouched},
        {"negative offset", {storedEntry("Skin.zip", -4, 100, firstCrc)}, "Skin.zip", false, untouched},
        {"a failing read ends the search, whatever came before",
         {storedEntry("Skin.zip", 0, 100, firstCrc), storedEntry("Skin.zip", 100, 100000, secondCrc)},
         "Skin.zip",
         false,
         first},
    };
    for (const Case& c : cases) {
        const auto reader = loaded(crafted(data, c.entries));
        // Makes sure the index was loaded, so that a false below comes from ReadEntry's own
        // search.
        ASSERT_FALSE(reader->entries.empty()) << c.what;
        // Filled beforehand to tell an output left alone from one emptied, as the entry of size 0
        // does.
        Bytes out = untouched;
        EXPECT_EQ(reader->ReadEntry(c.name, out), c.found) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// 1000 + 84 + 24 = 1108, so 1109 is the smallest size that exceeds the file; the other two sit at
// the limits of signed and unsigned 32-bit values.
TEST_F(CResReaderTest, AnEntryLargerThanTheFileIsRefusedBeforeAnythingIsAllocated) {
    const Bytes data = filler(1000);
    // The whole file is 1108 bytes: the data, one entry and the header.
    for (const std::uint32_t size : {0xFFFFFFFFu, 0x7FFFFFFFu, 1109u}) {
        const auto reader = loaded(crafted(data, {storedEntry("Skin.zip", 0, size, 0)}));
        Bytes out;
        // Reset after loading, so that just the allocations of ReadEntry are measured. The bound
        // of 1000 lies below the smallest size tried.
        resetLargestAllocation();
        EXPECT_FALSE(reader->ReadEntry("Skin.zip", out)) << size;
        EXPECT_LT(largestAllocation(), 1000u) << size;
    }
}

// ReadEntry does not load the index itself, even when the package is intact; LoadIndex has to come
// first.
TEST_F(CResReaderTest, ReadEntryWithoutAnIndexFails) {
    CResReader reader(write(packed(filler(100), {{"Skin.zip", filler(10)}})));
    Bytes out;
    EXPECT_FALSE(reader.ReadEntry("Skin.zip", out));
}

}  // namespace
