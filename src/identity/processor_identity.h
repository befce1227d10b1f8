#pragma once

#include "identity/machine_sources.h"

#include <cstdint>
#include <string>

namespace identity {

struct ProcessorIdentity {
    std::string brand = "unknown";
    std::string signature = "unknown";
    uint32_t featureFlags = 0;
};

// The 48 bytes of the extended brand leaves, cut to 47, stripped of leading blanks and ")" and cut at the
// first NUL.
std::string brandFromLeaves(const CpuidRegisters& leaf2, const CpuidRegisters& leaf3,
                            const CpuidRegisters& leaf4);

// "Family %d Model %d Stepping %d" from the EAX of leaf 1, with the extended family and model applied.
std::string signatureFromLeaf1(uint32_t eax);

// The system's processor name: leading spaces removed and every run of spaces reduced to one.
std::string collapseSpaces(const std::string& name);

// Fields 1 to 3. Brand and signature keep "unknown" when no source answers; an empty answer is kept empty.
ProcessorIdentity processorIdentity(const IMachineSources& sources);

}  // namespace identity
