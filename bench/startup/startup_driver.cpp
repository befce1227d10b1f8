// The startup benchmark's driver: serves a catalogue of N games from devstore on loopback, installs the
// client in a temporary home, then starts the installed copy with "/fix" and, in turn, the peer (a Qt
// program with one empty window), RUNS times each, measuring from the start of the process to its
// first paint (both report it through TAVRINEL_FIRST_PAINT and quit).
//
//   startup_driver CLIENT PEER [RUNS] [GAMES]
//
// Prints one line per run and, last, "startup ratio=X rss_mb=Y": the client's median time over the
// peer's, and the client's median resident memory at its first paint.
#include "devstore/catalogue.h"
#include "devstore/data_folder.h"
#include "devstore/devstore_server.h"
#include "devstore/store_db.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

struct Sample {
    double seconds = 0;
    long rssKb = 0;
};

std::optional<Sample> runOnce(const fs::path& program, const std::vector<std::string>& args,
                              const fs::path& workDir, std::map<std::string, std::string> env,
                              const fs::path& report) {
    fs::remove(report);
    env["TAVRINEL_FIRST_PAINT"] = report.string();
    std::vector<std::string> envStorage;
    for (const auto& [name, value] : env) {
        envStorage.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& e : envStorage) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argStorage{program.string()};
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStorage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    const std::string output = report.string() + ".output";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto started = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return std::nullopt;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(report);
    std::string word;
    long long unixNs = 0;
    Sample sample;
    while (in >> word) {
        if (word.rfind("unix_ns=", 0) == 0) {
            unixNs = std::stoll(word.substr(8));
        } else if (word.rfind("rss_kb=", 0) == 0) {
            sample.rssKb = std::stol(word.substr(7));
        }
    }
    if (unixNs == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream said(output);
        std::cerr << program.filename().string() << " ended with status " << status
                  << " before its first paint:\n"
                  << said.rdbuf() << "\n";
        return std::nullopt;
    }
    const long long startedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    sample.seconds = static_cast<double>(unixNs - startedNs) / 1e9;
    return sample;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: startup_driver CLIENT PEER [RUNS] [GAMES]\n";
        return 2;
    }
    const fs::path client = fs::absolute(argv[1]);
    const fs::path peer = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const int games = argc > 4 ? std::max(1, std::atoi(argv[4])) : 200;

    char pattern[] = "/tmp/tavrinel-startup.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::cerr << "startup: no temporary folder\n";
        return 1;
    }
    const fs::path work = pattern;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } cleanup{work};

    std::string error;
    const devstore::DataFolder folder = devstore::dataFolderAt(work / "store");
    std::optional<devstore::Catalogue> catalogue = devstore::generatedCatalogue(games, error);
    auto db = catalogue ? devstore::prepareDataFolder(folder, *catalogue, error) : nullptr;
    devstore::ServerSettings settings;
    settings.port = 0;
    auto server =
        db ? devstore::DevstoreServer::create(folder, std::move(*catalogue), std::move(db), settings, error)
           : nullptr;
    if (!server) {
        std::cerr << "startup: devstore: " << error << "\n";
        return 1;
    }
    server->start();

    const fs::path home = work / "home";
    const fs::path installDir = home / ".local/share/Tavrinel2";
    fs::create_directories(installDir);
    fs::copy_file(client, installDir / "Tavrinel2");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::map<std::string, std::string> env = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_RUNTIME_DIR", work.string()},
        {"PATH", "/usr/bin:/bin"},
        {"QT_QPA_PLATFORM", platform != nullptr && *platform != '\0' ? platform : "offscreen"},
        {"TAVRINEL_STORE_HOST", server->hostPort()},
        {"TAVRINEL_FILES_HOST", server->hostPort()},
        {"TAVRINEL_CA_FILE", folder.certificates.caCert.string()},
    };
    const fs::path report = work / "first-paint.txt";

    // The first start extracts the engine's files and writes the first-run settings; it is not counted.
    if (!runOnce(installDir / "Tavrinel2", {"/fix"}, installDir, env, report)) {
        std::cerr << "startup: the client did not reach its first paint\n";
        return 1;
    }
    std::vector<double> clientSeconds, peerSeconds;
    std::vector<long> clientRss;
    for (int i = 0; i < runs; ++i) {
        const auto ours = runOnce(installDir / "Tavrinel2", {"/fix"}, installDir, env, report);
        const auto theirs = runOnce(peer, {}, work, env, report);
        if (!ours || !theirs) {
            std::cerr << "startup: run " << i + 1 << " did not reach its first paint\n";
            return 1;
        }
        clientSeconds.push_back(ours->seconds);
        clientRss.push_back(ours->rssKb);
        peerSeconds.push_back(theirs->seconds);
        std::printf("run %d: client %.3f s (%ld kB), empty window %.3f s (%ld kB)\n", i + 1, ours->seconds,
                    ours->rssKb, theirs->seconds, theirs->rssKb);
    }
    const double ratio = median(clientSeconds) / median(peerSeconds);
    std::printf("client median %.3f s with %d games, empty window median %.3f s\n", median(clientSeconds),
                games, median(peerSeconds));
    std::printf("startup ratio=%.2f rss_mb=%.1f\n", ratio, static_cast<double>(median(clientRss)) / 1024.0);
    return 0;
}
