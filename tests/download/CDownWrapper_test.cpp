/*
 * Checks the wrapper that loads the download engine as a shared library, and the fixed-layout
 * records passed to it. The wrapper is tried without a library, with one that lacks entry points
 * and with the complete engine; a shared helper makes the calls that have to fail. The record
 * tests fill memory with 0xAB first, build the record over it and read the result at raw byte
 * offsets, so that a moved field or a byte left unwritten shows. The last test ties failure codes
 * to their texts.
 */
#include "download/CDownWrapper.h"

#include "engine_session.h"
#include "support/record_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using DownEngine::CDownWrapper;
using DownEngine::EngineTaskInfo;
using DownEngine::EngineTaskParams;

namespace {

using testing_support::fieldUnits;

// Every call of a binding without its entry point is a failed call with no effect.
void expectEveryCallFails(const CDownWrapper& wrapper, bool initWorks) {
    // The record takes over 18,000 bytes, so it is kept on the heap instead of the stack.
    auto params = std::make_unique<EngineTaskParams>();
    DownEngine::buildTaskParams(*params, "http://127.0.0.1/x", "x.bin", "/tmp");
    EngineTaskInfo info{};
    // A value other than zero, so that a failed query that cleared the record would be noticed as
    // well as one that filled it.
    info.status = 2;
    // The only result that differs between the callers: without a library init fails, while the
    // partial engine does offer it.
    EXPECT_EQ(wrapper.init(), initWorks);
    EXPECT_EQ(wrapper.createTask(*params), nullptr);
    EXPECT_FALSE(wrapper.forceStopTask(reinterpret_cast<DownEngine::TaskHandle>(1)));
    EXPECT_FALSE(wrapper.queryTaskInfoEx(reinterpret_cast<DownEngine::TaskHandle>(1), info));
    EXPECT_EQ(info.status, 2) << "a failed query leaves the record alone";
    EXPECT_FALSE(wrapper.setSpeedLimit(100));
    EXPECT_FALSE(wrapper.setUserAgent("agent"));
    DownEngine::EngineProxy proxy{};
    EXPECT_FALSE(wrapper.setProxy(proxy));
    // These four return nothing to compare; the check is that they come back without a crash.
    // unInit stays last because it ends the session the other calls belong to.
    wrapper.stopTask(nullptr);
    wrapper.deleteTask(nullptr);
    wrapper.delTempFile(*params);
    wrapper.unInit();
}

TEST(CDownWrapper, WithoutTheLibraryEveryCallFails) {
    // A relative path to the real engine is refused too: it would depend on the working folder.
    const auto relative = std::filesystem::relative(download_testing::engineLibrary());
    // The relative path must lead to an existing file; otherwise the refusal below could be put
    // down to a missing file instead of the form of the path.
    ASSERT_TRUE(std::filesystem::exists(relative));
    for (const std::filesystem::path& path :
         {std::filesystem::path("/nonexistent/libxldl.so"), std::filesystem::path("libxldl.so"), relative}) {
        SCOPED_TRACE(path);
        CDownWrapper wrapper{path};
        EXPECT_FALSE(wrapper.isLoaded()) << "only an absolute path is loaded";
        expectEveryCallFails(wrapper, false);
    }
    // The test program's own folder holds no engine.
    CDownWrapper besideTheProgram;
    EXPECT_FALSE(besideTheProgram.isLoaded());
    expectEveryCallFails(besideTheProgram, false);
}

TEST(CDownWrapper, MissingEntryPointsAreFailedCalls) {
    CDownWrapper wrapper{std::filesystem::path(PARTIAL_ENGINE_PATH)};
    // Being loaded and being complete are separate answers: a library without some of the names
    // still loads, and only the calls that need a missing name fail.
    ASSERT_TRUE(wrapper.isLoaded());
    EXPECT_FALSE(wrapper.hasAllEntryPoints());
    expectEveryCallFails(wrapper, true);
    // The helper has already called unInit, and the call still gets through: the wrapper passes it
    // on and leaves it to the engine to refuse, as the real one does in the next test.
    EXPECT_TRUE(wrapper.startTask(reinterpret_cast<DownEngine::TaskHandle>(1))) << "present names are called";
}

TEST(CDownWrapper, LoadsTheEngineThisBuildMade) {
    CDownWrapper wrapper(download_testing::engineLibrary());
    ASSERT_TRUE(wrapper.isLoaded());
    EXPECT_TRUE(wrapper.hasAllEntryPoints());
    ASSERT_TRUE(wrapper.init());
    // A record with no address still gets a handle, since the address is judged only once the task
    // is started. The temporary record lives until the end of this statement, which covers the
    // call.
    EXPECT_EQ(wrapper.createTask(*std::make_unique<EngineTaskParams>()) != nullptr, true);
    EngineTaskInfo info{};
    EXPECT_FALSE(wrapper.queryTaskInfoEx(nullptr, info)) << "no task has a null handle";
    // A handle with all bits set is not null, yet the engine never gave it out, so it has to be
    // looked up and not merely compared with null.
    EXPECT_FALSE(wrapper.forceStopTask(reinterpret_cast<DownEngine::TaskHandle>(~uintptr_t{0})));
    wrapper.unInit();
    EXPECT_FALSE(wrapper.startTask(reinterpret_cast<DownEngine::TaskHandle>(1)))
        << "nothing runs after unInit";
}

TEST(TaskParams, RecordCarriesTheStringsAndFixedValuesAtTheirOffsets) {
    auto params = std::make_unique<EngineTaskParams>();
    std::memset(params.get(), 0xAB, sizeof *params);
    ASSERT_TRUE(
        DownEngine::buildTaskParams(*params, "https://files.example/a.zip", "游戏.zip", "/home/u/Tavrinel"));
    ASSERT_TRUE(DownEngine::setReferrer(*params, "https://files.example/getfiles"));

    // The checks go by byte offset and not by member name, because the engine reads the record by
    // its layout: a member moved or resized would still pass a check by name.
    const auto* bytes = reinterpret_cast<const unsigned char*>(params.get());
    auto textAt = [&](size_t offset, size_t capacity) {
        return fieldUnits(reinterpret_cast<const XlChar*>(bytes + offset), capacity);
    };
    // The url field begins at 4 and holds 2084 units of two bytes, so it ends at 4 + 4168 = 4172,
    // where the referrer begins. In the same way the file name's 520 units run from 16532 to
    // 17572, where the folder begins.
    EXPECT_EQ(textAt(4, 2084), u"https://files.example/a.zip");
    EXPECT_EQ(textAt(4172, 2048), u"https://files.example/getfiles");
    EXPECT_EQ(textAt(16532, 520), u"游戏.zip");
    EXPECT_EQ(textAt(17572, 392), u"/home/u/Tavrinel");
    int32_t five = 0;
    int32_t one = 0;
    std::memcpy(&five, bytes + 18360, 4);
    std::memcpy(&one, bytes + 18368, 4);
    EXPECT_EQ(five, 5);
    EXPECT_EQ(one, 1);
    // Everything else is zero: the old 0xAB filling is gone.
    size_t nonZeroOutside = 0;
    for (size_t i = 0; i < sizeof *params; ++i) {
        // Each text covers two bytes for each UTF-16 unit, such as 2 * 27 for the address. The two
        // integers cover one byte each, as 5 and 1 fill only the lowest byte on a little-endian
        // machine.
        const bool inString = (i >= 4 && i < 4 + 2 * 27) || (i >= 4172 && i < 4172 + 2 * 30) ||
                              (i >= 16532 && i < 16532 + 2 * 6) || (i >= 17572 && i < 17572 + 2 * 16) ||
                              (i >= 18360 && i < 18361) || (i >= 18368 && i < 18369);
        nonZeroOutside += !inString && bytes[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(nonZeroOutside, 0u);
}

TEST(TaskParams, LongStringsAreCutWithTheTerminatorKept) {
    auto params = std::make_unique<EngineTaskParams>();
    // One unit of each field belongs to the terminator: of 2084 characters 2083 are kept and the
    // call reports the cut, while exactly 2083 fit. The folder below has 1 + 391 = 392 characters
    // for a field of 392, again one too many.
    EXPECT_FALSE(DownEngine::buildTaskParams(*params, std::string(2084, 'u'), "f", "/d"));
    EXPECT_EQ(fieldUnits(params->url, kXlUrlChars).size(), 2083u);
    EXPECT_TRUE(DownEngine::buildTaskParams(*params, std::string(2083, 'u'), "f", "/d"));
    EXPECT_FALSE(DownEngine::buildTaskParams(*params, "u", "f", "/" + std::string(391, 'd')));
    EXPECT_FALSE(DownEngine::setReferrer(*params, std::string(2048, 'r')));
    // A NUL would end the field early, as a cut does.
    using namespace std::string_literals;
    // The s suffix matters: it keeps what follows the NUL, while a string made from a plain
    // literal would end there and be accepted.
    EXPECT_FALSE(DownEngine::buildTaskParams(*params, "https://files.example/a\0.evil"s, "f", "/d"));
    EXPECT_FALSE(DownEngine::buildTaskParams(*params, "u", "a.zip\0.sh"s, "/d"));
    EXPECT_FALSE(DownEngine::buildTaskParams(*params, "u", "f", "/home/u/Games\0/../.ssh"s));
    EXPECT_TRUE(DownEngine::buildTaskParams(*params, "u", "f", "/d"));
}

TEST(TaskParams, FileHashIsSixtyFourHexDigitsInLowerCaseOrNothing) {
    const std::string lower = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Set before each case, so that a refused hash can be seen to leave the earlier one in place
    // instead of clearing or half overwriting it.
    const std::string earlier = std::string(64, '7');
    struct HashCase {
        const char* name;
        std::string given;
        bool accepted;
        std::string stored;
    };
    // The bad digit and the NUL each replace one character, so those texts still have 64 (63 + 1,
    // and 10 + 1 + 53) and cannot be refused for their length.
    const std::vector<HashCase> cases = {
        {"lower case", lower, true, lower},
        {"upper case is lowered", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789abcdef", true,
         lower},
        {"one digit short", lower.substr(1), false, earlier},
        {"one digit more", lower + "0", false, earlier},
        {"not hex", lower.substr(1) + "g", false, earlier},
        {"NUL inside", lower.substr(0, 10) + '\0' + lower.substr(11), false, earlier},
        {"empty", "", false, earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = std::make_unique<EngineTaskParams>();
        DownEngine::buildTaskParams(*params, "https://files.example/a.zip", "a.zip", "/home/u/Tavrinel");
        ASSERT_TRUE(DownEngine::setFileHash(*params, earlier));
        EXPECT_EQ(DownEngine::setFileHash(*params, c.given), c.accepted);
        const auto* bytes = reinterpret_cast<const char*>(params.get());
        // Unlike the other texts, the hash is stored with one byte for each character.
        EXPECT_EQ(std::string(bytes + 8284, 64), c.stored);
        EXPECT_EQ(std::string(bytes + 8284 + 64, 4), std::string(4, '\0')) << "terminated in its field";
    }
}

TEST(ProxyRecord, CarriesTheChoiceAtItsOffsetsAndRefusesWhatDoesNotFit) {
    auto manual = [](ProxyType type, std::string host, uint32_t port, std::string user = {},
                     std::string password = {}) {
        return ProxyChoice{.mode = ProxyMode::Manual,
                           .type = type,
                           .host = std::move(host),
                           .port = port,
                           .user = std::move(user),
                           .password = std::move(password)};
    };
    // Host, port and user are filled in although these modes do not use them: the record must come
    // out with port 0 and empty texts, not with leftovers of a manual choice.
    auto ofMode = [](ProxyMode mode) {
        return ProxyChoice{.mode = mode,
                           .type = ProxyType::Socks5,
                           .host = "unused",
                           .port = 1080,
                           .user = "unused",
                           .password = {}};
    };
    // A kind of -1 marks a choice that does not fit. Each text field has 256 units, one of them
    // for the terminator, so 255 characters pass and 256 are refused. The port is written even
    // then.
    const struct {
        const char* name;
        ProxyChoice choice;
        int32_t kind;
        int32_t port;
        std::u16string host, user, password;
    } cases[] = {
        {"none", ofMode(ProxyMode::None), kXlProxyNone, 0, u"", u"", u""},
        {"the system's", ofMode(ProxyMode::System), kXlProxySystem, 0, u"", u"", u""},
        {"HTTP", manual(ProxyType::Http, "proxy.lan", 3128), kXlProxyHttp, 3128, u"proxy.lan", u"", u""},
        {"SOCKS5 with a login", manual(ProxyType::Socks5, "[::1]", 1080, "玩家", "p@ss:wörd"), kXlProxySocks5,
         1080, u"[::1]", u"玩家", u"p@ss:wörd"},
        {"the longest texts",
         manual(ProxyType::Http, std::string(255, 'h'), 8080, std::string(255, 'u'), std::string(255, 'p')),
         kXlProxyHttp, 8080, std::u16string(255, u'h'), std::u16string(255, u'u'), std::u16string(255, u'p')},
        {"a host too long", manual(ProxyType::Http, std::string(256, 'h'), 8080), -1, 8080, u"", u"", u""},
        {"a password too long", manual(ProxyType::Socks5, "p", 1080, "u", std::string(256, 'p')), -1, 1080,
         u"p", u"u", u""},
        {"a NUL in the user", manual(ProxyType::Http, "p", 1, std::string("u\0v", 3), "x"), -1, 1, u"p", u"",
         u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownEngine::EngineProxy record;
        std::memset(&record, 0xAB, sizeof record);
        DownEngine::buildProxyRecord(record, c.choice);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
        int32_t kind = 0;
        int32_t port = 0;
        std::memcpy(&kind, bytes, 4);
        std::memcpy(&port, bytes + 4, 4);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(port, c.port);
        auto textAt = [&](size_t offset) {
            return fieldUnits(reinterpret_cast<const XlChar*>(bytes + offset), 256);
        };
        // For a refused choice the texts are not compared; only the kind, the port and the absence
        // of old filling count.
        if (c.kind != -1) {
            EXPECT_EQ(textAt(8), c.host);
            EXPECT_EQ(textAt(520), c.user);
            EXPECT_EQ(textAt(1032), c.password);
        }
        // Nothing is left of the old filling: every byte past the texts is zero.
        size_t leftOver = 0;
        for (size_t offset : {size_t{8}, size_t{520}, size_t{1032}}) {
            // Starts at the text's terminator and runs to the field's end: for the nine characters
            // of "proxy.lan" from 8 + 18 = 26 up to 520, where the user begins.
            for (size_t i = offset + 2 * textAt(offset).size(); i < offset + 512; ++i) {
                leftOver += bytes[i] == 0xAB ? 1 : 0;
            }
        }
        EXPECT_EQ(leftOver, 0u);
    }
}

TEST(FailureText, EveryCodeHasItsText) {
    // The texts are compared to the letter, so a change of wording in failureText has to be made
    // here too. 0 and -1 share the general text.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "创建文件失败"},
        {2, "写文件失败"},
        {3, "读文件失败"},
        {4, "重命名失败"},
        {5, "文件片校验失败"},
        {6, "文件全文校验失败"},
        {7, "删除文件失败失败"},
        {16, "无效的DOWN地址"},
        {32, "代理类型未知"},
        {33, "代理认证失败"},
        {48, "http下载中无ip可用"},
        {64, "任务超时"},
        {65, "任务取消"},
        {66, "MINITP崩溃"},
        {67, "TaskId 非法"},
        {0, "未知错误"},
        {8, "文件正被其他任务下载"},
        {9, "文件名是下载中临时文件的名字"},
        {17, "下载地址已失效"},
        {-1, "未知错误"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(DownEngine::failureText(code), text) << code;
    }
}

}  // namespace
