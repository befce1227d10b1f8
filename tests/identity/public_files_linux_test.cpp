/*
 * Checks PublicFiles over a small fixture tree: which files it agrees to read, and how it lists
 * folders and follows links. Paths are given relative to the root it was made with, and a refusal
 * comes back as an empty optional.
 */
#include "identity/public_files_linux.h"

#include "identity/fixture_tree.h"

#include <gtest/gtest.h>

namespace {

using identity_test::FixtureTree;

TEST(PublicFiles, OnlyFilesEveryoneMayReadCount) {
    FixtureTree tree;
    tree.write("public", "text\n", 0444);
    tree.write("owner-only", "secret\n", 0400);
    tree.write("group-only", "secret\n", 0440);
    tree.write("empty", "", 0444);
    tree.directory("folder");
    const identity::PublicFiles files(tree.root());

    EXPECT_EQ(files.read("public"), "text\n");
    EXPECT_EQ(files.readLine("public"), "text");
    // An empty file is a successful read of no text, distinct from the refusals below.
    EXPECT_EQ(files.read("empty"), "");
    // Even when the caller could open them (root, or their owner), so that every user sees the same.
    EXPECT_FALSE(files.read("owner-only"));
    EXPECT_FALSE(files.read("group-only"));
    EXPECT_FALSE(files.read("folder"));
    EXPECT_FALSE(files.read("missing"));
}

TEST(PublicFiles, ListsSortedAndFollowsLinks) {
    FixtureTree tree;
    tree.write("devices/b/value", "B");
    tree.write("devices/a/value", "A");
    tree.link("class/second", "../devices/a");
    tree.link("class/first", "../devices/b");
    const identity::PublicFiles files(tree.root());

    // The links were created in the opposite order, so this order comes from sorting.
    EXPECT_EQ(files.list("class"), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(files.list("missing").empty());
    EXPECT_EQ(files.read("class/first/value"), "B");
    // linkTarget gives the link's text as stored, while resolve follows it to the canonical path.
    EXPECT_EQ(files.linkTarget("class/second"), std::filesystem::path("../devices/a"));
    EXPECT_EQ(files.resolve("class/second"), std::filesystem::canonical(tree.root() / "devices/a"));
    EXPECT_FALSE(files.linkTarget("devices/a"));
}

}  // namespace
