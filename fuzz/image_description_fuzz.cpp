// Image descriptions as layouts and the store give them: "file='…' source='…' dest='…' corner='…'
// fade='…'" or a bare name.
#include "ui/toolkit/image_description.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<ImageDescription> description = ParseImageDescription(text);
    if (!description) {
        return 0;
    }
    IsRemoteImage(description->file);
    // A part of the picture and its place are never empty or inverted, and the fade stays an opacity.
    if ((description->source && description->source->isEmpty()) ||
        (description->dest && description->dest->isEmpty()) || description->fade < 0 ||
        description->fade > 255) {
        std::abort();
    }
    return 0;
}
