/* An engine whose tasks report whatever the test sets, counting the calls the download list makes. */
#include "xldl/xldl.h"

#include <string.h>

#define EXPORT __attribute__((visibility("default")))

enum { kMaxTasks = 64 };

static EngineTaskInfo infos[kMaxTasks];
static int created;
static int calls[8]; /* create, start, stop, force stop, delete, delete temp file, query */
static int failStart;

EXPORT void scripted_reset(void) {
    memset(infos, 0, sizeof infos);
    memset(calls, 0, sizeof calls);
    created = 0;
    failStart = 0;
}
/* Task `index` (1 for the first one created) reports `info` from now on. */
EXPORT void scripted_set(int index, const EngineTaskInfo* info) {
    if (index > 0 && index <= kMaxTasks) {
        infos[index - 1] = *info;
    }
}
EXPORT int scripted_calls(int which) {
    return which >= 0 && which < 8 ? calls[which] : -1;
}
EXPORT void scripted_fail_start(int fail) {
    failStart = fail;
}

static int indexOf(XlTaskHandle task) {
    const int index = (int)(long)task;
    return index > 0 && index <= created ? index : 0;
}

EXPORT int XL_Init(void) {
    return 1;
}
EXPORT int XL_UnInit(void) {
    return 1;
}
EXPORT XlTaskHandle XL_CreateTask(const EngineTaskParams* params) {
    (void)params;
    ++calls[0];
    if (created == kMaxTasks) {
        return 0;
    }
    ++created;
    infos[created - 1].status = kXlStarting;
    return (XlTaskHandle)(long)created;
}
EXPORT int XL_StartTask(XlTaskHandle task) {
    ++calls[1];
    return indexOf(task) != 0 && !failStart;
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
    (void)params;
    ++calls[5];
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
