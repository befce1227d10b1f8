#pragma once

#include "download/CDownWrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace download_testing {

// The engine this build made, loaded through the binding.
inline std::filesystem::path engineLibrary() {
    return TAVRINEL_ENGINE_LIBRARY_PATH;
}

// An initialised engine for one test; every task it made is deleted at the end.
class EngineSession {
public:
    EngineSession() : wrapper_(engineLibrary()) {
        EXPECT_TRUE(wrapper_.isLoaded());
        EXPECT_TRUE(wrapper_.init());
    }
    ~EngineSession() {
        for (auto task : tasks_) {
            wrapper_.forceStopTask(task);
            wrapper_.deleteTask(task);
        }
        wrapper_.unInit();
    }

    DownEngine::CDownWrapper& wrapper() { return wrapper_; }

    // Creates and starts a task; `adjust` may change the record before it is handed over.
    DownEngine::TaskHandle start(const std::string& url, const std::string& fileName,
                                 const std::filesystem::path& saveDir,
                                 const std::function<void(DownEngine::EngineTaskParams&)>& adjust = {}) {
        auto params = std::make_unique<DownEngine::EngineTaskParams>();
        DownEngine::buildTaskParams(*params, url, fileName, saveDir.string());
        if (adjust) {
            adjust(*params);
        }
        auto task = wrapper_.createTask(*params);
        if (task != nullptr) {
            tasks_.push_back(task);
            EXPECT_TRUE(wrapper_.startTask(task));
        }
        return task;
    }

    DownEngine::EngineTaskInfo query(DownEngine::TaskHandle task) {
        DownEngine::EngineTaskInfo info{};
        EXPECT_TRUE(wrapper_.queryTaskInfoEx(task, info));
        return info;
    }

    // Polls until `done` holds; the limit only keeps a broken engine from hanging the run.
    DownEngine::EngineTaskInfo waitUntil(DownEngine::TaskHandle task,
                                         const std::function<bool(const DownEngine::EngineTaskInfo&)>& done,
                                         std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        DownEngine::EngineTaskInfo info{};
        while (std::chrono::steady_clock::now() < deadline) {
            if (!wrapper_.queryTaskInfoEx(task, info)) {
                ADD_FAILURE() << "query failed";
                return info;
            }
            if (done(info)) {
                return info;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the task never got there; last status " << info.status;
        return info;
    }

    // Waits for finished or failed.
    DownEngine::EngineTaskInfo waitForEnd(DownEngine::TaskHandle task) {
        return waitUntil(
            task, [](const auto& info) { return info.status == kXlFinished || info.status == kXlFailed; });
    }

    void forget(DownEngine::TaskHandle task) { std::erase(tasks_, task); }

private:
    DownEngine::CDownWrapper wrapper_;
    std::vector<DownEngine::TaskHandle> tasks_;
};

}  // namespace download_testing
