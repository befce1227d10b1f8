/*
 * Runs downloads as tasks on one engine thread that drives a libcurl multi handle. Callers'
 * threads append orders under the mutex and wake the loop; the loop takes the whole batch, carries
 * it out in queue order, lets libcurl move data, hands ended transfers back to their tasks and
 * copies the tasks' reports into the map that queries read. Start, forced stop and delete wait on
 * a promise for the engine thread, so they must not be called from it, while a plain stop returns
 * once queued. Settings travel separately, through a version counter the loop compares on each
 * turn.
 */
#include "engine.h"

#include "part_file.h"
#include "xldl/xl_text.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#ifndef XLDL_DEFAULT_CA_FILE
#error "XLDL_DEFAULT_CA_FILE must be defined by the build"
#endif

namespace xldl {

namespace {

using Clock = SpeedMeter::Clock;
// Spacing of the stall checks and speed samples, and also the longest sleep while a task is
// active.
constexpr auto kTick = std::chrono::milliseconds(250);
constexpr auto kPublishEvery = std::chrono::milliseconds(50);
// With nothing running the loop sleeps on the multi handle until a caller's command (or a setting)
// wakes it.
constexpr auto kIdleWait = std::chrono::milliseconds(std::numeric_limits<int>::max());

// Handles never repeat within a process, so a stale one finds nothing instead of another task.
std::atomic<uint64_t> g_nextId{1};

// The same trust as the client: TAVRINEL_CA_FILE, else the built-in default, else the system store.
std::string trustedCaFile() {
    const char* value = std::getenv("TAVRINEL_CA_FILE");
    // A variable set to empty text counts as unset.
    return value != nullptr && *value != '\0' ? value : XLDL_DEFAULT_CA_FILE;
}

}  // namespace

// Each early return leaves `thread_` without a thread, which is what running() reports as failure.
// The destructor tests the thread and the handle separately, so it copes with such a half-built
// engine.
Engine::Engine() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return;
    }
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        return;
    }
    // Written without the mutex: the engine thread does not exist yet, and starting it makes these
    // writes visible to it.
    settings_.caFile = trustedCaFile();
    proxy_.environment = ProxyEnvironment::read();
    // A peer that closes early must not kill the process with SIGPIPE; the thread inherits this mask.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    thread_ = std::thread([this] { run(); });
    // Only the new thread keeps SIGPIPE blocked; the calling thread gets its own mask back.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Shutdown goes through the ordinary queue, so orders queued before it are still answered. The
// owner must keep other calls out meanwhile, as XL_UnInit does with its exclusive lock: an order
// behind Shutdown is not carried out, and its waiter would wait forever.
Engine::~Engine() {
    if (thread_.joinable()) {
        queue(Command::Shutdown, 0, nullptr);
        thread_.join();
    }
    // The engine thread has ended, so no lock is needed. Tasks go before the multi handle their
    // transfers ran on.
    tasks_.clear();
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
}

// Registers the task without starting it. The disk work comes before the lock, so that queries and
// the engine thread do not wait for it. Ids start at 1, which keeps 0 free for the null handle
// that means failure in the C interface.
uint64_t Engine::createTask(TaskSetup setup) {
    const uint64_t id = g_nextId++;
    // What an earlier task left for the same file shows before this one is started.
    std::optional<SavedProgress> saved;
    if (setup.saveDir && setup.fileName) {
        // A task of the same file stopped a moment ago may still have its record on the way.
        if (const UniqueFd folder(::open(setup.saveDir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            folder) {
            writer_.settle(folder.get(), *setup.fileName);
        }
        saved = savedProgress(*setup.saveDir, *setup.fileName, setup.url.value_or(""));
    }
    std::lock_guard lock(mutex_);
    Entry& entry = tasks_[id];
    entry.task = std::make_unique<Task>(std::move(setup));
    if (saved) {
        entry.report.size = saved->size;
        entry.report.done = saved->done;
    }
    return id;
}

// Changes the visible status and appends the order under one lock, so a query right afterwards
// already shows starting or stopping. On false nothing was queued and `done` will not be set, so
// the caller must not wait on it.
bool Engine::queue(Command command, uint64_t id, std::promise<bool>* done) {
    {
        std::lock_guard lock(mutex_);
        // Shutdown concerns no task; its id is a mere filler and is not looked up.
        if (command != Command::Shutdown) {
            const auto found = tasks_.find(id);
            if (found == tasks_.end()) {
                return false;
            }
            TaskReport& report = found->second.report;
            if (command == Command::Start) {
                if (report.status == kXlFinished) {
                    return false;
                }
                report.status = kXlStarting;
                report.failureCode = 0;
            } else if (command == Command::Stop &&
                       (report.status == kXlDownloading || report.status == kXlStarting ||
                        report.status == kXlVerifying)) {
                report.status = kXlStopping;
            }
            // Counts the orders not yet taken up. Start then stop gives 2; when the start is
            // carried out the count is 1, so its report cannot turn the visible stopping back into
            // downloading. The stop brings it to 0 and the real status shows.
            ++found->second.pendingOrders;
        }
        orders_.push_back({command, id, done});
        ordersQueued_ = true;
    }
    wakeLoop();
    return true;
}

// The order holds a bare pointer to a promise on this stack frame, so this may not return before
// the engine thread has answered. When queue refuses, nobody holds the pointer.
bool Engine::queueAndWait(Command command, uint64_t id) {
    std::promise<bool> done;
    auto result = done.get_future();
    if (!queue(command, id, &done)) {
        return false;
    }
    return result.get();
}

bool Engine::startTask(uint64_t id) {
    return queueAndWait(Command::Start, id);
}

// True means the order was queued, not that the task has ended.
bool Engine::stopTask(uint64_t id) {
    return queue(Command::Stop, id, nullptr);
}

bool Engine::forceStopTask(uint64_t id) {
    std::optional<std::string> saveDir;
    std::optional<std::string> fileName;
    {
        // Copied before the order is queued: once the lock is released another caller may delete
        // the task.
        std::lock_guard lock(mutex_);
        if (const auto found = tasks_.find(id); found != tasks_.end()) {
            saveDir = found->second.task->setup().saveDir;
            fileName = found->second.task->setup().fileName;
        }
    }
    if (!queueAndWait(Command::ForceStop, id)) {
        return false;
    }
    // The caller may end the process next (quitting keeps unfinished downloads): the record of what is
    // written is on disk before this returns. Waited for here, not on the engine thread.
    if (saveDir && fileName) {
        settleState(*saveDir, *fileName);
    }
    return true;
}

bool Engine::deleteTask(uint64_t id) {
    return queueAndWait(Command::Delete, id);
}

// Answers from the last published report, so it waits for the mutex only and not for a turn of the
// loop.
bool Engine::queryTask(uint64_t id, EngineTaskInfo& info) {
    std::lock_guard lock(mutex_);
    const auto found = tasks_.find(id);
    if (found == tasks_.end()) {
        return false;
    }
    const TaskReport& report = found->second.report;
    info.status = report.status;
    info.failureCode = report.status == kXlFailed ? report.failureCode : 0;
    utf8ToField(found->second.task->setup().fileName.value_or(""), info.fileName, kXlInfoNameChars);
    // A negative size means unknown. With size -1 and 500 bytes done, the caller sees a size of
    // 500, and progress stays 0 while the download runs.
    info.fileSize = report.size >= 0 ? report.size : report.done;
    if (report.status == kXlFinished) {
        info.progress = 1.0f;
    } else if (report.status == kXlVerifying) {
        // Verifying counts from zero again: 250 of 1000 bytes checked shows 0.25, although
        // doneBytes still tells what was downloaded.
        info.progress =
            report.size > 0
                ? static_cast<float>(static_cast<double>(report.checked) / static_cast<double>(report.size))
                : 0.0f;
    } else if (report.size > 0) {
        info.progress =
            static_cast<float>(static_cast<double>(report.done) / static_cast<double>(report.size));
    } else {
        info.progress = 0.0f;
    }
    info.pauseReason = report.status == kXlPaused ? report.pauseReason : kXlPausedByCaller;
    info.systemError = report.systemError;
    info.doneBytes = report.done;
    // The field has 32 bits: a higher speed is shown as 2147483647 instead of wrapping.
    info.speed = static_cast<int32_t>(std::min<int64_t>(report.speed, std::numeric_limits<int32_t>::max()));
    return true;
}

void Engine::discardState(const std::string& saveDir, const std::string& fileName) {
    const UniqueFd folder(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) {
        writer_.discard(folder.get(), fileName);
    }
}

void Engine::settleState(const std::string& saveDir, const std::string& fileName) {
    const UniqueFd folder(::open(saveDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) {
        writer_.settle(folder.get(), fileName);
    }
}

void Engine::setSpeedLimit(int64_t bytesPerSecond) {
    {
        std::lock_guard lock(mutex_);
        // Negative values are stored as 0, which means no limit, so later code only has to test
        // for more than 0.
        speedLimit_ = std::max<int64_t>(bytesPerSecond, 0);
        ++settingsVersion_;
    }
    wakeLoop();
}

void Engine::setUserAgent(std::string userAgent) {
    {
        std::lock_guard lock(mutex_);
        userAgent_ = std::move(userAgent);
        ++settingsVersion_;
    }
    wakeLoop();
}

void Engine::setProxy(ProxySetting proxy) {
    {
        std::lock_guard lock(mutex_);
        proxy_ = std::move(proxy);
        ++settingsVersion_;
    }
    wakeLoop();
}

// A wakeup sent while the loop is not yet polling makes its next poll return at once, so an order
// queued just before the sleep is not left lying.
void Engine::wakeLoop() {
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
}

// Copies the callers' settings for the engine thread when their version moved or the number of
// active tasks changed, as each task's share of the limit depends on that number. Other turns take
// no lock.
void Engine::refreshSettings(TaskContext& ctx) {
    if (settingsVersion_.load() == seenSettings_ && sharedBy_ == active_.size()) {
        return;
    }
    bool proxyChanged = false;
    {
        std::lock_guard lock(mutex_);
        // Read again under the lock, so the remembered version matches the values copied here.
        seenSettings_ = settingsVersion_.load();
        settings_.userAgent = userAgent_;
        proxyChanged = !(settings_.proxy == proxy_);
        settings_.proxy = proxy_;
        if (settings_.maxBytesPerSecond != speedLimit_) {
            limiter_.setLimit(speedLimit_, ctx.now);
        }
        settings_.maxBytesPerSecond = speedLimit_;
    }
    sharedBy_ = active_.size();
    ctx.settings = settings_;
    // New transfers size their buffers by their share of the limit.
    if (settings_.maxBytesPerSecond > 0) {
        // A limit of 1048576 with 4 tasks gives each 262144. A limit of 3 with 5 tasks would
        // divide to 0, which means no limit, hence the floor of 1. `settings_` keeps the full
        // limit for the comparison above.
        const auto tasks = static_cast<int64_t>(std::max<size_t>(active_.size(), 1));
        ctx.settings.maxBytesPerSecond = std::max<int64_t>(settings_.maxBytesPerSecond / tasks, 1);
    }
    // A connection keeps the way it was opened on: the transfers under way start again on the new one.
    if (proxyChanged) {
        for (Task* task : active_) {
            task->reconnect(ctx);
        }
    }
}

void Engine::run() {
    TaskContext ctx;
    ctx.multi = multi_;
    ctx.writer = &writer_;
    ctx.limiter = &limiter_;
    auto nextTick = Clock::now();
    auto nextPublish = nextTick;
    for (;;) {
        ctx.now = Clock::now();
        refreshSettings(ctx);
        // The flag is cleared before the batch is taken. An order arriving in between either is in
        // this batch or sets the flag again; the other way round it could be overlooked.
        if (ordersQueued_.exchange(false)) {
            std::vector<Order> orders;
            {
                std::lock_guard lock(mutex_);
                orders.swap(orders_);
            }
            for (const Order& order : orders) {
                if (!carryOut(order, ctx)) {
                    return;
                }
            }
        }

        // Also after the limit was lifted: transfers it paused go on.
        limiter_.refill(ctx.now);
        while (auto* waiter = limiter_.nextTurn()) {
            // The cast is unchecked: nothing but a Worker may be queued with this limiter.
            auto& worker = *static_cast<Worker*>(waiter);
            worker.task().resumeLimited(ctx, worker);
        }
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        ctx.now = Clock::now();
        // Endings come before scheduling, so the tasks plan new transfers knowing which ones are
        // over.
        collectFinished(ctx);
        for (Task* task : active_) {
            task->schedule(ctx);
        }
        if (ctx.now >= nextTick) {
            // Counted from now, not from the missed tick, so a long idle sleep is not followed by
            // a burst of ticks.
            nextTick = ctx.now + kTick;
            for (Task* task : active_) {
                task->dropStalled(ctx);
                task->sample(ctx.now);
            }
        }
        // The loop turns for every few kilobytes; the callers see progress at a calmer pace, and an
        // ended task at once.
        const bool publishAll = ctx.now >= nextPublish;
        if (publishAll) {
            nextPublish = ctx.now + kPublishEvery;
        }
        for (Task* task : active_) {
            if (publishAll || !task->running()) {
                publish(task);
            }
        }
        // Removed only after publishing, so the final status has reached the report. The task
        // itself stays in `tasks_` until it is deleted.
        std::erase_if(active_, [](Task* task) { return !task->running(); });
        // Sockets, libcurl's own timers and a command wake the loop; it sets no earlier alarm than what
        // the tasks wait for.
        const auto wait = waitFor(ctx.now, nextTick);
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
}

// Takes the earliest of the next tick, the tasks' own deadlines and the limiter's allowance. A
// deadline 40.2 ms away gives 41: rounding down would wake the loop too early and let it spin on
// waits of 0. A deadline already past gives 0.
std::chrono::milliseconds Engine::waitFor(Clock::time_point now, Clock::time_point nextTick) const {
    if (active_.empty()) {
        return kIdleWait;
    }
    Clock::time_point until = nextTick;
    for (const Task* task : active_) {
        if (const auto when = task->wakeAfter(now)) {
            until = std::min(until, *when);
        }
        if (task->waitsForAllowance()) {
            until = std::min(until, now + limiter_.untilAllowance(now));
        }
    }
    return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(until - now), std::chrono::milliseconds(0),
                      kTick);
}

// Returns false for Shutdown alone, which ends the loop. Promises are fulfilled after the publish,
// so a released caller already finds the new report.
bool Engine::carryOut(const Order& order, TaskContext& ctx) {
    if (order.command == Command::Shutdown) {
        for (Task* task : active_) {
            task->stop();
        }
        active_.clear();
        return false;
    }
    Task* task = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto found = tasks_.find(order.id);
        if (found != tasks_.end()) {
            task = found->second.task.get();
            --found->second.pendingOrders;
        }
    }
    // Two deletes of one id can both pass queue; the second finds no task here and must still be
    // answered.
    if (task == nullptr) {
        if (order.done != nullptr) {
            order.done->set_value(false);
        }
        return true;
    }
    ids_[task] = order.id;
    bool result = true;
    switch (order.command) {
        case Command::Start:
            task->start(ctx);
            // Only a file in use makes the start answer false; other failures show in the report.
            result = !task->failedWith(kXlFileInUse);
            // Starting a running task again must not list it twice, or each turn would schedule it
            // twice.
            if (task->running() && std::find(active_.begin(), active_.end(), task) == active_.end()) {
                active_.push_back(task);
            }
            break;
        case Command::Stop:
        case Command::ForceStop:
            task->stop();
            break;
        case Command::Delete:
            task->stop();
            // Both containers hold the bare pointer, so they let go of it before the map destroys
            // the task.
            std::erase(active_, task);
            ids_.erase(task);
            {
                std::lock_guard lock(mutex_);
                tasks_.erase(order.id);
            }
            // Only deleteTask queues this command, and it waits, so the promise is there. Nothing
            // is left to publish.
            order.done->set_value(true);
            return true;
        case Command::Shutdown:
            break;
    }
    publish(task);
    if (order.done != nullptr) {
        order.done->set_value(result);
    }
    return true;
}

void Engine::collectFinished(TaskContext& ctx) {
    // Gather first: handling one ending may end other transfers of the same task.
    struct Ending {
        Task* task;
        Worker* worker;
        CURLcode result;
    };
    std::vector<Ending> endings;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        void* worker = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &worker);
        auto* w = static_cast<Worker*>(worker);
        endings.push_back({&w->task(), w, message->data.result});
    }
    for (const Ending& ending : endings) {
        // An ending handled earlier in this batch may have removed the worker. The task was noted
        // during gathering, so the test need not ask the worker for it.
        if (ending.task->hasWorker(ending.worker)) {
            ending.task->onDone(ctx, *ending.worker, ending.result);
        }
    }
}

void Engine::publish(Task* task) {
    const TaskReport report = task->report();
    std::lock_guard lock(mutex_);
    const auto found = tasks_.find(ids_[task]);
    if (found == tasks_.end()) {
        return;
    }
    Entry& entry = found->second;
    // Only the status is held back for pending orders; sizes, speed and failure code go through.
    const int callerStatus = entry.report.status;
    entry.report = report;
    if (entry.pendingOrders > 0) {
        entry.report.status = callerStatus;
    }
}

}  // namespace xldl
