#include "service/store_call.h"

#include "service/service_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TransferResult answer(int32_t status, std::string body, std::string type = "application/json") {
    TransferResult result;
    result.status = status;
    result.body = std::move(body);
    result.rawHeader = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type + "\r\n\r\n";
    return result;
}

TEST(ReadReply, TellsNoAnswerFromAnAnswerThatCannotBeRead) {
    TransferResult tooLarge;
    tooLarge.stoppedBy = TransferStop::TooLarge;
    TransferResult leftHttps;
    leftHttps.stoppedBy = TransferStop::LeftHttps;
    struct Case {
        const char* name;
        TransferResult result;
        ReplyRead read;
        const char* noted;  // what the debug output says after the request's name, empty for nothing
    };
    const std::vector<Case> cases = {
        {"no answer", TransferResult{}, ReplyRead::NotUsable, ""},
        {"bad gateway", answer(502, "<html>bad gateway</html>", "text/html"), ReplyRead::NotUsable, ""},
        {"ten bytes", answer(200, R"({"code":1})"), ReplyRead::NotUsable, ""},
        {"too large", tooLarge, ReplyRead::Unreadable, " cannot be read: larger than a store reply can be"},
        {"led away from https", leftHttps, ReplyRead::Unreadable,
         " cannot be read: redirected to an address that is not https"},
        {"not json", answer(200, "<html>维护中</html>", "text/html; charset=utf-8"), ReplyRead::Unreadable,
         " (22 bytes, text/html) cannot be read: Parse json string fail."},
        {"code of another type", answer(200, R"({"code":"200"})"), ReplyRead::Unreadable,
         " (14 bytes, application/json) cannot be read: type unmatch. (path:code)"},
        {"nested too deep", answer(200, std::string(300, '[') + std::string(300, ']')), ReplyRead::Unreadable,
         " (600 bytes, application/json) cannot be read: Parse json string fail. err=Terminate parsing"},
        {"read", answer(200, R"({"code":403,"message":"拒绝"})"), ReplyRead::Decoded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceReply<NoData> reply;
        testing::internal::CaptureStderr();
        const ReplyRead read = readReply("/game/v2/orders", c.result, reply);
        const std::string noted = testing::internal::GetCapturedStderr();

        EXPECT_EQ(read, c.read);
        if (*c.noted == '\0') {
            EXPECT_EQ(noted, "");
        } else {
            EXPECT_TRUE(noted.starts_with(std::string("store reply to /game/v2/orders") + c.noted)) << noted;
            EXPECT_TRUE(noted.ends_with("\n")) << noted;
            EXPECT_EQ(noted.find('\n'), noted.size() - 1) << "one line: " << noted;
        }
    }
}

TEST(ContentType, IsTheMediaTypeOfTheHeaderInLowerCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n", "image/png"},
        {"HTTP/1.1 200 OK\r\ncontent-type:Image/PNG ; q=1\r\n\r\n", "image/png"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nCONTENT-TYPE: application/json; charset=utf-8\r\n\r\n",
         "application/json"},
        {"HTTP/1.1 200 OK\r\nX-Content-Type: text/plain\r\n\r\n", ""},
        {"HTTP/1.1 200 OK\r\n\r\n", ""},
        {"", ""},
    };
    for (const auto& [header, type] : cases) {
        EXPECT_EQ(contentTypeOf(header), type) << header;
    }
    TransferResult picture = answer(200, std::string(4711, '\x89'), "image/png");
    EXPECT_EQ(replySummary(picture), "4711 bytes, image/png");
    picture.rawHeader.clear();
    EXPECT_EQ(replySummary(picture), "4711 bytes");
}

}  // namespace
