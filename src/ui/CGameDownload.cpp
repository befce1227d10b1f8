/*
 * Puts the download list on screen and carries the user's commands to it. Clicks and the main
 * window's calls go down to the list, mostly through List(), which hands over fresh settings
 * first; what the list reports comes back through the listener methods, which keep rows_ in step
 * and refresh the row controls. News about running and ended downloads passes on to end_, which
 * calls back here for the countdown, for keeping the machine awake and for the final action. Work
 * that finishes later, on a worker or in the event loop, holds a weak reference to self_ and does
 * nothing once the page is gone. User messages wait in posted_ and are shown one at a time,
 * outside the list's own calls.
 */
#include "ui/CGameDownload.h"
#include "ui/toolkit/ui_text.h"

#include "download/engine_binding.h"
#include "download/saved_downloads.h"
#include "platform/ascii_case.h"
#include "schedule/schedule_text.h"
#include "service/store_settings.h"
#include "state/CGlobal.h"
#include "store/files_requests.h"
#include "tasks/thread_pool.h"
#include "ui/CCountdownDlg.h"
#include "ui/CMessage.h"
#include "ui/completion_sound.h"
#include "ui/desktop_notices.h"
#include "ui/download_row_controls.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/power_control.h"
#include "ui/shell_open.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/translated_texts.h"
#include "ui/ui_thread.h"

#include <QCursor>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// The task menu's icons, beside those of the general menu.
constexpr const char* kPauseIcon = "file='Menu/PauseAll.png'";
constexpr const char* kStartIcon = "file='Menu/Start.png'";
constexpr const char* kDeleteIcon = "file='Menu/Delete.png'";
constexpr const char* kLocateIcon = "file='Menu/Locate.png'";
// The list menu's choices for the end of the downloads, marked as options.
constexpr const char* kChosenIcon = "file='Common/Radio.png' source='16,0,32,16'";
// Both marks are cut from one picture, side by side: the left 16 pixels are the empty mark, the
// next 16 the filled one.
constexpr const char* kNotChosenIcon = "file='Common/Radio.png' source='0,0,16,16'";

struct EndChoice {
    const char* item;
    EndAction action;
};
// The names serve twice: EndChoiceOf turns a clicked item into its action, and ShowEndChoices
// looks up the menu's controls by them. A name changed here must change in DownMenu.xml too, or
// the item is neither marked nor recognised.
constexpr EndChoice kEndChoices[] = {
    {"EndNothing", EndAction::Nothing},
    {"EndQuit", EndAction::Quit},
    {"EndSuspend", EndAction::Suspend},
    {"EndPowerOff", EndAction::PowerOff},
};

// Searches the items of the home reply as it is now. An entry with the right id but no icon is
// passed over, so a later entry with the same id can still supply one; with no match the result is
// empty.
std::string iconOf(std::int32_t gameId) {
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (item.id == gameId && !item.icon.empty()) {
            return item.icon;
        }
    }
    return {};
}

// Builds a new copy from the global settings at each call, so nothing here goes stale. The list
// file is derived from the settings file's path, and the referrer from the current files host.
DownloadSettings currentSettings() {
    const CGlobal& global = *CGlobal::Instance();
    DownloadSettings settings;
    settings.saveDir = global.settings.saveDir;
    settings.maxDownloads = global.settings.maxDownloads;
    settings.keepDownloads = global.settings.keepDownloads != 0;
    settings.listFile = SavedDownloadsFile(global.settingsFile);
    settings.referrer = "https://" + filesHost() + "/getfiles";
    return settings;
}

// The menu item of a task command: its name for the main window's menu handler, and its icon.
struct TaskMenuItem {
    const char* name;
    const char* icon;
};

// Start and Retry share an icon but not a name, because the menu handler tells commands apart by
// name. The return after the switch covers a value outside the enumeration, which gets an item
// without name or icon.
TaskMenuItem menuItemOf(TaskCommand command) {
    switch (command) {
        case TaskCommand::Pause:
            return {"PauseTask", kPauseIcon};
        case TaskCommand::Start:
            return {"StartTask", kStartIcon};
        case TaskCommand::Retry:
            return {"RetryTask", kStartIcon};
        case TaskCommand::Delete:
            return {"DeleteTask", kDeleteIcon};
        case TaskCommand::Reveal:
            return {"SelectTask", kLocateIcon};
    }
    return {"", ""};
}

}  // namespace

// An absent result means the item is not one of these choices, which differs from
// EndAction::Nothing: "endnothing" yields Nothing, while "PauseTask" yields no value.
std::optional<EndAction> EndChoiceOf(const std::string& menuItem) {
    for (const EndChoice& choice : kEndChoices) {
        if (equalsIgnoringCase(menuItem, choice.item)) {
            return choice.action;
        }
    }
    return std::nullopt;
}

// Wraps the toolkit's nanosecond count as a steady_clock time point, so countdown times compare
// with each other but not with times taken from steady_clock itself if the toolkit's clock has
// been replaced.
std::chrono::steady_clock::time_point CGameDownload::ToolkitClock::now() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(SteadyNowNanoseconds()));
}

// Members are built in the order the class declares them, whatever the order written here: list_
// and scheduleClock_ must stay declared before scheduler_, which takes both.
CGameDownload::CGameDownload()
    : list_(SharedEngine(), systemDownloadClock(), *this),
      scheduleClock_(systemScheduleClock()),
      scheduler_(scheduleClock_, list_, [](std::uint32_t kibPerSecond) { ApplySpeedLimit(kibPerSecond); }) {
    list_.setAddresses(this);
    list_.setTexts(translatedTexts());
}

// The pointer behind self_ is cleared first, because self_ itself lives until the members are
// destroyed. A callback that runs in between, for instance while the countdown window is ending,
// can still lock its weak reference but then finds null and leaves the page alone.
CGameDownload::~CGameDownload() {
    *self_ = nullptr;
    // A countdown outlives no main window: what it would end is ending anyway.
    if (auto* countdown = dynamic_cast<CCountdownDlg*>(CWindowWnd::FromHandle(countdown_))) {
        countdown->End();
    }
}

void CGameDownload::SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback) {
    manager_ = manager;
    builderCallback_ = builderCallback;
}

bool CGameDownload::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameDownload> map[] = {{"click", "", &CGameDownload::OnClick}};
    return DispatchNotifyMap(this, map, msg);
}

// For calls that make the list act. Lookups such as find() use list_ directly and do not need the
// settings renewed.
DownloadList& CGameDownload::List() {
    // Read at every call: a change in the settings holds for what the list does next.
    list_.setSettings(currentSettings());
    return list_;
}

// Null before SetManager, and when the layout has no list of that name, so callers check the
// result.
CListUI* CGameDownload::ListControl() const {
    return manager_ != nullptr ? dynamic_cast<CListUI*>(manager_->FindControl("DownloadList")) : nullptr;
}

// The task is looked up again by its key at each fill, since a Row keeps no copy of the task's
// state, just its key and icon.
void CGameDownload::FillRow(CControlUI& control, const Row& row) const {
    if (const DownloadTask* task = list_.find(row.key)) {
        FillRowControls(control, task->row, row.icon, row.key,
                        TaskButtonTip(OfferedCommands(*task), translatedTexts()));
    }
}

// A row's position in rows_ is also its tile index in the control, and this lookup depends on the
// two staying equal. A row without a control at the moment needs nothing: the tile source fills it
// from the current task when it is made.
void CGameDownload::ShowRow(const std::string& key) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
    CListUI* list = ListControl();
    if (found == rows_.end() || list == nullptr) {
        return;
    }
    if (CControlUI* control = list->GetTile(static_cast<int>(found - rows_.begin()))) {
        FillRow(*control, *found);
    }
}

// With tiles already present, changing the count is enough, as the source stays installed. With
// none, at first use or after the list was emptied, the source is installed together with the
// count.
void CGameDownload::ShowRows() {
    CListUI* list = ListControl();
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
            return builder.CreateFromText(*layout, builderCallback_, manager_, nullptr, "DownloadItem.xml");
        };
        // The index is checked against rows_ as it is when the control asks, not as it was when
        // the count was set: with three rows, index 3 is ignored instead of reading past the end.
        source.show = [this](CControlUI& row, int index) {
            if (index >= 0 && index < static_cast<int>(rows_.size())) {
                FillRow(row, rows_[static_cast<std::size_t>(index)]);
            }
        };
        source.reuse = false;
        list->SetTileSource(count, std::move(source));
    }
    ShowEmptyPage();
}

// Needs manager_ to be set, and does not check it; ShowRows and pollTasks both make sure of the
// list control before calling. Tab 0 holds the list, tab 1 the empty page.
void CGameDownload::ShowEmptyPage() {
    if (auto* frame = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("TaskFrame"))) {
        frame->SelectItem(rows_.empty() ? 1 : 0);
    }
}

// The file name is the row's key from here on. The icon is looked up once, now, and kept, so a
// later home reply does not change it.
void CGameDownload::taskAdded(const DownloadTask& task) {
    rows_.push_back({task.fileName, iconOf(task.gameId)});
    ShowRows();
}

void CGameDownload::taskChanged(const DownloadTask& task) {
    ShowRow(task.fileName);
}

// Rows after the removed one move up: with a, b and c, removing b makes c index 1. That is why the
// whole list is refreshed and not a single row.
void CGameDownload::taskRemoved(const std::string& key) {
    std::erase_if(rows_, [&](const Row& row) { return row.key == key; });
    ShowRows();
}

// rows_ is emptied before the control, so a row asked for in the meantime is out of range and is
// left unfilled.
void CGameDownload::listCleared() {
    rows_.clear();
    if (CListUI* list = ListControl()) {
        list->RemoveAll();
    }
    ShowRows();
}

void CGameDownload::tellUser(const std::string& text) {
    Post({text, {}});
}

// The path is what makes ShowPosted ask a question; tellUser leaves it empty and gets a plain
// message.
void CGameDownload::offerFile(const std::string& text, const std::string& path) {
    Post({text, path});
}

void CGameDownload::fileFinished(const DownloadTask&) {
    PlayCompletionSound();
}

void CGameDownload::noticeDesktop(const DownloadNotice& notice) {
    SessionNotices().post(notice);
}

// end_ answers this and downloadsEnded() through the handler methods below: keepAwake,
// showCountdown, closeCountdown and carryOut.
void CGameDownload::downloadsRunning(bool running) {
    end_.downloadsRunning(running);
}

void CGameDownload::downloadsEnded() {
    end_.downloadsEnded();
}

void CGameDownload::keepAwake(bool keep) {
    SystemPower().keepAwake(keep);
}

// Called again while the window is up, this updates that window instead of opening a second one.
void CGameDownload::showCountdown(EndAction action, int secondsLeft) {
    if (auto* shown = dynamic_cast<CCountdownDlg*>(CWindowWnd::FromHandle(countdown_))) {
        shown->Show(action, secondsLeft);
        return;
    }
    // The window's timer looks at the clock; what it sees is the core's to decide. The page may have
    // gone by the time either runs.
    const auto onPage = [self = std::weak_ptr<CGameDownload*>(self_)](void (DownloadsEnd::*what)()) {
        // The callable holds a weak reference, so the countdown window does not keep self_ alive.
        // Both tests are needed: the lock fails once self_ is destroyed, and the pointer is null
        // while the destructor is still running.
        return [self, what] {
            if (const auto page = self.lock(); page != nullptr && *page != nullptr) {
                ((*page)->end_.*what)();
            }
        };
    };
    countdown_ =
        CCountdownDlg::Open(action, secondsLeft, onPage(&DownloadsEnd::tick), onPage(&DownloadsEnd::cancel));
}

void CGameDownload::closeCountdown() {
    if (auto* shown = dynamic_cast<CCountdownDlg*>(CWindowWnd::FromHandle(countdown_))) {
        shown->End();
    }
    // A cleared handle makes the next showCountdown open a new window.
    countdown_ = 0;
}

void CGameDownload::carryOut(EndAction action) {
    // Makes the callback for a refusal by the system. The text is captured as a bare pointer,
    // which is enough for the constants passed below but would not be for a temporary string.
    const auto tell = [self = std::weak_ptr<CGameDownload*>(self_)](const char* text) {
        return [self, text] {
            if (const auto page = self.lock(); page != nullptr && *page != nullptr) {
                (*page)->Post({text, {}});
            }
        };
    };
    // Quit is posted, not sent, so this call returns to end_ before the main window acts on it.
    // The power actions report back through the callback if they are refused.
    switch (action) {
        case EndAction::Quit:
            ::PostMessage(MainWindowHandle(), frame_msg::kQuitNow);
            break;
        case EndAction::Suspend:
            SystemPower().suspend(tell(kSuspendRefusedText));
            break;
        case EndAction::PowerOff:
            SystemPower().powerOff(tell(kPowerOffRefusedText));
            break;
        case EndAction::Nothing:
            break;
    }
}

void CGameDownload::prepareEndChoices() {
    SystemPower().refresh();
}

void CGameDownload::chooseEnd(EndAction action) {
    end_.choose(action);
}

// The answer travels from the worker to the UI thread and then to addressRenewed(), matched by the
// file name. The task's fields are copied into the lambdas because the task may be removed from
// the list before the store answers.
void CGameDownload::renew(const DownloadTask& task) {
    const auto answer = [self = std::weak_ptr<CGameDownload*>(self_), key = task.fileName](std::string url) {
        // The list lives on the UI thread, and the page may have gone meanwhile.
        RunOnUiThread([self, key, url = std::move(url)] {
            if (const auto page = self.lock(); page != nullptr && *page != nullptr) {
                (*page)->List().addressRenewed(key, url);
            }
        });
    };
    try {
        // On a worker: the store may be slow to answer, and the list goes on meanwhile.
        ThreadPool::Instance()->commit(
            [answer, order = task.orderNo, game = task.gameId, version = task.versionId,
             file = task.fileName] { answer(requestFileAddress(order, game, version, file)); });
    } catch (const std::runtime_error&) {
        // The pool did not take the work. An empty address is sent the same way as a real one,
        // still through the event loop, so the list hears back and is not called from inside its
        // own call to renew().
        answer({});
    }
}

// showPosted_ means a run of ShowPosted is queued, showing_ that one is under way; either will
// reach this message, so no second run is needed. If one list call posts three messages, the first
// queues the run and the other two just join the queue.
void CGameDownload::Post(Message message) {
    posted_.push_back(std::move(message));
    if (showPosted_ || showing_) {
        return;  // shown after those before it
    }
    showPosted_ = true;
    // After the list's call has returned: a message's dialog runs a loop of its own, in which the list
    // goes on (refreshes, clicks) and must not be in the middle of something.
    RunOnUiThread([self = std::weak_ptr<CGameDownload*>(self_)] {
        if (const auto page = self.lock(); page != nullptr && *page != nullptr) {
            (*page)->ShowPosted();
        }
    });
}

// The queue is read again after each dialog, so messages posted while one was up are shown by this
// same loop.
void CGameDownload::ShowPosted() {
    showPosted_ = false;
    showing_ = true;
    // A local copy, because the page can be destroyed during a dialog's event loop and self_ with
    // it. After a dialog no member may be touched until this has been checked, and the early
    // return below therefore leaves showing_ as it is.
    const std::weak_ptr<CGameDownload*> self = self_;
    while (!posted_.empty()) {
        if (CWindowWnd::FromHandle(MainWindowHandle()) == nullptr) {
            posted_.clear();  // the main window has closed: nothing more is for the user
            break;
        }
        // Taken out of the queue before the dialog opens, since posts arriving meanwhile change
        // posted_.
        const Message message = std::move(posted_.front());
        posted_.pop_front();
        if (message.reveal.empty()) {
            ShowMessage(message.text, MainWindowHandle());
        } else if (AskConfirm(message.text, MainWindowHandle()) == IDYES) {
            ShellReveal(message.reveal);
        }
        if (const auto page = self.lock(); page == nullptr || *page == nullptr) {
            return;  // the page went while the message was up
        }
    }
    showing_ = false;
}

void CGameDownload::addTask(const AddTaskRequest& request) {
    // Without the list there is nowhere to show a download.
    if (ListControl() == nullptr) {
        return;
    }
    // A refused or ignored request ends here: the user stays on the current page and nothing is
    // scrolled.
    if (List().add(request)) {
        ::PostMessage(MainWindowHandle(), frame_msg::kShowDownloads);
        // Once the page is shown: a list that is not has no height to scroll in.
        RunOnUiThread([self = std::weak_ptr<CGameDownload*>(self_), key = request.fileName] {
            if (const auto page = self.lock(); page != nullptr && *page != nullptr) {
                (*page)->ScrollTo(key);
            }
        });
    }
}

// The position is searched for at the moment of scrolling, as rows may have come or gone since the
// scroll was queued; a row that has gone is ignored.
void CGameDownload::ScrollTo(const std::string& key) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
    if (CListUI* list = ListControl(); list != nullptr && found != rows_.end()) {
        list->EnsureVisible(static_cast<int>(found - rows_.begin()));
    }
}

// List() comes first so that the schedule acts on a list with current settings. The schedule is
// followed even when the list control is missing; just the page's own refresh is skipped then.
void CGameDownload::pollTasks() {
    DownloadList& list = List();
    // First: a download the schedule has just paused shows no speed.
    scheduler_.follow();
    ShowScheduleState();
    if (manager_ == nullptr || ListControl() == nullptr) {
        return;
    }
    ShowEmptyPage();
    list.poll();
}

// The list gets its settings before the schedule, so whatever the new schedule makes the list do
// already runs under them.
void CGameDownload::followSpeedSettings() {
    const AppSettings& settings = CGlobal::Instance()->settings;
    list_.setSettings(currentSettings());
    scheduler_.setSchedule(settings.speedSchedule, settings.speedLimit);
    ShowScheduleState();
}

void CGameDownload::retellTexts() {
    list_.retell();
    ShowScheduleState();
}

void CGameDownload::ShowScheduleState() {
    CControlUI* label = manager_ != nullptr ? manager_->FindControl("ScheduleState") : nullptr;
    if (label == nullptr) {
        return;
    }
    // Said again at each refresh: "明天 08:00" becomes "08:00" at midnight.
    const std::string text =
        ScheduleStateText(scheduler_.state(), scheduleClock_.wallNow(), translatedTexts());
    // An unchanged text leaves the label untouched, since this runs at each refresh. Visibility
    // follows the text: an empty one hides the label.
    if (label->GetText() != text) {
        label->SetText(text);
        label->SetVisible(!text.empty());
    }
}

bool CGameDownload::startWaiting() {
    return List().startWaiting();
}

void CGameDownload::pauseTask(const std::string& key) {
    List().pause(key);
}

void CGameDownload::startTask(const std::string& key) {
    List().start(key);
}

void CGameDownload::retryTask(const std::string& key) {
    List().retry(key);
}

void CGameDownload::deleteTask(const std::string& key) {
    List().remove(key);
}

std::string CGameDownload::deleteQuestion(const std::string& key) {
    const DownloadTask* task = list_.find(key);
    if (task == nullptr) {
        return {};
    }
    // Copied before the list is called again, so the task pointer is not used after that call.
    const std::string name = ShownRowName(task->row);
    if (!List().finishedFile(key).empty()) {
        return {};
    }
    return FillIn(UiText("Message", "确定删除下载任务“%1”吗？\n已下载的部分将被删除。"), {name});
}

// An unfinished or unlisted task gives an empty path, and nothing happens.
void CGameDownload::revealFile(const std::string& key) {
    if (const std::string file = List().finishedFile(key); !file.empty()) {
        ShellReveal(file);
    }
}

void CGameDownload::pauseAll() {
    List().pauseAll();
}

void CGameDownload::startAll() {
    List().startAll();
}

void CGameDownload::removeAll() {
    List().removeAll();
}

void CGameDownload::openSaveFolder() {
    ShellOpen(CGlobal::Instance()->settings.saveDir);
}

void CGameDownload::saveOrRemoveAll() {
    List().saveOrRemoveAll();
}

void CGameDownload::restoreDownloads() {
    if (ListControl() != nullptr) {
        List().restore();
    }
}

void CGameDownload::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return;
    }
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "Control")) {
        // The rows come from one layout, so the button's name is the same in each; its user data
        // carries the key of the task it belongs to.
        OpenTaskMenu(msg.pSender->GetUserData());
    } else if (equalsIgnoringCase(name, "DownMore")) {
        OpenMenu(true);
        ShowEndChoices();
    } else if (equalsIgnoringCase(name, "ToOpenDir")) {
        openSaveFolder();
    }
}

// The old menu is destroyed before the new one is created; passing the new menu straight to
// reset() would have both exist for a moment. Both uses load the same layout, and OpenTaskMenu
// then replaces the items. Below the cursor means 10 pixels lower: a click at y 300 opens the menu
// at 310.
void CGameDownload::OpenMenu(bool belowCursor) {
    menu_.reset();
    QPoint point = QCursor::pos();
    if (belowCursor) {
        point.ry() += 10;
    }
    menu_.reset(CMenuWnd::CreateMenu("DownMenu.xml", point, MainWindowMenuCommands()));
}

// Must follow OpenMenu, as it changes the items of the open menu. With Quit chosen, EndQuit gets
// the filled mark and the other three the empty one. What is greyed rests on the answers known so
// far, from prepareEndChoices() or the previous opening, so the menu does not wait for the system.
void CGameDownload::ShowEndChoices() {
    if (menu_ == nullptr) {
        return;
    }
    PowerControl& power = SystemPower();
    for (const EndChoice& choice : kEndChoices) {
        auto* item = dynamic_cast<CMenuElementUI*>(menu_->GetManager().FindControl(choice.item));
        if (item == nullptr) {
            continue;
        }
        const bool chosen = end_.chosen() == choice.action;
        item->SetIcon(chosen ? kChosenIcon : kNotChosenIcon);
        item->SetEnabled(choice.action == EndAction::Suspend    ? power.canSuspend()
                         : choice.action == EndAction::PowerOff ? power.canPowerOff()
                                                                : true);
        // The mark is a picture: a reader hears the choice in the item's name.
        item->SetAccessibleName(FillIn(chosen ? UiText("CGameDownload", "下载完成后%1，已选择")
                                              : UiText("CGameDownload", "下载完成后%1"),
                                       {item->GetText()}));
    }
    // For the next time: what the machine allows may change (another user logged in, a policy changed).
    power.refresh();
}

// The main window is brought up first, and the commands are read before any menu is made, so a
// task that offers none, or is no longer listed, opens no empty menu.
void CGameDownload::OpenTaskMenu(const std::string& key) {
    if (CWindowWnd* main = CWindowWnd::FromHandle(MainWindowHandle())) {
        main->ShowWindow(true, true);
    }
    // What the list says works now, which is what the row's button says it offers.
    const std::vector<TaskCommand> commands = List().commands(key);
    if (commands.empty()) {
        return;
    }
    OpenMenu(false);
    CMenuUI* menu = menu_ != nullptr ? menu_->GetMenuUI() : nullptr;
    if (menu == nullptr) {
        return;
    }
    // A reader hears the menu under the name of the button that opened it.
    if (QWidget* window = menu_->GetWidget()) {
        window->setWindowTitle(QString::fromStdString(FillIn(UiText("CGameDownload", "任务操作 %1"), {key})));
    }
    // The layout's items belong to the general list menu; they make way for this task's commands.
    menu->RemoveAll();
    for (const TaskCommand command : commands) {
        const TaskMenuItem made = menuItemOf(command);
        // The key goes with the item because its name, such as "PauseTask", says what to do but
        // not to which task.
        if (CMenuElementUI* item =
                menu->AddMenuItem(made.name, TaskCommandText(command, translatedTexts()), key)) {
            item->SetIcon(made.icon);
        }
    }
    // The menu was sized for the layout's items, so it is measured again now that they have been
    // replaced.
    menu_->ResizeMenu();
}
