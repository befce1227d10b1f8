/*
 * Runs sha256OfFile on files held in memory and compares its digest, its error code and its count
 * of bytes read with known results. memoryFile makes each file and returns the descriptor's owner,
 * which has to outlive the call because only the raw number is passed on. One test covers reads
 * that finish, the other a cancelled call and a bad descriptor.
 */
#include "file_check.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// A file of its own in memory, holding `bytes`.
xldl::UniqueFd memoryFile(const std::string& bytes) {
    xldl::UniqueFd fd(::memfd_create("file_check_test", MFD_CLOEXEC));
    EXPECT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return fd;
}

TEST(Sha256OfFile, DigestOfTheBytesAskedForAcrossReadPieces) {
    const std::string mib(1 << 20, 'a');
    struct DigestCase {
        const char* name;
        std::string content;
        int64_t size;
        const char* digest;
    };
    const std::vector<DigestCase> cases = {
        {"empty", "", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"only the size asked for", "abcdef", 3,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"a file shorter than the size ends the digest", "abc", 10,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // One piece and one byte more: the second read must start where the first ended.
        {"one byte past a read piece", mib + "b", (1 << 20) + 1,
         "371264331be3a89bb42c4fea3770469e9094f6ce8c8244b9ac2beb9ffd80e621"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fd = memoryFile(c.content);
        std::atomic<bool> cancel{false};
        std::atomic<int64_t> checked{0};
        // Starts at a value no errno has, so the check for 0 passes only if the function sets it.
        int error = -1;
        EXPECT_EQ(xldl::sha256OfFile(fd.get(), c.size, cancel, checked, error), c.digest);
        EXPECT_EQ(error, 0);
        // The count stops at whichever ends first: 3 for a 3-byte file asked for 10 bytes, and 3
        // for 6 bytes asked for 3.
        EXPECT_EQ(checked.load(), std::min<int64_t>(c.size, static_cast<int64_t>(c.content.size())));
    }
}

TEST(Sha256OfFile, CancelledOrUnreadableGivesNoDigest) {
    std::atomic<bool> cancel{true};
    std::atomic<int64_t> checked{0};
    int error = 0;
    const auto fd = memoryFile("abc");
    EXPECT_EQ(xldl::sha256OfFile(fd.get(), 3, cancel, checked, error), std::nullopt);
    // Cleared so that the next call fails on its descriptor and not on the cancellation.
    cancel = false;
    EXPECT_EQ(xldl::sha256OfFile(-1, 3, cancel, checked, error), std::nullopt);
    EXPECT_EQ(error, EBADF);
}

}  // namespace
