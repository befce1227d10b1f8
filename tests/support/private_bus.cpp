/*
 * Runs a dbus-daemon for one test on a socket in the object's own folder. The constructor writes
 * the configuration, starts the daemon and polls the socket until a connection succeeds, and only
 * then sets the address. The destructor ends the daemon while the folder still exists.
 */
#include "support/private_bus.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// Gives the first candidate that can be executed. An empty path means none was found, which
// available() and the constructor both test for.
fs::path daemonBinary() {
    for (const char* candidate : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon", "/usr/local/bin/dbus-daemon"}) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// A session bus as the desktop's, but for the socket, and without the folders of activatable services.
std::string configFor(const fs::path& socket) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           socket.string() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Whether the bus takes a connection on its socket: the file is there a moment before it listens.
bool takesConnections(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the array, so the zeroed address keeps its terminating
    // null.
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

bool PrivateBus::available() {
    return !daemonBinary().empty();
}

PrivateBus::PrivateBus() {
    const fs::path binary = daemonBinary();
    if (binary.empty()) {
        throw std::runtime_error("dbus-daemon is not installed");
    }
    const fs::path socket = dir_.path() / "bus";
    const fs::path config = dir_.path() / "bus.conf";
    writeFile(config, configFor(socket));
    daemon_ = std::make_unique<BackgroundProgram>(
        binary, std::vector<std::string>{"--config-file=" + config.string(), "--nofork", "--nopidfile"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!takesConnections(socket)) {
        // exitCode() without a timeout only looks and does not wait, so a daemon that ended early
        // is noticed at the next turn instead of after ten seconds. On a throw the destructor does
        // not run, but that of daemon_ does, and it kills what still runs.
        if (!daemon_->started() || daemon_->exitCode() || std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("dbus-daemon did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    address_ = "unix:path=" + socket.string();
}

PrivateBus::~PrivateBus() {
    // This waits for the daemon's end, so it is gone before the members, dir_ among them, are
    // destroyed.
    if (daemon_ != nullptr) {
        daemon_->kill(SIGTERM);
    }
}

}  // namespace testing_support
