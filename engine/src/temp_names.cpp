/*
 * Turns a download's file name into the stem and part name of its temporary files, and a temporary
 * name back into its part's name, by string work alone.
 */
#include "xldl/xl_names.h"

#include <openssl/evp.h>

namespace xldl {

namespace {

// Half of a SHA-256: no one finds two names with the same stem, a store that tries included.
constexpr size_t kHashBytes = 16;

std::string hexHashOf(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length < kHashBytes) {
        return {};
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < kHashBytes; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace

std::string temporaryStem(const std::string& fileName) {
    if (fileName.size() + kStateTempSuffix.size() <= kMaxFileNameBytes) {
        return fileName;
    }
    const std::string hash = hexHashOf(fileName);
    if (hash.empty()) {
        return {};
    }
    const std::string tail = "~" + hash + std::string(kPartSuffix);
    // The tail takes 38 bytes ("~", 32 hex digits, ".part"), and `keep` is what then remains
    // beside the longest suffix.
    size_t keep = kMaxFileNameBytes - kStateTempSuffix.size() - tail.size();
    // Cut between two characters, not inside one.
    while (keep > 0 && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80) {
        // `fileName[keep]` is the first byte left out: while it is a UTF-8 continuation byte, the
        // cut moves back, until the whole character is dropped.
        --keep;
    }
    return fileName.substr(0, keep) + tail;
}

std::string partFileName(const std::string& fileName) {
    const std::string stem = temporaryStem(fileName);
    // A failed hash stays an empty name; with the suffix added, such downloads would all share one
    // part.
    return stem.empty() ? std::string() : stem + std::string(kPartSuffix);
}

std::string partOwning(std::string_view temporaryName) {
    const std::string_view suffix = temporarySuffixOf(temporaryName);
    return std::string(temporaryName.substr(0, temporaryName.size() - suffix.size())) +
           std::string(kPartSuffix);
}

}  // namespace xldl
