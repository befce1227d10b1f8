#pragma once

#include <cstddef>

// The size of the largest single `operator new` since the last reset, counted by a replacement of the
// global operator in this test program. Shows that a damaged size is refused before a buffer of that
// size exists.
std::size_t largestAllocation();
void resetLargestAllocation();
