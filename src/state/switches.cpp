/*
 * Keeps a fixed table of command-line switches: recognition only turns on the flags of entries
 * already in the table, and a lookup never adds one.
 */
#include "state/switches.h"

#include "platform/ascii_case.h"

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
    // The stored text has to match exactly here: "/FIX" on the command line sets "/fix", but
    // asking for "/FIX" gives false.
    const auto found = table.find(text);
    return found != table.end() && found->second;
}
