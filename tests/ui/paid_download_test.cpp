// Paid downloads as they go in real homes, against a running devstore whose addresses live a few seconds
// and the real engine: an address that expires while its download is paused or the client is closed is
// renewed from the order, and the download goes on from its part; a file the store stops listing fails
// keeping its part, and is retried from it once listed again; a file changed on the host is not taken
// for the store's.
#include "devstore/devstore_fixture.h"
#include "download/CDownWrapper.h"
#include "download/download_list.h"
#include "download/engine_binding.h"
#include "service/common_values.h"
#include "service/order_files.h"
#include "service/order_records.h"
#include "service/service_reply.h"
#include "store/store_options.h"
#include "ui/CLoadingDlg.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CProgressUI.h"

#include "download_list_rows.h"
#include "store_ui_fixture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <thread>

namespace {

using namespace store_ui;

constexpr std::int64_t kAddressSeconds = 3;

// The small catalogue with a first file large enough to be paused midway at the store's pace.
std::string catalogueWithALargerFile() {
    std::string text = devstore_testing::smallCatalogueText();
    const std::string small = R"({"file": "alpha-setup.bin", "size": "256K"})";
    const auto at = text.find(small);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        text.replace(at, small.size(), R"({"file": "alpha-setup.bin", "size": "1M"})");
    }
    return text;
}

class PaidDownloadTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        devstore_testing::actAsTheTestMachine();
        store.server().service().setFileTokenLifetime(kAddressSeconds);
        saveDir = home.path() / "Games";
        std::filesystem::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        ASSERT_EQ(RunLoading(requestCatalogue, 0), 1);
        applyStoreOptions(global());
        frame = openFrame();
    }

    // A paid order of the first game, and its setup file as the store lists it.
    AddTaskRequest paidSetupFile() {
        const std::string hwid = commonValues().hwid;
        ServiceReply<CreateOrderResult> created;
        json::decode(store
                         .post("/game/v2/create", {{"channel", "main"},
                                                   {"gameid", "1"},
                                                   {"versionid", "101"},
                                                   {"pluginsid", "1001"},
                                                   {"hwid", hwid},
                                                   {"payby", "1"}})
                         .body,
                     created);
        EXPECT_EQ(store.server().db().markPaid(created.data.order), devstore::PayOutcome::Paid);
        ServiceReply<OrderFilesData> files;
        json::decode(store.post("/game/v2/download", {{"order", created.data.order}, {"hwid", hwid}}).body,
                     files);
        for (const OrderFile& file : files.data.files) {
            if (file.file == "alpha-setup.bin") {
                return {1, 101, file.name, file.file, file.url, created.data.order, file.sha256};
            }
        }
        ADD_FAILURE() << "the order has no setup file";
        return {};
    }
    std::string size() { return download_list_rows::rowText(frame, 0, "Size"); }
    // Chooses `item` from the row's menu, as the user does, once the menu offers it.
    void chooseFromRowMenu(const char* item) {
        CControlUI* row = download_list_rows::shownRow(frame, 0);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(testing_support::click(row->FindControl("Control")));
        ASSERT_TRUE(flushPostedEvents());
        auto* menu = dynamic_cast<CMenuWnd*>(findWindow("menuwnd"));
        ASSERT_NE(menu, nullptr);
        CControlUI* choice = menu->GetMenuUI()->FindControl(item);
        ASSERT_NE(choice, nullptr) << item << " is not on the menu";
        ASSERT_TRUE(testing_support::click(choice));
        ASSERT_TRUE(flushPostedEvents()) << "the menu's command handled";
    }
    int progress() {
        CControlUI* row = download_list_rows::shownRow(frame, 0);
        auto* bar = row != nullptr ? dynamic_cast<CProgressUI*>(row->FindControl("Progress")) : nullptr;
        return bar != nullptr ? bar->GetValue() : -1;
    }

    // The download goes on to its end without its progress ever going below `from` (it was not fetched
    // from the start again), and holds the store's bytes.
    void expectFinishedFrom(int from, const AddTaskRequest& file) {
        int lowest = 100;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (progress() >= 0) {
                    lowest = std::min(lowest, progress());
                }
                return size() == "已完成";
            },
            30s))
            << size();
        EXPECT_GE(lowest, from) << "it went on from its part, not from the start";
        EXPECT_EQ(devstore_testing::sha256OfFile(saveDir / file.fileName),
                  devstore_testing::sha256OfFile(store.folder().filesDir / file.fileName));
    }
    // Answers the messages that come up, noting their texts.
    void answerMessages(int count) {
        for (int i = 0; i < count; ++i) {
            watch.onWindow("msgframe", [this](CWindowWnd* message) {
                told.push_back(textOf(findControl(message, "Output")));
                testing_support::click(findControl(message, "confirm_btn"));
            });
        }
    }

    devstore_testing::RunningStore store{catalogueWithALargerFile(), 256 * 1024};
    std::vector<std::string> told;
    std::filesystem::path saveDir;
    CFrameWnd* frame = nullptr;
};

TEST_F(PaidDownloadTest, ADownloadPausedPastItsAddressesLifeGoesOnFromItsPart) {
    const AddTaskRequest file = paidSetupFile();
    ASSERT_NE(file.downloadUrl.find("&e="), std::string::npos) << "the store's addresses expire";
    frame->Downloads().addTask(file);
    ASSERT_TRUE(waitUntil([&] { return progress() >= 10; }, 20s));
    frame->Downloads().pauseTask(file.fileName);
    ASSERT_TRUE(waitUntil([&] { return size().rfind("已暂停", 0) == 0; }, 10s));
    const int paused = progress();
    // Past the address's life: the next request with it is refused.
    std::this_thread::sleep_for(std::chrono::seconds(kAddressSeconds + 1));

    frame->Downloads().startTask(file.fileName);
    expectFinishedFrom(paused, file);
    EXPECT_FALSE(std::filesystem::exists(saveDir / (file.fileName + ".part")));
}

// The same across a restart of the client: the kept list has the task's order, the download goes on by
// itself at the next start, its old address refused, and finishes from its part.
TEST_F(PaidDownloadTest, AfterARestartPastItsAddressesLifeTheDownloadGoesOnFromItsPart) {
    const AddTaskRequest file = paidSetupFile();
    frame->Downloads().addTask(file);
    ASSERT_TRUE(waitUntil([&] { return progress() >= 10; }, 20s));
    CFrameWnd::Destroy();
    frame = nullptr;
    ASSERT_TRUE(std::filesystem::exists(saveDir / (file.fileName + ".part")));
    std::this_thread::sleep_for(std::chrono::seconds(kAddressSeconds + 1));

    // A new engine, as a new process has, and a new main window.
    EngineBinding().unInit();
    frame = openFrame();
    const int kept = progress();
    EXPECT_GE(kept, 10);
    expectFinishedFrom(kept, file);
}

// The store stops listing the file while the download's address runs out: the renewal finds nothing, and
// the download fails keeping its part and the part's state. Once the store lists the file again, 重试
// from the row's menu renews the address and goes on from that part: the host sends only what was missing.
TEST_F(PaidDownloadTest, AFileTheStoreStopsListingFailsKeepingItsPartAndIsRetriedFromItOnceListedAgain) {
    const AddTaskRequest file = paidSetupFile();
    const std::filesystem::path part = saveDir / (file.fileName + ".part");
    const std::filesystem::path state = saveDir / (file.fileName + ".part.state");
    const auto fileSize = std::filesystem::file_size(store.folder().filesDir / file.fileName);
    frame->Downloads().addTask(file);
    ASSERT_TRUE(waitUntil([&] { return progress() >= 10; }, 20s));
    frame->Downloads().pauseTask(file.fileName);
    ASSERT_TRUE(waitUntil([&] { return size().rfind("已暂停", 0) == 0; }, 10s));
    ASSERT_TRUE(store.server().db().setFileListed(file.fileName, false));
    std::this_thread::sleep_for(std::chrono::seconds(kAddressSeconds + 1));

    answerMessages(1);
    frame->Downloads().startTask(file.fileName);
    ASSERT_TRUE(waitUntil([&] { return size().rfind("下载失败", 0) == 0; }, 20s)) << size();
    const std::string reason = DownEngine::failureText(kXlAddressRefused);
    EXPECT_EQ(size(), "下载失败：" + reason);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told[0], file.fileName + kDownloadFailedText + reason);
    EXPECT_TRUE(std::filesystem::exists(part));
    EXPECT_TRUE(std::filesystem::exists(state)) << "what the part holds is known";
    const int kept = progress();
    EXPECT_GE(kept, 10);

    ASSERT_TRUE(store.server().db().setFileListed(file.fileName, true));
    const std::uint64_t sentBefore = store.server().fileBytesSent();
    chooseFromRowMenu("RetryTask");
    expectFinishedFrom(kept, file);
    const std::uint64_t sentAfter = store.server().fileBytesSent() - sentBefore;
    // What the part did not have, and no more than the hundredth the engine may spend on its way.
    EXPECT_LE(sentAfter, fileSize - fileSize * static_cast<std::uint64_t>(kept) / 100 + fileSize / 100)
        << "only what the part did not have is fetched";
    EXPECT_GT(sentAfter, 0u);
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_FALSE(std::filesystem::exists(state));
}

// The host's file no longer has the store's bytes: fetched once more, it still does not, and the download
// fails saying so, with no file under the final name.
TEST_F(PaidDownloadTest, AFileChangedOnTheHostIsFetchedAgainAndThenFailsWithoutAFinalFile) {
    const AddTaskRequest file = paidSetupFile();
    ASSERT_EQ(file.sha256.size(), 64u) << "the store gives the file's hash";
    {
        std::fstream tamper(store.folder().filesDir / file.fileName,
                            std::ios::binary | std::ios::in | std::ios::out);
        tamper.seekp(1000);
        tamper.put('!');
    }
    answerMessages(1);
    frame->Downloads().addTask(file);
    ASSERT_TRUE(waitUntil([&] { return size().rfind("下载失败", 0) == 0; }, 40s)) << size();
    EXPECT_EQ(size(), std::string("下载失败：") + DownEngine::failureText(kXlFileCheckFailed));
    EXPECT_FALSE(std::filesystem::exists(saveDir / file.fileName));
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
}

}  // namespace
