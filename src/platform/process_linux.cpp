/*
 * Starts child programs through posix_spawn and either hands the pid to the caller or reaps the
 * child on a detached thread. Both ways share one start path, so argument building, PATH lookup
 * and the working folder behave alike. The child gets this process's environment.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace {

// Destroys the spawn actions on every return path, but only if their setup succeeded. Copying is
// deleted because two owners would destroy the same actions.
class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

}  // namespace

std::optional<pid_t> startProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& workDir) {
    if (program.empty()) {
        return std::nullopt;
    }
    SpawnActions actions;
    if (!actions.ok()) {
        return std::nullopt;
    }
    // The folder change happens in the child, before the program is executed; this process stays
    // where it is.
    if (!workDir.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), workDir.c_str()) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(program.string());
    storage.insert(storage.end(), args.begin(), args.end());
    // argv points into the strings of storage, so storage must be complete before the pointers are
    // taken and must outlive the spawn call.
    std::vector<char*> argv;
    for (auto& a : storage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const bool search = program.string().find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (rc != 0) {
        return std::nullopt;
    }
    return pid;
}

bool launchDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& workDir) {
    const std::optional<pid_t> pid = startProcess(program, args, workDir);
    if (!pid) {
        return false;
    }
    // Nobody else waits for this child; without the wait it would linger as a zombie.
    std::thread([p = *pid] { ::waitpid(p, nullptr, 0); }).detach();
    return true;
}
