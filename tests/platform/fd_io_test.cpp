#include "platform/fd_io.h"

#include "platform/unique_fd.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

std::atomic<int> handledSignals{0};

void countSignal(int) {
    handledSignals.fetch_add(1);
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe makePipe() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// The state letter of one of this process's threads ("R" running, "S" asleep in a call ...).
char stateOf(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = line.rfind(") ");
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// Interrupts the test's thread while it waits in a read or write: SIGUSR1 with a handler installed
// without SA_RESTART makes the call return early, with what it moved so far or with EINTR.
class FdIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &earlier_), 0);
        // A reader that went away must show as EPIPE, not end the test program.
        ::sigaction(SIGPIPE, nullptr, &earlierPipe_);
        ::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        ::sigaction(SIGUSR1, &earlier_, nullptr);
        ::sigaction(SIGPIPE, &earlierPipe_, nullptr);
    }

    // From another thread: once the test's thread sleeps in a call, signals it and waits for the
    // handler to have run.
    void interruptWhenAsleep() const {
        while (stateOf(tid_) != 'S') {
            std::this_thread::yield();
        }
        const int before = handledSignals.load();
        ::pthread_kill(thread_, SIGUSR1);
        while (handledSignals.load() == before) {
            std::this_thread::yield();
        }
    }

    const pid_t tid_ = ::gettid();
    const pthread_t thread_ = ::pthread_self();
    struct sigaction earlier_ {};
    struct sigaction earlierPipe_ {};
};

TEST_F(FdIoTest, WriteAllTellsWhetherEverythingWasWritten) {
    const std::string data = "payload";
    struct Case {
        const char* what;
        std::function<Pipe()> open;  // the end written to, and the one to read it back from if any
        bool written;
    };
    const Case cases[] = {
        {"a pipe with room", [] { return makePipe(); }, true},
        {"a pipe whose reader has gone",
         [] {
             Pipe p = makePipe();
             p.read.reset();
             return p;
         },
         false},
        {"a full disk",
         [] {
             return Pipe{{}, UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC))};
         },
         false},
        {"a descriptor open for reading",
         [] {
             Pipe p = makePipe();
             return Pipe{{}, std::move(p.read)};
         },
         false},
        {"no descriptor", [] { return Pipe{}; }, false},
    };
    for (const Case& c : cases) {
        Pipe p = c.open();
        EXPECT_EQ(writeAll(p.write.get(), data.data(), data.size()), c.written) << c.what;
        if (c.written) {
            p.write.reset();
            std::string back;
            EXPECT_EQ(readAll(p.read.get(), back), ReadAllResult::Ok) << c.what;
            EXPECT_EQ(back, data) << c.what;
        }
    }
    EXPECT_TRUE(writeAll(-1, data.data(), 0)) << "nothing to write asks nothing of the descriptor";
}

TEST_F(FdIoTest, AWriterCutShortAndInterruptedStillWritesEverythingInOrder) {
    Pipe p = makePipe();
    // One page of room: every write beyond it waits for the reader.
    const long page = ::sysconf(_SC_PAGESIZE);
    ASSERT_EQ(::fcntl(p.write.get(), F_SETPIPE_SZ, page), page);
    std::string data;
    for (long i = 0; i < 8 * page + 123; ++i) {
        data += static_cast<char>('a' + i % 23);
    }
    std::string received;
    std::thread reader([&] {
        std::string chunk(static_cast<std::size_t>(page), '\0');
        while (received.size() < data.size()) {
            // Once while the writer's call has moved a page (it returns that much), once while the
            // next call has moved nothing (EINTR), then a page of room.
            interruptWhenAsleep();
            interruptWhenAsleep();
            const ssize_t n = ::read(p.read.get(), chunk.data(), chunk.size());
            if (n <= 0) {
                return;
            }
            received.append(chunk.data(), static_cast<std::size_t>(n));
        }
    });
    const bool written = writeAll(p.write.get(), data.data(), data.size());
    // A writer that gave up ends the reader's wait.
    p.write.reset();
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes as written";
}

TEST_F(FdIoTest, AnInterruptedReaderReadsOnToTheEnd) {
    Pipe p = makePipe();
    const std::string pieces[] = {"first ", "second ", "third"};
    std::thread writer([&] {
        for (const std::string& piece : pieces) {
            interruptWhenAsleep();
            EXPECT_TRUE(writeAll(p.write.get(), piece.data(), piece.size()));
        }
        p.write.reset();
    });
    std::string content = "kept ";
    const ReadAllResult result = readAll(p.read.get(), content);
    writer.join();
    EXPECT_EQ(result, ReadAllResult::Ok);
    EXPECT_EQ(content, "kept first second third");
}

TEST_F(FdIoTest, ReadAllStopsOneByteAfterTheCap) {
    testing_support::TempDir dir;
    testing_support::writeFile(dir.path() / "text", "abcdef");
    struct Case {
        std::size_t cap;
        ReadAllResult result;
        std::string content;
    };
    const Case cases[] = {
        {0, ReadAllResult::TooLarge, "a"},       {5, ReadAllResult::TooLarge, "abcdef"},
        {6, ReadAllResult::Ok, "abcdef"},        {7, ReadAllResult::Ok, "abcdef"},
        {SIZE_MAX, ReadAllResult::Ok, "abcdef"},
    };
    for (const Case& c : cases) {
        const UniqueFd fd(::open((dir.path() / "text").c_str(), O_RDONLY | O_CLOEXEC));
        std::string content;
        EXPECT_EQ(readAll(fd.get(), content, c.cap), c.result) << c.cap;
        EXPECT_EQ(content, c.content) << c.cap;
    }
    const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string content;
    EXPECT_EQ(readAll(folder.get(), content), ReadAllResult::Failed);
}

}  // namespace
