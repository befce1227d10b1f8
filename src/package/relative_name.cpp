#include "package/relative_name.h"

std::optional<RelativeName> parseRelativeName(std::string_view name) {
    RelativeName result;
    if (!name.empty() && name.back() == '/') {
        result.folder = true;
        name.remove_suffix(1);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string_view part =
            name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != part.npos ||
            part.find('\0') != part.npos) {
            return std::nullopt;
        }
        result.parts.emplace_back(part);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}
