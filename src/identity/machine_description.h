#pragma once

#include "identity/machine_sources.h"

#include <string>

namespace identity {

// The one-line description of this machine: twelve fields separated by single spaces, the last one
// (the adapter address) left out with nothing after the space when no adapter was found. Never empty.
std::string buildMachineDescription(const IMachineSources& sources);

// The description built from this machine's own sources.
std::string buildUserInfo();

}  // namespace identity
