// Keyboard use of every dialog: the order Tab visits the controls in, what Enter and Escape do, and
// Enter on a button that Tab has reached.

#include "ui/CLicenseDlg.h"
#include "ui/CMessage.h"
#include "ui/COptionDlg.h"
#include "ui/COrderFiles.h"
#include "ui/CQrcodeDlg.h"
#include "ui/CScheduleDlg.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/keyboard_focus.h"

#include "one_order_fixture.h"
#include "payment_fixture.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

using namespace store_ui;
using testing_support::focusedControl;
using testing_support::pressKeyAtFocus;

constexpr const char* kTwoFiles =
    R"({"code":200,"message":"ok","data":{"status":2,"id":11,"version":101,"files":[)"
    R"({"name":"本体","url":"https://files.test/a.zip","file":"a.zip"},)"
    R"({"name":"补丁","url":"https://files.test/b.zip","file":"b.zip"}]}})";

class DialogKeysTest : public OneOrderTest {
protected:
    void SetUp() override {
        OneOrderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        server.reply("/game/v2/download", jsonReply(kTwoFiles));
        server.reply("/game/v2/startdl", jsonReply(R"({"code":200,"message":"ok"})"));
        payment = std::make_unique<PaymentScript>(server, std::vector<int>{0});
        json::decode(payment->createReply, global().createReply);
        frame = openFrame();
    }

    struct Dialog {
        const char* what;
        const char* window;
        std::function<UINT(DialogKeysTest&)> run;
        // Tab from the dialog as it comes up visits these, then starts again at the first.
        std::vector<std::string> tabOrder;
        std::optional<UINT> enter;  // the end code of Enter; nullopt: Enter leaves the dialog open
        UINT escape;
        // A button that is not the default one, and the end code of Enter once Tab has reached it.
        const char* other;
        UINT otherCode;
        // What the user does before Enter (nothing when empty).
        std::function<void(CWindowWnd*)> prepare;
    };

    static std::vector<Dialog> dialogs() {
        return {
            {"message",
             "msgframe",
             [](DialogKeysTest&) { return ShowMessage("已完成。", 0); },
             {"closebtn", "confirm_btn"},
             IDYES,
             IDYES,
             "closebtn",
             IDNO},
            {"prompt",
             "msgframe",
             [](DialogKeysTest&) { return AskConfirm("要继续吗？", 0); },
             {"closebtn", "cancel_btn", "confirm_btn"},
             IDYES,
             IDYES,
             "cancel_btn",
             IDNO},
            {"prompt that loses something",
             "msgframe",
             [](DialogKeysTest&) { return AskConfirm("要删除吗？", 0, EscapeMeans::Cancel); },
             {"closebtn", "cancel_btn", "confirm_btn"},
             IDYES,
             IDNO,
             "cancel_btn",
             IDNO},
            {"settings",
             "optionframe",
             [](DialogKeysTest&) { return COptionDlg::Run(0); },
             // The manual proxy's fields wait, not enabled, while the session's proxy is chosen.
             {"closebtn",      "ChoiceDir",      "OpenSpace",       "ToClose",         "NoClose",
              "KeepDownloads", "SpeedLimit",     "SpeedSchedule",   "MaxDownloads",    "CreateIco",
              "AutoRun",       "LanguageSystem", "LanguageChinese", "LanguageEnglish", "ProxyTest",
              "ProxyNone",     "ProxySystem",    "ProxyManual",     "Cancal",          "Apply"},
             1,
             0,
             "Cancal",
             0},
            {"bandwidth schedule",
             "scheduleframe",
             [](DialogKeysTest&) {
                 SpeedSchedule schedule = {kNewScheduleWindow};
                 return CScheduleDlg::Run(0, schedule);
             },
             {"closebtn", "Day1", "Day2", "Day3", "Day4", "Day5", "Day6", "Day7", "Start", "End", "Full",
              "Limit", "Pause", "Kbps", "Remove", "AddWindow", "Cancel", "Confirm"},
             1,
             0,
             "Cancel",
             0},
            {"order files",
             "filesframe",
             [](DialogKeysTest& test) { return RunOrderFiles(test.frame->GetHWND(), 1, 0); },
             {"closebtn", "IsDown", "IsDown", "CreateTask"},
             1,
             0,
             "closebtn",
             0,
             // The first file ticked from the keyboard: Tab to its box, Space.
             [](CWindowWnd* window) {
                 pressKeyAtFocus(window, Qt::Key_Tab);
                 pressKeyAtFocus(window, Qt::Key_Tab);
                 pressKeyAtFocus(window, Qt::Key_Space);
             }},
            {"agreement",
             "licenseframe",
             [](DialogKeysTest&) { return CLicenseDlg::Run(0); },
             {"closebtn", "HelpDoc"},
             IDYES,
             IDYES,
             "closebtn",
             IDYES},
            {"payment",
             "payframe",
             [](DialogKeysTest&) { return static_cast<UINT>(RunPayment(0, 30.0f)); },
             {"closebtn", "License"},
             std::nullopt,
             0,
             "closebtn",
             0},
        };
    }

    // Runs the dialog; `act` works it once it is up, active and has all its controls.
    UINT run(const Dialog& dialog, std::function<void(CWindowWnd*)> act) {
        watch.onWindow(dialog.window, [act = std::move(act)](CWindowWnd* window) {
            window->GetWidget()->activateWindow();
            bool ready = waitUntil([&] { return window->GetWidget()->isActiveWindow(); });
            EXPECT_TRUE(ready) << "the dialog came to the front";
            if (auto* files = dynamic_cast<CContainerUI*>(findControl(window, "FileList"))) {
                ready = ready && waitUntil([&] { return files->GetCount() == 2; });
                EXPECT_TRUE(ready) << "the files are listed";
            }
            if (!ready) {
                // Ends the dialog all the same, so that the failure does not leave the test waiting.
                EXPECT_TRUE(testing_support::click(findControl(window, "closebtn")));
                return;
            }
            act(window);
        });
        const UINT code = dialog.run(*this);
        EXPECT_TRUE(flushPostedEvents());
        return code;
    }
    static std::string focusName(CWindowWnd* window) {
        CControlUI* focused = focusedControl(window);
        return focused != nullptr ? focused->GetName() : std::string("(none)");
    }

    std::unique_ptr<PaymentScript> payment;
    CFrameWnd* frame = nullptr;
};

TEST_F(DialogKeysTest, TabVisitsTheControlsInReadingOrderAndEscapeEnds) {
    for (const Dialog& dialog : dialogs()) {
        SCOPED_TRACE(dialog.what);
        std::vector<std::string> forward;
        std::string backFromFirst;
        bool ringOnEach = true;
        const UINT code = run(dialog, [&](CWindowWnd* window) {
            for (std::size_t i = 0; i <= dialog.tabOrder.size(); ++i) {
                pressKeyAtFocus(window, Qt::Key_Tab);
                forward.push_back(focusName(window));
                ringOnEach = ringOnEach && ShowsFocusRing(window->GetWidget()->focusWidget());
            }
            pressKeyAtFocus(window, Qt::Key_Tab, Qt::ShiftModifier);
            backFromFirst = focusName(window);
            pressKeyAtFocus(window, Qt::Key_Escape);
        });
        std::vector<std::string> expected = dialog.tabOrder;
        expected.push_back(dialog.tabOrder.front());
        EXPECT_EQ(forward, expected);
        EXPECT_EQ(backFromFirst, dialog.tabOrder.back());
        EXPECT_TRUE(ringOnEach);
        EXPECT_EQ(code, dialog.escape);
        EXPECT_EQ(findWindow(dialog.window), nullptr);
    }
}

TEST_F(DialogKeysTest, EnterPressesTheDefaultButtonOrTheOneTabReached) {
    for (const Dialog& dialog : dialogs()) {
        SCOPED_TRACE(dialog.what);
        bool stayedOpen = false;
        const UINT code = run(dialog, [&](CWindowWnd* window) {
            const HWND handle = window->GetHWND();
            if (dialog.prepare) {
                dialog.prepare(window);
            }
            pressKeyAtFocus(window, Qt::Key_Return);
            // Some dialogs end once the store has answered; one that should stay has had every chance
            // to end when what the key posted has been handled.
            if (dialog.enter) {
                stayedOpen = !waitUntil([&] { return CWindowWnd::FromHandle(handle) == nullptr; });
            } else {
                EXPECT_TRUE(flushPostedEvents());
                stayedOpen = CWindowWnd::FromHandle(handle) != nullptr;
            }
            if (stayedOpen) {
                EXPECT_TRUE(testing_support::click(findControl(window, "closebtn")));
            }
        });
        EXPECT_EQ(stayedOpen, !dialog.enter.has_value());
        if (dialog.enter) {
            EXPECT_EQ(code, *dialog.enter);
        }
        if (std::string(dialog.what) == "order files") {
            EXPECT_TRUE(waitUntil([&] { return server.requestsTo("/game/v2/startdl").size() == 1; }))
                << "the file ticked with Space went to the downloads";
        }

        const UINT otherCode = run(dialog, [&](CWindowWnd* window) {
            // The focus a dialog comes up with shows no ring, and Enter there is the default button's.
            for (std::size_t i = 0; i < dialog.tabOrder.size(); ++i) {
                pressKeyAtFocus(window, Qt::Key_Tab);
                if (focusName(window) == dialog.other) {
                    break;
                }
            }
            EXPECT_EQ(focusName(window), dialog.other);
            EXPECT_TRUE(ShowsFocusRing(window->GetWidget()->focusWidget()));
            if (focusName(window) != dialog.other) {
                // Ends the dialog all the same, so that a failure does not leave the test waiting.
                EXPECT_TRUE(testing_support::click(findControl(window, "closebtn")));
                return;
            }
            pressKeyAtFocus(window, Qt::Key_Return);
        });
        EXPECT_EQ(otherCode, dialog.otherCode) << dialog.other;
    }
}

// Enter in a field of the settings is the dialog's Apply: what was typed is stored.
TEST_F(DialogKeysTest, EnterInTheSettingsFieldsApplies) {
    const std::vector<Dialog> all = dialogs();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [](const Dialog& d) { return std::string_view(d.what) == "settings"; });
    ASSERT_NE(found, all.end());
    const Dialog& settings = *found;
    const UINT code = run(settings, [&](CWindowWnd* window) {
        EXPECT_TRUE(testing_support::typeText(findControl(window, "SpeedLimit"), "256"));
        pressKeyAtFocus(window, Qt::Key_Return);
    });
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(global().settings.speedLimit, 256u);
}

}  // namespace
