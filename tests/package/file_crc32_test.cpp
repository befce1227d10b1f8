/*
 * Checks FileCrc32 against the in-memory CRC and the standard CRC-32 check value for "123456789".
 */
#include "package/file_crc32.h"

#include "package_fixture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace package_fixture;

TEST(FileCrc32Test, IsTheCrcOfTheWholeFile) {
    testing_support::TempDir dir;
    // Across several 4096-byte blocks and a partial last one.
    const Bytes content = filler(3 * 4096 + 17);
    writeBytes(dir.path() / "file", content);
    EXPECT_EQ(FileCrc32(dir.path() / "file"), crcOf(content));
    writeBytes(dir.path() / "check", bytesOf("123456789"));
    EXPECT_EQ(FileCrc32(dir.path() / "check"), 0xCBF43926u);

    // An empty file and a missing one both give 0, so the result cannot tell them apart.
    writeBytes(dir.path() / "empty", {});
    EXPECT_EQ(FileCrc32(dir.path() / "empty"), 0u);
    EXPECT_EQ(FileCrc32(dir.path() / "missing"), 0u);
}

}  // namespace
