#pragma once

#include "service/request_window.h"
#include "ui/toolkit/ui_types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// A store request's view of one of our windows, shared by the window and the request's job, which may
// outlive the window. The job runs on a worker; every call hands its work over to the UI thread.
//
// The window has ended once either side ended it or its native window is gone; whichever ends it first
// decides the end code, and from then on the job's calls do nothing.
class WindowRequest : public RequestWindow, public std::enable_shared_from_this<WindowRequest> {
public:
    explicit WindowRequest(HWND window) : window_(window) {}

    // Shows the message dialog on the UI thread and waits until it is dismissed. Returns at once when
    // the window has ended, and gives up waiting if it ends before the dialog could be shown.
    void showMessage(MessageOwner owner, const std::string& text) override;
    void showUnusableReply(MessageOwner owner, const std::string& text) override;
    // On the UI thread: unless the window has ended, runs `apply` and closes the window with `code`.
    void end(int code, std::function<void()> apply = {}) override;
    bool ended() const override;

    // UI thread: the window ends itself (its time limit). True when this call ended it, in which case
    // the caller closes the window.
    bool endByWindow() { return !ended_.exchange(true); }

    HWND window() const { return window_; }
    // Whether the request has had something shown to the user (its answer, or why there is none).
    bool toldUser() const { return told_; }
    // Whether it told the user that the store's reply cannot be used: the opener adds nothing to that.
    bool toldUnusableReply() const { return toldUnusable_; }

private:
    HWND ownerFor(MessageOwner owner) const;

    const HWND window_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> told_{false};
    std::atomic<bool> toldUnusable_{false};
};
