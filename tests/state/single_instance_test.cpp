#include "state/single_instance.h"

#include "support/temp_home.h"

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(SingleInstanceTest, RuntimeFolderIsTheSessionsOrAPrivateOneOfTheUsersOwn) {
    TempDir tmp;
    const uid_t me = ::getuid();
    const fs::path own = tmp.path() / ("tavrinel2-" + std::to_string(me));
    const fs::path session = tmp.path() / "session";
    const fs::path open = tmp.path() / "open";
    fs::create_directory(session);
    fs::permissions(session, fs::perms(0700), fs::perm_options::replace);
    fs::create_directory(open);
    fs::permissions(open, fs::perms(0755), fs::perm_options::replace);

    struct Case {
        const char* what;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"the session's folder", session.string(), session},
        {"unset", std::nullopt, own},
        {"empty", "", own},
        {"relative", "run/user", own},
        {"missing", (tmp.path() / "gone").string(), own},
        {"others may enter it", open.string(), own},
    };
    for (const Case& c : cases) {
        fs::remove_all(own);
        EXPECT_EQ(runtimeFolderFrom(c.xdg ? c.xdg->c_str() : nullptr, tmp.path(), me), c.expected) << c.what;
        if (c.expected == own) {
            EXPECT_EQ(modeOf(own), 0700u) << c.what;
        }
    }

    // One of ours that was opened up is closed again.
    fs::permissions(own, fs::perms(0777), fs::perm_options::replace);
    EXPECT_EQ(runtimeFolderFrom(nullptr, tmp.path(), me), own);
    EXPECT_EQ(modeOf(own), 0700u);
}

TEST(SingleInstanceTest, RefusesAFallbackFolderItCannotTrust) {
    TempDir tmp;
    const uid_t me = ::getuid();
    const fs::path own = tmp.path() / ("tavrinel2-" + std::to_string(me));
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms(0700), fs::perm_options::replace);

    // A link planted under the name, even to a folder of ours.
    fs::create_directory_symlink(elsewhere, own);
    EXPECT_EQ(runtimeFolderFrom(nullptr, tmp.path(), me), fs::path());
    fs::remove(own);

    // A file under the name.
    testing_support::writeFile(own, "x");
    EXPECT_EQ(runtimeFolderFrom(nullptr, tmp.path(), me), fs::path());
    fs::remove(own);

    // Someone else's: the folder made for this user belongs to another user than the one asking.
    const fs::path others = tmp.path() / ("tavrinel2-" + std::to_string(me + 1));
    fs::create_directory(others);
    fs::permissions(others, fs::perms(0700), fs::perm_options::replace);
    EXPECT_EQ(runtimeFolderFrom(nullptr, tmp.path(), me + 1), fs::path());
    // Nor is the session's folder taken when it is not the asker's.
    EXPECT_EQ(runtimeFolderFrom(elsewhere.c_str(), tmp.path(), me + 1), fs::path());
}

class InstanceTest : public ::testing::Test {
protected:
    fs::path socket() const { return folder.path() / "Tavrinel2.socket"; }

    TempDir folder;
};

TEST_F(InstanceTest, TheClientHoldsTheFolderAndLaterStartsAskIt) {
    std::optional<InstanceCheck> first(checkInstance(folder.path(), true));
    ASSERT_FALSE(first->clientRuns);
    ASSERT_TRUE(first->lock);
    ASSERT_GE(first->lock->requests(), 0);
    EXPECT_EQ(first->lock->acceptRequests(), 0);

    // A start that would hand over, and one that would run the client itself: both only ask.
    for (const bool runsClient : {false, true}) {
        const InstanceCheck later = checkInstance(folder.path(), runsClient);
        EXPECT_TRUE(later.clientRuns) << runsClient;
        EXPECT_FALSE(later.lock) << runsClient;
    }
    EXPECT_EQ(first->lock->acceptRequests(), 2);
    EXPECT_EQ(first->lock->acceptRequests(), 0);

    // Once the client has ended, a start that hands over does not take the folder for itself.
    first.reset();
    EXPECT_FALSE(fs::exists(socket()));
    const InstanceCheck handing = checkInstance(folder.path(), false);
    EXPECT_FALSE(handing.clientRuns);
    EXPECT_FALSE(handing.lock);
    const InstanceCheck next = checkInstance(folder.path(), true);
    EXPECT_FALSE(next.clientRuns);
    EXPECT_TRUE(next.lock);
}

// A client that was killed leaves its lock file and its socket file behind; the kernel has dropped its
// lock, and nothing listens on the socket.
TEST_F(InstanceTest, WhatAKilledClientLeftBehindDoesNotStopTheNextOne) {
    testing_support::writeFile(folder.path() / "Tavrinel2.lock", "");
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::listen(fd, 1);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(socket()));

    const InstanceCheck check = checkInstance(folder.path(), true);
    EXPECT_FALSE(check.clientRuns);
    ASSERT_TRUE(check.lock);
    EXPECT_TRUE(checkInstance(folder.path(), false).clientRuns);
    EXPECT_EQ(check.lock->acceptRequests(), 1);
}

TEST_F(InstanceTest, OfStartsAtTheSameMomentExactlyOneRunsTheClient) {
    constexpr int kStarts = 8;
    for (int round = 0; round < 20; ++round) {
        std::barrier ready(kStarts);
        std::vector<std::optional<InstanceCheck>> checks(kStarts);
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.emplace_back([&, i] {
                ready.arrive_and_wait();
                checks[i].emplace(checkInstance(folder.path(), true));
            });
        }
        for (std::thread& start : starts) {
            start.join();
        }
        int running = 0;
        int asked = 0;
        for (const auto& check : checks) {
            running += check->lock ? 1 : 0;
            asked += check->clientRuns ? 1 : 0;
        }
        ASSERT_EQ(running, 1) << "round " << round;
        ASSERT_EQ(asked, kStarts - 1) << "round " << round;
    }
}

// Between taking the lock and listening a client cannot answer yet: a start then tries again, and one
// that finds the lock given up meanwhile runs the client itself.
TEST_F(InstanceTest, AStartWaitsForAClientThatHasTheLockButDoesNotListenYet) {
    const int held = ::open((folder.path() / "Tavrinel2.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::thread giveUp([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(held);
    });
    const InstanceCheck check = checkInstance(folder.path(), true);
    giveUp.join();
    EXPECT_FALSE(check.clientRuns);
    EXPECT_TRUE(check.lock);
}

// Anything but a plain file under the lock's name would be a lock no later start finds: no start runs a
// client then, nor hands over to one, and each says why. A client that holds the lock keeps it.
TEST_F(InstanceTest, ALockThatIsNoPlainFileStopsEveryStartAndSaysWhy) {
    const fs::path lockFile = folder.path() / "Tavrinel2.lock";
    const fs::path target = folder.path() / "target";
    testing_support::writeFile(target, "");
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(lockFile); }},
        {"a folder with a file in it",
         [&] {
             fs::create_directory(lockFile);
             testing_support::writeFile(lockFile / "x", "");
         }},
        {"a link to a plain file", [&] { fs::create_symlink(target, lockFile); }},
        {"a link to nothing", [&] { fs::create_symlink(folder.path() / "nothing", lockFile); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }},
        {"a socket",
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, lockFile.c_str());
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         }},
    };
    for (const Case& c : cases) {
        for (const bool runsClient : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (runsClient ? ", running the client" : ", handing over"));
            fs::remove_all(lockFile);
            c.make();

            const InstanceCheck check = checkInstance(folder.path(), runsClient);

            EXPECT_FALSE(check.clientRuns);
            EXPECT_FALSE(check.lock);
            ASSERT_TRUE(check.unknown);
            EXPECT_EQ(check.unknown->lockFile, lockFile);
            EXPECT_EQ(check.unknown->error, 0) << std::strerror(check.unknown->error);
            EXPECT_FALSE(fs::exists(socket())) << "nothing listens for later starts";
        }
    }

    // A client runs; its lock file is replaced by a folder. The client keeps its lock and its socket, and
    // a later start does not run a second one.
    fs::remove_all(lockFile);
    const InstanceCheck first = checkInstance(folder.path(), true);
    ASSERT_TRUE(first.lock);
    fs::remove(lockFile);
    fs::create_directory(lockFile);
    const InstanceCheck later = checkInstance(folder.path(), true);
    EXPECT_FALSE(later.lock);
    EXPECT_TRUE(later.unknown);
    EXPECT_EQ(first.lock->acceptRequests(), 0) << "the later start asked nobody";
    EXPECT_TRUE(fs::exists(socket()));

    // A plain file is a lock again.
    fs::remove(lockFile);
    EXPECT_FALSE(checkInstance(folder.path(), true).unknown);
}

TEST_F(InstanceTest, ALockFileThatCannotBeOpenedStopsEveryStartWithTheReason) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens any file";
    }
    const fs::path lockFile = folder.path() / "Tavrinel2.lock";
    testing_support::writeFile(lockFile, "");
    fs::permissions(lockFile, fs::perms::owner_read, fs::perm_options::replace);
    const InstanceCheck check = checkInstance(folder.path(), true);
    EXPECT_FALSE(check.lock);
    ASSERT_TRUE(check.unknown);
    EXPECT_EQ(check.unknown->error, EACCES);
}

TEST_F(InstanceTest, WithoutAFolderEveryStartGoesOn) {
    testing_support::writeFile(folder.path() / "a file", "");
    for (const fs::path& where : {fs::path(), folder.path() / "missing", folder.path() / "a file"}) {
        const InstanceCheck check = checkInstance(where, true);
        EXPECT_FALSE(check.clientRuns) << where;
        EXPECT_FALSE(check.lock) << where;
        EXPECT_FALSE(check.unknown) << where;
    }
}

}  // namespace
