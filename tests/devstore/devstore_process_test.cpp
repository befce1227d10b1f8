// devstore as a program: its first start, the pay, withdraw and relist commands beside a running store,
// and its memory while it serves a large file.
#include "devstore_fixture.h"
#include "service/order_files.h"
#include "service/order_records.h"
#include "service/service_reply.h"
#include "service/store_settings.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifndef DEVSTORE_BINARY
#error "DEVSTORE_BINARY must be defined by the build"
#endif

// Handed to posix_spawn, so a child gets this process's environment as it stands at that moment.
extern char** environ;

namespace {

using devstore_testing::hwidOf;
using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Generous: only a broken store ever comes near it.
constexpr auto kStartLimit = std::chrono::seconds(60);

// A devstore child process, stopped with SIGTERM by its id when the object goes.
class Child {
public:
    // When the pipe cannot be made, pid_ and out_ both keep -1 and the destructor has nothing to
    // stop or close.
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        // Both ends close on exec, so a command run beside a store does not inherit the store's
        // pipe; the copy that adddup2 makes as stdout loses the flag and stays open in the child.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv{const_cast<char*>(DEVSTORE_BINARY)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawn returns an error number and then leaves the pid unspecified, so -1 is
        // written back to keep the destructor from signalling a stranger.
        if (posix_spawn(&pid_, DEVSTORE_BINARY, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        // The write end is closed here too: while this process held it, a read of out_ would not
        // meet end of file after the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    // A child that stop() has already reaped has pid_ -1 and is left alone. Otherwise the wait
    // holds the object until the process is gone, so the store has ended before the fixture's
    // folder goes.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // Reads stdout until a line starts with `prefix`; every line read so far is kept in `lines`.
    std::optional<std::string> lineStartingWith(const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        std::string pending;
        while (std::chrono::steady_clock::now() < deadline) {
            // Complete lines are taken from the buffer before more is read, because one read may
            // bring several. Of the lines "a", "export X=1" and an unfinished "b", the prefix
            // "export" moves the first two to lines, and "b" waits in buffer_ for the next call.
            for (size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
                lines.push_back(buffer_.substr(0, nl));
                buffer_.erase(0, nl + 1);
                if (lines.back().starts_with(prefix))
                    return lines.back();
            }
            pollfd p{out_, POLLIN, 0};
            // Waiting at most 100 ms at a time brings the loop back to its deadline check even
            // when the child prints nothing.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            // Zero is end of file, reached when the child has closed its stdout; a last line
            // without a newline stays in buffer_ and never reaches lines.
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        return std::nullopt;
    }

    // Stops the child and gives its exit status.
    int stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The id may be given to another process once it is reaped, so the destructor must not
        // find it.
        pid_ = -1;
        // A child killed by the signal gives -1, so the 0 that tests expect means the program took
        // SIGTERM and exited in order.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> lines;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Runs devstore to completion: its exit status and what it printed.
std::pair<int, std::string> runToEnd(const std::vector<std::string>& args) {
    Child child(args);
    child.lineStartingWith("\x01");  // reads to the end of its output
    std::string printed;
    for (const auto& l : child.lines)
        printed += l + "\n";
    // The output normally ends when the command exits, so stop() then only collects the status the
    // command chose; one still running after kStartLimit is terminated.
    return {child.stop(), printed};
}

std::string valueAfter(const std::string& line, const std::string& prefix) {
    return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

// The high-water mark of a process's resident memory, in kB.
long peakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // After the six characters of the name, stol skips the blanks and stops at the unit:
        // "VmHWM:   5120 kB" gives 5120.
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

// Gives each test a temporary directory with a catalogue in it and a path for the data folder,
// which the program itself creates. A test may write another catalogue before start(); the request
// helpers need start() to have run, since it sets the hosts.
class DevstoreProgram : public ::testing::Test {
protected:
    DevstoreProgram() { testing_support::writeFile(catalogue, devstore_testing::smallCatalogueText()); }

    // Starts the store and points the client's settings at what it printed.
    std::unique_ptr<Child> start() {
        // Port 0 lets the system pick a free port; the real one is read back from the printed
        // host.
        auto child = std::make_unique<Child>(std::vector<std::string>{"--port", "0", "--data", data.string(),
                                                                      "--catalogue", catalogue.string()});
        // The loop below sees only lines up to this one, so the program has to print both hosts
        // before the CA file.
        const auto caLine = child->lineStartingWith("export TAVRINEL_CA_FILE=");
        if (!caLine) {
            // A non-fatal failure, because ASSERT macros need a function returning void; the
            // caller still gets a non-null child.
            ADD_FAILURE() << "devstore did not start";
            return child;
        }
        for (const auto& line : child->lines) {
            for (const char* name : {"TAVRINEL_STORE_HOST", "TAVRINEL_FILES_HOST", "TAVRINEL_CA_FILE"}) {
                const std::string value = valueAfter(line, std::string("export ") + name + "=");
                if (!value.empty())
                    printed[name] = value;
            }
        }
        // The settings of an earlier start go first, so that undoing them cannot overwrite the new
        // ones.
        env.clear();
        for (const auto& [name, value] : printed)
            env.push_back(std::make_unique<ScopedEnv>(name, value));
        return child;
    }

    // Orders version 101 of game 1 without plugins, so a catalogue used with it must offer that
    // version. A refusal fails the test but does not stop it.
    std::string createOrder() {
        ServiceReply<CreateOrderResult> reply;
        json::decode(postForm(storeUrl("/game/v2/create"),
                              {{"channel", "main"},
                               {"gameid", "1"},
                               {"versionid", "101"},
                               {"pluginsid", ""},
                               {"hwid", hwid},
                               {"payby", "1"}},
                              {})
                         .body,
                     reply);
        EXPECT_EQ(reply.code, 200) << reply.message;
        return reply.data.order;
    }

    // Asks the running store, not its database, and so shows whether that process sees what a
    // command beside it changed.
    int16_t status(const std::string& order) {
        ServiceReply<PayStatus> reply;
        json::decode(postForm(storeUrl("/game/v2/status/" + order), {{"hwid", hwid}}, {}).body, reply);
        return reply.data.status;
    }

    // Declared first, as data and catalogue are built from its path, and destroyed last, after the
    // settings in env.
    TempDir dir;
    std::filesystem::path data = dir.path() / "store";
    std::filesystem::path catalogue = dir.path() / "catalogue.json";
    const std::string hwid = hwidOf("process test");
    std::map<std::string, std::string> printed;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

TEST_F(DevstoreProgram, FirstStartMakesTheDataFolderAndPrintsTheClientsSettings) {
    auto store = start();
    EXPECT_EQ(printed["TAVRINEL_CA_FILE"], (data / "ca.pem").string());
    EXPECT_TRUE(printed["TAVRINEL_STORE_HOST"].starts_with("127.0.0.1:"));
    EXPECT_EQ(printed["TAVRINEL_FILES_HOST"], printed["TAVRINEL_STORE_HOST"]);

    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    // The mask drops the file type bits, leaving 0700 for the folder and 0600 for the CA's key,
    // which gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((data / "ca.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::filesystem::exists(data / "devstore.db"));
    EXPECT_EQ(std::filesystem::file_size(data / "files" / "alpha-setup.bin"), 256u * 1024);
    EXPECT_EQ(std::filesystem::file_size(data / "files" / "empty.bin"), 0u);

    EXPECT_TRUE(isUsableReply(
        postForm(storeUrl("/game/v2"), {{"channel", "main"}, {"hwid", hwidOf("x")}, {"verify", "x"}}, {})));
    EXPECT_EQ(store->stop(), 0);
}

TEST_F(DevstoreProgram, PayCommandPaysAnOrderOfTheRunningStoreAndARestartKeepsEverything) {
    std::string order;
    std::string ca;
    {
        auto store = start();
        order = createOrder();
        EXPECT_EQ(status(order), 0);
        const auto [code, output] = runToEnd({"pay", order, "--data", data.string()});
        EXPECT_EQ(code, 0);
        EXPECT_NE(output.find("is paid"), std::string::npos) << output;
        // The pay command is a separate process, yet the store answers 2 without a restart.
        EXPECT_EQ(status(order), 2);
        EXPECT_EQ(runToEnd({"pay", order, "--data", data.string()}).first, 0);  // paid already: no harm
        EXPECT_EQ(runToEnd({"pay", "19990101000000000001", "--data", data.string()}).first, 1);
        ca = readFile(data / "ca.pem");
        EXPECT_EQ(store->stop(), 0);
    }
    // Taken after the first store has stopped, so a paid file rewritten by the second start would
    // show a later time.
    const auto mtime = std::filesystem::last_write_time(data / "files" / "alpha-setup.bin");
    auto again = start();
    EXPECT_EQ(readFile(data / "ca.pem"), ca);
    EXPECT_EQ(std::filesystem::last_write_time(data / "files" / "alpha-setup.bin"), mtime);
    EXPECT_EQ(status(order), 2);
}

TEST_F(DevstoreProgram, WithdrawAndRelistChangeWhatTheRunningStoreLists) {
    auto store = start();
    const std::string order = createOrder();
    ASSERT_EQ(runToEnd({"pay", order, "--data", data.string()}).first, 0);
    const auto listed = [&] {
        ServiceReply<OrderFilesData> reply;
        json::decode(postForm(storeUrl("/game/v2/download"), {{"order", order}, {"hwid", hwid}}, {}).body,
                     reply);
        EXPECT_EQ(reply.code, 200) << reply.message;
        return reply.data.files.size();
    };
    EXPECT_EQ(listed(), 1u);
    const auto [code, output] = runToEnd({"withdraw", "alpha-setup.bin", "--data", data.string()});
    EXPECT_EQ(code, 0);
    EXPECT_NE(output.find("no longer listed"), std::string::npos) << output;
    EXPECT_EQ(listed(), 0u);
    EXPECT_EQ(runToEnd({"relist", "alpha-setup.bin", "--data", data.string()}).first, 0);
    EXPECT_EQ(listed(), 1u);
    EXPECT_EQ(runToEnd({"withdraw", "alpha-setup.bin", "--data", (dir.path() / "none").string()}).first, 1);
    EXPECT_EQ(store->stop(), 0);
}

TEST_F(DevstoreProgram, PayCommandWithoutAStoreSaysSo) {
    const auto [code, output] = runToEnd({"pay", "1", "--data", (dir.path() / "none").string()});
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none"));
}

TEST_F(DevstoreProgram, MemoryStaysFlatWhileServingAFileLargerThanItCouldHold) {
    // 96 × 1,048,576 = 100,663,296 bytes, which has to match the "96M" of the catalogue below.
    constexpr uintmax_t kBig = 96u << 20;
    testing_support::writeFile(catalogue, R"({
      "options": {"alipay": 1, "wxpay": 1, "payment": 1, "pack": 1, "price": 99, "discount": 8},
      "files": [{"file": "big.bin", "size": "96M"}],
      "games": [{"id": 1, "product": "大", "versions": [{"id": 101, "product": "v", "price": 1,
                 "files": [{"name": "大文件", "file": "big.bin"}]}]}]
    })");
    auto store = start();
    const std::string order = createOrder();
    ASSERT_EQ(runToEnd({"pay", order, "--data", data.string()}).first, 0);
    ServiceReply<OrderFilesData> files;
    json::decode(postForm(storeUrl("/game/v2/download"), {{"order", order}, {"hwid", hwid}}, {}).body, files);
    ASSERT_EQ(files.data.files.size(), 1u);
    const std::string url = files.data.files[0].url;
    const std::string path = url.substr(url.find("/files/"));

    // Read after start and payment, so their memory is already in the peak and only what the
    // download adds counts.
    const long before = peakRssKb(store->pid());
    httplib::SSLClient client("127.0.0.1", std::stoi(printed["TAVRINEL_STORE_HOST"].substr(10)));
    client.set_ca_cert_path(printed["TAVRINEL_CA_FILE"].c_str());
    client.enable_server_certificate_verification(true);
    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
    uintmax_t received = 0;
    // Each chunk is hashed and dropped as it arrives, so the test does not hold the file either;
    // returning true asks for more.
    const auto res = client.Get(path, [&](const char* data, size_t length) {
        EVP_DigestUpdate(sha, data, length);
        received += length;
        return true;
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(sha, digest, &length);
    EVP_MD_CTX_free(sha);
    const long after = peakRssKb(store->pid());

    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(received, kBig);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    EXPECT_EQ(hex, devstore_testing::sha256OfFile(data / "files" / "big.bin"));
    ASSERT_GT(before, 0);
    // Holding the file would add 96 MB; streaming adds a chunk buffer and TLS state.
    EXPECT_LT(after - before, 16 * 1024) << "peak RSS " << before << " kB before, " << after << " kB after";
    RecordProperty("peak_rss_growth_kb", std::to_string(after - before));
}

}  // namespace
