#pragma once

#include "identity/machine_sources.h"

#include <cstdint>
#include <optional>

namespace identity {

// The processor's answer to CPUID with the given leaf (subleaf 0); empty where there is no such instruction.
std::optional<CpuidRegisters> queryCpuid(uint32_t leaf);

}  // namespace identity
