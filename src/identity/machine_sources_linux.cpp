/*
 * Connects the source interface to the Linux readers, nearly all of which work through one shared
 * PublicFiles object. askHardware_ controls the queries that go to the running machine rather than
 * to files: when it is off, CPUID, the filesystem id and the packet addresses report nothing. The
 * readers that use files alone ignore the flag.
 */
#include "identity/machine_sources_linux.h"

#include "identity/adapter_sources_linux.h"
#include "identity/cpuid_query.h"
#include "identity/disk_sources_linux.h"
#include "identity/firmware_sources_linux.h"
#include "identity/volume_source_linux.h"

#include <utility>

namespace identity {

LinuxMachineSources::LinuxMachineSources(std::filesystem::path root, bool askHardware)
    : files_(std::move(root)), askHardware_(askHardware) {}

std::optional<CpuidRegisters> LinuxMachineSources::cpuid(uint32_t leaf) const {
    if (!askHardware_)
        return std::nullopt;
    return queryCpuid(leaf);
}

std::optional<ProcessorText> LinuxMachineSources::processorText() const {
    return readProcessorText(files_);
}

std::optional<SmbiosTable> LinuxMachineSources::smbiosTable() const {
    return readSmbiosTable(files_);
}

std::optional<DmiStrings> LinuxMachineSources::dmiStrings() const {
    return readDmiStrings(files_);
}

std::vector<IdentifyBlock> LinuxMachineSources::ataIdentifyBlocks() const {
    return readAtaIdentifyBlocks(files_);
}

std::vector<DriveIdentityFields> LinuxMachineSources::nvmeControllers() const {
    return readNvmeControllers(files_);
}

std::vector<DriveText> LinuxMachineSources::otherDrives() const {
    return readOtherDrives(files_);
}

std::optional<std::string> LinuxMachineSources::rootVolumeUuid() const {
    // The flag is passed on here instead of ending the call, so the reader is still given the
    // files when it is off.
    return readRootVolumeUuid(files_, askHardware_);
}

std::optional<std::array<uint32_t, 2>> LinuxMachineSources::rootFilesystemId() const {
    if (!askHardware_)
        return std::nullopt;
    return queryRootFilesystemId(files_);
}

std::vector<MacAddress> LinuxMachineSources::adapterAddresses() const {
    return readNetClassAddresses(files_);
}

std::vector<MacAddress> LinuxMachineSources::packetAdapterAddresses() const {
    // With an empty second list, chooseAdapter decides on the first list alone.
    if (!askHardware_)
        return {};
    return queryPacketAddresses();
}

}  // namespace identity
