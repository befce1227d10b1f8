#pragma once

#include "identity/machine_sources.h"
#include "identity/public_files_linux.h"

#include <optional>
#include <string>
#include <vector>

namespace identity {

// The 256 words of a sys/class/ata_device/*/id text (hexadecimal words separated by white space).
std::optional<IdentifyBlock> parseIdentifyText(const std::string& text);

// The serial number in a unit serial number page (page 0x80: length at bytes 2-3, text from byte 4).
std::optional<std::string> serialFromPage80(const std::string& page);

// Names under sys/block that stand for drives (no loop, RAM, compressed RAM, device-mapper, software RAID
// or optical devices), ordered by the path they resolve to, so the order follows the hardware's topology.
std::vector<std::string> driveNames(const PublicFiles& files);

std::vector<IdentifyBlock> readAtaIdentifyBlocks(const PublicFiles& files);
std::vector<DriveIdentityFields> readNvmeControllers(const PublicFiles& files);
std::vector<DriveText> readOtherDrives(const PublicFiles& files);

}  // namespace identity
