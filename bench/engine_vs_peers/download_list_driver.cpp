// Downloads many addresses the way the client's download list does: through the engine binding the
// client uses (CDownWrapper, loading libxldl.so from this program's folder), one task per file created
// as the rows are listed, at most WIDTH of them running and the others waiting in order; every POLL_MS
// the list asks the engine about its tasks and starts waiting ones in place of those that finished, as
// the client does while tasks wait (every millisecond).
//
//   download_list_driver LIST SAVE_DIR [WIDTH (3)] [POLL_MS (1, the client's look while tasks wait)]
//
// LIST holds one address a line; each file is saved under the last part of its address. Exit status 0
// when every file arrived; otherwise the failing address and code are printed.

#include "download/CDownWrapper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Row {
    std::string url;
    DownEngine::TaskHandle task = nullptr;
    bool running = false;
    bool finished = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIST SAVE_DIR [WIDTH] [POLL_MS]\n", argv[0]);
        return 2;
    }
    const std::string saveDir = argv[2];
    const int width = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const auto poll = std::chrono::milliseconds(argc > 4 ? std::max(1, std::atoi(argv[4])) : 1);

    DownEngine::CDownWrapper engine;
    if (!engine.hasAllEntryPoints() || !engine.init()) {
        std::fprintf(stderr, "cannot load the engine\n");
        return 1;
    }
    std::vector<Row> rows;
    std::ifstream list(argv[1]);
    for (std::string url; std::getline(list, url);) {
        if (!url.empty()) {
            rows.push_back({url});
        }
    }
    for (Row& row : rows) {
        DownEngine::EngineTaskParams params{};
        const std::string name = row.url.substr(row.url.rfind('/') + 1);
        if (!DownEngine::buildTaskParams(params, row.url, name, saveDir) ||
            !DownEngine::setReferrer(params, "https://127.0.0.1/getfiles") ||
            (row.task = engine.createTask(params)) == nullptr) {
            std::fprintf(stderr, "cannot create the task for %s\n", row.url.c_str());
            return 1;
        }
    }
    std::deque<Row*> waiting;
    for (Row& row : rows) {
        waiting.push_back(&row);
    }
    int running = 0;
    std::size_t finished = 0;
    for (;;) {
        for (Row& row : rows) {
            EngineTaskInfo info{};
            if (!row.running || !engine.queryTaskInfoEx(row.task, info)) {
                continue;
            }
            if (info.status == kXlFinished) {
                row.running = false;
                row.finished = true;
                --running;
                ++finished;
            } else if (info.status == kXlFailed) {
                std::fprintf(stderr, "%s failed with code %d\n", row.url.c_str(), info.failureCode);
                return 1;
            }
        }
        while (running < width && !waiting.empty()) {
            Row* next = waiting.front();
            waiting.pop_front();
            if (!engine.startTask(next->task)) {
                std::fprintf(stderr, "cannot start %s\n", next->url.c_str());
                return 1;
            }
            next->running = true;
            ++running;
        }
        if (finished == rows.size()) {
            break;
        }
        std::this_thread::sleep_for(poll);
    }
    for (Row& row : rows) {
        engine.deleteTask(row.task);
    }
    engine.unInit();
    return 0;
}
