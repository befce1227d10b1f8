#include "ui/window_request.h"

#include "ui/CMessage.h"
#include "ui/main_window.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/ui_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// How a message handed to the UI thread is getting on.
struct MessageHandOver {
    std::mutex lock;
    std::condition_variable changed;
    bool shown = false;      // the dialog is up (or has been)
    bool done = false;       // dismissed, or dropped because the window had ended
    bool abandoned = false;  // the job stopped waiting before the dialog came up
};

constexpr auto kEndedCheck = std::chrono::milliseconds(50);

}  // namespace

bool WindowRequest::ended() const {
    return ended_.load() || !::IsWindow(window_);
}

HWND WindowRequest::ownerFor(MessageOwner owner) const {
    switch (owner) {
        case MessageOwner::ThisWindow:
            return window_;
        case MessageOwner::MainWindow:
            return MainWindowHandle();
        case MessageOwner::NoWindow:
            return 0;
    }
    return 0;
}

void WindowRequest::showMessage(MessageOwner owner, const std::string& text) {
    if (ended()) {
        return;
    }
    told_ = true;
    auto handOver = std::make_shared<MessageHandOver>();
    // Dialogs belong to the UI thread: the job hands the text over and waits for the answer.
    RunOnUiThread([self = shared_from_this(), handOver, owner, text] {
        {
            std::lock_guard guard(handOver->lock);
            if (handOver->abandoned || self->ended()) {
                handOver->done = true;
                handOver->changed.notify_all();
                return;
            }
            handOver->shown = true;
        }
        ShowMessage(text, self->ownerFor(owner));
        std::lock_guard guard(handOver->lock);
        handOver->done = true;
        handOver->changed.notify_all();
    });

    std::unique_lock lock(handOver->lock);
    while (!handOver->done) {
        if (handOver->changed.wait_for(lock, kEndedCheck, [&] { return handOver->done; })) {
            break;
        }
        // A window that has ended will not take the message any more; a message already up is waited
        // for, since the user is reading it.
        if (!handOver->shown && ended()) {
            handOver->abandoned = true;
            return;
        }
    }
}

void WindowRequest::showUnusableReply(MessageOwner owner, const std::string& text) {
    if (!ended()) {
        toldUnusable_ = true;
    }
    showMessage(owner, text);
}

void WindowRequest::end(int code, std::function<void()> apply) {
    RunOnUiThread([self = shared_from_this(), code, apply = std::move(apply)] {
        if (!::IsWindow(self->window_) || self->ended_.exchange(true)) {
            return;
        }
        if (apply) {
            apply();
        }
        ::PostMessage(self->window_, WM_CLOSE, static_cast<WPARAM>(code));
    });
}
