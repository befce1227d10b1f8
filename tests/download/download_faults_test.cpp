// The engine against servers that misbehave, disks that fill up and records that point elsewhere.

#include "download/download_list.h"
#include "engine_session.h"
#include "file_digest.h"
#include "resume_state.h"
#include "support/fault_server.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"
#include "support/small_disk.h"
#include "support/temp_home.h"
#include "unique_fd.h"
#include "xldl/xl_names.h"
#include "xldl/xl_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using download_testing::EngineSession;
using download_testing::randomBytes;
using testing_support::FaultServer;
using testing_support::HttpsTestServer;
using testing_support::readFile;
using testing_support::Reply;
using testing_support::ScopedEnv;
using testing_support::SmallDisk;
using testing_support::TempDir;
using Fault = testing_support::FaultServer::Fault;

namespace {

// Compares a file with the bytes it should hold, telling the first difference instead of both texts.
testing::AssertionResult holds(const fs::path& file, const std::string& expected) {
    // A missing file counts as an empty one, so against any text that is not empty it is reported
    // as having 0 bytes.
    const std::string actual = fs::exists(file) ? readFile(file) : std::string();
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    // When one text is the beginning of the other, the difference is told at the shorter length:
    // 100 right bytes out of 200 give 100.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return testing::AssertionFailure() << file.filename() << " has " << actual.size() << " bytes, "
                                       << expected.size() << " expected; first difference at " << at;
}

// Built on first use and then shared, so the server and the checks work from the same bytes. The
// size is 2097155, an odd number, so cutting it into equal blocks of an even size always leaves a
// shorter last one.
const std::string& body() {
    static const std::string bytes = randomBytes((2 << 20) + 3, 42);
    return bytes;
}

// Every byte of a part file is either still unwritten (0) or the server's byte at that offset.
size_t bytesAtWrongOffsets(const fs::path& part) {
    // A task that failed before it made a part file has put nothing in the wrong place.
    if (!fs::exists(part)) {
        return 0;
    }
    const std::string written = readFile(part);
    size_t wrong = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        // A byte past the end of the body counts as wrong unless it is 0. A 0 inside the body is
        // taken as unwritten, so this finds misplaced data but not gaps; whole files are checked
        // with holds.
        wrong += written[i] != 0 && (i >= body().size() || written[i] != body()[i]) ? 1 : 0;
    }
    return wrong;
}

// Slows the server's answers, so that a transfer can be split into several requests before the
// first one has brought everything.
constexpr std::chrono::milliseconds kPaced{5};

// Short limits, so that a fault that never ends is given up on within seconds.
void quickToGiveUp(DownEngine::EngineTaskParams& params) {
    // The three limits fit together: a silent connection is dropped after 1 s and tries are at
    // most 1 s apart, so there is room for more than one try in the 3 s without progress that end
    // the task.
    params.stallSeconds = 1;
    params.giveUpSeconds = 3;
    params.longestRetryDelaySeconds = 1;
}

// One server script and the end it must lead to. A failure of 0 goes with kXlFinished.
struct FaultCase {
    const char* name;
    FaultServer::Script script;
    int status;
    int failure;
};

// With -1 the fault never passes; a positive number limits it to that many first requests, after
// which the server answers properly.
FaultServer::Script faulty(Fault fault, int requests = -1) {
    FaultServer::Script script;
    script.fault = fault;
    script.faultyRequests = requests;
    return script;
}

TEST(FaultyServer, PassingFaultsEndInTheExactFileAndLastingOnesInTheirCode) {
    auto paced = [](Fault fault) {
        FaultServer::Script script = faulty(fault);
        script.pause = kPaced;
        return script;
    };
    auto stalling = [](int requests, std::chrono::seconds length, size_t after = SIZE_MAX) {
        FaultServer::Script script = faulty(Fault::Stall, requests);
        script.stallFor = length;
        script.faultAfter = after;
        return script;
    };
    auto resetting = [](size_t after) {
        FaultServer::Script script = faulty(Fault::Reset);
        script.faultAfter = after;
        return script;
    };
    // Content-Length says 100 bytes more than the answer brings; the answer then ends, or falls silent.
    auto overstating = [](Fault fault, bool ignoreRange) {
        FaultServer::Script script = faulty(fault);
        script.overstate = 100;
        script.ignoreRange = ignoreRange;
        script.faultAfter = body().size();  // a stall comes after the whole answer
        return script;
    };
    // From the second request on, answers with the same ETag give the file 100 bytes shorter.
    auto disagreeing = [](Fault fault, int requests) {
        FaultServer::Script script = faulty(fault);
        script.etag = "\"v1\"";
        script.laterBody = body().substr(0, body().size() - 100);
        script.laterRequests = requests;
        return script;
    };
    FaultServer::Script resendsHeldBytes = resetting(100 * 1024);
    resendsHeldBytes.ignoreRange = true;
    const std::vector<FaultCase> cases = {
        {"honest", faulty(Fault::None), kXlFinished, 0},
        {"ignores range", faulty(Fault::IgnoreRange), kXlFinished, 0},
        {"range only on the first request", paced(Fault::RangeOnlyFirst), kXlFinished, 0},
        {"no length", faulty(Fault::NoLength), kXlFinished, 0},
        {"first answers cut short", faulty(Fault::CutShort, 3), kXlFinished, 0},
        {"first connections reset", faulty(Fault::Reset, 3), kXlFinished, 0},
        // Each try brings a little and the whole takes longer than the give-up time: progress keeps it going.
        {"every connection reset after 100 KB", resetting(100 * 1024), kXlFinished, 0},
        {"first answers stall for 40 s", stalling(2, std::chrono::seconds(40)), kXlFinished, 0},
        {"503 for the first requests", faulty(Fault::Unavailable, 3), kXlFinished, 0},
        {"wrong content range", paced(Fault::WrongContentRange), kXlFailed, kXlPieceCheckFailed},
        {"404", faulty(Fault::NotFound), kXlFailed, kXlAddressRefused},
        {"stalls for ever", stalling(-1, std::chrono::hours(1), 0), kXlFailed, kXlTimedOut},
        {"resets for ever", resetting(0), kXlFailed, kXlNoServer},
        {"503 for ever", faulty(Fault::Unavailable), kXlFailed, kXlNoServer},
        // Each range is whole by its Content-Range, whatever the length announced.
        {"length 100 bytes over, then closes", overstating(Fault::None, false), kXlFinished, 0},
        {"length 100 bytes over, then silent", overstating(Fault::Stall, false), kXlFinished, 0},
        // The only size said is the false one: the file never ends, and no try brings a new byte.
        {"whole file, length 100 bytes over, then closes", overstating(Fault::None, true), kXlFailed,
         kXlNoServer},
        {"whole file, length 100 bytes over, then silent", overstating(Fault::Stall, true), kXlFailed,
         kXlTimedOut},
        // Every try sends again bytes already held: that is no progress.
        {"ignores range and resets before any new byte", resendsHeldBytes, kXlFailed, kXlNoServer},
        {"ranges give another size for the same ETag", disagreeing(Fault::None, -1), kXlFailed,
         kXlFileCheckFailed},
        {"whole files 100 bytes short for the same ETag", disagreeing(Fault::RangeOnlyFirst, -1), kXlFailed,
         kXlFileCheckFailed},
        {"two whole files 100 bytes short for the same ETag", disagreeing(Fault::RangeOnlyFirst, 2),
         kXlFinished, 0},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer server(body(), c.script);
        auto task = session.start(server.url(), "file.bin", dir.path(), quickToGiveUp);
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.failureCode, c.failure);
        if (c.status == kXlFinished) {
            EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
            EXPECT_EQ(info.fileSize, static_cast<int64_t>(body().size()));
            // Copied out: gtest takes its arguments by reference, and the record is packed.
            EXPECT_EQ(int64_t{info.doneBytes}, static_cast<int64_t>(body().size()));
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "file.bin"));
            EXPECT_EQ(bytesAtWrongOffsets(dir.path() / "file.bin.part"), 0u);
        }
    }
}

// A file host's redirect is followed wherever the address was already plain http; from https it is
// followed only to https, so nothing that began private goes out in the clear.
TEST(FaultyServer, RedirectsAreFollowedButNeverFromHttpsToPlainHttp) {
    ScopedEnv trust("TAVRINEL_CA_FILE", testing_support::testCaFile());
    FaultServer file(body(), faulty(Fault::None));
    HttpsTestServer plain(HttpsTestServer::Certificate::None);
    HttpsTestServer secure;
    plain.reply("/moved", Reply::redirect(file.url()));
    plain.reply("/moved-for-good", Reply::redirect(plain.url("/moved"), 301));
    plain.reply("/to-https", Reply::redirect(secure.url("/file.bin"), 307));
    secure.reply("/file.bin", [] {
        Reply whole;
        whole.body = body();
        whole.contentType = "application/octet-stream";
        return whole;
    }());
    secure.reply("/to-plain", Reply::redirect(file.url()));
    struct Case {
        const char* name;
        std::string url;
        int status;
        int failure;
    };
    const std::vector<Case> cases = {
        {"http to http", plain.url("/moved"), kXlFinished, 0},
        {"http to http to http", plain.url("/moved-for-good"), kXlFinished, 0},
        {"http to https", plain.url("/to-https"), kXlFinished, 0},
        {"https to http", secure.url("/to-plain"), kXlFailed, kXlInvalidAddress},
    };
    EngineSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const size_t askedBefore = file.requests().size();
        auto task = session.start(c.url, "file.bin", dir.path(), quickToGiveUp);
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.failureCode, c.failure);
        if (c.status == kXlFinished) {
            EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
        } else {
            EXPECT_EQ(file.requests().size(), askedBefore) << "the plain host heard nothing";
            EXPECT_FALSE(fs::exists(dir.path() / "file.bin"));
        }
    }
}

TEST(FaultyServer, NotFoundFailsAtOnceWhileServerErrorsAreTriedAgain) {
    EngineSession session;
    TempDir dir;
    FaultServer missing(body(), faulty(Fault::NotFound));
    FaultServer busy(body(), faulty(Fault::Unavailable));
    // With the default ten minutes to give up, a 404 still ends the task at once...
    EXPECT_EQ(session.waitForEnd(session.start(missing.url(), "missing.bin", dir.path())).failureCode,
              kXlAddressRefused);
    EXPECT_EQ(missing.requests().size(), 1u);
    // ...and a server that answers 503 keeps the task under way, waiting to try again, not failed.
    auto task = session.start(busy.url(), "busy.bin", dir.path());
    session.waitUntil(task, [&](const auto&) { return busy.requests().size() >= 2; });
    const auto info = session.query(task);
    EXPECT_EQ(info.status, kXlDownloading);
    EXPECT_EQ(info.speed, 0);
    EXPECT_EQ(busy.requests().size(), 2u) << "tries are spaced out, honouring Retry-After";
}

TEST(FaultyServer, ResumedTaskWaitingForItsServerIsUnderWayAndCanBePaused) {
    EngineSession session;
    TempDir dir;
    FaultServer server(body(), Fault::None, std::chrono::milliseconds(20));
    auto task = session.start(server.url(), "file.bin", dir.path());
    // Some bytes must have arrived before the stop, so that the later start is a resume. The
    // server's pause keeps the rest of the file from arriving first.
    session.waitUntil(task, [](const auto& i) { return i.doneBytes > 0; });
    ASSERT_TRUE(session.wrapper().forceStopTask(task));

    // Five minutes is far longer than the test runs, so the resumed task cannot reach its server
    // and has to show how it reports waiting.
    server.refuseFor(std::chrono::minutes(5));
    ASSERT_TRUE(session.wrapper().startTask(task));
    const auto waiting = session.waitUntil(task, [](const auto& i) { return i.status != kXlStarting; });
    EXPECT_EQ(waiting.status, kXlDownloading);
    EXPECT_EQ(waiting.speed, 0);
    // stopTask may return while the task is still kXlStopping, hence the wait for the next status.
    // After forceStopTask above, the task was started again with no wait in between.
    session.wrapper().stopTask(task);
    EXPECT_EQ(session.waitUntil(task, [](const auto& i) { return i.status != kXlStopping; }).status,
              kXlPaused);
}

TEST(FaultyServer, RefusedPortThatComesBackAfterTwentySecondsEndsInTheFile) {
    EngineSession session;
    TempDir dir;
    FaultServer server(body(), faulty(Fault::None));
    server.refuseFor(std::chrono::seconds(20));
    auto task = session.start(server.url(), "file.bin", dir.path(), [](DownEngine::EngineTaskParams& params) {
        // Waits between tries grow to 4 s at most, so a try comes within about 4 s of the port's
        // return, near 24 s at the latest. The time to give up is left at its default, well above
        // the 20 s of refusals.
        params.longestRetryDelaySeconds = 4;
    });
    const auto info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
    EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
}

TEST(FaultyServer, RequestsCarryTheReferrerAndTheUserAgent) {
    TempDir dir;
    FaultServer server(body(), Fault::None, kPaced);
    EngineSession session;
    // The user agent is set on the engine as a whole and before the task starts, so that even the
    // first request carries it. The referrer belongs to one task and goes into its params.
    ASSERT_TRUE(session.wrapper().setUserAgent("Tavrinel2 downloader"));
    auto task = session.start(server.url(), "file.bin", dir.path(), [](DownEngine::EngineTaskParams& params) {
        DownEngine::setReferrer(params, "https://files.example/getfiles");
    });
    ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The headers are checked on every request, not just the first: the segments are asked for one
    // by one, and a header missing from a later one would go unseen. The keys are in lower case.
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
    // The limit is in KiB/s, and 0 lifts it. At 256 the body takes 2097155 / 262144, about 8 s, so
    // half a second brings roughly a sixteenth of it.
    ASSERT_TRUE(session.wrapper().setSpeedLimit(256));
    auto task = session.start(server.url(), "file.bin", dir.path());
    // Unlimited, the file arrives from loopback in milliseconds; at 256 KiB/s it takes seconds.
    session.waitUntil(task, [](const auto& i) { return i.status == kXlDownloading && i.progress > 0; });
    // Not a wait for an event: the time over which a limit shows is what is measured. Half a second is
    // a fraction of the eight the limit needs, so a loaded machine oversleeping it changes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto info = session.query(task);
    EXPECT_EQ(info.status, kXlDownloading);
    EXPECT_LT(info.progress, 1.0f);
    // Lifted, the same transfers go on at full speed.
    ASSERT_TRUE(session.wrapper().setSpeedLimit(0));
    EXPECT_EQ(session.waitForEnd(task).status, kXlFinished);
    EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
}

TEST(FaultyServer, SpeedLimitSetMidwayHoldsBackTheConnectionsAlreadyOpen) {
    TempDir dir;
    // A file of 16 MiB with a slowed server is still under way when the limit comes, after the
    // first MiB. With the 2 MiB body there would be little left to hold back.
    const std::string big = randomBytes(16 << 20, 7);
    FaultServer::Script script;
    script.pause = std::chrono::milliseconds(10);  // about 6 MB/s for each connection
    FaultServer server(big, script);
    EngineSession session;
    auto task = session.start(server.url(), "big.bin", dir.path());
    session.waitUntil(task, [](const auto& i) { return i.doneBytes > (1 << 20); });
    ASSERT_TRUE(session.wrapper().setSpeedLimit(64));
    // Not waits for an event: what was under way arrives, then the bytes of a second are measured. A
    // loaded machine may sleep longer than asked, so the allowance grows with the time that passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The count starts only after the 300 ms, so bytes already in buffers when the limit was set
    // are not held against it.
    const int64_t before = session.query(task).doneBytes;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int64_t during = session.query(task).doneBytes - before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Unlimited, a second brings several megabytes; at 64 KiB/s, with a buffer or so of slack, far less.
    EXPECT_LT(during, (1 << 20) + static_cast<int64_t>((seconds - 1) * (64 << 10)));
    ASSERT_TRUE(session.wrapper().setSpeedLimit(0));
    ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
    EXPECT_TRUE(holds(dir.path() / "big.bin", big));
}

// Under one limit every running task gets its share, the one started first no more than the others.
TEST(FaultyServer, SpeedLimitIsSharedByTheTasksRunning) {
    TempDir dir;
    const std::string big = randomBytes(16 << 20, 11);
    FaultServer server(big, Fault::None);
    EngineSession session;
    constexpr int64_t kLimit = 256 << 10;
    ASSERT_TRUE(session.wrapper().setSpeedLimit(kLimit >> 10));
    std::vector<DownEngine::TaskHandle> tasks;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "share" + std::to_string(i) + ".bin";
        tasks.push_back(session.start(server.url("/" + name), name, dir.path()));
    }
    for (auto task : tasks) {
        session.waitUntil(task, [](const auto& i) { return i.doneBytes > 0; });
    }
    const auto doneBytes = [&] {
        std::vector<int64_t> done;
        for (auto task : tasks) {
            // Copied out first: the record is packed, and push_back takes a reference.
            const int64_t bytes = session.query(task).doneBytes;
            done.push_back(bytes);
        }
        return done;
    };
    // Not waits for an event: the bytes each task gets over a few seconds are what is compared.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto before = doneBytes();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto after = doneBytes();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int64_t sum = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        sum += after[i] - before[i];
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
        const int64_t got = after[i] - before[i];
        EXPECT_GE(got * 2 * static_cast<int64_t>(tasks.size()), sum)
            << "task " << i << " got " << got << " of " << sum << " bytes";
    }
    EXPECT_GT(sum, 0);
    // A buffer or so for each connection of slack; a loaded machine only brings fewer.
    EXPECT_LT(sum, static_cast<int64_t>(seconds * kLimit * 1.05) + (1 << 20));
    ASSERT_TRUE(session.wrapper().setSpeedLimit(0));
    for (size_t i = 0; i < tasks.size(); ++i) {
        ASSERT_EQ(session.waitForEnd(tasks[i]).status, kXlFinished);
        EXPECT_TRUE(holds(dir.path() / ("share" + std::to_string(i) + ".bin"), big));
    }
}

// A connection stops where its segment ends: what the host sent past it would be thrown away, and under a
// limit the host has all the time it needs to fill the connection's buffers with it.
TEST(FaultyServer, SegmentsTakeNoMoreThanTheFileAtAnyLimit) {
    const std::string file = randomBytes(4 << 20, 13);
    for (const int limitKiB : {1024, 4096, 0}) {
        SCOPED_TRACE(limitKiB);
        TempDir dir;
        FaultServer server(file, Fault::None);
        EngineSession session;
        ASSERT_TRUE(session.wrapper().setSpeedLimit(limitKiB));
        auto task = session.start(server.url(), "file.bin", dir.path());
        ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
        EXPECT_TRUE(holds(dir.path() / "file.bin", file));
        EXPECT_GT(server.requests().size(), 1u) << "the file came in segments";
        EXPECT_LE(static_cast<double>(server.bodyBytesSent()), 1.01 * static_cast<double>(file.size()));
    }
}

// A host that caps each connection gives a task as many times the cap as it has connections: each
// segment comes on a connection of its own, never on the one of the segment before it.
TEST(CappedHost, EachSegmentComesOnAConnectionOfItsOwn) {
    struct CapCase {
        const char* name;
        size_t burst;
    };
    // About 6 MB/s for each connection; nginx's limit_rate lets a second's worth through first, here
    // more than a segment.
    const std::vector<CapCase> cases = {{"paced evenly", 0}, {"a burst first", 3 << 19}};
    const std::string file = randomBytes(4 << 20, 17);
    const size_t segmentBytes = file.size() / 4;
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer::Script script;
        script.etag = "\"v1\"";  // a host vouching for its file, so that its segments may come apart
        script.pause = std::chrono::milliseconds(10);
        script.burst = c.burst;
        FaultServer server(file, script);
        auto task = session.start(server.url(), "file.bin", dir.path());
        ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
        EXPECT_TRUE(holds(dir.path() / "file.bin", file));
        const auto requests = server.requests();
        EXPECT_GE(requests.size(), 4u);
        for (const auto& request : requests) {
            EXPECT_LE(request.bodyBytes, segmentBytes) << request.headers.at("range");
        }
        EXPECT_LE(static_cast<double>(server.bodyBytesSent()), 1.01 * static_cast<double>(file.size()));
        if (c.burst == 0) {
            EXPECT_GE(server.mostAnswersAtOnce(), 4) << "the segments came at the same time";
        }
    }
}

// A transfer ends once its last wanted byte is in, not when the host sends more: one that holds back
// what follows (here for an hour, longer than the task waits on a silent connection) would keep a
// complete segment, and the task, waiting.
TEST(CappedHost, AnswerEndsWithItsLastWantedByteThoughTheHostHoldsTheRestBack) {
    const std::string file = randomBytes(4 << 20, 19);
    for (const int limitKiB : {0, 8192}) {
        SCOPED_TRACE(limitKiB);
        TempDir dir;
        FaultServer server(file, faulty(Fault::IgnoreRangeEnd));
        EngineSession session;
        ASSERT_TRUE(session.wrapper().setSpeedLimit(limitKiB));
        auto task = session.start(server.url(), "file.bin", dir.path(),
                                  [](DownEngine::EngineTaskParams& params) { params.stallSeconds = 3600; });
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / "file.bin", file));
        EXPECT_GT(server.requests().size(), 1u) << "the file came in segments";
    }
}

// Resumed under a limit, the one gap left is not split among connections once the limit holds the first
// back: the host has sent on into that connection's buffers, and what a connection cut short at the split
// leaves there would be thrown away and fetched again.
TEST(FaultyServer, ResumedUnderALimitTakesNoMoreThanWhatIsLeft) {
    const std::string file = randomBytes(8 << 20, 17);
    FaultServer::Script script;
    script.etag = "\"v1\"";
    // Paced, the host counts what it sent piece by piece, also on a connection closed before the end;
    // still far faster than the limit.
    script.pause = std::chrono::milliseconds(1);
    TempDir dir;
    EngineSession session;
    ASSERT_TRUE(session.wrapper().setSpeedLimit(4096));
    int64_t kept = 0;
    {
        FaultServer first(file, script);
        auto task = session.start(first.url(), "file.bin", dir.path(),
                                  [](DownEngine::EngineTaskParams& params) { params.maxSegments = 1; });
        session.waitUntil(task, [](const auto& i) { return i.doneBytes > (2 << 20); });
        ASSERT_TRUE(session.wrapper().forceStopTask(task));
        kept = session.query(task).doneBytes;
        session.wrapper().deleteTask(task);
        session.forget(task);
    }
    // The same file from another address, so that the host counts only what the resumed task asks for.
    FaultServer server(file, script);
    auto task = session.start(server.url(), "file.bin", dir.path());
    ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
    EXPECT_TRUE(holds(dir.path() / "file.bin", file));
    const auto left = static_cast<double>(static_cast<int64_t>(file.size()) - kept);
    EXPECT_LE(static_cast<double>(server.bodyBytesSent()), 1.01 * left) << kept << " bytes were kept";
}

// Files may not grow past a small limit. The limit holds for the whole process, so the test puts it
// back before it ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // leaves the write to fail with an error, which is what the engine has to handle.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal handler, so the signal is still ignored for as long as
    // the small limit holds.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

// A file too large for its place is not a full disk: freeing space would not help, so the task fails.
TEST(FileTooLarge, DownloadFailsWithoutAFinalFile) {
    struct LimitCase {
        const char* name;
        Fault fault;
        int failure;
    };
    // With a known length the engine sets aside the whole size first, and that fails before any
    // data is written. Without one it finds the limit only when a write reaches 524288 bytes, so
    // the code differs.
    const std::vector<LimitCase> cases = {
        {"size known: the reservation fails", Fault::None, kXlCreateFileFailed},
        {"size unknown: a write fails", Fault::NoLength, kXlWriteFileFailed},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer server(body(), c.fault);
        DownEngine::EngineTaskInfo info{};
        {
            // The inner block ends the limit before the checks run, so it covers only the
            // download. It works on the engine because the engine's threads belong to this
            // process.
            FileSizeLimit limit(512 * 1024);
            auto task = session.start(server.url(), "file.bin", dir.path());
            info = session.waitForEnd(task);
        }
        EXPECT_EQ(info.status, kXlFailed);
        EXPECT_EQ(info.failureCode, c.failure);
        EXPECT_FALSE(fs::exists(dir.path() / "file.bin"));
    }
}

TEST(FullDisk, DiskThatFillsPausesTheTaskWhichEndsInTheFileOnceSpaceIsFreed) {
    TempDir dir;
    const fs::path saveDir = dir.path() / "disk";
    SmallDisk disk(saveDir, 3 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    disk.fill("filler-1", 512 << 10);
    FaultServer::Script script;
    script.pause = std::chrono::milliseconds(20);
    FaultServer server(body(), script);
    EngineSession session;
    auto task = session.start(server.url(), "file.bin", saveDir);
    // Until some of it is in the part (not only received), there would be nothing to keep.
    session.waitUntil(task, [&](const auto&) {
        struct stat st {};
        return ::stat((saveDir / "file.bin.part").c_str(), &st) == 0 && st.st_blocks * 512 >= (256 << 10);
    });
    disk.fill("filler-2", 3 << 20);  // whatever is left

    // The first bytes may be on disk before the engine has told that the task is downloading.
    const auto paused = session.waitUntil(
        task, [](const auto& i) { return i.status != kXlStarting && i.status != kXlDownloading; });
    ASSERT_EQ(paused.status, kXlPaused) << "failure " << paused.failureCode;
    EXPECT_EQ(paused.pauseReason, kXlPausedDiskFull);
    EXPECT_EQ(paused.systemError, ENOSPC);
    EXPECT_EQ(paused.fileSize, static_cast<int64_t>(body().size()));
    EXPECT_GT(int64_t{paused.doneBytes}, 0);
    EXPECT_LT(int64_t{paused.doneBytes}, static_cast<int64_t>(body().size()));
    EXPECT_TRUE(fs::exists(saveDir / "file.bin.part"));
    EXPECT_EQ(bytesAtWrongOffsets(saveDir / "file.bin.part"), 0u);

    fs::remove(saveDir / "filler-2");
    ASSERT_TRUE(session.wrapper().startTask(task));
    const auto info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
    EXPECT_TRUE(holds(saveDir / "file.bin", body()));
}

TEST(FullDisk, NoRoomForTheWholeFileAtTheStartPausesBeforeAnyByte) {
    TempDir dir;
    const fs::path saveDir = dir.path() / "disk";
    SmallDisk disk(saveDir, 3 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    // After 2 MiB of filler at most 1048576 bytes are free, about half of what the file needs. The
    // size comes from the server's answer, so the task can pause at once and still report how much
    // room is wanted.
    disk.fill("filler", 2 << 20);
    FaultServer server(body(), Fault::None);
    EngineSession session;
    auto task = session.start(server.url(), "file.bin", saveDir);
    const auto paused = session.waitUntil(task, [](const auto& i) { return i.status == kXlPaused; });
    EXPECT_EQ(paused.pauseReason, kXlPausedDiskFull);
    EXPECT_EQ(paused.fileSize, static_cast<int64_t>(body().size())) << "the space needed is known";
    EXPECT_EQ(int64_t{paused.doneBytes}, 0);

    fs::remove(saveDir / "filler");
    ASSERT_TRUE(session.wrapper().startTask(task));
    ASSERT_EQ(session.waitForEnd(task).status, kXlFinished);
    EXPECT_TRUE(holds(saveDir / "file.bin", body()));
}

TEST(OneWriter, SecondTaskOnTheSameFileFailsAtOnceAndTheFirstEndsExact) {
    TempDir dir;
    FaultServer server(body(), Fault::None, std::chrono::milliseconds(20));
    EngineSession session;
    auto first = session.start(server.url(), "file.bin", dir.path());
    // Waiting for bytes makes sure that the first task already has the part file in hand when the
    // second one asks for it.
    session.waitUntil(first, [](const auto& i) { return i.doneBytes > 0; });

    auto params = std::make_unique<DownEngine::EngineTaskParams>();
    DownEngine::buildTaskParams(*params, server.url(), "file.bin", dir.path().string());
    auto second = session.wrapper().createTask(*params);
    ASSERT_NE(second, nullptr);
    // The refusal comes from startTask itself, and the status is already kXlFailed at the next
    // query, with no wait needed. createTask before it succeeds, because only starting claims the
    // file.
    EXPECT_FALSE(session.wrapper().startTask(second));
    const auto refused = session.query(second);
    EXPECT_EQ(refused.status, kXlFailed);
    EXPECT_EQ(refused.failureCode, kXlFileInUse);
    session.wrapper().delTempFile(*params);
    EXPECT_TRUE(fs::exists(dir.path() / "file.bin.part"))
        << "the first task's part is not the second's to delete";
    session.wrapper().deleteTask(second);

    ASSERT_EQ(session.waitForEnd(first).status, kXlFinished);
    EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
}

// A name the engine gives one download's temporary file is never another download's: while the download
// runs, the name is in use, and otherwise it is refused as the engine's own. Whichever starts first, the
// download ends exact and nothing else is written beside it.
TEST(OneWriter, NamesOfAnotherDownloadsTemporaryFilesAreNeverTaken) {
    const std::vector<std::string> names = {"s64m.part", "s64m.part.state", "s64m.part.state.new"};
    EngineSession session;
    for (const std::string& name : names) {
        for (const bool downloadFirst : {true, false}) {
            SCOPED_TRACE(name + (downloadFirst ? " while s64m runs" : " before s64m"));
            TempDir dir;
            FaultServer server(body(), Fault::None, std::chrono::milliseconds(50));
            FaultServer otherServer(randomBytes(1 << 20, 43), Fault::None);
            auto params = std::make_unique<DownEngine::EngineTaskParams>();
            DownEngine::buildTaskParams(*params, otherServer.url(), name, dir.path().string());
            DownEngine::TaskHandle download = nullptr;
            if (downloadFirst) {
                download = session.start(server.url(), "s64m", dir.path());
                session.waitUntil(download, [](const auto& i) { return i.doneBytes > 0; });
            }
            auto other = session.wrapper().createTask(*params);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(session.wrapper().startTask(other), !downloadFirst) << "in use is said at the start";
            const auto refused = session.waitForEnd(other);
            EXPECT_EQ(refused.status, kXlFailed);
            EXPECT_EQ(refused.failureCode, downloadFirst ? kXlFileInUse : kXlReservedFileName);
            session.wrapper().delTempFile(*params);
            session.wrapper().deleteTask(other);
            if (!downloadFirst) {
                download = session.start(server.url(), "s64m", dir.path());
            }
            const auto info = session.waitForEnd(download);
            ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
            EXPECT_TRUE(holds(dir.path() / "s64m", body()));
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
                << "nothing but s64m is left";
            EXPECT_TRUE(otherServer.requests().empty()) << "nothing is fetched for a name the engine keeps";
        }
    }
}

// The engine in a process of its own, started and killed by the test.
class ChildDownload {
public:
    ChildDownload(const std::string& url, const fs::path& saveDir, const std::string& fileName) {
        const std::string program = ENGINE_CHILD_PATH;
        std::vector<std::string> args = {program, url, saveDir.string(), fileName};
        std::vector<char*> argv;
        // The pointers lead into the strings held by args, hence the reference: a copy would be
        // gone after each turn. args must not change until the process has been spawned, and the
        // list ends with a null pointer.
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            // After a failed spawn the value of pid_ is not defined, so it is set to -1, which
            // started() and kill() both take as no process.
            pid_ = -1;
        }
    }
    // Ends the process also when an ASSERT leaves the test early.
    ~ChildDownload() { kill(); }
    bool started() const { return pid_ > 0; }
    // SIGKILL cannot be caught, so the child gets no chance to save or tidy up and only what it
    // had already recorded remains. waitpid then makes sure that it is really gone before the test
    // goes on, and -1 makes a second call do nothing.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

// What the engine would continue from: a new task for the same file reports it before it is started.
DownEngine::EngineTaskInfo savedProgress(EngineSession& session, const std::string& url, const fs::path& dir,
                                         const std::string& fileName = "file.bin") {
    auto params = std::make_unique<DownEngine::EngineTaskParams>();
    DownEngine::buildTaskParams(*params, url, fileName, dir.string());
    auto task = session.wrapper().createTask(*params);
    DownEngine::EngineTaskInfo info{};
    session.wrapper().queryTaskInfoEx(task, info);
    session.wrapper().deleteTask(task);
    return info;
}

// A name the engine keeps has no temporary files of its own: deleting them deletes nothing, least of all
// those of the paused download whose name they look like. A long name's shortened stem, taken for a file
// name, would name that download's very part and record.
TEST(OneWriter, DeletingTheTemporaryFilesOfANameTheEngineKeepsLeavesAPausedDownloadsFiles) {
    struct NameCase {
        const char* what;
        std::string download;
        std::string other;
    };
    const std::string longName = std::string(246, 'n') + ".bin";
    const std::vector<NameCase> cases = {
        {"a part's name", "s64m", "s64m.part"},
        {"a record's name", "s64m", "s64m.part.state"},
        {"the shortened stem of a long name", longName, xldl::temporaryStem(longName)},
    };
    FaultServer::Script script;
    script.etag = "\"v1\"";
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        int64_t kept = 0;
        {
            script.pause = std::chrono::milliseconds(20);
            FaultServer server(body(), script);
            auto download = session.start(server.url(), c.download, dir.path());
            session.waitUntil(download, [](const auto& i) { return i.doneBytes > 0; });
            ASSERT_TRUE(session.wrapper().forceStopTask(download));
            kept = session.query(download).doneBytes;
            session.forget(download);
            session.wrapper().deleteTask(download);
        }
        script.pause = {};
        FaultServer server(body(), script);
        auto params = std::make_unique<DownEngine::EngineTaskParams>();
        ASSERT_TRUE(DownEngine::buildTaskParams(*params, server.url(), c.other, dir.path().string()));
        session.wrapper().delTempFile(*params);
        EXPECT_TRUE(fs::exists(dir.path() / xldl::partFileName(c.download)));
        EXPECT_EQ(int64_t{savedProgress(session, server.url(), dir.path(), c.download).doneBytes}, kept);

        const auto info = session.waitForEnd(session.start(server.url(), c.download, dir.path()));
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / c.download, body()));
        EXPECT_EQ(server.bodyBytesSent(), body().size() - static_cast<size_t>(kept))
            << "only what was missing";
    }
}

TEST(Resume, TaskKilledMidwayIsContinuedByANewTaskToTheExactBytes) {
    TempDir dir;
    const std::string file = randomBytes(8 << 20, 9);
    FaultServer::Script slow;
    // The long pause leaves time to see the progress pass one half, looked at every 50 ms, and to
    // kill the child before it has finished.
    slow.pause = std::chrono::milliseconds(150);
    slow.etag = "\"v1\"";
    EngineSession session;
    {
        FaultServer server(file, slow);
        ChildDownload child(server.url(), dir.path(), "file.bin");
        ASSERT_TRUE(child.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The progress is the child's, so it can only be known from what that process has recorded
        // on disk. Half of the 8 MiB is 4194304 bytes.
        while (savedProgress(session, server.url(), dir.path()).doneBytes <=
               static_cast<int64_t>(file.size()) / 2) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the child never recorded half of the file";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // While the other process downloads, this one may not write the same file.
        auto params = std::make_unique<DownEngine::EngineTaskParams>();
        DownEngine::buildTaskParams(*params, server.url(), "file.bin", dir.path().string());
        auto rival = session.wrapper().createTask(*params);
        // The claim on a file has to hold between processes, not just between the tasks of one
        // session.
        EXPECT_FALSE(session.wrapper().startTask(rival));
        EXPECT_EQ(session.query(rival).failureCode, kXlFileInUse);
        session.wrapper().deleteTask(rival);
        child.kill();
    }

    // Another address for the same file, as a new session of the store may give.
    FaultServer::Script honest;
    // The same ETag under a new address says that the content is unchanged, and so allows the part
    // to be kept.
    honest.etag = slow.etag;
    FaultServer server(file, honest);
    auto task = session.start(server.url(), "file.bin", dir.path());
    const auto info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
    EXPECT_TRUE(holds(dir.path() / "file.bin", file));
    // More than half was recorded before the kill, so less than 4194304 bytes remain to be sent. A
    // download from the start would send all 8388608.
    EXPECT_LT(server.bodyBytesSent(), file.size() / 2);
    // The record of progress must go once the file is complete, or it would describe a part that
    // no longer exists.
    EXPECT_FALSE(fs::exists(dir.path() / "file.bin.part.state"));
}

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Up to the longest name a folder keeps, a download killed midway leaves a record it is continued from,
// though "<name>.part.state" would be too long a name.
TEST(Resume, LongestNamesAreContinuedFromTheirRecordAfterAKill) {
    struct NameCase {
        const char* what;
        std::string name;
    };
    const std::vector<NameCase> cases = {
        {"240 bytes", std::string(236, 'n') + ".bin"},
        {"250 bytes", std::string(246, 'n') + ".bin"},
        {"255 bytes", std::string(251, 'n') + ".bin"},
        {"255 bytes of three-byte characters", repeated("名", 85)},
    };
    const std::string file = randomBytes(8 << 20, 19);
    FaultServer::Script slow;
    slow.pause = std::chrono::milliseconds(150);
    slow.etag = "\"v1\"";
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        TempDir dir;
        {
            FaultServer server(file, slow);
            ChildDownload child(server.url(), dir.path(), c.name);
            ASSERT_TRUE(child.started());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (savedProgress(session, server.url(), dir.path(), c.name).doneBytes <=
                   static_cast<int64_t>(file.size()) / 4) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no record of a quarter of the file";
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            child.kill();
        }
        FaultServer::Script honest;
        honest.etag = slow.etag;
        FaultServer server(file, honest);
        const int64_t recorded = savedProgress(session, server.url(), dir.path(), c.name).doneBytes;
        auto task = session.start(server.url(), c.name, dir.path());
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / c.name, file));
        EXPECT_LE(server.bodyBytesSent(), file.size() - static_cast<size_t>(recorded))
            << "only what the record did not hold is fetched again";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "no temporary file is left";
    }
}

TEST(Resume, FileChangedOnTheServerBetweenRunsIsDownloadedAfresh) {
    struct ChangeCase {
        const char* name;
        std::string changed;
    };
    const std::string original = randomBytes(4 << 20, 11);
    // In the first case the size is the same, so it alone would not show the change. In the
    // smaller one, 3 MiB after 4 MiB, bytes of the old file left at the end would make the result
    // too long.
    const std::vector<ChangeCase> cases = {
        {"same size, other bytes", randomBytes(4 << 20, 12)},
        {"smaller", randomBytes(3 << 20, 13)},
        {"larger", randomBytes(5 << 20, 14)},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            FaultServer::Script slow;
            slow.pause = std::chrono::milliseconds(20);
            slow.etag = "\"old\"";
            FaultServer server(original, slow);
            auto task = session.start(server.url(), "file.bin", dir.path());
            // At least 1 MiB of the old content is stored before the stop, so there is something
            // that must not end up in the new file.
            session.waitUntil(task, [](const auto& i) { return i.doneBytes > (1 << 20); });
            ASSERT_TRUE(session.wrapper().forceStopTask(task));
            session.forget(task);
            session.wrapper().deleteTask(task);
        }
        FaultServer::Script changed;
        // The changed ETag is what tells the engine that the stored bytes belong to another
        // version.
        changed.etag = "\"new\"";
        FaultServer server(c.changed, changed);
        auto task = session.start(server.url(), "file.bin", dir.path());
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / "file.bin", c.changed));
    }
}

// Without an ETag or a Last-Modified nothing the host says tells two versions of its file apart: a
// request that goes on from bytes in the part must bring some of them back unchanged, or the download
// starts over, and the file ends as one version, never pages of two.
TEST(Resume, HostWithoutValidatorsWhoseFileChangesGivesOneVersionOfIt) {
    enum class Change { BetweenRequests, WhilePaused, BeforeANewTask, None };
    struct ChangeCase {
        const char* name;
        Change change;
    };
    const std::vector<ChangeCase> cases = {
        {"changed between the first answer and the next", Change::BetweenRequests},
        {"changed while the task was paused", Change::WhilePaused},
        {"changed before a new task goes on from the part", Change::BeforeANewTask},
        {"unchanged while the task was paused", Change::None},
    };
    const std::string original = randomBytes(4 << 20, 21);
    const std::string changed = randomBytes(original.size(), 22);
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer::Script script;
        script.pause = std::chrono::milliseconds(20);
        if (c.change == Change::BetweenRequests) {
            script.laterBody = changed;
        }
        FaultServer server(original, script);
        auto task = session.start(server.url(), "file.bin", dir.path());
        int64_t done = 0;
        size_t sentBefore = 0;
        if (c.change != Change::BetweenRequests) {
            done = session.waitUntil(task, [](const auto& i) { return i.doneBytes > (1 << 20); }).doneBytes;
            ASSERT_TRUE(session.wrapper().forceStopTask(task));
            done = session.query(task).doneBytes;
            if (c.change != Change::None) {
                server.changeBody(changed);
            }
            if (c.change == Change::BeforeANewTask) {
                session.forget(task);
                session.wrapper().deleteTask(task);
                task = session.start(server.url(), "file.bin", dir.path());
            } else {
                ASSERT_TRUE(session.wrapper().startTask(task));
            }
            sentBefore = server.bodyBytesSent();
        }
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / "file.bin", c.change == Change::None ? original : changed));
        if (c.change == Change::None) {
            EXPECT_LT(server.bodyBytesSent() - sentBefore,
                      original.size() - static_cast<size_t>(done) + (256 << 10))
                << "the unchanged file goes on from the part";
        }
    }
}

// A download begun on a host that vouches for its file with an ETag may go on from a host that gives none
// and does not weigh If-Range (a renewed address may lead elsewhere): a range it answers without a
// validator is not the file begun until proven, as a host's without validators is, and the file ends as
// one version, the bytes the part held kept when they are the same.
TEST(Resume, HostThatGoesOnWithoutTheValidatorItBeganWithProvesWhatItSends) {
    struct ChangeCase {
        const char* name;
        bool changed;
    };
    const std::vector<ChangeCase> cases = {{"the file changed meanwhile", true}, {"the same file", false}};
    const std::string original = randomBytes(4 << 20, 23);
    const std::string changed = randomBytes(original.size(), 24);
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        int64_t done = 0;
        {
            FaultServer::Script tagged;
            tagged.pause = std::chrono::milliseconds(20);
            tagged.etag = "\"v1\"";
            FaultServer server(original, tagged);
            auto task = session.start(server.url(), "file.bin", dir.path());
            session.waitUntil(task, [](const auto& i) { return i.doneBytes > (1 << 20); });
            ASSERT_TRUE(session.wrapper().forceStopTask(task));
            done = session.query(task).doneBytes;
            session.forget(task);
            session.wrapper().deleteTask(task);
        }
        FaultServer::Script plain;
        plain.ignoreIfRange = true;
        // Paced, so that the answer not taken brings little before it is ended.
        plain.pause = kPaced;
        FaultServer server(c.changed ? changed : original, plain);
        const auto info = session.waitForEnd(session.start(server.url(), "file.bin", dir.path()));
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / "file.bin", c.changed ? changed : original));
        if (!c.changed) {
            EXPECT_LT(server.bodyBytesSent(), original.size() - static_cast<size_t>(done) + (256 << 10))
                << "the same file goes on from the part";
        }
    }
}

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

// A part of the file's size that holds the file's bytes in `written` and nothing (a hole, or space
// reserved and never written) elsewhere, beside a record that claims `claimed`.
void leavePart(const fs::path& dir, const std::string& file, bool reserved, const Ranges& written,
               const Ranges& claimed, const std::string& url, const std::string& etag) {
    const int part = ::open((dir / "file.bin.part").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(part, 0);
    const auto size = static_cast<off_t>(file.size());
    ASSERT_EQ(reserved ? ::fallocate(part, 0, 0, size) : ::ftruncate(part, size), 0);
    for (const auto& [begin, end] : written) {
        const auto length = static_cast<size_t>(end - begin);
        ASSERT_EQ(::pwrite(part, file.data() + begin, length, begin), static_cast<ssize_t>(length));
    }
    ::close(part);
    xldl::ResumeState state;
    state.url = url;
    state.size = static_cast<int64_t>(file.size());
    state.etag = etag;
    state.ranges = claimed;
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(xldl::writeResumeState(folder, "file.bin", state));
    ::close(folder);
}

// A record believed for more than its part holds would finish a file with zeros where bytes were never
// written: only what the disk holds of a claim is kept, and the rest comes again.
TEST(Resume, RecordClaimingBytesThePartDoesNotHoldEndsInTheExactFile) {
    struct ForgedCase {
        const char* name;
        bool reserved;  // the space taken up front, as the engine does on most disks
        Ranges written;
        Ranges claimed;
    };
    constexpr int64_t kKiB = 1024;
    const auto size = static_cast<int64_t>(body().size());
    const std::vector<ForgedCase> cases = {
        {"nothing written, the whole file claimed", false, {}, {{0, size}}},
        {"reserved, nothing written, the whole file claimed", true, {}, {{0, size}}},
        {"256 KiB written, 512 KiB claimed", false, {{0, 256 * kKiB}}, {{0, 512 * kKiB}}},
        {"reserved, 256 KiB written, 512 KiB claimed", true, {{0, 256 * kKiB}}, {{0, 512 * kKiB}}},
        {"two stretches written, the hole between them claimed too",
         false,
         {{0, 256 * kKiB}, {1024 * kKiB, 1280 * kKiB}},
         {{0, 1280 * kKiB}}},
    };
    const std::string etag = "\"v1\"";
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer::Script script;
        script.etag = etag;
        FaultServer server(body(), script);
        leavePart(dir.path(), body(), c.reserved, c.written, c.claimed, server.url(), etag);
        int64_t held = 0;
        for (const auto& [begin, end] : c.written) {
            held += end - begin;
        }
        EXPECT_EQ(int64_t{savedProgress(session, server.url(), dir.path()).doneBytes}, held)
            << "what a new task shows before it starts";

        const auto info = session.waitForEnd(session.start(server.url(), "file.bin", dir.path()));
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
        EXPECT_EQ(server.bodyBytesSent(), static_cast<size_t>(size - held)) << "what the part held is kept";
    }
}

// Without a validator one connection goes through the file from its start, and what it goes on from is
// proven by the 16 KiB before it: a record is taken only for its address and only from the file's start,
// since a piece elsewhere would be proven by its last bytes alone. What a new task shows before it starts
// is what it goes on from.
TEST(Resume, RecordOfAHostWithoutValidatorsIsTakenFromTheFilesStartForItsAddressOnly) {
    constexpr int64_t kKiB = 1024;
    // The part's piece at 1 MiB holds another version of the file but for the 16 KiB that end it.
    std::string part = body();
    const std::string other = randomBytes(240 * kKiB, 44);
    part.replace(1024 * kKiB, other.size(), other);
    struct RecordCase {
        const char* name;
        Ranges written;  // and claimed
        bool sameAddress;
        int64_t kept;  // what the task goes on from
    };
    const std::vector<RecordCase> cases = {
        {"the file's start", {{0, 512 * kKiB}}, true, 512 * kKiB},
        {"the file's start and a piece elsewhere",
         {{0, 256 * kKiB}, {1024 * kKiB, 1280 * kKiB}},
         true,
         256 * kKiB},
        {"a piece elsewhere only", {{1024 * kKiB, 1280 * kKiB}}, true, 0},
        {"another address", {{0, 512 * kKiB}}, false, 0},
    };
    constexpr int64_t kProof = 16 * kKiB;
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer server(body(), Fault::None);
        leavePart(dir.path(), part, false, c.written, c.written,
                  c.sameAddress ? server.url() : server.url("/earlier.bin"), "");
        EXPECT_EQ(int64_t{savedProgress(session, server.url(), dir.path()).doneBytes}, c.kept)
            << "what a new task shows before it starts";

        const auto info = session.waitForEnd(session.start(server.url(), "file.bin", dir.path()));
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(dir.path() / "file.bin", body()));
        // After the first answer, or from what is kept, every request asks again for what comes before it.
        EXPECT_EQ(server.bodyBytesSent(), body().size() - static_cast<size_t>(c.kept) + kProof);
    }
}

// By the time space is freed the client may have been closed: a new task goes on from the record that
// the full disk still took, not from an older one or from the start.
TEST(FullDisk, NewTaskAfterSpaceIsFreedGoesOnFromWhereTheDiskFilled) {
    struct FillCase {
        const char* name;
        int64_t filledAfter;  // bytes in the part when the rest of the disk is taken
    };
    const std::vector<FillCase> cases = {
        {"early", 256 << 10},
        {"near the end", 1536 << 10},
    };
    const auto size = static_cast<int64_t>(body().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path saveDir = dir.path() / "disk";
        SmallDisk disk(saveDir, 3 << 20);
        if (!disk.mounted()) {
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        }
        disk.fill("filler-1", 512 << 10);
        FaultServer::Script script;
        script.pause = std::chrono::milliseconds(20);
        script.etag = "\"v1\"";
        EngineSession session;
        DownEngine::EngineTaskInfo paused{};
        {
            FaultServer server(body(), script);
            auto task = session.start(server.url(), "file.bin", saveDir);
            session.waitUntil(task, [&](const auto&) {
                struct stat st {};
                return ::stat((saveDir / "file.bin.part").c_str(), &st) == 0 &&
                       st.st_blocks * 512 >= c.filledAfter;
            });
            disk.fill("filler-2", 3 << 20);
            paused = session.waitUntil(
                task, [](const auto& i) { return i.status != kXlStarting && i.status != kXlDownloading; });
            ASSERT_EQ(paused.status, kXlPaused) << "failure " << paused.failureCode;
            ASSERT_EQ(paused.pauseReason, kXlPausedDiskFull);
            ASSERT_TRUE(session.wrapper().forceStopTask(task));
            session.forget(task);
            session.wrapper().deleteTask(task);
        }
        const int64_t done = paused.doneBytes;
        EXPECT_GE(done, c.filledAfter);

        fs::remove(saveDir / "filler-2");
        script.pause = {};
        FaultServer server(body(), script);
        EXPECT_EQ(int64_t{savedProgress(session, server.url(), saveDir).doneBytes}, done);
        const auto info = session.waitForEnd(session.start(server.url(), "file.bin", saveDir));
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(saveDir / "file.bin", body()));
        EXPECT_EQ(server.bodyBytesSent(), static_cast<size_t>(size - done)) << "only what was missing";
    }
}

// The resume record's size for an ETag is the file's: a host that gives that tag with fewer bytes is not
// believed, and the part is neither finished short nor thrown away.
TEST(Resume, AnotherSizeUnderTheSameETagIsNeverTakenForTheFile) {
    const std::string file = randomBytes(4 << 20, 15);
    TempDir dir;
    EngineSession session;
    FaultServer::Script script;
    script.etag = "\"v1\"";
    {
        script.pause = std::chrono::milliseconds(20);
        FaultServer server(file, script);
        auto task = session.start(server.url(), "file.bin", dir.path());
        session.waitUntil(task, [](const auto& i) { return i.doneBytes > (1 << 20); });
        ASSERT_TRUE(session.wrapper().forceStopTask(task));
        session.forget(task);
        session.wrapper().deleteTask(task);
    }
    script.pause = {};
    FaultServer server(file.substr(0, file.size() - 100), script);
    const auto info = session.waitForEnd(session.start(server.url(), "file.bin", dir.path(), quickToGiveUp));
    EXPECT_EQ(info.status, kXlFailed);
    EXPECT_EQ(info.failureCode, kXlFileCheckFailed);
    EXPECT_FALSE(fs::exists(dir.path() / "file.bin"));
    ASSERT_TRUE(fs::exists(dir.path() / "file.bin.part"));
    EXPECT_EQ(fs::file_size(dir.path() / "file.bin.part"), file.size());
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
    // Both names with escape.bin would end up next to the save folder instead of in it. The last
    // case has a plain name but a folder that is not absolute, which would depend on the current
    // directory.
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
        // A bad name does not stop the task from being created; the refusal shows in its final
        // status and code.
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, kXlFailed);
        EXPECT_EQ(info.failureCode, kXlCreateFileFailed);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "escape.bin"));
    EXPECT_FALSE(fs::exists(dir.path() / "escape.bin.part"));
    // This path is looked up from the working directory of the test, where a relative save folder
    // would have appeared.
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched for a place that cannot be written";
}

TEST(TaskRecord, LinksInTheSaveFolderNeverCarryTheDownloadOutside) {
    struct LinkCase {
        const char* what;
        const char* linkName;
        const char* linkTarget;  // below the outside folder
        // Made while the download runs, which is then stopped and started again: the record is written
        // with the link in place.
        bool midway = false;
    };
    const LinkCase cases[] = {
        {"link at the part file's name to a file", "file.bin.part", "kept"},
        {"link at the part file's name to nothing", "file.bin.part", "made"},
        {"link at the final name to a file", "file.bin", "kept"},
        {"link at the final name to nothing", "file.bin", "made"},
        {"link at the record's name, made while the download runs, to a file of a record's size",
         "file.bin.part.state", "records", true},
    };
    // As large as a file of two record slots: a record writer that followed the link would take it for
    // its own and write in place.
    const std::string records(8192, 'r');
    FaultServer server(body(), Fault::None);
    FaultServer paced(body(), Fault::None, std::chrono::milliseconds(20));
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path saveDir = dir.path() / "save";
        const fs::path outside = dir.path() / "outside";
        fs::create_directories(saveDir);
        fs::create_directories(outside);
        testing_support::writeFile(outside / "kept", "kept");
        testing_support::writeFile(outside / "records", records);
        const auto link = [&] {
            // Made aside and renamed over the name: the engine may be replacing what is there.
            fs::create_symlink(outside / c.linkTarget, saveDir / "link");
            fs::rename(saveDir / "link", saveDir / c.linkName);
        };
        if (!c.midway) {
            link();
        }
        auto task = session.start((c.midway ? paced : server).url(), "file.bin", saveDir);
        if (c.midway) {
            session.waitUntil(task, [](const auto& i) { return i.doneBytes > 0; });
            link();
            ASSERT_TRUE(session.wrapper().forceStopTask(task));
            ASSERT_TRUE(session.wrapper().startTask(task));
        }
        const auto info = session.waitForEnd(task);
        // The link itself was replaced: by a fresh part or record, then by the finished file.
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_FALSE(fs::is_symlink(saveDir / "file.bin"));
        EXPECT_TRUE(holds(saveDir / "file.bin", body()));
        EXPECT_EQ(readFile(outside / "kept"), "kept");
        EXPECT_EQ(readFile(outside / "records"), records);
        EXPECT_FALSE(fs::exists(outside / "made"));
    }
}

// A temporary file whose bytes another name shares (a backup's hard link, say) is never written through:
// the download goes on in a fresh file of its own, and the other file keeps its bytes.
TEST(TaskRecord, HardLinksAtTheTemporaryNamesNeverChangeTheFileTheyShare) {
    struct LinkCase {
        const char* what;
        const char* linkName;
        std::string kept;  // what the other file holds
        bool recorded;     // a resume record vouches for the first half of it
        // Linked while the download runs, which then stops: its record is written while the link is there.
        bool linkedMidway;
    };
    const std::string half = body().substr(0, body().size() / 2);
    const std::string firstHalf = half + std::string(body().size() - half.size(), '\0');
    const std::vector<LinkCase> cases = {
        {"part linked to a file", "file.bin.part", "kept", false, false},
        {"part linked to a file its record vouches for", "file.bin.part", firstHalf, true, false},
        {"record being replaced linked to a file", "file.bin.part.state.new", "kept", false, true},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path saveDir = dir.path() / "save";
        fs::create_directories(saveDir);
        testing_support::writeFile(dir.path() / "kept", c.kept);
        if (!c.linkedMidway) {
            fs::create_hard_link(dir.path() / "kept", saveDir / c.linkName);
        }
        FaultServer server(body(), Fault::None, c.linkedMidway ? std::chrono::milliseconds(20) : kPaced);
        if (c.recorded) {
            xldl::ResumeState state;
            state.url = server.url();
            state.size = static_cast<int64_t>(body().size());
            state.ranges = {{0, static_cast<int64_t>(half.size())}};
            const xldl::UniqueFd folder(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(xldl::writeResumeState(folder.get(), "file.bin", state));
        }
        if (!c.linkedMidway) {
            EXPECT_EQ(int64_t{savedProgress(session, server.url(), saveDir).doneBytes}, 0)
                << "a part whose bytes another file shares shows no progress";
        }
        auto task = session.start(server.url(), "file.bin", saveDir);
        if (c.linkedMidway) {
            session.waitUntil(task, [](const auto& i) { return i.doneBytes > 0; });
            fs::create_hard_link(dir.path() / "kept", saveDir / c.linkName);
            ASSERT_TRUE(session.wrapper().forceStopTask(task));
            ASSERT_TRUE(session.wrapper().startTask(task));
        }
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(holds(saveDir / "file.bin", body()));
        EXPECT_TRUE(holds(dir.path() / "kept", c.kept));
        EXPECT_EQ(fs::hard_link_count(saveDir / "file.bin"), 1u);
        if (c.recorded) {
            EXPECT_GE(server.bodyBytesSent(), body().size())
                << "bytes that are not the part's own count for none";
        }
    }
}

// The client adds a task for a name exactly when the engine downloads it: no task is listed to fail at
// once, and no name the engine would download is refused.
TEST(TaskRecord, TheClientTakesANameExactlyWhenTheEngineDownloadsIt) {
    struct NameCase {
        const char* what;
        std::string name;
        int failure;  // 0: the file is downloaded
    };
    const std::vector<NameCase> cases = {
        {"ordinary", "game.zip", 0},
        {"255 bytes", std::string(251, 'n') + ".zip", 0},
        {"255 bytes of three-byte characters", repeated("名", 85), 0},
        {"256 bytes", std::string(252, 'n') + ".zip", kXlCreateFileFailed},
        {"258 bytes of three-byte characters", repeated("名", 86), kXlCreateFileFailed},
        {"a part's name", "game.zip.part", kXlReservedFileName},
        {"a record's name", "game.zip.part.state", kXlReservedFileName},
        {"a record's name while it is replaced", "game.zip.part.state.new", kXlReservedFileName},
        {"a part's ending in capitals", "game.zip.PART", 0},
        {"an ending that begins like a part's", "game.zip.partial", 0},
        {"a volume of an archive", "game.part1.rar", 0},
    };
    FaultServer server(body(), Fault::None);
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto info = session.waitForEnd(session.start(server.url(), c.name, dir.path()));
        EXPECT_EQ(info.status, c.failure == 0 ? kXlFinished : kXlFailed);
        EXPECT_EQ(info.failureCode, c.failure);
        EXPECT_EQ(FileNameRefusal(c.name) == nullptr, c.failure == 0);
        if (c.failure == 0) {
            EXPECT_TRUE(holds(dir.path() / c.name, body()));
        } else {
            EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is written for a name the engine refuses";
        }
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
    // The address is refused before any file is made, so not even an empty part or a progress
    // record is left.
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
    // A task that has been created but not started counts as paused, with no progress and no
    // speed.
    EXPECT_EQ(info.status, kXlPaused);
    EXPECT_EQ(info.progress, 0.0f);
    EXPECT_EQ(info.speed, 0);

    ASSERT_TRUE(session.wrapper().startTask(task));
    info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished);
    // The engine's name of the file comes back as the record's UTF-16 text.
    EngineTaskInfo expected{};
    xldl::utf8ToField("名字.bin", expected.fileName, kXlInfoNameChars);
    // The strings are read up to their first zero unit, so only the names are compared and not the
    // rest of the fixed field. The expected name goes through the same conversion from UTF-8, with
    // the same limit on its length.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.fileName)),
              std::u16string(reinterpret_cast<const char16_t*>(expected.fileName)));
    EXPECT_TRUE(holds(dir.path() / "名字.bin", body()));
    EXPECT_FALSE(session.wrapper().startTask(task)) << "a finished task has nothing left to start";
    session.wrapper().deleteTask(task);
}

}  // namespace
