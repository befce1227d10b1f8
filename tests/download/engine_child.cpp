// A client process for the tests that kill one mid-download: starts one download with the engine and
// waits for it to end, printing its final status. Usage: engine_child URL SAVE_DIR FILE_NAME

#include "download/CDownWrapper.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: engine_child URL SAVE_DIR FILE_NAME\n");
        return 2;
    }
    DownEngine::CDownWrapper engine{std::filesystem::path(TAVRINEL_ENGINE_LIBRARY_PATH)};
    auto params = std::make_unique<DownEngine::EngineTaskParams>();
    if (!engine.init() || !DownEngine::buildTaskParams(*params, argv[1], argv[3], argv[2])) {
        return 1;
    }
    auto task = engine.createTask(*params);
    if (task == nullptr || !engine.startTask(task)) {
        return 1;
    }
    DownEngine::EngineTaskInfo info{};
    while (engine.queryTaskInfoEx(task, info) && info.status != kXlFinished && info.status != kXlFailed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("status %d failure %d\n", info.status, info.failureCode);
    return 0;
}
