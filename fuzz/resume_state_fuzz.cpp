// The download engine's resume record file, as a damaged or edited file may hold it: two slots, or the
// one record an older engine wrote.
#include "resume_state.h"
#include "state_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto state = xldl::decodeStateFile(bytes);
    if (!state) {
        return 0;
    }
    // Whatever is taken must name ranges inside the file, in order, and read back the same.
    int64_t previousEnd = -1;
    for (const auto& [begin, end] : state->ranges) {
        if (begin <= previousEnd || begin >= end || end > state->size) {
            std::abort();
        }
        previousEnd = end;
    }
    if (xldl::decodeResumeState(xldl::encodeResumeState(*state)) != state) {
        std::abort();
    }
    const size_t slotBytes = xldl::encodeResumeState(*state).size() + 80;
    const std::string slot = xldl::encodeStateSlot(*state, 1, slotBytes);
    if (slot.empty() || xldl::decodeStateFile(slot + std::string(slotBytes, '\0')) != state) {
        std::abort();
    }
    return 0;
}
