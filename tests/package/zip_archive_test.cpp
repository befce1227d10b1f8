/*
 * Extracts one 50000-byte item from archives that state its size truly or falsely, under different
 * caps. Each row checks whether extract succeeds and how much reached the output file; on success
 * the bytes must match too.
 */
#include "package/zip_archive.h"

#include "package_fixture.h"
#include "platform/unique_fd.h"
#include "support/temp_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace package_fixture;

TEST(ZipArchive, AnItemIsExtractedOnlyWithinTheCapAndTheSizeItClaims) {
    const Bytes data = filler(50000, 'z');
    const Bytes honest = zipOf({{"libxldl.so", data, 0755}});
    struct Case {
        const char* what;
        Bytes zip;
        std::uint64_t cap;
        bool extracted;
        std::uint64_t mostWritten;
    };
    // With a claim of 1000, at most 1000 bytes may be written before the refusal. With a claim of
    // 60000 the data runs out at 50000, which is refused even if all of it was written.
    const Case cases[] = {
        {"within the cap", honest, ZipArchive::kMaxItemBytes, true, data.size()},
        {"exactly the cap", honest, data.size(), true, data.size()},
        {"larger than the cap: refused before a byte is written", honest, data.size() - 1, false, 0},
        {"expands past the size it claims", claimingSize(honest, 1000), ZipArchive::kMaxItemBytes, false,
         1000},
        {"claims a size within the cap but expands past it", claimingSize(honest, 1000), 4096, false, 1000},
        {"ends before the size it claims", claimingSize(honest, 60000), ZipArchive::kMaxItemBytes, false,
         data.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const std::optional<ZipArchive> archive = ZipArchive::open(c.zip);
        ASSERT_TRUE(archive);
        // The item is stored in lower case, so this lookup also relies on find ignoring case.
        const std::optional<std::uint64_t> index = archive->find("LIBXLDL.SO");
        ASSERT_TRUE(index);
        const std::filesystem::path out = dir.path() / "out";
        {
            const UniqueFd fd(::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            ASSERT_TRUE(fd);
            EXPECT_EQ(archive->extract(*index, fd.get(), c.cap), c.extracted);
        }
        // A refused extraction may leave a partial file, so its size is bounded instead of being
        // expected to be zero.
        EXPECT_LE(std::filesystem::file_size(out), c.mostWritten);
        if (c.extracted) {
            EXPECT_EQ(readBytes(out), data);
        }
    }
}

}  // namespace
