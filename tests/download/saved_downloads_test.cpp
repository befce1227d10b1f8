#include "download/saved_downloads.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

std::vector<std::string> namesOf(const std::vector<SavedDownload>& downloads) {
    std::vector<std::string> names;
    for (const SavedDownload& download : downloads) {
        names.push_back(download.fileName);
    }
    return names;
}

// A list file beside the settings, and the one folder the user chose for downloads.
class SavedDownloadsTest : public ::testing::Test {
protected:
    SavedDownloadsTest() { fs::create_directories(games); }

    fs::path file() const { return SavedDownloadsFile(dir.path() / "Tavrinel2" / "settings.json"); }
    std::vector<SavedDownload> read() const { return ReadSavedDownloads(file(), {games.string()}); }
    // An entry with every field, in the chosen folder; `fields` go in front, where they are read in place
    // of the fields they name (of a key given twice, the first counts).
    std::string entry(const std::string& name, const std::string& fields = "") const {
        std::string text = R"({"gameId":11,"versionId":101,"displayName":"本体","fileName":")" + name +
                           R"(","downloadUrl":"https://files.test/)" + name + R"(","saveDir":")" +
                           games.string() + R"(","startedAt":"2026-01-02 03:04:05","waiting":true,)" +
                           R"("order":"N1","sha256":""})";
        return fields.empty() ? text : "{" + fields + "," + text.substr(1);
    }

    TempDir dir;
    fs::path games = dir.path() / "Games";
};

TEST_F(SavedDownloadsTest, ListComesBackWholeAndStaysAndAnEmptyListLeavesNoFile) {
    EXPECT_EQ(file(), dir.path() / "Tavrinel2" / "downloads.json");
    const std::vector<SavedDownload> saved = {
        {11, 101, "本体", "星海远征.zip", "https://files.test/a?x=1&y=\"2\"", "/home/p/游戏",
         "2026-01-02 03:04:05", false, "N1", std::string(64, 'a')},
        {12, 0, "", "b.7z", "https://files.test/b", "/mnt/data", "", true, "", ""},
    };
    ASSERT_TRUE(SaveDownloads(file(), saved));
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string text = readFile(file());
    EXPECT_EQ(ReadSavedDownloads(file(), {"/home/p/游戏", "/mnt/data"}), saved);
    EXPECT_EQ(readFile(file()), text) << "reading leaves the list as it was";
    EXPECT_FALSE(fs::exists(LeftOutDownloadsFile(file()))) << "nothing was left out";

    ASSERT_TRUE(SaveDownloads(file(), {}));
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(read().empty());
}

// What is no list of downloads at all is read as none, and moved aside whole: nothing in it is lost.
TEST_F(SavedDownloadsTest, FileThatIsNotAListOfDownloadsReadsAsNoneAndIsMovedAside) {
    const std::string cases[] = {
        "",
        "downloads: a.zip",
        "{\"downloads\":[" + entry("a.zip"),
        "[" + entry("a.zip") + "]",
        R"({"downloads":{}})",
        R"({"list":[]})",
        "{\"downloads\":[" + entry("a.zip") + "]}\n{}",
        "{\"downloads\":[" + entry("a.zip") + std::string(1, '\0') + "]}",
        std::string(100000, '[') + std::string(100000, ']'),
        // Bigger than any list a person keeps.
        "{\"downloads\":[" + entry("a.zip") + ",{\"displayName\":\"" + std::string(5 << 20, 'x') + "\"}]}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        writeFile(file(), text);
        EXPECT_TRUE(read().empty());
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(readFile(LeftOutDownloadsFile(file())), text);
    }
    fs::remove(LeftOutDownloadsFile(file()));
    fs::create_directories(file());
    EXPECT_TRUE(read().empty());
    EXPECT_TRUE(fs::is_directory(LeftOutDownloadsFile(file()))) << "a folder in its place is moved aside too";
    EXPECT_FALSE(fs::exists(file()));
}

// One bad entry goes alone: the entries around it come back, the list file stays as it was, and a copy
// of it beside keeps what was left out.
TEST_F(SavedDownloadsTest, AnEntryThatIsNotSoundIsLeftOutAloneAndTheOthersStay) {
    const std::string outside = (dir.path() / "Elsewhere").string();
    fs::create_directories(outside);
    const std::string cases[] = {
        entry("bad.zip", R"("gameId":"abc")"),
        entry("bad.zip", R"("gameId":1e30)"),
        entry("bad.zip", R"("gameId":4294967296)"),
        entry("bad.zip", R"("gameId":1.5)"),
        entry("bad.zip", R"("gameId":-3)"),
        entry("bad.zip", R"("versionId":-1)"),
        entry("bad.zip", R"("versionId":[101])"),
        R"({"fileName":123,"downloadUrl":"https://files.test/x","saveDir":")" + games.string() + R"("})",
        entry("bad.zip", R"("downloadUrl":5)"),
        entry("bad.zip", R"("saveDir":true)"),
        entry("bad.zip", R"("order":7)"),
        entry("bad.zip", R"("sha256":{})"),
        // What it cannot do without.
        R"({"downloadUrl":"https://files.test/x","saveDir":")" + games.string() + R"("})",
        R"({"fileName":"bad.zip","downloadUrl":"https://files.test/x"})",
        R"({"fileName":"bad.zip","saveDir":")" + games.string() + R"("})",
        entry("bad.zip", R"("downloadUrl":"")"),
        entry("bad.zip", R"("downloadUrl":"https://files.test/x\u0000y")"),
        // Names that are not a plain name in its folder.
        entry("../up.zip"),
        entry("sub/a.zip"),
        entry(".."),
        entry(""),
        entry("nul\\u0000.zip"),
        entry("line\\nfeed.zip"),
        // Names of another download's temporary files.
        entry("first.zip.part"),
        entry("first.zip.part.state"),
        // Folders the user did not choose.
        entry("bad.zip", R"("saveDir":"relative/Games")"),
        entry("bad.zip", R"("saveDir":"")"),
        entry("bad.zip", R"("saveDir":")" + outside + R"(")"),
        entry("bad.zip", R"("saveDir":")" + games.string() + R"(/../Elsewhere")"),
        entry("bad.zip", R"("saveDir":")" + games.string() + R"(/sub")"),
        entry("bad.zip", R"("saveDir":")" + games.string() + R"(\u0000/x")"),
        entry("bad.zip", R"("saveDir":"/")"),
        // Not an entry at all.
        "7",
        R"("a.zip")",
        "[]",
        "null",
    };
    for (const std::string& bad : cases) {
        SCOPED_TRACE(bad);
        const std::string text =
            "{\"downloads\":[" + entry("first.zip") + "," + bad + "," + entry("last.zip") + "]}";
        writeFile(file(), text);
        const std::vector<SavedDownload> kept = read();
        EXPECT_EQ(namesOf(kept), (std::vector<std::string>{"first.zip", "last.zip"}));
        for (const SavedDownload& download : kept) {
            EXPECT_EQ(download.saveDir, games.string());
            EXPECT_TRUE(download.waiting);
        }
        EXPECT_EQ(readFile(file()), text);
        EXPECT_EQ(readFile(LeftOutDownloadsFile(file())), text);
        fs::remove(LeftOutDownloadsFile(file()));
    }
}

// A field that only shows, or says whether the download goes on by itself, is left out alone when it is
// of the wrong type: the download comes back without it (paused, waiting for the user).
TEST_F(SavedDownloadsTest, AFieldTheEntryIsSoundWithoutIsLeftOutAlone) {
    struct FieldCase {
        const char* fields;
        bool leftOut;
        std::string displayName;
        std::string startedAt;
        bool waiting;
    };
    const FieldCase cases[] = {
        {R"("waiting":"yes")", true, "本体", "2026-01-02 03:04:05", false},
        {R"("waiting":[true])", true, "本体", "2026-01-02 03:04:05", false},
        {R"("displayName":5)", true, "", "2026-01-02 03:04:05", true},
        {R"("startedAt":{"at":1})", true, "本体", "", true},
        {R"("displayName":false,"startedAt":0,"waiting":"no")", true, "", "", false},
        // Values the mapping takes as they are: nothing is left out.
        {R"("waiting":0)", false, "本体", "2026-01-02 03:04:05", false},
        {R"("displayName":null)", false, "", "2026-01-02 03:04:05", true},
        {R"("gameId":null)", false, "本体", "2026-01-02 03:04:05", true},
        {R"("unknown":[1,2])", false, "本体", "2026-01-02 03:04:05", true},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.fields);
        writeFile(file(), "{\"downloads\":[" + entry("a.zip", c.fields) + "]}");
        const std::vector<SavedDownload> kept = read();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].fileName, "a.zip");
        EXPECT_EQ(kept[0].displayName, c.displayName);
        EXPECT_EQ(kept[0].startedAt, c.startedAt);
        EXPECT_EQ(kept[0].waiting, c.waiting);
        EXPECT_EQ(kept[0].orderNo, "N1");
        EXPECT_EQ(fs::exists(LeftOutDownloadsFile(file())), c.leftOut);
        fs::remove(LeftOutDownloadsFile(file()));
    }
}

// The folder an entry names is compared with the chosen ones as the system finds it; the entry then goes
// on in the chosen folder as the user's setting spells it.
TEST_F(SavedDownloadsTest, AnEntryTakesTheChosenFolderItNames) {
    fs::create_symlink(games, dir.path() / "link");
    const std::string spellings[] = {
        games.string() + "/",
        games.string() + "/./",
        games.string() + "/../Games",
        (dir.path() / "link").string(),
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        writeFile(file(), "{\"downloads\":[" + entry("a.zip", R"("saveDir":")" + spelling + "\"") + "]}");
        const std::vector<SavedDownload> kept = read();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].saveDir, games.string());
    }
}

}  // namespace
