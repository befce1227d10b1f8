#pragma once

#include "identity/machine_sources.h"
#include "identity/public_files_linux.h"

#include <optional>
#include <string>
#include <vector>

namespace identity {

// "xx:xx:xx:xx:xx:xx" as six bytes.
std::optional<MacAddress> parseAddress(const std::string& text);

// Ethernet interfaces under sys/class/net that sit on a device and carry their permanent address, in
// interface index order. Virtual interfaces (no device) and random or chosen addresses are left out.
std::vector<MacAddress> readNetClassAddresses(const PublicFiles& files);

// Ethernet addresses that the kernel lists for packet sockets, in interface index order; only globally
// unique ones, since locally administered addresses are the kind that change between starts.
std::vector<MacAddress> queryPacketAddresses();

}  // namespace identity
