/* An engine whose tasks report whatever the test sets, counting the calls the download list makes. A
 * task the test sets nothing for reports paused until it is started and starting after, as a real one
 * does. A started task leaves a part file in its folder, as a real download would, and deleting the
 * temporary files removes it. */
#include "xldl/xldl.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum { kMaxTasks = 512, kCalls = 8 };

static EngineTaskInfo infos[kMaxTasks];
static EngineTaskParams createdParams[kMaxTasks];
static EngineTaskParams deletedParams[kMaxTasks];
static int created;
static int deleted;
/* The tasks in the order of their starts, counting only a task's first start. */
static int startOrder[kMaxTasks];
static int startedTasks;
/* Whether the test set what the task reports. */
static int scripted[kMaxTasks];
/* create, start, stop, force stop, delete, delete temp file, query, speed limit */
static int calls[kCalls];
static int failStart;
static int failStartCode;
static int speedLimit;

EXPORT void scripted_reset(void) {
    memset(infos, 0, sizeof infos);
    memset(calls, 0, sizeof calls);
    created = 0;
    deleted = 0;
    memset(startOrder, 0, sizeof startOrder);
    memset(scripted, 0, sizeof scripted);
    startedTasks = 0;
    failStart = 0;
    failStartCode = 0;
    speedLimit = -1;
}
/* Task `index` (1 for the first one created) reports `info` from now on. Set before the task is created,
 * it is what the new task reports from the start, as a task that finds an earlier one's state does. */
EXPORT void scripted_set(int index, const EngineTaskInfo* info) {
    if (index > 0 && index <= kMaxTasks) {
        infos[index - 1] = *info;
        scripted[index - 1] = 1;
    }
}
EXPORT int scripted_calls(int which) {
    return which >= 0 && which < kCalls ? calls[which] : -1;
}
EXPORT void scripted_fail_start(int fail) {
    failStart = fail;
    failStartCode = 0;
}
/* Starts fail, and the task then reports failed with `failureCode`. */
EXPORT void scripted_fail_start_with(int failureCode) {
    failStart = 1;
    failStartCode = failureCode;
}
/* The task (1 for the first one created) that was the `nth` to be started, 0 when none was. */
EXPORT int scripted_started(int nth) {
    return nth > 0 && nth <= startedTasks ? startOrder[nth - 1] : 0;
}
EXPORT int scripted_speed_limit(void) {
    return speedLimit;
}
/* The parameters task `index` was created with, and those of the `index`-th XL_DelTempFile. */
EXPORT int scripted_created_params(int index, EngineTaskParams* out) {
    if (index <= 0 || index > created) {
        return 0;
    }
    *out = createdParams[index - 1];
    return 1;
}
EXPORT int scripted_deleted_params(int index, EngineTaskParams* out) {
    if (index <= 0 || index > deleted) {
        return 0;
    }
    *out = deletedParams[index - 1];
    return 1;
}

static int indexOf(XlTaskHandle task) {
    const int index = (int)(long)task;
    return index > 0 && index <= created ? index : 0;
}

/* UTF-16 field to UTF-8; 0 when it does not fit. */
static size_t utf8Of(const XlChar* field, size_t capacity, char* out, size_t room) {
    size_t used = 0;
    for (size_t i = 0; i < capacity && field[i] != 0; ++i) {
        unsigned long cp = field[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < capacity && field[i + 1] >= 0xDC00 &&
            field[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (field[++i] - 0xDC00);
        }
        char bytes[4];
        size_t n = 0;
        if (cp < 0x80) {
            bytes[n++] = (char)cp;
        } else if (cp < 0x800) {
            bytes[n++] = (char)(0xC0 | (cp >> 6));
            bytes[n++] = (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            bytes[n++] = (char)(0xE0 | (cp >> 12));
            bytes[n++] = (char)(0x80 | ((cp >> 6) & 0x3F));
            bytes[n++] = (char)(0x80 | (cp & 0x3F));
        } else {
            bytes[n++] = (char)(0xF0 | (cp >> 18));
            bytes[n++] = (char)(0x80 | ((cp >> 12) & 0x3F));
            bytes[n++] = (char)(0x80 | ((cp >> 6) & 0x3F));
            bytes[n++] = (char)(0x80 | (cp & 0x3F));
        }
        if (used + n + 1 > room) {
            return 0;
        }
        memcpy(out + used, bytes, n);
        used += n;
    }
    out[used] = 0;
    return used;
}

static int partPath(const EngineTaskParams* params, char* path, size_t room) {
    char folder[2048];
    char name[2048];
    return utf8Of(params->saveDir, kXlSaveDirChars, folder, sizeof folder) != 0 &&
           utf8Of(params->fileName, kXlFileNameChars, name, sizeof name) != 0 &&
           snprintf(path, room, "%s/%s.part", folder, name) < (int)room;
}

EXPORT int XL_Init(void) {
    return 1;
}
EXPORT int XL_UnInit(void) {
    return 1;
}
EXPORT int XL_SetSpeedLimit(int32_t kibPerSecond) {
    ++calls[7];
    speedLimit = kibPerSecond;
    return 1;
}
EXPORT XlTaskHandle XL_CreateTask(const EngineTaskParams* params) {
    ++calls[0];
    if (params == NULL || created == kMaxTasks) {
        return 0;
    }
    createdParams[created] = *params;
    ++created;
    if (!scripted[created - 1]) {
        infos[created - 1].status = kXlPaused;
    }
    return (XlTaskHandle)(long)created;
}
EXPORT int XL_StartTask(XlTaskHandle task) {
    ++calls[1];
    const int index = indexOf(task);
    if (index == 0) {
        return 0;
    }
    if (failStart) {
        if (failStartCode != 0) {
            scripted[index - 1] = 1;
            infos[index - 1].status = kXlFailed;
            infos[index - 1].failureCode = failStartCode;
        }
        return 0;
    }
    int seen = 0;
    for (int i = 0; i < startedTasks; ++i) {
        seen = seen || startOrder[i] == index;
    }
    if (!seen) {
        startOrder[startedTasks++] = index;
    }
    /* What a real engine reports at once; a state the test set stays. */
    if (!scripted[index - 1]) {
        infos[index - 1].status = kXlStarting;
    }
    char path[4096];
    if (partPath(&createdParams[index - 1], path, sizeof path)) {
        FILE* part = fopen(path, "ab");
        if (part != NULL) {
            fputs("partial", part);
            fclose(part);
        }
    }
    return 1;
}
EXPORT int XL_StopTask(XlTaskHandle task) {
    ++calls[2];
    return indexOf(task) != 0;
}
EXPORT int XL_ForceStopTask(XlTaskHandle task) {
    ++calls[3];
    return indexOf(task) != 0;
}
EXPORT int XL_DeleteTask(XlTaskHandle task) {
    ++calls[4];
    return indexOf(task) != 0;
}
EXPORT int XL_DelTempFile(const EngineTaskParams* params) {
    ++calls[5];
    if (params == NULL) {
        return 0;
    }
    if (deleted < kMaxTasks) {
        deletedParams[deleted++] = *params;
    }
    char path[4096];
    if (partPath(params, path, sizeof path)) {
        unlink(path);
    }
    return 1;
}
EXPORT int XL_QueryTaskInfoEx(XlTaskHandle task, EngineTaskInfo* info) {
    ++calls[6];
    const int index = indexOf(task);
    if (index == 0) {
        return 0;
    }
    *info = infos[index - 1];
    return 1;
}
