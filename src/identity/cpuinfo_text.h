#pragma once

#include "identity/machine_sources.h"

#include <cstdint>
#include <string>

namespace identity {

// The first processor's entry of a /proc/cpuinfo text: its "model name", an identifier made of
// "cpu family", "model" and "stepping" (only when all three are present), and leaf 1 EDX rebuilt from
// "flags".
ProcessorText parseCpuinfo(const std::string& text);

// The leaf 1 EDX bits that the kernel lists under these names; unknown names are ignored.
uint32_t featureFlagsFromNames(const std::string& flags);

}  // namespace identity
