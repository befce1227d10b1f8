// Downloads one address through the engine's C entry points, as the client does, and waits for the end.
// Usage: engine_driver URL SAVE_DIR FILE_NAME [SEGMENTS]
// Exit status 0 when the file arrived; otherwise the failure code is printed.

#include "xldl/xldl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

namespace {

void copyAscii(std::string_view text, XlChar* field, size_t capacity) {
    size_t i = 0;
    for (; i < text.size() && i + 1 < capacity; ++i) {
        field[i] = static_cast<unsigned char>(text[i]);
    }
    field[i] = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s URL SAVE_DIR FILE_NAME [SEGMENTS]\n", argv[0]);
        return 2;
    }
    if (!XL_Init()) {
        std::fprintf(stderr, "XL_Init failed\n");
        return 1;
    }
    auto params = std::make_unique<EngineTaskParams>();
    std::memset(params.get(), 0, sizeof *params);
    copyAscii(argv[1], params->url, kXlUrlChars);
    copyAscii(argv[2], params->saveDir, kXlSaveDirChars);
    copyAscii(argv[3], params->fileName, kXlFileNameChars);
    params->fixedFive = 5;
    params->fixedOne = 1;
    if (argc > 4) {
        params->maxSegments = static_cast<uint32_t>(std::atoi(argv[4]));
    }
    XlTaskHandle task = XL_CreateTask(params.get());
    if (task == nullptr || !XL_StartTask(task)) {
        std::fprintf(stderr, "cannot start the task\n");
        return 1;
    }
    EngineTaskInfo info{};
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!XL_QueryTaskInfoEx(task, &info)) {
            return 1;
        }
        if (info.status == kXlFinished) {
            break;
        }
        if (info.status == kXlFailed) {
            std::fprintf(stderr, "failed with code %d\n", info.failureCode);
            return 1;
        }
    }
    XL_DeleteTask(task);
    XL_UnInit();
    return 0;
}
