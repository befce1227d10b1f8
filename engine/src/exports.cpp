// The C entry points. Each one catches everything: no exception may cross into the caller.

#include "engine.h"
#include "part_file.h"
#include "proxy_route.h"
#include "xldl/xl_text.h"
#include "xldl/xldl.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

// Exported under plain C names, and visible even when the build hides symbols by default.
#define XLDL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using xldl::Engine;

// Calls share the engine; only XL_Init and XL_UnInit replace it.
std::shared_mutex g_lifecycle;
// Empty before XL_Init and after XL_UnInit; calls that need the engine then return their failure
// value.
std::unique_ptr<Engine> g_engine;

// A handle is the task's id dressed as a pointer. It is never dereferenced, so a stale or made-up
// one merely fails the lookup in the engine.
uint64_t idOf(XlTaskHandle task) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(task));
}

// Holds the shared lock for the whole call, so XL_UnInit cannot destroy the engine under it and
// has to wait for calls that block. `call` must not enter another entry point, because the lock
// may not be taken twice by one thread. No engine and an exception both end in `failed`.
template <typename Call>
auto withEngine(Call call, decltype(call(std::declval<Engine&>())) failed) noexcept {
    try {
        std::shared_lock lock(g_lifecycle);
        if (!g_engine) {
            return failed;
        }
        return call(*g_engine);
    } catch (...) {
        return failed;
    }
}

// Lower case; empty for anything but 64 hex digits, which is no hash: the file finishes as without one.
std::string hashOf(const char (&field)[sizeof EngineTaskParams::sha256]) {
    constexpr size_t kDigits = 64;
    // strnlen stops at the end of the field, so a missing terminator does not lead the read beyond
    // it.
    if (::strnlen(field, sizeof field) != kDigits) {
        return {};
    }
    std::string hex(field, kDigits);
    for (char& c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return {};
        }
        // The digest computed from the file is lower-case text and is compared as text, so
        // upper-case input would otherwise never match.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return hex;
}

// Translates the caller's fixed-size record. A number of 0 keeps the default of TaskSetup, and
// larger ones are capped: 40 segments become 16. The address, file name and folder stay unset when
// their conversion fails, while a failed referrer just becomes empty.
xldl::TaskSetup setupOf(const EngineTaskParams& params) {
    xldl::TaskSetup setup;
    setup.url = xldl::fieldToUtf8(params.url, kXlUrlChars);
    setup.referrer = xldl::fieldToUtf8(params.referrer, kXlReferrerChars).value_or("");
    setup.fileName = xldl::fieldToUtf8(params.fileName, kXlFileNameChars);
    setup.saveDir = xldl::fieldToUtf8(params.saveDir, kXlSaveDirChars);
    setup.sha256 = hashOf(params.sha256);
    if (params.maxSegments != 0) {
        setup.maxSegments = static_cast<int>(std::min<uint32_t>(params.maxSegments, 16));
    }
    if (params.stallSeconds != 0) {
        setup.stallSeconds = static_cast<long>(std::min<uint32_t>(params.stallSeconds, 3600));
    }
    if (params.giveUpSeconds != 0) {
        // The cap is 604800 seconds, one week.
        setup.giveUpAfter = std::chrono::seconds(std::min<uint32_t>(params.giveUpSeconds, 7 * 24 * 3600));
    }
    if (params.longestRetryDelaySeconds != 0) {
        setup.longestRetryDelay =
            std::chrono::seconds(std::min<uint32_t>(params.longestRetryDelaySeconds, 3600));
    }
    return setup;
}

// The setting a record asks for; nothing when the engine cannot use it.
std::optional<xldl::ProxySetting> proxySettingOf(const EngineProxy& record) {
    using Kind = xldl::ProxySetting::Kind;
    xldl::ProxySetting setting;
    // The kinds without a server return at once, so whatever stands in the host, port and login
    // fields cannot make them fail.
    switch (record.kind) {
        case kXlProxyNone:
            setting.kind = Kind::None;
            return setting;
        case kXlProxySystem:
            setting.kind = Kind::System;
            // The environment is read at this moment; a later change to it needs another call.
            setting.environment = xldl::ProxyEnvironment::read();
            return setting;
        case kXlProxyHttp:
            setting.kind = Kind::Http;
            break;
        case kXlProxySocks5:
            setting.kind = Kind::Socks5;
            break;
        default:
            return std::nullopt;
    }
    auto host = xldl::fieldToUtf8(record.host, kXlProxyHostChars);
    auto user = xldl::fieldToUtf8(record.user, kXlProxyUserChars);
    auto password = xldl::fieldToUtf8(record.password, kXlProxyPasswordChars);
    if (!host || !xldl::isProxyHost(*host) || !user || !password || record.port < 1 || record.port > 65535) {
        return std::nullopt;
    }
    // An IPv6 address may come in brackets: "[::1]" has 5 characters, and the 3 from position 1
    // give "::1".
    if (host->front() == '[') {
        *host = host->substr(1, host->size() - 2);
    }
    setting.host = std::move(*host);
    setting.port = record.port;
    setting.user = std::move(*user);
    setting.password = std::move(*password);
    return setting;
}

// A null pointer and text that cannot be converted look the same to the caller: no value.
std::optional<std::string> textOf(const XlChar* text, size_t capacity) {
    if (text == nullptr) {
        return std::nullopt;
    }
    return xldl::fieldToUtf8(text, capacity);
}

}  // namespace

// Calling it again keeps the running engine and returns 1. Calls are not counted, so a single
// XL_UnInit ends the engine however often this was called. An engine that failed to set up is not
// kept, and a later call can try again.
XLDL_EXPORT int XL_Init(void) {
    try {
        std::unique_lock lock(g_lifecycle);
        if (!g_engine) {
            auto engine = std::make_unique<Engine>();
            if (!engine->running()) {
                return 0;
            }
            g_engine = std::move(engine);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// The exclusive lock waits for calls under way; destroying the engine then stops its tasks and
// joins its thread. Returns 1 also when there was no engine. Old handles stay invalid after
// another XL_Init, as ids go on counting within the process.
XLDL_EXPORT int XL_UnInit(void) {
    try {
        std::unique_lock lock(g_lifecycle);
        g_engine.reset();
        return 1;
    } catch (...) {
        return 0;
    }
}

// Everything needed is copied out of `params` during the call, so the caller may free the record
// afterwards. The new task still has to be started.
XLDL_EXPORT XlTaskHandle XL_CreateTask(const EngineTaskParams* params) {
    if (params == nullptr) {
        return nullptr;
    }
    return withEngine(
        [&](Engine& engine) { return reinterpret_cast<XlTaskHandle>(engine.createTask(setupOf(*params))); },
        XlTaskHandle{nullptr});
}

XLDL_EXPORT int XL_DeleteTask(XlTaskHandle task) {
    return withEngine([&](Engine& engine) { return engine.deleteTask(idOf(task)) ? 1 : 0; }, 0);
}

// Returns 0 without an engine, for an unknown handle, for a finished task and when the file is in
// use. Other start failures have to be read from the task's info.
XLDL_EXPORT int XL_StartTask(XlTaskHandle task) {
    return withEngine([&](Engine& engine) { return engine.startTask(idOf(task)) ? 1 : 0; }, 0);
}

// Only queues the stop; XL_ForceStopTask is the one to use when the file must be left alone on
// return.
XLDL_EXPORT int XL_StopTask(XlTaskHandle task) {
    return withEngine([&](Engine& engine) { return engine.stopTask(idOf(task)) ? 1 : 0; }, 0);
}

XLDL_EXPORT int XL_ForceStopTask(XlTaskHandle task) {
    return withEngine([&](Engine& engine) { return engine.forceStopTask(idOf(task)) ? 1 : 0; }, 0);
}

XLDL_EXPORT int XL_QueryTaskInfoEx(XlTaskHandle task, EngineTaskInfo* info) {
    if (info == nullptr) {
        return 0;
    }
    return withEngine(
        [&](Engine& engine) {
            // Filled apart from the caller's record, which therefore keeps its content on failure.
            // Fields the query does not set arrive as zero.
            EngineTaskInfo filled{};
            if (!engine.queryTask(idOf(task), filled)) {
                return 0;
            }
            std::memcpy(info, &filled, sizeof filled);
            return 1;
        },
        0);
}

XLDL_EXPORT int XL_QueryTaskInfo(XlTaskHandle task, EngineTaskInfo* info) {
    return XL_QueryTaskInfoEx(task, info);
}

// The order is discard, delete, settle. Both engine steps ignore their result, so the files can be
// deleted without an engine too, and only the deletion decides what is returned.
XLDL_EXPORT int XL_DelTempFile(const EngineTaskParams* params) {
    try {
        if (params == nullptr) {
            return 0;
        }
        const auto fileName = xldl::fieldToUtf8(params->fileName, kXlFileNameChars);
        const auto saveDir = xldl::fieldToUtf8(params->saveDir, kXlSaveDirChars);
        if (!fileName || !saveDir) {
            return 0;
        }
        // A record of the stopped task still on its way to the disk must not bring the file back: what
        // waits is dropped, and what is being written now is removed again once written, before this
        // returns.
        withEngine(
            [&](Engine& engine) {
                engine.discardState(*saveDir, *fileName);
                return 1;
            },
            0);
        const bool deleted = xldl::deletePartFile(*saveDir, *fileName);
        withEngine(
            [&](Engine& engine) {
                engine.settleState(*saveDir, *fileName);
                return 1;
            },
            0);
        return deleted ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

XLDL_EXPORT int XL_SetSpeedLimit(int32_t kibPerSecond) {
    return withEngine(
        [&](Engine& engine) {
            // Widened before multiplying: 3000000 KiB are 3072000000 bytes, which no longer fit 32
            // bits. Zero or less lifts the limit.
            engine.setSpeedLimit(static_cast<int64_t>(kibPerSecond) * 1024);
            return 1;
        },
        0);
}

XLDL_EXPORT int XL_SetUploadSpeedLimit(int32_t, int32_t) {
    return 0;  // nothing is uploaded
}

XLDL_EXPORT int XL_SetProxy(const EngineProxy* proxy) {
    if (proxy == nullptr) {
        return 0;
    }
    return withEngine(
        [&](Engine& engine) {
            std::optional<xldl::ProxySetting> setting = proxySettingOf(*proxy);
            const int accepted = setting ? 1 : 0;
            if (!setting) {
                // A record that is refused still replaces the setting, so the previous proxy does
                // not silently stay in force after the caller asked for another.
                setting.emplace();
                setting->kind = xldl::ProxySetting::Kind::Unusable;
            }
            engine.setProxy(std::move(*setting));
            return accepted;
        },
        0);
}

// Null, unconvertible or multi-line text returns 0 and, unlike XL_SetProxy, leaves the earlier
// value in force.
XLDL_EXPORT int XL_SetUserAgent(const XlChar* userAgent) {
    return withEngine(
        [&](Engine& engine) {
            // A header value must stay on its line.
            auto text = textOf(userAgent, 1024);
            if (!text || text->find_first_of("\r\n") != std::string::npos) {
                return 0;
            }
            engine.setUserAgent(std::move(*text));
            return 1;
        },
        0);
}

// Answers 0 without writing to the output buffer, so the caller must not read it.
XLDL_EXPORT int XL_ParseThunderPrivateUrl(const XlChar*, XlChar*, int32_t) {
    return 0;
}

// Asks no server and leaves the size unwritten.
XLDL_EXPORT int XL_GetFileSizeWithUrl(const XlChar*, int64_t*) {
    return 0;
}

XLDL_EXPORT int XL_SetFileIdAndSize(XlTaskHandle, const char*, int64_t) {
    return 0;
}

XLDL_EXPORT int XL_SetAdditionInfo(XlTaskHandle, const void*, int32_t) {
    return 0;
}

// Builds a record and passes it to XL_CreateTask, which takes the lock itself; none may be held
// here. The last argument is ignored.
XLDL_EXPORT XlTaskHandle XL_CreateTaskByURL(const XlChar* url, const XlChar* saveDir, const XlChar* fileName,
                                            int) {
    try {
        auto params = std::make_unique<EngineTaskParams>();
        // Zeroed numbers select the defaults in setupOf, and the empty hash field means the file
        // finishes without a check.
        std::memset(params.get(), 0, sizeof *params);
        const auto urlText = textOf(url, kXlUrlChars);
        const auto dirText = textOf(saveDir, kXlSaveDirChars);
        const auto nameText = textOf(fileName, kXlFileNameChars);
        if (!urlText || !dirText || !nameText || !xldl::utf8ToField(*urlText, params->url, kXlUrlChars) ||
            !xldl::utf8ToField(*dirText, params->saveDir, kXlSaveDirChars) ||
            !xldl::utf8ToField(*nameText, params->fileName, kXlFileNameChars)) {
            return nullptr;
        }
        // setupOf does not read these two fields; they only complete the record.
        params->fixedFive = 5;
        params->fixedOne = 1;
        return XL_CreateTask(params.get());
    } catch (...) {
        return nullptr;
    }
}

XLDL_EXPORT int XL_CreateTaskByThunder(const XlChar*, const XlChar*, const XlChar*, const XlChar*,
                                       const XlChar*) {
    return 0;
}

XLDL_EXPORT int XL_CreateBTTaskByThunder(const XlChar*) {
    return 0;
}
