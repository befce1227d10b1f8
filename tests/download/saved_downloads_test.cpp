/*
 * Checks how the list of unfinished downloads is written to disk and taken back. Taking the list
 * also removes its file, so a list is handed out once and a bad one is not met again. Content that
 * is malformed as a whole yields nothing, while an entry with an unusable name or folder is
 * dropped on its own.
 */
#include "download/saved_downloads.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::writeFile;

std::vector<std::string> namesOf(const std::vector<SavedDownload>& downloads) {
    std::vector<std::string> names;
    for (const SavedDownload& download : downloads) {
        names.push_back(download.fileName);
    }
    return names;
}

class SavedDownloadsTest : public ::testing::Test {
protected:
    // The list's path is derived from the settings path: it sits in the same folder under the name
    // downloads.json.
    fs::path file() const { return SavedDownloadsFile(dir.path() / "Tavrinel2" / "settings.json"); }

    TempDir dir;
};

TEST_F(SavedDownloadsTest, ListComesBackWholeOnceAndAnEmptyListLeavesNoFile) {
    EXPECT_EQ(file(), dir.path() / "Tavrinel2" / "downloads.json");
    // The first entry has quotes, an ampersand and Chinese text to test escaping, and leaves the
    // waiting flag at its default; the second sets it.
    const std::vector<SavedDownload> saved = {
        {11, 101, "本体", "星海远征.zip", "https://files.test/a?x=1&y=\"2\"", "/home/p/游戏",
         "2026-01-02 03:04:05"},
        {12, 0, "", "b.7z", "https://files.test/b", "/mnt/data", "", true},
    };
    ASSERT_TRUE(SaveDownloads(file(), saved));
    // The file must be readable and writable by its owner alone, mode 0600.
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::vector<SavedDownload> read = TakeSavedDownloads(file());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].gameId, 11);
    EXPECT_EQ(read[0].versionId, 101);
    EXPECT_EQ(read[0].displayName, "本体");
    EXPECT_EQ(read[0].downloadUrl, saved[0].downloadUrl);
    EXPECT_EQ(read[0].saveDir, "/home/p/游戏");
    EXPECT_EQ(read[0].startedAt, "2026-01-02 03:04:05");
    EXPECT_FALSE(read[0].waiting);
    EXPECT_TRUE(read[1].waiting);
    EXPECT_EQ(namesOf(read), (std::vector<std::string>{"星海远征.zip", "b.7z"}));
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(TakeSavedDownloads(file()).empty());

    ASSERT_TRUE(SaveDownloads(file(), saved));
    // Saving a full list first gives the empty save a file to remove.
    ASSERT_TRUE(SaveDownloads(file(), {}));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SavedDownloadsTest, FileThatIsNotAListOfDownloadsReadsAsNone) {
    // A well-formed entry goes into most of the cases, so a reader that kept the good part of a
    // bad file would return something and fail.
    const std::string one =
        R"({"fileName":"a.zip","saveDir":"/d","downloadUrl":"https://f/a","gameId":1,"versionId":2})";
    // A wrongly typed field, such as gameId as a string, rejects the whole list, good entry
    // included. The bracket case nests 100000 levels deep, which must not exhaust the stack of a
    // recursive parser.
    const std::string cases[] = {
        "",
        "{\"downloads\":[" + one,
        "[" + one + "]",
        R"({"downloads":{}})",
        R"({"downloads":[)" + one + R"(,{"fileName":"b.zip","saveDir":"/d","gameId":"11"}]})",
        R"({"downloads":[)" + one + R"(,{"fileName":7}]})",
        std::string(100000, '[') + std::string(100000, ']'),
        // Bigger than any list a person keeps.
        "{\"downloads\":[" + one + ",{\"displayName\":\"" + std::string(5 << 20, 'x') + "\"}]}",
    };
    for (const std::string& text : cases) {
        writeFile(file(), text);
        EXPECT_TRUE(TakeSavedDownloads(file()).empty()) << text.substr(0, 80);
        EXPECT_FALSE(fs::exists(file())) << "consumed";
    }
    // A directory in the file's place must also read as no downloads.
    fs::create_directories(file());
    EXPECT_TRUE(TakeSavedDownloads(file()).empty());
}

TEST_F(SavedDownloadsTest, EntriesThatWouldPointOutsideTheirFolderAreLeftOut) {
    const auto entry = [](const std::string& file, const std::string& folder) {
        return R"({"fileName":")" + file + R"(","saveDir":")" + folder + R"("})";
    };
    // The doubled backslash leaves a JSON escape for a NUL inside the folder, where a C string
    // would end early. The good entry at the end shows that reading goes on after the rejected
    // ones.
    writeFile(file(), "{\"downloads\":[" + entry("ok.zip", "/d") + "," + entry("../up.zip", "/d") + "," +
                          entry("sub/a.zip", "/d") + "," + entry("..", "/d") + "," + entry("", "/d") + "," +
                          entry("rel.zip", "relative") + "," + entry("nodir.zip", "") + "," +
                          entry("nul.zip", "/d\\u0000/x") + "," + R"({"saveDir":"/d"})" + "," +
                          entry("last.zip", "/d") + "]}");
    EXPECT_EQ(namesOf(TakeSavedDownloads(file())), (std::vector<std::string>{"ok.zip", "last.zip"}));
}

TEST_F(SavedDownloadsTest, ListWrittenBeforeDownloadsWaitedComesBackWithNoneWaiting) {
    // The first entry has no waiting key and must read as false, without affecting the entry that
    // has one.
    writeFile(file(), R"({"downloads":[{"fileName":"a.zip","saveDir":"/d"},)"
                      R"({"fileName":"b.zip","saveDir":"/d","waiting":true}]})");
    const std::vector<SavedDownload> read = TakeSavedDownloads(file());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read[0].waiting);
    EXPECT_TRUE(read[1].waiting);
}

}  // namespace
