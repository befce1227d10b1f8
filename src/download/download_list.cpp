#include "download/download_list.h"

#include "download/CDownWrapper.h"
#include "download/chosen_folders.h"
#include "download/row_texts.h"
#include "platform/drives.h"
#include "platform/plain_name.h"
#include "xldl/xl_names.h"
#include "xldl/xl_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const char* kListContext = "DownloadList";

class SystemDownloadClock : public DownloadClock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

std::string pathIn(const std::string& folder, const std::string& fileName) {
    return (fs::path(folder) / fileName).string();
}

bool isRunning(const DownloadTask& task) {
    const int status = task.engineInfo.status;
    return !task.waiting && task.handled == 0 &&
           (status == kXlStarting || status == kXlDownloading || status == kXlVerifying ||
            status == kXlStopping);
}

// What the task still needs from its folder's disk: the bytes not downloaded yet, less what its part
// file already has reserved; 0 while the total is not known.
std::uint64_t bytesStillNeeded(const DownloadTask& task) {
    const EngineTaskInfo& info = task.engineInfo;
    const auto reserved = static_cast<std::int64_t>(std::min<std::uint64_t>(
        allocatedBytes(fs::path(task.saveDir) / xldl::partFileName(task.fileName)), INT64_MAX));
    const std::int64_t held = std::max({info.doneBytes, reserved, std::int64_t{0}});
    return info.fileSize > held ? static_cast<std::uint64_t>(info.fileSize - held) : 0;
}

// The engine's info as a row shows a task that is not running, whatever the engine last said of it.
EngineTaskInfo pausedInfo(const EngineTaskInfo& info, std::optional<int> reason = std::nullopt) {
    EngineTaskInfo paused = info;
    paused.status = kXlPaused;
    if (reason) {
        paused.pauseReason = *reason;
    }
    return paused;
}

}  // namespace

const char* FileNameRefusal(std::string_view fileName) {
    // The name comes from the store and becomes a path: anything but a plain name is refused.
    if (!isPlainFileName(fileName)) {
        return kBadFileNameText;
    }
    // Taken as a file, the temporary file of another download would be replaced under it.
    if (xldl::isTemporaryFileName(fileName)) {
        return kReservedFileNameText;
    }
    return nullptr;
}

const DownloadClock& systemDownloadClock() {
    static const SystemDownloadClock clock;
    return clock;
}

std::vector<TaskCommand> OfferedCommands(const DownloadTask& task) {
    using enum TaskCommand;
    if (task.renewing) {
        return {task.renewalPaused ? Start : Pause, Delete};
    }
    if (task.failed) {
        return {Retry, Delete};
    }
    if (task.waiting) {
        return {Pause, Delete};
    }
    switch (task.engineInfo.status) {
        case kXlStarting:
        case kXlDownloading:
        case kXlVerifying:
            return {Pause, Delete};
        case kXlPaused:
            return {Start, Delete};
        case kXlFinished:
            return {Delete, Reveal};
        default:
            // Stopping, or a failure the next poll handles: neither can be started nor paused yet.
            return {Delete};
    }
}

std::string LocalTimeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

DownloadList::DownloadList(const DownloadEngine& engine, const DownloadClock& clock,
                           DownloadListener& listener)
    : engine_(engine), clock_(clock), listener_(listener) {}

DownloadList::~DownloadList() = default;

const DownloadTask* DownloadList::find(const std::string& key) const {
    const auto found = taskMap.find(key);
    return found != taskMap.end() ? found->second.get() : nullptr;
}

DownloadTask* DownloadList::Find(const std::string& key) {
    return const_cast<DownloadTask*>(std::as_const(*this).find(key));
}

DownloadTask* DownloadList::QueriedTask(const std::string& key) {
    DownloadTask* task = Find(key);
    if (task == nullptr || task->engineHandle == nullptr ||
        !engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo)) {
        return nullptr;
    }
    return task;
}

bool DownloadList::BuildParams(EngineTaskParams& params, const std::string& url, const std::string& fileName,
                               const std::string& saveDir, const std::string& sha256) const {
    if (!DownEngine::buildTaskParams(params, url, fileName, saveDir) ||
        !DownEngine::setReferrer(params, settings_.referrer)) {
        return false;
    }
    // A hash that is no SHA-256 is none: the file then finishes as its length says.
    if (!sha256.empty()) {
        DownEngine::setFileHash(params, sha256);
    }
    return true;
}

std::unique_ptr<DownloadTask> DownloadList::CreateTask(const SavedDownload& what) const {
    // Created and not started: nothing is downloaded until the engine is told to start it.
    auto task = std::make_unique<DownloadTask>();
    task->engineInfo.status = kXlPaused;
    if (BuildParams(task->engineParams, what.downloadUrl, what.fileName, what.saveDir, what.sha256)) {
        task->engineHandle = engine_.createTask(task->engineParams);
    }
    task->gameId = what.gameId;
    task->versionId = what.versionId;
    task->displayName = what.displayName;
    task->fileName = what.fileName;
    task->downloadUrl = what.downloadUrl;
    task->saveDir = what.saveDir;
    task->startedAt = what.startedAt;
    task->orderNo = what.orderNo;
    task->sha256 = what.sha256;
    return task;
}

void DownloadList::Insert(std::unique_ptr<DownloadTask> task) {
    const std::string key = task->fileName;
    order_.push_back(key);
    DownloadTask& listed = *task;
    taskMap[key] = std::move(task);
    listener_.taskAdded(listed);
}

void DownloadList::Erase(std::string key) {
    std::erase(order_, key);
    std::erase(queue_, key);
    taskMap.erase(key);
    listener_.taskRemoved(key);
}

bool DownloadList::add(const AddTaskRequest& request) {
    const RunningWatch watch(*this);
    if (const char* refusal = FileNameRefusal(request.fileName); refusal != nullptr) {
        listener_.tellUser(request.fileName + texts_->say(kListContext, refusal));
        return false;
    }
    if (taskMap.contains(request.fileName)) {
        return false;
    }
    const std::string folder = settings_.saveDir;
    // The engine's record holds the address, the name and the folder in fields of fixed size; a task
    // whose record could not hold them would not be made, and nothing else would say why.
    EngineTaskParams record{};
    if (!DownEngine::buildTaskParams(record, request.downloadUrl, request.fileName, folder)) {
        listener_.tellUser(request.fileName + texts_->say(kListContext, kTaskDoesNotFitText));
        return false;
    }
    const std::string path = pathIn(folder, request.fileName);
    std::error_code error;
    if (fs::exists(path, error)) {
        listener_.offerFile(request.fileName + texts_->say(kListContext, kAlreadyDownloadedText), path);
        return false;
    }
    const std::string startedAt = LocalTimeText(clock_.now());
    std::unique_ptr<DownloadTask> task =
        CreateTask({request.gameId, request.versionId, request.displayName, request.fileName,
                    request.downloadUrl, folder, startedAt, false, request.orderNo, request.sha256});
    task->row = NewRowView(request.displayName, request.fileName, startedAt, *texts_);
    if (task->engineHandle == nullptr) {
        return true;
    }
    // A task that finds what an earlier one left of the file knows what it still needs: when the disk
    // cannot hold that, it is listed paused instead of started.
    const bool known =
        engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo) && task->engineInfo.status == kXlPaused;
    bool waits = false;
    if (known && !HasRoomFor(*task)) {
        ShowTaskState(task->row, task->engineInfo, *texts_);
    } else if (schedulePaused_ || RunningTasks() >= settings_.maxDownloads) {
        waits = true;
    } else if (engine_.startTask(task->engineHandle)) {
        task->engineInfo.status = kXlStarting;
        task->startedOrder = ++starts_;
    } else {
        const bool fileInUse = StartFoundFileInUse(task->engineHandle);
        engine_.deleteTask(task->engineHandle);
        if (fileInUse) {
            listener_.tellUser(request.fileName + texts_->say(kListContext, kFileInUseText));
        }
        return true;
    }
    RememberFolder(folder);
    DownloadTask& added = *task;
    Insert(std::move(task));
    if (waits) {
        PutInQueue(added);
    }
    return true;
}

void DownloadList::retell() {
    for (const std::string& key : order_) {
        if (DownloadTask* task = Find(key)) {
            RetellRow(task->row, *texts_);
            Changed(*task);
        }
    }
}

void DownloadList::poll() {
    const RunningWatch watch(*this);
    bool ended = false;
    // Copied: a failure takes its task out of the list.
    const std::vector<std::string> keys = order_;
    for (const std::string& key : keys) {
        DownloadTask* task = Find(key);
        // A waiting task has not been started: what the engine says of it is not what its row shows.
        if (task == nullptr || task->waiting ||
            !engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo)) {
            continue;
        }
        const EngineTaskInfo& info = task->engineInfo;
        const bool diskFull = info.status == kXlPaused && info.pauseReason == kXlPausedDiskFull;
        if (!diskFull) {
            task->diskFullTold = false;
        }
        switch (info.status) {
            case kXlFailed:
                if (task->handled == 0 && !Renew(*task)) {
                    HandleFailure(*task);
                    ended = true;
                }
                break;
            case kXlFinished:
                if (task->handled != 0) {
                    break;
                }
                task->handled = 1;
                task->finished = true;
                ended = true;
                listener_.fileFinished(*task);
                ShowFinishedRow(task->row, *texts_);
                listener_.noticeDesktop(FinishedNotice(*task, *texts_));
                Changed(*task);
                break;
            default:
                if (info.status == kXlDownloading) {
                    task->renewed = false;  // going with the address it has
                }
                ShowTaskState(task->row, info, *texts_);
                Changed(*task);
                if (diskFull && !task->diskFullTold) {
                    task->diskFullTold = true;
                    std::uint64_t available = 0;
                    freeBytesAvailable(task->saveDir, available);
                    listener_.tellUser(DiskFullText(task->fileName, task->saveDir, bytesStillNeeded(*task),
                                                    available, *texts_));
                }
                break;
        }
    }
    SendBackOverLimit();
    StartWaiting();
    KeepListCurrent();
    if (ended) {
        NoteEnd();
    }
}

bool DownloadList::AnyRunning() const {
    return std::any_of(taskMap.begin(), taskMap.end(), [](const auto& entry) {
        const DownloadTask& task = *entry.second;
        return isRunning(task) || task.waiting || (task.renewing && !task.renewalPaused);
    });
}

void DownloadList::NoteRunning() {
    if (const bool now = AnyRunning(); now != running_) {
        running_ = now;
        listener_.downloadsRunning(now);
    }
}

void DownloadList::NoteEnd() {
    NoteRunning();
    if (!running_) {
        listener_.downloadsEnded();
    }
}

void DownloadList::HandleFailure(DownloadTask& task) {
    // The part stays: what was fetched is not lost to one refusal, and a retry goes on from it.
    task.handled = 1;
    task.failed = true;
    const EngineTaskInfo& info = task.engineInfo;
    // The engine's name of the file, read as the engine writes it; one that cannot be read (a damaged
    // record) or that leaves the folder is taken to be the task's own.
    std::string name = xldl::fieldToUtf8(info.fileName, kXlInfoNameChars).value_or("");
    task.failedFileName = isPlainFileName(name) ? name : task.fileName;
    const std::string reason = DownEngine::failureText(info.failureCode, *texts_);
    ShowFailedRow(task.row, info.failureCode, *texts_);
    Changed(task);
    listener_.noticeDesktop(FailedNotice(task, reason, *texts_));
    listener_.tellUser(task.fileName + texts_->say(kListContext, kDownloadFailedText) + reason);
}

bool DownloadList::Renew(DownloadTask& task) {
    if (addresses_ == nullptr || task.engineInfo.failureCode != kXlAddressRefused || task.renewed) {
        return false;
    }
    task.handled = 1;
    task.renewing = true;
    task.renewed = true;
    ShowRenewingRow(task.row, *texts_);
    Changed(task);
    addresses_->renew(task);
    return true;
}

void DownloadList::addressRenewed(const std::string& key, const std::string& url) {
    const RunningWatch watch(*this);
    DownloadTask* task = Find(key);
    if (task == nullptr || !task->renewing) {
        return;  // deleted meanwhile, or an answer for an earlier refusal
    }
    task->renewing = false;
    const bool paused = std::exchange(task->renewalPaused, false);
    EngineTaskParams params{};
    XlTaskHandle handle = nullptr;
    if (!url.empty() && BuildParams(params, url, task->fileName, task->saveDir, task->sha256)) {
        handle = engine_.createTask(params);
    }
    if (handle == nullptr) {
        HandleFailure(*task);
        KeepListCurrent();
        NoteEnd();
        return;
    }
    // A new task at the new address finds the part and its state, and goes on from there.
    engine_.deleteTask(task->engineHandle);
    task->engineHandle = handle;
    task->engineParams = params;
    task->downloadUrl = url;
    task->handled = 0;
    task->engineInfo = {};
    engine_.queryTaskInfoEx(handle, task->engineInfo);
    task->engineInfo.status = kXlPaused;
    if (paused) {
        ShowTaskState(task->row, pausedInfo(task->engineInfo, kXlPausedByCaller), *texts_);
        Changed(*task);
    } else {
        StartOrQueue(*task);
    }
    KeepListCurrent();
}

void DownloadList::StartOrQueue(DownloadTask& task) {
    if (schedulePaused_ || RunningTasks() >= settings_.maxDownloads) {
        PutInQueue(task);
    } else {
        Launch(task);
    }
}

void DownloadList::DeleteTemporaryFiles(const DownloadTask& task) const {
    // Another download's file is not this task's to delete.
    if (task.failed && task.engineInfo.failureCode == kXlFileInUse) {
        return;
    }
    engine_.delTempFile(task.engineParams);
    EngineTaskParams other{};
    if (task.failed && task.failedFileName != task.fileName &&
        DownEngine::buildTaskParams(other, task.downloadUrl, task.failedFileName, task.saveDir)) {
        engine_.delTempFile(other);
    }
}

void DownloadList::SendBackOverLimit() {
    while (RunningTasks() > settings_.maxDownloads) {
        DownloadTask* latest = nullptr;
        for (const auto& [key, task] : taskMap) {
            if (isRunning(*task) && (latest == nullptr || task->startedOrder > latest->startedOrder)) {
                latest = task.get();
            }
        }
        engine_.stopTask(latest->engineHandle);
        latest->engineInfo.status = kXlPaused;
        latest->waiting = true;
        queue_.push_front(latest->fileName);
        ShowWaiting(*latest);
    }
}

std::uint32_t DownloadList::RunningTasks() const {
    return static_cast<std::uint32_t>(std::count_if(
        taskMap.begin(), taskMap.end(), [](const auto& entry) { return isRunning(*entry.second); }));
}

void DownloadList::StartWaiting() {
    // The setting is read each time: a change applies to the next task that starts, and running tasks
    // above a lowered number go on to their end.
    while (!schedulePaused_ && !queue_.empty() && RunningTasks() < settings_.maxDownloads) {
        const std::string key = queue_.front();
        queue_.pop_front();
        DownloadTask* task = Find(key);
        if (task == nullptr) {
            continue;
        }
        task->waiting = false;
        Launch(*task);
    }
}

bool DownloadList::startWaiting() {
    const RunningWatch watch(*this);
    if (schedulePaused_ || queue_.empty()) {
        return false;
    }
    for (const auto& [key, task] : taskMap) {
        if (isRunning(*task)) {
            engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo);
        }
    }
    // The rows of the tasks that ended, and the kept list, follow at the next poll.
    StartWaiting();
    return !queue_.empty();
}

void DownloadList::PutInQueue(DownloadTask& task) {
    if (!task.waiting) {
        task.waiting = true;
        queue_.push_back(task.fileName);
    }
    ShowWaiting(task);
}

void DownloadList::ShowWaiting(DownloadTask& task) {
    if (schedulePaused_) {
        ShowSchedulePausedRow(task.row, task.engineInfo, *texts_);
    } else {
        ShowWaitingRow(task.row, task.engineInfo, *texts_);
    }
    Changed(task);
}

void DownloadList::setSchedulePause(bool paused) {
    if (paused == schedulePaused_) {
        return;
    }
    schedulePaused_ = paused;
    if (paused) {
        HoldForSchedule();
    }
    for (const std::string& key : queue_) {
        if (DownloadTask* task = Find(key)) {
            ShowWaiting(*task);
        }
    }
    StartWaiting();
    KeepListCurrent();
}

void DownloadList::HoldForSchedule() {
    // As the engine has them now: one that ended since the last poll is the poll's to handle.
    std::vector<DownloadTask*> stopping;
    for (const auto& [key, task] : taskMap) {
        if (isRunning(*task)) {
            engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo);
            const int status = task->engineInfo.status;
            if (isRunning(*task) && (status == kXlStarting || status == kXlDownloading)) {
                stopping.push_back(task.get());
            }
        }
    }
    // The latest started goes to the front first, so that they go on in the order they started.
    std::sort(stopping.begin(), stopping.end(),
              [](const DownloadTask* a, const DownloadTask* b) { return a->startedOrder > b->startedOrder; });
    for (DownloadTask* task : stopping) {
        engine_.stopTask(task->engineHandle);
        task->engineInfo.status = kXlPaused;
        task->waiting = true;
        queue_.push_front(task->fileName);
    }
}

void DownloadList::TakeFromQueue(DownloadTask& task) {
    if (task.waiting) {
        task.waiting = false;
        std::erase(queue_, task.fileName);
    }
}

void DownloadList::HoldWaiting(DownloadTask& task) {
    TakeFromQueue(task);
    ShowTaskState(task.row, pausedInfo(task.engineInfo, kXlPausedByCaller), *texts_);
    Changed(task);
}

void DownloadList::HoldRenewal(DownloadTask& task) {
    task.renewalPaused = true;
    ShowTaskState(task.row, pausedInfo(task.engineInfo, kXlPausedByCaller), *texts_);
    Changed(task);
}

void DownloadList::Launch(DownloadTask& task) {
    // What did not start shows paused, for the user to start again.
    if (!HasRoomFor(task)) {
        ShowTaskState(task.row, pausedInfo(task.engineInfo), *texts_);
        Changed(task);
        return;
    }
    if (engine_.startTask(task.engineHandle)) {
        // Counted as running from now on; the next poll shows what it does.
        task.engineInfo.status = kXlStarting;
        task.startedOrder = ++starts_;
        ShowTaskState(task.row, task.engineInfo, *texts_);
        task.row.pauseLook = true;
        Changed(task);
        return;
    }
    if (!StartFoundFileInUse(task.engineHandle)) {
        ShowTaskState(task.row, pausedInfo(task.engineInfo), *texts_);
        Changed(task);
        return;
    }
    // Another download took the file while this one was not running: it goes on there, and this task goes.
    const std::string fileName = task.fileName;
    engine_.deleteTask(task.engineHandle);
    Erase(fileName);
    KeepListCurrent();
    listener_.tellUser(fileName + texts_->say(kListContext, kFileInUseText));
}

bool DownloadList::HasRoomFor(const DownloadTask& task) {
    const std::uint64_t needed = bytesStillNeeded(task);
    std::uint64_t available = 0;
    if (needed == 0 || !freeBytesAvailable(task.saveDir, available) || available >= needed) {
        return true;
    }
    listener_.tellUser(DiskFullText(task.fileName, task.saveDir, needed, available, *texts_));
    return false;
}

bool DownloadList::StartFoundFileInUse(XlTaskHandle handle) const {
    EngineTaskInfo info{};
    return engine_.queryTaskInfoEx(handle, info) && info.status == kXlFailed &&
           info.failureCode == kXlFileInUse;
}

void DownloadList::pause(const std::string& key) {
    const RunningWatch watch(*this);
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr) {
        return;
    }
    if (task->waiting) {
        HoldWaiting(*task);
        KeepListCurrent();
        return;
    }
    if (task->renewing) {
        if (!task->renewalPaused) {
            HoldRenewal(*task);
            KeepListCurrent();
        }
        return;
    }
    // Before its first byte, and while its bytes are checked, a task stops as one that downloads does.
    const int status = task->engineInfo.status;
    if (status != kXlDownloading && status != kXlStarting && status != kXlVerifying) {
        return;
    }
    engine_.stopTask(task->engineHandle);
    // Stopping until the engine says it stopped: its place is still taken, and the kept list has it paused.
    task->engineInfo.status = kXlStopping;
    // The button at once; the rest of the row when the engine has stopped it.
    task->row.pauseLook = false;
    Changed(*task);
    KeepListCurrent();
}

void DownloadList::start(const std::string& key) {
    const RunningWatch watch(*this);
    DownloadTask* task = QueriedTask(key);
    if (task != nullptr && task->renewalPaused) {
        task->renewalPaused = false;
        ShowRenewingRow(task->row, *texts_);
        Changed(*task);
        KeepListCurrent();
        return;
    }
    if (task == nullptr || task->waiting || task->renewing || task->engineInfo.status != kXlPaused) {
        return;
    }
    // Started by the user, the task makes a fresh attempt: an address that ran out while it was paused
    // (one renewed while it was, say) may be renewed again.
    task->renewed = false;
    StartOrQueue(*task);
    KeepListCurrent();
}

void DownloadList::retry(const std::string& key) {
    const RunningWatch watch(*this);
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr || !task->failed) {
        return;
    }
    // The engine starts a failed task again from its part, as it does a paused one; an address refused
    // again may be renewed again.
    task->failed = false;
    task->handled = 0;
    task->renewed = false;
    task->diskFullTold = false;
    task->engineInfo.status = kXlPaused;
    StartOrQueue(*task);
    KeepListCurrent();
}

void DownloadList::remove(const std::string& key) {
    const RunningWatch watch(*this);
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr) {
        return;
    }
    // A task still starting, or waiting to try its server again, holds its file as much as one that
    // downloads: stopped first, its files can go.
    const int status = task->engineInfo.status;
    if (!task->waiting && (status == kXlDownloading || status == kXlStarting || status == kXlVerifying ||
                           status == kXlStopping)) {
        engine_.forceStopTask(task->engineHandle);
    }
    TakeFromQueue(*task);
    DeleteTemporaryFiles(*task);
    engine_.deleteTask(task->engineHandle);
    Erase(key);
    KeepListCurrent();
}

std::string DownloadList::finishedFile(const std::string& key) {
    const DownloadTask* task = QueriedTask(key);
    return task != nullptr && task->engineInfo.status == kXlFinished ? pathIn(task->saveDir, task->fileName)
                                                                     : std::string();
}

std::vector<TaskCommand> DownloadList::commands(const std::string& key) {
    const DownloadTask* task = QueriedTask(key);
    return task != nullptr ? OfferedCommands(*task) : std::vector<TaskCommand>{};
}

void DownloadList::pauseAll() {
    const RunningWatch watch(*this);
    for (const auto& [key, task] : taskMap) {
        if (task->engineHandle != nullptr && engine_.forceStopTask(task->engineHandle) && isRunning(*task)) {
            task->engineInfo.status = kXlStopping;
        }
        // Otherwise it would start by itself once its address comes.
        if (task->renewing && !task->renewalPaused) {
            HoldRenewal(*task);
        }
    }
    // Waiting ones too: otherwise they would take the places the paused ones leave.
    const std::deque<std::string> waiting = queue_;
    for (const std::string& key : waiting) {
        if (DownloadTask* task = Find(key)) {
            HoldWaiting(*task);
        }
    }
    queue_.clear();
    KeepListCurrent();
}

void DownloadList::startAll() {
    const RunningWatch watch(*this);
    // Copied: a start that finds the file taken takes the task out of the list.
    const std::vector<std::string> keys = order_;
    for (const std::string& key : keys) {
        start(key);
    }
}

void DownloadList::DeleteEveryTask() {
    for (const auto& [key, task] : taskMap) {
        if (task->engineHandle != nullptr && engine_.forceStopTask(task->engineHandle)) {
            DeleteTemporaryFiles(*task);
            engine_.deleteTask(task->engineHandle);
        }
    }
    taskMap.clear();
    order_.clear();
    queue_.clear();
}

void DownloadList::removeAll() {
    const RunningWatch watch(*this);
    DeleteEveryTask();
    listener_.listCleared();
    KeepListCurrent();
}

SavedDownload DownloadList::Saved(const DownloadTask& task) {
    const int status = task.engineInfo.status;
    // One whose address is being renewed was going on: the next start has the address refused again and
    // renews it then.
    const bool goesOn =
        task.waiting || (task.renewing && !task.renewalPaused) ||
        (!task.failed && (status == kXlStarting || status == kXlDownloading || status == kXlVerifying));
    return {task.gameId,  task.versionId, task.displayName, task.fileName, task.downloadUrl,
            task.saveDir, task.startedAt, goesOn,           task.orderNo,  task.sha256};
}

void DownloadList::saveOrRemoveAll() {
    const RunningWatch watch(*this);
    if (!settings_.keepDownloads) {
        DeleteEveryTask();
        SaveDownloads(settings_.listFile, {});
        return;
    }
    if (!restored_) {
        return;  // nothing was brought back, so nothing can have changed: the list stays as it is
    }
    // In the order of the list, which the next start shows again.
    std::vector<SavedDownload> kept = notRestored_;
    for (const std::string& key : order_) {
        DownloadTask* task = Find(key);
        if (task == nullptr || task->engineHandle == nullptr) {
            continue;
        }
        engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo);
        if (task->engineInfo.status == kXlFailed) {
            task->failed = true;  // a failure since the last poll comes back as a failed task would
        }
        if (task->engineInfo.status != kXlFinished) {
            // Once stopped, the engine has the part file and its state on disk for the next start.
            engine_.forceStopTask(task->engineHandle);
            engine_.deleteTask(task->engineHandle);
            kept.push_back(Saved(*task));
        } else if (engine_.forceStopTask(task->engineHandle)) {
            engine_.delTempFile(task->engineParams);
            engine_.deleteTask(task->engineHandle);
        }
    }
    taskMap.clear();
    order_.clear();
    queue_.clear();
    if (!SaveDownloads(settings_.listFile, kept)) {
        std::fprintf(stderr, "downloads: the list could not be saved to %s\n", settings_.listFile.c_str());
    }
}

std::vector<SavedDownload> DownloadList::Unfinished() const {
    std::vector<SavedDownload> unfinished = notRestored_;
    for (const std::string& key : order_) {
        const DownloadTask* task = find(key);
        if (task != nullptr && !task->finished) {
            unfinished.push_back(Saved(*task));
        }
    }
    return unfinished;
}

void DownloadList::KeepListCurrent() {
    if (!restored_ || !settings_.keepDownloads) {
        return;
    }
    std::vector<SavedDownload> unfinished = Unfinished();
    if (unfinished != kept_ && SaveDownloads(settings_.listFile, unfinished)) {
        kept_ = std::move(unfinished);
    }
}

const std::vector<std::string>& DownloadList::ChosenFolders() {
    if (!chosenFolders_) {
        chosenFolders_ = ReadChosenFolders(ChosenFoldersFile(settings_.listFile));
    }
    return *chosenFolders_;
}

void DownloadList::RememberFolder(const std::string& folder) {
    if (ChosenFolderOf(folder, ChosenFolders())) {
        return;
    }
    chosenFolders_->push_back(folder);
    if (!SaveChosenFolders(ChosenFoldersFile(settings_.listFile), *chosenFolders_)) {
        std::fprintf(stderr, "downloads: the folders of the downloads could not be saved beside %s\n",
                     settings_.listFile.c_str());
    }
}

void DownloadList::ForgetUnusedFolders() {
    std::vector<std::string> used;
    const auto use = [&](const std::string& folder) {
        if (!ChosenFolderOf(folder, used)) {
            used.push_back(folder);
        }
    };
    for (const SavedDownload& saved : notRestored_) {
        use(saved.saveDir);
    }
    for (const std::string& key : order_) {
        use(find(key)->saveDir);
    }
    if (used != ChosenFolders()) {
        chosenFolders_ = std::move(used);
        SaveChosenFolders(ChosenFoldersFile(settings_.listFile), *chosenFolders_);
    }
}

void DownloadList::restore() {
    const RunningWatch watch(*this);
    std::vector<std::string> chosen = {settings_.saveDir};
    chosen.insert(chosen.end(), ChosenFolders().begin(), ChosenFolders().end());
    const std::vector<SavedDownload> kept = ReadSavedDownloads(settings_.listFile, chosen);
    for (const SavedDownload& saved : kept) {
        if (taskMap.contains(saved.fileName)) {
            continue;
        }
        // A download that finished after all (its file is there) needs no row.
        std::error_code error;
        if (fs::exists(pathIn(saved.saveDir, saved.fileName), error)) {
            continue;
        }
        std::unique_ptr<DownloadTask> task = CreateTask(saved);
        if (task->engineHandle == nullptr) {
            notRestored_.push_back(saved);
            continue;
        }
        engine_.queryTaskInfoEx(task->engineHandle, task->engineInfo);
        task->row = NewRowView(saved.displayName, saved.fileName, saved.startedAt, *texts_);
        ShowTaskState(task->row, task->engineInfo, *texts_);
        DownloadTask& listed = *task;
        Insert(std::move(task));
        // What ran or waited goes on by itself at the next poll, in the order of the list.
        if (saved.waiting) {
            PutInQueue(listed);
        }
    }
    ForgetUnusedFolders();
    // The file stays as it was read until what is listed differs from it.
    restored_ = true;
    kept_ = kept;
    KeepListCurrent();
}
