// Downloads one address through the engine's C entry points, as the client does, and waits for the end.
// Usage: engine_driver [--limit KIB] [--tasks N] [--stagger MS] [--progress FILE] URL SAVE_DIR FILE_NAME
//                      [SEGMENTS]
//   --limit KIB      the engine's speed limit (XL_SetSpeedLimit), set before the tasks start
//   --tasks N        N tasks of the same address, saved as FILE_NAME, 2-FILE_NAME, ... N-FILE_NAME
//   --stagger MS     each task starts MS after the one before (default 0: all at once), as a user adds
//                    downloads one by one
//   --progress FILE  every 100 ms, one line "SECONDS DONE_1 ... DONE_N" (bytes each task has) into FILE,
//                    written once every task has ended, so that writing it costs the download nothing
// Exit status 0 when every file arrived; otherwise the failure code is printed.

#include "xldl/xldl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSampleEvery = std::chrono::milliseconds(100);

void copyAscii(std::string_view text, XlChar* field, size_t capacity) {
    size_t i = 0;
    for (; i < text.size() && i + 1 < capacity; ++i) {
        field[i] = static_cast<unsigned char>(text[i]);
    }
    field[i] = 0;
}

struct Options {
    int limitKiB = 0;
    int tasks = 1;
    int staggerMs = 0;
    const char* progress = nullptr;
    std::vector<const char*> positional;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--limit" || arg == "--tasks" || arg == "--stagger" || arg == "--progress") &&
            i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "--limit") {
                options.limitKiB = std::atoi(value);
            } else if (arg == "--tasks") {
                options.tasks = std::atoi(value);
            } else if (arg == "--stagger") {
                options.staggerMs = std::atoi(value);
            } else {
                options.progress = value;
            }
        } else {
            options.positional.push_back(argv[i]);
        }
    }
    return options.positional.size() >= 3 && options.tasks >= 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [--limit KIB] [--tasks N] [--stagger MS] [--progress FILE] URL SAVE_DIR FILE_NAME "
            "[SEGMENTS]\n",
            argv[0]);
        return 2;
    }
    if (!XL_Init()) {
        std::fprintf(stderr, "XL_Init failed\n");
        return 1;
    }
    if (options.limitKiB > 0 && !XL_SetSpeedLimit(options.limitKiB)) {
        std::fprintf(stderr, "XL_SetSpeedLimit failed\n");
        return 1;
    }
    std::vector<XlTaskHandle> tasks;
    for (int i = 0; i < options.tasks; ++i) {
        auto params = std::make_unique<EngineTaskParams>();
        std::memset(params.get(), 0, sizeof *params);
        const std::string name =
            (i == 0 ? std::string() : std::to_string(i + 1) + "-") + options.positional[2];
        copyAscii(options.positional[0], params->url, kXlUrlChars);
        copyAscii(options.positional[1], params->saveDir, kXlSaveDirChars);
        copyAscii(name, params->fileName, kXlFileNameChars);
        params->fixedFive = 5;
        params->fixedOne = 1;
        if (options.positional.size() > 3) {
            params->maxSegments = static_cast<uint32_t>(std::atoi(options.positional[3]));
        }
        tasks.push_back(XL_CreateTask(params.get()));
        if (tasks.back() == nullptr) {
            std::fprintf(stderr, "cannot create the task\n");
            return 1;
        }
    }
    const auto started = Clock::now();
    const auto stagger = std::chrono::milliseconds(options.staggerMs);
    size_t startedTasks = 0;
    auto nextSample = started;
    std::vector<std::vector<int64_t>> samples;  // the time in microseconds, then each task's bytes
    std::vector<bool> finished(tasks.size(), false);
    size_t left = tasks.size();
    EngineTaskInfo info{};
    while (left > 0) {
        const auto now = Clock::now();
        while (startedTasks < tasks.size() && now >= started + stagger * static_cast<int>(startedTasks)) {
            if (!XL_StartTask(tasks[startedTasks++])) {
                std::fprintf(stderr, "cannot start the task\n");
                return 1;
            }
        }
        const bool sampling = options.progress != nullptr && now >= nextSample;
        if (sampling) {
            nextSample += kSampleEvery;
            samples.push_back({std::chrono::duration_cast<std::chrono::microseconds>(now - started).count()});
        }
        for (size_t i = 0; i < tasks.size(); ++i) {
            if (!XL_QueryTaskInfoEx(tasks[i], &info)) {
                return 1;
            }
            if (sampling) {
                samples.back().push_back(info.doneBytes);
            }
            if (info.status == kXlFailed) {
                std::fprintf(stderr, "task %zu failed with code %d\n", i + 1, info.failureCode);
                return 1;
            }
            if (info.status == kXlFinished && !finished[i]) {
                finished[i] = true;
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (options.progress != nullptr) {
        // The last sample: every task at its end.
        samples.push_back(
            {std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count()});
        for (XlTaskHandle task : tasks) {
            XL_QueryTaskInfoEx(task, &info);
            samples.back().push_back(info.doneBytes);
        }
        FILE* out = std::fopen(options.progress, "w");
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", options.progress);
            return 1;
        }
        for (const auto& sample : samples) {
            std::fprintf(out, "%.4f", static_cast<double>(sample[0]) / 1e6);
            for (size_t i = 1; i < sample.size(); ++i) {
                std::fprintf(out, " %lld", static_cast<long long>(sample[i]));
            }
            std::fprintf(out, "\n");
        }
        std::fclose(out);
    }
    for (XlTaskHandle task : tasks) {
        XL_DeleteTask(task);
    }
    XL_UnInit();
    return 0;
}
