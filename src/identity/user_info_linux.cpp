/*
 * Describes the live machine, using the default root and direct hardware queries.
 */
#include "identity/machine_description.h"
#include "identity/machine_sources_linux.h"

namespace identity {

std::string buildUserInfo() {
    return buildMachineDescription(LinuxMachineSources());
}

}  // namespace identity
