#pragma once

#include "identity/machine_sources.h"
#include "identity/public_files_linux.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace identity {

// The version of an SMBIOS entry point ("_SM_" or "_SM3_" anchor) as {major, minor}.
std::optional<std::pair<uint8_t, uint8_t>> entryPointVersion(const std::string& entryPoint);

// The raw table published under sys/firmware/dmi/tables, with the version of its entry point.
std::optional<SmbiosTable> readSmbiosTable(const PublicFiles& files);

// The strings under sys/class/dmi/id; empty when the directory is not there.
std::optional<DmiStrings> readDmiStrings(const PublicFiles& files);

// The first processor's entry of proc/cpuinfo.
std::optional<ProcessorText> readProcessorText(const PublicFiles& files);

}  // namespace identity
