/*
 * Checks how a download's resume record survives in a file of two equal slots, where the whole
 * slot with the higher number is the one read. The first test joins encoded slots into byte
 * strings, damages them and decodes them without touching a disk. The RecordFile tests then write
 * and read a real file in a temporary folder, looking at its inode, size and blocks to tell a
 * write in place from a replaced file. NoRoomToGrow caps file sizes for the last of them.
 */
#include "state_file.h"

#include "support/temp_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using xldl::decodeStateFile;
using xldl::encodeStateSlot;
using xldl::ResumeState;

// Records made here differ only in where their single range ends, so comparing two of them tells
// which write was read back.
ResumeState recordOf(int64_t done) {
    ResumeState state;
    state.url = "https://files.example/getfile?id=7";
    state.size = 64 << 20;
    state.etag = "\"5f3a-9c\"";
    state.ranges = {{0, done}};
    return state;
}

// A record of many small ranges, the largest first in the file.
ResumeState scatteredRecord(int ranges) {
    ResumeState state = recordOf(1 << 20);
    state.size = int64_t{ranges} << 20;
    for (int i = 1; i < ranges; ++i) {
        // Range i starts 10 bytes past its MiB and is 10 + i long, so no two touch and no two are
        // equally long: with 400 ranges the lengths run from 11 to 409 bytes, after a first one of
        // 1 MiB.
        state.ranges.emplace_back((int64_t{i} << 20) + 10, (int64_t{i} << 20) + 20 + i);
    }
    return state;
}

// Has to equal the slot size writeStateFile picks for a small record, since the file tests below
// expect a file of exactly two of these.
constexpr size_t kSlot = 4096;

TEST(StateFile, NewestWholeSlotIsReadAndOneCutShortGivesWayToTheOther) {
    const ResumeState oldest = recordOf(1 << 20);
    const ResumeState older = recordOf(2 << 20);
    const ResumeState newer = recordOf(3 << 20);
    const std::string olderSlot = encodeStateSlot(older, 2, kSlot);
    const std::string newerSlot = encodeStateSlot(newer, 3, kSlot);
    // A write of the newer record over the oldest that stopped after `bytes`.
    auto torn = [&](size_t bytes) {
        // The tail comes from the oldest record's slot, so the result keeps the full 4096 bytes
        // and the damage can't be told from the length.
        return newerSlot.substr(0, bytes) + encodeStateSlot(oldest, 1, kSlot).substr(bytes);
    };
    std::string changed = newerSlot;
    // 3145728 is 3 << 20, the end of the newer range. It becomes 4145728, still below the record's
    // size of 67108864, so the value itself gives no hint of the damage.
    changed[changed.find("3145728")] = '4';
    struct SlotCase {
        const char* name;
        std::string bytes;
        std::optional<ResumeState> read;
    };
    // A damaged slot costs only itself as long as the other is whole. Nothing is read when the
    // slots can't be ranked, as with two numbered 3, or when the length is off: at 8191 bytes even
    // the intact first slot is not used.
    const std::vector<SlotCase> cases = {
        {"both whole", olderSlot + newerSlot, newer},
        {"the newer in the first slot", newerSlot + olderSlot, newer},
        {"only one slot written yet", std::string(kSlot, '\0') + newerSlot, newer},
        {"the newer cut after its first line", olderSlot + torn(newerSlot.find('\n') + 1), older},
        {"the newer cut in its first line", torn(12) + olderSlot, older},
        {"the newer cut to zeros", olderSlot + newerSlot.substr(0, 100) + std::string(kSlot - 100, '\0'),
         older},
        {"a byte of the newer changed", olderSlot + changed, older},
        {"both damaged", torn(12) + changed, std::nullopt},
        {"two records of the same number", encodeStateSlot(older, 3, kSlot) + newerSlot, std::nullopt},
        {"cut to an odd length", (olderSlot + newerSlot).substr(0, 2 * kSlot - 1), std::nullopt},
        {"empty", "", std::nullopt},
        {"an older engine's record", xldl::encodeResumeState(newer), newer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeStateFile(c.bytes), c.read);
    }
}

class RecordFile : public testing::Test {
protected:
    void SetUp() override { folder_ = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
    void TearDown() override { ::close(folder_); }

    bool write(const ResumeState& state) {
        return xldl::writeStateFile(folder_, "f.state", "f.state.new", state);
    }
    std::optional<ResumeState> read() const { return xldl::readStateFile(folder_, "f.state"); }
    struct stat info() const {
        // Zeroed so that a failed stat shows as size 0 and not as leftover bytes.
        struct stat st {};
        ::stat((dir_.path() / "f.state").c_str(), &st);
        return st;
    }
    fs::path path() const { return dir_.path() / "f.state"; }

    TempDir dir_;
    int folder_ = -1;
};

// Written in place within blocks the file already holds, a later record needs no room the disk may no
// longer have.
TEST_F(RecordFile, LaterRecordsGoInPlaceIntoBlocksTheFileHolds) {
    // What an older engine left is read, and replaced by a file of slots.
    testing_support::writeFile(path(), xldl::encodeResumeState(recordOf(1 << 20)));
    ASSERT_EQ(read(), recordOf(1 << 20));
    ASSERT_TRUE(write(recordOf(2 << 20)));
    const struct stat made = info();
    // st_blocks counts units of 512 bytes, so a file of 8192 bytes needs at least 16 of them; a
    // file with a hole would show fewer.
    EXPECT_GE(made.st_blocks * 512, made.st_size) << "no hole for a later record to fill";
    for (int64_t done = 3; done < 6; ++done) {
        ASSERT_TRUE(write(recordOf(done << 20)));
        EXPECT_EQ(read(), recordOf(done << 20));
        // The same inode means the bytes went into the existing file; a new file renamed over it
        // would have another.
        EXPECT_EQ(info().st_ino, made.st_ino);
        EXPECT_EQ(info().st_size, made.st_size);
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "f.state.new"));
}

// A file of slots that is another name's too, or that the record's name only leads to, is someone else's
// file: the record replaces the name, and the other file keeps its bytes.
TEST_F(RecordFile, FileWithAnotherNameIsReplacedNotWrittenThrough) {
    enum class Link { Hard, Symbolic };
    struct LinkCase {
        const char* name;
        Link link;
    };
    const std::vector<LinkCase> cases = {
        {"another name shares the file", Link::Hard},
        {"the record's name is a link to it", Link::Symbolic},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path other = dir_.path() / "other";
        ASSERT_TRUE(write(recordOf(1 << 20)));
        // A hard link leaves one inode with two names, while the symbolic case moves the file away
        // and leaves a link in its place. Writing in place would change the other file in both.
        if (c.link == Link::Hard) {
            fs::create_hard_link(path(), other);
        } else {
            fs::rename(path(), other);
            fs::create_symlink(other, path());
        }
        const std::string kept = testing_support::readFile(other);
        ASSERT_TRUE(write(recordOf(2 << 20)));
        EXPECT_EQ(read(), recordOf(2 << 20));
        EXPECT_FALSE(fs::is_symlink(path()));
        EXPECT_EQ(testing_support::readFile(other), kept);
        // Both names must be free again, or the next case could not set up its link.
        fs::remove(path());
        fs::remove(other);
    }
}

TEST_F(RecordFile, RecordThatOutgrowsItsSlotsGetsAFileOfLargerOnes) {
    ASSERT_TRUE(write(recordOf(1 << 20)));
    const ResumeState large = scatteredRecord(400);
    ASSERT_TRUE(write(large));
    EXPECT_EQ(read(), large);
    EXPECT_GT(info().st_size, 2 * static_cast<off_t>(kSlot));
}

// Files may not grow past their size now, as on a disk that is full. The limit holds for the whole
// process, so it is put back before the test ends.
class NoRoomToGrow {
public:
    explicit NoRoomToGrow(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with EFBIG instead, so this has to come before the limit is lowered.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit drops; the hard one stays, so the destructor may raise it again
        // without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so the signal is never deadly while the low limit
    // holds.
    ~NoRoomToGrow() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

TEST_F(RecordFile, WithoutRoomForLargerSlotsTheLargestRangesThatFitAreKept) {
    ASSERT_TRUE(write(recordOf(1 << 20)));
    const ResumeState large = scatteredRecord(400);
    {
        // The cap is the file's present size, so its two slots can still be overwritten but a
        // larger file can't be made. The block ends it before the results are read.
        NoRoomToGrow full(static_cast<rlim_t>(info().st_size));
        // Success is expected even though ranges are dropped: a record that claims less than was
        // downloaded is still true.
        ASSERT_TRUE(write(large));
    }
    const auto kept = read();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(info().st_size, 2 * static_cast<off_t>(kSlot));
    ASSERT_FALSE(kept->ranges.empty());
    EXPECT_LT(kept->ranges.size(), large.ranges.size());
    // At 1 MiB against at most 409 bytes for the others, the first range is the one whose loss
    // would cost most.
    EXPECT_EQ(kept->ranges.front(), large.ranges.front()) << "the largest range is kept";
    for (const auto& range : kept->ranges) {
        EXPECT_NE(std::find(large.ranges.begin(), large.ranges.end(), range), large.ranges.end())
            << "a range that was never claimed: " << range.first << "-" << range.second;
    }
}

}  // namespace
