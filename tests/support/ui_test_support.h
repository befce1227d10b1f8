#pragma once

#include <QImage>
#include <Qt>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CControlUI;
class COptionUI;
class CWindowWnd;
class QApplication;

namespace testing_support {

using namespace std::chrono_literals;

// The application object of a UI test, on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise; made once per process. Call it first in every UI test.
QApplication* uiApp();

// Runs the UI thread's events for a while (at least once).
void processEvents(std::chrono::milliseconds duration = 0ms);
// Runs events until the condition holds; false when it still does not after `timeout`.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
// Runs every event posted to the UI thread before the call (posted window messages, work handed over by
// workers), then what those posted in turn: a marker posted behind them is waited for, then a second one
// behind what the first wave posted. The marker that something has not happened: had it been posted, it
// would have been handled by now. False when a marker did not come within `timeout`.
bool flushPostedEvents(std::chrono::milliseconds timeout = 5s);

// Live windows by the name they were created with.
CWindowWnd* findWindow(std::string_view name);
CWindowWnd* waitForWindow(std::string_view name, std::chrono::milliseconds timeout = 5s);
// A control of a window (through the paint manager bound to it), by exact name.
CControlUI* findControl(CWindowWnd* window, std::string_view name);
template <class T>
T* findControlAs(CWindowWnd* window, std::string_view name) {
    return dynamic_cast<T*>(findControl(window, name));
}

// A left click at the centre of the control's widget, through Qt as a user's would arrive.
bool click(CControlUI* control);
// Clicks the option when its ticked state differs from `ticked`.
bool tick(COptionUI* option, bool ticked);
// A key press sent to the window.
bool pressKey(CWindowWnd* window, int qtKey);
// A key press as the keyboard delivers it: to the window's focused widget (the window itself while none
// has the focus), from where Qt passes on what that widget leaves.
bool pressKeyAtFocus(CWindowWnd* window, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The control whose widget has the window's focus; nullptr for none.
CControlUI* focusedControl(CWindowWnd* window);
// Types `text` into the control's widget the way a user would, over all that it held (select all first).
bool typeText(CControlUI* control, std::string_view text);
std::string textOf(const CControlUI* control);

// The window as it is drawn now.
QImage grab(CWindowWnd* window);
bool grabToPng(CWindowWnd* window, const std::filesystem::path& file);

// Replaces the toolkit's steady clock while it lives; time moves only through advance().
class FakeSteadyClock {
public:
    FakeSteadyClock();
    ~FakeSteadyClock();
    FakeSteadyClock(const FakeSteadyClock&) = delete;
    FakeSteadyClock& operator=(const FakeSteadyClock&) = delete;

    void advance(std::chrono::nanoseconds step) { state_->now += step.count(); }
    std::int64_t now() const { return state_->now.load(); }
    // How often the clock has been read. A window that checks its limit on a timer reads it at every
    // tick: a count grown past the one noted after an advance says that a check has seen the new time.
    std::int64_t reads() const { return state_->reads.load(); }

private:
    struct State {
        std::atomic<std::int64_t> now{1'000'000'000'000};
        std::atomic<std::int64_t> reads{0};
    };
    std::shared_ptr<State> state_;
};

// Every regular file under `folder` in a zip archive held in memory, named by its path relative to
// the folder with "/" between components.
std::string zipFolder(const std::filesystem::path& folder);
// A zip archive of the given (name, content) entries.
std::string zipEntries(const std::vector<std::pair<std::string, std::string>>& entries);

// The skin's source folder (src/skin), and the packed skin the tests build windows from: the file
// named by TAVRINEL_SKIN_ZIP when that is set (the build's packed Skin.zip), else src/skin zipped here.
std::filesystem::path skinSourceDir();
std::string packedSkin();
// Installs the packed skin as the toolkit's resource zip.
bool installSkin();

}  // namespace testing_support
