/*
 * Joins the processor, firmware, disk, volume and adapter results into one line in a fixed order.
 * Texts that come back empty are replaced by a placeholder, except the adapter field, which is
 * written as it is.
 */
#include "identity/machine_description.h"

#include "identity/adapter_choice.h"
#include "identity/disk_identity.h"
#include "identity/processor_identity.h"
#include "identity/smbios_fields.h"
#include "identity/volume_serial.h"

#include <sstream>

namespace identity {

namespace {

const char* const kEmptyField = "Unknown...";

std::string orUnknown(const std::string& text) {
    return text.empty() ? kEmptyField : text;
}

}  // namespace

std::string buildMachineDescription(const IMachineSources& sources) {
    const ProcessorIdentity processor = processorIdentity(sources);
    const SmbiosFields firmware = smbiosFields(sources);
    const DiskIdentity disk = diskIdentity(sources);

    std::ostringstream out;
    // These settings stay on for the rest of the stream and change numbers only: 255 prints as FF,
    // while texts keep their case.
    out << std::uppercase << std::hex;
    out << orUnknown(processor.brand) << ' ' << orUnknown(processor.signature) << ' '
        << processor.featureFlags << ' ';
    out << orUnknown(firmware.manufacturer) << ' ' << orUnknown(firmware.product) << ' '
        << orUnknown(firmware.uuid) << ' ' << orUnknown(firmware.boardProduct) << ' '
        << orUnknown(firmware.boardSerial) << ' ';
    out << orUnknown(disk.serial) << ' ' << orUnknown(disk.model) << ' ' << volumeSerial(sources) << ' ';
    out << adapterField(sources);
    return out.str();
}

}  // namespace identity
