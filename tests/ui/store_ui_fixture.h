#pragma once

#include "download/CDownWrapper.h"
#include "download/engine_binding.h"
#include "i18n/language.h"
#include "service/common_values.h"
#include "service/transport.h"
#include "state/CGlobal.h"
#include "store/catalogue_requests.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/ui_test_support.h"
#include "tasks/thread_pool.h"
#include "ui/CFrameWnd.h"
#include "ui/COptionDlg.h"
#include "ui/desktop_notices.h"
#include "ui/power_control.h"
#include "ui/shell_open.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"

#include <gtest/gtest.h>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace store_ui {

using namespace std::chrono_literals;
using testing_support::findControl;
using testing_support::findWindow;
using testing_support::flushPostedEvents;
using testing_support::HttpsTestServer;
using testing_support::processEvents;
using testing_support::Reply;
using testing_support::textOf;
using testing_support::waitUntil;

inline const std::string kHwid = "0123456789abcdef0123456789abcdef";

inline Reply jsonReply(std::string body) {
    Reply reply;
    reply.body = std::move(body);
    return reply;
}

// One game of a catalogue reply.
struct Game {
    int id;
    std::string product;
    bool visible = true;
};

// A catalogue reply with these games and options (a JSON object's members, without braces).
inline std::string catalogueReply(const std::vector<Game>& games,
                                  const std::string& options = "\"pack\":1,\"price\":99.5") {
    std::string items;
    for (const Game& game : games) {
        if (!items.empty()) {
            items += ",";
        }
        items += "{\"id\":" + std::to_string(game.id) + ",\"product\":\"" + game.product +
                 "\",\"visible\":" + (game.visible ? "true" : "false") + ",\"logo\":\"\",\"icon\":\"\"}";
    }
    return "{\"code\":200,\"message\":\"ok\",\"data\":{\"verify\":1,\"advanced\":0,\"options\":{" + options +
           "},\"items\":[" + items + "]}}";
}

// The catalogue request as the client runs it at start-up, on the real clock, for the loading window.
inline void requestCatalogue(CGlobal& global, RequestWindow& window) {
    requestHome(global, window);
}

// Runs an action on a window as soon as it is up, from inside whatever modal loop is running then:
// the way a user answers a dialog that blocks the code that opened it.
class WindowWatch {
public:
    WindowWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    }

    // Once, for the next window called `name` that is visible.
    void onWindow(std::string name, std::function<void(CWindowWnd*)> action) {
        pending_.push_back({std::move(name), std::move(action)});
        if (!timer_.isActive()) {
            timer_.start();
        }
    }
    // Clicks `control` in the next window called `name`.
    void clickIn(std::string name, std::string control) {
        onWindow(std::move(name), [control](CWindowWnd* window) {
            EXPECT_TRUE(testing_support::click(findControl(window, control))) << control;
        });
    }
    // Every action has been run to its end.
    bool idle() const { return pending_.empty() && *running_ == 0; }

private:
    struct Pending {
        std::string name;
        std::function<void(CWindowWnd*)> action;
    };

    void poll() {
        if (pending_.empty()) {
            return;
        }
        CWindowWnd* window = findWindow(pending_.front().name);
        if (window == nullptr || window->GetWidget() == nullptr || !window->GetWidget()->isVisible()) {
            return;
        }
        Pending next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        // Run from the event loop rather than inside this timer's tick: a modal loop the action starts
        // then still sees the ticks that answer its dialogs.
        const HWND handle = window->GetHWND();
        ++*running_;
        QMetaObject::invokeMethod(
            &timer_,
            [this, handle, next = std::move(next), running = running_]() mutable {
                if (CWindowWnd* shown = CWindowWnd::FromHandle(handle)) {
                    next.action(shown);
                } else {
                    // A window an earlier action had just closed, seen again before it went away: the
                    // action is for the next window of that name.
                    pending_.insert(pending_.begin(), std::move(next));
                }
                --*running;
            },
            Qt::QueuedConnection);
    }

    QTimer timer_;
    std::vector<Pending> pending_;
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};

// The desktop's notices, as the windows post them.
class RecordedNotices : public DesktopNotices {
public:
    void post(const DownloadNotice& notice) override { posted.push_back(notice); }
    std::vector<DownloadNotice> posted;
};

// The machine's power as the windows use it: it allows what the test says and notes what is asked of it,
// "keep awake", "let sleep", "suspend", "power off".
class RecordedPower : public PowerControl {
public:
    void refresh() override { ++refreshes; }
    bool canSuspend() const override { return suspendAllowed; }
    bool canPowerOff() const override { return powerOffAllowed; }
    void keepAwake(bool keep) override { calls.push_back(keep ? "keep awake" : "let sleep"); }
    void suspend(std::function<void()> refused) override { act("suspend", refused); }
    void powerOff(std::function<void()> refused) override { act("power off", refused); }

    bool suspendAllowed = true;
    bool powerOffAllowed = true;
    bool refuse = false;
    int refreshes = 0;
    std::vector<std::string> calls;

private:
    void act(const char* what, const std::function<void()>& refused) {
        calls.push_back(what);
        if (refuse) {
            refused();
        }
    }
};

// Every test of the store's windows: a fresh home and application state, the packed skin, a test
// store on loopback, the engine this build made, and the shell, the folder chooser, the desktop's notices
// and the machine's power replaced by recorders.
class StoreUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::uiApp();
        resumeStoreTransfers();  // an earlier test's main window cancelled them as it closed
        ASSERT_TRUE(testing_support::installSkin());
        setCommonValues(
            {.channel = "main", .hwid = kHwid, .verify = "Test machine_VER_2.0", .version = 20240131235959});
        CGlobal::Destroy();
        CGlobal* global = CGlobal::Instance();
        global->settingsFile = home.configHome() / "Tavrinel2" / "settings.json";
        global->listDrives = [this] { return std::vector<DriveRoot>{{home.path(), 8ull << 30}}; };
        SetShellOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        SetShellRevealer([this](const std::string& file) {
            revealed.push_back(file);
            return true;
        });
        SetDesktopNotices(&notices);
        SetPowerControl(&power);
        SetEngineBinding(
            std::make_unique<DownEngine::CDownWrapper>(std::filesystem::path(TAVRINEL_ENGINE_LIBRARY_PATH)));
        // My orders are fetched whenever their page shows: none unless a test says otherwise.
        server.reply("/game/v2/orders",
                     jsonReply(R"({"code":200,"message":"ok","data":{"advanced":0,"orders":[]}})"));
    }

    void TearDown() override {
        // A test that chose English leaves the next one the Chinese the texts are written in.
        InstallUiLanguage(UiLanguage::Chinese);
        CFrameWnd::Destroy();
        for (CWindowWnd* window : CWindowWnd::AllWindows()) {
            window->DestroyWindow();
        }
        // The engine reads its trust (the test store's CA file) when it starts: the next test's starts anew.
        EngineBinding().unInit();
        ThreadPool::Destroy();
        processEvents();
        SetShellOpener({});
        SetShellRevealer({});
        SetDesktopNotices(nullptr);
        SetPowerControl(nullptr);
        COptionDlg::SetFolderChooser({});
    }

    CGlobal& global() { return *CGlobal::Instance(); }

    // Answers each of the next `count` message dialogs with `button`, noting its text in `told`.
    void answerMessages(std::vector<std::string>& told, int count = 1, const char* button = "confirm_btn") {
        for (int i = 0; i < count; ++i) {
            watch.onWindow("msgframe", [&told, button](CWindowWnd* message) {
                told.push_back(textOf(findControl(message, "Output")));
                EXPECT_TRUE(testing_support::click(findControl(message, button)));
            });
        }
    }

    // The main window over the catalogue of `reply`, as start-up leaves it.
    CFrameWnd* openFrame() {
        CFrameWnd* frame = CFrameWnd::Instance();
        EXPECT_NE(frame->Create(0, "Tavrinel2.0", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE), 0u);
        EXPECT_TRUE(flushPostedEvents()) << "what the new window posted to itself";
        return frame;
    }

    testing_support::TempHome home;
    HttpsTestServer server;
    testing_support::ScopedEnv storeHost{"TAVRINEL_STORE_HOST", server.hostPort()};
    testing_support::ScopedEnv trust{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    WindowWatch watch;
    std::vector<std::string> opened;
    std::vector<std::string> revealed;
    RecordedNotices notices;
    RecordedPower power;
};

}  // namespace store_ui
