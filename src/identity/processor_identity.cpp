/*
 * Builds the processor's brand, signature and feature flags from CPUID leaves, with the operating
 * system's description as fallback. Leaf 1 supplies flags and signature, the extended leaves the
 * brand. When either group is incomplete, control passes to the fallback step, which overwrites
 * the brand if it has a name. The signature is set last, so each early return leaves it to the
 * fallback or at "unknown".
 */
#include "identity/processor_identity.h"

#include <cstdio>

namespace identity {

namespace {

constexpr uint32_t kHighestExtendedLeaf = 0x80000000;
constexpr uint32_t kLastBrandLeaf = 0x80000004;

void appendRegisters(std::string& out, const CpuidRegisters& r) {
    // Low byte first within each register: 0x756E6547 adds the characters "Genu".
    for (uint32_t value : {r.eax, r.ebx, r.ecx, r.edx}) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The operating system's description replaces what it can; each missing piece stops it there.
void applyProcessorText(const IMachineSources& sources, ProcessorIdentity& id) {
    const auto text = sources.processorText();
    if (!text || !text->nameString)
        return;
    id.brand = collapseSpaces(*text->nameString);
    if (!text->identifier)
        return;
    // Text before "Family" is dropped; without that word the signature keeps the "unknown" it
    // still holds here.
    const auto family = text->identifier->find("Family");
    if (family != std::string::npos)
        id.signature = text->identifier->substr(family);
}

}  // namespace

std::string brandFromLeaves(const CpuidRegisters& leaf2, const CpuidRegisters& leaf3,
                            const CpuidRegisters& leaf4) {
    std::string bytes;
    appendRegisters(bytes, leaf2);
    appendRegisters(bytes, leaf3);
    appendRegisters(bytes, leaf4);
    bytes.resize(47);
    const auto first = bytes.find_first_not_of(std::string(" \t\n\r\f\v)"));
    std::string brand = first == std::string::npos ? std::string() : bytes.substr(first);
    return brand.substr(0, brand.find('\0'));
}

// The extended model counts for families 6 and 15, the extended family for 15 alone. 0x000906EA
// gives model 9 * 16 + 14, so "Family 6 Model 158 Stepping 10"; 0x00A20F10 gives family 10 + 15
// and model 33.
std::string signatureFromLeaf1(uint32_t eax) {
    const uint32_t stepping = eax & 0xF;
    uint32_t model = (eax >> 4) & 0xF;
    uint32_t family = (eax >> 8) & 0xF;
    const uint32_t extendedModel = (eax >> 16) & 0xF;
    const uint32_t extendedFamily = (eax >> 20) & 0xFF;
    if (family == 15) {
        family = extendedFamily + 15;
        model = extendedModel * 16 + model;
    } else if (family == 6) {
        model = extendedModel * 16 + model;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Family %u Model %u Stepping %u", family, model, stepping);
    return text;
}

std::string collapseSpaces(const std::string& name) {
    std::string out;
    for (char c : name) {
        // An empty output counts as a preceding space, which drops leading ones; a trailing run
        // still leaves one space.
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(c);
    }
    return out;
}

ProcessorIdentity processorIdentity(const IMachineSources& sources) {
    ProcessorIdentity id;
    const auto leaf1 = sources.cpuid(1);
    if (leaf1) {
        id.featureFlags = leaf1->edx;
    } else if (const auto text = sources.processorText(); text && text->featureFlags) {
        id.featureFlags = *text->featureFlags;
    }

    const auto highest = sources.cpuid(kHighestExtendedLeaf);
    // The brand needs all three leaves, so a lower maximum skips them all.
    if (!highest || highest->eax < kLastBrandLeaf) {
        applyProcessorText(sources, id);
        return id;
    }
    const auto leaf = [&](uint32_t n) { return sources.cpuid(n).value_or(CpuidRegisters{}); };
    id.brand = brandFromLeaves(leaf(kLastBrandLeaf - 2), leaf(kLastBrandLeaf - 1), leaf(kLastBrandLeaf));

    const auto leaf0 = sources.cpuid(0);
    if (!leaf0 || leaf0->eax == 0 || !leaf1) {
        applyProcessorText(sources, id);
        return id;
    }
    id.signature = signatureFromLeaf1(leaf1->eax);
    return id;
}

}  // namespace identity
