#pragma once

#include "platform/user_texts.h"

#include "download/download_list.h"
#include "download/download_row.h"
#include "download/downloads_end.h"
#include "download/speed_scheduler.h"
#include "ui/toolkit/CNotifyPump.h"
#include "ui/toolkit/ui_types.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CControlUI;
class CListUI;
class CMenuWnd;
class CPaintManagerUI;
class IDialogBuilderCallback;

// The downloads page: shows the download list, one row per task, and takes the user's clicks and menu
// commands to it. The list decides everything (download/download_list.h); this page shows what it hears
// from it. Only the rows near the shown part of the list exist as controls, however many tasks there
// are. What the list tells the user is shown once the call that told it has returned, one message after
// another. What the user chose to happen once every download has ended (the list's menu) comes after a
// countdown window (download/downloads_end.h); while downloads run the machine is kept awake. UI thread only.
class CGameDownload : public CNotifyPump,
                      private DownloadListener,
                      private DownloadAddresses,
                      private DownloadsEndHandler {
public:
    CGameDownload();
    ~CGameDownload() override;

    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback);

    // Lists the download and shows the downloads page, unless the request was refused or ignored.
    void addTask(const AddTaskRequest& request);
    // The main window's refresh: the schedule followed, then every row from the engine.
    void pollTasks();
    void pauseTask(const std::string& key);
    void startTask(const std::string& key);
    void retryTask(const std::string& key);
    void deleteTask(const std::string& key);
    // What to ask before deleting the task: an unfinished one loses what it downloaded. Empty for a
    // finished task, whose file stays, and for one that is not listed.
    std::string deleteQuestion(const std::string& key);
    void revealFile(const std::string& key);
    void pauseAll();
    void startAll();
    // Between refreshes, while tasks wait: fills the places that freed. Returns whether tasks still wait.
    bool startWaiting();
    // Whether tasks wait for a place that may free (not while the schedule pauses them).
    bool hasWaiting() const { return list_.hasWaiting() && !list_.schedulePaused(); }
    // The download limit and the bandwidth schedule of the settings, as they are now, hold from now on:
    // at the start, before the kept downloads come back, and whenever the settings change.
    void followSpeedSettings();
    // The language changed: every row, its menu's words and the schedule's state are said again in it.
    void retellTexts();
    // Whether there is any download to remove.
    bool hasTasks() const { return list_.hasTasks(); }
    // Stops every task and deletes its temporary files; the rows go.
    void removeAll();
    void openSaveFolder();
    // At exit: keeps the unfinished downloads for the next start, or removes them, as the settings say.
    void saveOrRemoveAll();
    // At start, once the engine is up: the rows of the kept list.
    void restoreDownloads();
    // Asks ahead what the machine allows, so that the menu knows it when it opens.
    void prepareEndChoices();
    // What is to happen once every download has ended, for this run.
    void chooseEnd(EndAction action);
    EndAction chosenEnd() const { return end_.chosen(); }

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    // What this page hears from the list.
    void taskAdded(const DownloadTask& task) override;
    void taskChanged(const DownloadTask& task) override;
    void taskRemoved(const std::string& key) override;
    void listCleared() override;
    void tellUser(const std::string& text) override;
    void offerFile(const std::string& text, const std::string& path) override;
    void fileFinished(const DownloadTask& task) override;
    void noticeDesktop(const DownloadNotice& notice) override;
    void downloadsRunning(bool running) override;
    void downloadsEnded() override;
    // Asks the store on a worker, and hands the answer to the list on the UI thread.
    void renew(const DownloadTask& task) override;
    // What the end of the downloads asks for.
    void keepAwake(bool keep) override;
    void showCountdown(EndAction action, int secondsLeft) override;
    void closeCountdown() override;
    void carryOut(EndAction action) override;

    // Hands the list the settings as they are now.
    DownloadList& List();
    void OnClick(TNotifyUI& msg);
    void OpenTaskMenu(const std::string& key);
    void OpenMenu(bool belowCursor);
    // The list menu's choices for the end of the downloads: the one chosen marked, those the machine does
    // not allow greyed.
    void ShowEndChoices();
    CListUI* ListControl() const;
    // The row of `key`, if it exists as a control now, shows what its view says.
    void ShowRow(const std::string& key);
    void ScrollTo(const std::string& key);
    // The list shows as many rows as there are views, and the empty page when there are none.
    void ShowRows();
    void ShowEmptyPage();
    // What the schedule holds now, beside the page's title; nothing outside its windows.
    void ShowScheduleState();

    // A message for the user, or with `reveal` a question whose yes shows that file.
    struct Message {
        std::string text;
        std::string reveal;
    };
    void Post(Message message);
    // Shows the messages posted, in turn, each waiting for the user.
    void ShowPosted();

    // One per task, in the order of the list; what it shows is its task's, but the game's icon.
    struct Row {
        std::string key;
        std::string icon;
    };
    // Fills a row control with what `row`'s task shows; nothing for a task no longer listed.
    void FillRow(CControlUI& control, const Row& row) const;
    std::vector<Row> rows_;

    std::deque<Message> posted_;
    bool showing_ = false;
    bool showPosted_ = false;
    // What a message posted to the event loop finds of this page: null once the page is gone.
    std::shared_ptr<CGameDownload*> self_ = std::make_shared<CGameDownload*>(this);

    std::unique_ptr<CMenuWnd> menu_;
    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    // The windows' steady clock, which tests replace.
    class ToolkitClock : public CountdownClock {
    public:
        std::chrono::steady_clock::time_point now() const override;
    };
    ToolkitClock clock_;
    DownloadsEnd end_{clock_, *this};
    HWND countdown_ = 0;
    DownloadList list_;
    const ScheduleClock& scheduleClock_;
    SpeedScheduler scheduler_;
};

// The end of the downloads that a menu item of the list's menu chooses ("EndPowerOff" ...), its name in
// any case; none for another item.
std::optional<EndAction> EndChoiceOf(const std::string& menuItem);

inline constexpr const char* kSuspendRefusedText = TAV_TEXT("Message", "睡眠失败：系统拒绝了请求。");
inline constexpr const char* kPowerOffRefusedText = TAV_TEXT("Message", "关机失败：系统拒绝了请求。");
