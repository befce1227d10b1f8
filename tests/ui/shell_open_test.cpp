/*
 * Checks what the user is told when no program can be started for a folder or address. The fixture
 * clears the opener and revealer hooks and points PATH at the test's home directory. Each test
 * that expects a message registers its answer before the call, and the answer copies the shown
 * text for comparison.
 */
#include "ui/shell_open.h"

#include "support/scoped_env.h"
#include "support/temp_home.h"

#include "store_ui_fixture.h"

#include <filesystem>
#include <string>

namespace {

using namespace store_ui;

// With the real opener and nothing on the PATH to start, the folder or address is shown to copy.
class ShellOpenTest : public StoreUiTest {
protected:
    // The hooks are cleared after the base SetUp, so that nothing it installs stays in force.
    void SetUp() override {
        StoreUiTest::SetUp();
        SetShellOpener({});
        SetShellRevealer({});
    }
    void TearDown() override {
        StoreUiTest::TearDown();
        SetShellOpener({});
        SetShellRevealer({});
    }
    // Base members are constructed first, so home already has a path when this initialiser reads
    // it.
    testing_support::ScopedEnv noPrograms{"PATH", home.path().string()};
};

TEST_F(ShellOpenTest, WhatNothingCanOpenIsShownToCopy) {
    const std::filesystem::path folder = home.path() / "Games";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string target;
        std::string told;
    };
    const Case cases[] = {
        {folder.string(), kNoFileManagerText + folder.string()},
        {"https://help.example/faq?id=1", std::string(kNoBrowserText) + "https://help.example/faq?id=1"},
        // Never opened at all, so nothing to tell either.
        {"file:///etc/passwd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string told;
        if (!c.told.empty()) {
            watch.onWindow("msgframe", [&](CWindowWnd* message) {
                told = textOf(findControl(message, "Output"));
                testing_support::click(findControl(message, "confirm_btn"));
            });
        }
        // The result is false even when a message was shown. The text is compared straight
        // afterwards, so the message must have been answered before ShellOpen returns.
        EXPECT_FALSE(ShellOpen(c.target));
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(ShellOpenTest, RevealReturnsAtOnceAndShowsTheFolderWhenNothingTakesIt) {
    const std::filesystem::path file = home.path() / "Games" / "a.zip";
    testing_support::writeFile(file, "zip");
    std::string told;
    watch.onWindow("msgframe", [&](CWindowWnd* message) {
        told = textOf(findControl(message, "Output"));
        testing_support::click(findControl(message, "confirm_btn"));
    });
    // True comes back although nothing takes the file; the failure is told later, hence the wait
    // below. The message names the containing folder, not a.zip.
    EXPECT_TRUE(ShellReveal(file.string()));
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 10s)) << "the message about the folder";
    EXPECT_EQ(told, kNoFileManagerText + file.parent_path().string());
}

}  // namespace
