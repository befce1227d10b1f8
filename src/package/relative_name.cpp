/*
 * Splits a name into path parts, rejecting unsuitable ones before any splitting.
 */
#include "package/relative_name.h"

#include "platform/plain_name.h"

std::optional<RelativeName> parseRelativeName(std::string_view name) {
    RelativeName result;
    if (!name.empty() && name.back() == '/') {
        result.folder = true;
        name.remove_suffix(1);
    }
    if (!isPlainRelativePath(name)) {
        return std::nullopt;
    }
    // Runs at least once, so `parts` is never empty: "a/b/" gives "a", "b" and `folder` set.
    while (true) {
        const std::size_t slash = name.find('/');
        result.parts.emplace_back(name.substr(0, slash));
        if (slash == std::string_view::npos) {
            return result;
        }
        name.remove_prefix(slash + 1);
    }
}
