#pragma once

#include "xldl/xldl.h"

#include <cstddef>
#include <string>

namespace testing_support {

// The UTF-16 units of a record's text field up to its terminator or its end, read unit by unit rather than
// through the codec the tests check.
inline std::u16string fieldUnits(const XlChar* field, std::size_t capacity) {
    std::u16string text;
    for (std::size_t i = 0; i < capacity && field[i] != 0; ++i) {
        text += static_cast<char16_t>(field[i]);
    }
    return text;
}

}  // namespace testing_support
