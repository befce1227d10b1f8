#pragma once

#include "file_check.h"
#include "part_file.h"
#include "speed_limiter.h"
#include "speed_meter.h"
#include "state_writer.h"
#include "worker.h"
#include "xldl/xldl.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xldl {

// What a task downloads, read out of its parameter record. A field that could not be read is empty,
// and the task fails when started.
struct TaskSetup {
    std::optional<std::string> url;
    std::string referrer;
    std::string sha256;  // lower-case hex; empty when the file's hash is not known
    std::optional<std::string> fileName;
    std::optional<std::string> saveDir;
    int maxSegments = 4;
    long stallSeconds = 30;
    std::chrono::seconds giveUpAfter{600};  // without a byte received, while tries keep failing
    std::chrono::seconds longestRetryDelay{60};
};

// What the engine thread tells the callers about a task.
struct TaskReport {
    int status = kXlPaused;
    int failureCode = 0;
    int64_t size = -1;  // -1 while unknown
    int64_t done = 0;
    int64_t checked = 0;  // while verifying: the bytes read back so far
    int64_t speed = 0;
    int pauseReason = kXlPausedByCaller;
    int systemError = 0;
};

// What a task needs from the engine while it runs.
struct TaskContext {
    CURLM* multi = nullptr;
    TransferSettings settings;
    SpeedMeter::Clock::time_point now;
    StateWriter* writer = nullptr;
    SpeedLimiter* limiter = nullptr;
};

// A contiguous piece of the file, downloaded by at most one worker at a time.
struct Segment {
    int64_t begin = 0;
    int64_t end = 0;  // exclusive
    int64_t done = 0;
    Worker* owner = nullptr;
    int failures = 0;  // tries in a row that brought nothing
    SpeedMeter::Clock::time_point retryAt{};

    int64_t next() const { return begin + done; }
    bool complete() const { return next() >= end; }
};

// The splitting of a file of `size` bytes into at most `maxSegments` segments.
std::vector<Segment> planSegments(int64_t size, int maxSegments);
// The segments of a file of `size` bytes of which `ranges` ([begin, end), ascending) are written: those
// ranges as complete segments, the gaps between them as empty ones.
std::vector<Segment> segmentsAround(int64_t size, const std::vector<std::pair<int64_t, int64_t>>& ranges);

// One download. Lives on the engine thread: every method runs there, the workers' callbacks included.
class Task {
public:
    explicit Task(TaskSetup setup);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    const TaskSetup& setup() const { return setup_; }
    // Downloading or checking what it downloaded: the engine thread has work for it.
    bool running() const { return phase_ == Phase::Running || phase_ == Phase::Verifying; }
    bool failedWith(int code) const { return phase_ == Phase::Failed && failure_ == code; }

    // Begins, or resumes with what was already written, by this task or by an earlier one whose
    // resume state it finds.
    void start(TaskContext& ctx);
    // Ends every transfer and records what is written; the part file and its state stay for a later
    // start.
    void stop();
    // Ends the transfers under way and starts again with the settings of `ctx`, going on from what is
    // written. A task checking its file needs no connection and goes on with that.
    void reconnect(TaskContext& ctx);
    // Starts the transfers the task needs now, and takes up the outcome of a check that ended.
    void schedule(TaskContext& ctx);
    // A transfer of this task has ended with `result`.
    void onDone(TaskContext& ctx, Worker& worker, CURLcode result);
    // Measures the speed, and now and then records the progress for a later resume.
    void sample(SpeedMeter::Clock::time_point now);
    TaskReport report() const;
    bool hasWorker(const Worker* worker) const;
    // Lets a transfer paused for the speed limit go on: its turn came.
    void resumeLimited(TaskContext& ctx, Worker& worker);
    // Ends the transfers that received nothing for the stall time, to be tried again.
    void dropStalled(TaskContext& ctx);
    // The earliest moment after `now` at which the task has something to do without anything arriving
    // (a server to try again, its connections to judge); nothing when only its transfers can wake it.
    std::optional<SpeedMeter::Clock::time_point> wakeAfter(SpeedMeter::Clock::time_point now) const;
    // Whether a transfer waits for the speed limiter's next allowance.
    bool waitsForAllowance() const;

    // From a worker's body callback: takes `size` bytes and returns how many it took.
    size_t consume(Worker& worker, const char* data, size_t size);

private:
    enum class Phase { Idle, Running, Verifying, Finished, Failed };

    bool accept(Worker& worker);
    bool reject(Worker& worker, int code);
    bool adoptNext(Worker& worker);
    // Whether the bytes that come next on `worker`'s answer are wanted: its segment is not complete and
    // its request not yet answered.
    bool wantsMore(const Worker& worker) const;
    // Whether `worker`'s answer has bytes after those that arrived.
    static bool answerGoesOn(const Worker& worker);
    void forgetLimited(Worker& worker);
    void launch(TaskContext& ctx, int segment);
    bool splitLargest(TaskContext& ctx);
    void addWorker(TaskContext& ctx, std::unique_ptr<Worker> worker);
    void retryLater(TaskContext& ctx, int segment, int code, std::optional<std::chrono::seconds> retryAfter);
    bool resumeFromState();
    void startOver();
    // Drops every byte of the part, its state and the connections: the file comes again from its start.
    // The failure code of truncating the part, or 0.
    int discardPart();
    void resetProgress();
    bool allComplete() const;
    void finish();
    void beginCheck();
    void concludeCheck(TaskContext& ctx);
    void takeFinalName();
    void fail(int code);
    void pauseForDiskFull();
    // Records what is written for a later resume: flushed here, synced and written by the state writer.
    int checkpoint();
    // Writes the record now, while the disk is known to have room for it.
    void takeRecordRoom();
    void forgetState();
    int stage(Worker& worker, const char* data, size_t size, int64_t position);
    int flush(Worker& worker);
    int flushAll();
    void unwrite(int64_t from, int64_t to);
    bool sameFile(const Worker& worker) const;
    // Whether the answer gives `size` for a tag that came with another size before.
    bool contradictsLength(const Worker& worker, int64_t size) const;
    bool refuseLength(Worker& worker);
    void learnLength();
    std::string ifRange() const;
    // Whether the server gave a validator: with one, it tells itself when the file changed.
    bool hasValidator() const;
    // How many bytes just before `position`, up to `limit`, the part holds without a break.
    int64_t writtenBefore(int64_t position, int64_t limit) const;
    // Whether the bytes that arrived for `position` on are those the part holds there; bytes the part
    // does not hold yet agree with anything.
    bool agreesWithPart(const char* data, size_t size, int64_t position) const;
    void dropWorker(Worker& worker);
    void dropAllWorkers();
    int segmentLimit() const;
    int workerLimit() const;
    void judgeSplitting(SpeedMeter::Clock::time_point now);

    TaskSetup setup_;
    CURLM* multi_ = nullptr;
    StateWriter* writer_ = nullptr;
    SpeedLimiter* limiter_ = nullptr;
    Phase phase_ = Phase::Idle;
    int failure_ = 0;
    int pauseReason_ = kXlPausedByCaller;
    PartFile part_;
    std::string etag_;
    std::string lastModified_;
    // The size first given with this ETag, kept when the download starts over: the same tag with another
    // size is a host that lies (or a file changed under a tag that did not), never the file's new size.
    std::string lengthTag_;
    int64_t taggedLength_ = -1;
    // False after a resume until the server confirmed that the file is still the one begun: until
    // then one connection asks.
    bool confirmed_ = true;
    int restarts_ = 0;
    std::unique_ptr<FileCheck> check_;
    int checkFailures_ = 0;  // of this start: a second download that disagrees with the hash fails
    bool retrying_ = false;  // a try failed and the next waits: under way, though nothing arrives
    // The part could not be synced: only the resume record says what is surely in it.
    bool distrustMemory_ = false;
    SpeedMeter::Clock::time_point lastProgressAt_{};
    SpeedMeter::Clock::time_point lastCheckpointAt_{};
    int64_t checkpointedBytes_ = -1;

    int64_t size_ = -1;
    bool rangesOk_ = false;
    bool probeWithoutRange_ = false;
    bool receiving_ = false;
    std::vector<Segment> segments_;  // empty until the first answer tells the size
    int64_t doneBytes_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    int probeFailures_ = 0;
    SpeedMeter::Clock::time_point retryAt_{};  // of the probe
    SpeedMeter meter_;
    std::optional<SpeedMeter::Clock::time_point> firstByteAt_;  // of this run
    int64_t bytesAtFirstByte_ = 0;
    std::pair<SpeedMeter::Clock::time_point, int64_t> lastJudged_{};  // when, and the bytes done then
    bool splitJudged_ = false;
    bool oneIsEnough_ = false;
};

}  // namespace xldl
