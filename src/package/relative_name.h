#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A name from outside (a list in the package, an archive item) that is to become a path below a
// folder of ours, split at "/". Accepted only when it is a plain relative path (platform/plain_name.h),
// so nothing it names can lie outside the folder it is placed in. One trailing "/" is allowed (a folder).
struct RelativeName {
    std::vector<std::string> parts;
    bool folder = false;
};

std::optional<RelativeName> parseRelativeName(std::string_view name);
