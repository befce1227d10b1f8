#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The raw hardware data that the machine description is composed from. Every source may fail; a failure is
// an empty optional or an empty list and only makes its field fall back.
namespace identity {

struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// The operating system's own description of the first processor, used when CPUID gives no answer.
struct ProcessorText {
    std::optional<std::string> nameString;  // the brand as the system reports it
    std::optional<std::string> identifier;  // "... Family F Model M Stepping S"
    std::optional<uint32_t> featureFlags;   // leaf 1 EDX, rebuilt from the system's feature names
};

// The SMBIOS structure table (without any entry point or header) and the version it was published with.
struct SmbiosTable {
    uint8_t major = 0;
    uint8_t minor = 0;
    std::vector<uint8_t> bytes;
};

// Decoded SMBIOS strings that the system publishes for everyone; an absent value is a string that the
// firmware does not provide (or that not every user could read).
struct DmiStrings {
    std::optional<std::string> systemManufacturer;
    std::optional<std::string> systemProduct;
    std::optional<std::string> boardProduct;
    std::optional<std::string> boardSerial;
};

using IdentifyBlock = std::array<uint16_t, 256>;

// A serial number and model in the fixed-width fields of a drive's identify data (20 and 40 characters).
struct DriveIdentityFields {
    std::string serial;
    std::string model;
};

// A serial number and model as free text (a unit serial number page, a driver's serial attribute).
struct DriveText {
    std::string serial;
    std::string model;
};

using MacAddress = std::array<uint8_t, 6>;

class IMachineSources {
public:
    virtual ~IMachineSources() = default;

    // Empty when the processor has no CPUID instruction.
    virtual std::optional<CpuidRegisters> cpuid(uint32_t leaf) const = 0;
    virtual std::optional<ProcessorText> processorText() const = 0;

    virtual std::optional<SmbiosTable> smbiosTable() const = 0;
    virtual std::optional<DmiStrings> dmiStrings() const = 0;

    // Each list holds one entry per drive that answered, in the fixed order of the drives.
    virtual std::vector<IdentifyBlock> ataIdentifyBlocks() const = 0;
    virtual std::vector<DriveIdentityFields> nvmeControllers() const = 0;
    virtual std::vector<DriveText> otherDrives() const = 0;

    // The root filesystem's UUID as text (hyphens allowed), and its filesystem id (two 32-bit halves).
    virtual std::optional<std::string> rootVolumeUuid() const = 0;
    virtual std::optional<std::array<uint32_t, 2>> rootFilesystemId() const = 0;

    // Hardware addresses in the order the adapters are listed: the first list is preferred.
    virtual std::vector<MacAddress> adapterAddresses() const = 0;
    virtual std::vector<MacAddress> packetAdapterAddresses() const = 0;
};

}  // namespace identity
