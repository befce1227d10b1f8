/*
 * Derives the user identifier: the MD5, in lowercase hex, of the user info with a fixed suffix.
 */
#include "app/hwid.h"

#include <openssl/evp.h>

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestLength, EVP_md5(), nullptr) != 1 ||
        digestLength != 16) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digestLength);
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High half first: the byte 0x3a becomes "3a".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

// The suffix stays in the caller's string, so copy that first if the bare text is still needed.
std::string deriveHwid(std::string& userInfo) {
    userInfo += kUserInfoSuffix;
    return md5Hex(userInfo);
}
