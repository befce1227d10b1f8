#pragma once

#include "platform/unique_fd.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>

// One client per user. The client that runs holds a lock in the user's runtime folder for its whole
// life and listens on a socket beside it; a later start finds the lock taken, connects to the socket
// (the connection itself asks the client to come to the front) and ends. The kernel drops the lock of
// a client that dies, so a killed client never blocks the next start, and its socket file is replaced.

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else can enter; otherwise
// /tmp/tavrinel2-<uid>, made with mode 0700. Empty when neither can be trusted.
std::filesystem::path runtimeFolder();
// The same from the variable's value (null when unset), the folder for the fallback and the user.
std::filesystem::path runtimeFolderFrom(const char* xdgRuntimeDir, const std::filesystem::path& tmp,
                                        uid_t uid);

struct InstanceCheck;

// The running client's hold on the runtime folder: the lock, and the socket later starts connect to.
class InstanceLock {
public:
    InstanceLock(InstanceLock&&) noexcept = default;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Removes the socket file while the lock still says it is ours.
    ~InstanceLock();

    // Readable when a later start is waiting; -1 when the socket could not be made (the lock still
    // keeps other starts from running a client).
    int requests() const { return listener_.get(); }
    // Takes every waiting request without blocking; how many there were.
    int acceptRequests() const;

private:
    friend InstanceCheck checkInstance(const std::filesystem::path& folder, bool runsClient);
    InstanceLock(UniqueFd lock, UniqueFd listener, std::filesystem::path socket)
        : lock_(std::move(lock)), listener_(std::move(listener)), socket_(std::move(socket)) {}

    UniqueFd lock_;
    UniqueFd listener_;
    std::filesystem::path socket_;
};

// Why a start cannot tell whether a client runs.
struct InstanceUnknown {
    std::filesystem::path lockFile;
    // 0 when something other than a plain file is there (a folder, a link, a socket, a pipe); otherwise
    // why the file could not be opened or made (errno).
    int error = 0;
};

struct InstanceCheck {
    // A client runs and has been asked to come to the front: this start ends with 0.
    bool clientRuns = false;
    // Held when this process is to run the client.
    std::optional<InstanceLock> lock;
    // The lock cannot be taken: this start must not run a client, nor hand over to one, since another
    // may be running.
    std::optional<InstanceUnknown> unknown;
};

// Looks for a client running from `folder`. `runsClient`: this process will run the client itself and
// keeps the lock; otherwise (a start that hands over to the installed copy) it only looks, and the copy
// it starts takes the lock. Of two starts at the same moment exactly one gets the lock. The lock is taken
// on a plain file only; when that cannot be, the check says why. Without a folder (none to be trusted, or
// one that has gone) every start goes on as if it were alone.
InstanceCheck checkInstance(const std::filesystem::path& folder, bool runsClient);
