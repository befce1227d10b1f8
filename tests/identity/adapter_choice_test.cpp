/*
 * Checks how one network adapter address is chosen: adapterScore rates an address by its bytes,
 * and adapterField walks two lists and gives the best one as dashed hex text. An ordinary adapter
 * scores 0 and worse ones less, down to -3 for an empty address, which is not chosen even when
 * nothing else is there. FakeMachineSources supplies both lists, so the cases set exactly what the
 * walk sees.
 */
#include "identity/adapter_choice.h"

#include "identity/fake_machine_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using identity::MacAddress;

const MacAddress kPhysical{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const MacAddress kVirtualHost{0x00, 0x50, 0x56, 0xC0, 0x00, 0x08};
const MacAddress kTunnel{0x00, 0xFF, 0x12, 0x34, 0x56, 0x78};
const MacAddress kDialUp{0x44, 0x45, 0x53, 0x54, 0x00, 0x01};
const MacAddress kZero{};

TEST(AdapterScore, PatternsInTableOrder) {
    struct Case {
        MacAddress address;
        int score;
    };
    // Where two patterns fit, the earlier check decides: the row that starts with 00-FF like
    // kTunnel scores -2 and not -1. The last row has the locally administered bit set in its first
    // byte, which alone costs nothing.
    const Case cases[] = {
        {kPhysical, 0},
        {kVirtualHost, -2},
        {{0x00, 0x50, 0x56, 0xC0, 0x01, 0x08}, 0},  // only 00-50-56-C0-00-xx is the host adapter
        {kDialUp, -2},
        {{0x10, 0x20, 0x30, 0x52, 0x41, 0x53}, -2},  // "RAS"
        {{0x00, 0xFF, 0x00, 0x52, 0x41, 0x53}, -2},  // "RAS" is checked before the tunnel pattern
        {kZero, -3},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -3},
        {kTunnel, -1},
        {{0x02, 0xFC, 0x00, 0x00, 0x00, 0x01}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identity::adapterScore(c.address), c.score) << identity::formatAddress(c.address);
    }
}

TEST(AdapterChoice, WalksTheListsByScore) {
    struct Case {
        const char* name;
        std::vector<MacAddress> first;
        std::vector<MacAddress> second;
        const char* field;
    };
    const MacAddress otherPhysical{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // A later address takes over only with a strictly higher score, so kVirtualHost stays ahead of
    // kDialUp at -2 each. The second list matters only while the best score is below 0: there
    // kTunnel at -1 gives way to kPhysical at 0 but holds against kVirtualHost at -2.
    const Case cases[] = {
        {"a virtual host adapter before a physical one loses",
         {kVirtualHost, kPhysical},
         {},
         "00-1A-2B-3C-4D-5E"},
        {"the only adapter is a tunnel", {kTunnel}, {}, "00-FF-12-34-56-78"},
        {"the first ordinary adapter ends the walk", {kPhysical, otherPhysical}, {}, "00-1A-2B-3C-4D-5E"},
        {"among equal scores the earlier stays", {kVirtualHost, kDialUp}, {}, "00-50-56-C0-00-08"},
        {"the second list only when no ordinary adapter was found",
         {kTunnel},
         {kPhysical},
         "00-1A-2B-3C-4D-5E"},
        {"the second list cannot beat an ordinary adapter",
         {otherPhysical},
         {kPhysical},
         "00-11-22-33-44-55"},
        {"a better score of the first list stays", {kTunnel}, {kVirtualHost}, "00-FF-12-34-56-78"},
        {"empty addresses never count", {kZero}, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, ""},
        {"no adapters", {}, {}, ""},
    };
    for (const auto& c : cases) {
        identity_test::FakeMachineSources sources;
        sources.adapters = c.first;
        sources.packetAdapters = c.second;
        EXPECT_EQ(identity::adapterField(sources), c.field) << c.name;
    }
}

}  // namespace
