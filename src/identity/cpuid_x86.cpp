/*
 * Executes CPUID through the compiler's macro, so the result is always present.
 */
#include "identity/cpuid_query.h"

#include <cpuid.h>

namespace identity {

std::optional<CpuidRegisters> queryCpuid(uint32_t leaf) {
    CpuidRegisters r;
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

}  // namespace identity
