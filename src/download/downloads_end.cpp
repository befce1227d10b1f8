#include "download/downloads_end.h"

#include <algorithm>

DownloadsEnd::DownloadsEnd(const CountdownClock& clock, DownloadsEndHandler& handler)
    : clock_(clock), handler_(handler) {}

void DownloadsEnd::choose(EndAction action) {
    if (!counting()) {
        chosen_ = action;
    } else if (action == EndAction::Nothing) {
        cancel();
    } else if (action != chosen_) {
        // The user is shown the whole countdown for what is to happen now.
        chosen_ = action;
        StartCountdown();
    }
}

void DownloadsEnd::downloadsRunning(bool running) {
    if (running != awake_) {
        awake_ = running;
        handler_.keepAwake(running);
    }
    // What runs now would be cut off: the countdown waits for its end.
    if (running && counting()) {
        StopCountdown();
    }
}

void DownloadsEnd::downloadsEnded() {
    if (chosen_ != EndAction::Nothing && !counting()) {
        StartCountdown();
    }
}

void DownloadsEnd::tick() {
    if (!counting()) {
        return;
    }
    const int left = SecondsLeft();
    if (left > 0) {
        if (left != shown_) {
            shown_ = left;
            handler_.showCountdown(chosen_, left);
        }
        return;
    }
    const EndAction action = chosen_;
    chosen_ = EndAction::Nothing;
    StopCountdown();
    handler_.carryOut(action);
}

void DownloadsEnd::cancel() {
    if (counting()) {
        chosen_ = EndAction::Nothing;
        StopCountdown();
    }
}

void DownloadsEnd::StartCountdown() {
    deadline_ = clock_.now() + kCountdown;
    shown_ = SecondsLeft();
    handler_.showCountdown(chosen_, shown_);
}

void DownloadsEnd::StopCountdown() {
    deadline_.reset();
    handler_.closeCountdown();
}

int DownloadsEnd::SecondsLeft() const {
    using namespace std::chrono;
    // Whole seconds, rounded up: "1" until the very end, never "0" while it still counts.
    const auto left = ceil<seconds>(*deadline_ - clock_.now());
    return static_cast<int>(std::max<seconds::rep>(left.count(), 0));
}
