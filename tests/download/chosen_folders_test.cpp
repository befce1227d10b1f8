/*
 * Checks the record of folders the user chose for downloads, and the comparison that decides
 * whether a given folder is one of them. The first test writes the record, reads it back and then
 * replaces it with damaged texts. The second builds real folders and symbolic links, because the
 * answer depends on what the file system finds behind a path and not on its spelling.
 */
#include "download/chosen_folders.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(ChosenFolders, RecordComesBackAsWrittenAndADamagedOneReadsAsNone) {
    TempDir dir;
    const fs::path file = ChosenFoldersFile(dir.path() / "config" / "downloads.json");
    EXPECT_EQ(file, dir.path() / "config" / "download_folders.json");
    // A record that does not exist yet reads as an empty list, not as an error.
    EXPECT_TRUE(ReadChosenFolders(file).empty());

    // Quotes and characters outside ASCII have to survive the JSON escaping both ways.
    const std::vector<std::string> folders = {"/home/p/游戏", "/mnt/data/\"quoted\""};
    ASSERT_TRUE(SaveChosenFolders(file, folders));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadChosenFolders(file), folders);

    struct RecordCase {
        const char* what;
        std::string text;
        std::vector<std::string> read;
    };
    // Damage to the record as a whole gives an empty list, while a bad entry costs only itself: of
    // the eight in the last case "/a" and "/b" remain. The one with a NUL is dropped, not cut to a
    // second "/b".
    const RecordCase cases[] = {
        {"not JSON", "folders: /a", {}},
        {"of another shape", R"({"folders":"/a"})", {}},
        {"too deep", std::string(1000, '[') + std::string(1000, ']'), {}},
        {"far too big", R"({"folders":[")" + std::string(300 << 10, 'a') + R"("]})", {}},
        {"entries that are no absolute folder, each left out alone",
         R"({"folders":["/a",7,"relative","","/b\u0000/c",null,["/x"],"/b"]})",
         {"/a", "/b"}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.text);
        EXPECT_EQ(ReadChosenFolders(file), c.read);
    }
}

// Two spellings name the same folder when the system finds the same place behind them; the normal form
// of a folder that does not exist (yet) is worked out from its name.
TEST(ChosenFolders, FoldersAreComparedAsTheSystemFindsThem) {
    TempDir dir;
    const fs::path games = dir.path() / "Games";
    const fs::path secret = dir.path() / ".ssh";
    fs::create_directories(games);
    fs::create_directories(secret);
    fs::create_symlink(games, dir.path() / "to-games");
    // A link inside the chosen folder that leads out of it: by spelling it lies below Games, but
    // what it reaches is another folder.
    fs::create_symlink(secret, games / "to-secret");
    const std::string chosen = games.string();

    struct FolderCase {
        std::string folder;
        bool same;
    };
    const FolderCase cases[] = {
        {chosen, true},
        {chosen + "/", true},
        {chosen + "//", true},
        {chosen + "/./", true},
        {chosen + "/sub/..", true},
        {(dir.path() / "to-games").string(), true},
        {(dir.path() / "to-games/").string(), true},
        {chosen + "/../.ssh", false},
        {chosen + "/to-secret", false},
        // Through the link first, then up: the folder above where the link leads.
        {chosen + "/to-secret/../Games", true},
        {chosen + "/to-secret/..", false},
        {chosen + "/sub", false},
        {dir.path().string(), false},
        {"Games", false},
        {"", false},
        {chosen + std::string(1, '\0'), false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.folder);
        // The match is second in the list, so the search must go past the first entry. What comes
        // back is the entry as it was chosen, not the spelling asked about.
        EXPECT_EQ(ChosenFolderOf(c.folder, {"/elsewhere", chosen}),
                  c.same ? std::optional<std::string>(chosen) : std::nullopt);
    }
    // Nothing exists here, so "yet/.." is cancelled by name alone and the closing slash is
    // dropped.
    EXPECT_EQ(NormalFolder("/not/there/yet/../now/"), fs::path("/not/there/now"));
    EXPECT_EQ(NormalFolder("/"), fs::path("/"));
    // A relative path has no normal form, and an empty path says so; it is not completed from the
    // working folder.
    EXPECT_TRUE(NormalFolder("relative/folder").empty());
    EXPECT_EQ(ChosenFolderOf(chosen, {}), std::nullopt);
}

}  // namespace
