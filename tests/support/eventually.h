#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// Asks `condition` again and again until it holds; false when it still does not after `timeout`. For tests
// without an event loop, whose awaited event happens on another thread or in another process (a file
// appears, a server sees a request, a program ends). The timeout is a ceiling, not the expected time.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Between two questions only: the condition decides how long this waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testing_support
