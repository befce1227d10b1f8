#include "store/files_requests.h"

#include "store/store_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace store_test {
namespace {

const std::string kServerError = "message(this): 服务器发生错误！\n请联系客服进行处理！";
const std::string kStartFailed = "message(this): 请求服务器失败，请检查您的网络状态！";
const std::string kUnusableServerError = "unusable(this): 服务器发生错误！\n请联系客服进行处理！";

// The code is repeated inside the message, so a test can tell the service's own text (代码403) from
// the client's fixed one. The entries carry no index, because the request is expected to number
// them itself.
std::string filesReply(int code, int count) {
    std::string files;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        files += std::string(i > 1 ? "," : "") + R"({"name":"第)" + n +
                 R"(卷","url":"https://files/getfiles/)" + n + R"(","file":"game.part)" + n + R"(.rar"})";
    }
    return R"({"code":)" + std::to_string(code) + R"(,"message":"代码)" + std::to_string(code) +
           R"(","data":{"status":1,"id":12,"version":34,"files":[)" + files + "]}}";
}

struct Mode {
    const char* name;
    const char* path;
    int32_t success;
    int32_t otherSuccess;  // the success code of the other mode, a refusal here
    // Gives both requests one signature, so the tests can loop over them.
    std::function<void(CGlobal&, FilesWindow&)> run;
};

// The order request needs an order index as well; the lambda fixes it at 2, which picks the order
// "O2" set up by the fixture.
const std::vector<Mode> kModes = {
    {"order", "/game/v2/download", 200, 201, [](CGlobal& g, FilesWindow& w) { requestOrderFiles(g, 2, w); }},
    {"membership", "/game/v2/create", 201, 200, requestMemberFiles},
};

class FilesRequests : public StoreTest {
protected:
    FilesRequests() {
        global.currentGameId = 12;
        global.currentVersionId = 34;
        global.ordersReply.data.orders.resize(3);
        // Index and position differ by one: orders[0] has index 1 and the number "O1".
        for (int i = 0; i < 3; ++i) {
            global.ordersReply.data.orders[i].index = i + 1;
            global.ordersReply.data.orders[i].order = "O" + std::to_string(i + 1);
        }
    }

    RecordingFilesWindow window;
};

TEST_F(FilesRequests, FailureTable) {
    for (const Mode& mode : kModes) {
        struct Case {
            std::string name;
            Reply reply;
            std::vector<std::string> events;
        };
        // A missing, zero or negative code gives the fixed server text and the failure mark. A
        // positive code other than the mode's own gives the service's message and end code 0. Thus
        // 201 is a refusal for an order and 200 is one for a membership. A success with no files
        // is still shown as a list.
        const std::vector<Case> cases = {
            {"not usable", notUsable(), {kServerError, "failed"}},
            {"no code",
             jsonReply(R"({"message":"m","data":{"files":[{"name":"x"}]}})"),
             {kServerError, "failed"}},
            {"code 0", jsonReply(filesReply(0, 1)), {kServerError, "failed"}},
            {"negative code", jsonReply(filesReply(-1, 1)), {kServerError, "failed"}},
            {"refused", jsonReply(filesReply(403, 1)), {"message(this): 代码403", "end 0"}},
            {"the other mode's success",
             jsonReply(filesReply(mode.otherSuccess, 1)),
             {"message(this): 代码" + std::to_string(mode.otherSuccess), "end 0"}},
            {"success", jsonReply(filesReply(mode.success, 3)), {"files: 3"}},
            {"success without files", jsonReply(filesReply(mode.success, 0)), {"files: 0"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
            server.reply(mode.path, c.reply);
            RecordingFilesWindow w;

            mode.run(global, w);

            EXPECT_EQ(w.events, c.events);
        }
    }
}

TEST_F(FilesRequests, SuccessHandsOverTheFilesNumberedFromOne) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        server.reply(mode.path, jsonReply(filesReply(mode.success, 3)));
        RecordingFilesWindow w;

        mode.run(global, w);

        const OrderFilesData& data = w.shown.data;
        EXPECT_EQ(w.shown.code, mode.success);
        EXPECT_EQ(data.status, 1);
        EXPECT_EQ(data.id, 12);
        EXPECT_EQ(data.version, 34);
        ASSERT_EQ(data.files.size(), 3u);
        // The numbers follow the order of the reply; later steps refer to files by this index and
        // not by position.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(data.files[i].index, i + 1);
            EXPECT_EQ(data.files[i].file, "game.part" + std::to_string(i + 1) + ".rar");
        }
        EXPECT_EQ(data.files[1].name, "第2卷");
        EXPECT_EQ(data.files[1].url, "https://files/getfiles/2");
    }
}

TEST_F(FilesRequests, EachModeSendsItsOwnBody) {
    server.reply("/game/v2/download", jsonReply(filesReply(200, 1)));
    server.reply("/game/v2/create", jsonReply(filesReply(201, 1)));
    requestOrderFiles(global, 2, window);
    RecordingFilesWindow member;
    requestMemberFiles(global, member);

    const ReceivedRequest order = onlyRequestTo("/game/v2/download");
    // Index 2 was passed, so the order sent is "O2". Game and version are not part of this body.
    EXPECT_EQ(order.body, "order=O2&hwid=" + kHwid);
    EXPECT_TRUE(isTimeQuery(order.query)) << order.query;
    const ReceivedRequest create = onlyRequestTo("/game/v2/create");
    // In membership mode pluginsid and payby go out as 1, although the fixture sets neither a
    // plugin nor a pay method.
    EXPECT_EQ(create.body, "channel=main&gameid=12&versionid=34&pluginsid=1&hwid=" + kHwid + "&payby=1");
    EXPECT_TRUE(isTimeQuery(create.query)) << create.query;
}

// A fresh address for a file already downloading: the same request as the files window's, its file found by
// its name on disk; anything but the file listed under a success code gives none.
TEST_F(FilesRequests, AFreshAddressIsTheListedFilesOrNone) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const std::string orderNo = std::string(mode.name) == "order" ? "O2" : "";
        const struct {
            const char* what;
            Reply reply;
            const char* file;
            std::string address;
        } cases[] = {
            {"listed", jsonReply(filesReply(mode.success, 3)), "game.part2.rar", "https://files/getfiles/2"},
            {"no longer listed", jsonReply(filesReply(mode.success, 1)), "game.part2.rar", ""},
            {"refused", jsonReply(filesReply(403, 3)), "game.part2.rar", ""},
            {"the other mode's success", jsonReply(filesReply(mode.otherSuccess, 3)), "game.part2.rar", ""},
            {"not decodable", jsonReply(R"({"code":200,"data":{"files":[{"name":1}]}})"), "game.part1.rar",
             ""},
            {"200 MB", hugeReply(), "game.part1.rar", ""},
            {"not usable", notUsable(), "game.part1.rar", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            server.reply(mode.path, c.reply);
            EXPECT_EQ(requestFileAddress(orderNo, 12, 34, c.file), c.address);
        }
    }
    const ReceivedRequest order = server.requestsTo("/game/v2/download").front();
    EXPECT_EQ(order.body, "order=O2&hwid=" + kHwid);
    const ReceivedRequest create = server.requestsTo("/game/v2/create").front();
    EXPECT_EQ(create.body, "channel=main&gameid=12&versionid=34&pluginsid=1&hwid=" + kHwid + "&payby=1");
}

TEST_F(FilesRequests, AnOrderThatCannotBeFoundShowsTheMarkWithoutSending) {
    // Position 1 holds the order with index 2, so that order is found but has no number to send.
    // The indices 0, 4 and -1 match no order at all. All four end the same way, with the mark and
    // no message.
    global.ordersReply.data.orders[1].order.clear();
    for (const int32_t orderIndex : {0, 2, 4, -1}) {
        SCOPED_TRACE(orderIndex);
        RecordingFilesWindow w;
        requestOrderFiles(global, orderIndex, w);
        EXPECT_EQ(w.events, std::vector<std::string>{"failed"});
    }
    global.ordersReply.data.orders.clear();
    requestOrderFiles(global, 1, window);
    EXPECT_EQ(window.events, std::vector<std::string>{"failed"});
    EXPECT_TRUE(server.requests().empty());
}

// The window leaves its loading state for the failure mark, after the server-error text.
TEST_F(FilesRequests, AListThatCannotBeReadIsToldAndMarked) {
    std::vector<UnreadableReply> cases = unreadableReplies();
    cases.push_back({"a name of another type", jsonReply(R"({"code":200,"data":{"files":[{"name":1}]}})")});
    cases.push_back(
        {"an address of another type", jsonReply(R"({"code":201,"data":{"files":[{"url":5}]}})")});
    for (const Mode& mode : kModes) {
        for (const UnreadableReply& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
            server.reply(mode.path, c.reply);
            RecordingFilesWindow w;

            mode.run(global, w);

            EXPECT_EQ(w.events, (std::vector<std::string>{kUnusableServerError, "failed"}));
        }
    }
}

class StartDownload : public StoreTest {
protected:
    // The list is filled in directly, as a finished list request would leave it, so these tests
    // send only the download notice.
    StartDownload() {
        listed.code = 200;
        listed.data.id = 12;
        listed.data.version = 34;
        for (int i = 1; i <= 3; ++i) {
            listed.data.files.push_back(
                {.index = i, .name = "N" + std::to_string(i), .url = "U", .file = "f" + std::to_string(i)});
        }
    }

    ServiceReply<OrderFilesData> listed;
    RecordingFilesWindow window;
};

TEST_F(StartDownload, FailureTable) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"not usable", notUsable(), {kStartFailed, "end 0"}},
        {"no code", jsonReply(R"({"message":"开始下载"})"), {kStartFailed, "end 0"}},
        {"code 0", jsonReply(R"({"code":0,"message":"m"})"), {kStartFailed, "end 0"}},
        {"negative code", jsonReply(R"({"code":-1,"message":"m"})"), {kStartFailed, "end 0"}},
        {"refused", jsonReply(R"({"code":403,"message":"未授权"})"), {kStartFailed, "end 0"}},
        {"created", jsonReply(R"({"code":201,"message":"m"})"), {kStartFailed, "end 0"}},
        {"accepted",
         jsonReply(R"({"code":200,"message":"ok"})"),
         {"download 12/34 #2 f2", "download 12/34 #3 f3", "end 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/startdl", c.reply);
        RecordingFilesWindow w;

        requestStartDownload(listed, {2, 3}, w);

        EXPECT_EQ(w.events, c.events);
    }
    // The store answered, but with nothing the client can read: its fault, not the network's.
    for (const UnreadableReply& c : unreadableReplies()) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/startdl", c.reply);
        RecordingFilesWindow w;

        requestStartDownload(listed, {2, 3}, w);

        EXPECT_EQ(w.events, (std::vector<std::string>{kUnusableServerError, "end 0"}));
    }
}

TEST_F(StartDownload, SendsTheListedGameAndVersion) {
    server.reply("/game/v2/startdl", jsonReply(R"({"code":200,"message":"ok"})"));
    requestStartDownload(listed, {1}, window);

    const ReceivedRequest received = onlyRequestTo("/game/v2/startdl");
    // Game and version come from the list passed in; the fixture leaves the current selection in
    // the shared state alone.
    EXPECT_EQ(received.body, "channel=main&hwid=" + kHwid + "&gameid=12&versionid=34");
    EXPECT_TRUE(isTimeQuery(received.query)) << received.query;
}

TEST_F(StartDownload, HandsOverTheTickedFilesInRowOrder) {
    server.reply("/game/v2/startdl", jsonReply(R"({"code":200,"message":"ok"})"));
    listed.data.files[2].file = "f1";  // two files saved under one name are both handed over
    struct Case {
        const char* name;
        std::vector<int32_t> ticked;
        std::vector<std::string> events;
    };
    // Files are handed over in the order of the ticked numbers, so {3, 1} gives #3 before #1.
    // Numbers without a file, such as 7 and 0, are skipped. The end code is 1 if at least one file
    // was handed over and 0 if none was.
    const std::vector<Case> cases = {
        {"nothing ticked", {}, {"end 0"}},
        {"rows in their own order", {3, 1}, {"download 12/34 #3 f1", "download 12/34 #1 f1", "end 1"}},
        {"a row without a file", {7, 0, 2}, {"download 12/34 #2 f2", "end 1"}},
        {"only rows without a file", {7}, {"end 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This drops the log of received requests but not the prepared reply, which was set once
        // before the loop and serves every row.
        server.clearRequests();
        RecordingFilesWindow w;

        requestStartDownload(listed, c.ticked, w);

        EXPECT_EQ(w.events, c.events);
        EXPECT_EQ(server.requestsTo("/game/v2/startdl").size(), 1u) << "the notice is sent in every case";
    }
}

}  // namespace
}  // namespace store_test
