// The hand-over between real processes: a packed executable installs itself, starts the installed copy
// and ends; the installed copy goes on.
#include "package_fixture.h"
#include "support/eventually.h"
#include "support/file_identity.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace package_fixture;
using testing_support::eventually;
using testing_support::FileIdentity;
using testing_support::ProgramResult;
using testing_support::runProgram;
namespace fs = std::filesystem;

const fs::path kRespack = RESPACK_PATH;
const fs::path kPackedProbe = PACKAGE_PROBE_PATH;

// What the probe's open descriptors lead to, with the numbers of the moment (its id, a pipe's inode)
// left out.
std::string descriptorKinds(const std::string& open) {
    std::string kinds;
    for (const char c : open) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            kinds += c;
        } else if (kinds.empty() || kinds.back() != '#') {
            kinds += '#';
        }
    }
    return kinds;
}

class RelaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(parts_.path() / "Skin.zip", zipOf({{"Main.xml", bytesOf("<Window/>"), 0644}}));
        writeBytes(parts_.path() / "Files.json", bytesOf(R"({"files": ["libxldl.so", "Sounds/done.wav"]})"));
        writeBytes(parts_.path() / "Setup.zip", zipOf({{"libxldl.so", filler(4000, 'e'), 0755},
                                                       {"Sounds/done.wav", filler(100, 's'), 0644}}));
    }

    fs::path installDir() const { return home_.dataHome() / "Tavrinel2"; }

    // The probe as downloaded under `name`, with a package of our test engine appended after the
    // one the build gave it: the header nearest the end wins.
    fs::path download(const std::string& name) {
        const fs::path file = downloads_.path() / name;
        fs::copy_file(kPackedProbe, file, fs::copy_options::overwrite_existing);
        const ProgramResult packed = runProgram(
            kRespack, {"--append", file.string(), "Skin.zip=" + (parts_.path() / "Skin.zip").string(),
                       "Files.json=" + (parts_.path() / "Files.json").string(),
                       "Setup.zip=" + (parts_.path() / "Setup.zip").string()});
        EXPECT_EQ(packed.exitCode, 0);
        return file;
    }

    // What the copy that went on reported, once it has (it writes the report whole, by a rename).
    std::map<std::string, std::string> awaitReport() {
        EXPECT_TRUE(eventually([&] { return fs::exists(report_); }, std::chrono::seconds(30)))
            << "the copy that went on never reported";
        std::map<std::string, std::string> values;
        std::istringstream in(fs::exists(report_) ? testing_support::readFile(report_) : "");
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        fs::remove(report_);
        return values;
    }

    testing_support::TempHome home_;
    testing_support::TempDir downloads_;
    testing_support::TempDir parts_;
    fs::path report_ = home_.path() / "report.txt";
    testing_support::ScopedEnv reportEnv_{"TAVRINEL_PROBE_REPORT", report_.string()};
};

TEST_F(RelaunchTest, TheDownloadHandsOverToTheInstalledCopyWhichKeepsItsChannel) {
    const fs::path first = download("Tavrinel2_abc");
    EXPECT_EQ(runProgram(first, {}).exitCode, 0);
    auto report = awaitReport();
    EXPECT_EQ(report["channel"], "abc");
    EXPECT_EQ(report["fix"], "1");
    EXPECT_EQ(report["cwd"], installDir().string());
    EXPECT_EQ(report["exe"], (installDir() / "Tavrinel2").string());
    EXPECT_EQ(testing_support::readFile(installDir() / "Config.dat"), "abc");
    EXPECT_EQ(readBytes(installDir() / "libxldl.so"), filler(4000, 'e'));
    EXPECT_EQ(readBytes(installDir() / "Sounds" / "done.wav"), filler(100, 's'));
    EXPECT_EQ(readBytes(installDir() / "Tavrinel2"), readBytes(first));
    const FileIdentity installed = FileIdentity::of(installDir() / "Tavrinel2");

    // A later download from another channel takes over the record; the program is the same, so the
    // installed file is left as it is.
    EXPECT_EQ(runProgram(download("Tavrinel2_xyz"), {}).exitCode, 0);
    report = awaitReport();
    EXPECT_EQ(report["channel"], "xyz");
    EXPECT_EQ(testing_support::readFile(installDir() / "Config.dat"), "xyz");
    EXPECT_TRUE(FileIdentity::of(installDir() / "Tavrinel2") == installed);

    // The switch in capitals: the installed copy goes on itself, reading the recorded channel.
    EXPECT_EQ(runProgram(installDir() / "Tavrinel2", {"/FIX"}).exitCode, 0);
    ASSERT_TRUE(fs::exists(report_));
    report = awaitReport();
    EXPECT_EQ(report["channel"], "xyz");
    EXPECT_EQ(report["fix"], "1");
}

// A copy that has started goes on reading its own package after a new program has been installed over
// the file it was started from.
TEST_F(RelaunchTest, ACopyWhoseFileIsReplacedKeepsReadingItsOwnPackage) {
    EXPECT_EQ(runProgram(download("Tavrinel2_abc"), {}).exitCode, 0);
    awaitReport();
    const fs::path installed = installDir() / "Tavrinel2";
    const fs::path hold = home_.path() / "hold";
    testing_support::ScopedEnv holdEnv{"TAVRINEL_PROBE_HOLD", hold.string()};
    testing_support::BackgroundProgram running(installed, {"/fix"});
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(eventually([&] { return fs::exists(hold); }, std::chrono::seconds(30)))
        << "the started copy holds before reading its package";

    // Another program under the installed name, put there the way an installation puts it.
    const fs::path other = installDir() / "Tavrinel2.new";
    writeBytes(other, filler(100000, 'n'), 0755);
    fs::rename(other, installed);
    fs::remove(hold);

    EXPECT_EQ(running.exitCode(std::chrono::seconds(30)), 0);
    auto report = awaitReport();
    EXPECT_EQ(report["channel"], "abc");
    EXPECT_EQ(report["fix"], "1");
    EXPECT_EQ(report["exe"], installed.string());
}

// The installed copy started as autostart starts it, after the program it was installed from was replaced
// by a newer build: the same process goes on as the new copy, which holds nothing of the old image.
TEST_F(RelaunchTest, TheCopyStartedAfterAnUpgradeRunsAsTheNewBuild) {
    const fs::path packaged = download("tavrinel2");
    EXPECT_EQ(runProgram(packaged, {}).exitCode, 0);
    awaitReport();
    const fs::path installed = installDir() / "Tavrinel2";

    writeBytes(parts_.path() / "Setup.zip",
               zipOf({{"libxldl.so", filler(5000, 'E'), 0755}, {"Sounds/done.wav", filler(100, 's'), 0644}}));
    fs::rename(download("next"), packaged);

    const ProgramResult started =
        runProgram(installed, {"/fix"}, {.environment = std::nullopt, .withStandardError = true});
    EXPECT_EQ(started.exitCode, 0) << started.output;
    auto report = awaitReport();
    EXPECT_EQ(report["image"], std::to_string(crcOf(readBytes(packaged)))) << started.output;
    EXPECT_EQ(report["exe"], installed.string());
    EXPECT_EQ(report["fix"], "1");
    EXPECT_EQ(report["open"].find("(deleted)"), std::string::npos) << report["open"];
    EXPECT_EQ(readBytes(installed), readBytes(packaged));
    EXPECT_EQ(readBytes(installDir() / "libxldl.so"), filler(5000, 'E'));

    // Started again, the new copy is the program it came from and goes on at once, holding what the
    // updated one held: the update left nothing open in it.
    const ProgramResult again =
        runProgram(installed, {"/fix"}, {.environment = std::nullopt, .withStandardError = true});
    EXPECT_EQ(again.output, "");
    const auto afresh = awaitReport();
    EXPECT_EQ(afresh.at("image"), report["image"]);
    EXPECT_EQ(descriptorKinds(afresh.at("open")), descriptorKinds(report["open"]));
}

}  // namespace
