/*
 * Checks how catalogues are read, generated and looked up. The seed file goes through
 * loadCatalogue, inline JSON through parseCatalogue, and numbered test games come from
 * generatedCatalogue; each reports failure as an empty result plus a message in the error string.
 * One test then walks every purchase of a seed and a generated catalogue to show that no file name
 * or content is delivered twice. The last covers the size and file name rules that the parser's
 * error cases also touch.
 */
#include "devstore/catalogue.h"

#include "devstore/paid_files.h"
#include "devstore_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#ifndef DEVSTORE_SEED_CATALOGUE
#error "DEVSTORE_SEED_CATALOGUE must be defined by the build"
#endif

namespace {

using devstore::parseCatalogue;

TEST(Catalogue, TheSeedCatalogueLoads) {
    std::string error;
    // The path is a build-time macro, so this reads the real seed file and fails when an edit to
    // that file breaks it.
    const auto catalogue = devstore::loadCatalogue(DEVSTORE_SEED_CATALOGUE, error);
    ASSERT_TRUE(catalogue) << error;
    EXPECT_GE(catalogue->games.size(), 10u);
    EXPECT_NE(catalogue->options.alipay, 0);
    EXPECT_NE(catalogue->options.wxpay, 0);
    EXPECT_NE(catalogue->options.pack, 0);
    // The seed must keep at least one file of exactly 300 MiB, 300 * 2^20 = 314572800 bytes; a
    // file merely larger does not count.
    bool bigFile = false;
    for (const auto& f : catalogue->files)
        bigFile = bigFile || f.bytes == 300u << 20;
    EXPECT_TRUE(bigFile);
}

// Game 2 gives only a shape in its art and no visible flag, so the accent and visibility seen here
// are defaults. Game 3 leaves slides out and gets 3, whereas an explicit 0, as in game 2, is a
// value of its own. A size without a suffix, "3000", is in bytes.
TEST(Catalogue, DefaultsOfWhatTheFileLeavesOut) {
    const auto catalogue = devstore_testing::smallCatalogue();
    const auto* game = catalogue.game(2);
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->visible);
    EXPECT_EQ(game->art.accent, "#3D7BF7");
    EXPECT_TRUE(game->versions[0].is64bit);
    EXPECT_EQ(catalogue.game(3)->slides, 3);
    EXPECT_EQ(catalogue.paidFile("alpha-music.bin")->bytes, 3000u);
}

TEST(Catalogue, MistakesAreReportedWithWhereTheyAre) {
    const std::string file = R"({"file": "a.bin", "size": "1K"})";
    // Wraps one game in an otherwise valid catalogue whose files list holds a.bin, unless the row
    // passes its own list. Each row built with it therefore carries a single mistake, and the
    // message can be tied to that mistake.
    auto one = [&](const std::string& game, const std::string& files = "") {
        return R"({"files": [)" + (files.empty() ? file : files) + R"(], "games": [)" + game + "]}";
    };
    // Valid by itself, and it refers to a.bin, so a row that replaces the files list must keep
    // that name or accept a second error. Used twice in one game, it makes the duplicate of
    // version 1.
    const std::string version = R"({"id": 1, "product": "v", "files": [{"name": "n", "file": "a.bin"}]})";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[1]", "not object"},
        {R"({"games": 5})", "no game"},
        {R"({"files": 5, "games": [{"id": "1"}]})", "type unmatch"},
        {R"({"files": [], "games": []})", "no game"},
        {one(R"({"id": 999, "product": "p", "versions": [)" + version + "]}"), "game 999"},
        {one(R"({"id": 1, "product": "p", "versions": []})"), "no version"},
        {one(R"({"id": 1, "product": "p", "versions": [)" + version + "," + version + "]}"), "version 1"},
        {one(R"({"id": 1, "product": "p", "slides": 13, "versions": [)" + version + "]}"), "slides"},
        {one(R"({"id": 1, "product": "p", "art": {"shape": "cube"}, "versions": [)" + version + "]}"),
         "shape"},
        {one(R"({"id": 1, "product": "p", "art": {"accent": "red"}, "versions": [)" + version + "]}"),
         "colour"},
        {one(R"({"id": 1, "product": "p", "versions": [{"id": 1, "product": "v", "files": [{"name": "n", "file": "b.bin"}]}]})"),
         "not in the files list"},
        {one(R"({"id": 1, "product": "p", "versions": [)" + version + "]}",
             R"({"file": "../a.bin", "size": "1"})"),
         "not a plain file name"},
        {one(R"({"id": 1, "product": "p", "versions": [)" + version + "]}",
             R"({"file": "a.bin", "size": "1T"})"),
         "is not a size"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseCatalogue(c.text, error)) << c.text;
        // Only a fragment is searched for, so the wording around it may change, but the id, field
        // or reason named in the row has to stay in the message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(Catalogue, AGeneratedCatalogueHasTheGamesAskedForAndPassesTheFileChecks) {
    std::string error;
    // Past 999, whose id is the membership's: the ids go on without it, and none is used twice.
    const auto large = devstore::generatedCatalogue(1000, error);
    ASSERT_TRUE(large) << error;
    ASSERT_EQ(large->games.size(), 1000u);
    // Index and id differ by one up to 998 and by two afterwards: index 997 holds id 998 and index
    // 998 holds id 1000. A thousand games therefore end at id 1001.
    EXPECT_EQ(large->games[997].id, 998);
    EXPECT_EQ(large->games[998].id, 1000);
    EXPECT_FALSE(large->game(999));
    EXPECT_EQ(large->game(1000)->versions.at(0).files.at(0).file, "game1000-setup.bin");
    EXPECT_EQ(large->paidFile("game1000-setup.bin")->bytes, 4096u);

    // A count of zero is refused with a message instead of giving an empty catalogue.
    EXPECT_FALSE(devstore::generatedCatalogue(0, error));
    EXPECT_FALSE(error.empty());
}

// Every purchase, a version or a plugin, comes down as files of its own: the files of one order (a
// version and its plugins) are as many downloads as the files window lists, and no two purchases share a
// name or, as the bytes follow the name, a content.
TEST(Catalogue, EveryPurchaseHasFilesOfItsOwn) {
    std::string error;
    // With 1200 games the generated ids run past the gap at 999, so names on both sides of it are
    // compared.
    const struct {
        const char* which;
        std::optional<devstore::Catalogue> catalogue;
    } cases[] = {
        {"the seed catalogue", devstore::loadCatalogue(DEVSTORE_SEED_CATALOGUE, error)},
        {"a generated catalogue", devstore::generatedCatalogue(1200, error)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.catalogue) << c.which << ": " << error;
        // Both collections start afresh for each catalogue: names must be unique within one
        // catalogue, but the two may share them.
        std::map<std::string, std::string> deliveredBy;
        std::set<std::string> contents;
        // Called once per version and once per plugin, it adds to the collections above, so a
        // clash is found across games as well as inside one purchase. A purchase with no files
        // fails too.
        const auto check = [&](const std::vector<devstore::Delivery>& files, const std::string& purchase) {
            EXPECT_FALSE(files.empty()) << c.which << ": " << purchase << " delivers nothing";
            for (const devstore::Delivery& delivery : files) {
                // When the name is already taken, emplace leaves the old entry in place and
                // returns it, so first->second names the earlier purchase for the message.
                const auto [first, own] = deliveredBy.emplace(delivery.file, purchase);
                EXPECT_TRUE(own) << c.which << ": " << delivery.file << " comes with " << first->second
                                 << " and " << purchase;
                // The first 32 bytes serve as the fingerprint of a file's content. They are stored
                // with an explicit length because they may contain zero bytes.
                char head[32];
                devstore::fillPaidBytes(delivery.file, 0, head, sizeof head);
                // A repeated name would repeat its bytes as well, so the content check is skipped
                // for it and the clash is reported once.
                EXPECT_TRUE(!own || contents.insert(std::string(head, sizeof head)).second)
                    << c.which << ": " << delivery.file << " has the bytes of another file";
            }
        };
        for (const devstore::CatalogueGame& game : c.catalogue->games) {
            for (const devstore::CatalogueVersion& version : game.versions) {
                check(version.files,
                      "version " + std::to_string(version.id) + " of game " + std::to_string(game.id));
            }
            for (const devstore::CataloguePlugin& plugin : game.plugins) {
                check(plugin.files,
                      "plugin " + std::to_string(plugin.id) + " of game " + std::to_string(game.id));
            }
        }
    }
}

TEST(Catalogue, SizesAndFileNames) {
    EXPECT_EQ(devstore::parseSize("0"), 0u);
    EXPECT_EQ(devstore::parseSize("64K"), 65536u);
    EXPECT_EQ(devstore::parseSize("5M"), 5u << 20);
    // Suffixes are powers of 1024, so 1024G is 2^40. The shift needs a 64-bit operand, as it would
    // overflow a 32-bit int. This size is still accepted, while 1025G below is refused.
    EXPECT_EQ(devstore::parseSize("1024G"), uint64_t{1} << 40);
    for (const char* bad : {"", "K", "-1", "1.5M", "5MB", "1025G", "5 M"}) {
        EXPECT_FALSE(devstore::parseSize(bad)) << bad;
    }
    for (const char* good : {"a.bin", "Game_01-setup.BIN"})
        EXPECT_TRUE(devstore::isPlainFileName(good)) << good;
    // Separators of both kinds, a leading dot, spaces and non-ASCII letters are all refused, so an
    // accepted name cannot lead out of its folder.
    for (const char* bad : {"", ".hidden", "..", "a/b", "a\\b", "中文.bin", "a b"}) {
        EXPECT_FALSE(devstore::isPlainFileName(bad)) << bad;
    }
}

}  // namespace
