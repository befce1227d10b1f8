/*
 * Turns a store request into an engine task and a row in the download list, then keeps the two in
 * step. The file name ties them together: it is the key in taskMap and the user data of the row's
 * "Control" button, so a click or a polling pass can get from row to task. addTask creates both
 * sides, pollTasks copies engine state into the rows and retires failed tasks, and the single-task
 * commands go through QueriedTask so that they test a fresh status. taskLock guards taskMap;
 * lookups, insertions and erasures hold it briefly, while pauseAll and removeAll keep it across
 * their engine calls.
 */
#include "download/CGameDownload.h"

#include "app/CGlobal.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/sound.h"
#include "service/store_settings.h"
#include "ui/CMessage.h"
#include "ui/engine_binding.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/shell_open.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include <QCursor>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using DownEngine::EngineTaskInfo;

// Index 0 is the normal image and index 1 the one for hover and press, as setLook reads them. The
// two source rectangles take the left and right 16-pixel halves of one picture.
constexpr const char* kPauseLook[] = {"file='Common/Pause.png' source='0,0,16,16' dest='0,0,16,16'",
                                      "file='Common/Pause.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr const char* kResumeLook[] = {"file='Common/Resume.png' source='0,0,16,16' dest='0,0,16,16'",
                                       "file='Common/Resume.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr std::uint32_t kFinishedColour = 0xFFFFCE47;
// The task menu's icons, beside those of the general menu.
constexpr const char* kPauseIcon = "file='Menu/PauseAll.png'";
constexpr const char* kStartIcon = "file='Menu/Start.png'";
constexpr const char* kDeleteIcon = "file='Menu/Delete.png'";
constexpr const char* kLocateIcon = "file='Menu/Locate.png'";

// Function-local storage shared by SetCompletionSound and playCompletionSound. An empty function
// means that no replacement player is set, and the bundled sound is used.
std::function<void()>& completionSound() {
    static std::function<void()> player;
    return player;
}

}  // namespace

// Gives the bundled sound as a real file, since playback takes a path while the resource is loaded
// as bytes. The result is an empty path when the resource is missing or empty, or the file can't
// be written.
std::filesystem::path CompletionSoundFile() {
    const std::optional<std::string> sound = CPaintManagerUI::LoadResource("Sounds/download-complete.wav");
    if (!sound || sound->empty()) {
        return {};
    }
    const std::filesystem::path file = cacheHome() / "Tavrinel2" / "Sounds" / "download-complete.wav";
    std::ifstream cached(file, std::ios::binary);
    // A cache file that does not exist reads as an empty string. That can't equal the sound, which
    // was checked to be non-empty, so a missing copy and an outdated one both lead to the rewrite
    // below.
    const std::string held{std::istreambuf_iterator<char>(cached), std::istreambuf_iterator<char>()};
    if (held == *sound) {
        return file;
    }
    std::error_code error;
    // The error is not examined here: if the folder could not be made, the write below fails and
    // its result decides what is returned.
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

// Read from the settings at each call, so a changed folder applies from the next call on.
std::string saveDir() {
    return CGlobal::Instance()->settings.saveDir;
}

std::string savedPath(const std::string& fileName) {
    return (std::filesystem::path(saveDir()) / fileName).string();
}

void revealPath(const std::string& path) {
    ShellReveal(path);
}

// Accepts whatever FindControl gave: the cast yields null for a null pointer or for a control that
// is not a button, and nothing happens then.
void setLook(CControlUI* control, const char* const (&look)[2]) {
    if (auto* button = dynamic_cast<CButtonUI*>(control)) {
        button->SetNormalImage(look[0]);
        button->SetHotImage(look[1]);
        button->SetPushedImage(look[1]);
    }
}

// A layout without the named control is tolerated, so a row can drop a text without any change
// here.
void setText(CControlUI* row, const char* name, const std::string& text) {
    if (CControlUI* control = row->FindControl(name)) {
        control->SetText(text);
    }
}

void setProgress(CControlUI* row, int value) {
    if (auto* progress = dynamic_cast<CProgressUI*>(row->FindControl("Progress"))) {
        progress->SetValue(value);
    }
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the caller's own struct instead of the static one that localtime shares
    // between callers.
    localtime_r(&now, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions: a tm_mon of 2 prints as
    // "03".
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Looks the game up in the home page reply already held in memory. An entry with the right id but
// no icon does not end the search, and an empty result leaves the row's icon as the layout has it.
std::string iconOf(std::int32_t gameId) {
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (item.id == gameId && !item.icon.empty()) {
            return item.icon;
        }
    }
    return {};
}

// Converts the engine's fixed-size UTF-16 name to UTF-8. The loop stops at a zero unit or at the
// end of the array, so a name that fills the array without a terminator is not read past its end.
std::string engineFileName(const EngineTaskInfo& info) {
    std::string name;
    for (const XlChar* c = info.fileName; c < info.fileName + kXlInfoNameChars && *c != 0; ++c) {
        // Engine names are UTF-16; the part of it outside ASCII is re-encoded below.
        const char32_t unit = *c;
        if (unit < 0x80) {
            name += static_cast<char>(unit);
        } else if (unit < 0x800) {
            // Two bytes carry 5 and 6 bits: 0x00E9 becomes C3 A9.
            name += static_cast<char>(0xC0 | (unit >> 6));
            name += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit < 0xDC00 && c + 1 < info.fileName + kXlInfoNameChars &&
                   c[1] >= 0xDC00 && c[1] < 0xE000) {
            // A high and a low surrogate each give 10 bits of the code point. For D83D DE00 that
            // is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t point = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(c[1]) - 0xDC00);
            // The low surrogate has been used up here; without this step the loop would encode it
            // a second time as a character of its own.
            ++c;
            name += static_cast<char>(0xF0 | (point >> 18));
            name += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            name += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            name += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0x4E2D becomes E4 B8 AD.
            name += static_cast<char>(0xE0 | (unit >> 12));
            name += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            name += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return name;
}

}  // namespace

// Keeps a name from leading out of the folder it is joined to: separators of both kinds, "." and
// ".." are refused, and so are control characters. The limit of 255 counts bytes, not characters,
// so a name of three-byte Chinese characters may have 85 of them.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) {
        return false;
    }
    for (const char c : name) {
        // The cast matters where char is signed: bytes of 0x80 and above would be negative there,
        // compare below 0x20 and cause every non-ASCII name to be refused.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// Divides by 1024 twice, so 1572864 bytes give "1.50MB". The count goes through float first, which
// keeps about seven significant digits.
std::string FormatMegabytes(std::int64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2fMB",
                  static_cast<double>(static_cast<float>(bytes) * (1.0f / 1024) * (1.0f / 1024)));
    return text;
}

std::string FormatSpeed(std::int32_t bytesPerSecond) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2fMB/s",
                  static_cast<double>(static_cast<float>(bytesPerSecond) * (1.0f / 1024) * (1.0f / 1024)));
    return text;
}

CGameDownload::CGameDownload() = default;

CGameDownload::~CGameDownload() = default;

// Replaces the bundled sound for finished downloads; passing an empty function brings it back.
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

// Looked up anew at each call instead of being cached. Null before SetManager has been called or
// when the layout has no such container, so callers have to check.
CContainerUI* CGameDownload::List() const {
    return manager_ != nullptr ? dynamic_cast<CContainerUI*>(manager_->FindControl("DownloadList")) : nullptr;
}

// Searches the rows in order for the one whose "Control" button carries the key. The pointer is
// good only until the row is removed, so callers fetch it again rather than keep it.
CControlUI* CGameDownload::RowOf(const std::string& key) const {
    CContainerUI* list = List();
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        CControlUI* control = row->FindControl("Control");
        if (control != nullptr && control->GetUserData() == key) {
            return row;
        }
    }
    return nullptr;
}

// Checks come before any work: a plain name, no task under that name, no file of that name on
// disk. Only then are the row and the engine task made, and either both are kept or neither is. A
// finished task stays in taskMap until it is deleted, so asking for the same name again does
// nothing while its row is still listed.
void CGameDownload::addTask(std::unique_ptr<AddTaskRequest> request) {
    if (request == nullptr) {
        return;
    }
    const HWND mainWindow = MainWindowHandle();
    // The name comes from the store and becomes a path: anything but a plain name is refused.
    if (!IsPlainFileName(request->fileName)) {
        ShowMessage(request->fileName + kBadFileNameText, mainWindow);
        return;
    }
    {
        // Held for the lookup only, so that the lock is free again before the question below waits
        // for the user.
        std::lock_guard lock(taskLock);
        if (taskMap.count(request->fileName) != 0) {
            return;
        }
    }
    const std::string path = savedPath(request->fileName);
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        if (AskConfirm(request->fileName + kAlreadyDownloadedText, mainWindow) == IDYES) {
            revealPath(path);
        }
        return;
    }
    CContainerUI* list = List();
    // Loaded before any engine task exists, so the early return has nothing to undo.
    const std::optional<std::string> layout = CPaintManagerUI::LoadResource("DownloadItem.xml");
    if (list == nullptr || !layout) {
        return;
    }
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> row(builder.CreateFromText(*layout, builderCallback_, manager_));
    if (row != nullptr) {
        if (const std::string icon = iconOf(request->gameId); !icon.empty()) {
            if (CControlUI* control = row->FindControl("Icon")) {
                control->SetForeImage("file='" + icon + "' dest='0,0,32,32' source='0,0,128,128'");
            }
        }
        setText(row.get(), "Filename", request->fileName);
        setText(row.get(), "Start", localTimeText());
        setText(row.get(), "Size", "准备就绪");
        setText(row.get(), "Speed", "0 KB/s");
        setProgress(row.get(), 0);
        if (CControlUI* control = row->FindControl("Control")) {
            // This is the key RowOf searches for and OnClick passes on; it has to equal the key
            // used in taskMap below.
            control->SetUserData(request->fileName);
        }

        auto task = std::make_unique<DownloadTask>();
        // Gives the status a defined value until the first query overwrites engineInfo.
        task->engineInfo.status = kXlPaused;
        // The engine task is created only when both the parameters and the referrer were accepted;
        // otherwise the handle test further down skips the start.
        if (DownEngine::buildTaskParams(task->engineParams, request->downloadUrl, request->fileName,
                                        saveDir()) &&
            DownEngine::setReferrer(task->engineParams, "https://" + filesHost() + "/getfiles")) {
            task->engineHandle = EngineBinding().createTask(task->engineParams);
        }
        task->gameId = request->gameId;
        task->versionId = request->versionId;
        task->displayName = request->displayName;
        task->fileName = request->fileName;
        task->downloadUrl = request->downloadUrl;
        // The order counts: the download must have started before its row is added. If the start
        // or the Add fails, the other branch deletes the engine task and the unique_ptr frees the
        // row.
        if (task->engineHandle != nullptr && EngineBinding().startTask(task->engineHandle) &&
            list->Add(row.get())) {
            // The list owns the row from here on, so the unique_ptr must let go of it or the row
            // would be freed twice.
            row.release();
            std::lock_guard lock(taskLock);
            taskMap[request->fileName] = std::move(task);
        } else if (task->engineHandle != nullptr) {
            EngineBinding().deleteTask(task->engineHandle);
        }
    }
    ::PostMessage(mainWindow, frame_msg::kShowDownloads);
}

// Makes one pass over the rows, asking the engine about each task and showing the answer. Failure
// and completion are acted on once per task, which the handled flag ensures, since the engine may
// report the same final status on every later pass.
void CGameDownload::pollTasks() {
    CContainerUI* list = List();
    if (manager_ == nullptr || list == nullptr) {
        return;
    }
    if (auto* frame = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("TaskFrame"))) {
        // Page 1 stands for an empty list, page 0 for the list itself.
        frame->SelectItem(list->GetCount() == 0 ? 1 : 0);
    }
    // Collected first: a failure removes its row, and its message may run a nested loop.
    std::vector<std::string> keys;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (CControlUI* control = list->GetItemAt(i)->FindControl("Control")) {
            keys.push_back(control->GetUserData());
        }
    }
    for (const std::string& key : keys) {
        if (key.empty()) {
            continue;
        }
        // Row and task are looked up again for each key, because the message for an earlier
        // failure may have let the user delete this one in the meantime.
        CControlUI* row = RowOf(key);
        DownloadTask* task = nullptr;
        {
            std::lock_guard lock(taskLock);
            const auto found = taskMap.find(key);
            task = found != taskMap.end() ? found->second.get() : nullptr;
        }
        if (row == nullptr || task == nullptr ||
            !EngineBinding().queryTaskInfoEx(task->engineHandle, task->engineInfo)) {
            continue;
        }
        const EngineTaskInfo& info = task->engineInfo;
        CControlUI* control = row->FindControl("Control");
        switch (info.status) {
            case kXlFailed: {
                if (task->handled != 0) {
                    break;
                }
                // Set before the cleanup and the message, so that a pass made while the message is
                // open does not handle the failure again.
                task->handled = 1;
                EngineBinding().deleteTask(task->engineHandle);
                // The parameters are built again with the name the engine reports, which may
                // differ from the requested one, so that the temporary file is sought under the
                // engine's name.
                DownEngine::EngineTaskParams fresh{};
                if (DownEngine::buildTaskParams(fresh, task->downloadUrl, engineFileName(info), saveDir())) {
                    EngineBinding().delTempFile(fresh);
                }
                // Put together before the erase below: info refers into the task, which is
                // destroyed together with its map entry.
                const std::string message =
                    task->fileName + kDownloadFailedText + DownEngine::failureText(info.failureCode);
                list->Remove(row);
                {
                    std::lock_guard lock(taskLock);
                    taskMap.erase(key);
                }
                // Shown last, when row and entry are both gone. Whatever runs while the message is
                // open finds a consistent list, and the same file can be requested again.
                ShowMessage(message, MainWindowHandle());
                break;
            }
            case kXlPaused:
                setText(row, "Size", "已暂停");
                setLook(control, kResumeLook);
                break;
            case kXlDownloading:
                setLook(control, kPauseLook);
                setText(row, "Size", FormatMegabytes(info.fileSize));
                setText(row, "Speed", FormatSpeed(info.speed));
                // The engine gives a fraction and the bar takes whole percent, with the rest cut
                // off: 0.456 shows as 45.
                setProgress(row, static_cast<int>(info.progress * 100));
                break;
            case kXlFinished:
                if (task->handled != 0) {
                    break;
                }
                // Without this the sound would play again on each pass for as long as the finished
                // row stays in the list.
                task->handled = 1;
                playCompletionSound();
                setLook(control, kResumeLook);
                setText(row, "Size", "已完成");
                if (auto* size = dynamic_cast<CLabelUI*>(row->FindControl("Size"))) {
                    size->SetTextColor(kFinishedColour);
                }
                setProgress(row, 100);
                break;
            case kXlStarting:
                // Neither this state nor the stopping one touches the button, so the look that
                // startTask or pauseTask has just set stays in place during the change.
                setText(row, "Size", "正在启动任务");
                break;
            case kXlStopping:
                setText(row, "Size", "正在停止任务");
                break;
            default:
                setText(row, "Size", "未知状态");
                break;
        }
    }
}

// Finds the task and refreshes its engineInfo, so that callers judge the present status and not
// that of the last pass. Null when the key is unknown, the task has no handle or the query fails.
// The map still owns the result: it must not be used after the entry is erased.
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

// Acts only on a running download; in other states the call does nothing. The button changes at
// once instead of waiting for the next pass.
void CGameDownload::pauseTask(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr || task->engineInfo.status != kXlDownloading) {
        return;
    }
    EngineBinding().stopTask(task->engineHandle);
    if (CControlUI* row = RowOf(key)) {
        setLook(row->FindControl("Control"), kResumeLook);
    }
}

// Resumes only a paused task, so a second request while the engine is already starting it is
// ignored.
void CGameDownload::startTask(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr || task->engineInfo.status != kXlPaused) {
        return;
    }
    EngineBinding().startTask(task->engineHandle);
    if (CControlUI* row = RowOf(key)) {
        setLook(row->FindControl("Control"), kPauseLook);
    }
}

void CGameDownload::deleteTask(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr) {
        return;
    }
    // A running download is stopped by force first, before its temporary file and its engine task
    // are removed.
    if (task->engineInfo.status == kXlDownloading) {
        EngineBinding().forceStopTask(task->engineHandle);
    }
    // Uses the parameters the task was created with, which DownloadTask keeps for this.
    EngineBinding().delTempFile(task->engineParams);
    EngineBinding().deleteTask(task->engineHandle);
    CControlUI* row = RowOf(key);
    CContainerUI* list = List();
    if (row != nullptr && list != nullptr && list->Remove(row)) {
        std::lock_guard lock(taskLock);
        taskMap.erase(key);
    }
}

// Does nothing until the download has finished, as the file is expected under its final name only
// then.
void CGameDownload::revealFile(const std::string& key) {
    DownloadTask* task = QueriedTask(key);
    if (task != nullptr && task->engineInfo.status == kXlFinished) {
        revealPath(savedPath(task->fileName));
    }
}

// Stops the engine side only; the rows take on the new state at the next polling pass.
void CGameDownload::pauseAll() {
    std::lock_guard lock(taskLock);
    for (const auto& [key, task] : taskMap) {
        if (task->engineHandle != nullptr) {
            EngineBinding().forceStopTask(task->engineHandle);
        }
    }
}

// Drops all tasks from the map whether or not the engine could stop them. clearRows set to false
// leaves the rows in the list untouched.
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
    // Runs after the lock's scope has closed, so no control is destroyed while taskLock is held.
    if (CContainerUI* list = clearRows ? List() : nullptr) {
        list->RemoveAll();
    }
}

void CGameDownload::openSaveFolder() {
    ShellOpen(saveDir());
}

// Tells the controls apart by name. The rows' buttons share the name "Control", and their user
// data says which task is meant.
void CGameDownload::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return;
    }
    const std::string& name = msg.pSender->GetName();
    if (name == "Control") {
        OpenTaskMenu(msg.pSender->GetUserData());
    } else if (name == "DownMore") {
        OpenMenu(true);
    } else if (name == "ToOpenDir") {
        openSaveFolder();
    }
}

void CGameDownload::OpenMenu(bool belowCursor) {
    // The previous menu is destroyed first; otherwise it would still exist while its successor is
    // being created.
    menu_.reset();
    QPoint point = QCursor::pos();
    if (belowCursor) {
        point.ry() += 10;
    }
    menu_.reset(CMenuWnd::CreateMenu("DownMenu.xml", point, MainWindowHandle()));
}

// Opens the general menu's window at the cursor, empties it and fills it with what the task's
// status allows. In the starting and stopping states, as in any other status not listed, no
// entries are added.
void CGameDownload::OpenTaskMenu(const std::string& key) {
    if (CWindowWnd* main = CWindowWnd::FromHandle(MainWindowHandle())) {
        main->ShowWindow(true, true);
    }
    DownloadTask* task = QueriedTask(key);
    if (task == nullptr) {
        return;
    }
    // Copied out before the menu opens, so that the choice below rests on the status just queried.
    const int status = task->engineInfo.status;
    OpenMenu(false);
    CMenuUI* menu = menu_ != nullptr ? menu_->GetMenuUI() : nullptr;
    if (menu == nullptr) {
        return;
    }
    menu->RemoveAll();
    const auto add = [&](const char* name, const char* text, const char* icon) {
        // Each item is given the task's key along with its command name, so the command can be
        // matched to its task.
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
    // The window was laid out for the entries that were removed above, so its size has to be
    // worked out again.
    menu_->ResizeMenu();
}
