#pragma once

#include "resume_state.h"
#include "unique_fd.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace xldl {

// Writes resume records off the engine thread: syncing a part file can take long on a real disk, and
// the transfers must not wait for it. Each record is written only after the part's data is synced, so
// a record never names a range that a crash could still lose.
class StateWriter {
public:
    StateWriter();
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // Queues the record of `owner`'s download. A record of the same owner still waiting is replaced:
    // only the newest matters. The descriptors are duplicated; the caller keeps its own.
    void submit(const void* owner, int partFd, int folderFd, const std::string& fileName, ResumeState state);
    // Returns once no record of `owner` is waiting or being written.
    void wait(const void* owner);

private:
    struct Job {
        const void* owner = nullptr;
        UniqueFd part;
        UniqueFd folder;
        std::string fileName;
        ResumeState state;
    };

    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    const void* writing_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace xldl
