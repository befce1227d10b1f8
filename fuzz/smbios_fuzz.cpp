// The SMBIOS parser over the two files the system publishes: the entry point, whose length is the
// input's first byte, then the structure table.
#include "identity/firmware_sources_linux.h"
#include "identity/smbios_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t entryLength = std::min<std::size_t>(data[0], size - 1);
    const std::string entryPoint(reinterpret_cast<const char*>(data) + 1, entryLength);
    // A table without a usable entry point is still walked, as the newest version would be.
    const auto version =
        identity::entryPointVersion(entryPoint).value_or(std::pair<std::uint8_t, std::uint8_t>{3, 2});
    identity::SmbiosTable table{version.first, version.second,
                                std::vector<std::uint8_t>(data + 1 + entryLength, data + size)};
    identity::fieldsFromTable(table);
    for (std::uint8_t type : {0, 1, 2, 127}) {
        if (const auto structure = identity::findStructure(table.bytes, type)) {
            for (std::uint8_t number = 0; number < 4; ++number) {
                structure->string(number);
            }
        }
    }
    return 0;
}
