#pragma once

#include "identity/machine_sources.h"

#include <map>

namespace identity_test {

// Sources that answer from their public members; everything starts as "no answer".
struct FakeMachineSources : identity::IMachineSources {
    std::map<uint32_t, identity::CpuidRegisters> leaves;
    std::optional<identity::ProcessorText> text;
    std::optional<identity::SmbiosTable> table;
    std::optional<identity::DmiStrings> strings;
    std::vector<identity::IdentifyBlock> identify;
    std::vector<identity::DriveIdentityFields> nvme;
    std::vector<identity::DriveText> other;
    std::optional<std::string> uuid;
    std::optional<std::array<uint32_t, 2>> fsid;
    std::vector<identity::MacAddress> adapters;
    std::vector<identity::MacAddress> packetAdapters;

    // An empty map means there is no CPUID at all. Once any leaf is set, the others answer with
    // zero registers, so a test that sets only a brand also gets zeroes for leaves 0 and 1.
    std::optional<identity::CpuidRegisters> cpuid(uint32_t leaf) const override {
        if (leaves.empty())
            return std::nullopt;
        const auto it = leaves.find(leaf);
        return it == leaves.end() ? identity::CpuidRegisters{} : it->second;
    }
    std::optional<identity::ProcessorText> processorText() const override { return text; }
    std::optional<identity::SmbiosTable> smbiosTable() const override { return table; }
    std::optional<identity::DmiStrings> dmiStrings() const override { return strings; }
    std::vector<identity::IdentifyBlock> ataIdentifyBlocks() const override { return identify; }
    std::vector<identity::DriveIdentityFields> nvmeControllers() const override { return nvme; }
    std::vector<identity::DriveText> otherDrives() const override { return other; }
    std::optional<std::string> rootVolumeUuid() const override { return uuid; }
    std::optional<std::array<uint32_t, 2>> rootFilesystemId() const override { return fsid; }
    std::vector<identity::MacAddress> adapterAddresses() const override { return adapters; }
    std::vector<identity::MacAddress> packetAdapterAddresses() const override { return packetAdapters; }
};

// CPUID leaves whose extended brand leaves spell `brand` (at most 48 bytes, NUL-padded).
inline void setBrand(FakeMachineSources& sources, const std::string& brand) {
    std::string bytes = brand;
    bytes.resize(48, '\0');
    // Leaf 0x80000000 reports the highest extended leaf, which must reach 0x80000004 for the three
    // brand leaves to count as present.
    sources.leaves[0x80000000] = {0x80000008, 0, 0, 0};
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        uint32_t regs[4] = {};
        for (int r = 0; r < 4; ++r) {
            for (int b = 0; b < 4; ++b) {
                // The lowest byte of a register is the first character: "Inte" becomes 0x65746E49.
                // Going through uint8_t keeps a byte above 0x7F from spreading its sign into the
                // upper bits.
                regs[r] |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[leaf * 16 + r * 4 + b]))
                           << (8 * b);
            }
        }
        sources.leaves[0x80000002 + leaf] = {regs[0], regs[1], regs[2], regs[3]};
    }
}

// An identify block with the given serial (20 characters) and model (40), both space-padded.
inline identity::IdentifyBlock identifyBlock(const std::string& serial, const std::string& model) {
    identity::IdentifyBlock block{};
    // The text is taken by value because it is padded, or cut, to the field's width. The first
    // character of each pair goes into the high byte: "SER1" gives 0x5345 and 0x5231.
    const auto put = [&](std::string text, size_t firstWord, size_t words) {
        text.resize(words * 2, ' ');
        for (size_t i = 0; i < words; ++i) {
            block[firstWord + i] = static_cast<uint16_t>((static_cast<uint8_t>(text[2 * i]) << 8) |
                                                         static_cast<uint8_t>(text[2 * i + 1]));
        }
    };
    put(serial, 10, 10);
    put(model, 27, 20);
    return block;
}

}  // namespace identity_test
