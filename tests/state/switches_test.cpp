/*
 * Feeds argument lists to recognizeSwitches and reads the result back through switchGiven. Most
 * tests build their own table, so no flag leaks between them; the last one reads the process-wide
 * g_switches and needs it still untouched by anything run earlier in the process.
 */
#include "state/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SwitchesTest, RecognisesWholeArgumentsIgnoringCase) {
    struct Case {
        std::vector<const char*> args;  // program name first
        bool fix;
        bool icon;
    };
    const Case cases[] = {
        {{"Tavrinel2"}, false, false},
        {{"Tavrinel2", "/Fix", "/ICON"}, true, true},
        {{"Tavrinel2", "/fix"}, true, false},
        {{"Tavrinel2", "/fixx", "fix", "-fix", "/fi", "/fix ", "/fix=1"}, false, false},
        {{"Tavrinel2", "--verbose", "/icon", "/other"}, false, true},
        {{"Tavrinel2", "/fix", "/FIX"}, true, false},
        // The program name is not an argument, even when it looks like a switch.
        {{"/fix"}, false, false},
    };
    for (const Case& c : cases) {
        SwitchTable table = makeSwitchTable();
        recognizeSwitches(table, static_cast<int>(c.args.size()), c.args.data());
        // Only the first real argument labels a failure. A row with the program name alone has no
        // args[1], hence the size check.
        const std::string shown = c.args.size() > 1 ? c.args[1] : "(none)";
        EXPECT_EQ(switchGiven(table, "/fix"), c.fix) << shown;
        EXPECT_EQ(switchGiven(table, "/icon"), c.icon) << shown;
        // Unrecognised arguments such as "/other" must not add entries, and neither may the two
        // lookups above.
        EXPECT_EQ(table.size(), 2u) << shown;
    }
}

// Case is ignored when arguments are matched, not when the table is read: "/FIX" sets the entry
// stored as "/fix".
TEST(SwitchesTest, LooksUpByTheExactStoredText) {
    SwitchTable table = makeSwitchTable();
    const char* args[] = {"Tavrinel2", "/FIX"};
    recognizeSwitches(table, 2, args);

    EXPECT_TRUE(switchGiven(table, "/fix"));
    EXPECT_FALSE(switchGiven(table, "/FIX"));
    EXPECT_FALSE(switchGiven(table, "/unknown"));
}

TEST(SwitchesTest, FlagsAreNeverCleared) {
    SwitchTable table = makeSwitchTable();
    const char* first[] = {"Tavrinel2", "/icon"};
    const char* second[] = {"Tavrinel2"};
    recognizeSwitches(table, 2, first);
    recognizeSwitches(table, 1, second);
    EXPECT_TRUE(switchGiven(table, "/icon"));
}

TEST(SwitchesTest, TheProcessTableStartsWithBothSwitchesOff) {
    EXPECT_EQ(g_switches, makeSwitchTable());
    EXPECT_FALSE(switchGiven(g_switches, "/fix"));
    EXPECT_FALSE(switchGiven(g_switches, "/icon"));
}

}  // namespace
