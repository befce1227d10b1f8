#pragma once

#include "ui/loading_request.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/ui_interfaces.h"

#include <cstdint>
#include <memory>
#include <string>

class CControlUI;
class WindowRequest;

// The small window that runs one store request: it commits the request named by its argument to the
// worker pool and waits modally over its owner until the request ends it, 1 for success and 0 for
// failure. It gives up with 0 once more than 30 seconds have passed since it was made.
class CLoadingDlg : public CWindowWnd, public INotifyUI {
public:
    CLoadingDlg(std::string argument, HWND owner);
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
    // Ends the window with `code` unless its request has ended it already.
    void EndByItself(UINT code);

    CPaintManagerUI paintManager_;
    CControlUI* loadingAnim_ = nullptr;
    UINT timerId_ = 0;
    HWND owner_;
    std::string argument_;
    LoadingRequest request_;
    std::int64_t createdAt_;
    std::shared_ptr<WindowRequest> job_;
    bool* endedByLimit_ = nullptr;  // the caller's, set when the window gives up on its request

    friend int RunLoading(const std::string& argument, HWND owner, bool* endedByLimit);
};

// Runs the request named by `argument` (see loading_request.h) behind the loading window, modal over
// `owner` (0 for none); returns 1 when the request succeeded and 0 otherwise. With `endedByLimit`, tells
// whether the window gave up on a request that had not answered (the request then told the user
// nothing). UI thread only.
int RunLoading(const std::string& argument, HWND owner, bool* endedByLimit = nullptr);
