#pragma once

#include <string_view>

namespace xldl {

// A name that stays inside its folder: not empty, not "." or "..", no "/", "\\" or NUL, and no longer
// than a folder keeps.
bool isPlainFileName(std::string_view name);

// Whether `text` begins with `prefix`, given in lower case, in either case ("HTTPS://" for "https://").
bool startsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace xldl
