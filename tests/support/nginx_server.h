#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// A real nginx serving a folder on 127.0.0.1, over plain HTTP and over HTTPS with the test CA's server
// certificate, each on an ephemeral port. It runs as the current user from a temporary prefix of its
// own, from construction to destruction. Besides the folder's files, "/status/403", "/status/500" and
// "/status/503" answer with that status.
class NginxServer {
public:
    struct Options {
        std::string limitRate;  // nginx's limit_rate per connection, e.g. "50m"; empty for none
        int workers = 1;
    };

    // Throws std::runtime_error when nginx cannot be started.
    explicit NginxServer(std::filesystem::path root);
    NginxServer(std::filesystem::path root, Options options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Whether an nginx binary is installed.
    static bool available();

    std::string httpUrl(std::string_view path) const;
    std::string httpsUrl(std::string_view path) const;

private:
    bool tryStart();
    void stop();

    std::filesystem::path root_;
    Options options_;
    std::filesystem::path prefix_;
    pid_t pid_ = -1;
    int httpPort_ = 0;
    int httpsPort_ = 0;
};

}  // namespace testing_support
