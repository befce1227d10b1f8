#include "state_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace xldl {

StateWriter::StateWriter() : thread_([this] { run(); }) {}

StateWriter::~StateWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StateWriter::submit(const void* owner, int partFd, int folderFd, const std::string& fileName,
                         ResumeState state) {
    Job job{owner, UniqueFd(::fcntl(partFd, F_DUPFD_CLOEXEC, 0)),
            UniqueFd(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)), fileName, std::move(state)};
    if (!job.part || !job.folder) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        const auto waiting = std::find_if(jobs_.begin(), jobs_.end(),
                                          [&](const Job& queued) { return queued.owner == owner; });
        if (waiting != jobs_.end()) {
            *waiting = std::move(job);
        } else {
            jobs_.push_back(std::move(job));
        }
    }
    changed_.notify_all();
}

void StateWriter::wait(const void* owner) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return writing_ != owner && std::none_of(jobs_.begin(), jobs_.end(),
                                                 [&](const Job& queued) { return queued.owner == owner; });
    });
}

void StateWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        writing_ = job.owner;
        lock.unlock();
        if (::fdatasync(job.part.get()) == 0) {
            writeResumeState(job.folder.get(), job.fileName, job.state);
        }
        lock.lock();
        writing_ = nullptr;
        changed_.notify_all();
    }
}

}  // namespace xldl
