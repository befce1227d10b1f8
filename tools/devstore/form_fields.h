#pragma once

#include "service/transport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devstore {

// Decodes an application/x-www-form-urlencoded text ("+" is a space). Nothing when a "%" escape is
// broken.
std::optional<FormFields> parseForm(std::string_view text);

// The first value of `key`; nothing when the key is absent.
std::optional<std::string> formValue(const FormFields& fields, std::string_view key);

// A whole decimal 32-bit integer: optional "-", digits, nothing else.
std::optional<int32_t> parseInt(std::string_view text);

}  // namespace devstore
