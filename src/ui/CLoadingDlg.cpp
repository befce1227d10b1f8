/*
 * Runs one job on the thread pool behind a small modal window and turns its outcome into a return
 * code. RunLoading makes the window, WM_CREATE starts the job, and ShowModal waits until the job
 * or the window itself ends it. The two sides share a WindowRequest, which settles which of them
 * ends the window. A timer ends a wait that has gone on too long.
 */
#include "ui/CLoadingDlg.h"

#include "state/CGlobal.h"
#include "tasks/thread_pool.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/ui_application.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/window_request.h"

#include <stdexcept>
#include <utility>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

CLoadingDlg::CLoadingDlg(LoadingJob job, HWND owner)
    : owner_(owner), job_(std::move(job)), createdAt_(SteadyNowNanoseconds()) {}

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
                // The division drops the fraction: 30.9 seconds count as 30 and pass, so the limit
                // acts from 31 on.
                const std::int64_t seconds = (SteadyNowNanoseconds() - createdAt_) / kNanosecondsPerSecond;
                if (seconds > kLimitSeconds) {
                    KillTimer(kLimitTimer);
                    // A job busy telling the user something has answered; one that has not is news.
                    if (request_ != nullptr && !request_->ended() && !request_->toldUser() &&
                        how_ != nullptr) {
                        how_->byLimit = true;
                    }
                    EndByItself(0);
                }
                return 0;
            }
            break;
        case WM_CLOSE:
            KillTimer(kLimitTimer);
            if (request_ != nullptr && how_ != nullptr) {
                // Copied out while the window still exists, because the object deletes itself on
                // its final message.
                how_->unusableReply = request_->toldUnusableReply();
            }
            break;
        case WM_SYSCOMMAND:
            // The window keeps its size; closing it the user's way ends it with 0.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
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

    // Made before the job is committed, which takes its own share and so can still use it after
    // the window has gone.
    request_ = std::make_shared<WindowRequest>(GetHWND());
    timerId_ = SetTimer(kLimitTimer, 100) ? kLimitTimer : 0;

    if (!job_) {
        EndByItself(0);
        return;
    }
    // Reached here, on the UI thread: the first use of the application state creates it.
    CGlobal& global = *CGlobal::Instance();
    try {
        // The future is dropped: the job reports by ending this window.
        ThreadPool::Instance()->commit(
            [job = std::move(job_), window = request_, &global] { job(global, *window); });
    } catch (const std::runtime_error&) {
        // No job will report now, so the window has to end itself or the caller would wait until
        // the limit.
        EndByItself(0);
    }
}

void CLoadingDlg::EndByItself(UINT code) {
    // Closes only when endByWindow grants it, so a result the job has already given is not
    // overwritten.
    if (request_ == nullptr || request_->endByWindow()) {
        Close(code);
    }
}

int RunLoading(LoadingJob job, HWND owner, LoadingEnd* how) {
    EnsureUiApplication();
    if (how != nullptr) {
        *how = {};
    }
    auto* dialog = new CLoadingDlg(std::move(job), owner);
    // Set before Create, since WM_CREATE already starts the job and may end the window.
    dialog->how_ = how;
    if (dialog->Create(owner, "loading", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST) == 0) {
        // Without a window no final message comes to delete the object.
        delete dialog;
        return 0;
    }
    dialog->CenterWindow();
    return static_cast<int>(dialog->ShowModal());
}
