#pragma once

#include "support/run_program.h"
#include "support/temp_home.h"
#include "support/test_x_server.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace screen_reader {

// One object as a screen reader finds it through AT-SPI, with what it holds that is shown.
struct Accessible {
    std::string role;  // AT-SPI's name for it: "frame", "dialog", "push button", "list item" ...
    std::string name;
    std::string description;
    std::set<std::string> states;  // of those a reader tells: "checked", "selected", "focused" ...
    std::vector<Accessible> children;
};

// A desktop for screen readers of the test's own: an X server, a private session bus with AT-SPI's bus
// launcher on it (which runs the accessibility bus and its registry), and this process's Qt made to show
// its windows there with its accessibility on. The programs end with the object, at the process's end:
// the application object, once made, stays on its display until then.
class ReaderDesktop {
public:
    // Why a desktop cannot be made on this machine (a program it needs is missing); empty when it can.
    static std::string Missing();
    // Made on the first call, which must come before the process's application object: it points this
    // process's display, session bus and Qt platform at the desktop.
    static ReaderDesktop& Instance();
    ~ReaderDesktop();

    // What went wrong while starting it; empty once it runs.
    const std::string& Failure() const { return failure_; }

    // The windows shown now, as a screen reader reads them, while this thread (the UI thread) answers
    // the reader. With `title`, once a window of that title shows. Empty when none shows within seconds.
    std::vector<Accessible> ReadWindows(const std::string& title = {});

private:
    ReaderDesktop();
    // What the programs of the desktop run with: its display and bus, a home and runtime folder of its own.
    std::map<std::string, std::string> Environment() const;

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::TestXServer> display_;
    std::unique_ptr<testing_support::BackgroundProgram> bus_;
    std::unique_ptr<testing_support::BackgroundProgram> launcher_;
    std::string busAddress_;
    std::string failure_;
};

// A tree as a reader would list it, one object a line, indented under what holds it, the layouts left
// out: "dialog “设置” [modal]", "  push button “关闭” (关闭窗口) [focused]".
std::string Outline(const Accessible& accessible, int depth = 0);

}  // namespace screen_reader
