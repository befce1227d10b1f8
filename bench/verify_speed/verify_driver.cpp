// The engine's check of a finished file against sha256sum of the same file, in turns. The file is handed
// to the engine as the whole part of an earlier run, so the engine only checks it and gives it its name.
// Usage: verify_driver FILE [--pairs N]

#include "resume_state.h"
#include "support/pair_stats.h"
#include "xldl/xldl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Times the engine's check of a whole file against a sha256sum process on the same file and prints
// the spread of the per-turn ratios. main takes the digest once, starts the engine, then runs both
// sides in each turn. engineCheck renames the file to its part name and writes a resume state
// beside it, and a finished task gives the file its own name back. Each turn therefore needs the
// one before it to have succeeded, and the first failure ends the run.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Widens each byte to one UTF-16 unit, which is right for ASCII only. The cast keeps a byte such
// as 0xE9 from being sign-extended to 0xFFE9. Text is cut at capacity - 1 units to leave room for
// the terminator, so capacity must be at least 1.
void copyAscii(const std::string& text, XlChar* field, size_t capacity) {
    size_t i = 0;
    for (; i < text.size() && i + 1 < capacity; ++i) {
        field[i] = static_cast<unsigned char>(text[i]);
    }
    field[i] = 0;
}

// Runs sha256sum on the file; its digest when `digest` is asked for, else its output goes nowhere.
bool sha256sum(const fs::path& file, std::string* digest) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (digest != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::string program = "sha256sum";
    std::string path = file.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = -1;
    const bool spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    // Ends at end of file, which can come only because this process has closed its own write end.
    // With output sent to /dev/null the child's copy closes on exec, so the loop ends early and
    // waitpid does the waiting.
    for (ssize_t got; spawned && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    if (!spawned || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return false;
    }
    if (digest != nullptr) {
        *digest = text.substr(0, 64);
    }
    return true;
}

// Seconds from the start of the task to its finished file.
std::optional<double> engineCheck(const fs::path& file, const std::string& digest) {
    const fs::path dir = file.parent_path();
    const std::string name = file.filename().string();
    // Read before the rename, since afterwards nothing exists under this path.
    const auto size = static_cast<int64_t>(fs::file_size(file));
    // This matches the engine's part name only while the name and ".part.state.new" (15 bytes) fit
    // in 255 bytes, so for names up to 240 bytes.
    fs::rename(file, dir / (name + ".part"));
    xldl::ResumeState state;
    state.url = "http://127.0.0.1:9/" + name;
    state.size = size;
    state.etag = "\"bench\"";
    // The record claims the whole file, so nothing is left to fetch from the address above.
    state.ranges = {{0, size}};
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool written = xldl::writeResumeState(folder, name, state);
    ::close(folder);
    if (!written) {
        return std::nullopt;
    }
    auto params = std::make_unique<EngineTaskParams>();
    std::memset(params.get(), 0, sizeof *params);
    copyAscii(state.url, params->url, kXlUrlChars);
    copyAscii(dir.string(), params->saveDir, kXlSaveDirChars);
    copyAscii(name, params->fileName, kXlFileNameChars);
    // Needs a digest of at least 64 characters, which main checks; the zeroed record supplies the
    // terminator.
    std::memcpy(params->sha256, digest.data(), 64);
    params->fixedFive = 5;
    params->fixedOne = 1;

    // Started after the rename and the state file, so that preparation stays out of the figure.
    const auto start = Clock::now();
    XlTaskHandle task = XL_CreateTask(params.get());
    if (task == nullptr || !XL_StartTask(task)) {
        return std::nullopt;
    }
    EngineTaskInfo info{};
    // The polling step can add about a millisecond to the measured time, which matters only for
    // small files.
    while (XL_QueryTaskInfoEx(task, &info) && info.status != kXlFinished && info.status != kXlFailed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    XL_DeleteTask(task);
    if (info.status != kXlFinished) {
        std::fprintf(stderr, "verify_driver: the engine's check ended in status %d, failure %d\n",
                     info.status, info.failureCode);
        return std::nullopt;
    }
    return seconds;
}

// Includes starting the process and waiting for its exit, as well as the hashing.
std::optional<double> sha256sumTime(const fs::path& file) {
    const auto start = Clock::now();
    if (!sha256sum(file, nullptr)) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--pairs N]\n", argv[0]);
        return 2;
    }
    // Made absolute so that parent_path is never empty for a bare file name; engineCheck opens
    // that folder.
    const fs::path file = fs::absolute(argv[1]);
    const int pairs = argc > 3 && std::strcmp(argv[2], "--pairs") == 0 ? std::atoi(argv[3]) : 9;
    std::string digest;
    // Also brings the file into the page cache for both sides.
    if (!sha256sum(file, &digest) || digest.size() != 64) {
        std::fprintf(stderr, "verify_driver: sha256sum failed\n");
        return 1;
    }
    if (!XL_Init()) {
        std::fprintf(stderr, "verify_driver: XL_Init failed\n");
        return 1;
    }
    std::vector<double> engine;
    std::vector<double> peer;
    for (int turn = 0; turn < pairs; ++turn) {
        // Each side goes first in every other turn.
        std::optional<double> ours;
        std::optional<double> theirs;
        if (turn % 2 == 0) {
            ours = engineCheck(file, digest);
            theirs = sha256sumTime(file);
        } else {
            theirs = sha256sumTime(file);
            ours = engineCheck(file, digest);
        }
        // Stopping here keeps both lists equally long, so index i means the same turn in each.
        if (!ours || !theirs) {
            std::fprintf(stderr, "verify_driver: turn %d failed\n", turn);
            return 1;
        }
        engine.push_back(*ours);
        peer.push_back(*theirs);
        std::printf("turn %d: engine %.0f ms, sha256sum %.0f ms\n", turn, *ours * 1000, *theirs * 1000);
    }
    XL_UnInit();
    // Above 1 the engine is slower: 300 ms against 200 ms gives 1.50.
    const auto ratio = bench::spreadOf(bench::pairRatios(engine, peer));
    std::printf("engine check over sha256sum: %s\n", bench::describe(ratio).c_str());
    // The size is in whole MiB, rounded down: 5,000,000 bytes print as 4.
    std::printf("verify_speed %s engine_ms=%.0f sha256sum_ms=%.0f size_mib=%lld pairs=%d\n",
                bench::keyValues("ratio_vs_sha256sum", ratio).c_str(), bench::median(engine) * 1000,
                bench::median(peer) * 1000, static_cast<long long>(fs::file_size(file) >> 20), pairs);
    return 0;
}
