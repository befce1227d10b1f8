#pragma once

#include "download/CDownWrapper.h"
#include "download/download_row.h"
#include "download/row_texts.h"
#include "download/saved_downloads.h"
#include "platform/plain_name.h"
#include "ui/toolkit/CNotifyPump.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CControlUI;
class CListUI;
class CMenuWnd;
class CPaintManagerUI;
class IDialogBuilderCallback;

// One file the order files window asks to download; the main window takes it over with its message.
struct AddTaskRequest {
    std::int32_t gameId = 0;
    std::int32_t versionId = 0;
    std::string displayName;
    std::string fileName;
    std::string downloadUrl;
};

struct DownloadTask {
    DownEngine::TaskHandle engineHandle = nullptr;
    DownEngine::EngineTaskInfo engineInfo{};
    DownEngine::EngineTaskParams engineParams{};
    std::int32_t gameId = 0;
    std::int32_t versionId = 0;
    std::string displayName;
    std::string fileName;
    std::string downloadUrl;
    std::uint32_t handled = 0;
    // The folder the task was created with: a later change of the setting does not move it.
    std::string saveDir;
    std::string startedAt;
    // The full disk that paused it has been told; told again only when it fills up another time.
    bool diskFullTold = false;
    // Listed and not started: it starts when fewer than "MaxDownloads" tasks run.
    bool waiting = false;
};

// The downloads page: owns every download task, one row per task, refreshed from the engine by the
// main window's timer. The list keeps what each row shows; only the rows near the shown part of the list
// exist as controls, however many tasks there are. Only "MaxDownloads" tasks run at once; the others wait in
// the order they were asked for and start as running ones finish, fail or are paused. With the setting on,
// unfinished tasks outlive the program: the list is saved at exit and shown again at the next start, paused,
// or waiting for those that were waiting. UI thread only.
class CGameDownload : public CNotifyPump {
public:
    CGameDownload();
    ~CGameDownload() override;

    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback);

    void addTask(std::unique_ptr<AddTaskRequest> request);
    void pollTasks();
    void pauseTask(const std::string& key);
    void startTask(const std::string& key);
    void deleteTask(const std::string& key);
    void revealFile(const std::string& key);
    void pauseAll();
    // Between refreshes, while tasks wait: asks the engine about the running tasks only and starts the
    // next waiting ones in place of those that ended, so that a place is not left empty until the next
    // refresh. Returns whether tasks still wait.
    bool startWaiting();
    bool hasWaiting() const { return !queue_.empty(); }
    // Whether there is any download to remove.
    bool hasTasks();
    // Stops every task and deletes its temporary files; with `clearRows`, the rows go as well.
    void removeAll(bool clearRows = true);
    void openSaveFolder();
    // At exit: with "KeepDownloads" on, stops the unfinished tasks keeping their files and saves the
    // list beside the settings; otherwise removeAll, and no list is left.
    void saveOrRemoveAll();
    // At start, once the engine is up: the rows of the saved list, paused, and the list consumed.
    void restoreDownloads();

    // Tests put a recorder in place of the completion sound.
    static void SetCompletionSound(std::function<void()> player);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    void OnClick(TNotifyUI& msg);
    void OpenTaskMenu(const std::string& key);
    void OpenMenu(bool atCursorBelow);
    CListUI* List() const;
    // What the row of `key` shows; null when it has no row.
    DownloadRowView* RowView(const std::string& key);
    // The row of `key`, if it exists as a control now, shows what its view says.
    void ShowRow(const std::string& key);
    // Lists a row at the end, or takes one out; the list and the empty page follow.
    void AddRow(const std::string& key, DownloadRowView view);
    void RemoveRow(const std::string& key);
    // The list shows as many rows as there are views, and the empty page when there are none.
    void ShowRows();
    // The task of `key` queried afresh, or null when it is gone, has no handle or the query failed.
    DownloadTask* QueriedTask(const std::string& key);
    // The tasks' keys in the order of their rows, then any without a row.
    std::vector<std::string> KeysInRowOrder();
    // Tasks started and neither paused nor ended, as last queried.
    std::uint32_t RunningTasks();
    // Starts waiting tasks, first in first out, while fewer than the setting's number run.
    void StartWaiting();
    // Lists the task as waiting, behind those that wait already.
    void PutInQueue(const std::string& key, DownloadTask& task);
    // Takes the task out of the waiting line, if it is in it.
    void TakeFromQueue(const std::string& key, DownloadTask& task);
    // A waiting task the user paused: out of the line, it stays paused until the user starts it.
    void HoldWaiting(const std::string& key, DownloadTask& task);
    // Starts a task that is listed and not running. When its disk cannot hold what it still needs it
    // stays paused; when another download has its file, its row goes. Either is told.
    void Launch(const std::string& key, DownloadTask& task);
    // Writes the unfinished downloads to the kept list when the user keeps them, so that the rows come
    // back after a crash as well as after quitting. Called whenever the set of unfinished rows changed.
    void KeepListCurrent();

    // One per row, in the order of the rows.
    struct Row {
        std::string key;
        DownloadRowView view;
    };
    std::vector<Row> rows_;
    bool listChanged_ = false;
    // The kept list is rewritten only once what it held was brought back: an engine that failed to start
    // must not cost the user the list. Entries that could not be listed again stay in it.
    bool restored_ = false;
    std::vector<SavedDownload> notRestored_;
    // The keys of the waiting tasks, the next to start first.
    std::deque<std::string> queue_;

    std::unique_ptr<CMenuWnd> menu_;
    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    std::mutex taskLock;
    std::map<std::string, std::unique_ptr<DownloadTask>> taskMap;
};

// The skin's completion sound as a file the sound server can play: copied into the user's cache folder,
// and written again whenever the skin brings another one. Empty when the skin has none.
std::filesystem::path CompletionSoundFile();

inline constexpr const char* kAlreadyDownloadedText = " 已经下载过，点击“确定”将打开下载目录查看！";
inline constexpr const char* kDownloadFailedText = " 下载失败，请联系客服处理！\r\n错误原因：";
inline constexpr const char* kBadFileNameText = " 不是有效的文件名，无法下载，请联系客服处理！";
inline constexpr const char* kTaskDoesNotFitText =
    " 的下载地址、文件名或下载目录过长（或含有无效字符），无法创建下载任务，请在设置中换一个较短的下载目录，"
    "或联系客服处理！";
inline constexpr const char* kFileInUseText =
    " 正在由其他下载任务下载（可能是另一个打开的客户端），请等它完成后再试！";
