#pragma once

#include "download/download_engine.h"
#include "platform/user_texts.h"
#include "service/proxy_choice.h"
#include "xldl/xldl.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace DownEngine {

using ::EngineProxy;
using ::EngineTaskInfo;
using ::EngineTaskParams;
using TaskHandle = ::XlTaskHandle;

// The download engine, loaded at run time. An entry point that could not be resolved (or a library
// that could not be loaded) leaves its field null, and calling it is a failed call: no effect, and a
// failure result (0, false or a null handle).
class CDownWrapper : public DownloadEngine {
public:
    // Loads libxldl.so from the folder of the running executable.
    CDownWrapper();
    // Loads the engine from this absolute path.
    explicit CDownWrapper(const std::filesystem::path& library);
    ~CDownWrapper() override;
    CDownWrapper(const CDownWrapper&) = delete;
    CDownWrapper& operator=(const CDownWrapper&) = delete;

    static constexpr const char* kLibraryName = "libxldl.so";

    bool isLoaded() const { return module_ != nullptr; }
    // Whether every one of the 21 entry points was found.
    bool hasAllEntryPoints() const;

    bool init() const;
    void unInit() const;
    TaskHandle createTask(const EngineTaskParams& params) const override;
    void deleteTask(TaskHandle task) const override;
    bool startTask(TaskHandle task) const override;
    void stopTask(TaskHandle task) const override;
    bool forceStopTask(TaskHandle task) const override;
    bool queryTaskInfoEx(TaskHandle task, EngineTaskInfo& info) const override;
    void delTempFile(const EngineTaskParams& params) const override;
    bool setSpeedLimit(int kibPerSecond) const;
    bool setUserAgent(std::string_view userAgent) const;
    // False when the engine refused the record (it then downloads nothing until a usable one is set).
    bool setProxy(const EngineProxy& proxy) const;

private:
    void* module_ = nullptr;
    decltype(&::XL_Init) XL_Init_ = nullptr;
    decltype(&::XL_UnInit) XL_UnInit_ = nullptr;
    decltype(&::XL_CreateTask) XL_CreateTask_ = nullptr;
    decltype(&::XL_DeleteTask) XL_DeleteTask_ = nullptr;
    decltype(&::XL_StartTask) XL_StartTask_ = nullptr;
    decltype(&::XL_StopTask) XL_StopTask_ = nullptr;
    decltype(&::XL_ForceStopTask) XL_ForceStopTask_ = nullptr;
    decltype(&::XL_QueryTaskInfo) XL_QueryTaskInfo_ = nullptr;
    decltype(&::XL_QueryTaskInfoEx) XL_QueryTaskInfoEx_ = nullptr;
    decltype(&::XL_DelTempFile) XL_DelTempFile_ = nullptr;
    decltype(&::XL_SetSpeedLimit) XL_SetSpeedLimit_ = nullptr;
    decltype(&::XL_SetUploadSpeedLimit) XL_SetUploadSpeedLimit_ = nullptr;
    decltype(&::XL_SetProxy) XL_SetProxy_ = nullptr;
    decltype(&::XL_SetUserAgent) XL_SetUserAgent_ = nullptr;
    decltype(&::XL_ParseThunderPrivateUrl) XL_ParseThunderPrivateUrl_ = nullptr;
    decltype(&::XL_GetFileSizeWithUrl) XL_GetFileSizeWithUrl_ = nullptr;
    decltype(&::XL_SetFileIdAndSize) XL_SetFileIdAndSize_ = nullptr;
    decltype(&::XL_SetAdditionInfo) XL_SetAdditionInfo_ = nullptr;
    decltype(&::XL_CreateTaskByURL) XL_CreateTaskByURL_ = nullptr;
    decltype(&::XL_CreateTaskByThunder) XL_CreateTaskByThunder_ = nullptr;
    decltype(&::XL_CreateBTTaskByThunder) XL_CreateBTTaskByThunder_ = nullptr;
};

// A record for downloading `url` into `saveDir`/`fileName`: zeroed, the fixed values set, the three
// strings copied. Returns false when a string had to be cut (too long, or a NUL inside): the record then
// names another address or place than asked for, and must not be used.
bool buildTaskParams(EngineTaskParams& params, std::string_view url, std::string_view fileName,
                     std::string_view saveDir);
// Sets the referrer sent with every request of the task; false when it had to be cut.
bool setReferrer(EngineTaskParams& params, std::string_view referrer);
// Sets the SHA-256 the finished file must have, as 64 hex digits (written in lower case); false, and
// the record left as it was, for anything else.
bool setFileHash(EngineTaskParams& params, std::string_view sha256Hex);

// The record that has the engine go as `choice` says: zeroed, then filled. A text that does not fit its
// field (or holds a NUL) leaves a record of no known kind, which the engine refuses: it then downloads
// nothing, rather than going some other way than the user chose.
void buildProxyRecord(EngineProxy& record, const ProxyChoice& choice);

// The text the download list shows for a failure code of the engine, as written and in the words of `texts`.
const char* failureText(int failureCode);
std::string failureText(int failureCode, const UserTexts& texts);

}  // namespace DownEngine
