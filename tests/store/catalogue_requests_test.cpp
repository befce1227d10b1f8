#include "store/catalogue_requests.h"

#include "store/store_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace store_test {
namespace {

const std::string kNetworkText = "message(none): 链接服务器失败，请检查您的网络！";
const std::string kServerErrorText = "unusable(this): 服务器发生错误！\n请联系客服进行处理！";
const std::string kCatalogue =
    R"({"code":200,"message":"ok","data":{"verify":5000000000,"advanced":1,)"
    R"("options":{"payment":2,"wxpay":1,"alipay":1,"pack":1,"discount":8,"price":99,"advice":"https://help"},)"
    R"("items":[{"id":7,"product":"隐藏","visible":false,"logo":"l7","icon":"i7"}]}})";

// Writes down the waits instead of sleeping; `onWait` sees the number of the wait, from 1.
class FakeClock : public WaitClock {
public:
    std::vector<std::chrono::milliseconds> waits;
    // Runs after the wait has been written down, which lets a test change the window between two
    // attempts. Left empty, it is skipped.
    std::function<void(size_t)> onWait;

    void sleepFor(std::chrono::milliseconds duration) override {
        waits.push_back(duration);
        if (onWait) {
            onWait(waits.size());
        }
    }
};

class RequestHome : public StoreTest {
protected:
    RecordingWindow<RequestWindow> window;
    FakeClock clock;
};

// Two kinds of failure are told apart. An unusable reply or a code 200 without items is retried,
// and the network text appears once, after the fifth attempt. Any other decoded code ends the job
// on the first attempt with the service's own message, even when that message is empty.
TEST_F(RequestHome, FailureTable) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> events;
        size_t attempts;
        int32_t storedCode;  // homeReply's code afterwards
    };
    // The body {"code":2} is exactly ten characters long and counts as unusable: it is never
    // decoded, so the stored code stays 0 and not 2. The empty catalogue is decoded on each try,
    // so its 200 stays behind although the job failed.
    const std::vector<Case> cases = {
        {"not usable", notUsable(), {kNetworkText, "end 0"}, 5, 0},
        {"ten bytes", jsonReply(R"({"code":2})"), {kNetworkText, "end 0"}, 5, 0},
        {"empty catalogue",
         jsonReply(R"({"code":200,"message":"ok","data":{"items":[]}})"),
         {kNetworkText, "end 0"},
         5,
         200},
        {"no code", jsonReply(R"({"message":"维护中","data":{}})"), {"message(this): 维护中", "end 0"}, 1, 0},
        {"no code, no message", jsonReply(R"({"data":{"advanced":0}})"), {"message(this): ", "end 0"}, 1, 0},
        {"code 0", jsonReply(R"({"code":0,"message":"零"})"), {"message(this): 零", "end 0"}, 1, 0},
        {"negative code", jsonReply(R"({"code":-1,"message":"负"})"), {"message(this): 负", "end 0"}, 1, -1},
        {"refused", jsonReply(R"({"code":403,"message":"拒绝"})"), {"message(this): 拒绝", "end 0"}, 1, 403},
        {"success", jsonReply(kCatalogue), {"end 1"}, 1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.reply("/game/v2", c.reply);
        RecordingWindow<RequestWindow> w;
        FakeClock waits;
        // Each row needs a state of its own: replies are decoded over what is already there, so a
        // code left by one row would show up in a later row whose reply has none.
        CGlobal state{std::vector<std::string>{"Tavrinel2"}};

        requestHome(state, w, waits);

        EXPECT_EQ(w.events, c.events);
        EXPECT_EQ(server.requestsTo("/game/v2").size(), c.attempts);
        // Every attempt that does not end the job is followed by its one-second wait, the last one too.
        const size_t expectedWaits = c.attempts == 5 ? 5 : 0;
        EXPECT_EQ(waits.waits,
                  std::vector<std::chrono::milliseconds>(expectedWaits, std::chrono::seconds(1)));
        EXPECT_EQ(state.homeReply.code, c.storedCode);
    }
}

TEST_F(RequestHome, SendsChannelHwidVerifyWithVersionAndTimeInTheQuery) {
    server.reply("/game/v2", jsonReply(kCatalogue));
    requestHome(global, window, clock);

    const ReceivedRequest received = onlyRequestTo("/game/v2");
    EXPECT_EQ(received.body, "channel=main&hwid=" + kHwid + "&verify=" + kVerifyEncoded);
    // The time part has no fixed value, so the version is compared as a prefix and the rest, after
    // the first "&", only by its form.
    ASSERT_TRUE(received.query.starts_with("version=20240131235959&")) << received.query;
    EXPECT_TRUE(isTimeQuery(received.query.substr(received.query.find('&') + 1))) << received.query;
}

// What counts is that the item list is not empty; visibility plays no part in whether the request
// succeeds.
TEST_F(RequestHome, SuccessStoresTheWholeCatalogueEvenWhenNoGameIsVisible) {
    server.reply("/game/v2", jsonReply(kCatalogue));
    requestHome(global, window, clock);

    ASSERT_EQ(window.events, std::vector<std::string>{"end 1"});
    const HomeData& data = global.homeReply.data;
    EXPECT_EQ(global.homeReply.message, "ok");
    // 5000000000 minus 4294967296 (2 to the 32nd) is 705032704.
    EXPECT_EQ(data.verify, 705032704);  // the low 32 bits of 5000000000
    EXPECT_EQ(data.advanced, 1);
    EXPECT_EQ(data.options.discount, 8);
    EXPECT_EQ(data.options.price, 99.0f);
    EXPECT_EQ(data.options.advice, "https://help");
    ASSERT_EQ(data.items.size(), 1u);
    EXPECT_EQ(data.items[0].id, 7);
    EXPECT_FALSE(data.items[0].visible);
    EXPECT_EQ(data.items[0].icon, "i7");
}

// Each attempt decodes over what the earlier ones left: a later reply without "code" keeps the 200 of an
// earlier empty catalogue, and options sent only once stay.
TEST_F(RequestHome, RetriesUntilAGameArrivesDecodingOverEarlierAttempts) {
    // Atomic so that the count holds even if the server calls the handler on a thread other than
    // the test's.
    std::atomic<int> attempt = 0;
    server.handle("/game/v2", [&](const ReceivedRequest&) {
        switch (++attempt) {
            case 1:
                return notUsable();
            case 2:
                // Code 200 with an empty list does not end the job, yet its code, message and
                // wxpay stay in the state and are checked after the third attempt.
                return jsonReply(R"({"code":200,"message":"空","data":{"options":{"wxpay":1},"items":[]}})");
            default:
                // Without the 200 kept from the second attempt this reply would count as having no
                // code and end the job with a message.
                return jsonReply(R"({"data":{"items":[{"id":3,"visible":true}]}})");
        }
    });

    requestHome(global, window, clock);

    EXPECT_EQ(window.events, std::vector<std::string>{"end 1"});
    EXPECT_EQ(server.requests().size(), 3u);
    // The third attempt ends the job, so no wait follows it.
    EXPECT_EQ(clock.waits.size(), 2u);
    EXPECT_EQ(global.homeReply.code, 200);
    EXPECT_EQ(global.homeReply.message, "空");
    EXPECT_EQ(global.homeReply.data.options.wxpay, 1);
    ASSERT_EQ(global.homeReply.data.items.size(), 1u);
    EXPECT_EQ(global.homeReply.data.items[0].id, 3);
}

TEST_F(RequestHome, StopsWithoutTouchingAWindowThatEndedOnItsTimeLimit) {
    server.reply("/game/v2", notUsable());
    // The window goes away during the second wait. The order is attempt, wait, attempt, wait, and
    // the job must notice the closed window before a third attempt, hence two requests and neither
    // a message nor an end code.
    clock.onWait = [&](size_t wait) {
        if (wait == 2) {
            window.closeByItself();
        }
    };

    requestHome(global, window, clock);

    EXPECT_TRUE(window.events.empty());
    EXPECT_EQ(server.requestsTo("/game/v2").size(), 2u);
    EXPECT_EQ(global.homeReply.code, 0);
}

// Asking again would bring the same: the first such reply ends the window, and the user hears that the
// server is at fault, not the network. What an earlier attempt brought stays, what this one held does not.
TEST_F(RequestHome, AReplyThatCannotBeReadIsToldAsAServerErrorAtOnce) {
    std::vector<UnreadableReply> cases = unreadableReplies();
    cases.push_back({"an item of another type", jsonReply(R"({"code":200,"data":{"items":[1]}})")});
    cases.push_back({"a game, then one of another type",
                     jsonReply(R"({"code":200,"data":{"items":[{"id":4},{"id":"x"}]}})")});
    for (const UnreadableReply& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        std::atomic<int> attempt = 0;
        server.handle("/game/v2", [&](const ReceivedRequest&) {
            return ++attempt == 1 ? jsonReply(R"({"code":200,"message":"空","data":{"items":[]}})") : c.reply;
        });
        RecordingWindow<RequestWindow> w;
        FakeClock waits;
        CGlobal state{std::vector<std::string>{"Tavrinel2"}};

        requestHome(state, w, waits);

        EXPECT_EQ(w.events, (std::vector<std::string>{kServerErrorText, "end 0"}));
        EXPECT_EQ(server.requestsTo("/game/v2").size(), 2u);
        EXPECT_EQ(waits.waits.size(), 1u) << "the wait after the empty catalogue only";
        EXPECT_EQ(state.homeReply.message, "空");
        EXPECT_TRUE(state.homeReply.data.items.empty());
    }
}

class RequestGame : public StoreTest {
protected:
    // This is the id the requests send and the key the cache is expected to use.
    RequestGame() { global.currentGameId = 42; }

    RecordingWindow<RequestWindow> window;
};

// Both versions and code are pasted in as raw JSON. The code piece brings its own trailing comma,
// so passing "" removes the key altogether and still leaves a valid object.
std::string gameReply(int id, const char* versions, const char* code = R"("code":200,)") {
    return std::string("{") + code + R"("message":"m","data":{"id":)" + std::to_string(id) +
           R"(,"product":"游戏","game":{"title":"T","slides":["a.png","b.png"],"items":)" + versions +
           R"(,"plugins":[{"id":5,"product":"P","price":3,"selected":true}]}}})";
}

// Unlike the catalogue request, a failure here records no message, just end code 0, whatever the
// service wrote in its reply.
TEST_F(RequestGame, FailureTableShowsNothing) {
    struct Case {
        const char* name;
        Reply reply;
        int endCode;
    };
    const char* oneVersion = R"([{"id":1,"product":"标准版","price":9.5,"visible":true}])";
    // A reply needs code 200 and at least one version. Hidden versions count: the row with only a
    // hidden one ends with 1, while an empty list and a missing list both end with 0.
    const std::vector<Case> cases = {
        {"not usable", notUsable(), 0},
        {"no code", jsonReply(gameReply(42, oneVersion, "")), 0},
        {"code 0", jsonReply(gameReply(42, oneVersion, R"("code":0,)")), 0},
        {"negative code", jsonReply(gameReply(42, oneVersion, R"("code":-2,)")), 0},
        {"refused", jsonReply(gameReply(42, oneVersion, R"("code":404,)")), 0},
        {"no version", jsonReply(gameReply(42, "[]")), 0},
        {"no version key", jsonReply(R"({"code":200,"data":{"id":42,"game":{"title":"T"}}})"), 0},
        {"only hidden versions", jsonReply(gameReply(42, R"([{"id":1,"visible":false}])")), 1},
        {"success", jsonReply(gameReply(42, oneVersion)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/game", c.reply);
        // A cached entry for 42 would answer the next row without asking the server, and that
        // row's reply would go untested.
        global.gameCache.clear();
        RecordingWindow<RequestWindow> w;

        requestGame(global, w);

        EXPECT_EQ(w.events, std::vector<std::string>{"end " + std::to_string(c.endCode)});
        // An entry exists exactly when the job ended with 1.
        EXPECT_EQ(global.gameCache.contains(42), c.endCode == 1);
    }
}

TEST_F(RequestGame, CachesUnderTheIdAskedForAndASecondOpenSendsNothing) {
    // The reply names game 7 while 42 was asked for. The entry must sit under 42, since that is
    // the id the next open looks up; the 7 stays inside the cached data.
    server.reply("/game/v2/game", jsonReply(gameReply(7, R"([{"id":1,"product":"标准版","visible":true}])")));

    requestGame(global, window);

    const ReceivedRequest received = onlyRequestTo("/game/v2/game");
    EXPECT_EQ(received.body, "channel=main&gameid=42&hwid=" + kHwid);
    EXPECT_TRUE(isTimeQuery(received.query)) << received.query;
    ASSERT_EQ(global.gameCache.size(), 1u);
    ASSERT_TRUE(global.gameCache.contains(42));
    const ServiceReply<GameInfo>& cached = global.gameCache.at(42);
    EXPECT_EQ(cached.data.id, 7);
    EXPECT_EQ(cached.data.game.slides, (std::vector<std::string>{"a.png", "b.png"}));
    ASSERT_EQ(cached.data.game.plugins.size(), 1u);
    EXPECT_EQ(cached.data.game.plugins[0].price, 3.0f);

    server.clearRequests();
    // From here the server would only give an unusable reply, so an end code of 1 can come from
    // nowhere but the cache.
    server.reply("/game/v2/game", notUsable());
    RecordingWindow<RequestWindow> again;
    requestGame(global, again);
    EXPECT_EQ(again.events, std::vector<std::string>{"end 1"});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(global.gameCache.at(42).data.id, 7);
}

TEST_F(RequestGame, AFailedOpenLeavesNoEntrySoTheNextOpenAsksAgain) {
    // Code 200 without versions is a failure. Were it cached, the second open would find the entry
    // and never see the corrected reply.
    server.reply("/game/v2/game", jsonReply(gameReply(42, "[]")));
    requestGame(global, window);
    server.reply("/game/v2/game", jsonReply(gameReply(42, R"([{"id":1}])")));
    RecordingWindow<RequestWindow> again;
    requestGame(global, again);

    EXPECT_EQ(window.events, std::vector<std::string>{"end 0"});
    EXPECT_EQ(again.events, std::vector<std::string>{"end 1"});
    EXPECT_EQ(server.requestsTo("/game/v2/game").size(), 2u);
}

TEST_F(RequestGame, AWindowGoneBeforeTheReplyLeavesTheCacheAlone) {
    // Closing the window inside the handler places the event between sending and receiving. The
    // reply itself is good, so the cache stays empty only because the window is checked before
    // storing. The end call is still made, and the recording window marks it as late.
    server.handle("/game/v2/game", [&](const ReceivedRequest&) {
        window.closeByItself();
        return jsonReply(gameReply(42, R"([{"id":1}])"));
    });

    requestGame(global, window);

    EXPECT_TRUE(global.gameCache.empty());
    EXPECT_EQ(window.events, std::vector<std::string>{"end 1 after the window was gone"});
}

TEST_F(RequestGame, AReplyThatCannotBeReadIsToldAsAServerError) {
    std::vector<UnreadableReply> cases = unreadableReplies();
    cases.push_back({"versions of another type",
                     jsonReply(R"({"code":200,"data":{"game":{"items":{"id":1}, "slides":[1]}}})")});
    for (const UnreadableReply& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/game", c.reply);
        RecordingWindow<RequestWindow> w;

        requestGame(global, w);

        EXPECT_EQ(w.events, (std::vector<std::string>{kServerErrorText, "end 0"}));
        EXPECT_TRUE(global.gameCache.empty());
    }
}

}  // namespace
}  // namespace store_test
