#pragma once

#include "identity/machine_sources.h"

#include <optional>
#include <string>

namespace identity {

// Fields 9 and 10. Empty texts when no drive qualified.
struct DiskIdentity {
    std::string serial;
    std::string model;
};

// The serial (words 10-19) and model (words 27-46) of an identify block, each word high byte first.
DriveIdentityFields identifyFields(const IdentifyBlock& block);

// The store rule for fixed-width identify fields: trailing white space removed, leading spaces kept; empty
// unless the serial's 1st or 20th character is a letter or a digit.
std::optional<DiskIdentity> qualifyIdentity(const DriveIdentityFields& fields);

// The same for free text: printable characters up to the first NUL (an unprintable one gives nothing),
// white space removed at both ends, and the serial padded to 20 characters for the test.
std::optional<DiskIdentity> qualifyText(const DriveText& text);

// The first drive that qualifies, trying identify data first, then NVMe controllers, then other drives;
// a later kind is only tried when no drive of the earlier kinds answered.
DiskIdentity diskIdentity(const IMachineSources& sources);

}  // namespace identity
