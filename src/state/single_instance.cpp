#include "state/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "Tavrinel2.lock";
constexpr const char* kSocketName = "Tavrinel2.socket";
constexpr int kBacklog = 16;
// A client listens right after it has taken the lock; a start that comes in between tries again. One
// that finds the lock held and never gets an answer still ends: two clients must not run.
constexpr int kAttempts = 100;
constexpr auto kPause = std::chrono::milliseconds(20);

bool ownedAndClosed(const struct stat& st, uid_t uid) {
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> addressOf(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = socket.native();
    if (text.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

UniqueFd listenAt(const fs::path& socket) {
    const std::optional<sockaddr_un> address = addressOf(socket);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!address || !fd) {
        return {};
    }
    // A socket left by a client that was killed. Only the holder of the lock gets here.
    ::unlink(socket.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd.get(), kBacklog) != 0) {
        return {};
    }
    return fd;
}

// The connection is the request; it waits in the client's queue until the client takes it, so this
// start need not wait for the client to answer.
bool askToComeToFront(const fs::path& socket) {
    const std::optional<sockaddr_un> address = addressOf(socket);
    // Non-blocking: a client whose queue is full makes this fail instead of wait.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    return address && fd &&
           ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
}

}  // namespace

fs::path runtimeFolder() {
    return runtimeFolderFrom(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid());
}

fs::path runtimeFolderFrom(const char* xdgRuntimeDir, const fs::path& tmp, uid_t uid) {
    struct stat st {};
    if (xdgRuntimeDir != nullptr && *xdgRuntimeDir == '/' && ::stat(xdgRuntimeDir, &st) == 0 &&
        ownedAndClosed(st, uid)) {
        return xdgRuntimeDir;
    }
    const fs::path own = tmp / ("tavrinel2-" + std::to_string(uid));
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Not followed: a link planted under that name leads elsewhere.
    if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
        return {};
    }
    if (!ownedAndClosed(st, uid) && ::chmod(own.c_str(), 0700) != 0) {
        return {};
    }
    return own;
}

InstanceLock::~InstanceLock() {
    if (listener_) {
        ::unlink(socket_.c_str());
    }
}

int InstanceLock::acceptRequests() const {
    int count = 0;
    for (;;) {
        // The connection is the whole request: it is closed as soon as it is counted.
        const UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection) {
            ++count;
        } else if (errno != EINTR && errno != ECONNABORTED) {
            return count;
        }
    }
}

InstanceCheck checkInstance(const fs::path& folder, bool runsClient) {
    if (folder.empty()) {
        return {};
    }
    const fs::path lockFile = folder / kLockName;
    // Not followed, and never waited on (a pipe under the name): a lock on anything but a plain file of
    // its own is no lock every start would find.
    UniqueFd lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!lock) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return {};  // the folder has gone: as without one
        }
        struct stat st {};
        const bool somethingElse = ::lstat(lockFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        return {.clientRuns = false,
                .lock = std::nullopt,
                .unknown = InstanceUnknown{lockFile, somethingElse ? 0 : error}};
    }
    struct stat st {};
    if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {.clientRuns = false, .lock = std::nullopt, .unknown = InstanceUnknown{lockFile, 0}};
    }
    const fs::path socket = folder / kSocketName;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            InstanceCheck check;
            if (runsClient) {
                UniqueFd listener = listenAt(socket);
                check.lock.emplace(InstanceLock(std::move(lock), std::move(listener), socket));
            }
            return check;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return {.clientRuns = false, .lock = std::nullopt, .unknown = InstanceUnknown{lockFile, errno}};
        }
        if (askToComeToFront(socket)) {
            return {.clientRuns = true, .lock = std::nullopt};
        }
        std::this_thread::sleep_for(kPause);
    }
    return {.clientRuns = true, .lock = std::nullopt};
}
