/*
 * Checks what is read from an os-release file and from the running system. The name comes from the
 * file passed in, while the kernel release and the machine have to be present even when that file
 * is absent.
 */
#include "platform/os_version.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

using testing_support::TempDir;
using testing_support::writeFile;

namespace {

TEST(OsVersion, PrettyNameFromOsRelease) {
    // Double quotes, single quotes and no quotes are all accepted, and an escaped quote loses its
    // backslash. An empty name counts as none, just like a missing key.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
        {"PRETTY_NAME=Arch\n", "Arch"},
        {"PRETTY_NAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
        {"PRETTY_NAME=\"\"\n", std::nullopt},
        {"NAME=x\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        TempDir dir;
        writeFile(dir.path() / "os-release", text);
        EXPECT_EQ(readOsVersion(dir.path() / "os-release").prettyName, expected) << text;
    }
    TempDir dir;
    // No file is written in this folder, so the path leads nowhere.
    const OsVersion missing = readOsVersion(dir.path() / "absent");
    EXPECT_FALSE(missing.prettyName);
    EXPECT_TRUE(missing.kernelRelease && !missing.kernelRelease->empty());
    EXPECT_TRUE(missing.machine && !missing.machine->empty());
}

}  // namespace
