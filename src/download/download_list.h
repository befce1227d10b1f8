#pragma once

#include "download/download_engine.h"
#include "download/download_notice.h"
#include "download/download_row.h"
#include "download/saved_downloads.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One file the user asked to download, as the order files window hands it over.
struct AddTaskRequest {
    std::int32_t gameId = 0;
    std::int32_t versionId = 0;
    std::string displayName;
    std::string fileName;  // the name on disk, and the task's key in the list
    std::string downloadUrl;
    // The order the file was bought with; empty for a member's file, which the game version names.
    std::string orderNo;
    // The SHA-256 the store gives for the file, in hex; empty when it gives none.
    std::string sha256;
};

struct DownloadTask {
    XlTaskHandle engineHandle = nullptr;
    EngineTaskInfo engineInfo{};
    EngineTaskParams engineParams{};
    std::int32_t gameId = 0;
    std::int32_t versionId = 0;
    std::string displayName;
    std::string fileName;
    std::string downloadUrl;
    std::string orderNo;
    std::string sha256;
    // Set once its failure or completion was handled, so that each is handled once.
    std::uint32_t handled = 0;
    bool finished = false;
    // The file host refused its address, and the store is asked for a fresh one.
    bool renewing = false;
    // Paused by the user while its address was renewed: the fresh address leaves it paused.
    bool renewalPaused = false;
    // Renewed since it last downloaded: a fresh address refused at once is not renewed again.
    bool renewed = false;
    // The folder the task was created with: a later change of the setting does not move it.
    std::string saveDir;
    std::string startedAt;
    // The full disk that paused it has been told; told again only when it fills up another time.
    bool diskFullTold = false;
    // Listed and not started: it starts when fewer than "MaxDownloads" tasks run.
    bool waiting = false;
    // It failed, and stays listed with its part until the user retries or deletes it.
    bool failed = false;
    // The engine's name of the file when it failed, which may be one of its own beside the task's.
    std::string failedFileName;
    // When it was last started, in the order of the starts: a lowered limit sends the latest back.
    std::uint64_t startedOrder = 0;
    // What its row shows.
    DownloadRowView row;
};

// What works on the task as it was last seen, in the order its menu lists it: its row's button says the
// same. Deleting works in every state; at most one other command does.
std::vector<TaskCommand> OfferedCommands(const DownloadTask& task);

// What the list is given of the user's settings; the latest value holds for what it does next.
struct DownloadSettings {
    std::string saveDir;             // where new downloads are saved
    std::uint32_t maxDownloads = 3;  // how many run at once
    bool keepDownloads = true;       // unfinished downloads are kept across a restart
    std::filesystem::path listFile;  // where the kept list is
    std::string referrer;            // sent with every request of a task
};

// Asks the store for a fresh address of a task's file when the file host refused the one it has (a
// signed address expires). The answer comes later, through DownloadList::addressRenewed on the list's
// thread; the request must not wait for it.
class DownloadAddresses {
public:
    virtual ~DownloadAddresses() = default;
    virtual void renew(const DownloadTask& task) = 0;
};

// The time of day, for the time a row says its download was added.
class DownloadClock {
public:
    virtual ~DownloadClock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

// The system's clock.
const DownloadClock& systemDownloadClock();

// "2026-01-02 03:04:05" in local time.
std::string LocalTimeText(std::chrono::system_clock::time_point time);

// Why the store's file name cannot be downloaded (the text told after the name), or nullptr when it can:
// only a plain name that the engine takes, so that a task is never added to fail at once.
const char* FileNameRefusal(std::string_view fileName);

// What the list tells its view. Every call comes from within a call of the list's own, in the middle of
// what that call does: a listener does not call the list back, and one that has to wait for the user (a
// message, a question) does so after that call has returned.
class DownloadListener {
public:
    virtual ~DownloadListener() = default;
    // A task was listed at the end of the list.
    virtual void taskAdded(const DownloadTask& task) = 0;
    // Its row shows something else now.
    virtual void taskChanged(const DownloadTask& task) = 0;
    virtual void taskRemoved(const std::string& key) = 0;
    // Every task went at once.
    virtual void listCleared() = 0;
    virtual void tellUser(const std::string& text) = 0;
    // The file is in its folder already: the user is asked, and a yes shows `path` in the file manager.
    virtual void offerFile(const std::string& text, const std::string& path) = 0;
    // The task's file is complete; told once for each task.
    virtual void fileFinished(const DownloadTask& task) = 0;
    // A download finished or failed: the desktop is to say so. Told once for each end, not for an
    // address that is renewed.
    virtual void noticeDesktop(const DownloadNotice& notice) = 0;
    // Whether any download runs (starting, downloading, being checked or stopping, or going on once its
    // renewed address comes) or waits for a place: told when that changes, `running` being what holds now.
    virtual void downloadsRunning(bool running) = 0;
    // A download finished or failed, and none runs or waits any more. A paused or failed download is
    // left as it is: neither goes on by itself. A pause, a deletion or a start that fails ends nothing.
    virtual void downloadsEnded() = 0;
};

// The download list: owns every download task and decides what happens to it. Tasks run in the engine;
// only "MaxDownloads" of them at once, the others wait in the order they were asked for and start as
// running ones finish, fail or are paused; a lowered limit sends the latest started back to wait. A download
// whose folder's disk cannot hold what it still needs does not start. A failed download stays listed with
// its part, to be retried or deleted. With "KeepDownloads" on, the unfinished tasks outlive the program: the
// list file follows them as they change and brings them back at the next start, where what ran or waited
// goes on by itself in its order and what was paused or failed waits for the user. Only a download in a
// folder the user chose comes back: the download folder of now, or the one it was started in.
// Nothing here waits for the user or shows anything: the listener hears what changed.
class DownloadList {
public:
    DownloadList(const DownloadEngine& engine, const DownloadClock& clock, DownloadListener& listener);
    ~DownloadList();
    DownloadList(const DownloadList&) = delete;
    DownloadList& operator=(const DownloadList&) = delete;

    void setSettings(DownloadSettings settings) { settings_ = std::move(settings); }
    // Where refused addresses are renewed; without it a refused address fails the task.
    void setAddresses(DownloadAddresses* addresses) { addresses_ = addresses; }
    const DownloadSettings& settings() const { return settings_; }
    // The words and numbers of the rows and messages from now on; the texts as written until this is set.
    void setTexts(const UserTexts& texts) { texts_ = &texts; }
    // Makes every row's texts again in the words of the texts now set (the language changed), and tells
    // the listener of each.
    void retell();

    // Lists and starts (or queues) a download. False when the request was refused or ignored before it
    // reached the engine: a name that is not plain, a file already listed, a record the engine cannot
    // hold, or a file already downloaded.
    bool add(const AddTaskRequest& request);
    // Brings every task up to what the engine says of it: rows, failures and completions, the places that
    // freed for waiting tasks, and the kept list.
    void poll();
    // Between polls, while tasks wait: asks the engine about the running tasks only and starts the next
    // waiting ones in place of those that ended, so that a place is not left empty until the next poll.
    // Returns whether tasks still wait for a place (not while the schedule pauses them).
    bool startWaiting();
    // Pauses a task that runs or is about to (starting, downloading, being checked, waiting for a place or
    // for its renewed address).
    void pause(const std::string& key);
    // Starts (or queues) a paused task; one paused while its address was renewed goes on waiting for it.
    void start(const std::string& key);
    // Starts a failed task again from what it has, or queues it when no place is free.
    void retry(const std::string& key);
    // The store's answer for a task whose address was refused: with a fresh address the task goes on
    // from its part (or waits for a place); without one (the store no longer lists the file, or did not
    // answer) it fails, keeping its part.
    void addressRenewed(const std::string& key, const std::string& url);
    void remove(const std::string& key);
    // Pauses every task, the waiting ones too.
    void pauseAll();
    // Starts every paused task, in the order of the list: those beyond the limit wait their turn.
    void startAll();
    // Deletes every task with its temporary files.
    void removeAll();
    // The bandwidth schedule's pause: while it holds, nothing downloads. What downloads or is starting
    // stops, keeping its part, and waits ahead of those that waited already; once the pause ends, they
    // go on by themselves in that order, as places free. What the user starts meanwhile waits with them;
    // what the user pauses stays paused after it, as it did before it. A task whose bytes are being
    // checked finishes its check, which downloads nothing.
    void setSchedulePause(bool paused);
    bool schedulePaused() const { return schedulePaused_; }
    // At exit: with "KeepDownloads" on, stops the unfinished tasks keeping their files and saves them in
    // the list file; otherwise removes every task, and no list is left.
    void saveOrRemoveAll();
    // At start, once the engine is up: the tasks of the kept list, paused or waiting as they were. An
    // entry of the list that cannot be read, or whose folder is not one the user chose, is left out
    // alone, and nothing in its folder is touched.
    void restore();

    // The full path of a finished task's file; empty when the task is not finished.
    std::string finishedFile(const std::string& key);
    // What the task's menu offers, the engine asked afresh; nothing when the task is gone or the engine
    // cannot tell.
    std::vector<TaskCommand> commands(const std::string& key);
    bool hasWaiting() const { return !queue_.empty(); }
    // Whether any download runs or waits (DownloadListener::downloadsRunning), as last told.
    bool running() const { return running_; }
    bool hasTasks() const { return !taskMap.empty(); }
    // The tasks' keys in the order of the list.
    const std::vector<std::string>& keys() const { return order_; }
    // The waiting tasks' keys, the next to start first.
    const std::deque<std::string>& waiting() const { return queue_; }
    const DownloadTask* find(const std::string& key) const;

private:
    // Set around each of the list's own calls: when it returns, the listener hears whether downloads
    // still run if that changed, whichever way the call returned.
    class RunningWatch {
    public:
        explicit RunningWatch(DownloadList& list) : list_(list) {}
        ~RunningWatch() { list_.NoteRunning(); }
        RunningWatch(const RunningWatch&) = delete;
        RunningWatch& operator=(const RunningWatch&) = delete;

    private:
        DownloadList& list_;
    };
    // Whether a task runs or waits now.
    bool AnyRunning() const;
    // Tells the listener whether downloads run, if that changed.
    void NoteRunning();
    // After a download ended: the listener hears when that was the last one.
    void NoteEnd();

    DownloadTask* Find(const std::string& key);
    // The task of `key` queried afresh, or null when it is gone, has no handle or the query failed.
    DownloadTask* QueriedTask(const std::string& key);
    // The engine's record for a download: the address, the name and the folder, the referrer, and the
    // hash the finished bytes must have. False when it cannot hold them.
    bool BuildParams(EngineTaskParams& params, const std::string& url, const std::string& fileName,
                     const std::string& saveDir, const std::string& sha256) const;
    std::unique_ptr<DownloadTask> CreateTask(const SavedDownload& what) const;
    void Insert(std::unique_ptr<DownloadTask> task);
    void Erase(std::string key);  // a copy: the key may be the erased task's own name
    void Changed(const DownloadTask& task) { listener_.taskChanged(task); }
    void HandleFailure(DownloadTask& task);
    // Asks for a fresh address in place of the refused one, once for each time the task got going.
    bool Renew(DownloadTask& task);
    // Starts a task that is listed, not running and not waiting, or queues it when no place is free.
    void StartOrQueue(DownloadTask& task);
    // Deletes what the engine keeps of the task's download, unless its file is another download's.
    void DeleteTemporaryFiles(const DownloadTask& task) const;
    // While more run than the limit allows (it was lowered), the latest started go back to waiting,
    // keeping their parts, ahead of those that wait.
    void SendBackOverLimit();
    // Stops and deletes every task with its temporary files, where the engine could stop it.
    void DeleteEveryTask();
    // Tasks started and neither paused nor ended, as last queried.
    std::uint32_t RunningTasks() const;
    // Starts waiting tasks, first in first out, while fewer than the setting's number run and the
    // schedule does not pause them.
    void StartWaiting();
    // The schedule's pause begins: the tasks that download or start go back to waiting.
    void HoldForSchedule();
    // The row of a waiting task: waiting for a place, or for the schedule's pause to end.
    void ShowWaiting(DownloadTask& task);
    // Lists the task as waiting, behind those that wait already.
    void PutInQueue(DownloadTask& task);
    // Takes the task out of the waiting line, if it is in it.
    void TakeFromQueue(DownloadTask& task);
    // A waiting task the user paused: out of the line, it stays paused until the user starts it.
    void HoldWaiting(DownloadTask& task);
    // A task whose address is being renewed, paused: it shows paused, and stays so once the address comes.
    void HoldRenewal(DownloadTask& task);
    // Starts a task that is listed and not running. When its disk cannot hold what it still needs it
    // stays paused; when another download has its file, it goes. Either is told.
    void Launch(DownloadTask& task);
    // Whether the task's folder has room for what it still needs, as far as that is known; if not, says so.
    bool HasRoomFor(const DownloadTask& task);
    // Whether a start that failed did so because another download has the file, which is then the other
    // download's and must not be deleted.
    bool StartFoundFileInUse(XlTaskHandle handle) const;
    // What the kept list holds for the task: a task that runs or waits goes on by itself at the next start,
    // one that is paused or failed waits for the user.
    static SavedDownload Saved(const DownloadTask& task);
    // What the kept list is to hold now: the entries that could not be listed again, then the unfinished
    // tasks in the order of the list.
    std::vector<SavedDownload> Unfinished() const;
    // Writes the unfinished downloads to the kept list when the user keeps them and they changed, so that
    // they come back after a crash as well as after quitting.
    void KeepListCurrent();
    // The folders downloads were started in, as the record beside the kept list has them.
    const std::vector<std::string>& ChosenFolders();
    // Adds the folder a download is started in to the record, before the kept list can name it.
    void RememberFolder(const std::string& folder);
    // Once the kept list was brought back: the record keeps only the folders that listed tasks (and the
    // entries not listed again) are in.
    void ForgetUnusedFolders();

    const DownloadEngine& engine_;
    const DownloadClock& clock_;
    DownloadListener& listener_;
    DownloadAddresses* addresses_ = nullptr;
    const UserTexts* texts_ = &writtenTexts();
    DownloadSettings settings_;

    std::map<std::string, std::unique_ptr<DownloadTask>> taskMap;
    // The keys in the order the tasks were listed, which is the order of the rows.
    std::vector<std::string> order_;
    // The keys of the waiting tasks, the next to start first.
    std::deque<std::string> queue_;
    std::uint64_t starts_ = 0;
    bool schedulePaused_ = false;
    bool running_ = false;
    // What the kept list holds, so that it is written only when that changes.
    std::vector<SavedDownload> kept_;
    // The kept list is rewritten only once what it held was brought back: an engine that failed to start
    // must not cost the user the list. Entries that could not be listed again stay in it.
    bool restored_ = false;
    std::vector<SavedDownload> notRestored_;
    // The record of the folders downloads were started in, once read.
    std::optional<std::vector<std::string>> chosenFolders_;
};

inline constexpr const char* kAlreadyDownloadedText =
    TAV_TEXT("DownloadList", " 已经下载过，点击“确定”将打开下载目录查看！");
inline constexpr const char* kDownloadFailedText =
    TAV_TEXT("DownloadList", " 下载失败，请联系客服处理！\r\n错误原因：");
inline constexpr const char* kBadFileNameText =
    TAV_TEXT("DownloadList", " 不是有效的文件名，无法下载，请联系客服处理！");
// The store's name is one the engine keeps for the temporary files of downloads. Not renamed: the store
// knows the file by its name (a fresh address is asked for by it), and so does the user.
inline constexpr const char* kReservedFileNameText = TAV_TEXT(
    "DownloadList",
    " 以 .part、.part.state 或 .part.state.new 结尾，这是下载中临时文件的名字，无法下载，请联系客服处理！");
inline constexpr const char* kTaskDoesNotFitText = TAV_TEXT(
    "DownloadList",
    " 的下载地址、文件名或下载目录过长（或含有无效字符），无法创建下载任务，请在设置中换一个较短的下载目录，"
    "或联系客服处理！");
inline constexpr const char* kFileInUseText =
    TAV_TEXT("DownloadList", " 正在由其他下载任务下载（可能是另一个打开的客户端），请等它完成后再试！");
