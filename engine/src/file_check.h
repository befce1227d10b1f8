#pragma once

#include "unique_fd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace xldl {

// The SHA-256 of the first `size` bytes of `fd` as lower-case hex (of fewer when the file ends first),
// read in large sequential pieces; `checked` follows the bytes read. Nullopt when a read fails (its
// errno in `error`) or `cancel` was set.
std::optional<std::string> sha256OfFile(int fd, int64_t size, const std::atomic<bool>& cancel,
                                        std::atomic<int64_t>& checked, int& error);

// Compares a finished part with the SHA-256 the file should have, on a thread of its own: reading a
// large file takes seconds, and neither the other transfers nor the callers may wait for it.
class FileCheck {
public:
    enum class Outcome { Running, Match, Mismatch, ReadFailed };

    // Reads through `fd`, a descriptor of its own; `onEnd` runs on the check's thread once the outcome
    // is known, unless the check was cancelled.
    FileCheck(UniqueFd fd, int64_t size, std::string expectedHex, std::function<void()> onEnd);
    // Cancels what is still running and waits for it: at most one read.
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    int64_t checked() const { return checked_.load(std::memory_order_relaxed); }
    Outcome outcome() const { return outcome_.load(std::memory_order_acquire); }
    int error() const { return error_; }  // once the outcome is ReadFailed

private:
    void run(int64_t size, const std::string& expectedHex, const std::function<void()>& onEnd);

    UniqueFd fd_;
    std::atomic<bool> cancel_{false};
    std::atomic<int64_t> checked_{0};
    std::atomic<Outcome> outcome_{Outcome::Running};
    int error_ = 0;
    std::thread thread_;
};

}  // namespace xldl
