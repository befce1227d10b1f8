// The engine against servers that misbehave, disks that fill up and records that point elsewhere.

#include "engine_session.h"
#include "file_digest.h"
#include "support/fault_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using download_testing::EngineSession;
using download_testing::randomBytes;
using testing_support::FaultServer;
using testing_support::readFile;
using testing_support::TempDir;
using Fault = testing_support::FaultServer::Fault;

namespace {

const std::string& body() {
    static const std::string bytes = randomBytes((2 << 20) + 3, 42);
    return bytes;
}

// Every byte of a part file is either still unwritten (0) or the server's byte at that offset.
size_t bytesAtWrongOffsets(const fs::path& part) {
    if (!fs::exists(part)) {
        return 0;
    }
    const std::string written = readFile(part);
    size_t wrong = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        wrong += written[i] != 0 && (i >= body().size() || written[i] != body()[i]) ? 1 : 0;
    }
    return wrong;
}

struct FaultCase {
    const char* name;
    Fault fault;
    int status;
    int failure;
    // Answers paced so that the later segments are requested while the first answer still arrives.
    std::chrono::milliseconds pause{0};
};

constexpr std::chrono::milliseconds kPaced{5};

TEST(FaultyServer, EveryFaultEndsInACorrectFileOrAFailureCode) {
    const std::vector<FaultCase> cases = {
        {"honest", Fault::None, kXlFinished, 0},
        {"ignores range", Fault::IgnoreRange, kXlFinished, 0},
        {"range only on the first request", Fault::RangeOnlyFirst, kXlFinished, 0, kPaced},
        {"no length", Fault::NoLength, kXlFinished, 0},
        {"cut short", Fault::CutShort, kXlFailed, kXlNoServer},
        {"connection reset", Fault::Reset, kXlFailed, kXlNoServer},
        {"wrong content range", Fault::WrongContentRange, kXlFailed, kXlPieceCheckFailed, kPaced},
        {"stall", Fault::Stall, kXlFailed, kXlTimedOut},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer server(body(), c.fault, c.pause);
        auto task = session.start(server.url(), "file.bin", dir.path(),
                                  [](DownEngine::EngineTaskParams& params) { params.stallSeconds = 1; });
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.failureCode, c.failure);
        if (c.status == kXlFinished) {
            EXPECT_EQ(readFile(dir.path() / "file.bin"), body());
            EXPECT_EQ(info.fileSize, static_cast<int64_t>(body().size()));
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "file.bin"));
            EXPECT_EQ(bytesAtWrongOffsets(dir.path() / "file.bin.part"), 0u);
        }
    }
}

TEST(FaultyServer, RequestsCarryTheReferrerAndTheUserAgent) {
    TempDir dir;
    FaultServer server(body(), Fault::None, kPaced);
    EngineSession session;
    ASSERT_TRUE(session.wrapper().setUserAgent("Tavrinel2 downloader"));
    auto task = session.start(server.url(), "file.bin", dir.path(), [](DownEngine::EngineTaskParams& params) {
        DownEngine::setReferrer(params, "https://files.example/getfiles");
    });
    ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.at("referer"), "https://files.example/getfiles");
        EXPECT_EQ(request.headers.at("user-agent"), "Tavrinel2 downloader");
        EXPECT_EQ(request.headers.count("accept-encoding"), 0u) << "ranges are of the raw bytes";
    }
    EXPECT_GT(requests.size(), 1u) << "a 2 MiB file comes in several segments";
}

TEST(FaultyServer, SpeedLimitHoldsTheTransferBack) {
    TempDir dir;
    FaultServer server(body(), Fault::None);
    EngineSession session;
    ASSERT_TRUE(session.wrapper().setSpeedLimit(256));
    auto task = session.start(server.url(), "file.bin", dir.path());
    // Unlimited, the file arrives from loopback in milliseconds; at 256 KiB/s it takes seconds.
    session.waitUntil(task, [](const auto& i) { return i.status == kXlDownloading && i.progress > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto info = session.query(task);
    EXPECT_EQ(info.status, kXlDownloading);
    EXPECT_LT(info.progress, 1.0f);
}

// Files may not grow past a small limit, as on a full disk. The limit holds for the whole process, so
// the test puts it back before it ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

TEST(FullDisk, DownloadFailsWithoutAFinalFile) {
    const std::vector<FaultCase> cases = {
        {"size known: the reservation fails", Fault::None, kXlFailed, kXlCreateFileFailed},
        {"size unknown: a write fails", Fault::NoLength, kXlFailed, kXlWriteFileFailed},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer server(body(), c.fault);
        DownEngine::EngineTaskInfo info{};
        {
            FileSizeLimit limit(512 * 1024);
            auto task = session.start(server.url(), "file.bin", dir.path());
            info = session.waitForEnd(task);
        }
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.failureCode, c.failure);
        EXPECT_FALSE(fs::exists(dir.path() / "file.bin"));
    }
}

TEST(TaskRecord, NamesThatLeaveTheSaveFolderFailTheTask) {
    TempDir dir;
    const fs::path saveDir = dir.path() / "save";
    FaultServer server(body(), Fault::None);
    EngineSession session;
    struct PlaceCase {
        std::string fileName;
        std::string folder;
    };
    const std::vector<PlaceCase> cases = {
        {"", saveDir.string()},
        {".", saveDir.string()},
        {"..", saveDir.string()},
        {"../escape.bin", saveDir.string()},
        {"a/../../escape.bin", saveDir.string()},
        {"sub/inner.bin", saveDir.string()},
        {"back\\slash.bin", saveDir.string()},
        {"file.bin", "relative/folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name '" + c.fileName + "' in '" + c.folder + "'");
        auto task = session.start(server.url(), c.fileName, c.folder);
        ASSERT_NE(task, nullptr);
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, kXlFailed);
        EXPECT_EQ(info.failureCode, kXlCreateFileFailed);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "escape.bin"));
    EXPECT_FALSE(fs::exists(dir.path() / "escape.bin.part"));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched for a place that cannot be written";
}

TEST(TaskRecord, LinksInTheSaveFolderNeverCarryTheDownloadOutside) {
    struct LinkCase {
        const char* what;
        const char* linkName;
        const char* linkTarget;  // below the outside folder
    };
    const LinkCase cases[] = {
        {"link at the part file's name to a file", "file.bin.part", "kept"},
        {"link at the part file's name to nothing", "file.bin.part", "made"},
        {"link at the final name to a file", "file.bin", "kept"},
        {"link at the final name to nothing", "file.bin", "made"},
    };
    FaultServer server(body(), Fault::None);
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path saveDir = dir.path() / "save";
        const fs::path outside = dir.path() / "outside";
        fs::create_directories(saveDir);
        fs::create_directories(outside);
        testing_support::writeFile(outside / "kept", "kept");
        fs::create_symlink(outside / c.linkTarget, saveDir / c.linkName);

        const auto info = session.waitForEnd(session.start(server.url(), "file.bin", saveDir));
        if (info.status == kXlFinished) {
            // The link itself was replaced by the finished file.
            EXPECT_FALSE(fs::is_symlink(saveDir / "file.bin"));
            EXPECT_EQ(readFile(saveDir / "file.bin"), body());
        } else {
            EXPECT_EQ(info.status, kXlFailed);
            EXPECT_EQ(info.failureCode, kXlCreateFileFailed);
        }
        EXPECT_EQ(readFile(outside / "kept"), "kept");
        EXPECT_FALSE(fs::exists(outside / "made"));
    }
}

TEST(TaskRecord, AddressesOtherThanHttpFailAsInvalid) {
    TempDir dir;
    EngineSession session;
    for (const char* url : {"ftp://127.0.0.1/file.bin", "file:///etc/passwd", "not an address", ""}) {
        SCOPED_TRACE(url);
        auto task = session.start(url, "file.bin", dir.path());
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, kXlFailed);
        EXPECT_EQ(info.failureCode, kXlInvalidAddress);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TaskRecord, InformationBeforeStartAndAfterTheEnd) {
    TempDir dir;
    FaultServer server(body(), Fault::None);
    EngineSession session;
    auto params = std::make_unique<DownEngine::EngineTaskParams>();
    DownEngine::buildTaskParams(*params, server.url(), "名字.bin", dir.path().string());
    auto task = session.wrapper().createTask(*params);
    ASSERT_NE(task, nullptr);
    auto info = session.query(task);
    EXPECT_EQ(info.status, kXlPaused);
    EXPECT_EQ(info.progress, 0.0f);
    EXPECT_EQ(info.speed, 0);

    ASSERT_TRUE(session.wrapper().startTask(task));
    info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished);
    // The engine's name of the file comes back as the record's UTF-16 text.
    EngineTaskInfo expected{};
    DownEngine::copyToField("名字.bin", expected.fileName, kXlInfoNameChars);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.fileName)),
              std::u16string(reinterpret_cast<const char16_t*>(expected.fileName)));
    EXPECT_EQ(readFile(dir.path() / "名字.bin"), body());
    EXPECT_FALSE(session.wrapper().startTask(task)) << "a finished task has nothing left to start";
    session.wrapper().deleteTask(task);
}

}  // namespace
