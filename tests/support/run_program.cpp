/*
 * Starts programs for tests in three ways: run to the end with the output collected, left running
 * behind an object, or left running after a first line has been awaited. All of them build
 * argument and environment strings first and hand out pointers into them. BackgroundProgram keeps
 * the process id and, once the child is reaped, its exit code; from then on no signal is sent,
 * because the system may reuse the number. startAnnounced() adds a pipe on which the program
 * reports that it is ready.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// The pointers lead into `texts`, which must outlive them and stay unchanged. The null at the end
// is what the exec family expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) {
        pointers.push_back(t.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Empty both for no environment and for an empty one, so callers look at options.environment to
// choose between this and environ. A sanitizer variable that the test set itself is kept.
std::vector<std::string> environmentOf(const ProgramOptions& options) {
    std::vector<std::string> texts;
    if (options.environment) {
        for (const auto& [name, value] : *options.environment) {
            texts.push_back(name + "=" + value);
        }
        // A program built with the sanitizers runs with the test's own settings for them (the leak
        // suppressions for libraries that keep memory to the end), whatever else its environment is.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            const char* value = std::getenv(name);
            if (value != nullptr && options.environment->count(name) == 0) {
                texts.push_back(std::string(name) + "=" + value);
            }
        }
    }
    return texts;
}

}  // namespace

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProgramOptions& options) {
    ProgramResult result;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made by dup2
    // stay open there. A failure returns the default result, with exit code -1.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (options.withStandardError) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    std::vector<std::string> argStorage{program.string()};
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(argStorage);
    std::vector<std::string> envStorage = environmentOf(options);
    std::vector<char*> envp = pointersTo(envStorage);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                               options.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc == 0) {
        char buffer[4096];
        ssize_t n = 0;
        // Reading comes before waiting, since a program that fills the pipe would otherwise block
        // and never end. The read returns 0 only when every copy of the writing end is closed,
        // which is why the parent's was closed first.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(pipeFds[0]);
    return result;
}

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program,
                                     const std::vector<std::string>& args, const ProgramOptions& options) {
    std::vector<std::string> argStorage{program.string()};
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(argStorage);
    std::vector<std::string> envStorage = environmentOf(options);
    std::vector<char*> envp = pointersTo(envStorage);
    char* const* environment = options.environment ? envp.data() : environ;
    // posix_spawn cannot set a parent death signal, so only a request for one takes the fork
    // below.
    if (options.parentDeathSignal == 0) {
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environment) != 0) {
            pid_ = -1;
        }
        return;
    }
    // Taken before the fork so that the child can tell whether its parent died before prctl took
    // effect; no signal would come then, and it leaves with 127. A program that cannot be executed
    // also ends with 127 here, and started() is still true.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only what is safe between fork and exec in a process with threads.
        if (::prctl(PR_SET_PDEATHSIG, options.parentDeathSignal) != 0 || ::getppid() != parent) {
            ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), environment);
        ::_exit(127);
    }
}

BackgroundProgram::~BackgroundProgram() {
    if (started() && !exitCode_) {
        kill(SIGKILL);
    }
}

// Checks at least once even with a timeout of 0, because the deadline is compared after waitpid.
// The code is stored, as a child can be reaped only once, and later calls return it at once.
std::optional<int> BackgroundProgram::exitCode(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (started() && !exitCode_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return exitCode_;
}

void BackgroundProgram::signal(int signal) {
    if (started() && !exitCode_) {
        ::kill(pid_, signal);
    }
}

// The wait has no limit, so `signal` has to be one that ends the program.
void BackgroundProgram::kill(int signal) {
    if (!started() || exitCode_) {
        return;
    }
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

AnnouncedProgram startAnnounced(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const ProgramOptions& options, std::chrono::milliseconds timeout) {
    AnnouncedProgram started;
    int fds[2];
    // Both ends close on exec. The duplicate made below lacks that flag and is numbered 3 or
    // higher, clear of the standard streams.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return started;
    }
    // The program's end alone stays open across the start, under its own number.
    const int programEnd = ::fcntl(fds[1], F_DUPFD, 3);
    ::close(fds[1]);
    std::vector<std::string> withDescriptor = args;
    for (std::string& arg : withDescriptor) {
        // Only the first "{fd}" of each argument is replaced: with descriptor 7,
        // "--print-address={fd}" becomes "--print-address=7".
        if (const auto at = arg.find("{fd}"); at != std::string::npos) {
            arg.replace(at, 4, std::to_string(programEnd));
        }
    }
    started.program = std::make_unique<BackgroundProgram>(program, withDescriptor, options);
    ::close(programEnd);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    char c = 0;
    while (started.program->started()) {
        // Computed anew for each byte, so the timeout covers the whole line and not each wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        // With the parent's copy of the writing end closed, a program that ends without a line
        // makes read return 0 and stops the loop early.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
            ::read(fds[0], &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            // Set only at the line's end, so a line cut off by the timeout leaves the announcement
            // empty.
            started.announcement = line;
            break;
        }
        line += c;
    }
    ::close(fds[0]);
    return started;
}

}  // namespace testing_support
