#pragma once

#include "platform/os_version.h"

#include <string>

// The customer-service line naming the system and the processor architecture, each piece ending
// with "; ", e.g. "Linux (6.1.0-28-amd64) Debian GNU/Linux 12 (bookworm); x64; ". Never empty.
std::string BuildSystemDescription();
std::string BuildSystemDescription(const OsVersion& version);
