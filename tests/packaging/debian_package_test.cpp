// The Debian package as a user gets it: what it holds and needs, what the validators of Debian and of the
// software centres say of it, and the command it installs, unpacked into a folder of the test (dpkg -x:
// the files exactly as dpkg would put them below /, without touching this machine's packages; the package
// has no maintainer scripts that an installation would run besides).
#include "package/CResReader.h"
#include "package/file_crc32.h"
#include "support/eventually.h"
#include "support/file_identity.h"
#include "support/run_program.h"
#include "support/temp_home.h"
#include "support/test_x_server.h"

#include "devstore/devstore_fixture.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::eventually;
using testing_support::FileIdentity;
using testing_support::readFile;

const fs::path kDeb = TAVRINEL_DEB;
const std::string kPackage = TAVRINEL_PACKAGE;
const std::string kAppId = TAVRINEL_APP_ID;
const std::string kVersion = TAVRINEL_VERSION;
const fs::path kRespack = RESPACK_PATH;
const fs::path kCommand = "usr/bin/" + kPackage;
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string pathVariable() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

// Runs a tool of this machine, by name from PATH, with the test's own environment.
testing_support::ProgramResult tool(const std::string& name, const std::vector<std::string>& args,
                                    bool withStandardError = true) {
    std::vector<std::string> all{name};
    all.insert(all.end(), args.begin(), args.end());
    return testing_support::runProgram("/usr/bin/env", all,
                                       {.environment = std::nullopt, .withStandardError = withStandardError});
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The package names of a relation field ("a (>= 1), b | c" gives a, b, c).
std::set<std::string> relationNames(const std::string& field) {
    std::set<std::string> names;
    std::string name;
    bool inName = true;
    for (char c : field + ",") {
        if (c == ',' || c == '|') {
            if (!name.empty()) {
                names.insert(name);
            }
            name.clear();
            inName = true;
        } else if (c == ' ' || c == '(' || c == ':') {
            inName = inName && name.empty();
        } else if (inName) {
            name += c;
        }
    }
    return names;
}

std::string controlField(const std::string& field) {
    const auto result = tool("dpkg-deb", {"-f", kDeb.string(), field}, false);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::string value = result.output;
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// Width and height from a PNG file's header; zeros when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
    const std::string bytes = readFile(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return v;
    };
    return {be32(16), be32(20)};
}

// The value of `key` in a desktop entry's text; empty when it has none.
std::string desktopValue(const std::string& entry, const std::string& key) {
    for (const std::string& line : lines(entry)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

class DebianPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kDeb)) << kDeb << " is made by the test DebianPackage.Build";
        const auto unpacked = tool("dpkg", {"-x", kDeb.string(), root.path().string()});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
        fs::create_directory(runtimeDir());
        fs::permissions(runtimeDir(), fs::perms(0700), fs::perm_options::replace);
    }

    // A copy of the client that a test started and that did not end by itself is ended here, by its id.
    void TearDown() override {
        for (int pid : copiesRunning()) {
            ::kill(pid, SIGKILL);
        }
    }

    fs::path command() const { return root.path() / kCommand; }
    fs::path usersCopy() const { return home.dataHome() / "Tavrinel2" / "Tavrinel2"; }
    fs::path runtimeDir() const { return home.path() / "run"; }

    // The processes that run the user's copy, also one replaced since it started.
    std::vector<int> copiesRunning() const {
        std::vector<int> pids;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::error_code ignored;
            const std::string exe = fs::read_symlink(entry.path() / "exe", ignored).string();
            if (exe == usersCopy().string() || exe == usersCopy().string() + " (deleted)") {
                pids.push_back(std::stoi(name));
            }
        }
        return pids;
    }

    // A private home, no display unless a test adds one.
    std::map<std::string, std::string> environment() const {
        return {{"HOME", home.path().string()},
                {"XDG_CONFIG_HOME", home.configHome().string()},
                {"XDG_DATA_HOME", home.dataHome().string()},
                {"XDG_RUNTIME_DIR", runtimeDir().string()},
                {"TAVRINEL_LOGIN1_BUS", "off"},
                {"PATH", pathVariable()}};
    }

    // Starts the installed command as the desktop's menu does. The copy it hands over to writes where it
    // does, so this returns once that copy has ended too (without a display it ends at once).
    testing_support::ProgramResult startFromTheMenu() const {
        auto result = testing_support::runProgram(command(), {},
                                                  {.environment = environment(), .withStandardError = true});
        EXPECT_TRUE(copiesRunning().empty());
        return result;
    }

    // A newer build in the command's place: the same image with a package of other contents appended,
    // the one nearest the end counting, renamed over the command as dpkg does.
    void upgradeToANewerBuild() const {
        const testing_support::TempDir work;
        CResReader reader(command());
        reader.LoadIndex(reader.Locate());
        std::vector<std::string> items;
        for (const char* entry : {"Skin.zip", "Files.json", "Setup.zip"}) {
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(reader.ReadEntry(entry, bytes)) << entry;
            std::ofstream(work.path() / entry, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            items.push_back(std::string(entry) + "=" + (work.path() / entry).string());
        }
        testing_support::writeFile(work.path() / "Build.txt", "a newer build\n");
        items.push_back("Build.txt=" + (work.path() / "Build.txt").string());
        const fs::path newer = work.path() / kPackage;
        fs::copy_file(command(), newer);
        items.insert(items.begin(), {"--append", newer.string()});
        ASSERT_EQ(testing_support::runProgram(kRespack, items).exitCode, 0);
        fs::rename(newer, command());
    }

    testing_support::TempDir root;
    testing_support::TempHome home;
};

TEST_F(DebianPackageTest, HoldsTheCommandItsDesktopEntryIconsRecordAndDocuments) {
    std::set<std::string> expected = {
        "./" + kCommand.string(),
        "./usr/share/applications/" + kAppId + ".desktop",
        "./usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "./usr/share/doc/" + kPackage + "/copyright",
        "./usr/share/doc/" + kPackage + "/changelog.gz",
        "./usr/share/man/man1/" + kPackage + ".1.gz",
    };
    for (int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        expected.insert("./usr/share/icons/hicolor/" + folder + "/apps/" + kAppId + ".png");
    }
    const auto listing = tool("dpkg-deb", {"-c", kDeb.string()}, false);
    ASSERT_EQ(listing.exitCode, 0);
    std::set<std::string> files;
    for (const std::string& line : lines(listing.output)) {
        // "-rw-r--r-- root/root  323 2027-01-04 20:45 ./usr/..."
        if (!line.empty() && line[0] == '-') {
            files.insert(line.substr(line.find(" ./") + 1));
        }
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    }
    EXPECT_EQ(files, expected);

    // Each icon is of the size its folder says.
    for (int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const auto [width, height] =
            pngSize(root.path() / "usr/share/icons/hicolor" / folder / "apps" / (kAppId + ".png"));
        EXPECT_EQ(width, static_cast<std::uint32_t>(size)) << folder;
        EXPECT_EQ(height, static_cast<std::uint32_t>(size)) << folder;
    }

    // The command is stripped, and its resource package survived the stripping whole.
    const auto sections = tool("readelf", {"-S", "-W", command().string()}, false);
    EXPECT_EQ(sections.output.find(".symtab"), std::string::npos);
    EXPECT_EQ(sections.output.find(".debug_info"), std::string::npos);
    CResReader reader(command());
    const std::int64_t header = reader.Locate();
    ASSERT_LT(header, 0);
    reader.LoadIndex(header);
    for (const char* entry : {"Skin.zip", "Files.json", "Setup.zip"}) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(reader.ReadEntry(entry, bytes)) << entry;
        EXPECT_FALSE(bytes.empty()) << entry;
    }
}

// One id names the desktop entry, the icon and the record, one version the package and the record, and
// the entry starts the installed command.
TEST_F(DebianPackageTest, OneIdAndOneVersionThroughout) {
    const std::string entry = readFile(root.path() / "usr/share/applications" / (kAppId + ".desktop"));
    EXPECT_EQ(desktopValue(entry, "Icon"), kAppId);
    EXPECT_EQ(desktopValue(entry, "Exec"), kPackage);
    const std::string record = readFile(root.path() / "usr/share/metainfo" / (kAppId + ".metainfo.xml"));
    EXPECT_NE(record.find("<id>" + kAppId + "</id>"), std::string::npos);
    EXPECT_NE(record.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(record.find("<release version=\"" + kVersion + "\" date=\""), std::string::npos);
    EXPECT_NE(record.find("<content_attribute id=\"money-purchasing\">"), std::string::npos);
    EXPECT_EQ(controlField("Package"), kPackage);
    EXPECT_EQ(controlField("Version"), kVersion);
}

// The libraries the client and its engine link come from the binaries; the ones the client opens at run
// time and what is no library are named by hand; nothing the build alone needs; and each relation can be
// met on this machine.
TEST_F(DebianPackageTest, DependsNameWhatTheClientAndItsEngineNeedAndCanBeMet) {
    const std::string depends = controlField("Depends");
    const std::string recommends = controlField("Recommends");
    const std::set<std::string> needed = relationNames(depends);
    struct Need {
        const char* package;
        const char* why;
    };
    const Need needs[] = {
        {"libc6", "linked"},
        {"libstdc++6", "linked"},
        {"libqt6core6", "linked"},
        {"libqt6widgets6", "linked"},
        {"libcurl4", "the engine links it, the client opens it"},
        {"libssl3", "the engine links it"},
        {"libzip4", "the client opens it for the skin"},
        {"qt6-qpa-plugins", "the window system's plugin"},
        {"fonts-noto-cjk", "the Chinese texts"},
    };
    for (const Need& need : needs) {
        EXPECT_EQ(needed.count(need.package), 1u) << need.package << " (" << need.why << ") in " << depends;
    }
    const std::set<std::string> recommended = relationNames(recommends);
    for (const char* package : {"xdg-utils", "qt6-translations-l10n"}) {
        EXPECT_EQ(recommended.count(package), 1u) << package << " in " << recommends;
    }
    for (const std::set<std::string>* field : {&needed, &recommended}) {
        for (const std::string& name : *field) {
            EXPECT_FALSE(name.ends_with("-dev")) << name;
        }
    }

    const auto simulated = tool("apt-get", {"install", "--simulate", "--no-install-recommends", "-o",
                                            "Debug::NoLocking=1", fs::absolute(kDeb).string()});
    EXPECT_EQ(simulated.exitCode, 0) << simulated.output;
    EXPECT_NE(simulated.output.find("Inst " + kPackage + " "), std::string::npos) << simulated.output;
}

TEST_F(DebianPackageTest, PassesLintianAppStreamAndDesktopEntryValidation) {
    struct Validator {
        std::string name;
        std::vector<std::string> args;
    };
    const Validator validators[] = {
        // Informational tags are not shown; an error or a warning fails.
        {"lintian", {"--fail-on", "error,warning", kDeb.string()}},
        {"appstreamcli",
         {"validate", "--no-net",
          (root.path() / "usr/share/metainfo" / (kAppId + ".metainfo.xml")).string()}},
        {"desktop-file-validate",
         {(root.path() / "usr/share/applications" / (kAppId + ".desktop")).string()}},
    };
    for (const Validator& validator : validators) {
        // Standard output only: lintian tells on standard error that it runs as root.
        const auto result = tool(validator.name, validator.args, false);
        EXPECT_EQ(result.exitCode, 0) << validator.name << ":\n" << result.output;
        for (const std::string& line : lines(result.output)) {
            EXPECT_FALSE(line.rfind("E:", 0) == 0 || line.rfind("W:", 0) == 0)
                << validator.name << ": " << line;
        }
    }
}

// Started from the menu on a desktop (a private X server) against a store on this machine, the installed
// command installs the client for the user, hands over, and the user's copy shows the catalogue.
TEST_F(DebianPackageTest, InstalledCommandShowsTheCatalogueOnTheDesktop) {
    devstore_testing::RunningStore store;
    const testing_support::TestXServer x("1280x800x24");
    ASSERT_FALSE(x.display().empty());
    const fs::path report = home.path() / "catalogue.txt";
    auto env = environment();
    env["DISPLAY"] = x.display();
    for (const char* name : {"TAVRINEL_STORE_HOST", "TAVRINEL_FILES_HOST", "TAVRINEL_CA_FILE"}) {
        env[name] = std::getenv(name);
    }
    env["TAVRINEL_CATALOGUE_PROBE"] = report.string();

    const auto started =
        testing_support::runProgram(command(), {}, {.environment = env, .withStandardError = true});
    EXPECT_EQ(started.exitCode, 0) << started.output;
    EXPECT_TRUE(fs::exists(usersCopy()));
    // The user's copy, which writes where the command does, has quit by itself once the whole catalogue
    // was in its window.
    EXPECT_TRUE(copiesRunning().empty());
    ASSERT_TRUE(fs::exists(report)) << started.output;
    const auto catalogue = devstore_testing::smallCatalogue();
    const auto shown = std::count_if(catalogue.games.begin(), catalogue.games.end(),
                                     [](const auto& game) { return game.visible; });
    const std::string said = readFile(report);
    EXPECT_EQ(said.rfind("catalogue games=" + std::to_string(shown) + " fill_ms=", 0), 0u) << said;
    EXPECT_EQ(said.find("fill_ms=-"), std::string::npos) << said;
}

// The same package started again leaves the user's copy as it is (a client may run from it); a newer one,
// as an upgrade puts it in place, replaces the copy at its next start.
TEST_F(DebianPackageTest, ANewerPackagedBuildReplacesTheUsersCopyAndTheSameOneLeavesIt) {
    EXPECT_EQ(startFromTheMenu().exitCode, 0);
    ASSERT_TRUE(fs::exists(usersCopy()));
    const FileIdentity installed = FileIdentity::of(usersCopy());

    const auto again = startFromTheMenu();
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(FileIdentity::of(usersCopy()) == installed);

    ASSERT_NO_FATAL_FAILURE(upgradeToANewerBuild());

    const auto upgraded = startFromTheMenu();
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.output;
    EXPECT_FALSE(FileIdentity::of(usersCopy()) == installed);
    EXPECT_TRUE(readFile(usersCopy()) == readFile(command()));
}

// After an upgrade, the user's copy started as autostart and the desktop shortcut start it ("/fix")
// replaces itself with the newer build, and the process that goes on runs that build: it holds the
// single-instance lock again, since a start from the menu brings it to the front.
TEST_F(DebianPackageTest, AfterAnUpgradeTheCopyStartedAtLoginRunsTheNewerBuild) {
    EXPECT_EQ(startFromTheMenu().exitCode, 0);
    ASSERT_TRUE(fs::exists(usersCopy()));
    ASSERT_NO_FATAL_FAILURE(upgradeToANewerBuild());
    const std::uint32_t newer = FileCrc32(command());

    devstore_testing::RunningStore store;
    const fs::path front = home.path() / "front.txt";
    auto env = environment();
    env["QT_QPA_PLATFORM"] = "offscreen";
    for (const char* name : {"TAVRINEL_STORE_HOST", "TAVRINEL_FILES_HOST", "TAVRINEL_CA_FILE"}) {
        env[name] = std::getenv(name);
    }
    env["TAVRINEL_FRONT_REPORT"] = front.string();
    testing_support::BackgroundProgram copy(
        usersCopy(), {"/fix"}, {.environment = env, .withStandardError = true, .parentDeathSignal = SIGTERM});
    ASSERT_TRUE(copy.started());

    // The image the copy's process runs, once it is the newer build (the old one, replaced under it,
    // would still read as the old bytes).
    std::vector<int> running;
    EXPECT_TRUE(eventually(
        [&] {
            running = copiesRunning();
            return running.size() == 1 && FileCrc32("/proc/" + std::to_string(running[0]) + "/exe") == newer;
        },
        60s))
        << "the copy never ran as the newer build";
    EXPECT_FALSE(copy.exitCode().has_value());
    EXPECT_EQ(FileCrc32(usersCopy()), newer);

    const auto again =
        testing_support::runProgram(command(), {}, {.environment = env, .withStandardError = true});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(eventually([&] { return fs::exists(front); }, 60s))
        << "the running copy was not asked to the front";
    EXPECT_EQ(copiesRunning(), running);
}

}  // namespace
