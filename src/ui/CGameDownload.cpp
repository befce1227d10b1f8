#include "ui/CGameDownload.h"

#include "download/download_row.h"
#include "download/engine_binding.h"
#include "download/saved_downloads.h"
#include "platform/ascii_case.h"
#include "platform/atomic_file.h"
#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/small_file.h"
#include "platform/sound.h"
#include "service/store_settings.h"
#include "state/CGlobal.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/shell_open.h"
#include "ui/skin_palette.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "xldl/xl_text.h"

#include <QCursor>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using DownEngine::EngineTaskInfo;

// The task menu's icons, beside those of the general menu.
constexpr const char* kPauseIcon = "file='Menu/PauseAll.png'";
constexpr const char* kStartIcon = "file='Menu/Start.png'";
constexpr const char* kDeleteIcon = "file='Menu/Delete.png'";
constexpr const char* kLocateIcon = "file='Menu/Locate.png'";

std::function<void()>& completionSound() {
    static std::function<void()> player;
    return player;
}

}  // namespace

std::filesystem::path CompletionSoundFile() {
    const std::optional<std::string> sound = CPaintManagerUI::LoadResource("Sounds/download-complete.wav");
    if (!sound || sound->empty()) {
        return {};
    }
    const std::filesystem::path file = cacheHome() / "Tavrinel2" / "Sounds" / "download-complete.wav";
    // Whatever stands at that path in the user's cache (a pipe, a huge file) is read without a wait.
    const SmallFile cached = readSmallFile(file, sound->size());
    if (cached.result == SmallFileRead::Ok && cached.content == *sound) {
        return file;
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    return writeFileAtomically(file, *sound, 0644) ? file : std::filesystem::path();
}

namespace {

void playCompletionSound() {
    if (completionSound()) {
        completionSound()();
        return;
    }
    if (const std::filesystem::path file = CompletionSoundFile(); !file.empty()) {
        playSoundFile(file);
    }
}

namespace fs = std::filesystem;

// The folder of the settings, which new tasks are created with.
std::string currentSaveDir() {
    return CGlobal::Instance()->settings.saveDir;
}

std::string pathIn(const std::string& folder, const std::string& fileName) {
    return (fs::path(folder) / fileName).string();
}

fs::path savedListFile() {
    return SavedDownloadsFile(CGlobal::Instance()->settingsFile);
}

void revealPath(const std::string& path) {
    ShellReveal(path);
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string iconOf(std::int32_t gameId) {
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (item.id == gameId && !item.icon.empty()) {
            return item.icon;
        }
    }
    return {};
}

// What the task still needs from its folder's disk: the bytes not downloaded yet, less what its part
// file already has reserved; 0 while the total is not known.
std::uint64_t bytesStillNeeded(const DownloadTask& task) {
    const EngineTaskInfo& info = task.engineInfo;
    const auto reserved = static_cast<std::int64_t>(std::min<std::uint64_t>(
        allocatedBytes(fs::path(task.saveDir) / (task.fileName + ".part")), INT64_MAX));
    const std::int64_t held = std::max({info.doneBytes, reserved, std::int64_t{0}});
    return info.fileSize > held ? static_cast<std::uint64_t>(info.fileSize - held) : 0;
}

// Whether the task's folder has room for what it still needs, as far as that is known; if not, says so.
bool hasRoomFor(const DownloadTask& task) {
    const std::uint64_t needed = bytesStillNeeded(task);
    std::uint64_t available = 0;
    if (needed == 0 || !freeBytesAvailable(task.saveDir, available) || available >= needed) {
        return true;
    }
    ShowMessage(DiskFullText(task.fileName, task.saveDir, needed, available), MainWindowHandle());
    return false;
}

// After a start that failed: whether it failed because another download has the file, in which case
// the file is the other download's and must not be deleted.
bool startFoundFileInUse(DownEngine::TaskHandle handle) {
    EngineTaskInfo info{};
    return EngineBinding().queryTaskInfoEx(handle, info) && info.status == kXlFailed &&
           info.failureCode == kXlFileInUse;
}

// A task for the engine, created and not started: nothing is downloaded until XL_StartTask.
std::unique_ptr<DownloadTask> createTask(const SavedDownload& what) {
    auto task = std::make_unique<DownloadTask>();
    task->engineInfo.status = kXlPaused;
    if (DownEngine::buildTaskParams(task->engineParams, what.downloadUrl, what.fileName, what.saveDir) &&
        DownEngine::setReferrer(task->engineParams, "https://" + filesHost() + "/getfiles")) {
        task->engineHandle = EngineBinding().createTask(task->engineParams);
    }
    task->gameId = what.gameId;
    task->versionId = what.versionId;
    task->displayName = what.displayName;
    task->fileName = what.fileName;
    task->downloadUrl = what.downloadUrl;
    task->saveDir = what.saveDir;
    task->startedAt = what.startedAt;
    return task;
}

// The row's pause or resume button, in its normal and hot looks, and the gold of a finished row.
constexpr const char* kPauseLook[] = {"file='Common/Pause.png' source='0,0,16,16' dest='0,0,16,16'",
                                      "file='Common/Pause.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr const char* kResumeLook[] = {"file='Common/Resume.png' source='0,0,16,16' dest='0,0,16,16'",
                                       "file='Common/Resume.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr std::uint32_t kFinishedColour = palette::kGold;

void setText(CControlUI& row, const char* name, const std::string& text) {
    if (CControlUI* control = row.FindControl(name)) {
        control->SetText(text);
    }
}

// Fills a row made from the layout with everything `view` shows, so that a row once made for another
// task shows nothing of that one. `key` is what the row's button reports when clicked.
void FillRow(CControlUI& row, const DownloadRowView& view, const std::string& key) {
    if (CControlUI* icon = row.FindControl("Icon")) {
        icon->SetForeImage(view.icon.empty()
                               ? std::string()
                               : "file='" + view.icon + "' dest='0,0,32,32' source='0,0,128,128'");
    }
    setText(row, "Filename", view.fileName);
    setText(row, "Start", view.startedAt);
    setText(row, "Size", view.size);
    setText(row, "Speed", view.speed);
    if (auto* size = dynamic_cast<CLabelUI*>(row.FindControl("Size"))) {
        // The label's tag keeps the colour its layout gave it, for a row that shows another task again.
        if (size->GetTag() == 0) {
            size->SetTag(size->GetTextColor() | 0x100000000ull);
        }
        size->SetTextColor(view.finished ? kFinishedColour : static_cast<std::uint32_t>(size->GetTag()));
    }
    if (auto* progress = dynamic_cast<CProgressUI*>(row.FindControl("Progress"))) {
        progress->SetValue(view.progress);
    }
    // Set every refresh, but a reader hears of it only when it says something new.
    row.SetAccessibleName(SpokenRowName(view));
    if (auto* button = dynamic_cast<CButtonUI*>(row.FindControl("Control"))) {
        const char* const(&look)[2] = view.pauseLook ? kPauseLook : kResumeLook;
        button->SetNormalImage(look[0]);
        button->SetHotImage(look[1]);
        button->SetPushedImage(look[1]);
        button->SetUserData(key);
    }
}

}  // namespace

CGameDownload::CGameDownload() = default;

CGameDownload::~CGameDownload() = default;

void CGameDownload::SetCompletionSound(std::function<void()> player) {
    completionSound() = std::move(player);
}

void CGameDownload::SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback) {
    manager_ = manager;
    builderCallback_ = builderCallback;
}

bool CGameDownload::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameDownload> map[] = {{"click", "", &CGameDownload::OnClick}};
    return DispatchNotifyMap(this, map, msg);
}

CListUI* CGameDownload::List() const {
    return manager_ != nullptr ? dynamic_cast<CListUI*>(manager_->FindControl("DownloadList")) : nullptr;
}

DownloadRowView* CGameDownload::RowView(const std::string& key) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
    return found != rows_.end() ? &found->view : nullptr;
}

void CGameDownload::ShowRow(const std::string& key) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
    CListUI* list = List();
    if (found == rows_.end() || list == nullptr) {
        return;
    }
    if (CControlUI* row = list->GetTile(static_cast<int>(found - rows_.begin()))) {
        FillRow(*row, found->view, key);
    }
}

void CGameDownload::AddRow(const std::string& key, DownloadRowView view) {
    rows_.push_back({key, std::move(view)});
    ShowRows();
}

void CGameDownload::RemoveRow(const std::string& key) {
    std::erase_if(rows_, [&](const Row& row) { return row.key == key; });
    ShowRows();
}

void CGameDownload::ShowRows() {
    CListUI* list = List();
    if (list == nullptr) {
        return;
    }
    const int count = static_cast<int>(rows_.size());
    if (list->GetTileCount() > 0) {
        list->SetTileCount(count);
    } else {
        // Each row is made afresh from the layout as it comes near the shown part of the list.
        CListUI::TileSource source;
        source.make = [this]() -> CControlUI* {
            const std::optional<std::string> layout = CPaintManagerUI::LoadResource("DownloadItem.xml");
            if (!layout) {
                return nullptr;
            }
            CDialogBuilder builder;
            return builder.CreateFromText(*layout, builderCallback_, manager_);
        };
        source.show = [this](CControlUI& row, int index) {
            if (index >= 0 && index < static_cast<int>(rows_.size())) {
                const Row& shown = rows_[static_cast<std::size_t>(index)];
                FillRow(row, shown.view, shown.key);
            }
        };
        source.reuse = false;
        list->SetTileSource(count, std::move(source));
    }
    if (auto* frame = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("TaskFrame"))) {
        frame->SelectItem(rows_.empty() ? 1 : 0);
    }
}

void CGameDownload::addTask(std::unique_ptr<AddTaskRequest> request) {
    if (request == nullptr) {
        return;
    }
    const HWND mainWindow = MainWindowHandle();
    // The name comes from the store and becomes a path: anything but a plain name is refused.
    if (!isPlainFileName(request->fileName)) {
        ShowMessage(request->fileName + kBadFileNameText, mainWindow);
        return;
    }
    {
        std::lock_guard lock(taskLock);
        if (taskMap.count(request->fileName) != 0) {
            return;
        }
    }
    const std::string folder = currentSaveDir();
    // The engine's record holds the address, the name and the folder in fields of fixed size; a task
    // whose record could not hold them would not be made, and nothing else would say why.
    DownEngine::EngineTaskParams record{};
    if (!DownEngine::buildTaskParams(record, request->downloadUrl, request->fileName, folder)) {
        ShowMessage(request->fileName + kTaskDoesNotFitText, mainWindow);
        return;
    }
    const std::string path = pathIn(folder, request->fileName);
    std::error_code error;
    if (fs::exists(path, error)) {
        if (AskConfirm(request->fileName + kAlreadyDownloadedText, mainWindow) == IDYES) {
            revealPath(path);
        }
        return;
    }
    if (List() == nullptr) {
        return;
    }
    const std::string startedAt = localTimeText();
    DownloadRowView row = NewRowView(iconOf(request->gameId), request->fileName, startedAt);
    std::unique_ptr<DownloadTask> task =
        createTask({request->gameId, request->versionId, request->displayName, request->fileName,
                    request->downloadUrl, folder, startedAt});
    bool fileInUse = false;
    if (task->engineHandle != nullptr) {
        // A task that finds what an earlier one left of the file knows what it still needs: when the disk
        // cannot hold that, it is listed paused instead of started.
        const bool known = EngineBinding().queryTaskInfoEx(task->engineHandle, task->engineInfo) &&
                           task->engineInfo.status == kXlPaused;
        bool listed = false;
        bool waits = false;
        if (known && !hasRoomFor(*task)) {
            ShowTaskState(row, task->engineInfo);
            listed = true;
        } else if (RunningTasks() >= CGlobal::Instance()->settings.maxDownloads) {
            listed = true;
            waits = true;
        } else if (EngineBinding().startTask(task->engineHandle)) {
            task->engineInfo.status = kXlStarting;
            listed = true;
        } else {
            fileInUse = startFoundFileInUse(task->engineHandle);
        }
        if (listed) {
            DownloadTask& added = *task;
            {
                std::lock_guard lock(taskLock);
                taskMap[request->fileName] = std::move(task);
            }
            AddRow(request->fileName, std::move(row));
            if (waits) {
                PutInQueue(request->fileName, added);
            }
            listChanged_ = true;
        } else {
            EngineBinding().deleteTask(task->engineHandle);
        }
    }
    if (fileInUse) {
        ShowMessage(request->fileName + kFileInUseText, mainWindow);
    }
    ::PostMessage(mainWindow, frame_msg::kShowDownloads);
}

void CGameDownload::pollTasks() {
    CListUI* list = List();
    if (manager_ == nullptr || list == nullptr) {
        return;
    }
    if (auto* frame = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("TaskFrame"))) {
        frame->SelectItem(rows_.empty() ? 1 : 0);
    }
    // Collected first: a failure removes its row, and its message may run a nested loop.
    std::vector<std::string> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) {
        keys.push_back(row.key);
    }
    for (const std::string& key : keys) {
        DownloadRowView* row = RowView(key);
        DownloadTask* task = nullptr;
        {
            std::lock_guard lock(taskLock);
            const auto found = taskMap.find(key);
            task = found != taskMap.end() ? found->second.get() : nullptr;
        }
        // A waiting task has not been started: what the engine says of it is not what its row shows.
        if (row == nullptr || task == nullptr || task->waiting ||
            !EngineBinding().queryTaskInfoEx(task->engineHandle, task->engineInfo)) {
            continue;
        }
        const EngineTaskInfo& info = task->engineInfo;
        const bool diskFull = info.status == kXlPaused && info.pauseReason == kXlPausedDiskFull;
        if (!diskFull) {
            task->diskFullTold = false;
        }
        switch (info.status) {
            case kXlFailed: {
                if (task->handled != 0) {
                    break;
                }
                task->handled = 1;
                EngineBinding().deleteTask(task->engineHandle);
                // Another download's file is not this task's to delete.
                if (info.failureCode != kXlFileInUse) {
                    // The engine's name of the file, read as the engine writes it; one that cannot be read
                    // (a damaged record) or that leaves the folder is taken to be the task's own.
                    std::string name = xldl::fieldToUtf8(info.fileName, kXlInfoNameChars).value_or("");
                    if (!isPlainFileName(name)) {
                        name = task->fileName;
                    }
                    DownEngine::EngineTaskParams fresh{};
                    if (DownEngine::buildTaskParams(fresh, task->downloadUrl, name, task->saveDir)) {
                        EngineBinding().delTempFile(fresh);
                    }
                }
                const std::string message =
                    task->fileName + kDownloadFailedText + DownEngine::failureText(info.failureCode);
                RemoveRow(key);
                {
                    std::lock_guard lock(taskLock);
                    taskMap.erase(key);
                }
                listChanged_ = true;
                ShowMessage(message, MainWindowHandle());
                break;
            }
            case kXlFinished:
                if (task->handled != 0) {
                    break;
                }
                task->handled = 1;
                listChanged_ = true;
                playCompletionSound();
                ShowFinishedRow(*row);
                ShowRow(key);
                break;
            default:
                ShowTaskState(*row, info);
                ShowRow(key);
                if (diskFull && !task->diskFullTold) {
                    task->diskFullTold = true;
                    std::uint64_t available = 0;
                    freeBytesAvailable(task->saveDir, available);
                    // The last use of the task here: the message's loop may see it removed.
                    ShowMessage(
                        DiskFullText(task->fileName, task->saveDir, bytesStillNeeded(*task), available),
                        MainWindowHandle());
                }
                break;
        }
    }
    StartWaiting();
    KeepListCurrent();
}

std::uint32_t CGameDownload::RunningTasks() {
    std::lock_guard lock(taskLock);
    return static_cast<std::uint32_t>(std::count_if(taskMap.begin(), taskMap.end(), [](const auto& entry) {
        const DownloadTask& task = *entry.second;
        const int status = task.engineInfo.status;
        return !task.waiting && task.handled == 0 &&
               (status == kXlStarting || status == kXlDownloading || status == kXlStopping);
    }));
}

void CGameDownload::StartWaiting() {
    // The setting is read each time: a change applies to the next task that starts, and running tasks
    // above a lowered number go on to their end.
    while (!queue_.empty() && RunningTasks() < CGlobal::Instance()->settings.maxDownloads) {
        const std::string key = queue_.front();
        queue_.pop_front();
        DownloadTask* task = nullptr;
        {
            std::lock_guard lock(taskLock);
            const auto found = taskMap.find(key);
            task = found != taskMap.end() ? found->second.get() : nullptr;
        }
        if (task == nullptr) {
            continue;
        }
        task->waiting = false;
        listChanged_ = true;
        Launch(key, *task);
    }
}

bool CGameDownload::startWaiting() {
    if (queue_.empty()) {
        return false;
    }
    {
        std::lock_guard lock(taskLock);
        for (const auto& [key, task] : taskMap) {
            const int status = task->engineInfo.status;
            if (!task->waiting && task->handled == 0 &&
                (status == kXlStarting || status == kXlDownloading || status == kXlStopping)) {
                EngineBinding().queryTaskInfoEx(task->engineHandle, task->engineInfo);
            }
        }
    }
    // The rows of the tasks that ended, and the kept list, follow at the refresh.
    StartWaiting();
    return !queue_.empty();
}

void CGameDownload::PutInQueue(const std::string& key, DownloadTask& task) {
    if (!task.waiting) {
        task.waiting = true;
        queue_.push_back(key);
        listChanged_ = true;
    }
    if (DownloadRowView* row = RowView(key)) {
        ShowWaitingRow(*row, task.engineInfo);
        ShowRow(key);
    }
}

void CGameDownload::TakeFromQueue(const std::string& key, DownloadTask& task) {
    if (task.waiting) {
        task.waiting = false;
        std::erase(queue_, key);
        listChanged_ = true;
    }
}

void CGameDownload::HoldWaiting(const std::string& key, DownloadTask& task) {
    TakeFromQueue(key, task);
    if (DownloadRowView* row = RowView(key)) {
        EngineTaskInfo paused = task.engineInfo;
        paused.status = kXlPaused;
        paused.pauseReason = kXlPausedByCaller;
        ShowTaskState(*row, paused);
        ShowRow(key);
    }
}

void CGameDownload::Launch(const std::string& key, DownloadTask& task) {
    // What did not start shows paused, for the user to start again.
    const auto showPaused = [&] {
        if (DownloadRowView* row = RowView(key)) {
            EngineTaskInfo paused = task.engineInfo;
            paused.status = kXlPaused;
            ShowTaskState(*row, paused);
            ShowRow(key);
        }
    };
    if (!hasRoomFor(task)) {
        showPaused();
        return;
    }
    if (EngineBinding().startTask(task.engineHandle)) {
        // Counted as running from now on; the next poll shows what it does.
        task.engineInfo.status = kXlStarting;
        if (DownloadRowView* row = RowView(key)) {
            ShowTaskState(*row, task.engineInfo);
            row->pauseLook = true;
            ShowRow(key);
        }
        return;
    }
    if (!startFoundFileInUse(task.engineHandle)) {
        showPaused();
        return;
    }
    // Another download took the file while this one was not running: it goes on there, and this row goes.
    const std::string fileName = task.fileName;
    EngineBinding().deleteTask(task.engineHandle);
    RemoveRow(key);
    {
        std::lock_guard lock(taskLock);
        taskMap.erase(key);
    }
    listChanged_ = true;
    KeepListCurrent();
    ShowMessage(fileName + kFileInUseText, MainWindowHandle());
}

DownloadTask* CGameDownload::QueriedTask(const std::string& key) {
    DownloadTask* task = nullptr;
    {
        std::lock_guard lock(taskLock);
        const auto found = taskMap.find(key);
        task = found != taskMap.end() ? found->second.get() : nullptr;
    }
    if (task == nullptr || task->engineHandle == nullptr ||
        !EngineBinding().queryTaskInfoEx(task->engineHandle, task->engineInfo)) {
        return nullptr;
    }
    return task;
}

void CGameDownload::pauseTask(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task != nullptr && task->waiting) {
        HoldWaiting(key, *task);
        KeepListCurrent();
        return;
    }
    if (task == nullptr || task->engineInfo.status != kXlDownloading) {
        return;
    }
    EngineBinding().stopTask(task->engineHandle);
    if (DownloadRowView* row = RowView(key)) {
        row->pauseLook = false;
        ShowRow(key);
    }
}

void CGameDownload::startTask(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr || task->waiting || task->engineInfo.status != kXlPaused) {
        return;
    }
    if (RunningTasks() >= CGlobal::Instance()->settings.maxDownloads) {
        PutInQueue(key, *task);
        KeepListCurrent();
        return;
    }
    Launch(key, *task);
}

void CGameDownload::deleteTask(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr) {
        return;
    }
    // A task still starting, or waiting to try its server again, holds its file as much as one that
    // downloads: stopped first, its files can go.
    const int status = task->engineInfo.status;
    if (!task->waiting && (status == kXlDownloading || status == kXlStarting || status == kXlStopping)) {
        EngineBinding().forceStopTask(task->engineHandle);
    }
    TakeFromQueue(key, *task);
    EngineBinding().delTempFile(task->engineParams);
    EngineBinding().deleteTask(task->engineHandle);
    if (RowView(key) != nullptr && List() != nullptr) {
        RemoveRow(key);
        std::lock_guard lock(taskLock);
        taskMap.erase(key);
    }
    listChanged_ = true;
    KeepListCurrent();
}

void CGameDownload::revealFile(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task != nullptr && task->engineInfo.status == kXlFinished) {
        revealPath(pathIn(task->saveDir, task->fileName));
    }
}

void CGameDownload::pauseAll() {
    {
        std::lock_guard lock(taskLock);
        for (const auto& [key, task] : taskMap) {
            if (task->engineHandle != nullptr) {
                EngineBinding().forceStopTask(task->engineHandle);
            }
        }
    }
    // Waiting ones too: otherwise they would take the places the paused ones leave.
    const std::deque<std::string> waiting = queue_;
    for (const std::string& key : waiting) {
        DownloadTask* task = nullptr;
        {
            std::lock_guard lock(taskLock);
            const auto found = taskMap.find(key);
            task = found != taskMap.end() ? found->second.get() : nullptr;
        }
        if (task != nullptr) {
            HoldWaiting(key, *task);
        }
    }
    queue_.clear();
    KeepListCurrent();
}

bool CGameDownload::hasTasks() {
    if (!rows_.empty()) {
        return true;
    }
    std::lock_guard lock(taskLock);
    return !taskMap.empty();
}

void CGameDownload::removeAll(bool clearRows) {
    {
        std::lock_guard lock(taskLock);
        for (const auto& [key, task] : taskMap) {
            if (task->engineHandle != nullptr && EngineBinding().forceStopTask(task->engineHandle)) {
                EngineBinding().delTempFile(task->engineParams);
                EngineBinding().deleteTask(task->engineHandle);
            }
        }
        taskMap.clear();
    }
    queue_.clear();
    if (CListUI* list = clearRows ? List() : nullptr) {
        rows_.clear();
        list->RemoveAll();
        ShowRows();
        listChanged_ = true;
        KeepListCurrent();
    }
}

void CGameDownload::openSaveFolder() {
    ShellOpen(currentSaveDir());
}

void CGameDownload::saveOrRemoveAll() {
    const fs::path file = savedListFile();
    if (CGlobal::Instance()->settings.keepDownloads == 0) {
        removeAll(false);
        SaveDownloads(file, {});
        return;
    }
    if (!restored_) {
        return;  // nothing was brought back, so nothing can have changed: the list stays as it is
    }
    // In the order of the rows, which the next start shows again.
    const std::vector<std::string> keys = KeysInRowOrder();
    std::vector<SavedDownload> kept = notRestored_;
    {
        std::lock_guard lock(taskLock);
        for (const std::string& key : keys) {
            const auto found = taskMap.find(key);
            if (found == taskMap.end() || found->second->engineHandle == nullptr) {
                continue;
            }
            DownloadTask& task = *found->second;
            EngineBinding().queryTaskInfoEx(task.engineHandle, task.engineInfo);
            const int status = task.engineInfo.status;
            if (status != kXlFinished && status != kXlFailed) {
                // Once stopped, the engine has the part file and its state on disk for the next start.
                EngineBinding().forceStopTask(task.engineHandle);
                EngineBinding().deleteTask(task.engineHandle);
                kept.push_back({task.gameId, task.versionId, task.displayName, task.fileName,
                                task.downloadUrl, task.saveDir, task.startedAt, task.waiting});
            } else if (EngineBinding().forceStopTask(task.engineHandle)) {
                EngineBinding().delTempFile(task.engineParams);
                EngineBinding().deleteTask(task.engineHandle);
            }
        }
        taskMap.clear();
    }
    queue_.clear();
    if (!SaveDownloads(file, kept)) {
        std::fprintf(stderr, "downloads: the list could not be saved to %s\n", file.c_str());
    }
}

std::vector<std::string> CGameDownload::KeysInRowOrder() {
    std::vector<std::string> keys;
    if (List() != nullptr) {
        for (const Row& row : rows_) {
            keys.push_back(row.key);
        }
    }
    std::lock_guard lock(taskLock);
    for (const auto& [key, task] : taskMap) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

void CGameDownload::KeepListCurrent() {
    if (!listChanged_ || !restored_ || CGlobal::Instance()->settings.keepDownloads == 0) {
        return;
    }
    listChanged_ = false;
    const std::vector<std::string> keys = KeysInRowOrder();
    std::vector<SavedDownload> unfinished = notRestored_;
    {
        std::lock_guard lock(taskLock);
        for (const std::string& key : keys) {
            const auto found = taskMap.find(key);
            if (found == taskMap.end() || found->second->handled != 0) {
                continue;  // gone, finished or failed
            }
            const DownloadTask& task = *found->second;
            unfinished.push_back({task.gameId, task.versionId, task.displayName, task.fileName,
                                  task.downloadUrl, task.saveDir, task.startedAt, task.waiting});
        }
    }
    SaveDownloads(savedListFile(), unfinished);
}

void CGameDownload::restoreDownloads() {
    if (List() == nullptr) {
        return;
    }
    for (const SavedDownload& saved : TakeSavedDownloads(savedListFile())) {
        {
            std::lock_guard lock(taskLock);
            if (taskMap.count(saved.fileName) != 0) {
                continue;
            }
        }
        // A download that finished after all (its file is there) needs no row.
        std::error_code error;
        if (fs::exists(pathIn(saved.saveDir, saved.fileName), error)) {
            continue;
        }
        std::unique_ptr<DownloadTask> task = createTask(saved);
        if (task->engineHandle == nullptr) {
            notRestored_.push_back(saved);
            continue;
        }
        EngineBinding().queryTaskInfoEx(task->engineHandle, task->engineInfo);
        DownloadRowView row = NewRowView(iconOf(saved.gameId), saved.fileName, saved.startedAt);
        ShowTaskState(row, task->engineInfo);
        DownloadTask& listed = *task;
        {
            std::lock_guard lock(taskLock);
            taskMap[saved.fileName] = std::move(task);
        }
        AddRow(saved.fileName, std::move(row));
        // Its turn comes with the next poll, after those that were waiting before it.
        if (saved.waiting) {
            PutInQueue(saved.fileName, listed);
        }
    }
    // Taken out of the file when read: written again for the rows now shown.
    restored_ = true;
    listChanged_ = true;
    KeepListCurrent();
}

void CGameDownload::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return;
    }
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "Control")) {
        OpenTaskMenu(msg.pSender->GetUserData());
    } else if (equalsIgnoringCase(name, "DownMore")) {
        OpenMenu(true);
    } else if (equalsIgnoringCase(name, "ToOpenDir")) {
        openSaveFolder();
    }
}

void CGameDownload::OpenMenu(bool belowCursor) {
    menu_.reset();
    QPoint point = QCursor::pos();
    if (belowCursor) {
        point.ry() += 10;
    }
    menu_.reset(CMenuWnd::CreateMenu("DownMenu.xml", point, MainWindowHandle()));
}

void CGameDownload::OpenTaskMenu(const std::string& key) {
    if (CWindowWnd* main = CWindowWnd::FromHandle(MainWindowHandle())) {
        main->ShowWindow(true, true);
    }
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr) {
        return;
    }
    // A waiting task offers what a running one does: it can be paused before its turn, or deleted.
    const int status = task->waiting ? kXlDownloading : task->engineInfo.status;
    OpenMenu(false);
    CMenuUI* menu = menu_ != nullptr ? menu_->GetMenuUI() : nullptr;
    if (menu == nullptr) {
        return;
    }
    menu->RemoveAll();
    const auto add = [&](const char* name, const char* text, const char* icon) {
        if (CMenuElementUI* item = menu->AddMenuItem(name, text, key)) {
            item->SetIcon(icon);
        }
    };
    switch (status) {
        case kXlDownloading:
            add("PauseTask", "暂停任务", kPauseIcon);
            add("DeleteTask", "删除任务", kDeleteIcon);
            break;
        case kXlPaused:
            add("StartTask", "启动任务", kStartIcon);
            add("DeleteTask", "删除任务", kDeleteIcon);
            break;
        case kXlFailed:
            add("DeleteTask", "删除任务", kDeleteIcon);
            break;
        case kXlFinished:
            add("DeleteTask", "删除任务", kDeleteIcon);
            add("SelectTask", "转到文件", kLocateIcon);
            break;
        default:
            break;
    }
    menu_->ResizeMenu();
}
