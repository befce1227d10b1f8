#pragma once

#include "xldl/xldl.h"

#include <dlfcn.h>

#include <cstdint>

namespace scripted {

enum Call { kCreate, kStart, kStop, kForceStop, kDelete, kDelTemp, kQuery };

// The scripted engine loaded by the binding: dlopen of the same path gives the same instance.
struct ScriptedEngine {
    ScriptedEngine() : handle(dlopen(SCRIPTED_ENGINE_PATH, RTLD_NOW)) {
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "scripted_reset"));
        set = reinterpret_cast<void (*)(int, const EngineTaskInfo*)>(dlsym(handle, "scripted_set"));
        calls = reinterpret_cast<int (*)(int)>(dlsym(handle, "scripted_calls"));
        failStart = reinterpret_cast<void (*)(int)>(dlsym(handle, "scripted_fail_start"));
    }
    ~ScriptedEngine() { dlclose(handle); }
    void status(int task, int status, std::int64_t size = 0, float progress = 0, int speed = 0,
                int failure = 0) {
        EngineTaskInfo info{};
        info.status = status;
        info.failureCode = failure;
        info.fileSize = size;
        info.progress = progress;
        info.speed = speed;
        set(task, &info);
    }
    void* handle;
    void (*reset)() = nullptr;
    void (*set)(int, const EngineTaskInfo*) = nullptr;
    int (*calls)(int) = nullptr;
    void (*failStart)(int) = nullptr;
};

}  // namespace scripted
