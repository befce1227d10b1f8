/*
 * Checks how a 32-bit volume serial is derived from a UUID's text, and that volumeSerial prefers a
 * usable UUID, then the file system id, then 0.
 */
#include "identity/volume_serial.h"

#include "identity/fake_machine_sources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hyphens are skipped, so the digits may span groups. A serial of 0 is a valid result, distinct
// from nullopt for too few digits or a non-hex character.
TEST(VolumeSerial, FirstEightHexDigitsOfTheUuid) {
    struct Case {
        const char* uuid;
        std::optional<uint32_t> serial;
    };
    const Case cases[] = {
        {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", 0x0A1B2C3D},
        {"0a1b2c3d4e5f60718293a4b5c6d7e8f9", 0x0A1B2C3D},
        {"12AB-34CD", 0x12AB34CD},  // a FAT volume serial
        {"00000000-0000-0000-0000-000000000001", 0},
        {"1234567", std::nullopt},
        {"1234x678", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identity::serialFromUuid(c.uuid), c.serial) << c.uuid;
}

TEST(VolumeSerial, SourcesInOrder) {
    identity_test::FakeMachineSources sources;
    EXPECT_EQ(identity::volumeSerial(sources), 0u);

    sources.fsid = std::array<uint32_t, 2>{0x06BACC29, 0xB5D668CA};
    // The two words are combined by XOR: 0x06BACC29 ^ 0xB5D668CA = 0xB36CA4E3.
    EXPECT_EQ(identity::volumeSerial(sources), 0xB36CA4E3u);

    sources.uuid = "not a uuid";
    EXPECT_EQ(identity::volumeSerial(sources), 0xB36CA4E3u);

    sources.uuid = "c0ffee00-1111-2222-3333-444444444444";
    EXPECT_EQ(identity::volumeSerial(sources), 0xC0FFEE00u);
}

}  // namespace
