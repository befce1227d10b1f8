/*
 * A single thread takes jobs from a queue that callers fill under a mutex. The slow disk calls run
 * with the mutex released; meanwhile the job's key stays in current_ with busy_ set, so that
 * discard and settle can still see work that has left the queue. One condition variable carries
 * both kinds of news, work queued and work done, so every wait on it checks its own predicate.
 */
#include "state_writer.h"

#include "xldl/xl_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace xldl {

// The thread enters run() at once, so thread_ has to stay the last member declared: the mutex,
// queue and flags are built before it.
StateWriter::StateWriter() : thread_([this] { run(); }) {}

StateWriter::~StateWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool StateWriter::keyOf(int folderFd, const std::string& fileName, FileKey& key) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) {
        return false;
    }
    // Device and inode name the folder itself, so descriptors 5 and 9 open on one folder give
    // equal keys.
    key = FileKey{st.st_dev, st.st_ino, fileName};
    return true;
}

void StateWriter::write(int partFd, int folderFd, const std::string& fileName, ResumeState state) {
    Job job;
    struct stat st {};
    if (::fstat(partFd, &st) != 0) {
        return;
    }
    job.partDevice = st.st_dev;
    job.part = st.st_ino;
    // The job owns a duplicate, so the caller may close its descriptor before the job's turn
    // comes.
    job.folder.reset(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    job.state = std::move(state);
    if (job.folder && keyOf(folderFd, fileName, job.key)) {
        queue(std::move(job));
    }
}

bool StateWriter::syncPart(const Job& job) {
    // Only the part the record was made for: a part made anew under the name holds other bytes.
    const UniqueFd part(::openat(job.folder.get(), partFileName(job.key.name).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    return part && ::fstat(part.get(), &st) == 0 && st.st_dev == job.partDevice && st.st_ino == job.part &&
           ::fdatasync(part.get()) == 0;
}

void StateWriter::remove(int folderFd, const std::string& fileName) {
    Job job;
    job.removal = true;
    job.folder.reset(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (job.folder && keyOf(folderFd, fileName, job.key)) {
        queue(std::move(job));
    }
}

void StateWriter::queue(Job job) {
    {
        std::lock_guard lock(mutex_);
        // A newer record, or the removal, makes whatever still waits for the same file pointless.
        std::erase_if(jobs_, [&](const Job& queued) { return queued.key == job.key; });
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void StateWriter::discard(int folderFd, const std::string& fileName) {
    FileKey key;
    if (!keyOf(folderFd, fileName, key)) {
        return;
    }
    std::lock_guard lock(mutex_);
    std::erase_if(jobs_, [&](const Job& queued) { return queued.key == key; });
    // The running job is no longer in jobs_, so only a flag can reach it.
    if (busy_ && current_ == key) {
        discardCurrent_ = true;
    }
}

void StateWriter::settle(int folderFd, const std::string& fileName) {
    FileKey key;
    if (!keyOf(folderFd, fileName, key)) {
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return !(busy_ && current_ == key) &&
               std::none_of(jobs_.begin(), jobs_.end(), [&](const Job& queued) { return queued.key == key; });
    });
}

void StateWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // Woken with nothing queued means stopping_ is set; jobs still waiting are done first.
        if (jobs_.empty()) {
            return;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        current_ = job.key;
        discardCurrent_ = false;
        lock.unlock();
        if (job.removal) {
            removeResumeState(job.folder.get(), job.key.name);
        } else if (syncPart(job)) {
            writeResumeState(job.folder.get(), job.key.name, job.state);
        }
        lock.lock();
        // Done with the mutex held and busy_ still set, so settle cannot return before the record
        // is gone.
        if (discardCurrent_) {
            removeResumeState(job.folder.get(), job.key.name);
        }
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace xldl
