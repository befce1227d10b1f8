// The engine checks a finished file against the SHA-256 the store gives before it takes its final name.

#include "engine_session.h"
#include "file_digest.h"
#include "resume_state.h"
#include "support/fault_server.h"
#include "support/temp_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using download_testing::EngineSession;
using download_testing::randomBytes;
using download_testing::sha256Of;
using testing_support::FaultServer;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

// Two MiB and three bytes, 2097155 in all, drawn from a fixed seed. The static keeps one copy, so
// the bytes served, the hashes and the expected files in every test come from the same string.
const std::string& body() {
    static const std::string bytes = randomBytes((2 << 20) + 3, 42);
    return bytes;
}

// The lambda holds its own copy of the digits, so the returned function stays valid after the
// argument is gone.
std::function<void(DownEngine::EngineTaskParams&)> withHash(std::string hex) {
    return [hex](DownEngine::EngineTaskParams& params) {
        // Written as it comes, so that a malformed one reaches the engine too.
        std::memset(params.sha256, 0, sizeof params.sha256);
        // At most one byte less than the field is copied, so the zero written last by memset
        // always ends the string, even for digits that are too long.
        std::memcpy(params.sha256, hex.data(), std::min(hex.size(), sizeof params.sha256 - 1));
    };
}

// What a run that ended before the check leaves: a whole part and a record naming every byte of it.
// The bytes are written, zeros as they are: a hole is no byte a download wrote.
void leaveCompletePart(const fs::path& dir, const std::string& fileName, int64_t size,
                       const std::string& url) {
    // A failed ASSERT returns only from this helper, not from the test that called it. The test
    // then goes on without a complete part or record.
    const int part = ::open((dir / (fileName + ".part")).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(part, 0);
    const std::string zeros(1 << 20, '\0');
    // Writes pieces of at most 1 MiB. For the size of body() that is 1 MiB, 1 MiB and then 3
    // bytes. A short write fails the assertion instead of being continued.
    for (int64_t written = 0; written < size;) {
        const auto piece = static_cast<size_t>(std::min<int64_t>(size - written, zeros.size()));
        ASSERT_EQ(::write(part, zeros.data(), piece), static_cast<ssize_t>(piece));
        written += static_cast<int64_t>(piece);
    }
    ::close(part);
    // The single range spans the whole size, so the record leaves no byte to fetch whatever the
    // part really holds. Its tag equals the one the server script sets in the earlier-run test.
    xldl::ResumeState state;
    state.url = url;
    state.size = size;
    state.etag = "\"v1\"";
    state.ranges = {{0, size}};
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(xldl::writeResumeState(folder, fileName, state));
    ::close(folder);
}

// One download and its expected outcome. Without laterBody the host serves the same bytes to every
// request. bytesServed tells one fetch from two: 2097155 against 4194310 body bytes.
struct HashCase {
    const char* name;
    std::optional<std::string> laterBody;  // the host's file from its second request on
    std::string hash;
    int status;
    int failure;
    std::string finalBytes;  // of a finished task
    size_t bytesServed;
};

TEST(FileHash, FileTakesItsNameOnlyWithBytesThatAgreeAndIsFetchedOnceMoreWhenTheyDoNot) {
    // Same length as body() but another seed, so the size cannot give the change away.
    const std::string changed = randomBytes(body().size(), 43);
    const std::string lower = sha256Of(body());
    std::string upper = lower;
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char could pass.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    // The 63-digit row drops the first digit of a hash that does not match the body. Were it still
    // compared, the task would fail, so finishing after one fetch shows that it was ignored. The
    // last row has the full 64 characters, so only the letter z makes it malformed.
    const std::vector<HashCase> cases = {
        {"the store's hash", std::nullopt, lower, kXlFinished, 0, body(), body().size()},
        {"the hash in upper case", std::nullopt, upper, kXlFinished, 0, body(), body().size()},
        {"a hash of other bytes: fetched twice, then failed", std::nullopt, sha256Of("other"), kXlFailed,
         kXlFileCheckFailed, "", 2 * body().size()},
        {"the host's file changed after the first download", changed, sha256Of(changed), kXlFinished, 0,
         changed, 2 * body().size()},
        {"63 digits are no hash", std::nullopt, sha256Of("other").substr(1), kXlFinished, 0, body(),
         body().size()},
        {"not hex is no hash", std::nullopt, std::string(63, 'a') + "z", kXlFinished, 0, body(),
         body().size()},
    };
    // One session runs all the rows, while each row has its own folder and server, so neither
    // files nor byte counts carry over.
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer::Script script;
        script.laterBody = c.laterBody;
        // A tag that stays while the bytes change: nothing the host says tells the versions apart, the
        // hash alone does.
        script.etag = "\"v1\"";
        FaultServer server(body(), script);
        auto task = session.start(server.url(), "file.bin", dir.path(), withHash(c.hash));
        // Collects every status the wait sees, including the last one, so that a passing failure
        // or pause before the end is noticed too.
        std::set<int> seen;
        const auto info = session.waitUntil(task, [&](const auto& i) {
            seen.insert(i.status);
            return i.status == kXlFinished || i.status == kXlFailed;
        });
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.failureCode, c.failure);
        EXPECT_EQ(server.bodyBytesSent(), c.bytesServed);
        // A set counts each status as 0 or 1. A finished task must have shown neither failure nor
        // pause, giving 0. A failed one must have shown failure but no pause, giving 1.
        EXPECT_EQ(seen.count(kXlFailed) + seen.count(kXlPaused), c.status == kXlFailed ? 1u : 0u)
            << "a download that did not agree is taken up again, not failed";
        // Returns once what the engine still had to record is on disk.
        session.wrapper().forceStopTask(task);
        // The record is gone after success and after failure alike, so a later start finds nothing
        // claiming that rejected bytes are complete.
        EXPECT_FALSE(fs::exists(dir.path() / "file.bin.part.state"));
        if (c.status == kXlFinished) {
            EXPECT_EQ(readFile(dir.path() / "file.bin"), c.finalBytes);
            EXPECT_FALSE(fs::exists(dir.path() / "file.bin.part"));
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "file.bin")) << "wrong bytes never get the final name";
            // The part stays after a failure but is emptied. file_size throws if the file is
            // missing, so its existence is checked as well.
            EXPECT_EQ(fs::file_size(dir.path() / "file.bin.part"), 0u);
        }
    }
}

// partHoldsTheBody chooses between the real bytes and the zeros that leaveCompletePart writes. The
// record is the same in both rows, so only the hash can tell them apart.
struct EarlierRunCase {
    const char* name;
    bool partHoldsTheBody;
    size_t bytesServed;
};

TEST(FileHash, WholePartOfAnEarlierRunIsCheckedBeforeAnythingIsFetched) {
    const std::vector<EarlierRunCase> cases = {
        {"the part holds the file", true, 0},
        {"the part holds other bytes", false, body().size()},
    };
    EngineSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FaultServer::Script script;
        script.etag = "\"v1\"";
        FaultServer server(body(), script);
        // The server has to exist first, because the record names its address.
        leaveCompletePart(dir.path(), "file.bin", static_cast<int64_t>(body().size()), server.url());
        if (c.partHoldsTheBody) {
            // Replaces the zeros with bytes of equal length, so the size in the record still
            // holds. The check then passes with 0 bytes served, while the zeros cost one full
            // fetch of 2097155.
            testing_support::writeFile(dir.path() / "file.bin.part", body());
        }
        auto task = session.start(server.url(), "file.bin", dir.path(), withHash(sha256Of(body())));
        const auto info = session.waitForEnd(task);
        ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_EQ(readFile(dir.path() / "file.bin"), body());
        EXPECT_EQ(server.bodyBytesSent(), c.bytesServed);
    }
}

TEST(FileHash, LongCheckReportsItsProgressAndAForceStopEndsItAtOnce) {
    TempDir dir;
    // 512 MiB takes long enough to hash that several progress reports can be seen before the check
    // ends.
    constexpr int64_t kSize = int64_t{512} << 20;
    FaultServer server("", FaultServer::Fault::None);
    leaveCompletePart(dir.path(), "big.bin", kSize, server.url());
    // Taken from the part itself, so the check agrees once it is allowed to run to its end. It has
    // to be computed before the task starts, since a finished task gives the part its final name.
    const std::string hash = download_testing::sha256OfFile(dir.path() / "big.bin.part");
    EngineSession session;
    auto task = session.start(server.url(), "big.bin", dir.path(), withHash(hash));

    std::vector<float> checking;
    // Stops at the first report above the earliest one, while the check is still going. The
    // finished status ends the wait as well, so a check too quick to be observed fails the
    // assertions below instead of hanging.
    session.waitUntil(task, [&](const auto& i) {
        if (i.status == kXlVerifying) {
            checking.push_back(i.progress);
            // All bytes count as done throughout the check, so the rising progress is that of the
            // hashing and not of a download.
            EXPECT_EQ(i.fileSize, kSize);
            EXPECT_EQ(int64_t{i.doneBytes}, kSize);
        }
        return i.status == kXlFinished || (checking.size() > 1 && checking.back() > checking.front());
    });
    ASSERT_FALSE(checking.empty()) << "the check was never seen";
    // Sorted allows equal neighbours, as two polls may see the same value. The later comparison of
    // last and first is what demands a real rise.
    EXPECT_TRUE(std::is_sorted(checking.begin(), checking.end()));
    EXPECT_LT(checking.back(), 1.0f);
    ASSERT_GT(checking.back(), checking.front()) << "the progress rose while checking";

    ASSERT_TRUE(session.wrapper().forceStopTask(task));
    const auto stopped = session.query(task);
    EXPECT_EQ(stopped.status, kXlPaused) << "stopped during the check, not after it";
    EXPECT_FALSE(fs::exists(dir.path() / "big.bin"));

    // The second start has to take up the same part and check it through. The server's body is
    // empty, so the 512 MiB can only come from disk.
    ASSERT_TRUE(session.wrapper().startTask(task));
    const auto info = session.waitForEnd(task);
    ASSERT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
    EXPECT_EQ(fs::file_size(dir.path() / "big.bin"), static_cast<uintmax_t>(kSize));
    EXPECT_TRUE(server.requests().empty()) << "a checked part is not fetched again";
}

}  // namespace
