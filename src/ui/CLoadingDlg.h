#pragma once

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/ui_interfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class CControlUI;
class CGlobal;
class RequestWindow;
class WindowRequest;

// A store request as the loading window runs it, on a worker: it reports by ending `window`, which it
// may outlive (the store's request functions have this shape).
using LoadingJob = std::function<void(CGlobal& global, RequestWindow& window)>;

// How a loading window ended, besides its code.
struct LoadingEnd {
    // It gave up on a job that had not answered: the job told the user nothing.
    bool byLimit = false;
    // The job told the user that the store's reply cannot be used: nothing is to be added, such as
    // that the network failed.
    bool unusableReply = false;
};

// The small window that runs one store request: it commits the job it is given to the worker pool and
// waits modally over its owner until the job ends it, 1 for success and 0 for failure. It gives up with
// 0 once more than 30 seconds have passed since it was made.
class CLoadingDlg : public CWindowWnd, public INotifyUI {
public:
    CLoadingDlg(LoadingJob job, HWND owner);
    ~CLoadingDlg() override;

    void Notify(TNotifyUI&) override {}

    static constexpr UINT kLimitTimer = 1297;
    static constexpr int kLimitSeconds = 30;

protected:
    std::string_view GetWindowClassName() const override { return "UILoadView"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND) override { delete this; }

private:
    void StartLoading();
    // Ends the window with `code` unless its job has ended it already.
    void EndByItself(UINT code);

    CPaintManagerUI paintManager_;
    CControlUI* loadingAnim_ = nullptr;
    UINT timerId_ = 0;
    HWND owner_;
    LoadingJob job_;
    std::int64_t createdAt_;
    std::shared_ptr<WindowRequest> request_;  // the job's view of this window
    LoadingEnd* how_ = nullptr;               // the caller's

    friend int RunLoading(LoadingJob job, HWND owner, LoadingEnd* how);
};

// Runs `job` behind the loading window, modal over `owner` (0 for none); returns 1 when the job
// succeeded and 0 otherwise. An empty job ends the window at once with 0. With `how`, tells how it
// ended besides. UI thread only.
int RunLoading(LoadingJob job, HWND owner, LoadingEnd* how = nullptr);
