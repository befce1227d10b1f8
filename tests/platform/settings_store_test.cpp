#include "platform/settings_store.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

TEST(SettingsStore, MissingFileIsNoKeyUntilCreated) {
    TempHome home;
    const fs::path file = SettingsStore::defaultPath();
    EXPECT_EQ(file, home.configHome() / "Tavrinel2" / "settings.json");
    EXPECT_FALSE(SettingsStore::openForRead(file));

    auto created = SettingsStore::createOrOpen(file);
    ASSERT_TRUE(created);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(created->writeNumber("Close", 0xFFFFFFFFu));
    EXPECT_TRUE(created->writeText("SaveDir", "/home/u/下载 dir"));

    auto again = SettingsStore::openForRead(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readNumber("Close"), 0xFFFFFFFFu);
    EXPECT_EQ(again->readText("SaveDir"), "/home/u/下载 dir");
    EXPECT_FALSE(again->readNumber("Desktop"));
    // A value of the other type reads as missing.
    EXPECT_FALSE(again->readText("Close"));
    EXPECT_FALSE(again->readNumber("SaveDir"));
    // A store opened for reading writes nothing.
    EXPECT_FALSE(again->writeNumber("Desktop", 1));
    EXPECT_FALSE(SettingsStore::openForRead(file)->readNumber("Desktop"));
}

TEST(SettingsStore, DamagedFileOpensAsNoKeyAndIsKeptAside) {
    const std::vector<std::string> damaged = {
        "", "garbage", "{\"Close\":1", "[1,2]", "{\"Close\":[1]}", "{\"Close\":-1}", "{\"Close\":1.5}",
        std::string(100000, '['),
    };
    for (const auto& text : damaged) {
        TempHome home;
        const fs::path file = SettingsStore::defaultPath();
        writeFile(file, text);
        EXPECT_FALSE(SettingsStore::openForRead(file)) << text.substr(0, 20);

        auto store = SettingsStore::createOrOpen(file);
        ASSERT_TRUE(store) << text.substr(0, 20);
        EXPECT_FALSE(store->readNumber("Close"));
        EXPECT_TRUE(store->writeNumber("Close", 1));
        EXPECT_EQ(readFile(fs::path(file.string() + ".damaged")), text);
        EXPECT_EQ(SettingsStore::openForRead(file)->readNumber("Close"), 1u);
    }
}

TEST(SettingsStore, WritesReplaceTheFileWholeAndLeaveNoTemporaries) {
    TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    auto store = SettingsStore::createOrOpen(file);
    ASSERT_TRUE(store);
    for (uint32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(store->writeNumber("N" + std::to_string(i), i));
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(SettingsStore::openForRead(file)->readNumber("N19"), 19u);
}

TEST(SettingsStore, FolderThatCannotBeMadeFailsTheCreate) {
    TempDir dir;
    writeFile(dir.path() / "blocker", "a file where the folder should be");
    EXPECT_FALSE(SettingsStore::createOrOpen(dir.path() / "blocker" / "settings.json"));
}

}  // namespace
