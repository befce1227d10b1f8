// The built client as a process, in a temporary home: how start-up ends when its package is missing or
// damaged, when the bootstrap fails, how a download hands over to the installed copy, and how a start
// while a client runs hands over to that client instead.
#include "package/CResReader.h"
#include "support/eventually.h"
#include "support/file_identity.h"
#include "support/https_test_server.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::FileIdentity;
using testing_support::readFile;
using testing_support::writeFile;

const fs::path kClient = TAVRINEL_CLIENT_PATH;
const fs::path kRespack = RESPACK_PATH;

constexpr const char* kDamagedText = "数据加载失败，文件可能被破坏，请重新下载使用！";

using Outcome = testing_support::ProgramResult;
using testing_support::BackgroundProgram;

// Runs `program` with exactly the environment `env` (no display unless it says so), collecting its standard
// output and error together.
Outcome run(const fs::path& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env) {
    return testing_support::runProgram(program, args, {.environment = env, .withStandardError = true});
}

// Whether `condition` came true within 30 seconds: a client starting on a loaded machine is slow.
bool eventually(const std::function<bool()>& condition) {
    return testing_support::eventually(condition, 30s);
}

class StartupProcessTest : public ::testing::Test {
protected:
    StartupProcessTest() {
        fs::create_directory(runtimeDir());
        fs::permissions(runtimeDir(), fs::perms(0700), fs::perm_options::replace);
    }

    // The client as a user downloads it, under `name`.
    fs::path download(const std::string& name = "Tavrinel2") {
        const fs::path file = downloads.path() / name;
        fs::copy_file(kClient, file, fs::copy_options::overwrite_existing);
        return file;
    }

    // Where, from the start of `file`, the package's entry `name` lies.
    static package::PackageEntry entryOf(const fs::path& file, const std::string& name) {
        CResReader reader(file);
        reader.LoadIndex(reader.Locate());
        for (const auto& entry : reader.entries) {
            if (entry.nameText() == name) {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry " << name;
        return {};
    }

    static void overwrite(const fs::path& file, std::uintmax_t at, const std::string& bytes) {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A home and a runtime folder of its own, no display: start-up errors go to standard error.
    std::map<std::string, std::string> environment() const {
        return {{"HOME", home.path().string()},
                {"XDG_CONFIG_HOME", home.configHome().string()},
                {"XDG_DATA_HOME", home.dataHome().string()},
                {"XDG_RUNTIME_DIR", runtimeDir().string()},
                {"PATH", std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin"}};
    }

    // The environment of a client that talks to `store`, offscreen, and notes its first paint in
    // `firstPaint`.
    std::map<std::string, std::string> clientEnvironment(const testing_support::HttpsTestServer& store,
                                                         const fs::path& firstPaint) const {
        auto env = environment();
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["TAVRINEL_STORE_HOST"] = store.hostPort();
        env["TAVRINEL_CA_FILE"] = testing_support::testCaFile();
        env["TAVRINEL_FIRST_PAINT"] = firstPaint.string();
        return env;
    }

    // The environment of a client that talks to `store` and keeps running, noting in `front` each time
    // it brings its main window to the front.
    std::map<std::string, std::string> runningEnvironment(const testing_support::HttpsTestServer& store,
                                                          const fs::path& front) const {
        auto env = clientEnvironment(store, {});
        env.erase("TAVRINEL_FIRST_PAINT");
        env["TAVRINEL_FRONT_REPORT"] = front.string();
        return env;
    }

    static void serveCatalogue(testing_support::HttpsTestServer& store) {
        store.reply("/game/v2", testing_support::Reply{
                                    200,
                                    R"({"code":200,"message":"ok","data":{"options":{"pack":1,"price":9.9},)"
                                    R"("items":[{"id":1,"product":"甲","visible":true}]}})",
                                    "application/json",
                                    {},
                                    0,
                                    "",
                                    false});
    }

    // The client put in place as the installation puts it.
    fs::path install() const {
        fs::create_directories(installDir());
        fs::copy_file(kClient, installDir() / "Tavrinel2");
        return installDir() / "Tavrinel2";
    }

    fs::path installDir() const { return home.dataHome() / "Tavrinel2"; }
    fs::path runtimeDir() const { return home.path() / "run"; }

    // An installed copy a test started and that did not end by itself is ended here, by its process id.
    void TearDown() override {
        const fs::path installed = installDir() / "Tavrinel2";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::error_code ignored;
            if (fs::read_symlink(entry.path() / "exe", ignored) == installed) {
                ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
            }
        }
    }

    testing_support::TempHome home;
    testing_support::TempDir downloads;
};

TEST_F(StartupProcessTest, WithoutAPackageItEndsWithSeven) {
    const fs::path client = download();
    const std::int64_t header = CResReader(client).Locate();
    ASSERT_LT(header, 0);
    overwrite(client, fs::file_size(client) + header, std::string(8, '\0'));  // the header's marker

    const Outcome outcome = run(client, {}, environment());
    EXPECT_EQ(outcome.exitCode, 7) << outcome.output;
    EXPECT_NE(outcome.output.find(kDamagedText), std::string::npos) << outcome.output;
    EXPECT_FALSE(fs::exists(installDir()));
}

TEST_F(StartupProcessTest, WithADamagedSkinItEndsWithFive) {
    const fs::path client = download();
    const package::PackageEntry skin = entryOf(client, "Skin.zip");
    ASSERT_GT(skin.size, 100u);
    overwrite(client, static_cast<std::uintmax_t>(skin.offset) + skin.size / 2, "\x01\x02\x03\x04");

    const Outcome outcome = run(client, {}, environment());
    EXPECT_EQ(outcome.exitCode, 5) << outcome.output;
    EXPECT_NE(outcome.output.find(kDamagedText), std::string::npos) << outcome.output;
    EXPECT_FALSE(fs::exists(installDir()));
}

TEST_F(StartupProcessTest, WhenTheBootstrapFailsItEndsWithSix) {
    // A later package without the engine's files: the one nearest the end counts.
    const fs::path client = download();
    const fs::path skin = downloads.path() / "Skin.zip";
    {
        CResReader reader(kClient);
        reader.LoadIndex(reader.Locate());
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(reader.ReadEntry("Skin.zip", bytes));
        std::ofstream(skin, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(
        run(kRespack, {"--append", client.string(), "Skin.zip=" + skin.string()}, environment()).exitCode, 0);

    const Outcome outcome = run(client, {}, environment());
    EXPECT_EQ(outcome.exitCode, 6) << outcome.output;
    EXPECT_FALSE(fs::exists(installDir() / "Tavrinel2"));
}

TEST_F(StartupProcessTest, WithoutADisplayTheInstalledCopySaysHowToRunIt) {
    const Outcome outcome = run(download(), {"/fix"}, environment());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("xvfb-run"), std::string::npos) << outcome.output;
    // The engine's files are in place all the same.
    EXPECT_TRUE(fs::exists(installDir() / "libxldl.so"));
}

// A first start from the download folder installs the client and hands over to the installed copy,
// which runs with "/fix", from its own folder, with the download's channel, up to its main window.
TEST_F(StartupProcessTest, DownloadInstallsItselfAndTheInstalledCopyOpensTheMainWindow) {
    testing_support::HttpsTestServer store;
    store.reply("/game/v2", testing_support::Reply{
                                200,
                                R"({"code":200,"message":"ok","data":{"options":{"pack":1,"price":9.9},)"
                                R"("items":[{"id":1,"product":"甲","visible":true}]}})",
                                "application/json",
                                {},
                                0,
                                "",
                                false});
    const fs::path firstPaint = home.path() / "first-paint.txt";
    const auto env = clientEnvironment(store, firstPaint);

    const Outcome outcome = run(download("Tavrinel2_abc"), {}, env);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_TRUE(fs::exists(installDir() / "Tavrinel2"));
    EXPECT_TRUE(fs::exists(installDir() / "libxldl.so"));
    EXPECT_EQ(readFile(installDir() / "Config.dat"), "abc");

    // The installed copy quits by itself once its main window has been painted.
    ASSERT_TRUE(eventually([&] { return fs::exists(firstPaint); })) << outcome.output;
    EXPECT_EQ(readFile(firstPaint).rfind("first_paint ", 0), 0u);
    const auto catalogue = store.requestsTo("/game/v2");
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_NE(catalogue.front().body.find("channel=abc"), std::string::npos) << catalogue.front().body;
}

// The installed copy ends normally, with 0, also when its tiles' pictures are still on their way as it
// quits right after its first paint.
TEST_F(StartupProcessTest, InstalledCopyEndsWithZeroWhilePicturesAreOnTheirWay) {
    testing_support::HttpsTestServer store;
    std::string items;
    for (int id = 1; id <= 6; ++id) {
        const std::string logo = "/logo/" + std::to_string(id) + ".png";
        store.reply(logo, testing_support::Reply{200, "not yet", "image/png", {}, 3000, "", false});
        items += std::string(items.empty() ? "" : ",") + R"({"id":)" + std::to_string(id) +
                 R"(,"product":"甲","visible":true,"logo":")" + store.url(logo) + "\"}";
    }
    store.reply("/game/v2",
                testing_support::Reply{200,
                                       R"({"code":200,"message":"ok","data":{"options":{"pack":1,)"
                                       R"("price":9.9},"items":[)" +
                                           items + "]}}",
                                       "application/json",
                                       {},
                                       0,
                                       "",
                                       false});
    const fs::path firstPaint = home.path() / "first-paint.txt";
    const auto env = clientEnvironment(store, firstPaint);

    // Started the way the installed copy is started, from the installation folder, where the engine is.
    fs::create_directories(installDir());
    fs::copy_file(kClient, installDir() / "Tavrinel2");
    const Outcome outcome = run(installDir() / "Tavrinel2", {"/fix"}, env);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(readFile(firstPaint).rfind("first_paint ", 0), 0u);
}

// The catalogue probe that the benchmarks read: it counts only the games the catalogue page shows, and
// reports once all of them are in the list, well past the first screenful, with the time it took.
TEST_F(StartupProcessTest, TheCatalogueProbeReportsWhenEveryShownGameIsInTheList) {
    std::string items;
    int shown = 0;
    for (int id = 1; id <= 600; ++id) {
        const bool visible = id % 7 != 0;
        shown += visible ? 1 : 0;
        items += (id > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(id) +
                 R"(,"product":"游戏 )" + std::to_string(id) + R"(","visible":)" +
                 (visible ? "true" : "false") + "}";
    }
    testing_support::HttpsTestServer store;
    store.reply("/game/v2",
                testing_support::Reply{200,
                                       R"({"code":200,"message":"ok","data":{"options":{"pack":1},)"
                                       R"("items":[)" +
                                           items + "]}}",
                                       "application/json",
                                       {},
                                       0,
                                       "",
                                       false});
    const fs::path report = home.path() / "catalogue.txt";
    auto env = clientEnvironment(store, {});
    env.erase("TAVRINEL_FIRST_PAINT");
    env["TAVRINEL_CATALOGUE_PROBE"] = report.string();

    const Outcome outcome = run(install(), {"/fix"}, env);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const std::string said = readFile(report);
    EXPECT_EQ(said.rfind("catalogue games=" + std::to_string(shown) + " fill_ms=", 0), 0u) << said;
    EXPECT_EQ(said.find("fill_ms=-"), std::string::npos) << said;
    EXPECT_NE(said.find(" max_stall_ms="), std::string::npos) << said;
}

// While a client runs, any later start (the installed copy, with or without "/fix", or a download)
// brings it to the front and ends with 0, without a second client and without touching the installation.
TEST_F(StartupProcessTest, AStartWhileAClientRunsBringsThatClientToTheFrontAndEndsWithZero) {
    testing_support::HttpsTestServer store;
    serveCatalogue(store);
    const fs::path front = home.path() / "front.txt";
    const auto env = runningEnvironment(store, front);
    const fs::path installed = install();
    BackgroundProgram first(installed, {"/fix"}, {.environment = env});
    ASSERT_TRUE(eventually([&] { return store.requestsTo("/game/v2").size() == 1; }));
    const FileIdentity before = FileIdentity::of(installed);

    struct Start {
        const char* what;
        fs::path program;
        std::vector<std::string> args;
    };
    const Start starts[] = {
        {"the installed copy", installed, {}},
        {"the installed copy with /fix", installed, {"/fix"}},
        {"a download", download("Tavrinel2_xyz"), {}},
    };
    // A second client, were one started, would quit after its first paint instead of running on.
    auto laterEnv = env;
    const fs::path secondPaint = home.path() / "second-paint.txt";
    laterEnv["TAVRINEL_FIRST_PAINT"] = secondPaint.string();
    for (const Start& start : starts) {
        const Outcome outcome = run(start.program, start.args, laterEnv);
        EXPECT_EQ(outcome.exitCode, 0) << start.what << ": " << outcome.output;
    }
    EXPECT_FALSE(fs::exists(secondPaint));
    ASSERT_TRUE(eventually([&] { return fs::exists(front); }));
    EXPECT_EQ(readFile(front).rfind("front\n", 0), 0u);

    // Still the first client alone, the only one that asked for the catalogue.
    EXPECT_FALSE(first.exitCode().has_value());
    EXPECT_EQ(store.requestsTo("/game/v2").size(), 1u);
    // The download installed nothing: no copy over the running one, no channel recorded.
    EXPECT_TRUE(FileIdentity::of(installed) == before);
    EXPECT_FALSE(fs::exists(installDir() / "Config.dat"));
}

TEST_F(StartupProcessTest, OfTwoClientsStartedAtOnceOneRunsAndTheOtherEndsWithZero) {
    testing_support::HttpsTestServer store;
    serveCatalogue(store);
    const fs::path front = home.path() / "front.txt";
    const auto env = runningEnvironment(store, front);
    const fs::path installed = install();
    BackgroundProgram one(installed, {"/fix"}, {.environment = env});
    BackgroundProgram other(installed, {"/fix"}, {.environment = env});

    ASSERT_TRUE(eventually([&] { return one.exitCode() || other.exitCode(); }));
    BackgroundProgram& ended = one.exitCode() ? one : other;
    BackgroundProgram& running = one.exitCode() ? other : one;
    EXPECT_EQ(ended.exitCode(), 0);
    ASSERT_TRUE(eventually([&] { return fs::exists(front); }));
    EXPECT_FALSE(running.exitCode().has_value());
    EXPECT_EQ(store.requestsTo("/game/v2").size(), 1u);
}

// A client that was killed leaves its socket behind; the next start runs a client all the same.
TEST_F(StartupProcessTest, AClientThatWasKilledDoesNotKeepTheNextFromRunning) {
    testing_support::HttpsTestServer store;
    serveCatalogue(store);
    const fs::path installed = install();
    {
        BackgroundProgram killed(installed, {"/fix"}, {.environment = runningEnvironment(store, {})});
        ASSERT_TRUE(eventually([&] { return store.requestsTo("/game/v2").size() == 1; }));
        killed.kill(SIGKILL);
    }
    bool socketLeft = false;
    for (const auto& entry : fs::directory_iterator(runtimeDir())) {
        socketLeft = socketLeft || entry.is_socket();
    }
    ASSERT_TRUE(socketLeft);

    const fs::path firstPaint = home.path() / "first-paint.txt";
    const Outcome outcome = run(installed, {"/fix"}, clientEnvironment(store, firstPaint));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_TRUE(fs::exists(firstPaint));
    EXPECT_EQ(store.requestsTo("/game/v2").size(), 2u);
}

// A folder where the lock should be: no start can tell whether a client runs, so none runs one; each says
// why and ends with 8. A client that runs already (its lock file replaced by a folder meanwhile) stays the
// only one.
TEST_F(StartupProcessTest, AFolderAtTheLocksPlaceStopsEveryStartAndTheRunningClientStaysAlone) {
    testing_support::HttpsTestServer store;
    serveCatalogue(store);
    const fs::path installed = install();
    const fs::path lock = runtimeDir() / "Tavrinel2.lock";
    const std::string said =
        "无法确认程序是否已在运行：\n" + lock.string() + " 不是普通文件，请删除它后重新启动。";

    fs::create_directory(lock);
    for (const auto& [program, args] : std::vector<std::pair<fs::path, std::vector<std::string>>>{
             {installed, {"/fix"}}, {installed, {}}, {download(), {}}}) {
        const Outcome outcome = run(program, args, environment());
        EXPECT_EQ(outcome.exitCode, 8) << program << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(said), std::string::npos) << outcome.output;
    }
    EXPECT_TRUE(store.requests().empty());

    fs::remove(lock);
    const fs::path front = home.path() / "front.txt";
    BackgroundProgram first(installed, {"/fix"}, {.environment = runningEnvironment(store, front)});
    ASSERT_TRUE(eventually([&] { return store.requestsTo("/game/v2").size() == 1; }));
    ASSERT_TRUE(fs::is_regular_file(lock));
    fs::remove(lock);
    fs::create_directory(lock);
    const Outcome second = run(installed, {"/fix"}, environment());
    EXPECT_EQ(second.exitCode, 8) << second.output;
    EXPECT_NE(second.output.find(said), std::string::npos) << second.output;
    EXPECT_FALSE(first.exitCode().has_value()) << "the first client runs on";
    EXPECT_EQ(store.requestsTo("/game/v2").size(), 1u);
}

// Asked to end from outside (a session that logs out, Ctrl+C, kill) while a request is under way, in the
// loading window or over the main window, the client ends as after a confirmed quit, with 0, without
// waiting for the store: well before any request limit could have ended the request.
TEST_F(StartupProcessTest, AskedToEndWhileTheStoreSaysNothingItEndsAtOnceWithZero) {
    constexpr auto kBeforeAnyLimit = 8s;  // a stalled request is given up after 10 s without a byte at best
    testing_support::Reply stalled{200, "{}", "application/json", {}, 600'000, "", false};
    struct Case {
        const char* what;
        int signal;
        bool catalogueArrives;
        const char* stalledPath;
    };
    const Case cases[] = {
        {"loading the catalogue, SIGTERM", SIGTERM, false, "/game/v2"},
        {"loading the catalogue, SIGINT", SIGINT, false, "/game/v2"},
        {"the main window fetching pictures, SIGTERM", SIGTERM, true, "/logo/1.png"},
        {"the main window fetching pictures, SIGHUP", SIGHUP, true, "/logo/1.png"},
    };
    const fs::path installed = install();
    for (const Case& c : cases) {
        testing_support::HttpsTestServer store;
        store.reply("/logo/1.png", stalled);
        if (c.catalogueArrives) {
            store.reply("/game/v2", testing_support::Reply{
                                        200,
                                        R"({"code":200,"message":"ok","data":{"options":{"pack":1,)"
                                        R"("price":9.9},"items":[{"id":1,"product":"甲","visible":true,)"
                                        R"("logo":")" +
                                            store.url("/logo/1.png") + R"("}]}})",
                                        "application/json",
                                        {},
                                        0,
                                        "",
                                        false});
        } else {
            store.reply("/game/v2", stalled);
        }
        BackgroundProgram client(installed, {"/fix"}, {.environment = runningEnvironment(store, {})});
        ASSERT_TRUE(eventually([&] { return !store.requestsTo(c.stalledPath).empty(); })) << c.what;
        client.signal(c.signal);
        EXPECT_EQ(client.exitCode(kBeforeAnyLimit), 0) << c.what;
    }
}

}  // namespace
