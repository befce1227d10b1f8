/*
 * Turns the text of /proc/cpuinfo into a name, an identifier and a feature word. The first block
 * is split once into a key-value map, and each result is then looked up in it on its own, so a
 * missing key leaves only its own result empty. The feature word is rebuilt by matching each flag
 * name against a table whose index is the bit number.
 */
#include "identity/cpuinfo_text.h"

#include <array>
#include <map>
#include <sstream>
#include <string_view>

namespace identity {

namespace {

// Bit positions of leaf 1 EDX; the two reserved bits (10 and 20) have no name.
constexpr std::array<std::string_view, 32> kEdxNames = {
    "fpu",  "vme",  "de",   "pse", "tsc",  "msr", "pae",   "mce", "cx8",     "apic", "",
    "sep",  "mtrr", "pge",  "mca", "cmov", "pat", "pse36", "pn",  "clflush", "",     "dts",
    "acpi", "mmx",  "fxsr", "sse", "sse2", "ss",  "ht",    "tm",  "ia64",    "pbe"};

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// "key<tabs>: value" lines of the first block, up to the first empty line.
std::map<std::string, std::string> firstBlock(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (trimmed(line).empty()) {
            // Empty lines before the first stored entry are skipped. After it, one ends the block,
            // so later processors are never read.
            if (values.empty())
                continue;
            break;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const auto key = trimmed(std::string_view(line).substr(0, colon));
        std::string_view value = std::string_view(line).substr(colon + 1);
        // Only one space goes, the separator itself. Further spaces stay part of the value, so a
        // padded model name keeps its padding.
        if (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        // emplace keeps the first value when a key repeats within the block.
        values.emplace(key, std::string(value));
    }
    return values;
}

}  // namespace

uint32_t featureFlagsFromNames(const std::string& flags) {
    uint32_t edx = 0;
    std::istringstream in(flags);
    std::string name;
    while (in >> name) {
        for (size_t bit = 0; bit < kEdxNames.size(); ++bit) {
            // The index is the bit number: "fpu tsc" sets bits 0 and 4 and gives 0x11.
            if (!kEdxNames[bit].empty() && kEdxNames[bit] == name)
                edx |= 1u << bit;
        }
    }
    return edx;
}

ProcessorText parseCpuinfo(const std::string& text) {
    const auto values = firstBlock(text);
    ProcessorText result;
    if (const auto it = values.find("model name"); it != values.end())
        result.nameString = it->second;
    const auto family = values.find("cpu family");
    const auto model = values.find("model");
    const auto stepping = values.find("stepping");
    if (family != values.end() && model != values.end() && stepping != values.end()) {
        // Values 6, 158 and 10 give "Family 6 Model 158 Stepping 10".
        result.identifier = "Family " + trimmed(family->second) + " Model " + trimmed(model->second) +
                            " Stepping " + trimmed(stepping->second);
    }
    if (const auto it = values.find("flags"); it != values.end()) {
        result.featureFlags = featureFlagsFromNames(it->second);
    }
    return result;
}

}  // namespace identity
