#pragma once

#include "identity/machine_sources.h"
#include "identity/public_files_linux.h"

#include <filesystem>

namespace identity {

// This machine's sources: files under `root` that every user may read, and, when `askHardware` is set,
// the processor itself and the kernel's queries about the root filesystem and the network interfaces.
// Tests point `root` at a fixture tree and leave the direct queries off.
class LinuxMachineSources final : public IMachineSources {
public:
    explicit LinuxMachineSources(std::filesystem::path root = "/", bool askHardware = true);

    std::optional<CpuidRegisters> cpuid(uint32_t leaf) const override;
    std::optional<ProcessorText> processorText() const override;
    std::optional<SmbiosTable> smbiosTable() const override;
    std::optional<DmiStrings> dmiStrings() const override;
    std::vector<IdentifyBlock> ataIdentifyBlocks() const override;
    std::vector<DriveIdentityFields> nvmeControllers() const override;
    std::vector<DriveText> otherDrives() const override;
    std::optional<std::string> rootVolumeUuid() const override;
    std::optional<std::array<uint32_t, 2>> rootFilesystemId() const override;
    std::vector<MacAddress> adapterAddresses() const override;
    std::vector<MacAddress> packetAdapterAddresses() const override;

private:
    PublicFiles files_;
    bool askHardware_;
};

}  // namespace identity
