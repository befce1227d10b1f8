#include "package/CResReader.h"

#include "largest_allocation.h"
#include "package_fixture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace package_fixture;
namespace fs = std::filesystem;

const Bytes kEngine = filler(9000, 'e');
const Bytes kSound = filler(3000, 's');
const Bytes kHelp = bytesOf("{\\rtf1 help}");

// The engine is the one file stored as 0755, which lets a test see that the archive's mode reaches
// the installed file. The trailing slash makes Docs/ a folder entry without data.
Bytes engineZip() {
    return zipOf({{"libxldl.so", kEngine, 0755},
                  {"Help.rtf", kHelp, 0644},
                  {"Sounds/download-complete.wav", kSound, 0644},
                  {"Docs/", {}, 0755}});
}

struct Launch {
    fs::path program;
    std::vector<std::string> args;
    fs::path workDir;
};

struct Exec {
    fs::path program;
    std::vector<std::string> args;
    bool operator==(const Exec&) const = default;
};

// Every entry below `folder` as a process that runs from it sees it: a file written over, renamed into
// place or added changes the picture.
std::map<fs::path, std::tuple<ino_t, long, long>> picture(const fs::path& folder) {
    std::map<fs::path, std::tuple<ino_t, long, long>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        entries[entry.path()] = {st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
    return entries;
}

class BootstrapTest : public ::testing::Test {
protected:
    fs::path installDir() const { return home_.dataHome() / "Tavrinel2"; }
    fs::path installed() const { return installDir() / "Tavrinel2"; }

    // A downloaded executable carrying a package of the three entries; a null entry is left out.
    fs::path downloaded(const std::string& name, std::optional<std::string> filesJson,
                        std::optional<Bytes> setupZip, char seed = 'x') {
        // Skin.zip goes in whatever the arguments are, so the package still has an entry when both
        // others are left out.
        std::vector<respack::PackageItem> items{{"Skin.zip", zipOf({})}};
        if (filesJson) {
            items.push_back({"Files.json", bytesOf(*filesJson)});
        }
        if (setupZip) {
            items.push_back({"Setup.zip", *setupZip});
        }
        const fs::path file = downloads_.path() / name;
        // The seed changes the program bytes in front of the package but not their number, so two
        // downloads can differ in content and still be equally long.
        writeBytes(file, packed(filler(20000, seed), items), 0755);
        return file;
    }

    fs::path standardDownload(const std::string& name = "Tavrinel2_abc", char seed = 'x') {
        return downloaded(name, R"({"files": ["libxldl.so", "Help.rtf", "Sounds/download-complete.wav"]})",
                          engineZip(), seed);
    }

    int run(const fs::path& executable, const std::string& channel, bool fix) {
        CResReader reader(executable);
        reader.LoadIndex(reader.Locate());
        BootstrapContext context;
        context.channel = channel;
        context.fix = fix;
        context.installDir = installDir();
        context.runningExecutable = runningOverride_.empty() ? executable : runningOverride_;
        context.origin = originOverride_ ? *originOverride_ : executable;
        context.arguments = arguments_;
        context.showError = [this](std::string_view text) { messages_.emplace_back(text); };
        context.launch = [this](const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& workDir) {
            launches_.push_back({program, args, workDir});
            return true;
        };
        context.endProcess = [this](int code) { ends_.push_back(code); };
        context.exec = [this](const fs::path& program, const std::vector<std::string>& args) {
            execs_.push_back({program, args});
        };
        const int result = reader.Bootstrap(context);
        channel_ = context.channel;
        return result;
    }

    // The ASSERT leaves just this helper when it fails, which is enough to keep launches_[0] from
    // being read on an empty vector.
    void expectHandedOver() {
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_EQ(launches_[0].program, installed());
        EXPECT_EQ(launches_[0].args, std::vector<std::string>{"/fix"});
        EXPECT_EQ(launches_[0].workDir, installDir());
        EXPECT_EQ(ends_, std::vector<int>{0});
    }

    // Covers every run since the two lists were last cleared, so one call after a loop checks all
    // its cases.
    void expectNothingStarted() {
        EXPECT_TRUE(launches_.empty());
        EXPECT_TRUE(ends_.empty());
    }

    std::vector<std::string> messages() const { return messages_; }

    testing_support::TempHome home_;
    testing_support::TempDir downloads_;
    fs::path runningOverride_;
    std::optional<fs::path> originOverride_;
    std::vector<std::string> arguments_{"Tavrinel2", "/fix"};
    std::vector<std::string> messages_;
    std::vector<Launch> launches_;
    std::vector<Exec> execs_;
    std::vector<int> ends_;
    std::string channel_;
};

// Permission bits only: the mask drops the file type. The struct starts zeroed, so a file that
// cannot be examined gives 0 and matches no expected mode.
unsigned modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
}

// Two start-ups in a row: the download installs everything and ends with 0, then the installed
// copy runs with `fix` set and must return 1 without launching again.
TEST_F(BootstrapTest, FirstStartInstallsRecordsTheChannelAndHandsOverToTheInstalledCopy) {
    const fs::path exe = standardDownload("Tavrinel2_abc");
    EXPECT_EQ(run(exe, "abc", false), 0);

    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(readBytes(installDir() / "libxldl.so"), kEngine);
    EXPECT_EQ(modeOf(installDir() / "libxldl.so"), 0755u);
    EXPECT_EQ(readBytes(installDir() / "Help.rtf"), kHelp);
    EXPECT_EQ(readBytes(installDir() / "Sounds" / "download-complete.wav"), kSound);
    EXPECT_EQ(testing_support::readFile(installDir() / "Config.dat"), "abc");
    // The installed program is the whole download including its package, which is why the second
    // run can load an index from it.
    EXPECT_EQ(readBytes(installed()), readBytes(exe));
    EXPECT_EQ(modeOf(installed()), 0755u);
    expectHandedOver();

    // The relaunched copy: its own name names no channel, Config.dat does.
    launches_.clear();
    ends_.clear();
    EXPECT_EQ(run(installed(), "main", true), 1);
    EXPECT_EQ(channel_, "abc");
    expectNothingStarted();
    EXPECT_TRUE(messages().empty());
}

// A named channel wins and is written to Config.dat; with "main" a non-empty record takes over and
// stays as it is. With "abc" recorded, "main" yields "abc", while "xyz" yields "xyz" and rewrites
// the file. All runs set `fix`, so each returns 1 and none hands over.
TEST_F(BootstrapTest, KeepsTheChannelInConfigDat) {
    struct Case {
        const char* what;
        std::optional<std::string> recorded;
        std::string channel;
        std::string expectedChannel;
        std::optional<std::string> expectedRecord;
    };
    const Case cases[] = {
        {"nothing named, nothing recorded", std::nullopt, "main", "main", std::nullopt},
        {"an empty record counts as none", "", "main", "main", ""},
        {"the record supplies the channel", "abc", "main", "abc", "abc"},
        {"a later download overwrites the record", "abc", "xyz", "xyz", "xyz"},
        {"a first download records its channel", std::nullopt, "q1", "q1", "q1"},
    };
    const fs::path exe = standardDownload();
    for (const Case& c : cases) {
        // Only the record is reset between cases, as the one before may have left its own; the
        // installed items stay.
        fs::remove(installDir() / "Config.dat");
        if (c.recorded) {
            testing_support::writeFile(installDir() / "Config.dat", *c.recorded);
        }
        EXPECT_EQ(run(exe, c.channel, true), 1) << c.what;
        EXPECT_EQ(channel_, c.expectedChannel) << c.what;
        const bool recorded = fs::exists(installDir() / "Config.dat");
        EXPECT_EQ(recorded, c.expectedRecord.has_value()) << c.what;
        if (recorded && c.expectedRecord) {
            EXPECT_EQ(testing_support::readFile(installDir() / "Config.dat"), *c.expectedRecord) << c.what;
        }
    }
    expectNothingStarted();
}

// Reading Config.dat must neither block nor grow without limit: opening a pipe for reading can
// wait for a writer, /dev/zero has no end, and the last file holds 8 MiB (8 << 20 bytes). Each
// case expects the channel to stay "main" and no single allocation to reach 1 MiB (1 << 20).
TEST_F(BootstrapTest, AConfigDatThatIsNoShortFileCountsAsNone) {
    const fs::path config = installDir() / "Config.dat";
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(config / "inside"); }},
        {"a pipe nobody writes to", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", config); }},
        {"a regular file far longer than a channel",
         [&] { testing_support::writeFile(config, std::string(8 << 20, 'a')); }},
    };
    const fs::path exe = standardDownload();
    for (const Case& c : cases) {
        // For a link this removes the link itself and not its target.
        fs::remove_all(config);
        fs::create_directories(installDir());
        c.make();
        // Reset after make(), whose own 8 MiB string would otherwise count against the run.
        resetLargestAllocation();
        EXPECT_EQ(run(exe, "main", true), 1) << c.what;
        EXPECT_EQ(channel_, "main") << c.what;
        EXPECT_LT(largestAllocation(), std::size_t{1} << 20) << c.what;
        EXPECT_TRUE(messages().empty()) << c.what;

        // A named channel is still recorded in place of a file, and nothing stops start-up where it cannot
        // be.
        EXPECT_EQ(run(exe, "abc", true), 1) << c.what;
        EXPECT_EQ(channel_, "abc") << c.what;
    }
    // Sees the last case only, since remove_all wiped the earlier ones: the long regular file has
    // been replaced by the three bytes of the new channel.
    EXPECT_EQ(testing_support::readFile(config), "abc");
    expectNothingStarted();
}

// An item already present keeps its content even if the archive holds another, and a listed name
// that the archive lacks is skipped without a message or a changed result.
TEST_F(BootstrapTest, ExtractsOnlyListedItemsThatAreNotInstalledYet) {
    testing_support::writeFile(installDir() / "libxldl.so", "older engine");
    const fs::path exe = downloaded(
        "Tavrinel2",
        R"({"files": ["libxldl.so", "HELP.RTF", "Sounds/download-complete.wav", "Docs/", "Gone.dll"]})",
        engineZip());
    EXPECT_EQ(run(exe, "main", true), 1);

    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(testing_support::readFile(installDir() / "libxldl.so"), "older engine");
    // Found ignoring case, installed under the listed name.
    EXPECT_EQ(readBytes(installDir() / "HELP.RTF"), kHelp);
    EXPECT_EQ(readBytes(installDir() / "Sounds" / "download-complete.wav"), kSound);
    EXPECT_TRUE(fs::is_directory(installDir() / "Docs"));
    EXPECT_FALSE(fs::exists(installDir() / "Gone.dll"));
}

TEST_F(BootstrapTest, AnEmptyListStillRecordsTheChannelAndHandsOver) {
    const fs::path exe = downloaded("Tavrinel2_abc", R"({"files": []})", engineZip());
    // The folder must be absent beforehand, which shows that the run creates it even when there is
    // no item to install.
    ASSERT_FALSE(fs::exists(installDir()));
    EXPECT_EQ(run(exe, "abc", false), 0);

    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(fs::exists(installDir() / "libxldl.so"));
    EXPECT_EQ(testing_support::readFile(installDir() / "Config.dat"), "abc");
    EXPECT_EQ(readBytes(installed()), readBytes(exe));
    expectHandedOver();
}

// A client may be running from the installed executable: an identical one is left alone, so the file
// it runs stays the same file (inode and modification time).
TEST_F(BootstrapTest, ReplacesTheInstalledExecutableOnlyWhenItDiffers) {
    enum class Installed { None, Identical, Older, IdenticalNotExecutable, LinkToTheDownload };
    struct Case {
        const char* what;
        Installed installed;
        // Whether inode and modification time must be the same after the run.
        bool kept;
    };
    const Case cases[] = {
        {"none installed", Installed::None, false},
        {"identical copy installed", Installed::Identical, true},
        {"older copy installed", Installed::Older, false},
        {"identical copy that cannot be started", Installed::IdenticalNotExecutable, false},
        {"a link to the download", Installed::LinkToTheDownload, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(installDir());
        launches_.clear();
        ends_.clear();
        const fs::path exe = standardDownload("Tavrinel2", 'x');
        switch (c.installed) {
            case Installed::None:
                break;
            case Installed::Identical:
                writeBytes(installed(), readBytes(exe), 0755);
                break;
            case Installed::Older:
                // Same entries and same filler length as the download, so comparing sizes alone
                // would take this copy for an identical one.
                writeBytes(installed(), readBytes(standardDownload("Other", 'o')), 0755);
                break;
            case Installed::IdenticalNotExecutable:
                // The bytes match, only the mode differs. A chmod in place would change neither
                // inode nor modification time, so `kept` being false asks for a new file here.
                writeBytes(installed(), readBytes(exe), 0644);
                break;
            case Installed::LinkToTheDownload:
                fs::create_directories(installDir());
                // Read through the link, the content is identical, yet the run must leave a
                // regular file of its own here.
                fs::create_symlink(exe, installed());
                break;
        }
        struct stat before {};
        // lstat describes the link itself; stat would report the download behind it and hide
        // whether the link was replaced.
        const bool existed = ::lstat(installed().c_str(), &before) == 0;

        EXPECT_EQ(run(exe, "main", false), 0) << c.what;
        struct stat after {};
        ASSERT_EQ(::lstat(installed().c_str(), &after), 0) << c.what;
        EXPECT_TRUE(S_ISREG(after.st_mode)) << c.what;
        EXPECT_EQ(after.st_mode & 0777, 0755u) << c.what;
        EXPECT_EQ(readBytes(installed()), readBytes(exe)) << c.what;
        if (existed) {
            const bool sameFile = after.st_ino == before.st_ino &&
                                  after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                                  after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
            EXPECT_EQ(sameFile, c.kept) << c.what;
        }
        expectHandedOver();
    }
    EXPECT_TRUE(messages().empty());
}

// Another build of the client brings its own engine: its files replace installed ones that differ, while
// a start of the client already installed (or its own start with "/fix") adds only what is missing.
TEST_F(BootstrapTest, AnotherBuildReplacesTheSetupFilesThatDifferFromItsOwn) {
    struct Case {
        const char* what;
        bool installedIsAnotherBuild;
        bool fix;
        bool replaced;
    };
    const Case cases[] = {
        {"another build installed", true, false, true},
        {"this build installed", false, false, false},
        {"another build installed, started with /fix", true, true, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(installDir());
        launches_.clear();
        ends_.clear();
        const fs::path exe = standardDownload("Tavrinel2", 'x');
        writeBytes(installed(), readBytes(c.installedIsAnotherBuild ? standardDownload("Old", 'o') : exe),
                   0755);
        testing_support::writeFile(installDir() / "libxldl.so", "older engine");
        writeBytes(installDir() / "Help.rtf", kHelp, 0644);
        testing_support::TempDir outside;
        testing_support::writeFile(outside.path() / "sound.wav", "not ours");
        fs::create_directories(installDir() / "Sounds");
        fs::create_symlink(outside.path() / "sound.wav", installDir() / "Sounds" / "download-complete.wav");
        struct stat helpBefore {};
        ::stat((installDir() / "Help.rtf").c_str(), &helpBefore);

        run(exe, "main", c.fix);
        EXPECT_TRUE(messages().empty()) << c.what;
        EXPECT_EQ(readBytes(installDir() / "libxldl.so"), c.replaced ? kEngine : bytesOf("older engine"))
            << c.what;
        if (c.replaced) {
            EXPECT_EQ(modeOf(installDir() / "libxldl.so"), 0755u) << c.what;
        }
        // An identical file is left as it is; a link is never written through.
        struct stat helpAfter {};
        ::stat((installDir() / "Help.rtf").c_str(), &helpAfter);
        EXPECT_EQ(helpAfter.st_ino, helpBefore.st_ino) << c.what;
        EXPECT_TRUE(fs::is_symlink(installDir() / "Sounds" / "download-complete.wav")) << c.what;
        EXPECT_EQ(testing_support::readFile(outside.path() / "sound.wav"), "not ours") << c.what;
    }
}

// The package loads from a real download, but the running program is given as a path that does not
// exist, so it cannot be copied. The result is 0 with neither a launch nor a process end, and the
// old 500-byte copy is gone instead of being started.
TEST_F(BootstrapTest, AStaleInstalledCopyThatCannotBeReplacedIsRemovedAndReported) {
    writeBytes(installed(), filler(500, 'o'), 0755);
    runningOverride_ = downloads_.path() / "vanished";
    EXPECT_EQ(run(standardDownload(), "main", false), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(kMessageEngineFailed)});
    EXPECT_FALSE(fs::exists(installed()));
    expectNothingStarted();
}

// An absent entry stops start-up silently, while a malformed Files.json also shows the damage
// message. An unreadable Setup.zip shows it too but returns 1, and even with `fix` off nothing is
// handed over. No case may leave an item, a Config.dat or an installed program.
TEST_F(BootstrapTest, ADamagedPackageStopsStartUp) {
    const std::string damaged(kMessageDamaged);
    const std::string goodList = R"({"files": ["libxldl.so"]})";
    std::string deep;
    // Opening brackets only, so a parser descends through them before it meets the end of the
    // text.
    for (int i = 0; i < 200; ++i) {
        deep += "[";
    }
    struct Case {
        const char* what;
        std::optional<std::string> filesJson;
        std::optional<Bytes> setupZip;
        int result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"no Files.json", std::nullopt, engineZip(), 0, {}},
        {"no Setup.zip", goodList, std::nullopt, 0, {}},
        {"Files.json is not JSON", "files: libxldl.so", engineZip(), 0, {damaged}},
        {"Files.json is an array", R"(["libxldl.so"])", engineZip(), 0, {damaged}},
        {"Files.json nests too deep", R"({"files": )" + deep, engineZip(), 0, {damaged}},
        {"Setup.zip is no zip: start-up goes on", goodList, bytesOf("PK but not really"), 1, {damaged}},
        {"files is not an array", R"({"files": "libxldl.so"})", engineZip(), 0, {damaged}},
        {"files is missing", R"({"list": ["libxldl.so"]})", engineZip(), 0, {damaged}},
        {"an element is not a string", R"({"files": ["libxldl.so", 7]})", engineZip(), 0, {damaged}},
    };
    for (const Case& c : cases) {
        messages_.clear();
        EXPECT_EQ(run(downloaded("Tavrinel2_abc", c.filesJson, c.setupZip), "abc", false), c.result)
            << c.what;
        EXPECT_EQ(messages(), c.messages) << c.what;
        EXPECT_FALSE(fs::exists(installDir() / "libxldl.so")) << c.what;
        EXPECT_FALSE(fs::exists(installDir() / "Config.dat")) << c.what;
        EXPECT_FALSE(fs::exists(installed())) << c.what;
    }
    expectNothingStarted();
}

// One bad name rejects the whole list: libxldl.so is listed first and is valid, yet it must not be
// installed either. Names such as "./evil.so" and "Sounds//evil.so" would stay inside the folder
// but are refused as well.
TEST_F(BootstrapTest, NamesThatReachOutsideTheInstallationFolderWriteNothing) {
    testing_support::TempDir outside;
    const std::string absolute = (outside.path() / "evil.so").string();
    // The last name needs its explicit length of 12 (7 + 1 + 4), because a plain literal would end
    // at the NUL and become "evil.so".
    const std::string names[] = {
        "../evil.so",
        "Sounds/../../evil.so",
        "..\\evil.so",
        "Sounds\\..\\..\\evil.so",
        absolute,
        "./evil.so",
        "Sounds//evil.so",
        "",
        "..",
        "Sounds/./evil.so",
        "/",
        std::string("evil.so\0.txt", 12),
    };
    for (const std::string& name : names) {
        messages_.clear();
        // The archive holds "x" in place of an empty name or "/", while Files.json still lists the
        // name under test.
        const std::string stored = name.empty() || name == "/" ? "x" : name;
        const Bytes zip = zipOf({{"libxldl.so", kEngine, 0644}, {stored, bytesOf("evil"), 0644}});
        // Escaped as JSON so that the NUL and the backslashes arrive as written.
        std::string escaped;
        for (char ch : name) {
            if (ch == '\\' || ch == '"') {
                escaped += '\\';
                escaped += ch;
            } else if (ch == '\0') {
                escaped += "\\u0000";
            } else {
                escaped += ch;
            }
        }
        const std::string list = R"({"files": ["libxldl.so", ")" + escaped + R"("]})";
        EXPECT_EQ(run(downloaded("Tavrinel2_abc", list, zip), "abc", false), 0) << name;
        EXPECT_EQ(messages(), std::vector<std::string>{std::string(kMessageDamaged)}) << name;
        EXPECT_FALSE(fs::exists(installDir() / "libxldl.so")) << name;
    }
    expectNothingStarted();
    // Searches every folder the test touches, so a file that escaped is found wherever it landed
    // below them.
    for (const fs::path& root : {home_.path(), downloads_.path(), outside.path()}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            EXPECT_NE(entry.path().filename(), "evil.so") << entry.path();
        }
    }
}

// The third listed item fails because its folder is a link, and that failure alone stops start-up:
// one message, no installed program and no launch.
TEST_F(BootstrapTest, AnItemThatCannotBeInstalledIsReported) {
    testing_support::TempDir outside;
    fs::create_directories(installDir());
    // A link planted in the installation folder must not carry the sound elsewhere.
    fs::create_directory_symlink(outside.path(), installDir() / "Sounds");
    EXPECT_EQ(run(standardDownload(), "abc", false), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(kMessageEngineFailed)});
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_FALSE(fs::exists(installed()));
    expectNothingStarted();
}

TEST_F(BootstrapTest, AnItemDamagedInsideTheArchiveLeavesNoFileBehind) {
    const Bytes honest = zipOf({{"libxldl.so", filler(5000, 'e'), 0644}});
    // The item's data follows its 30-byte local header, its name and its extra field; damaged, it fails
    // its decompression or its CRC.
    Bytes damaged = honest;
    // Bytes 28 and 29 hold the extra field's length, low byte first. The name has 10 characters,
    // so without an extra field the data starts at 30 + 10 + 0 = 40.
    const std::size_t dataStart = 30 + std::string("libxldl.so").size() + (damaged[28] | damaged[29] << 8);
    for (std::size_t i = dataStart; i < dataStart + 8; ++i) {
        // XOR with a non-zero value changes each of the eight bytes for certain.
        damaged[i] ^= 0x5A;
    }
    // The second archive claims 100 bytes for an item that expands to 5000, the third claims
    // 0xFFFFFFF0, almost 4 GiB; the compressed data of both is intact.
    const std::pair<const char*, Bytes> cases[] = {
        {"damaged data", damaged},
        {"expands past the size it claims", claimingSize(honest, 100)},
        {"claims more than any item may hold", claimingSize(honest, 0xFFFFFFF0u)},
    };
    for (const auto& [what, zip] : cases) {
        messages_.clear();
        EXPECT_EQ(run(downloaded("Tavrinel2", R"({"files": ["libxldl.so"]})", zip), "main", true), 0) << what;
        EXPECT_EQ(messages(), std::vector<std::string>{std::string(kMessageEngineFailed)}) << what;
        // is_empty throws on a missing path, so existence is asserted first. An empty folder also
        // rules out partial files and a Config.dat, which "main" does not create.
        ASSERT_TRUE(fs::exists(installDir())) << what;
        EXPECT_TRUE(fs::is_empty(installDir())) << what;
    }
}

// Where the installed copy came from is recorded by the start that installs it; a start of the copy
// itself, or of a file whose name has gone, says nothing about that.
TEST_F(BootstrapTest, AStartThatInstallsTheCopyRecordsWhereItCameFrom) {
    const fs::path origin = installDir() / "Origin.dat";
    const fs::path packaged = standardDownload("tavrinel2");
    run(packaged, "main", false);
    EXPECT_EQ(testing_support::readFile(origin), packaged.string());

    run(installed(), "main", false);
    EXPECT_EQ(testing_support::readFile(origin), packaged.string());

    originOverride_ = fs::path();
    run(standardDownload("Tavrinel2_abc", 'y'), "abc", false);
    EXPECT_EQ(testing_support::readFile(origin), packaged.string());

    originOverride_.reset();
    const fs::path downloaded = standardDownload("Tavrinel2_xyz", 'z');
    run(downloaded, "xyz", false);
    EXPECT_EQ(testing_support::readFile(origin), downloaded.string());
    EXPECT_EQ(readBytes(installed()), readBytes(downloaded));
    EXPECT_TRUE(messages().empty());
}

// The copy started at login or from a shortcut, after the program it was installed from has been upgraded
// (a new file renamed over it, as a package manager does): it installs the new build's files and copy as
// a start of that build would, and runs the new copy in its place with its own arguments. Whatever is no
// other intact build leaves everything as it is, without a message.
TEST_F(BootstrapTest, TheInstalledCopyUpdatesItselfFromTheProgramItCameFrom) {
    const Bytes newEngine = filler(7000, 'E');
    const std::string list = R"({"files": ["libxldl.so", "Help.rtf", "Sounds/download-complete.wav"]})";
    const Bytes newZip = zipOf({{"libxldl.so", newEngine, 0755},
                                {"Help.rtf", kHelp, 0644},
                                {"Sounds/download-complete.wav", kSound, 0644}});
    const fs::path packaged = downloads_.path() / "tavrinel2";
    // Puts `bytes` in the packaged program's place the way a package manager does.
    const auto upgradeTo = [&](const Bytes& bytes, unsigned mode) {
        const fs::path next = downloads_.path() / "next";
        writeBytes(next, bytes, mode);
        fs::rename(next, packaged);
    };
    const auto newer = [&](std::optional<std::string> files, std::optional<Bytes> zip) {
        return readBytes(downloaded("next-build", std::move(files), std::move(zip), 'n'));
    };
    const auto writeOrigin = [&](const std::string& text) {
        testing_support::writeFile(installDir() / "Origin.dat", text);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool updates;
        fs::path startsIn = fs::current_path();
    };
    const fs::path here = fs::current_path();
    const Case cases[] = {
        {"a newer build", [&] { upgradeTo(newer(list, newZip), 0755); }, true},
        {"the same build", [] {}, false},
        {"the same build put in place again", [&] { upgradeTo(readBytes(installed()), 0755); }, false},
        {"the program is gone", [&] { fs::remove(packaged); }, false},
        {"no resource package", [&] { upgradeTo(filler(30000, 'n'), 0755); }, false},
        {"its Setup.zip is no zip", [&] { upgradeTo(newer(list, bytesOf("PK but not really")), 0755); },
         false},
        {"its Files.json is not JSON", [&] { upgradeTo(newer("files: libxldl.so", newZip), 0755); }, false},
        {"its list reaches outside", [&] { upgradeTo(newer(R"({"files": ["../x"]})", newZip), 0755); },
         false},
        {"no Setup.zip", [&] { upgradeTo(newer(list, std::nullopt), 0755); }, false},
        {"cannot be started", [&] { upgradeTo(newer(list, newZip), 0644); }, false},
        {"a folder in its place",
         [&] {
             fs::remove(packaged);
             fs::create_directory(packaged);
         },
         false},
        {"a link to a folder in its place",
         [&] {
             fs::remove(packaged);
             fs::create_directory_symlink(home_.path(), packaged);
         },
         false},
        {"the record names it relative to where the copy starts",
         [&] {
             upgradeTo(newer(list, newZip), 0755);
             writeOrigin("tavrinel2");
         },
         false, downloads_.path()},
        {"the record names it through ..",
         [&] {
             upgradeTo(newer(list, newZip), 0755);
             fs::create_directories(downloads_.path() / "sub");
             writeOrigin((downloads_.path() / "sub" / ".." / "tavrinel2").string());
         },
         false},
        {"the record is a folder",
         [&] {
             upgradeTo(newer(list, newZip), 0755);
             fs::remove(installDir() / "Origin.dat");
             fs::create_directory(installDir() / "Origin.dat");
         },
         false},
    };
    arguments_ = {installed().string(), "/fix", "/other"};
    for (const Case& c : cases) {
        fs::remove_all(installDir());
        fs::remove_all(packaged);
        messages_.clear();
        launches_.clear();
        ends_.clear();
        execs_.clear();
        writeBytes(packaged, readBytes(standardDownload("old-build", 'o')), 0755);
        run(packaged, "main", false);
        ASSERT_EQ(testing_support::readFile(installDir() / "Origin.dat"), packaged.string()) << c.what;
        launches_.clear();
        ends_.clear();
        c.make();
        const auto before = picture(installDir());

        fs::current_path(c.startsIn);
        EXPECT_EQ(run(installed(), "main", true), 1) << c.what;
        fs::current_path(here);
        EXPECT_TRUE(messages().empty()) << c.what;
        EXPECT_TRUE(launches_.empty() && ends_.empty()) << c.what;
        if (!c.updates) {
            EXPECT_TRUE(execs_.empty()) << c.what;
            EXPECT_TRUE(picture(installDir()) == before) << c.what;
            EXPECT_EQ(readBytes(installDir() / "libxldl.so"), kEngine) << c.what;
            continue;
        }
        EXPECT_EQ(execs_, (std::vector<Exec>{{installed(), arguments_}})) << c.what;
        EXPECT_EQ(readBytes(installed()), readBytes(packaged)) << c.what;
        EXPECT_EQ(modeOf(installed()), 0755u) << c.what;
        EXPECT_EQ(readBytes(installDir() / "libxldl.so"), newEngine) << c.what;
        EXPECT_EQ(modeOf(installDir() / "libxldl.so"), 0755u) << c.what;
        // Nothing left beside the copy: the new build's files and the records.
        EXPECT_EQ(picture(installDir()).size(), before.size()) << c.what;

        // The new copy, so started, finds itself the program it came from and goes on.
        execs_.clear();
        const auto updated = picture(installDir());
        EXPECT_EQ(run(installed(), "main", true), 1) << c.what;
        EXPECT_TRUE(execs_.empty()) << c.what;
        EXPECT_TRUE(picture(installDir()) == updated) << c.what;
    }
}

}  // namespace
