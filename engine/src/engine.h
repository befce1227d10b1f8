#pragma once

#include "task.h"
#include "xldl/xldl.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace xldl {

// The engine: one thread running every transfer on a libcurl multi handle. The callers' threads only
// queue commands and read the reports that the engine thread publishes under `mutex_`.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // False when libcurl or the thread could not be set up.
    bool running() const { return thread_.joinable(); }

    uint64_t createTask(TaskSetup setup);
    // Returns once the task has its file: false when another task is writing it.
    bool startTask(uint64_t id);
    bool stopTask(uint64_t id);
    // Returns once the engine thread has stopped the task (no byte of it is written afterwards) and its
    // resume record is on disk.
    bool forceStopTask(uint64_t id);
    bool deleteTask(uint64_t id);
    bool queryTask(uint64_t id, EngineTaskInfo& info);

    // The temporary files of that file were deleted: no record of it may be written again.
    void discardState(const std::string& saveDir, const std::string& fileName);
    // Returns once the record of that file being written now, if any, is done (and removed again when
    // discarded).
    void settleState(const std::string& saveDir, const std::string& fileName);

    void setSpeedLimit(int64_t bytesPerSecond);
    void setUserAgent(std::string userAgent);
    // Connections from now on go this way; the transfers under way start again on it.
    void setProxy(ProxySetting proxy);

private:
    enum class Command { Start, Stop, ForceStop, Delete, Shutdown };
    struct Order {
        Command command;
        uint64_t id;
        std::promise<bool>* done;
    };
    struct Entry {
        std::unique_ptr<Task> task;  // used by the engine thread only
        TaskReport report;
        int pendingOrders = 0;  // while > 0, the status set by the caller stands
    };

    bool queue(Command command, uint64_t id, std::promise<bool>* done);
    bool queueAndWait(Command command, uint64_t id);
    void run();
    bool carryOut(const Order& order, TaskContext& ctx);
    void collectFinished(TaskContext& ctx);
    void publish(Task* task);
    void refreshSettings(TaskContext& ctx);
    // How long the loop may sleep on its sockets before it has something of its own to do.
    std::chrono::milliseconds waitFor(SpeedMeter::Clock::time_point now,
                                      SpeedMeter::Clock::time_point nextTick) const;
    void wakeLoop();

    CURLM* multi_ = nullptr;
    StateWriter writer_;
    std::thread thread_;

    std::mutex mutex_;
    std::unordered_map<uint64_t, Entry> tasks_;
    std::vector<Order> orders_;
    std::atomic<bool> ordersQueued_{false};
    std::string userAgent_ = "libxldl/2.0";
    int64_t speedLimit_ = 0;
    ProxySetting proxy_;
    std::atomic<unsigned> settingsVersion_{1};

    // Engine thread only.
    std::vector<Task*> active_;
    std::unordered_map<Task*, uint64_t> ids_;
    unsigned seenSettings_ = 0;
    size_t sharedBy_ = 0;
    TransferSettings settings_;
    SpeedLimiter limiter_;
};

}  // namespace xldl
