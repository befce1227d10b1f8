/*
 * Keeps one replaceable time source for the process behind a mutex and falls back to the steady
 * clock when none is installed.
 */
#include "ui/toolkit/ui_clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

std::mutex sourceLock;
std::shared_ptr<const std::function<std::int64_t()>> installedSource;

}  // namespace

std::int64_t SteadyNowNanoseconds() {
    std::shared_ptr<const std::function<std::int64_t()>> source;
    {
        std::lock_guard lock(sourceLock);
        // The shared copy keeps the function alive if another thread replaces it, and lets it run
        // outside the lock.
        source = installedSource;
    }
    if (source) {
        return (*source)();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSteadyClockSource(std::function<std::int64_t()> source) {
    std::lock_guard lock(sourceLock);
    if (source) {
        installedSource = std::make_shared<const std::function<std::int64_t()>>(std::move(source));
    } else {
        installedSource.reset();
    }
}
