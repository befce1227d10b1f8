#include "screen_reader.h"

#include "support/ui_test_support.h"

#include <QLibraryInfo>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <sstream>

namespace screen_reader {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kXServer = "/usr/bin/Xvfb";
const fs::path kBusDaemon = "/usr/bin/dbus-daemon";
const fs::path kPython = TAVRINEL_ATSPI_PYTHON;
const fs::path kTreeReader = TAVRINEL_ATSPI_TREE;

fs::path busLauncher() {
    for (const char* place :
         {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"}) {
        if (::access(place, X_OK) == 0) {
            return place;
        }
    }
    return {};
}

// A session bus that anyone on it may use and that starts nothing by itself.
constexpr const char* kBusConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type from = 0;
    for (;;) {
        const auto tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) {
            return fields;
        }
        from = tab + 1;
    }
}

// The reader's lines ("depth, role, name, description, states", tab-separated) as trees.
std::vector<Accessible> parseTree(const std::string& text) {
    std::vector<Accessible> windows;
    std::vector<Accessible*> path;  // the object last read at each depth
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() != 5 || fields[0].empty()) {
            continue;
        }
        const std::size_t depth = std::stoul(fields[0]);
        Accessible read{fields[1], fields[2], fields[3], {}, {}};
        std::istringstream states(fields[4]);
        for (std::string state; std::getline(states, state, ',');) {
            read.states.insert(state);
        }
        if (depth == 0) {
            windows.push_back(std::move(read));
            path = {&windows.back()};
        } else if (depth <= path.size()) {
            path.resize(depth);
            path.back()->children.push_back(std::move(read));
            path.push_back(&path.back()->children.back());
        }
    }
    return windows;
}

}  // namespace

std::string ReaderDesktop::Missing() {
    if (::access(kXServer.c_str(), X_OK) != 0) {
        return "no X server to show windows on (scripts/setup installs xvfb)";
    }
    if (::access(kBusDaemon.c_str(), X_OK) != 0) {
        return "no D-Bus daemon for a private session bus (scripts/setup installs dbus-daemon)";
    }
    if (busLauncher().empty()) {
        return "no AT-SPI bus launcher (scripts/setup installs at-spi2-core)";
    }
    // Without a display or a bus to talk to: the check asks nothing of the desktop the test runs on.
    const testing_support::ProgramOptions bare{
        .environment = std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}}};
    if (kPython.empty() ||
        testing_support::runProgram(kPython, {"-c", "import pyatspi"}, bare).exitCode != 0) {
        return "no Python with pyatspi to read the windows (scripts/setup installs python3-pyatspi)";
    }
    const fs::path xcb =
        fs::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms" / "libqxcb.so";
    if (!fs::exists(xcb)) {
        return "no Qt platform for X, " + xcb.string() + " (scripts/setup installs qt6-qpa-plugins)";
    }
    return {};
}

ReaderDesktop& ReaderDesktop::Instance() {
    // Ended at the process's end, after whatever Qt made on the way (its bus connections among them).
    static ReaderDesktop desktop;
    return desktop;
}

ReaderDesktop::ReaderDesktop() {
    fs::create_directory(dir_.path() / "run");
    fs::permissions(dir_.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    testing_support::writeFile(dir_.path() / "bus.conf", kBusConfig);

    display_ = std::make_unique<testing_support::TestXServer>("1280x800x24");
    if (display_->display().empty()) {
        failure_ = "Xvfb did not start";
        return;
    }
    testing_support::AnnouncedProgram bus = testing_support::startAnnounced(
        kBusDaemon,
        {"--config-file=" + (dir_.path() / "bus.conf").string(), "--nofork", "--print-address={fd}"},
        {.parentDeathSignal = SIGTERM});
    bus_ = std::move(bus.program);
    busAddress_ = bus.announcement;
    if (busAddress_.empty()) {
        failure_ = "the session bus did not start";
        return;
    }
    // It starts the accessibility bus at once and names it on the session bus, where Qt looks for it.
    launcher_ = std::make_unique<testing_support::BackgroundProgram>(
        busLauncher(), std::vector<std::string>{"--launch-immediately"},
        testing_support::ProgramOptions{.environment = Environment(), .parentDeathSignal = SIGTERM});
    if (!launcher_->started()) {
        failure_ = "the AT-SPI bus launcher did not start";
        return;
    }
    ::setenv("DISPLAY", display_->display().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_.path() / "run").c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt's bridge to AT-SPI, whether or not the desktop says a screen reader runs.
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    ::setenv("QT_ACCESSIBILITY", "1", 1);
}

ReaderDesktop::~ReaderDesktop() {
    // The launcher ends the accessibility bus it started (and with it the registry) when asked to end.
    if (launcher_ != nullptr) {
        launcher_->kill(SIGTERM);
    }
    if (bus_ != nullptr) {
        bus_->kill(SIGTERM);
    }
}

std::map<std::string, std::string> ReaderDesktop::Environment() const {
    return {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", dir_.path().string()},
        {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
        {"DISPLAY", display_->display()},
        {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
        {"GSETTINGS_BACKEND", "memory"},
    };
}

std::vector<Accessible> ReaderDesktop::ReadWindows(const std::string& title) {
    if (!failure_.empty()) {
        return {};
    }
    const std::map<std::string, std::string> environment = Environment();
    std::vector<std::string> args{kTreeReader.string(), "10"};
    if (!title.empty()) {
        args.push_back(title);
    }
    // On a thread of its own: the reader asks this process, whose UI thread answers it meanwhile.
    auto reading = std::async(std::launch::async, [&] {
        return testing_support::runProgram(kPython, args, {.environment = environment});
    });
    testing_support::waitUntil([&] { return reading.wait_for(0s) == std::future_status::ready; }, 30s);
    const testing_support::ProgramResult read = reading.get();
    return read.exitCode == 0 ? parseTree(read.output) : std::vector<Accessible>{};
}

std::string Outline(const Accessible& accessible, int depth) {
    // A layout says nothing: what it holds is read as if it stood in its place.
    if (accessible.role == "filler" && accessible.name.empty() && depth > 0) {
        std::string text;
        for (const Accessible& child : accessible.children) {
            text += Outline(child, depth);
        }
        return text;
    }
    std::string text = std::string(static_cast<std::size_t>(depth) * 2, ' ') + accessible.role;
    if (!accessible.name.empty()) {
        text += " “" + accessible.name + "”";
    }
    if (!accessible.description.empty()) {
        text += " (" + accessible.description + ")";
    }
    for (const char* told : {"checked", "selected", "focused", "modal"}) {
        if (accessible.states.count(told) != 0) {
            text += std::string(" [") + told + "]";
        }
    }
    text += "\n";
    for (const Accessible& child : accessible.children) {
        text += Outline(child, depth + 1);
    }
    return text;
}

}  // namespace screen_reader
