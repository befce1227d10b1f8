#include "state/switches.h"

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

SwitchTable g_switches = makeSwitchTable();

SwitchTable makeSwitchTable() {
    return SwitchTable{{"/fix", false}, {"/icon", false}};
}

void recognizeSwitches(SwitchTable& table, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) {
            continue;
        }
        const std::string_view argument = argv[i];
        for (auto& [text, given] : table) {
            if (equalsIgnoringCase(argument, text)) {
                given = true;
                break;
            }
        }
    }
}

bool switchGiven(const SwitchTable& table, std::string_view text) {
    const auto found = table.find(text);
    return found != table.end() && found->second;
}
