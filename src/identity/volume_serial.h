#pragma once

#include "identity/machine_sources.h"

#include <cstdint>
#include <optional>
#include <string>

namespace identity {

// The number in the first eight hexadecimal digits of a UUID text (hyphens skipped); empty when it has fewer.
std::optional<uint32_t> serialFromUuid(const std::string& uuid);

// Field 11: from the root volume's UUID, else its filesystem id (the halves XORed), else 0.
uint32_t volumeSerial(const IMachineSources& sources);

}  // namespace identity
