#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int exitCode = -1;   // -1 when it could not be started or did not exit normally
    std::string output;  // standard output, and standard error too when asked for
};

struct ProgramOptions {
    // Exactly this environment; none: the test's own.
    std::optional<std::map<std::string, std::string>> environment;
    bool withStandardError = false;
    // For a program left running: the signal it gets should the test end before it ends the program (a
    // crash, a failed check that leaves a dialog waiting until the time limit). The thread that starts
    // the program must live as long as the test. 0: none.
    int parentDeathSignal = 0;
};

// Runs `program` with `args`, waits for it and collects what it prints.
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProgramOptions& options = {});

// A program left running while the test goes on; its output goes where the test's goes. Killed and
// reaped with the object if it is still running then.
class BackgroundProgram {
public:
    BackgroundProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ProgramOptions& options = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // Its exit code once it has ended, waiting for that at most `timeout`; -1 when it was ended by a
    // signal; nothing while it still runs.
    std::optional<int> exitCode(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    // Ends it with `signal` and waits for it.
    void kill(int signal);
    // Sends it `signal` and goes on: what the program makes of it shows in exitCode.
    void signal(int signal);

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// A program that writes one line to a descriptor it is given once it is ready (Xvfb's -displayfd,
// dbus-daemon's --print-address), left running while the test goes on. "{fd}" in `args` stands for the
// descriptor's number.
struct AnnouncedProgram {
    std::unique_ptr<BackgroundProgram> program;
    // The line without its end; empty when the program did not start or said nothing within the time.
    std::string announcement;
};
AnnouncedProgram startAnnounced(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {},
                                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace testing_support
