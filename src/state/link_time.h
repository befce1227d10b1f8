#pragma once

#include <ctime>

// The moment the program was linked, in UTC seconds (SOURCE_DATE_EPOCH when the build sets it).
// Defined by a source file that the build generates.
std::time_t embeddedLinkTime();
