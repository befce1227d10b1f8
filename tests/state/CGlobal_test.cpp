/*
 * Exercises how CGlobal fills its settings from a JSON file, from first-run defaults and from the
 * drive list. The fixture gives each test a temporary home and a builder that replaces the drive
 * list and the home reply. A typical test writes the settings file, builds an object, calls
 * ReadSettings and compares the fields, sometimes reading the file again to see what was stored.
 * The object must be set up before ReadSettings, because that call uses both the replaced drives
 * and any field values already present.
 */
#include "state/CGlobal.h"

#include "platform/folders.h"
#include "platform/settings_store.h"
#include "state/language_setting.h"
#include "state/switches.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace fs = std::filesystem;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

// The 64-bit type matters: 40 * GiB is 42949672960, which does not fit in 32 bits.
constexpr uint64_t GiB = 1ull << 30;

class CGlobalTest : public ::testing::Test {
protected:
    // The switch table is a global that constructing a CGlobal changes, so it is rebuilt here to
    // keep one test's switches out of the next. The folders c and d stand in for drive roots and
    // must exist before a download folder can be made in them.
    CGlobalTest() {
        g_switches = makeSwitchTable();
        fs::create_directories(home.path() / "c");
        fs::create_directories(home.path() / "d");
    }

    // Returns an object that has read nothing yet, so a test can still preset fields before
    // calling ReadSettings. The lambda holds its own copy of the drives, so it stays valid after
    // this function returns.
    std::unique_ptr<CGlobal> make(std::vector<DriveRoot> drives) {
        auto g = std::make_unique<CGlobal>(std::vector<std::string>{"Tavrinel2"});
        g->listDrives = [drives] { return drives; };
        // Becomes 0xFFFFFFFF in the unsigned close field on a first run, a value easily told apart
        // from the 1 that the tests put in their files.
        g->homeReply.data.options.noclose = -1;
        g->homeReply.data.options.desktop = 1;
        g->homeReply.data.options.autorun = 0;
        return g;
    }

    TempHome home;
};

// Two objects share one home: the first finds no file and writes the defaults, the second must
// find them and not count as a first run.
TEST_F(CGlobalTest, FirstStartWritesDefaultsAndTheNextStartReadsThem) {
    auto first = make({{home.path() / "c", 40 * GiB}, {home.path() / "d", 40 * GiB}});
    EXPECT_EQ(first->settingsFile, home.configHome() / "Tavrinel2" / "settings.json");
    first->ReadSettings();
    EXPECT_EQ(first->firstRun, 1u);
    EXPECT_EQ(first->settings.close, 0xFFFFFFFFu);
    EXPECT_EQ(first->settings.desktop, 1u);
    EXPECT_EQ(first->settings.autoRun, 0u);
    EXPECT_EQ(first->settings.saveDir, (home.path() / "c" / "Tavrinel").string());
    EXPECT_TRUE(fs::is_directory(home.path() / "c" / "Tavrinel"));
    EXPECT_EQ(first->settings.keepDownloads, 1u);
    EXPECT_EQ(first->settings.speedLimit, 0u);
    // Opened separately from the object, so these checks prove that the values reached the file
    // and not just the fields in memory.
    const auto stored = SettingsStore::openForRead(first->settingsFile);
    EXPECT_EQ(stored->readNumber("KeepDownloads"), 1u);
    EXPECT_EQ(stored->readNumber("SpeedLimit"), 0u);
    EXPECT_EQ(first->settings.maxDownloads, 3u);
    EXPECT_EQ(stored->readNumber("MaxDownloads"), 3u);
    // The session's proxy variables, as every program of the session goes by them.
    EXPECT_EQ(first->settings.proxyMode, ProxyMode::System);
    EXPECT_EQ(stored->readNumber("ProxyMode"), 1u);
    EXPECT_EQ(stored->readText("ProxyType"), "http");
    EXPECT_EQ(stored->readText("ProxyHost"), "");
    EXPECT_EQ(stored->readNumber("ProxyPort"), 0u);
    EXPECT_EQ(stored->readText("ProxyUser"), "");
    EXPECT_EQ(first->settings.language, LanguageChoice::FollowSystem);
    EXPECT_EQ(stored->readText("Language"), "system");

    // With no drives on offer, no drive could supply a folder, so a matching saveDir can only have
    // come from the file.
    auto next = make({});
    next->ReadSettings();
    EXPECT_EQ(next->firstRun, 0u);
    EXPECT_EQ(next->settings.close, 0xFFFFFFFFu);
    EXPECT_EQ(next->settings.desktop, 1u);
    EXPECT_EQ(next->settings.autoRun, 0u);
    EXPECT_EQ(next->settings.saveDir, first->settings.saveDir);
}

// Sizes are cut down to whole GiB before they are compared, and a tie keeps the earlier drive.
TEST_F(CGlobalTest, BestDriveIsTheFirstWithTheMostWholeGiB) {
    const fs::path c = home.path() / "c";
    const fs::path d = home.path() / "d";
    struct Case {
        std::vector<DriveRoot> drives;
        bool found;
        fs::path root;
        int32_t gib;
    };
    // In the second case 41 GiB less one byte counts as 40, which ties with c, so c stays. Half a
    // GiB counts as 0 and is no find. The last case, 2^62 bytes, is 2^32 GiB, more than an int32_t
    // holds, so the result stops at INT32_MAX.
    const std::vector<Case> cases = {
        {{{c, 40 * GiB}, {d, 40 * GiB}}, true, c, 40},
        {{{c, 40 * GiB}, {d, 41 * GiB - 1}}, true, c, 40},
        {{{c, 2 * GiB}, {d, 41 * GiB}}, true, d, 41},
        {{{c, GiB / 2}}, false, "", 0},
        {{}, false, "", 0},
        {{{c, 1ull << 62}}, true, c, INT32_MAX},
    };
    for (const auto& k : cases) {
        auto g = make(k.drives);
        EXPECT_EQ(g->FindBestDrive(), k.found);
        EXPECT_EQ(g->bestDriveRoot, k.root);
        EXPECT_EQ(g->bestDriveFreeGb, k.gib);
    }
}

// Half a GiB rounds down to 0, so no drive qualifies and no Tavrinel folder may be left on it
// either.
TEST_F(CGlobalTest, WithoutAGigabyteAnywhereDownloadsGoBesideTheExecutable) {
    auto g = make({{home.path() / "c", GiB / 2}});
    g->ReadSettings();
    EXPECT_EQ(g->settings.saveDir, executableDir().string());
    EXPECT_FALSE(fs::exists(home.path() / "c" / "Tavrinel"));
}

// A key absent from an existing file is not a first run: the field keeps what it held before the
// read.
TEST_F(CGlobalTest, MissingValueLeavesItsField) {
    auto store = SettingsStore::createOrOpen(SettingsStore::defaultPath());
    ASSERT_TRUE(store);
    store->writeNumber("Close", 1);
    store->writeText("SaveDir", "/data/games");
    auto g = make({});
    // Neither the file nor the home reply offers 5, so finding it afterwards shows that the field
    // was left alone.
    g->settings.desktop = 5;
    g->ReadSettings();
    EXPECT_EQ(g->firstRun, 0u);
    EXPECT_EQ(g->settings.close, 1u);
    EXPECT_EQ(g->settings.desktop, 5u);
    EXPECT_EQ(g->settings.saveDir, "/data/games");
    // Settings written before downloads were kept across a restart keep them, without a limit.
    EXPECT_EQ(g->settings.keepDownloads, 1u);
    EXPECT_EQ(g->settings.speedLimit, 0u);

    // A stored 0 must replace the earlier 1, which separates a value of zero from a missing key.
    // The same object reads again, so a repeated read picks up changes in the file.
    store->writeNumber("KeepDownloads", 0);
    store->writeNumber("SpeedLimit", 512);
    g->ReadSettings();
    EXPECT_EQ(g->settings.keepDownloads, 0u);
    EXPECT_EQ(g->settings.speedLimit, 512u);
}

// The doubled comma makes the whole file invalid JSON. Close is then taken from the first-run
// reply and not rescued as 1.
TEST_F(CGlobalTest, DamagedSettingsCountAsAFirstRun) {
    writeFile(SettingsStore::defaultPath(), "{\"Close\": 1,,}");
    auto g = make({{home.path() / "c", 40 * GiB}});
    g->ReadSettings();
    EXPECT_EQ(g->firstRun, 1u);
    EXPECT_EQ(g->settings.close, 0xFFFFFFFFu);
    // Desktop was not in the damaged text, so reading 1 here shows that a valid file with the
    // defaults has taken its place.
    EXPECT_EQ(SettingsStore::openForRead(SettingsStore::defaultPath())->readNumber("Desktop"), 1u);
}

// Valid JSON with unsuitable values is handled key by key: the text, the negative number and the
// fraction are skipped while Close and SaveDir are taken.
TEST_F(CGlobalTest, AValueOfAnotherTypeIsIgnoredAndTheOthersKept) {
    writeFile(SettingsStore::defaultPath(), R"({"Close": 1, "Desktop": "yes", "AutoRun": -1, "SaveDir": ")" +
                                                (home.path() / "d").string() + R"(", "SpeedLimit": 1.5})");
    auto g = make({{home.path() / "c", 40 * GiB}});
    g->settings.autoRun = 3;
    g->ReadSettings();
    EXPECT_EQ(g->firstRun, 0u);
    EXPECT_EQ(g->settings.close, 1u);
    // The home reply says 1, so 0 shows that first-run defaults do not fill in for a bad value in
    // an existing file.
    EXPECT_EQ(g->settings.desktop, 0u);
    EXPECT_EQ(g->settings.autoRun, 3u);
    // The only drive listed is c, so a folder on d must come from the file.
    EXPECT_EQ(g->settings.saveDir, (home.path() / "d").string());
    EXPECT_EQ(g->settings.speedLimit, 0u);
    // A value of the wrong type does not make the file count as damaged, so no copy with this
    // suffix may appear.
    EXPECT_FALSE(fs::exists(SettingsStore::defaultPath().string() + ".damaged"));
}

TEST_F(CGlobalTest, MaxDownloadsOutsideItsRangeOrOfAnotherTypeIsIgnoredAlone) {
    // The accepted range is 1 to 16, both ends included. Values outside it fall back to the
    // default 3 and are not clamped: 17 gives 3, not 16. A number in quotes is not converted.
    const struct {
        const char* stored;  // the value as written in the file
        uint32_t read;
    } cases[] = {
        {"1", 1},          {"16", 16}, {"5", 5},   {"0", 3},     {"17", 3},
        {"4294967295", 3}, {"-2", 3},  {"2.5", 3}, {"\"4\"", 3},
    };
    for (const auto& c : cases) {
        writeFile(SettingsStore::defaultPath(),
                  std::string(R"({"Close": 1, "SpeedLimit": 64, "MaxDownloads": )") + c.stored + "}");
        auto g = make({{home.path() / "c", 40 * GiB}});
        g->ReadSettings();
        EXPECT_EQ(g->settings.maxDownloads, c.read) << c.stored;
        // The neighbouring keys must survive each bad value, so rejecting one cannot discard the
        // file.
        EXPECT_EQ(g->settings.close, 1u) << c.stored;
        EXPECT_EQ(g->settings.speedLimit, 64u) << c.stored;
    }
}

// Of the four entries, the second is dropped because limit mode needs a kbps value, and the last
// because it is not an object. The pause entry needs no kbps and gets 0.
TEST_F(CGlobalTest, TheSpeedScheduleIsReadEntryByEntryAndABadEntryGoesAlone) {
    writeFile(SettingsStore::defaultPath(), R"({"Close": 1, "SpeedLimit": 64, "SpeedSchedule": [
        {"days": "12345", "start": "08:00", "end": "18:00", "mode": "limit", "kbps": 200},
        {"days": "12345", "start": "08:00", "end": "18:00", "mode": "limit"},
        {"days": "67", "start": "01:00", "end": "07:00", "mode": "pause"},
        "every night"]})");
    auto g = make({{home.path() / "c", 40 * GiB}});
    g->ReadSettings();
    // Day 1 is the lowest bit, so "12345" gives 0b0011111 and "67" sets bits 5 and 6. Times are
    // minutes after midnight: 08:00 is 480 and 18:00 is 1080. Surviving entries keep their order
    // in the file.
    const SpeedSchedule expected = {{0b0011111, 8 * 60, 18 * 60, ScheduleMode::Limit, 200},
                                    {0b1100000, 60, 7 * 60, ScheduleMode::Pause, 0}};
    EXPECT_EQ(g->settings.speedSchedule, expected);
    EXPECT_EQ(g->settings.speedLimit, 64u);

    // Settings from before the schedule, or with something else in its place, have none.
    for (const char* stored : {R"({"Close": 1})", R"({"Close": 1, "SpeedSchedule": "08:00-18:00"})"}) {
        writeFile(SettingsStore::defaultPath(), stored);
        auto other = make({{home.path() / "c", 40 * GiB}});
        other->ReadSettings();
        EXPECT_EQ(other->settings.speedSchedule, SpeedSchedule{}) << stored;
        EXPECT_EQ(other->settings.close, 1u) << stored;
    }
}

// Each proxy key is read on its own: a value the client cannot use, or of the other type, is dropped
// and its default stands, while the other keys keep what the file says.
TEST_F(CGlobalTest, AProxyValueThatCannotBeUsedIsDroppedAlone) {
    // Values are raw JSON, so text carries its own quotes. Each differs from what a first run
    // stores, which lets the checks tell a kept value from a default.
    const std::map<std::string, std::string> good = {{"ProxyMode", "2"},
                                                     {"ProxyType", "\"socks5\""},
                                                     {"ProxyHost", "\"proxy.lan\""},
                                                     {"ProxyPort", "1080"},
                                                     {"ProxyUser", "\"玩家\""}};
    // Ports 0 and 65536 lie just outside 1 to 65535. Type names must match in case, and a host may
    // hold no space, scheme or port. The doubled backslashes leave JSON escapes in the file, which
    // decode to a line break and a NUL inside the user name.
    const struct {
        const char* key;
        const char* stored;  // the value as written in the file
    } cases[] = {
        {"ProxyMode", "3"},
        {"ProxyMode", "4294967295"},
        {"ProxyMode", "-1"},
        {"ProxyMode", "\"2\""},
        {"ProxyType", "\"SOCKS5\""},
        {"ProxyType", "\"https\""},
        {"ProxyType", "\"\""},
        {"ProxyType", "2"},
        {"ProxyHost", "\"proxy host\""},
        {"ProxyHost", "\"http://proxy.lan\""},
        {"ProxyHost", "\"proxy.lan:3128\""},
        {"ProxyHost", "1"},
        {"ProxyPort", "0"},
        {"ProxyPort", "65536"},
        {"ProxyPort", "\"1080\""},
        {"ProxyUser", "\"a\\nb\""},
        {"ProxyUser", "\"a\\u0000b\""},
        {"ProxyUser", "7"},
    };
    const AppSettings defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        std::string text = R"({"Close": 1)";
        // Swaps in the bad value for one key and writes the good ones for the other four, so each
        // file has a single fault to reject.
        for (const auto& [key, value] : good) {
            text += ", \"" + key + "\": " + (key == c.key ? c.stored : value);
        }
        writeFile(SettingsStore::defaultPath(), text + "}");
        auto g = make({{home.path() / "c", 40 * GiB}});
        g->ReadSettings();
        // Held as a std::string so that the comparisons below match text and not pointers.
        const std::string key = c.key;
        EXPECT_EQ(g->settings.proxyMode, key == "ProxyMode" ? defaults.proxyMode : ProxyMode::Manual);
        EXPECT_EQ(g->settings.proxyType, key == "ProxyType" ? defaults.proxyType : ProxyType::Socks5);
        EXPECT_EQ(g->settings.proxyHost, key == "ProxyHost" ? defaults.proxyHost : "proxy.lan");
        EXPECT_EQ(g->settings.proxyPort, key == "ProxyPort" ? defaults.proxyPort : 1080u);
        EXPECT_EQ(g->settings.proxyUser, key == "ProxyUser" ? defaults.proxyUser : "玩家");
        EXPECT_EQ(g->settings.close, 1u);
    }
}

// Before anything else, start-up reads the proxy's keys alone: with no settings yet, nothing is written.
// The language is one of three words; anything else, another type included, follows the system, and the
// other settings are read all the same.
TEST_F(CGlobalTest, ALanguageNotKnownFollowsTheSystemAndTheOthersAreKept) {
    // The words are matched exactly, case included, so "EN" follows the system although "en"
    // selects English.
    const struct {
        const char* stored;  // the value as written in the file
        LanguageChoice read;
    } cases[] = {
        {R"("system")", LanguageChoice::FollowSystem}, {R"("zh")", LanguageChoice::Chinese},
        {R"("en")", LanguageChoice::English},          {R"("EN")", LanguageChoice::FollowSystem},
        {R"("fr")", LanguageChoice::FollowSystem},     {R"("")", LanguageChoice::FollowSystem},
        {"1", LanguageChoice::FollowSystem},           {"null", LanguageChoice::FollowSystem},
    };
    for (const auto& c : cases) {
        writeFile(SettingsStore::defaultPath(),
                  std::string(R"({"Close": 1, "SpeedLimit": 64, "Language": )") + c.stored + "}");
        auto g = make({{home.path() / "c", 40 * GiB}});
        g->ReadSettings();
        EXPECT_EQ(g->settings.language, c.read) << c.stored;
        // The separate reader takes only a path, and must agree with ReadSettings for every stored
        // value.
        EXPECT_EQ(ReadLanguageSetting(g->settingsFile), c.read) << c.stored;
        EXPECT_EQ(g->settings.speedLimit, 64u) << c.stored;
    }
    // Read before the first window, when there may be no settings yet.
    fs::remove(SettingsStore::defaultPath());
    EXPECT_EQ(ReadLanguageSetting(SettingsStore::defaultPath()), LanguageChoice::FollowSystem);
}

// ReadSettings creates a missing file, but this narrower read must not, or the later full read
// would no longer see a first run.
TEST_F(CGlobalTest, TheProxyKeysAreReadAloneBeforeTheFirstRunWritesAnything) {
    auto g = make({{home.path() / "c", 40 * GiB}});
    g->ReadProxySettings();
    EXPECT_EQ(g->settings.proxyMode, ProxyMode::System);
    EXPECT_FALSE(fs::exists(g->settingsFile));

    // The brackets let an IPv6 address keep its colons, whereas a host name followed by a colon
    // and port is refused. Close is present to show that this call passes over it.
    writeFile(g->settingsFile, R"({"ProxyMode": 0, "ProxyHost": "[::1]", "ProxyPort": 8080, "Close": 1})");
    g->ReadProxySettings();
    EXPECT_EQ(g->settings.proxyMode, ProxyMode::None);
    EXPECT_EQ(g->settings.proxyHost, "[::1]");
    EXPECT_EQ(g->settings.proxyPort, 8080u);
    EXPECT_EQ(g->settings.close, AppSettings{}.close) << "only the proxy's keys";
}

// The file is otherwise good, so firstRun stays 0 and only the folder is chosen afresh, from the
// drive with the most space.
TEST_F(CGlobalTest, ADownloadFolderThatCannotBeUsedGivesWayToTheFirstRunChoice) {
    const fs::path blocker = home.path() / "blocker";
    // A regular file at this path means that no folder can be made there or beneath it.
    writeFile(blocker, "a file, not a folder");
    struct Case {
        const char* what;
        std::string saveDirJson;  // the value of "SaveDir" as written in the file, empty for none
    };
    const Case cases[] = {
        {"missing", ""},
        {"a number", "5"},
        {"a list", R"(["/games"])"},
        {"empty", R"("")"},
        {"relative", R"("games/here")"},
        {"a file", "\"" + blocker.string() + "\""},
        {"below a file", "\"" + (blocker / "games").string() + "\""},
        {"with a NUL", R"("/tmp/a\u0000b")"},
    };
    for (const Case& c : cases) {
        std::string text = R"({"Close": 1)";
        if (!c.saveDirJson.empty()) {
            text += R"(, "SaveDir": )" + c.saveDirJson;
        }
        writeFile(SettingsStore::defaultPath(), text + "}");
        // The larger drive comes second, so the expected folder on d shows that free space decided
        // and not list order. All cases share one home, so the folder made in the first is already
        // there for the rest.
        auto g = make({{home.path() / "c", 2 * GiB}, {home.path() / "d", 40 * GiB}});
        g->ReadSettings();
        EXPECT_EQ(g->firstRun, 0u) << c.what;
        EXPECT_EQ(g->settings.close, 1u) << c.what;
        EXPECT_EQ(g->settings.saveDir, (home.path() / "d" / "Tavrinel").string()) << c.what;
        EXPECT_TRUE(fs::is_directory(home.path() / "d" / "Tavrinel")) << c.what;
        // The stored value is the user's: it is not overwritten by reading.
        EXPECT_EQ(testing_support::readFile(SettingsStore::defaultPath()), text + "}") << c.what;
    }
}

TEST_F(CGlobalTest, ADownloadFolderThatIsGoneIsMadeAgain) {
    // Two levels are missing, games and new, so the parent has to be made as well.
    const fs::path gone = home.path() / "games" / "new";
    auto store = SettingsStore::createOrOpen(SettingsStore::defaultPath());
    ASSERT_TRUE(store);
    store->writeText("SaveDir", gone.string());
    auto g = make({{home.path() / "c", 40 * GiB}});
    g->ReadSettings();
    EXPECT_EQ(g->settings.saveDir, gone.string());
    EXPECT_TRUE(fs::is_directory(gone));
}

// Without a place to store settings, the run still counts as a first one and a download folder is
// still chosen and reported.
TEST_F(CGlobalTest, SettingsThatCannotBeWrittenAreSaidOnceAndDownloadsStillHaveAFolder) {
    // The folder has to go first, since a file cannot be written over a directory. With a file in
    // its place, no settings folder can be created below it.
    fs::remove_all(home.configHome());
    writeFile(home.configHome(), "a file where the config folder should be");
    auto g = make({{home.path() / "c", 40 * GiB}});
    std::vector<std::string> told;
    g->tellUser = [&told](const std::string& text) { told.push_back(text); };
    g->ReadSettings();
    EXPECT_EQ(g->firstRun, 1u);
    // Stays 0 even though the home reply holds -1: here the reply's options do not reach the
    // fields.
    EXPECT_EQ(g->settings.close, 0u);
    const std::string folder = (home.path() / "c" / "Tavrinel").string();
    EXPECT_EQ(g->settings.saveDir, folder);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::string(kSettingsUnwritableText) + (home.configHome() / "Tavrinel2").string() +
                           kSettingsDownloadFolderText + folder);

    // The settings dialog reads them again each time it opens.
    g->ReadSettings();
    // The count is still 1 after a second failed read, so the object remembers that it has already
    // told the user.
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(g->settings.saveDir, folder);
    // A return of 0 reports that the defaults could not be written.
    EXPECT_EQ(g->WriteDefaultSettings(), 0);
}

// The object is built directly because the arguments matter here. "/FIX" is found as "/fix", so
// switches ignore case, while argv keeps the original spelling and argc includes the program name.
TEST_F(CGlobalTest, CommandLineSetsTheSwitches) {
    CGlobal g({"Tavrinel2", "/FIX", "--other"});
    EXPECT_EQ(g.argc, 3);
    EXPECT_EQ(g.argv[1], "/FIX");
    EXPECT_TRUE(switchGiven(g_switches, "/fix"));
    EXPECT_FALSE(switchGiven(g_switches, "/icon"));
    EXPECT_EQ(g.payMethod, 1);
    EXPECT_FLOAT_EQ(g.price, 99.0f);
}

TEST_F(CGlobalTest, OwnCommandLineComesFromTheProcess) {
    // Without arguments the constructor takes the command line of the running process, so this
    // test depends on the test executable's file name.
    CGlobal g;
    ASSERT_GE(g.argc, 1);
    EXPECT_EQ(fs::path(g.argv[0]).filename(), "state_unit_tests");
}

}  // namespace
