#pragma once

// The download engine's interface: two fixed-layout records and the XL_* entry points, exported with C
// linkage from libxldl.so. Strings in the records are UTF-16, NUL-terminated inside their fields.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t XlChar;     // one UTF-16 code unit
typedef void* XlTaskHandle;  // null on failure

enum {
    kXlUrlChars = 2084,       // 2083 characters and the terminator
    kXlReferrerChars = 2048,  // 2047 characters and the terminator
    kXlFileNameChars = 520,
    kXlSaveDirChars = 392,
    kXlInfoNameChars = 520,
};

// What a task is to download. Every byte not named here is 0 when the client builds the record.
typedef struct EngineTaskParams {
    uint32_t reserved0;
    XlChar url[kXlUrlChars];
    XlChar referrer[kXlReferrerChars];
    // Tuning left to the engine; 0 means the default.
    uint32_t maxSegments;   // parallel Range requests per task, default 4, at most 16
    uint32_t stallSeconds;  // a connection receiving nothing for this long is dropped and retried, default 30
    // A task whose connections keep failing gives up once no byte has arrived for this long, default 600.
    uint32_t giveUpSeconds;
    // The longest wait between two tries of a failing connection, default 60.
    uint32_t longestRetryDelaySeconds;
    // The SHA-256 of the whole file as 64 lower-case hex digits; all zero when none is known. A file
    // with one takes its final name only once its bytes agree with it.
    char sha256[68];
    uint8_t reserved1[8180];
    XlChar fileName[kXlFileNameChars];
    XlChar saveDir[kXlSaveDirChars];
    uint32_t reserved2;
    int32_t fixedFive;  // always 5
    uint32_t reserved3;
    int32_t fixedOne;  // always 1
    uint8_t reserved4[8192];
} EngineTaskParams;

#pragma pack(push, 1)
// What the engine reports about a task.
typedef struct EngineTaskInfo {
    int32_t status;       // XlTaskStatus
    int32_t failureCode;  // XlFailureCode, when the status is failed
    XlChar fileName[kXlInfoNameChars];
    int64_t fileSize;  // bytes; while the size is not known yet, the bytes received so far
    uint8_t reserved0[8];
    float progress;       // fraction of 1
    int32_t pauseReason;  // XlPauseReason, when the status is paused
    int32_t systemError;  // the errno of the last file operation that failed, or 0
    int64_t doneBytes;    // bytes downloaded and kept
    uint8_t reserved1[68];
    int32_t speed;  // bytes per second over the last seconds
    uint8_t reserved2[273];
} EngineTaskInfo;
#pragma pack(pop)

enum XlTaskStatus {
    kXlFailed = 1,
    kXlPaused = 2,
    kXlDownloading = 3,
    kXlFinished = 4,
    kXlStarting = 5,
    kXlStopping = 6,
    // Every byte is in and is being checked against the file's SHA-256; the progress is the fraction
    // checked.
    kXlVerifying = 7,
};

// Why a task is paused.
enum XlPauseReason {
    kXlPausedByCaller = 0,
    kXlPausedDiskFull = 1,  // the disk filled up; what was written is kept and a start continues it
};

enum XlFailureCode {
    kXlCreateFileFailed = 1,  // the part file or the save folder cannot be made, or the name is not plain
    kXlWriteFileFailed = 2,   // writing or syncing the part file failed for another reason than a full disk
    kXlReadFileFailed = 3,
    kXlRenameFailed = 4,      // the finished part could not take its final name
    kXlPieceCheckFailed = 5,  // a server answered a range with other bytes than asked for
    // The server's size of the file changed between requests, or a second download of it still did
    // not agree with its SHA-256.
    kXlFileCheckFailed = 6,
    kXlDeleteFileFailed = 7,
    // Another task, in this process or another, is downloading the same file, or the name is one of that
    // task's temporary files.
    kXlFileInUse = 8,
    // The name ends like the engine's temporary files (".part", ".part.state", ".part.state.new"; see
    // xldl/xl_names.h): no file may take one.
    kXlReservedFileName = 9,
    kXlInvalidAddress = 16,  // not an http(s) address, or the server answered 4xx but for those below
    kXlAddressRefused =
        17,  // the server refused the address (401, 403, 404, 410): a signed one may have expired
    kXlProxyTypeUnknown = 32,  // the proxy last set cannot be used (see XL_SetProxy)
    kXlProxyAuthFailed = 33,   // the proxy turned the login down, or wants one that was not given
    kXlNoServer = 48,  // no usable answer (connection, TLS, 5xx, cut or reset) and no progress for too long
    kXlTimedOut = 64,  // connections kept stalling and no progress for too long
    kXlCancelled = 65,
    kXlEngineCrashed = 66,
    kXlInvalidTask = 67,
};

// How the engine's connections reach the servers.
enum XlProxyKind {
    kXlProxyNone = 0,  // straight to the servers, whatever the environment says
    // As the environment says when XL_SetProxy is called: http_proxy for http addresses, https_proxy for
    // https ones, all_proxy for both when those are not set, and no_proxy for the hosts that go straight;
    // each in lower case, else in upper case. Without such a variable, straight to the servers.
    kXlProxySystem = 1,
    kXlProxyHttp = 2,    // through an HTTP proxy: CONNECT for https addresses, absolute requests for http
    kXlProxySocks5 = 3,  // through a SOCKS5 proxy, which also resolves the servers' names
};

enum {
    kXlProxyHostChars = 256,  // 255 characters and the terminator
    kXlProxyUserChars = 256,
    kXlProxyPasswordChars = 256,
};

// The proxy of every connection, for XL_SetProxy. host, port, user and password count for
// kXlProxyHttp and kXlProxySocks5 only; every byte not used is 0 when the client builds the record.
typedef struct EngineProxy {
    int32_t kind;  // XlProxyKind
    int32_t port;  // 1 to 65535
    // A host name or an IP address; an IPv6 address with or without its brackets.
    XlChar host[kXlProxyHostChars];
    XlChar user[kXlProxyUserChars];  // empty: the proxy is used without a login
    XlChar password[kXlProxyPasswordChars];
} EngineProxy;

// Nonzero for success throughout; none of them throws.
int XL_Init(void);
int XL_UnInit(void);
// A new task that finds the state an earlier task left for the same folder and file name reports its
// size and progress from it, paused, and continues from it when started.
XlTaskHandle XL_CreateTask(const EngineTaskParams* params);
int XL_DeleteTask(XlTaskHandle task);
// Takes the task's file for it before returning. 0 when another task, in this process or another, is
// downloading the same file: the task then reports failed with kXlFileInUse, and nothing was written.
int XL_StartTask(XlTaskHandle task);
int XL_StopTask(XlTaskHandle task);
// Returns once the task is stopped and the record that lets a later task continue it is on disk.
int XL_ForceStopTask(XlTaskHandle task);
int XL_QueryTaskInfo(XlTaskHandle task, EngineTaskInfo* info);
int XL_QueryTaskInfoEx(XlTaskHandle task, EngineTaskInfo* info);
// Deletes the partial file and the resume state of that folder and file name, unless a running task
// (in this process or another) is writing them.
int XL_DelTempFile(const EngineTaskParams* params);
// For all tasks together, shared among their connections and taking effect at once; 0 or less: no limit.
int XL_SetSpeedLimit(int32_t kibPerSecond);
int XL_SetUploadSpeedLimit(int32_t tcpKibPerSecond, int32_t otherKibPerSecond);
// Every connection made from now on goes as `proxy` says, and the downloads under way reconnect that way
// at once, going on from what they have. A proxy that turns the login down (or wants one and was given
// none) fails a task with kXlProxyAuthFailed; one that cannot be reached, or that drops a connection, is
// a passing fault as a server would be. A record the engine cannot use (an unknown kind, a host or a port
// that is missing or malformed, a text without its terminator) returns 0, and then no task transfers
// anything until a usable record is set: each one that runs or starts fails with kXlProxyTypeUnknown
// rather than going straight to a server against the caller's choice. Null returns 0 and changes
// nothing. Before any call the engine goes as kXlProxySystem says, with the environment of XL_Init.
int XL_SetProxy(const EngineProxy* proxy);
int XL_SetUserAgent(const XlChar* userAgent);
int XL_ParseThunderPrivateUrl(const XlChar* url, XlChar* buffer, int32_t bufferChars);
int XL_GetFileSizeWithUrl(const XlChar* url, int64_t* size);
int XL_SetFileIdAndSize(XlTaskHandle task, const char* fileId, int64_t size);
int XL_SetAdditionInfo(XlTaskHandle task, const void* info, int32_t bytes);
XlTaskHandle XL_CreateTaskByURL(const XlChar* url, const XlChar* saveDir, const XlChar* fileName, int resume);
int XL_CreateTaskByThunder(const XlChar* url, const XlChar* fileName, const XlChar* referrer,
                           const XlChar* comment, const XlChar* cookie);
int XL_CreateBTTaskByThunder(const XlChar* torrentPath);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(EngineTaskParams) == 26564);
static_assert(offsetof(EngineTaskParams, url) == 4);
static_assert(offsetof(EngineTaskParams, referrer) == 4172);
static_assert(offsetof(EngineTaskParams, sha256) == 8284);
static_assert(offsetof(EngineTaskParams, fileName) == 16532);
static_assert(offsetof(EngineTaskParams, saveDir) == 17572);
static_assert(offsetof(EngineTaskParams, fixedFive) == 18360);
static_assert(offsetof(EngineTaskParams, fixedOne) == 18368);

static_assert(sizeof(EngineProxy) == 1544);
static_assert(offsetof(EngineProxy, port) == 4);
static_assert(offsetof(EngineProxy, host) == 8);
static_assert(offsetof(EngineProxy, user) == 520);
static_assert(offsetof(EngineProxy, password) == 1032);

static_assert(sizeof(EngineTaskInfo) == 1429);
static_assert(offsetof(EngineTaskInfo, failureCode) == 4);
static_assert(offsetof(EngineTaskInfo, fileName) == 8);
static_assert(offsetof(EngineTaskInfo, fileSize) == 1048);
static_assert(offsetof(EngineTaskInfo, progress) == 1064);
static_assert(offsetof(EngineTaskInfo, pauseReason) == 1068);
static_assert(offsetof(EngineTaskInfo, doneBytes) == 1076);
static_assert(offsetof(EngineTaskInfo, speed) == 1152);
#endif
