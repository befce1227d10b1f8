// The download engine's resume record, as a damaged or edited file may hold it.
#include "resume_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto state = xldl::decodeResumeState(text);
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
    return 0;
}
