/*
 * Starts a program with its standard output going into a pipe, reads that pipe to its end and then
 * collects the exit status. An exit code of -1 stands for a pipe or start that failed and for a
 * program ended by a signal.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace package_fixture {

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

// Runs `program` with `args` and the current environment, collecting its standard output.
inline ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    ProgramResult result;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy dup2 makes as its standard
    // output stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<std::string> storage{program.string()};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : storage) {
        // These pointers lead into storage, which must not change until the spawn is done.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc == 0) {
        char buffer[4096];
        ssize_t n = 0;
        // Reading comes before waitpid, since a child blocked on a full pipe would never exit.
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

}  // namespace package_fixture
