/*
 * Runs one store request on a worker thread behind a modal window and turns its outcome into the
 * window's end code. RunLoading creates the window; on WM_CREATE the layout is attached and
 * StartLoading decodes the argument, picks the job and commits it to the pool. The worker and the
 * window share a WindowRequest, while a timer polls the time since construction so that the window
 * can give up by itself.
 */
#include "ui/CLoadingDlg.h"

#include "state/CGlobal.h"
#include "store/catalogue_requests.h"
#include "store/order_requests.h"
#include "tasks/thread_pool.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/ui_application.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/window_request.h"

#include <functional>
#include <stdexcept>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// The job for a selector, or an empty function for a selector that names none.
std::function<void(CGlobal&, RequestWindow&)> jobFor(int16_t method) {
    switch (method) {
        case loading_method::kCatalogue:
            return [](CGlobal& global, RequestWindow& window) { requestHome(global, window); };
        case loading_method::kGameDetails:
            return requestGame;
        case loading_method::kCreateOrder:
            return requestCreate;
        case loading_method::kMyOrders:
            return requestOrders;
        case loading_method::kCreateMembership:
            return requestCreateVip;
        case loading_method::kReport:
            return [](CGlobal&, RequestWindow& window) { requestReport(window); };
        default:
            // An empty function makes StartLoading end the window with 0 instead of committing
            // anything.
            return {};
    }
}

}  // namespace

CLoadingDlg::CLoadingDlg(std::string argument, HWND owner)
    : owner_(owner), argument_(std::move(argument)), createdAt_(SteadyNowNanoseconds()) {}

CLoadingDlg::~CLoadingDlg() = default;

LRESULT CLoadingDlg::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_CREATE:
            AttachLayout(*this, paintManager_, "LoadingDlg.xml");
            paintManager_.AddNotifier(this);
            StartLoading();
            return 0;
        case WM_TIMER:
            if (wParam == kLimitTimer) {
                // The division drops the fraction and the test below is strict, so the window
                // gives up at 31 seconds: 30.9 counts as 30 and the wait goes on.
                const std::int64_t seconds = (SteadyNowNanoseconds() - createdAt_) / kNanosecondsPerSecond;
                if (seconds > kLimitSeconds) {
                    KillTimer(kLimitTimer);
                    // A request busy telling the user something has answered; one that has not is news.
                    if (job_ != nullptr && !job_->ended() && !job_->toldUser() && endedByLimit_ != nullptr) {
                        *endedByLimit_ = true;
                    }
                    EndByItself(0);
                }
                return 0;
            }
            break;
        case WM_CLOSE:
            // Only the timer is dealt with here; the break lets the message go on to the paint
            // manager and DefWindowProc.
            KillTimer(kLimitTimer);
            break;
        case WM_SYSCOMMAND:
            // The window keeps its size; closing it the user's way ends it with 0.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
                // The system uses the low four bits of the command itself, hence the mask: 0xF032,
                // from a double-click on the caption, still matches SC_MAXIMIZE, 0xF030.
                return 0;
            }
            break;
        default:
            break;
    }
    bool handled = false;
    const LRESULT result = paintManager_.MessageHandler(uMsg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(uMsg, wParam, lParam);
}

void CLoadingDlg::StartLoading() {
    loadingAnim_ = paintManager_.FindControl("Loading");
    if (auto* gif = dynamic_cast<CGifAnimUI*>(loadingAnim_)) {
        gif->PlayGif();
    }

    // Shared with the worker's lambda, so it stays valid for the job even when this dialog is
    // deleted first.
    job_ = std::make_shared<WindowRequest>(GetHWND());
    bool readable = true;
    try {
        json::decode(argument_, request_);
    } catch (const json::Error&) {
        readable = false;
    }
    timerId_ = SetTimer(kLimitTimer, 100) ? kLimitTimer : 0;

    // An unreadable argument and an unknown method both leave this empty, so one test covers the
    // two cases.
    const auto job = readable ? jobFor(request_.method) : nullptr;
    if (!job) {
        EndByItself(0);
        return;
    }
    // Reached here, on the UI thread: the first use of the application state creates it.
    CGlobal& global = *CGlobal::Instance();
    // When the pool refuses the job, nothing else would end the window before the time limit, so
    // it ends at once with 0.
    try {
        // The future is dropped: the job reports by ending this window.
        ThreadPool::Instance()->commit([job, window = job_, &global] { job(global, *window); });
    } catch (const std::runtime_error&) {
        EndByItself(0);
    }
}

void CLoadingDlg::EndByItself(UINT code) {
    // The worker may be ending the window at the same moment; endByWindow tells whether this side
    // came first, and only then is Close called.
    if (job_ == nullptr || job_->endByWindow()) {
        Close(code);
    }
}

int RunLoading(const std::string& argument, HWND owner, bool* endedByLimit) {
    EnsureUiApplication();
    if (endedByLimit != nullptr) {
        *endedByLimit = false;
    }
    auto* dialog = new CLoadingDlg(argument, owner);
    // Set before Create, which already starts the job through WM_CREATE.
    dialog->endedByLimit_ = endedByLimit;
    if (dialog->Create(owner, "loading", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST) == 0) {
        // OnFinalMessage deletes the dialog along with its window; without a window it has to be
        // deleted here.
        delete dialog;
        return 0;
    }
    dialog->CenterWindow();
    return static_cast<int>(dialog->ShowModal());
}
