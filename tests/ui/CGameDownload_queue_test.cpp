// The download list over the engine this build made, with ten small files from the HTTPS test server:
// only the set number of downloads reach the server at once, in the order they were asked for, and all
// of them complete.

#include "ui/CGameDownload.h"
#include "ui/completion_sound.h"

#include "file_digest.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "download_list_rows.h"
#include "store_ui_fixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace store_ui;
namespace fs = std::filesystem;

// What the server saw of the files: how many were asked for at once, and in which order they came.
class FileTraffic {
public:
    Reply serve(const std::string& path, const std::string& body) {
        {
            std::lock_guard lock(mutex_);
            if (std::find(arrivals_.begin(), arrivals_.end(), path) == arrivals_.end()) {
                arrivals_.push_back(path);
                servedBeforeArrival_.push_back(served_.size());
            }
            ++inFlight_[path];
            const auto busy = std::count_if(inFlight_.begin(), inFlight_.end(),
                                            [](const auto& entry) { return entry.second > 0; });
            most_ = std::max(most_, static_cast<size_t>(busy));
        }
        // Long enough that files asked for together are seen together.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        {
            std::lock_guard lock(mutex_);
            --inFlight_[path];
            served_.insert(path);
        }
        Reply reply;
        reply.body = body;
        reply.contentType = "application/octet-stream";
        return reply;
    }

    size_t most() {
        std::lock_guard lock(mutex_);
        return most_;
    }
    std::vector<std::string> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // For each file in the order of arrivals, how many files had been served whole before it came.
    std::vector<size_t> servedBeforeArrival() {
        std::lock_guard lock(mutex_);
        return servedBeforeArrival_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, int> inFlight_;
    size_t most_ = 0;
    std::vector<std::string> arrivals_;
    std::vector<size_t> servedBeforeArrival_;
    std::set<std::string> served_;
};

class DownloadQueueTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        saveDir = home.path() / "Games";
        fs::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        SetCompletionSoundPlayer([] {});
        frame = openFrame();
    }
    void TearDown() override {
        StoreUiTest::TearDown();
        SetCompletionSoundPlayer({});
    }

    void add(const std::string& file) {
        AddTaskRequest request;
        request.gameId = 11;
        request.displayName = file;
        request.fileName = file;
        request.downloadUrl = server.url("/files/" + file);
        frame->Downloads().addTask(request);
    }
    CListUI* list() { return download_list_rows::downloadList(frame); }
    CControlUI* row(int index) { return download_list_rows::shownRow(frame, index); }
    std::string rowText(int index, const char* name) {
        return download_list_rows::rowText(frame, index, name);
    }
    std::string size(int index) { return rowText(index, "Size"); }

    fs::path saveDir;
    CFrameWnd* frame = nullptr;
};

TEST_F(DownloadQueueTest, TenFilesWithALimitOfThreeReachTheServerAtMostThreeAtOnceInTheirOrder) {
    global().settings.maxDownloads = 3;
    const std::string body = download_testing::randomBytes(256 << 10, 7);
    FileTraffic traffic;
    server.handle("/files/", [&](const testing_support::ReceivedRequest& request) {
        return traffic.serve(request.path, body);
    });
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back("part" + std::to_string(i) + ".bin");
        add(files.back());
    }
    ASSERT_EQ(list()->GetTileCount(), 10);
    const bool allDone = waitUntil(
        [&] {
            for (int row = 0; row < 10; ++row) {
                if (size(row) != "已完成") {
                    return false;
                }
            }
            return true;
        },
        60s);
    ASSERT_TRUE(allDone);

    EXPECT_LE(traffic.most(), 3u);
    EXPECT_GE(traffic.most(), 2u) << "the three first run together";
    const std::vector<std::string> arrivals = traffic.arrivals();
    ASSERT_EQ(arrivals.size(), 10u);
    // The k-th file to start can only have started once k - 3 others were done.
    const std::vector<size_t> servedBefore = traffic.servedBeforeArrival();
    for (size_t k = 0; k < arrivals.size(); ++k) {
        const size_t index = std::stoul(arrivals[k].substr(std::string("/files/part").size()));
        EXPECT_GE(servedBefore[k] + 3, index + 1) << arrivals[k] << " came before its turn";
    }
    const std::string digest = download_testing::sha256OfFile(saveDir / files[0]);
    EXPECT_EQ(digest.size(), 64u);
    for (const std::string& file : files) {
        EXPECT_EQ(fs::file_size(saveDir / file), body.size()) << file;
        EXPECT_EQ(download_testing::sha256OfFile(saveDir / file), digest) << file;
    }
}

}  // namespace
