#include "ui/COrderFiles.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"
#include "state/CGlobal.h"
#include "store/files_requests.h"
#include "tasks/thread_pool.h"
#include "ui/CGameDownload.h"
#include "ui/CMessage.h"
#include "ui/list_rows.h"
#include "ui/main_window.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/ui_thread.h"
#include "ui/window_request.h"

#include <optional>
#include <stdexcept>

// The files window as its store requests see it. The fetch runs on a worker and hands what it found to
// the UI thread, where it is dropped once the user has closed the window.
class FilesRequest : public FilesWindow {
public:
    // `orderNo`: the order the files are bought with, empty for a member's; each file keeps it, so that
    // the download list can ask the store for a fresh address.
    FilesRequest(HWND window, std::string orderNo)
        : window_(std::make_shared<WindowRequest>(window)), orderNo_(std::move(orderNo)) {}

    void showMessage(MessageOwner owner, const std::string& text) override {
        if (!OnUiThread()) {
            window_->showMessage(owner, text);
        } else if (!window_->ended()) {
            ShowMessage(text, owner == MessageOwner::ThisWindow ? window_->window() : MainWindowHandle());
        }
    }
    void end(int code, std::function<void()> apply = {}) override { window_->end(code, std::move(apply)); }
    bool ended() const override { return window_->ended(); }

    void showFiles(ServiceReply<OrderFilesData> reply) override {
        RunOnUiThread([window = window_, reply = std::move(reply)]() mutable {
            if (auto* files = Open(*window)) {
                files->ShowFiles(std::move(reply));
            }
        });
    }
    void showFailed() override {
        RunOnUiThread([window = window_] {
            if (auto* files = Open(*window)) {
                files->ShowFailed();
            }
        });
    }
    void addDownload(int32_t gameId, int32_t versionId, const OrderFile& file) override {
        // To the download list on the UI thread, where it lives; nothing once the main window is gone.
        RunOnUiThread([request = AddTaskRequest{gameId, versionId, file.name, file.file, file.url, orderNo_,
                                                file.sha256}] {
            if (CGameDownload* downloads = MainWindowDownloads()) {
                downloads->addTask(request);
            }
        });
    }

    bool endByWindow() { return window_->endByWindow(); }

private:
    static COrderFiles* Open(const WindowRequest& window) {
        return window.ended() ? nullptr : dynamic_cast<COrderFiles*>(CWindowWnd::FromHandle(window.window()));
    }

    std::shared_ptr<WindowRequest> window_;
    const std::string orderNo_;
};

namespace {

std::string orderNumberOf(std::int32_t orderIndex) {
    for (const OrderInfo& order : CGlobal::Instance()->ordersReply.data.orders) {
        if (order.index == orderIndex) {
            return order.order;
        }
    }
    return {};
}

}  // namespace

COrderFiles::COrderFiles(HWND owner, std::int32_t orderIndex, std::int32_t membershipMode)
    : CDialogBase("OrderFiles.xml"), owner_(owner), orderIndex(orderIndex), membershipMode(membershipMode) {}

COrderFiles::~COrderFiles() = default;

LRESULT COrderFiles::HandleDialogMessage(UINT uMsg, WPARAM, LPARAM, bool& handled) {
    handled = false;
    if (uMsg == WM_CLOSE && request_ != nullptr) {
        // Whoever closes the window, the fetch has nothing left to show in it.
        request_->endByWindow();
    }
    return 0;
}

void COrderFiles::InitDialog() {
    fileList_ = dynamic_cast<CContainerUI*>(FindControl("FileList"));
    createTask_ = FindControl("CreateTask");
    if (createTask_ != nullptr) {
        createTask_->SetVisible(false);
    }
    if (auto* gif = dynamic_cast<CGifAnimUI*>(FindControl("Loading"))) {
        gif->PlayGif();
    }
    if (auto* bar = dynamic_cast<CTabLayoutUI*>(FindControl("FilesBar"))) {
        bar->SelectItem(1);
    }
    request_ = std::make_shared<FilesRequest>(
        GetHWND(), membershipMode != 0 ? std::string() : orderNumberOf(orderIndex));
    try {
        if (membershipMode != 0) {
            ThreadPool::Instance()->commit(
                [request = request_] { requestMemberFiles(*CGlobal::Instance(), *request); });
        } else {
            ThreadPool::Instance()->commit([request = request_, index = orderIndex] {
                requestOrderFiles(*CGlobal::Instance(), index, *request);
            });
        }
    } catch (const std::runtime_error&) {
        ShowFailed();
    }
}

void COrderFiles::ShowFiles(ServiceReply<OrderFilesData> reply) {
    filesReply = std::move(reply);
    assignIndexes(filesReply.data);
    int count = 0;
    const std::optional<std::string> layout = CPaintManagerUI::LoadResource("FileItem.xml");
    for (const OrderFile& file : filesReply.data.files) {
        if (fileList_ == nullptr || !layout) {
            break;
        }
        CDialogBuilder builder;
        CControlUI* row = builder.CreateFromText(*layout, nullptr, &paintManager_, nullptr, "FileItem.xml");
        if (row == nullptr) {
            continue;
        }
        if (CControlUI* name = row->FindControl("Name")) {
            name->SetText(file.name);
        }
        if (CControlUI* tick = row->FindControl("IsDown")) {
            SetTagId(tick, file.index);
            tick->SetAccessibleName(file.name);
        }
        if (fileList_->Add(row)) {
            ++count;
        } else {
            delete row;
        }
    }
    fileCount_ = count;
    ShowFileCount();
    if (auto* bar = dynamic_cast<CTabLayoutUI*>(FindControl("FilesBar"))) {
        bar->SelectItem(0);
    }
    if (createTask_ != nullptr) {
        createTask_->SetVisible(true);
    }
}

void COrderFiles::ShowFailed() {
    if (CControlUI* failed = FindControl("Failed")) {
        failed->SetVisible(true);
    }
}

void COrderFiles::Notify(TNotifyUI& msg) {
    // A click anywhere on a file's row, its name included, ticks or unticks it as its box would.
    if (msg.sType == "itemclick" && fileList_ != nullptr && msg.pSender == fileList_) {
        if (CControlUI* row = fileList_->GetItemAt(static_cast<int>(msg.wParam))) {
            if (auto* tick = dynamic_cast<COptionUI*>(row->FindControl("IsDown"))) {
                tick->Selected(!tick->IsSelected());
            }
        }
        return;
    }
    CDialogBase::Notify(msg);
}

void COrderFiles::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) {
        return;
    }
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "closebtn")) {
        Close(0);
    } else if (equalsIgnoringCase(name, "CreateTask")) {
        StartDownloads();
    }
}

void COrderFiles::StartDownloads() {
    std::vector<int32_t> ticked;
    for (int i = 0; fileList_ != nullptr && i < fileList_->GetCount(); ++i) {
        CControlUI* row = fileList_->GetItemAt(i);
        auto* tick = dynamic_cast<COptionUI*>(row->FindControl("IsDown"));
        if (tick != nullptr && tick->IsSelected() && row->FindControl("Name") != nullptr) {
            ticked.push_back(static_cast<int32_t>(tick->GetTag()));
        }
    }
    if (starting_ || request_ == nullptr) {
        return;  // the notice for the first click is under way
    }
    if (ticked.empty() && fileList_ != nullptr && fileList_->GetCount() > 0) {
        // Files to choose from and none chosen: the user is told, and the window stays for the choice.
        ShowMessage(kNoFileTickedText, GetHWND());
        return;
    }
    starting_ = true;
    try {
        // On a worker: the store may be slow to take the notice, and the window must not freeze meanwhile.
        // The files go to the download list, and the window ends, once the store has taken it.
        ThreadPool::Instance()->commit([request = request_, reply = filesReply, ticked = std::move(ticked)] {
            requestStartDownload(reply, ticked, *request);
        });
    } catch (const std::runtime_error&) {
        starting_ = false;
    }
}

UINT RunOrderFiles(HWND owner, std::int32_t orderIndex, std::int32_t membershipMode) {
    return CDialogBase::RunModal(new COrderFiles(owner, orderIndex, membershipMode), owner, "filesframe");
}

std::string FileCountText(int count) {
    return UiText("OrderFiles", "共计：%n 个文件", nullptr, count);
}

void COrderFiles::ShowFileCount() {
    if (CControlUI* fileCount = FindControl("FileCount")) {
        fileCount->SetText(FileCountText(fileCount_));
    }
}

void COrderFiles::RetranslateUi() {
    // Before the list arrives the layout's placeholder is shown, which the toolkit says again itself.
    if (fileList_ != nullptr && fileList_->GetCount() > 0) {
        ShowFileCount();
    }
}
