#include "store/payment_requests.h"

#include "store/store_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace store_test {
namespace {

const std::string kServerError = "message(this): 服务器发生错误！\n请联系客服进行处理！";
const std::string kNetworkText = "message(main): 链接服务器失败，请检查您的网络！";
const std::string kUnusableServerError = "unusable(this): 服务器发生错误！\n请联系客服进行处理！";
// Not a real PNG, but bytes that are no JSON and no text either.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8) + "pixels";

Reply picture(std::string contentType = "image/png") {
    Reply r;
    r.body = kPicture;
    r.contentType = std::move(contentType);
    return r;
}

class RequestQrImage : public StoreTest {
protected:
    RecordingQrWindow window;
};

TEST_F(RequestQrImage, FailureTable) {
    // The content type is set explicitly here, because it helps decide whether a body is read as
    // JSON or taken as a picture.
    auto refusal = [](const char* body, std::string contentType = "application/json") {
        Reply r = jsonReply(body);
        r.contentType = std::move(contentType);
        return r;
    };
    // The content type claims a picture and only a second header names JSON. The row still expects
    // the JSON message, so the content type alone does not decide.
    Reply jsonInAnotherHeader = refusal(R"({"code":451,"message":"另一个头"})", "image/png");
    jsonInAnotherHeader.headers = {{"X-Payload-Type", "application/json"}};
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"not usable", notUsable(), {kServerError, "end 0"}},
        {"ten bytes of picture",
         [] {
             // Keeps the 8 signature bytes and two zero bytes of the 22, still labelled image/png.
             // A body this short must be reported as a server error, not shown.
             Reply r = picture();
             r.body.resize(10);
             return r;
         }(),
         {kServerError, "end 0"}},
        {"json without code", refusal(R"({"message":"无码"})"), {kServerError, "end 0"}},
        {"json code 0", refusal(R"({"code":0,"message":"零"})"), {kServerError, "end 0"}},
        {"json negative code",
         refusal(R"({"code":-4,"message":"订单已过期"})"),
         {"message(this): 订单已过期", "end 0"}},
        {"json refusal",
         refusal(R"({"code":410,"message":"订单已支付"})"),
         {"message(this): 订单已支付", "end 0"}},
        {"json refusal with data",
         refusal(R"({"code":410,"message":"已付","data":[1,2]})"),
         {"message(this): 已付", "end 0"}},
        {"json with a charset",
         refusal(R"({"code":410,"message":"字符集"})", "application/json; charset=utf-8"),
         {"message(this): 字符集", "end 0"}},
        {"json named in another header", jsonInAnotherHeader, {"message(this): 另一个头", "end 0"}},
        {"picture", picture(), {"qr code: " + kPicture}},
        {"picture of any type", picture("application/octet-stream"), {"qr code: " + kPicture}},
    };
    // Each row needs a new window: an ended window stays ended, and a second end would be recorded
    // as "end 0 after the window was gone".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/qr", c.reply);
        RecordingQrWindow w;

        requestQrImage(server.url("/qr"), "2024013100001", w);

        // The picture rows expect no "end" line, so a shown QR code must leave the window open.
        EXPECT_EQ(w.events, c.events);
    }
}

// An envelope that cannot be read ends the dialog with the server-error text, and so does a picture
// that is not one because JSON is named anywhere in its header, and one too large to be a QR code.
TEST_F(RequestQrImage, AnAnswerThatCannotBeReadIsToldAsAServerError) {
    std::vector<UnreadableReply> cases = unreadableReplies();
    Reply namedJson = picture();
    namedJson.headers = {{"Link", "<https://pay.example/schema>; type=\"application/json\""}};
    cases.push_back({"a picture with JSON named in its header", namedJson});
    Reply hugePicture = picture();
    hugePicture.body = std::string(1 << 20, '\x89');
    hugePicture.repeat = 200;
    cases.push_back({"a picture of 200 MB", hugePicture});
    for (const UnreadableReply& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = c.reply;
        if (reply.contentType == "text/html") {
            reply.contentType = "application/json";  // else a picture, if a strange one
        }
        server.reply("/qr", reply);
        RecordingQrWindow w;

        requestQrImage(server.url("/qr"), "1", w);

        EXPECT_EQ(w.events, (std::vector<std::string>{kUnusableServerError, "end 0"}));
    }
}

// A refusal's text goes to the debug output as it came, a picture as its size and type: never kilobytes
// of escaped bytes on one line.
TEST_F(RequestQrImage, TheDebugOutputGetsARefusalsTextAndAPicturesSizeAndType) {
    Reply refusal = jsonReply(R"({"code":410,"message":"订单已支付"})");
    Reply large = picture("image/png");
    large.body = kPicture + std::string(4700, '\x01');
    struct Case {
        const char* name;
        Reply reply;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"refusal", refusal, R"({"code":410,"message":"订单已支付"})"},
        {"picture", picture(), "the QR code: " + std::to_string(kPicture.size()) + " bytes, image/png"},
        {"picture of 4.7 KB", large, "the QR code: 4722 bytes, image/png"},
        {"picture without a type", picture(""), "the QR code: " + std::to_string(kPicture.size()) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/qr", c.reply);
        RecordingQrWindow w;
        testing::internal::CaptureStderr();
        requestQrImage(server.url("/qr"), "1", w);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line + "\n");
    }
}

TEST_F(RequestQrImage, PostsOrderAndHwidToTheAddressAsGiven) {
    server.reply("/pay/qr.php", picture());
    // One address has no query and the other brings its own, whose %2B must arrive neither decoded
    // nor escaped twice.
    for (const std::string& address : {server.url("/pay/qr.php"), server.url("/pay/qr.php?sign=a%2Bb")}) {
        SCOPED_TRACE(address);
        // onlyRequestTo demands exactly one request, so the one from the previous pass has to go
        // first.
        server.clearRequests();
        RecordingQrWindow w;

        requestQrImage(address, "2024 01/31", w);

        const ReceivedRequest received = onlyRequestTo("/pay/qr.php");
        // The space becomes %20 and the slash %2F in the form body.
        EXPECT_EQ(received.body, "order=2024%2001%2F31&hwid=" + kHwid);
        // Splits the query at "_time=": "sign=a%2Bb&_time=..." leaves "sign=a%2Bb&" in front, and
        // an address without a query leaves nothing.
        const std::string time = received.query.substr(received.query.find("_time="));
        EXPECT_TRUE(isTimeQuery(time)) << received.query;
        EXPECT_EQ(received.query.substr(0, received.query.size() - time.size()),
                  address.ends_with("%2Bb") ? "sign=a%2Bb&" : "");
    }
}

TEST_F(RequestQrImage, NoAddressOrNoOrderNumberEndsWithoutSending) {
    for (const auto& [url, order] :
         std::vector<std::pair<std::string, std::string>>{{"", "1"}, {server.url("/qr"), ""}, {"", ""}}) {
        RecordingQrWindow w;
        requestQrImage(url, order, w);
        // The window ends with code 0 and without any message, unlike the server error cases.
        EXPECT_EQ(w.events, std::vector<std::string>{"end 0"});
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestQrImage, AnAddressThatIsNotHttpsIsNeverAsked) {
    HttpsTestServer plain(HttpsTestServer::Certificate::None);
    plain.reply("/qr", picture());
    // The HTTPS server has a good picture ready too, so a wrongly accepted address would show up
    // as a QR code or a recorded request.
    server.reply("/qr", picture());
    const std::string hostPort = server.hostPort();
    // Besides other schemes, the list has near misses: no scheme, a leading space, and "https:"
    // without its slashes.
    for (const std::string& address :
         std::vector<std::string>{plain.url("/qr"), "ftp://" + hostPort + "/qr", hostPort + "/qr",
                                  "//" + hostPort + "/qr", std::string("file:///etc/hostname"),
                                  " https://" + hostPort + "/qr", "https:" + hostPort + "/qr"}) {
        SCOPED_TRACE(address);
        RecordingQrWindow w;
        requestQrImage(address, "1", w);
        EXPECT_EQ(w.events, (std::vector<std::string>{kServerError, "end 0"}));
    }
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_TRUE(server.requests().empty());

    // The scheme is matched without regard to case. This also shows that the server was answering,
    // so the refusals above were not caused by a dead server.
    RecordingQrWindow upperCase;
    requestQrImage("HTTPS://" + hostPort + "/qr", "1", upperCase);
    EXPECT_EQ(upperCase.events, std::vector<std::string>{"qr code: " + kPicture});
}

class RequestStatus : public StoreTest {
protected:
    RecordingQrWindow window;
};

TEST_F(RequestStatus, FailureTable) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<int16_t> status;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"not usable", notUsable(), std::nullopt, {kNetworkText}},
        {"no code", jsonReply(R"({"message":"m","data":{"status":2}})"), std::nullopt, {}},
        {"code 0", jsonReply(R"({"code":0,"message":"m","data":{"status":2}})"), std::nullopt, {}},
        {"negative code", jsonReply(R"({"code":-1,"message":"m","data":{"status":2}})"), std::nullopt, {}},
        {"refused",
         jsonReply(R"({"code":404,"message":"订单不存在"})"),
         std::nullopt,
         {"stop polling", "message(this): 订单不存在", "end 0"}},
        {"waiting", jsonReply(R"({"code":200,"message":"m","data":{"status":0}})"), 0, {}},
        {"scanned", jsonReply(R"({"code":200,"message":"m","data":{"status":1}})"), 1, {}},
        {"paid", jsonReply(R"({"code":200,"message":"m","data":{"status":2}})"), 2, {}},
        {"no data", jsonReply(R"({"code":200,"message":"m"})"), 0, {}},
        // The poll goes on: the order may be paid meanwhile.
        {"cannot be decoded",
         jsonReply(R"({"code":200,"data":{"status":"paid"}})"),
         std::nullopt,
         {kUnusableServerError}},
        {"not json", jsonReply("<html>gateway</html>"), std::nullopt, {kUnusableServerError}},
        {"200 MB", hugeReply(), std::nullopt, {kUnusableServerError}},
        {"nested 100,000 deep",
         jsonReply(std::string(100'000, '[') + std::string(100'000, ']')),
         std::nullopt,
         {kUnusableServerError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/status/2024013100001", c.reply);
        RecordingQrWindow w;

        EXPECT_EQ(requestStatus("2024013100001", w), c.status);
        EXPECT_EQ(w.events, c.events);
    }
}

TEST_F(RequestStatus, TheOrderNumberStaysOneSegmentOfThePath) {
    // Answers below the whole prefix, so the escaped order numbers need no reply of their own.
    server.handle("/game/v2/status/",
                  [](const ReceivedRequest&) { return jsonReply(R"({"code":200,"data":{"status":1}})"); });
    struct Case {
        std::string order;
        std::string path;
    };
    // An unescaped "../../admin?x=1#y" would climb out of the path and start a query. The last
    // order also checks UTF-8: one Chinese character becomes the three bytes %E4%B8%AD.
    for (const Case& c :
         std::vector<Case>{{"2024013100001", "/game/v2/status/2024013100001"},
                           {"../../admin?x=1#y", "/game/v2/status/..%2F..%2Fadmin%3Fx%3D1%23y"},
                           {"A B/中", "/game/v2/status/A%20B%2F%E4%B8%AD"}}) {
        SCOPED_TRACE(c.order);
        server.clearRequests();

        EXPECT_EQ(requestStatus(c.order, window), 1);

        const auto received = server.requests();
        // Stops the test here if the count is wrong, because the lines below read received[0].
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].path, c.path);
        EXPECT_EQ(received[0].body, "hwid=" + kHwid);
        EXPECT_TRUE(isTimeQuery(received[0].query)) << received[0].query;
    }
}

}  // namespace
}  // namespace store_test
