// The drive identity parsers: the IDENTIFY words as the system publishes them (hexadecimal text), the
// unit serial number page, and the rule that decides whether a drive's serial and model are used.
#include "fuzz_input.h"
#include "identity/disk_identity.h"
#include "identity/disk_sources_linux.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto block = identity::parseIdentifyText(text)) {
        identity::qualifyIdentity(identity::identifyFields(*block));
    }
    const auto [serialPart, modelPart] = fuzz_input::splitAt(text, "\n");
    if (const auto serial = identity::serialFromPage80(std::string(serialPart))) {
        identity::qualifyText({*serial, std::string(modelPart)});
    }
    identity::qualifyText({std::string(serialPart), std::string(modelPart)});
    return 0;
}
