// machine-description: prints what this client tells the store about the machine, the description
// and the user identifier derived from it, one per line, for users and customer service to compare.
#include "state/hwid.h"
#include "state/identity_values.h"
#include "state/user_info.h"

#include <cstdio>

int main() {
    BuildUserInfo();
    const std::string description = g_userInfo;
    const std::string identifier = deriveHwid(g_userInfo);
    if (identifier.empty()) {
        std::fprintf(stderr, "machine-description: MD5 is not available\n");
        return 1;
    }
    std::printf("%s\n%s\n", description.c_str(), identifier.c_str());
    return 0;
}
