/*
 * Starts a small recording script through startProcess and compares what it saw with what was
 * passed. The script's exit has to be awaited before its output file is read.
 */
#include "platform/process.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// A program that writes its working folder and each argument on a line of its own.
fs::path makeRecorder(const fs::path& dir) {
    const fs::path program = dir / "recorder";
    // The output goes to the script's own path plus ".out", so it lands beside the script whatever
    // the working folder is.
    writeFile(program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.out\"\n",
              true);
    return program;
}

// Reaps the child and gives its exit code, or -1 when a signal ended it.
int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Process, ArgumentsArriveVerbatimInTheGivenFolder) {
    TempDir dir;
    const fs::path program = makeRecorder(dir.path());
    fs::create_directories(dir.path() / "work");
    // A shell in between would split, expand or run these; the slash and dash forms must not be
    // taken for options either.
    const std::vector<std::string> args = {"/fix", "two words", "$(touch pwned)", "; rm -rf ~", "`id`", "-x"};
    auto pid = startProcess(program, args, dir.path() / "work");
    ASSERT_TRUE(pid);
    EXPECT_EQ(waitFor(*pid), 0);
    std::string expected = (dir.path() / "work").string() + "\n";
    for (const auto& a : args) {
        expected += a + "\n";
    }
    EXPECT_EQ(readFile(program.string() + ".out"), expected);
    // Had the substitution run, touch would have left this file in the working folder.
    EXPECT_FALSE(fs::exists(dir.path() / "work" / "pwned"));
}

TEST(Process, MissingProgramOrFolderStartsNothing) {
    TempDir dir;
    EXPECT_FALSE(startProcess(dir.path() / "absent", {}));
    EXPECT_FALSE(startProcess("", {}));
    const fs::path program = makeRecorder(dir.path());
    EXPECT_FALSE(startProcess(program, {}, dir.path() / "no-such-folder"));
    // With the folder missing, the program must not run in some other folder instead.
    EXPECT_FALSE(fs::exists(program.string() + ".out"));
}

}  // namespace
