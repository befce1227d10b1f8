/*
 * Reduces the root volume's identity to 32 bits, preferring its UUID and falling back to the
 * filesystem id.
 */
#include "identity/volume_serial.h"

#include <cctype>

namespace identity {

std::optional<uint32_t> serialFromUuid(const std::string& uuid) {
    uint32_t value = 0;
    int digits = 0;
    for (char c : uuid) {
        if (digits == 8)
            break;
        if (c == '-')
            continue;
        // Rejects a bad character among the first eight digits; later ones are not examined.
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return std::nullopt;
        const int nibble = std::isdigit(static_cast<unsigned char>(c)) != 0
                               ? c - '0'
                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        // Eight digits of four bits fill the value exactly: "1a2b-3c4d" gives 0x1A2B3C4D.
        value = (value << 4) | static_cast<uint32_t>(nibble);
        ++digits;
    }
    if (digits < 8)
        return std::nullopt;
    return value;
}

uint32_t volumeSerial(const IMachineSources& sources) {
    if (const auto uuid = sources.rootVolumeUuid()) {
        // A UUID that is too short or malformed also falls through to the filesystem id.
        if (const auto serial = serialFromUuid(*uuid))
            return *serial;
    }
    if (const auto fsid = sources.rootFilesystemId())
        return (*fsid)[0] ^ (*fsid)[1];
    return 0;
}

}  // namespace identity
