/*
 * Gives the toolkit tests a recording window and a base fixture. LayoutWindow loads a named layout
 * from the installed skin and logs notifications and messages for a test to inspect. UiTest starts
 * the application and destroys remaining windows afterwards, so tests do not see each other's.
 */
#pragma once

#include "support/ui_test_support.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/WindowImplBase.h"

#include <gtest/gtest.h>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ui_testing {

using namespace std::chrono_literals;

struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Keeps the sender's name rather than its pointer, so a note can be read after the control is
// gone.
struct Noted {
    std::string type;
    std::string sender;
    WPARAM wParam;
    LPARAM lParam;
};

// A window built from one layout of a test skin that records what reaches it.
class LayoutWindow : public WindowImplBase {
public:
    explicit LayoutWindow(std::string skinFile) : skinFile_(std::move(skinFile)) {}

    // The note is taken before the hook runs, so it is there even if the hook changes the message.
    // NotifyPump comes last.
    void Notify(TNotifyUI& msg) override {
        notes.push_back({msg.sType, msg.pSender != nullptr ? msg.pSender->GetName() : std::string(),
                         msg.wParam, msg.lParam});
        if (onNotify) {
            onNotify(msg);
        }
        NotifyPump(msg);
    }

    std::vector<Noted> notes;
    std::vector<Received> received;
    std::function<void(TNotifyUI&)> onNotify;
    // Set this only for a window made with new; it then deletes itself on its final message.
    bool deleteOnFinal = false;

protected:
    std::string_view GetWindowClassName() const override { return "TestWindow"; }
    std::string GetSkinFile() override { return skinFile_; }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg >= WM_USER || uMsg == WM_TIMER) {
            received.push_back({uMsg, wParam, lParam});
        }
        // Recording leaves the message unhandled, so normal processing continues.
        bHandled = false;
        return 0;
    }
    void OnFinalMessage(HWND) override {
        if (deleteOnFinal) {
            delete this;
        }
    }

private:
    std::string skinFile_;
};

// Every UI test: the offscreen application, and no window left behind.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::uiApp(); }
    void TearDown() override {
        for (CWindowWnd* window : CWindowWnd::AllWindows()) {
            window->DestroyWindow();
        }
        testing_support::processEvents();
    }

    // Installs a skin made of these files as the toolkit's resource zip.
    static void installFiles(const std::vector<std::pair<std::string, std::string>>& files) {
        const std::string zip = testing_support::zipEntries(files);
        // A failure here returns from this helper only; the calling test runs on.
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), zip.size()));
    }
};

}  // namespace ui_testing
