#include "held_downloads.h"

#include <httplib.h>

namespace devstore_testing {

namespace {

constexpr auto kSlowReadPause = std::chrono::milliseconds(100);

}  // namespace

HeldDownloads::HeldDownloads(const RunningStore& store, const std::string& path,
                             const std::vector<Reading>& readings, std::chrono::seconds holdAtMost)
    : deadline_(std::chrono::steady_clock::now() + holdAtMost) {
    for (const Reading reading : readings) {
        threads_.emplace_back([this, &store, path, reading] { download(store, path, reading); });
    }
}

HeldDownloads::~HeldDownloads() {
    release();
}

std::size_t HeldDownloads::waitForHeaders(std::chrono::seconds atMost) {
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, atMost, [this] { return withHeaders_ == threads_.size(); });
    return withHeaders_;
}

std::size_t HeldDownloads::endedEarly() {
    std::lock_guard lock(lock_);
    return endedEarly_;
}

void HeldDownloads::release() {
    {
        std::lock_guard lock(lock_);
        released_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

void HeldDownloads::download(const RunningStore& store, const std::string& path, Reading reading) {
    auto cli = store.client();
    // A store that never gets to a download must not keep the test waiting for ever.
    const auto bound =
        std::chrono::duration_cast<std::chrono::seconds>(deadline_ - std::chrono::steady_clock::now());
    cli->set_connection_timeout(bound);
    cli->set_read_timeout(bound);
    cli->Get(
        path,
        [&](const httplib::Response&) {
            {
                std::lock_guard lock(lock_);
                ++withHeaders_;
            }
            changed_.notify_all();
            return reading == Reading::NotAtAll ? holdOn(deadline_ - std::chrono::steady_clock::now()) : true;
        },
        [&](const char*, size_t) { return holdOn(kSlowReadPause); });
    std::lock_guard lock(lock_);
    if (!released_)
        ++endedEarly_;
}

bool HeldDownloads::holdOn(std::chrono::steady_clock::duration pause) {
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, pause, [this] { return released_; });
    return !released_ && std::chrono::steady_clock::now() < deadline_;
}

}  // namespace devstore_testing
