/*
 * Runs respack as a separate process and checks its work with the classes that read packages:
 * CResReader for what is appended to an executable, ZipArchive for archives and parseRelativeName
 * for item names. Exit codes tell whether a command was accepted, and the files left on disk tell
 * what it did or left alone. The tests share no state, and those that write do so in a temporary
 * folder of their own.
 */
#include "package/CResReader.h"
#include "package/relative_name.h"
#include "package/zip_archive.h"
#include "platform/rapidjson_config.h"

#include "package_fixture.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace package_fixture;
using testing_support::ProgramResult;
using testing_support::runProgram;
namespace fs = std::filesystem;

const fs::path kRespack = RESPACK_PATH;
const fs::path kPackedProbe = PACKAGE_PROBE_PATH;

// A newline at the end of the text adds no empty last line, so three printed lines count as three.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> listedItems(const Bytes& filesJson) {
    rapidjson::Document doc;
    // The length is passed because the bytes carry no terminating NUL.
    doc.Parse(reinterpret_cast<const char*>(filesJson.data()), filesJson.size());
    std::vector<std::string> names;
    // Text that does not parse, or has no "files" array, gives an empty list. The array's elements
    // must be strings, as GetString requires.
    if (!doc.HasParseError() && doc.IsObject() && doc.HasMember("files") && doc["files"].IsArray()) {
        for (const auto& v : doc["files"].GetArray()) {
            names.emplace_back(v.GetString());
        }
    }
    return names;
}

TEST(RespackTest, TheBuildAppendsSkinListAndSetupToTheExecutable) {
    const ProgramResult listing = runProgram(kRespack, {"--list", kPackedProbe.string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    const std::vector<std::string> lines = linesOf(listing.output);
    // Has to stop the test on a mismatch, since the loop below indexes three lines.
    ASSERT_EQ(lines.size(), 3u) << listing.output;
    const char* names[] = {"Skin.zip", "Files.json", "Setup.zip"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(lines[i].rfind(names[i], 0), 0u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(" ok")) << lines[i];
    }

    // The client reads them back: two archives and the list of what Setup.zip holds.
    CResReader reader(kPackedProbe);
    // Locate finds the package and LoadIndex reads its index from there; both come before
    // ReadEntry can look up a name.
    ASSERT_TRUE(reader.LoadIndex(reader.Locate()));
    Bytes skin, list, setup;
    ASSERT_TRUE(reader.ReadEntry("Skin.zip", skin));
    ASSERT_TRUE(reader.ReadEntry("Files.json", list));
    ASSERT_TRUE(reader.ReadEntry("Setup.zip", setup));
    EXPECT_TRUE(ZipArchive::open(skin));
    const auto archive = ZipArchive::open(setup);
    ASSERT_TRUE(archive);
    // Each listed name must exist in Setup.zip, or an installation would look for an item that is
    // not there.
    for (const std::string& item : listedItems(list)) {
        EXPECT_TRUE(archive->find(item)) << item;
    }
}

TEST(RespackTest, ZipsAFolderAndNamedFilesWithTheirList) {
    testing_support::TempDir dir;
    testing_support::writeFile(dir.path() / "skin" / "Main.xml", "<Window/>");
    testing_support::writeFile(dir.path() / "skin" / "img" / "logo.png", "png");
    testing_support::writeFile(dir.path() / "engine.so", "engine", true);
    const fs::path zip = dir.path() / "out.zip";
    const fs::path list = dir.path() / "Files.json";
    // Mixes both sources: the folder's files are stored under their paths below it, the named file
    // under the name before "=". The empty last argument adds no item and is no error.
    const ProgramResult result =
        runProgram(kRespack, {"--zip", zip.string(), "--dir", (dir.path() / "skin").string(), "--files-json",
                              list.string(), "libxldl.so=" + (dir.path() / "engine.so").string(), ""});
    ASSERT_EQ(result.exitCode, 0);

    const Bytes bytes = readBytes(zip);
    const auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive);
    for (const char* item : {"Main.xml", "img/logo.png", "libxldl.so"}) {
        EXPECT_TRUE(archive->find(item)) << item;
    }
    // The mask drops the file type bits, and an item without a Unix mode counts as 0, which fails
    // the comparison.
    EXPECT_EQ(archive->unixMode(*archive->find("libxldl.so")).value_or(0) & 0777, 0755u);
    // Just the item given as NAME=FILE is listed; the two files that came from the folder are not.
    EXPECT_EQ(listedItems(readBytes(list)), std::vector<std::string>{"libxldl.so"});

    // A folder that does not exist gives the empty archive, which still opens.
    const fs::path empty = dir.path() / "empty.zip";
    ASSERT_EQ(
        runProgram(kRespack, {"--zip", empty.string(), "--dir", (dir.path() / "none").string()}).exitCode, 0);
    const Bytes emptyBytes = readBytes(empty);
    // A zip without items is just its end of central directory record, 22 bytes when it has no
    // comment.
    EXPECT_EQ(emptyBytes.size(), 22u);
    EXPECT_TRUE(ZipArchive::open(emptyBytes));
}

// The expected outcome is taken from parseRelativeName itself instead of a table, so respack and
// the parser cannot drift apart unnoticed. For example, "Docs/" plus 255 letters must be packed
// and listed, while one letter more must make the command fail.
TEST(RespackTest, ListsExactlyTheNamesTheClientInstalls) {
    testing_support::TempDir dir;
    const std::string file = (dir.path() / "data").string();
    writeBytes(file, filler(10));
    const fs::path zip = dir.path() / "out.zip";
    const fs::path list = dir.path() / "Files.json";
    const std::string longest(255, 'n');
    // A NUL cannot reach respack through its arguments, nor "=" through NAME=FILE.
    const std::string names[] = {
        "libxldl.so",
        "Sounds/done.wav",
        ".hidden",
        "星海远征 v1.2.zip",
        longest,
        "Docs/" + longest,
        longest + "n",
        "Docs/" + longest + "n",
        "Docs/",
        "/",
        "/evil.so",
        "../evil.so",
        "Sounds/../../evil.so",
        "./evil.so",
        "Sounds//evil.so",
        "..",
        "a\\b",
        "..\\evil.so",
        "a\nb",
        "Sounds/a\tb",
        "a\x1b[1m",
        "a\x7f",
    };
    for (const std::string& name : names) {
        // Without this, an archive left by an earlier name would satisfy the existence check for a
        // name that is refused.
        fs::remove(zip);
        const std::optional<RelativeName> parsed = parseRelativeName(name);
        // An item the client takes for a folder gets no file from the archive.
        const bool clientInstalls = parsed && !parsed->folder;
        const ProgramResult result =
            runProgram(kRespack, {"--zip", zip.string(), "--files-json", list.string(), name + "=" + file});
        EXPECT_EQ(result.exitCode == 0, clientInstalls) << name;
        EXPECT_EQ(fs::exists(zip), clientInstalls) << name;
        if (clientInstalls) {
            // Comparing the whole list also shows that the name went through JSON unchanged,
            // including the non-ASCII one, and that nothing from an earlier run stayed in it.
            EXPECT_EQ(listedItems(readBytes(list)), std::vector<std::string>{name});
        }
    }
}

TEST(RespackTest, AppendsAPackageTheReaderFindsAndKeepsTheFileMode) {
    testing_support::TempDir dir;
    const fs::path exe = dir.path() / "Tavrinel2";
    writeBytes(exe, filler(5000), 0755);
    writeBytes(dir.path() / "skin.zip", filler(300, 'k'));
    ASSERT_EQ(
        runProgram(kRespack, {"--append", exe.string(), "Skin.zip=" + (dir.path() / "skin.zip").string()})
            .exitCode,
        0);
    // Appending must leave the program executable, so the permission bits are compared with the
    // 0755 it was written with.
    struct stat st {};
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    CResReader reader(exe);
    ASSERT_TRUE(reader.LoadIndex(reader.Locate()));
    Bytes out;
    ASSERT_TRUE(reader.ReadEntry("Skin.zip", out));
    EXPECT_EQ(out, filler(300, 'k'));
    // The package goes after the program: the first 5000 bytes have to be the original ones.
    const Bytes all = readBytes(exe);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 5000), filler(5000));
}

TEST(RespackTest, RefusesWhatTheClientCouldNotUse) {
    testing_support::TempDir dir;
    const fs::path exe = dir.path() / "Tavrinel2";
    writeBytes(exe, filler(5000), 0755);
    const std::string file = (dir.path() / "data").string();
    writeBytes(file, filler(10));
    // 64 characters are one too many once the terminating NUL is counted.
    const std::string longName(64, 'n');
    const fs::path zip = dir.path() / "out.zip";

    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a missing input", {"--append", exe.string(), "Skin.zip=" + file + ".missing"}},
        {"a name without room for its terminator", {"--append", exe.string(), longName + "=" + file}},
        {"not NAME=FILE", {"--append", exe.string(), file}},
        {"an item outside the installation folder", {"--zip", zip.string(), "../evil.so=" + file}},
        {"an absolute item", {"--zip", zip.string(), "/evil.so=" + file}},
        {"a file without a package", {"--list", file}},
        {"an unknown command", {"--pack", exe.string()}},
    };
    for (const Case& c : cases) {
        EXPECT_NE(runProgram(kRespack, c.args).exitCode, 0) << c.what;
    }
    // Checked after all the cases: a refused command must leave the executable as it was, with no
    // partial package at its end, and must not create the archive.
    EXPECT_EQ(readBytes(exe), filler(5000));
    EXPECT_FALSE(fs::exists(zip));
}

}  // namespace
