#pragma once

// What the benchmarks that start the client share: a store of N generated games from devstore on
// loopback, the client installed in a temporary home, and single runs of a program with one of the
// client's measuring variables (TAVRINEL_FIRST_PAINT, TAVRINEL_CATALOGUE_PROBE) whose report is read
// back as key=value words.

#include "devstore/devstore_server.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A temporary folder, removed with everything in it when this goes.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// devstore serving a generated catalogue of `games` games from `folder`, on a free loopback port.
class Store {
public:
    static std::unique_ptr<Store> start(const std::filesystem::path& folder, int games, std::string& error);
    ~Store();
    std::string hostPort() const { return server_->hostPort(); }
    const std::filesystem::path& caFile() const { return caFile_; }

private:
    Store() = default;
    std::unique_ptr<devstore::DevstoreServer> server_;
    std::filesystem::path caFile_;
};

// The client installed in `home` (as a first start leaves it) and the variables it runs with, pointed
// at `store`, offscreen unless QT_QPA_PLATFORM says otherwise.
struct InstalledClient {
    std::filesystem::path executable;
    std::filesystem::path folder;
    std::map<std::string, std::string> env;
};
InstalledClient installClient(const std::filesystem::path& client, const std::filesystem::path& home,
                              const std::filesystem::path& runtimeDir, const Store& store);
// The same variables pointed at another store.
void pointAt(InstalledClient& client, const Store& store);

struct Report {
    double seconds = 0;     // from the start of the process to the moment the report gives as unix_ns, if any
    double cpuSeconds = 0;  // user and system time of the whole process, to its end
    std::map<std::string, std::string> values;

    double number(const std::string& key) const;
};

// The load average of the last one and five minutes, "1.23 0.98": a benchmark says it beside its figures,
// since on a busy machine a heavier program loses more time than a light one.
std::string loadAverage();

// Runs `program` with `args` in `workDir` and `env`, plus `variable`=`reportFile`, waits for its end and
// reads the report. Nothing, and a word on standard error, when the program failed or wrote no report.
std::optional<Report> runWithReport(const std::filesystem::path& program,
                                    const std::vector<std::string>& args,
                                    const std::filesystem::path& workDir,
                                    std::map<std::string, std::string> env, const std::string& variable,
                                    const std::filesystem::path& reportFile);

}  // namespace bench
