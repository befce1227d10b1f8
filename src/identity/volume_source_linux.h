#pragma once

#include "identity/public_files_linux.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace identity {

// "major:minor" of the filesystem mounted on "/" in a mountinfo text (the last such mount is the visible
// one).
std::optional<std::string> rootDeviceNumber(const std::string& mountinfo);

// The name of the disk/by-uuid link whose device carries that device number.
std::optional<std::string> uuidLinkFor(const PublicFiles& files, const std::string& deviceNumber);

// The UUID of the filesystem at the root: from the kernel when `askKernel`, else from the udev links.
std::optional<std::string> readRootVolumeUuid(const PublicFiles& files, bool askKernel);

// The root filesystem's id, only for filesystems that derive it from their on-disk UUID: others (tmpfs,
// overlays, network filesystems) hand out ids that change from boot to boot.
std::optional<std::array<uint32_t, 2>> queryRootFilesystemId(const PublicFiles& files);

}  // namespace identity
