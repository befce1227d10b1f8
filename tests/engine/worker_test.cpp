#include "worker.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

TEST(ReceiveBuffer, SizedByWhatTheTransferBringsAndItsShareOfALimit) {
    const struct {
        int64_t expected;
        int64_t bytesPerSecond;
        long buffer;
    } cases[] = {
        // A small file gets a quarter of itself, never less than a TLS record.
        {256 * KiB, 0, 64 * KiB},
        {KiB, 0, 16 * KiB},
        {0, 0, 16 * KiB},
        {MiB, 0, 256 * KiB},
        // Large transfers get the largest buffer.
        {2 * MiB, 0, 512 * KiB},
        {int64_t{4} << 30, 0, 512 * KiB},
        // A first request that does not know the size yet.
        {-1, 0, 128 * KiB},
        // A limited share: a hundredth of a second's worth, whichever is smaller.
        {int64_t{4} << 30, 10 * MiB, static_cast<long>(10 * MiB / 100)},
        {256 * KiB, 100 * MiB, 64 * KiB},
        {-1, 50 * KiB, 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xldl::receiveBufferBytes(c.expected, c.bytesPerSecond), c.buffer)
            << c.expected << " bytes at " << c.bytesPerSecond << " B/s";
    }
}

TEST(StagedWrites, GatherAQuarterOfWhatIsLeftUpTo256KiB) {
    const struct {
        int64_t remaining;
        size_t stage;
    } cases[] = {
        {256 * KiB, 64 * KiB}, {10 * KiB, 16 * KiB},  {0, 16 * KiB},
        {MiB, 256 * KiB},      {64 * MiB, 256 * KiB}, {-1, 256 * KiB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xldl::stageBytes(c.remaining), c.stage) << c.remaining;
    }
}

}  // namespace
