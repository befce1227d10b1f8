#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

// Whole reads and writes on a descriptor. A signal that interrupts a call, or a call that moves fewer
// bytes than asked, only makes them call again. Header-only, so that respack, which shares no library
// with the client, writes its files the same way.

// Writes all `size` bytes. False on the first error (the bytes before it may be written).
inline bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Nothing written for a non-empty request would repeat for ever: it counts as a failure.
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

enum class ReadAllResult {
    Ok,        // the descriptor reached its end
    TooLarge,  // more than the cap came
    Failed,    // a read failed
};

// Appends what `fd` gives until its end, but never more than `maxBytes`: one byte more than the cap is
// read to tell a longer content. Whatever the result, `content` keeps the bytes read before it.
inline ReadAllResult readAll(int fd, std::string& content, std::size_t maxBytes = SIZE_MAX) {
    const std::size_t start = content.size();
    const std::size_t limit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    char buffer[16384];
    while (content.size() - start < limit) {
        const std::size_t room = limit - (content.size() - start);
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return ReadAllResult::Failed;
        }
        if (n == 0) {
            return ReadAllResult::Ok;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content.size() - start > maxBytes ? ReadAllResult::TooLarge : ReadAllResult::Ok;
}
