/*
 * Runs a private D-Bus session bus and, on request, a gnome-keyring-daemon that serves the Secret
 * Service on it. The constructor starts the bus, points the test's own environment at it and waits
 * until it answers; only then can the keyring daemon be started and its name awaited. Readiness is
 * judged by asking the bus through dbus-send who owns a name. stop() undoes everything, and the
 * failure paths that call it do so because a constructor that throws gets no destructor call.
 */
#include "support/secret_service_bus.h"

#include "support/proxy_servers.h"
#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

namespace {

constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
constexpr const char* kBusSend = "/usr/bin/dbus-send";

// An empty `env` means the test's own environment, not an empty one. The result is -1 when the
// start fails, which end() then passes over. Where setpriv is present its words come first, so
// argv[0] is setpriv and the program follows as its argument.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions) {
    std::vector<std::string> argStorage = dyingWithTheTest();
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argStorage) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStorage = env;
    std::vector<char*> envp;
    for (auto& entry : envStorage) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), env.empty() ? environ : envp.data()) !=
        0) {
        return -1;
    }
    return pid;
}

// Takes the id by reference and sets it to -1 after reaping, so ending the same process again does
// nothing.
void end(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
}

}  // namespace

// dbus-send counts too, since nameOwned() needs it even for a bus without a secret store.
bool SecretServiceBus::available() {
    return ::access(kBusDaemon, X_OK) == 0 && ::access(kKeyringDaemon, X_OK) == 0 &&
           ::access(kBusSend, X_OK) == 0;
}

SecretServiceBus::SecretServiceBus(bool withSecretStore) {
    std::string pattern = (fs::temp_directory_path() / "tavrinel-bus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    const fs::path socket = dir_ / "bus";
    address_ = "unix:path=" + socket.string();
    {
        // The block ends the stream's life, so the configuration is fully written before the
        // daemon reads it.
        std::ofstream config(dir_ / "bus.conf");
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig>\n  <type>session</type>\n  <listen>"
               << address_
               << "</listen>\n  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    }
    bus_ = spawn({kBusDaemon, "--config-file=" + (dir_ / "bus.conf").string(), "--nofork", "--nopidfile"}, {},
                 nullptr);
    if (bus_ < 0) {
        stop();
        throw std::runtime_error("cannot start dbus-daemon");
    }
    // These change the environment of the test process itself, so code under test and programs
    // started with the inherited environment find this bus. They stay in force until stop().
    busEnv_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address_);
    noDisplay_ = std::make_unique<ScopedEnv>("DISPLAY", std::nullopt);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The bus owns this name itself, so the answer is yes as soon as it replies. Until then
    // dbus-send fails, which nameOwned() reports as false.
    while (!nameOwned("org.freedesktop.DBus")) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("the private bus did not come up");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (withSecretStore) {
        startSecretStore();
    }
}

SecretServiceBus::~SecretServiceBus() {
    stop();
}

// Needs a bus that already answers. The daemon gets an environment made only of the entries listed
// here, with its home, data, configuration and runtime folders all below dir_, so its files go
// when stop() removes that folder.
void SecretServiceBus::startSecretStore() {
    const fs::path home = dir_ / "home";
    const fs::path runtime = dir_ / "run";
    fs::create_directories(home / ".local" / "share");
    fs::create_directories(runtime);
    // The XDG rules want a runtime folder that only its owner can enter, whatever the umask made
    // of it.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // The keyring's password comes on standard input; with --unlock a first run makes the login keyring
    // with it, unlocked and the default one.
    int input[2];
    // Close-on-exec matters for the writing end: if the daemon inherited it, its standard input
    // would not reach an end when the test closes its own copy.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    const std::string log = (dir_ / "keyring.log").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    keyring_ = spawn({kKeyringDaemon, "--foreground", "--components=secrets", "--unlock",
                      "--control-directory=" + (runtime / "keyring").string()},
                     {"DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + home.string(),
                      "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
                      "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                      "PATH=/usr/bin:/bin"},
                     &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    const std::string password = "keyring-of-the-test";
    // The password is far shorter than a pipe's capacity, so the write does not have to wait for
    // the daemon to read. No newline is sent; closing the pipe marks the end.
    const bool written =
        ::write(input[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
    ::close(input[1]);
    if (keyring_ < 0 || !written) {
        stop();
        throw std::runtime_error("cannot start gnome-keyring-daemon");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A started process is not yet a usable store: clients can reach it only once it owns this
    // name on the bus.
    while (!nameOwned("org.freedesktop.secrets")) {
        int status = 0;
        if (std::chrono::steady_clock::now() > deadline ||
            ::waitpid(keyring_, &status, WNOHANG) == keyring_) {
            keyring_ = -1;
            stop();
            throw std::runtime_error("the secret store did not come up on the private bus");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool SecretServiceBus::nameOwned(const std::string& name) const {
    // Asks anew with a dbus-send process each time. A reply for an owned name contains "boolean
    // true"; a reply of "boolean false" and a failed call both give false, so callers can simply
    // poll.
    const ProgramResult result =
        runProgram(kBusSend,
                   {"--bus=" + address_, "--print-reply", "--dest=org.freedesktop.DBus",
                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                   {.withStandardError = true});
    return result.exitCode == 0 && result.output.find("boolean true") != std::string::npos;
}

// The keyring daemon ends before the bus it is connected to, and the folder goes last, when
// neither process uses it. Errors in removing it are ignored, as the destructor calls this and
// must not throw. A second call finds nothing left to do.
void SecretServiceBus::stop() {
    end(keyring_);
    end(bus_);
    noDisplay_.reset();
    busEnv_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

}  // namespace testing_support
