#pragma once

#include "xldl/xldl.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xldl {

// The text of a NUL-terminated UTF-16 field as UTF-8; nullopt when the field holds no terminator or
// an unpaired surrogate, so that a damaged record never turns into some other name or address.
std::optional<std::string> fieldToUtf8(const XlChar* field, size_t capacity);

// Writes UTF-8 text into a UTF-16 field, cut to fit with the terminator kept and never splitting a
// surrogate pair. Returns false when it had to cut (or the text was not UTF-8).
bool utf8ToField(std::string_view text, XlChar* field, size_t capacity);

// A name that stays inside its folder: not empty, not "." or "..", no "/", "\\" or NUL.
bool isPlainFileName(std::string_view name);

}  // namespace xldl
