#pragma once

#include "identity/machine_sources.h"

#include <optional>
#include <string>
#include <vector>

namespace identity {

// Higher is better: 0 for an ordinary adapter, below it for virtual, dial-up, tunnel and empty addresses.
int adapterScore(const MacAddress& address);

// The walk over both lists: the first list until an ordinary adapter is found, the second only when none
// was. Empty when every address scored as empty.
std::optional<MacAddress> chooseAdapter(const std::vector<MacAddress>& first,
                                        const std::vector<MacAddress>& second);

std::string formatAddress(const MacAddress& address);

// Field 12, or an empty text when it is left out.
std::string adapterField(const IMachineSources& sources);

}  // namespace identity
