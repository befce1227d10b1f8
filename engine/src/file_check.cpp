/*
 * Hashes a file with SHA-256 on a separate thread and compares the result with an expected digest.
 * The constructor starts the thread; the read loop advances an atomic byte count that others may
 * read meanwhile, and the outcome is stored before the callback runs. The destructor sets a flag
 * that the loop tests before each read, then joins.
 */
#include "file_check.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace xldl {

namespace {

// Cancelling takes effect between pieces, so a larger size makes the destructor wait longer.
constexpr size_t kReadBytes = 1 << 20;

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<std::string> sha256OfFile(int fd, int64_t size, const std::atomic<bool>& cancel,
                                        std::atomic<int64_t>& checked, int& error) {
    error = 0;
    const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        // ENOMEM stands for any failure to set up the digest, as OpenSSL does not report through
        // errno.
        error = ENOMEM;
        return std::nullopt;
    }
    ::posix_fadvise(fd, 0, size, POSIX_FADV_SEQUENTIAL);
    std::vector<unsigned char> buffer(kReadBytes);
    int64_t offset = 0;
    while (offset < size) {
        if (cancel.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        const auto want = static_cast<size_t>(std::min<int64_t>(size - offset, kReadBytes));
        const ssize_t got = ::pread(fd, buffer.data(), want, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got));
        // A read may return less than asked; the next one continues right behind it.
        offset += got;
        checked.store(offset, std::memory_order_relaxed);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        error = ENOMEM;
        return std::nullopt;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa7 gives index 10, "a", then 7, "7".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

FileCheck::FileCheck(UniqueFd fd, int64_t size, std::string expectedHex, std::function<void()> onEnd)
    : fd_(std::move(fd)) {
    // Started in the body, once all members are initialised, since the thread uses them at once.
    thread_ = std::thread([this, size, expected = std::move(expectedHex), onEnd = std::move(onEnd)] {
        run(size, expected, onEnd);
    });
}

// Must not run on the check's own thread, so `onEnd` may not destroy this object: a thread cannot
// join itself.
FileCheck::~FileCheck() {
    cancel_ = true;
    thread_.join();
}

void FileCheck::run(int64_t size, const std::string& expectedHex, const std::function<void()>& onEnd) {
    const auto digest = sha256OfFile(fd_.get(), size, cancel_, checked_, error_);
    // After a cancel the outcome stays Running and `onEnd` is not called, as the owner is going
    // away.
    if (cancel_) {
        return;
    }
    if (!digest) {
        // The release store pairs with the acquire load in outcome(), which makes the plain
        // `error_` readable once ReadFailed is seen.
        outcome_.store(Outcome::ReadFailed, std::memory_order_release);
    } else {
        outcome_.store(*digest == expectedHex ? Outcome::Match : Outcome::Mismatch,
                       std::memory_order_release);
    }
    if (onEnd) {
        onEnd();
    }
}

}  // namespace xldl
