/*
 * Two stateless checks, one on file names and one on prefixes.
 */
#include "text.h"

#include "xldl/xl_names.h"

#include <algorithm>
#include <cctype>

namespace xldl {

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes) {
        return false;
    }
    // The length 3 keeps the NUL in the set, which a plain C string would end before.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size test comes first because std::equal reads `prefix.size()` characters of `text`.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace xldl
