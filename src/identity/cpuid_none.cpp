/*
 * Gives no answer for any leaf, which callers must handle.
 */
#include "identity/cpuid_query.h"

namespace identity {

std::optional<CpuidRegisters> queryCpuid(uint32_t) {
    return std::nullopt;
}

}  // namespace identity
