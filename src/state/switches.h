#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

// Switch text to "given on the command line". Ordered by plain comparison of the texts.
using SwitchTable = std::map<std::string, bool, std::less<>>;

// "/fix" (this is the installed copy) and "/icon" (recorded, never acted on), both false.
SwitchTable makeSwitchTable();

// The process's switches; filled once from main's arguments.
extern SwitchTable g_switches;

// Sets the flag of every switch among argv[1] .. argv[argc - 1] (UTF-8). An argument matches a switch
// when it has the same length and equals it ignoring ASCII case; anything else is ignored. Flags are
// never cleared.
void recognizeSwitches(SwitchTable& table, int argc, const char* const* argv);

// The flag of the switch stored under exactly `text`; false for a text that is not stored.
bool switchGiven(const SwitchTable& table, std::string_view text);
