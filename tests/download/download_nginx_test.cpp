// Real downloads from nginx on 127.0.0.1, through the binding and the engine this build made.

#include "engine_session.h"
#include "file_digest.h"
#include "support/https_test_server.h"
#include "support/nginx_server.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using download_testing::EngineSession;
using download_testing::randomBytes;
using download_testing::sha256OfFile;
using testing_support::NginxServer;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Runs whole downloads from a local nginx and judges them by digest. A test writes its files under
// www(), starts the server and an EngineSession, starts tasks that save into saveDir(), waits for
// each to end, then checks status, failure code and what lies on disk. The temporary directory and
// trust setting are fixture members, so they exist before a test body opens a session and outlive
// it.
class NginxDownload : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so no test needs its own check for nginx.
    void SetUp() override {
        if (!NginxServer::available()) {
            GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
        }
        fs::create_directories(www());
        fs::create_directories(saveDir());
    }

    fs::path www() const { return dir_.path() / "www"; }
    fs::path saveDir() const { return dir_.path() / "downloads"; }

    // Call this once the task has ended as finished: the engine holds unfinished bytes under the
    // name plus ".part", and that file must be gone by then. It only records failures, so the
    // caller carries on after a mismatch.
    void expectArrived(const std::string& name) const {
        EXPECT_EQ(sha256OfFile(saveDir() / name), sha256OfFile(www() / name)) << name;
        EXPECT_FALSE(fs::exists(saveDir() / (name + ".part"))) << name;
    }

    TempDir dir_;
    // The engine reads the trust setting when it starts: set it before any session.
    ScopedEnv trust_{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
};

struct SizeCase {
    // Serves as the file under www(), the address path after "/" and the saved name, so it must be
    // valid as all three.
    const char* name;
    size_t size;
};

TEST_F(NginxDownload, FilesOfEverySizeArriveWithTheSameDigestOverHttpAndHttps) {
    // The edges: nothing at all, a single byte, exactly 1048576 bytes, and 3145735 bytes, which is
    // no multiple of a mebibyte.
    const std::vector<SizeCase> cases = {
        {"empty.bin", 0}, {"one.bin", 1}, {"mebibyte.bin", 1 << 20}, {"odd.bin", (3 << 20) + 7}};
    for (const auto& c : cases) {
        writeFile(www() / c.name, randomBytes(c.size, c.size));
    }
    NginxServer nginx(www());
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        // A session for each scheme, so the https pass starts with no state from the http one.
        EngineSession session;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Both passes save under the same names. Without this, the http copy could satisfy the
            // https check.
            fs::remove(saveDir() / c.name);
            const auto url =
                tls ? nginx.httpsUrl(std::string("/") + c.name) : nginx.httpUrl(std::string("/") + c.name);
            auto task = session.start(url, c.name, saveDir());
            ASSERT_NE(task, nullptr);
            const auto info = session.waitForEnd(task);
            ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
            EXPECT_EQ(info.fileSize, static_cast<int64_t>(c.size));
            // Exactly 1 is expected for the empty file too, where done bytes divided by total
            // bytes would be 0/0.
            EXPECT_EQ(info.progress, 1.0f);
            expectArrived(c.name);
        }
    }
}

TEST_F(NginxDownload, LargeFileArrivesWholeOverHttpAndHttps) {
    constexpr int64_t kSize = int64_t{256} << 20;
    download_testing::writeStampedSparseFile(www() / "large.bin", kSize);
    NginxServer nginx(www());
    // One session serves both schemes here, so the second download runs in an engine that has
    // already finished one.
    EngineSession session;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        fs::remove(saveDir() / "large.bin");
        auto task = session.start(tls ? nginx.httpsUrl("/large.bin") : nginx.httpUrl("/large.bin"),
                                  "large.bin", saveDir());
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_EQ(info.fileSize, kSize);
        expectArrived("large.bin");
    }
}

TEST_F(NginxDownload, PausedTaskKeepsItsPartAndResumesToTheSameBytes) {
    // At 1 MiB/s on each of four connections, up to 4 MiB may come at once and the other 8 MiB
    // take about two seconds more.
    writeFile(www() / "slow.bin", randomBytes(12 << 20, 7));
    // nginx lets each new connection have up to a second's worth at once, then 1 MiB/s: even four
    // connections need seconds for the file, time enough to pause it midway.
    NginxServer nginx(www(), {.limitRate = "1m"});
    EngineSession session;
    auto task = session.start(nginx.httpUrl("/slow.bin"), "slow.bin", saveDir());
    // Five percent of 12 MiB is about 0.6 MiB, so the pause comes with some bytes already received
    // and a part file to keep.
    session.waitUntil(
        task, [](const auto& info) { return info.status == kXlDownloading && info.progress > 0.05f; });
    session.wrapper().stopTask(task);

    // The pause is waited for, not assumed to hold when stopTask returns; the progress read here
    // is the baseline for the later comparison.
    const auto paused = session.waitUntil(task, [](const auto& info) { return info.status == kXlPaused; });
    EXPECT_LT(paused.progress, 1.0f);
    // The size is that of the whole file, 12582912 bytes, not of what has arrived so far.
    EXPECT_EQ(paused.fileSize, 12 << 20);
    EXPECT_TRUE(fs::exists(saveDir() / "slow.bin.part"));
    EXPECT_FALSE(fs::exists(saveDir() / "slow.bin"));
    // Paused means no more bytes arrive: not while the engine downloads a whole other file meanwhile.
    writeFile(www() / "other.bin", randomBytes(256 << 10, 8));
    const auto other = session.start(nginx.httpUrl("/other.bin"), "other.bin", saveDir());
    ASSERT_EQ(session.waitForEnd(other).status, kXlFinished);
    const auto later = session.query(task);
    EXPECT_EQ(later.progress, paused.progress);

    ASSERT_TRUE(session.wrapper().startTask(task));
    const auto info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
    // The digest spans bytes from before and after the pause, so a resume that wrote at a wrong
    // offset would show here.
    expectArrived("slow.bin");
}

TEST_F(NginxDownload, ForceStopThenDeleteTempFileLeavesNothing) {
    writeFile(www() / "gone.bin", randomBytes(8 << 20, 9));
    NginxServer nginx(www(), {.limitRate = "1m"});
    EngineSession session;
    auto task = session.start(nginx.httpUrl("/gone.bin"), "gone.bin", saveDir());
    session.waitUntil(task, [](const auto& info) { return info.status == kXlDownloading; });

    ASSERT_TRUE(session.wrapper().forceStopTask(task));
    // Stopped for good once the call returns: removing the part now is safe.
    EXPECT_EQ(session.query(task).status, kXlPaused);
    auto params = std::make_unique<DownEngine::EngineTaskParams>();
    // delTempFile takes parameters, not a handle, so these repeat the address, name and directory
    // the task was started with.
    DownEngine::buildTaskParams(*params, nginx.httpUrl("/gone.bin"), "gone.bin", saveDir().string());
    session.wrapper().delTempFile(*params);
    session.wrapper().deleteTask(task);
    session.forget(task);

    DownEngine::EngineTaskInfo info{};
    EXPECT_FALSE(session.wrapper().queryTaskInfoEx(task, info))
        << "a deleted task's handle is not used again";
    EXPECT_FALSE(session.wrapper().startTask(task));
    // Any entry counts, whatever its name, and each is reported because ADD_FAILURE does not end
    // the loop.
    for (const auto& left : fs::directory_iterator(saveDir())) {
        ADD_FAILURE() << "left behind: " << left.path().filename();
    }
}

// 4xx fail at once, a refused address with a code of its own; 5xx are tried again until no byte has come
// for the give-up time, here a second.
TEST_F(NginxDownload, HttpErrorsFailWithACodeAndLeaveNoFile) {
    struct ErrorCase {
        const char* path;
        int failure;
    };
    // A refused address may be the file's under a fresh one: told apart from other 4xx.
    const std::vector<ErrorCase> cases = {
        {"/missing.bin", kXlAddressRefused}, {"/status/401", kXlAddressRefused},
        {"/status/403", kXlAddressRefused},  {"/status/410", kXlAddressRefused},
        {"/status/400", kXlInvalidAddress},  {"/status/500", kXlNoServer},
        {"/status/503", kXlNoServer}};
    NginxServer nginx(www());
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const bool tls : {false, true}) {
            // Every case reuses one save name, which works because no failed task may leave a file
            // under it.
            auto task = session.start(tls ? nginx.httpsUrl(c.path) : nginx.httpUrl(c.path), "error.bin",
                                      saveDir(), [](DownEngine::EngineTaskParams& params) {
                                          // The short limits matter for the 5xx cases, which would
                                          // otherwise be retried for the engine's usual time.
                                          params.giveUpSeconds = 1;
                                          params.longestRetryDelaySeconds = 1;
                                      });
            const auto info = session.waitForEnd(task);
            EXPECT_EQ(info.status, kXlFailed);
            EXPECT_EQ(info.failureCode, c.failure);
            EXPECT_FALSE(fs::exists(saveDir() / "error.bin"));
        }
    }
}

TEST_F(NginxDownload, UntrustedServerGetsNoDownload) {
    writeFile(www() / "secret.bin", randomBytes(1000));
    NginxServer nginx(www());
    // Overrides the fixture's trust_ for this test and must stand before the session, since the
    // engine reads the setting at its start.
    ScopedEnv systemTrust("TAVRINEL_CA_FILE", std::nullopt);  // the test CA is not in the system store
    EngineSession session;
    auto task = session.start(nginx.httpsUrl("/secret.bin"), "secret.bin", saveDir());
    const auto info = session.waitForEnd(task);
    EXPECT_EQ(info.status, kXlFailed);
    EXPECT_EQ(info.failureCode, kXlNoServer);
    EXPECT_FALSE(fs::exists(saveDir() / "secret.bin"));
}

TEST_F(NginxDownload, ThirtyTwoTasksAtOnceAllArrive) {
    constexpr int kTasks = 32;
    for (int i = 0; i < kTasks; ++i) {
        // Adding i makes each size different: file 0 has 262144 bytes, file 9 has 2 * 262144 + 9 =
        // 524297. Two files swapped between tasks would fail the digest check.
        writeFile(www() / ("file" + std::to_string(i) + ".bin"),
                  randomBytes((256 << 10) * (1 + i % 8) + i, i + 100));
    }
    NginxServer nginx(www());
    EngineSession session;
    std::vector<DownEngine::TaskHandle> tasks;
    for (int i = 0; i < kTasks; ++i) {
        const std::string name = "file" + std::to_string(i) + ".bin";
        // Even numbers go over http and odd ones over https, 16 of each, and every task is started
        // before the first wait so that they can overlap.
        tasks.push_back(session.start(i % 2 == 0 ? nginx.httpUrl("/" + name) : nginx.httpsUrl("/" + name),
                                      name, saveDir()));
        ASSERT_NE(tasks.back(), nullptr);
    }
    for (int i = 0; i < kTasks; ++i) {
        const auto info = session.waitForEnd(tasks[i]);
        EXPECT_EQ(info.status, kXlFinished) << i << " failure " << info.failureCode;
        expectArrived("file" + std::to_string(i) + ".bin");
    }
}

}  // namespace
