#include "app/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>

namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// The writing end of the pipe from the handler to the UI thread: a handler may do little more than
// write(2). The EndSignals that installed the handlers owns both ends.
int signalPipe = -1;
std::array<struct sigaction, kEndSignals.size()> earlierActions{};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request to end; a lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {
    // One at a time: the handlers and the pipe are the process's.
    int ends[2] = {-1, -1};
    if (signalPipe >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    signalPipe = writeEnd_.get();
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[64];
        while (::read(readEnd_.get(), bytes, sizeof bytes) > 0) {
        }
        if (onEnd_) {
            onEnd_();
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        ::sigaction(kEndSignals[i], nullptr, &earlierActions[i]);
        // A signal the starter chose to ignore (nohup's SIGHUP) stays ignored.
        if (earlierActions[i].sa_handler != SIG_IGN) {
            ::sigaction(kEndSignals[i], &action, nullptr);
        }
    }
    installed_ = true;
}

EndSignals::~EndSignals() {
    if (!installed_) {
        return;
    }
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        ::sigaction(kEndSignals[i], &earlierActions[i], nullptr);
    }
    notifier_.reset();
    signalPipe = -1;
}
