// Prints this machine's description and the user identifier derived from it, one per line.
#include "identity/machine_description.h"

#include <openssl/evp.h>

#include <cstdio>
#include <string>

namespace {

// Lower-case hex MD5 of the description with the version suffix, as the client sends it.
std::string identifierOf(const std::string& description) {
    const std::string text = description + "_VER_2.0";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace

int main() {
    const std::string description = identity::buildUserInfo();
    const std::string identifier = identifierOf(description);
    if (identifier.empty()) {
        std::fprintf(stderr, "machine-description: MD5 is not available\n");
        return 1;
    }
    std::printf("%s\n%s\n", description.c_str(), identifier.c_str());
    return 0;
}
