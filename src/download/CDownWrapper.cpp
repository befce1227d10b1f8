/*
 * Opens the download engine's shared library at run time and forwards calls to its C entry points,
 * so the client does not depend on it at link time. The constructor looks up the functions once;
 * each forwarding method then tests its own pointer, so a missing function shows as false, a null
 * task or a call that does nothing. The free functions fill the plain records these calls take:
 * buildTaskParams comes first, then setReferrer and setFileHash, and the result goes to createTask
 * or delTempFile. failureText turns a numeric failure code into text for the user.
 */
#include "download/CDownWrapper.h"

#include "platform/folders.h"
#include "platform/shared_library.h"
#include "xldl/xl_text.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <tuple>

namespace DownEngine {

// Expects the library in the executable's own folder. The path it passes on must be absolute, or
// the other constructor loads nothing.
CDownWrapper::CDownWrapper() : CDownWrapper(executableDir() / kLibraryName) {}

// A library that cannot be opened raises no error here; a caller finds out by asking
// hasAllEntryPoints.
CDownWrapper::CDownWrapper(const std::filesystem::path& library) {
    // Only by absolute path: a bare name would make the loader search its own paths.
    if (library.is_absolute()) {
        // RTLD_NOW binds all the functions the library itself needs at once, so an unmet
        // dependency fails the load here instead of in the middle of a download. RTLD_LOCAL keeps
        // its symbols from resolving references in libraries loaded later.
        module_ = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // The strings must match the library's exported names letter for letter. The compiler cannot
    // check that a member's signature agrees with the function found, so both have to follow the
    // engine's interface.
    resolveSymbol(module_, "XL_Init", XL_Init_);
    resolveSymbol(module_, "XL_UnInit", XL_UnInit_);
    resolveSymbol(module_, "XL_CreateTask", XL_CreateTask_);
    resolveSymbol(module_, "XL_DeleteTask", XL_DeleteTask_);
    resolveSymbol(module_, "XL_StartTask", XL_StartTask_);
    resolveSymbol(module_, "XL_StopTask", XL_StopTask_);
    resolveSymbol(module_, "XL_ForceStopTask", XL_ForceStopTask_);
    resolveSymbol(module_, "XL_QueryTaskInfo", XL_QueryTaskInfo_);
    resolveSymbol(module_, "XL_QueryTaskInfoEx", XL_QueryTaskInfoEx_);
    resolveSymbol(module_, "XL_DelTempFile", XL_DelTempFile_);
    resolveSymbol(module_, "XL_SetSpeedLimit", XL_SetSpeedLimit_);
    resolveSymbol(module_, "XL_SetUploadSpeedLimit", XL_SetUploadSpeedLimit_);
    resolveSymbol(module_, "XL_SetProxy", XL_SetProxy_);
    resolveSymbol(module_, "XL_SetUserAgent", XL_SetUserAgent_);
    resolveSymbol(module_, "XL_ParseThunderPrivateUrl", XL_ParseThunderPrivateUrl_);
    resolveSymbol(module_, "XL_GetFileSizeWithUrl", XL_GetFileSizeWithUrl_);
    resolveSymbol(module_, "XL_SetFileIdAndSize", XL_SetFileIdAndSize_);
    resolveSymbol(module_, "XL_SetAdditionInfo", XL_SetAdditionInfo_);
    resolveSymbol(module_, "XL_CreateTaskByURL", XL_CreateTaskByURL_);
    resolveSymbol(module_, "XL_CreateTaskByThunder", XL_CreateTaskByThunder_);
    resolveSymbol(module_, "XL_CreateBTTaskByThunder", XL_CreateBTTaskByThunder_);
}

// Does not call unInit: a caller that ran init has to do so before this object goes, since the
// function pointers are no longer valid once the library is unloaded.
CDownWrapper::~CDownWrapper() {
    if (module_ != nullptr) {
        ::dlclose(module_);
    }
}

// Stricter than the forwarding methods, which need just their own pointer: one absent function out
// of the 21 makes this false, even one that no method here calls, such as XL_QueryTaskInfo. A new
// entry point must be added both to the constructor and to this list, or its absence goes
// unnoticed.
bool CDownWrapper::hasAllEntryPoints() const {
    // The pointers have different function types, so they are cast to one common type to be tested
    // in a single array.
    const void* fields[] = {
        reinterpret_cast<const void*>(XL_Init_),
        reinterpret_cast<const void*>(XL_UnInit_),
        reinterpret_cast<const void*>(XL_CreateTask_),
        reinterpret_cast<const void*>(XL_DeleteTask_),
        reinterpret_cast<const void*>(XL_StartTask_),
        reinterpret_cast<const void*>(XL_StopTask_),
        reinterpret_cast<const void*>(XL_ForceStopTask_),
        reinterpret_cast<const void*>(XL_QueryTaskInfo_),
        reinterpret_cast<const void*>(XL_QueryTaskInfoEx_),
        reinterpret_cast<const void*>(XL_DelTempFile_),
        reinterpret_cast<const void*>(XL_SetSpeedLimit_),
        reinterpret_cast<const void*>(XL_SetUploadSpeedLimit_),
        reinterpret_cast<const void*>(XL_SetProxy_),
        reinterpret_cast<const void*>(XL_SetUserAgent_),
        reinterpret_cast<const void*>(XL_ParseThunderPrivateUrl_),
        reinterpret_cast<const void*>(XL_GetFileSizeWithUrl_),
        reinterpret_cast<const void*>(XL_SetFileIdAndSize_),
        reinterpret_cast<const void*>(XL_SetAdditionInfo_),
        reinterpret_cast<const void*>(XL_CreateTaskByURL_),
        reinterpret_cast<const void*>(XL_CreateTaskByThunder_),
        reinterpret_cast<const void*>(XL_CreateBTTaskByThunder_),
    };
    return std::all_of(std::begin(fields), std::end(fields), [](const void* f) { return f != nullptr; });
}

// The engine answers with an integer, non-zero for success. False therefore means either that the
// function is missing or that the engine refused; the two cannot be told apart here.
bool CDownWrapper::init() const {
    return XL_Init_ != nullptr && XL_Init_() != 0;
}

void CDownWrapper::unInit() const {
    if (XL_UnInit_ != nullptr) {
        XL_UnInit_();
    }
}

TaskHandle CDownWrapper::createTask(const EngineTaskParams& params) const {
    return XL_CreateTask_ != nullptr ? XL_CreateTask_(&params) : nullptr;
}

void CDownWrapper::deleteTask(TaskHandle task) const {
    if (XL_DeleteTask_ != nullptr) {
        XL_DeleteTask_(task);
    }
}

bool CDownWrapper::startTask(TaskHandle task) const {
    return XL_StartTask_ != nullptr && XL_StartTask_(task) != 0;
}

void CDownWrapper::stopTask(TaskHandle task) const {
    if (XL_StopTask_ != nullptr) {
        XL_StopTask_(task);
    }
}

bool CDownWrapper::forceStopTask(TaskHandle task) const {
    return XL_ForceStopTask_ != nullptr && XL_ForceStopTask_(task) != 0;
}

// When the entry point is missing, `info` is left as the caller passed it, so it should be read
// only after true.
bool CDownWrapper::queryTaskInfoEx(TaskHandle task, EngineTaskInfo& info) const {
    return XL_QueryTaskInfoEx_ != nullptr && XL_QueryTaskInfoEx_(task, &info) != 0;
}

void CDownWrapper::delTempFile(const EngineTaskParams& params) const {
    if (XL_DelTempFile_ != nullptr) {
        XL_DelTempFile_(&params);
    }
}

bool CDownWrapper::setSpeedLimit(int kibPerSecond) const {
    return XL_SetSpeedLimit_ != nullptr && XL_SetSpeedLimit_(kibPerSecond) != 0;
}

bool CDownWrapper::setUserAgent(std::string_view userAgent) const {
    XlChar field[1024];
    // The order of the conditions matters: `field` starts uninitialised, and the engine is given
    // it only after the conversion has succeeded.
    return XL_SetUserAgent_ != nullptr && xldl::utf8ToField(userAgent, field, std::size(field)) &&
           XL_SetUserAgent_(field) != 0;
}

bool CDownWrapper::setProxy(const EngineProxy& proxy) const {
    return XL_SetProxy_ != nullptr && XL_SetProxy_(&proxy) != 0;
}

void buildProxyRecord(EngineProxy& record, const ProxyChoice& choice) {
    // Clearing the whole record first means that the None and System cases, which return early,
    // carry no host, user, password or port.
    std::memset(&record, 0, sizeof record);
    switch (choice.mode) {
        case ProxyMode::None:
            record.kind = kXlProxyNone;
            return;
        case ProxyMode::System:
            record.kind = kXlProxySystem;
            return;
        case ProxyMode::Manual:
            break;
    }
    // Any type other than Http is recorded as SOCKS5.
    record.kind = choice.type == ProxyType::Http ? kXlProxyHttp : kXlProxySocks5;
    // The record's port is signed: a larger value is held at 2147483647 instead of turning
    // negative in the cast.
    record.port = static_cast<int32_t>(std::min<uint32_t>(choice.port, INT32_MAX));
    bool fits = true;
    for (const auto& [text, field, capacity] :
         {std::tuple{&choice.host, record.host, kXlProxyHostChars},
          std::tuple{&choice.user, record.user, kXlProxyUserChars},
          std::tuple{&choice.password, record.password, kXlProxyPasswordChars}}) {
        // Once one text fails, `fits` stays false and the later ones are not converted: with a
        // host that is too long, user and password stay zeroed. A NUL inside a text counts as a
        // failure because the field would end there.
        fits = fits && text->find('\0') == std::string::npos && xldl::utf8ToField(*text, field, capacity);
    }
    if (!fits) {
        // Nothing is returned, so this kind is how a caller can see that a text did not fit. Port
        // and any fields converted before the failure remain filled.
        record.kind = -1;
    }
}

// On false the record may be partly filled and must not be handed to the engine.
bool buildTaskParams(EngineTaskParams& params, std::string_view url, std::string_view fileName,
                     std::string_view saveDir) {
    // Wipes the referrer and hash as well, so setting those before this call would lose them.
    std::memset(&params, 0, sizeof params);
    params.fixedFive = 5;
    params.fixedOne = 1;
    // Each result is kept separately, so all three conversions run even when an earlier one fails.
    const bool urlFits = xldl::utf8ToField(url, params.url, kXlUrlChars);
    const bool nameFits = xldl::utf8ToField(fileName, params.fileName, kXlFileNameChars);
    const bool dirFits = xldl::utf8ToField(saveDir, params.saveDir, kXlSaveDirChars);
    // A NUL inside ends the field there: the record would name a shorter address, name or folder.
    const bool whole = url.find('\0') == std::string_view::npos &&
                       fileName.find('\0') == std::string_view::npos &&
                       saveDir.find('\0') == std::string_view::npos;
    return urlFits && nameFits && dirFits && whole;
}

bool setReferrer(EngineTaskParams& params, std::string_view referrer) {
    return xldl::utf8ToField(referrer, params.referrer, kXlReferrerChars);
}

// Checks everything before touching the record: on false, a hash set earlier is still there.
// Accepted digits are stored in lower case, so "AB12…" is kept as "ab12…".
bool setFileHash(EngineTaskParams& params, std::string_view sha256Hex) {
    constexpr size_t kDigits = 64;
    // The cast keeps bytes above 127 from reaching isxdigit as negative values, which it does not
    // allow. An empty string passes this test and is turned down by the length check below.
    const bool hex = std::all_of(sha256Hex.begin(), sha256Hex.end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (sha256Hex.size() != kDigits || !hex) {
        return false;
    }
    std::memset(params.sha256, 0, sizeof params.sha256);
    std::transform(sha256Hex.begin(), sha256Hex.end(), params.sha256,
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return true;
}

// The codes have gaps, for example between 9 and 16; a code in a gap, such as 10, gets the
// unknown-error text, as do zero and negative codes.
const char* failureText(int failureCode) {
    switch (failureCode) {
        case 1:
            return TAV_TEXT("DownloadFailure", "创建文件失败");
        case 2:
            return TAV_TEXT("DownloadFailure", "写文件失败");
        case 3:
            return TAV_TEXT("DownloadFailure", "读文件失败");
        case 4:
            return TAV_TEXT("DownloadFailure", "重命名失败");
        case 5:
            return TAV_TEXT("DownloadFailure", "文件片校验失败");
        case 6:
            return TAV_TEXT("DownloadFailure", "文件全文校验失败");
        case 7:
            return TAV_TEXT("DownloadFailure", "删除文件失败失败");
        case 8:
            return TAV_TEXT("DownloadFailure", "文件正被其他任务下载");
        case 9:
            return TAV_TEXT("DownloadFailure", "文件名是下载中临时文件的名字");
        case 16:
            return TAV_TEXT("DownloadFailure", "无效的DOWN地址");
        case 17:
            return TAV_TEXT("DownloadFailure", "下载地址已失效");
        case 32:
            return TAV_TEXT("DownloadFailure", "代理类型未知");
        case 33:
            return TAV_TEXT("DownloadFailure", "代理认证失败");
        case 48:
            return TAV_TEXT("DownloadFailure", "http下载中无ip可用");
        case 64:
            return TAV_TEXT("DownloadFailure", "任务超时");
        case 65:
            return TAV_TEXT("DownloadFailure", "任务取消");
        case 66:
            return TAV_TEXT("DownloadFailure", "MINITP崩溃");
        case 67:
            return TAV_TEXT("DownloadFailure", "TaskId 非法");
        default:
            return TAV_TEXT("DownloadFailure", "未知错误");
    }
}

// The context string has to stay the same as the one given to TAV_TEXT above, since text and
// context are passed to `say` together.
std::string failureText(int failureCode, const UserTexts& texts) {
    return texts.say("DownloadFailure", failureText(failureCode));
}

}  // namespace DownEngine
