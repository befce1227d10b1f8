/*
 * Writes, reopens and damages a JSON settings file to pin down what a store keeps, what it refuses
 * and what it moves aside. Values go in through a handle from createOrOpen and are checked through
 * a fresh openForRead, so the file itself is tested and not just what a handle remembers. Other
 * tests put raw text at the path first, to see how foreign content is treated. Where defaultPath()
 * is used, a TempHome must already exist, since the path is expected below its config folder.
 */
#include "platform/settings_store.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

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
    // The largest 32-bit value has to come back unchanged, neither negative nor refused. One more,
    // 4294967296, counts as another type in a later test.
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
    // Asks the file again through a new handle, to see that the refused write left no trace on
    // disk.
    EXPECT_FALSE(SettingsStore::openForRead(file)->readNumber("Desktop"));
}

TEST(SettingsStore, DamagedFileOpensAsNoKeyAndIsKeptAside) {
    // Valid JSON is not enough: "[1,2]" parses, but the top level has to be an object. The run of
    // 100000 brackets would nest that deep in a recursive parser, which could exhaust its stack.
    const std::vector<std::string> damaged = {
        "",
        "garbage",
        "{\"Close\":1",
        "[1,2]",
        std::string(100000, '['),
        // Well-formed, but far larger than any settings file: refused by its size alone.
        "{\"Close\":1," + std::string(64 * 1024, ' ') + "\"Desktop\":1}",
    };
    for (const auto& text : damaged) {
        TempHome home;
        const fs::path file = SettingsStore::defaultPath();
        writeFile(file, text);
        EXPECT_FALSE(SettingsStore::openForRead(file)) << text.substr(0, 20);

        auto store = SettingsStore::createOrOpen(file);
        ASSERT_TRUE(store) << text.substr(0, 20);
        // Nothing is salvaged from a damaged file, even where "Close":1 can be made out in its
        // text.
        EXPECT_FALSE(store->readNumber("Close"));
        EXPECT_TRUE(store->writeNumber("Close", 1));
        // Checked after the first write, so the copy set aside must hold the old text byte for
        // byte while the new store is already in use.
        EXPECT_EQ(readFile(fs::path(file.string() + ".damaged")), text);
        EXPECT_EQ(SettingsStore::openForRead(file)->readNumber("Close"), 1u);
    }
}

TEST(SettingsStore, AValueOfAnotherTypeIsLeftOutAlone) {
    // Numbers are whole and range from 0 to 4294967295. The fourth value is 2 to the power of 32,
    // the first that no longer fits.
    const std::vector<std::string> odd = {"[1]", "-1", "1.5", "4294967296", "true", "null", "{\"a\":1}"};
    for (const auto& value : odd) {
        TempHome home;
        const fs::path file = SettingsStore::defaultPath();
        const std::string text = "{\"Close\":" + value + ",\"Desktop\":7,\"SaveDir\":\"/games\"}";
        writeFile(file, text);
        const auto read = SettingsStore::openForRead(file);
        ASSERT_TRUE(read) << value;
        EXPECT_FALSE(read->readNumber("Close")) << value;
        EXPECT_FALSE(read->readText("Close")) << value;
        EXPECT_EQ(read->readNumber("Desktop"), 7u) << value;
        EXPECT_EQ(read->readText("SaveDir"), "/games") << value;

        // Opened for writing it is no damaged file either: nothing is moved aside.
        auto store = SettingsStore::createOrOpen(file);
        ASSERT_TRUE(store) << value;
        EXPECT_TRUE(store->writeNumber("AutoRun", 1)) << value;
        EXPECT_FALSE(fs::exists(file.string() + ".damaged")) << value;
        // Writing AutoRun must carry the neighbouring values over, so Desktop is still 7
        // afterwards.
        EXPECT_EQ(SettingsStore::openForRead(file)->readNumber("Desktop"), 7u) << value;
    }
}

TEST(SettingsStore, ListsOfRecordsAreKeptBesideTheOtherValues) {
    TempHome home;
    const fs::path file = SettingsStore::defaultPath();
    auto store = SettingsStore::createOrOpen(file);
    ASSERT_TRUE(store);
    // The empty record in the middle must keep its place: three records go in and the comparison
    // below expects three back, in the same order.
    const SettingsStore::Records records = {
        {{"days", std::string("12345")}, {"kbps", 200u}},
        {},
        {{"mode", std::string("暂停")}},
    };
    EXPECT_TRUE(store->writeRecords("Windows", records));
    EXPECT_TRUE(store->writeNumber("Close", 1));
    const auto read = SettingsStore::openForRead(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->readRecords("Windows"), records);
    EXPECT_EQ(read->readNumber("Close"), 1u);
    EXPECT_FALSE(read->readRecords("Close"));
    EXPECT_FALSE(read->readNumber("Windows"));
    // An emptied list is not a missing one: it reads as a list with no records, whereas a key of
    // another type gives no value at all.
    EXPECT_TRUE(store->writeRecords("Windows", {}));
    EXPECT_EQ(SettingsStore::openForRead(file)->readRecords("Windows"), SettingsStore::Records{});
}

TEST(SettingsStore, WhatNoRecordCanHoldIsLeftOutOfItsListAlone) {
    using Records = SettingsStore::Records;
    // Two levels are filtered. List elements that are not objects drop out, so
    // [1,"x",null,[],{"a":2}] leaves one record. Fields that are neither text nor a number in
    // range drop out of their record, which leaves only g = 3 in the third row. A record without
    // fields still counts, so [{}] gives one record and [] gives none.
    const struct {
        const char* list;
        Records read;
    } cases[] = {
        {R"([{"a":1,"b":"x"}])", {{{"a", 1u}, {"b", std::string("x")}}}},
        {R"([1,"x",null,[],{"a":2}])", {{{"a", 2u}}}},
        {R"([{"a":-1,"b":1.5,"c":[1],"d":{"e":1},"f":true,"g":3}])", {{{"g", 3u}}}},
        {R"([{}])", {{}}},
        {R"([])", {}},
    };
    for (const auto& c : cases) {
        TempHome home;
        const fs::path file = SettingsStore::defaultPath();
        writeFile(file, std::string(R"({"Close":1,"List":)") + c.list + "}");
        const auto read = SettingsStore::openForRead(file);
        ASSERT_TRUE(read) << c.list;
        EXPECT_EQ(read->readRecords("List"), c.read) << c.list;
        EXPECT_EQ(read->readNumber("Close"), 1u) << c.list;
        // A write of another value keeps what was read of the list.
        auto store = SettingsStore::createOrOpen(file);
        ASSERT_TRUE(store) << c.list;
        EXPECT_TRUE(store->writeNumber("Desktop", 1)) << c.list;
        EXPECT_EQ(SettingsStore::openForRead(file)->readRecords("List"), c.read) << c.list;
    }
}

TEST(SettingsStore, WhatIsNoFileIsMovedAsideWithoutBeingRead) {
    // A huge size on record, or a pipe that would hold the reader: neither is read, both are replaced.
    const std::vector<std::function<void(const fs::path&)>> makers = {
        [](const fs::path& file) { fs::resize_file(file, uint64_t{200} << 20); },
        [](const fs::path& file) {
            fs::remove(file);
            // A failed ASSERT_EQ leaves only this lambda, which therefore has to return void; the
            // loop below would carry on.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        },
        [](const fs::path& file) {
            fs::remove(file);
            fs::create_directory(file);
        },
    };
    for (const auto& make : makers) {
        TempHome home;
        const fs::path file = SettingsStore::defaultPath();
        // Each round starts from a valid file, which the second and third makers remove before
        // putting a pipe or a folder in its place.
        writeFile(file, "{\"Close\":1}");
        make(file);
        EXPECT_FALSE(SettingsStore::openForRead(file));

        auto store = SettingsStore::createOrOpen(file);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->readNumber("Close"));
        EXPECT_TRUE(store->writeNumber("Desktop", 1));
        // Looks at the entry without opening it, so one check serves a file, a pipe and a folder
        // alike.
        EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".damaged")));
        EXPECT_EQ(SettingsStore::openForRead(file)->readNumber("Desktop"), 1u);
    }
}

TEST(SettingsStore, WritesReplaceTheFileWholeAndLeaveNoTemporaries) {
    TempDir dir;
    const fs::path file = dir.path() / "settings.json";
    auto store = SettingsStore::createOrOpen(file);
    ASSERT_TRUE(store);
    // Twenty separate writes, so a temporary left behind by even one of them would raise the entry
    // count above 1.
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
    // The mask strips the file type bits from st_mode. What remains must be read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The last round wrote 19 under "N19", so the final write is the one in place.
    EXPECT_EQ(SettingsStore::openForRead(file)->readNumber("N19"), 19u);
}

TEST(SettingsStore, FolderThatCannotBeMadeFailsTheCreate) {
    TempDir dir;
    // A regular file in the parent's place stops the folder from being made whatever rights the
    // test runs with, which a permission bit would not do for root.
    writeFile(dir.path() / "blocker", "a file where the folder should be");
    EXPECT_FALSE(SettingsStore::createOrOpen(dir.path() / "blocker" / "settings.json"));
}

}  // namespace
