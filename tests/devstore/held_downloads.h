#pragma once

#include "devstore_fixture.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devstore_testing {

// How a held download treats the body of its reply.
enum class Reading {
    Slowly,    // a little at a time, with pauses
    NotAtAll,  // not a byte after the headers
};

// Downloads of one address from the store, each on a thread of its own, held open until released: the
// clients a store has to live with when a download list runs against a slow line. They end by
// themselves after `holdAtMost`, and when this object goes.
class HeldDownloads {
public:
    HeldDownloads(const RunningStore& store, const std::string& path, const std::vector<Reading>& readings,
                  std::chrono::seconds holdAtMost);
    ~HeldDownloads();
    HeldDownloads(const HeldDownloads&) = delete;
    HeldDownloads& operator=(const HeldDownloads&) = delete;

    // Waits until every download has the headers of its reply, `atMost` at most; how many have.
    std::size_t waitForHeaders(std::chrono::seconds atMost);
    // How many downloads have ended before they were released.
    std::size_t endedEarly();
    // Lets every download end, and waits until they have.
    void release();

private:
    void download(const RunningStore& store, const std::string& path, Reading reading);
    // Waits up to `pause` or until released; whether the download is to go on.
    bool holdOn(std::chrono::steady_clock::duration pause);

    const std::chrono::steady_clock::time_point deadline_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t withHeaders_ = 0;
    std::size_t endedEarly_ = 0;
    bool released_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace devstore_testing
