/*
 * Gives benchmarks a throwaway store, an installed client and timed runs of a program. A Store
 * builds a generated catalogue and its database in a folder and serves them until it is destroyed;
 * installClient copies the client into a home folder and makes its environment, which pointAt aims
 * at a store. runWithReport then starts one process with such an environment, waits for its end
 * and turns the key=value words it wrote into a Report. Keep the Store alive for as long as
 * clients run against it.
 */
#include "support/client_runs.h"

#include "devstore/catalogue.h"
#include "devstore/data_folder.h"
#include "devstore/store_db.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace bench {

namespace fs = std::filesystem;

WorkFolder::WorkFolder() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. On failure
    // path_ stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/tavrinel-bench.XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
        path_ = pattern;
    }
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
        fs::remove_all(path_, ignored);
    }
}

std::unique_ptr<Store> Store::start(const fs::path& folder, int games, std::string& error) {
    std::optional<devstore::Catalogue> catalogue = devstore::generatedCatalogue(games, error);
    if (!catalogue) {
        return nullptr;
    }
    const devstore::DataFolder data = devstore::dataFolderAt(folder);
    // The database is filled from the catalogue before the catalogue is moved into the server
    // below; the order cannot be swapped.
    auto db = devstore::prepareDataFolder(data, *catalogue, error);
    if (!db) {
        return nullptr;
    }
    devstore::ServerSettings settings;
    // Port 0 lets the system choose a free port, so the address is only known from the server's
    // hostPort().
    settings.port = 0;
    auto server =
        devstore::DevstoreServer::create(data, std::move(*catalogue), std::move(db), settings, error);
    if (!server) {
        return nullptr;
    }
    server->start();
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<Store> store(new Store);
    store->server_ = std::move(server);
    store->caFile_ = data.certificates.caCert;
    return store;
}

Store::~Store() {
    if (server_) {
        server_->stop();
    }
}

InstalledClient installClient(const fs::path& client, const fs::path& home, const fs::path& runtimeDir,
                              const Store& store) {
    InstalledClient installed;
    installed.folder = home / ".local/share/Tavrinel2";
    installed.executable = installed.folder / "Tavrinel2";
    fs::create_directories(installed.folder);
    fs::copy_file(fs::absolute(client), installed.executable, fs::copy_options::overwrite_existing);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // This is the whole environment of the client, as runWithReport passes on nothing of our own.
    // Only QT_QPA_PLATFORM is taken over, and an empty value counts as unset.
    installed.env = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_RUNTIME_DIR", runtimeDir.string()},
        {"PATH", "/usr/bin:/bin"},
        {"QT_QPA_PLATFORM", platform != nullptr && *platform != '\0' ? platform : "offscreen"},
    };
    pointAt(installed, store);
    return installed;
}

void pointAt(InstalledClient& client, const Store& store) {
    client.env["TAVRINEL_STORE_HOST"] = store.hostPort();
    client.env["TAVRINEL_FILES_HOST"] = store.hostPort();
    client.env["TAVRINEL_CA_FILE"] = store.caFile().string();
}

double Report::number(const std::string& key) const {
    const auto found = values.find(key);
    // A missing key and a value that is not a number both give 0.
    return found != values.end() ? std::strtod(found->second.c_str(), nullptr) : 0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

std::optional<Report> runWithReport(const fs::path& program, const std::vector<std::string>& args,
                                    const fs::path& workDir, std::map<std::string, std::string> env,
                                    const std::string& variable, const fs::path& reportFile) {
    std::error_code ignored;
    // A report left by an earlier run must not pass for this one's if the program writes none.
    fs::remove(reportFile, ignored);
    env[variable] = reportFile.string();
    std::vector<std::string> envStorage;
    for (const auto& [name, value] : env) {
        envStorage.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    // envp and argv point into the strings of envStorage and argStorage, so both are filled
    // completely first; growing them later could leave the pointers dangling.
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
    const std::string output = reportFile.string() + ".output";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The actions run in the order they were added: standard error copies standard output, so this
    // has to follow the opening of the output file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The system clock, because the report's unix_ns is compared with it below; a steady clock has
    // another starting point.
    const auto started = std::chrono::system_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::cerr << "cannot start " << program.string() << "\n";
        return std::nullopt;
    }
    int status = 0;
    // wait4 gives the usage of this one child, where getrusage would add up all children waited
    // for so far.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    Report report;
    report.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::ifstream in(reportFile);
    for (std::string word; in >> word;) {
        // The split is at the first equals sign, so "a=b=c" gives key a with value "b=c". Words
        // without one are skipped, and a repeated key keeps its last value.
        if (const auto equals = word.find('='); equals != std::string::npos) {
            report.values[word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    if (report.values.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream said(output);
        // This is the raw wait status, not the exit code: an exit with 1 shows as 256.
        std::cerr << program.filename().string() << " ended with status " << status
                  << " without its report:\n"
                  << said.rdbuf() << "\n";
        return std::nullopt;
    }
    if (const auto unixNs = report.values.find("unix_ns"); unixNs != report.values.end()) {
        const long long startedNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
        // A start at 5,000,000,000 ns and a report of 5,250,000,000 give 0.25 seconds.
        report.seconds = static_cast<double>(std::stoll(unixNs->second) - startedNs) / 1e9;
    }
    return report;
}

}  // namespace bench
