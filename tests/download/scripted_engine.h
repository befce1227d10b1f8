#pragma once

#include "xldl/xl_text.h"
#include "xldl/xldl.h"

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace scripted {

enum Call { kCreate, kStart, kStop, kForceStop, kDelete, kDelTemp, kQuery, kSpeedLimit };

// What a task reports.
struct State {
    int status = 0;
    std::int64_t size = 0;
    std::int64_t done = 0;
    float progress = 0;
    int speed = 0;
    int failure = 0;
    int pauseReason = 0;
};

// Where a task's files are: the folder and the file name of a parameter record.
struct Place {
    std::string folder;
    std::string file;
    bool operator==(const Place&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Place& place) {
        return out << place.folder << " / " << place.file;
    }
};

// The scripted engine loaded by the binding: dlopen of the same path gives the same instance.
struct ScriptedEngine {
    ScriptedEngine() : handle(dlopen(SCRIPTED_ENGINE_PATH, RTLD_NOW)) {
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "scripted_reset"));
        set = reinterpret_cast<void (*)(int, const EngineTaskInfo*)>(dlsym(handle, "scripted_set"));
        calls = reinterpret_cast<int (*)(int)>(dlsym(handle, "scripted_calls"));
        failStart = reinterpret_cast<void (*)(int)>(dlsym(handle, "scripted_fail_start"));
        failStartWith = reinterpret_cast<void (*)(int)>(dlsym(handle, "scripted_fail_start_with"));
        speedLimit = reinterpret_cast<int (*)()>(dlsym(handle, "scripted_speed_limit"));
        startedAt_ = reinterpret_cast<int (*)(int)>(dlsym(handle, "scripted_started"));
        createdParams_ =
            reinterpret_cast<int (*)(int, EngineTaskParams*)>(dlsym(handle, "scripted_created_params"));
        deletedParams_ =
            reinterpret_cast<int (*)(int, EngineTaskParams*)>(dlsym(handle, "scripted_deleted_params"));
    }
    ~ScriptedEngine() { dlclose(handle); }
    void status(int task, int status, std::int64_t size = 0, float progress = 0, int speed = 0,
                int failure = 0) {
        state(task,
              {.status = status, .size = size, .progress = progress, .speed = speed, .failure = failure});
    }
    void state(int task, const State& s) {
        EngineTaskInfo info{};
        info.status = s.status;
        info.failureCode = s.failure;
        info.fileSize = s.size;
        info.doneBytes = s.done;
        info.progress = s.progress;
        info.speed = s.speed;
        info.pauseReason = s.pauseReason;
        set(task, &info);
    }
    // The tasks (1 for the first created) in the order they were first started.
    std::vector<int> startOrder() const {
        std::vector<int> order;
        for (int nth = 1; startedAt_ != nullptr && startedAt_(nth) != 0; ++nth) {
            order.push_back(startedAt_(nth));
        }
        return order;
    }
    // Task `index` was created for this place (1 for the first task).
    Place created(int index) const { return place(createdParams_, index); }
    // The `index`-th XL_DelTempFile was for this place (1 for the first call).
    Place deleted(int index) const { return place(deletedParams_, index); }

    void* handle;
    void (*reset)() = nullptr;
    void (*set)(int, const EngineTaskInfo*) = nullptr;
    int (*calls)(int) = nullptr;
    void (*failStart)(int) = nullptr;
    void (*failStartWith)(int) = nullptr;
    int (*speedLimit)() = nullptr;

private:
    static Place place(int (*read)(int, EngineTaskParams*), int index) {
        auto params = std::make_unique<EngineTaskParams>();
        if (read == nullptr || read(index, params.get()) == 0) {
            return {};
        }
        return {xldl::fieldToUtf8(params->saveDir, kXlSaveDirChars).value_or("?"),
                xldl::fieldToUtf8(params->fileName, kXlFileNameChars).value_or("?")};
    }

    int (*startedAt_)(int) = nullptr;
    int (*createdParams_)(int, EngineTaskParams*) = nullptr;
    int (*deletedParams_)(int, EngineTaskParams*) = nullptr;
};

}  // namespace scripted
