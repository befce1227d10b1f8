#pragma once

#include "resume_state.h"
#include "unique_fd.h"

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace xldl {

// Writes and removes resume records off the engine thread: syncing a part file can take long on a real
// disk, and neither the transfers nor a caller waiting for the engine may wait for it. Each record is
// written only after the part's data is synced, so a record never names a range that a crash could
// still lose. Work for one file is done in the order it was asked for.
class StateWriter {
public:
    StateWriter();
    ~StateWriter();  // finishes what is queued
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // Queues the record of `fileName` in the folder open as `folderFd`, for the part open as `partFd`. A
    // record of the same file still waiting is replaced: only the newest matters. The part is opened
    // anew when its turn comes, never shared: its lock belongs to the task alone.
    void write(int partFd, int folderFd, const std::string& fileName, ResumeState state);
    // Queues the removal of the record, after whatever was asked for the file before.
    void remove(int folderFd, const std::string& fileName);
    // The file's temporary files were deleted by someone else: nothing waiting for it is done, and a
    // record being written now is removed again once written.
    void discard(int folderFd, const std::string& fileName);
    // Returns once nothing is waiting or being done for the file, so that what is on disk is the newest.
    void settle(int folderFd, const std::string& fileName);

private:
    struct FileKey {
        dev_t device = 0;
        ino_t folder = 0;
        std::string name;
        bool operator==(const FileKey&) const = default;
    };
    struct Job {
        FileKey key;
        bool removal = false;
        dev_t partDevice = 0;
        ino_t part = 0;
        UniqueFd folder;
        ResumeState state;
    };

    static bool syncPart(const Job& job);

    static bool keyOf(int folderFd, const std::string& fileName, FileKey& key);
    void queue(Job job);
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    FileKey current_;
    bool discardCurrent_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace xldl
