#pragma once

#include "part_file.h"
#include "speed_meter.h"
#include "worker.h"
#include "xldl/xldl.h"

#include <curl/curl.h>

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
    std::optional<std::string> fileName;
    std::optional<std::string> saveDir;
    int maxSegments = 4;
    long stallSeconds = 30;
};

// What the engine thread tells the callers about a task.
struct TaskReport {
    int status = kXlPaused;
    int failureCode = 0;
    int64_t size = -1;  // -1 while unknown
    int64_t done = 0;
    int64_t speed = 0;
};

// What a task needs from the engine while it runs.
struct TaskContext {
    CURLM* multi = nullptr;
    TransferSettings settings;
    SpeedMeter::Clock::time_point now;
};

// A contiguous piece of the file, downloaded by at most one worker at a time.
struct Segment {
    int64_t begin = 0;
    int64_t end = 0;  // exclusive
    int64_t done = 0;
    Worker* owner = nullptr;

    int64_t next() const { return begin + done; }
    bool complete() const { return next() >= end; }
};

// The splitting of a file of `size` bytes into at most `maxSegments` segments.
std::vector<Segment> planSegments(int64_t size, int maxSegments);

// One download. Lives on the engine thread: every method runs there, the workers' callbacks included.
class Task {
public:
    explicit Task(TaskSetup setup);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    const TaskSetup& setup() const { return setup_; }
    bool running() const { return phase_ == Phase::Running; }

    // Begins, or resumes with what was already written.
    void start(TaskContext& ctx);
    // Ends every transfer; the part file and the finished ranges stay for a later start.
    void stop();
    // Starts the transfers the task needs now.
    void schedule(TaskContext& ctx);
    // A transfer of this task has ended with `result`.
    void onDone(TaskContext& ctx, Worker& worker, CURLcode result);
    void sample(SpeedMeter::Clock::time_point now);
    TaskReport report() const;
    bool hasWorker(const Worker* worker) const;

    // From a worker's body callback: takes `size` bytes and returns how many it took.
    size_t consume(Worker& worker, const char* data, size_t size);

private:
    enum class Phase { Idle, Running, Finished, Failed };

    bool accept(Worker& worker);
    bool reject(Worker& worker, int code);
    bool adoptNext(Worker& worker);
    void launch(TaskContext& ctx, int segment);
    bool splitLargest(TaskContext& ctx);
    void addWorker(TaskContext& ctx, std::unique_ptr<Worker> worker);
    void retryLater(TaskContext& ctx);
    void resetProgress();
    bool allComplete() const;
    void finish();
    void fail(int code);
    int stage(Worker& worker, const char* data, size_t size, int64_t position);
    int flush(Worker& worker);
    int flushAll();
    void dropWorker(Worker& worker);
    void dropAllWorkers();
    int segmentLimit() const;
    int workerLimit() const;
    void judgeSplitting(SpeedMeter::Clock::time_point now);

    TaskSetup setup_;
    CURLM* multi_ = nullptr;
    Phase phase_ = Phase::Idle;
    int failure_ = 0;
    PartFile part_;

    int64_t size_ = -1;
    bool rangesOk_ = false;
    bool probeWithoutRange_ = false;
    bool receiving_ = false;
    std::vector<Segment> segments_;  // empty until the first answer tells the size
    int64_t doneBytes_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    int transientFailures_ = 0;
    SpeedMeter::Clock::time_point retryAt_{};
    SpeedMeter meter_;
    std::optional<SpeedMeter::Clock::time_point> firstByteAt_;  // of this run
    int64_t bytesAtFirstByte_ = 0;
    std::pair<SpeedMeter::Clock::time_point, int64_t> lastJudged_{};  // when, and the bytes done then
    bool splitJudged_ = false;
    bool oneIsEnough_ = false;
};

}  // namespace xldl
