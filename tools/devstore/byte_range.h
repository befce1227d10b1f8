#pragma once

#include <cstdint>
#include <string_view>

namespace devstore {

// What a Range header asks of a file of `size` bytes.
struct ByteRange {
    enum class Kind {
        Whole,          // no header, or one we answer with the whole file (several ranges, other units)
        Part,           // first..last, both inside the file
        Unsatisfiable,  // 416 with "Content-Range: bytes */size"
    };
    Kind kind = Kind::Whole;
    uint64_t first = 0;
    uint64_t last = 0;  // inclusive

    uint64_t length() const { return last - first + 1; }
};

// "bytes=a-b", "bytes=a-" and "bytes=-n" with a single range. A last position past the end is cut to
// the end. Headers with several ranges or bad syntax are ignored, which the HTTP rules allow.
ByteRange parseByteRange(std::string_view header, uint64_t size);

}  // namespace devstore
