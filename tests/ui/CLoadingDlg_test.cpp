/*
 * Checks how RunLoading ends: 1 when the reply reached the shared state, 0 when the job was empty,
 * the store refused or the time limit passed. The call returns only when its window has closed, so
 * replies are set beforehand and anything to be done meanwhile runs in a watch handler. A
 * LoadingEnd passed along tells a limit from a refusal that the user has already read.
 */
#include "ui/CLoadingDlg.h"

#include "store_ui_fixture.h"

#include <future>
#include <memory>
#include <mutex>

namespace {

using namespace store_ui;
using testing_support::FakeSteadyClock;
using testing_support::ReceivedRequest;

using LoadingTest = StoreUiTest;

TEST_F(LoadingTest, CatalogueArrivesInTheStateAndTheWindowEndsWithOne) {
    server.reply("/game/v2", jsonReply(catalogueReply({{7, "甲"}, {8, "乙", false}})));
    EXPECT_EQ(RunLoading(requestCatalogue, 0), 1);
    ASSERT_EQ(global().homeReply.data.items.size(), 2u);
    EXPECT_EQ(global().homeReply.data.items[0].product, "甲");
    EXPECT_EQ(server.requestsTo("/game/v2").size(), 1u);
    EXPECT_EQ(findWindow("loading"), nullptr);
}

TEST_F(LoadingTest, EmptyJobEndsAtOnceWithZeroAndSendsNothing) {
    EXPECT_EQ(RunLoading(LoadingJob{}, 0), 0);
    ThreadPool::Destroy();  // waits for any job the window started
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LoadingTest, RefusalShowsTheStoresTextOverTheLoadingWindowBeforeItEnds) {
    server.reply("/game/v2", jsonReply(R"({"code":403,"message":"本机已被停用","data":{}})"));
    std::string shown;
    bool overTheLoadingWindow = false;
    watch.onWindow("msgframe", [&](CWindowWnd* message) {
        shown = textOf(findControl(message, "Output"));
        const CWindowWnd* loading = findWindow("loading");
        overTheLoadingWindow = loading != nullptr && message->GetOwner() == loading->GetHWND();
        testing_support::click(findControl(message, "confirm_btn"));
    });
    // Both flags start as true, so the checks below see them cleared and not merely left alone.
    LoadingEnd how{.byLimit = true, .unusableReply = true};
    EXPECT_EQ(RunLoading(requestCatalogue, 0, &how), 0);
    EXPECT_EQ(shown, "本机已被停用");
    EXPECT_TRUE(overTheLoadingWindow);
    EXPECT_FALSE(how.byLimit) << "the request ended the window, having told the user why";
    EXPECT_FALSE(how.unusableReply) << "a refusal is a reply the request could read";
}

// A request the store holds up: the window gives up after 30 whole seconds, and whatever the request
// brings afterwards touches neither the state nor the screen.
TEST_F(LoadingTest, HeldUpRequestEndsWithZeroAfterThirtySecondsAndItsLateOutcomeIsDropped) {
    const std::string lateReplies[] = {
        catalogueReply({{1, "迟到的游戏"}}),
        R"({"code":403,"message":"迟到的拒绝","data":{}})",
    };
    struct Held {
        std::mutex lock;
        std::shared_future<void> released;
        std::string reply;
    };
    // Shared between the test and the server's handler, which owns a reference of its own; the
    // lock guards both fields while one side sets them and the other copies them.
    auto held = std::make_shared<Held>();
    server.handle("/game/v2", [held](const ReceivedRequest&) {
        std::shared_future<void> released;
        std::string reply;
        {
            std::lock_guard guard(held->lock);
            released = held->released;
            reply = held->reply;
        }
        // Waits on copies with the lock released, so a held request does not keep others from the
        // shared fields.
        released.wait();
        return jsonReply(reply);
    });
    for (const std::string& lateReply : lateReplies) {
        FakeSteadyClock clock;
        // A promise can be fulfilled only once, so each late reply gets a new one.
        std::promise<void> release;
        {
            std::lock_guard guard(held->lock);
            held->released = release.get_future().share();
            held->reply = lateReply;
        }
        bool openAtThirty = false;
        watch.onWindow("loading", [&](CWindowWnd* loading) {
            const HWND handle = loading->GetHWND();
            ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/game/v2").empty(); }));
            // 30.999 seconds are still 30 whole ones and must leave the window open; the last
            // millisecond makes it 31 and ends it.
            clock.advance(30s + 999ms);
            const std::int64_t read = clock.reads();
            ASSERT_TRUE(waitUntil([&] { return clock.reads() >= read + 2; })) << "two checks of the limit";
            ASSERT_TRUE(flushPostedEvents()) << "a close those checks posted";
            // Asked by handle, because the window object may be gone if it closed too early.
            openAtThirty = ::IsWindow(handle);
            clock.advance(1ms);
        });
        LoadingEnd how;
        EXPECT_EQ(RunLoading(requestCatalogue, 0, &how), 0);
        EXPECT_TRUE(openAtThirty);
        EXPECT_TRUE(how.byLimit) << "the caller learns that nobody told the user anything";

        release.set_value();
        ThreadPool::Destroy();  // waits for the late request to finish
        ASSERT_TRUE(flushPostedEvents()) << "what the late request handed to the UI thread";
        EXPECT_TRUE(global().homeReply.data.items.empty()) << lateReply;
        EXPECT_EQ(findWindow("msgframe"), nullptr) << lateReply;
        // The next round waits for a non-empty request list, so this round's request must not
        // remain in it.
        server.clearRequests();
    }
}

}  // namespace
