#pragma once

#include <chrono>
#include <optional>

// What the client does once every download has ended, as the user chose in the download list's menu.
// The choice holds for this run only: it is not one of the settings.
enum class EndAction { Nothing, Quit, Suspend, PowerOff };

// The steady clock the countdown reads. Tests move one of their own.
class CountdownClock {
public:
    virtual ~CountdownClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
};

// What the end of the downloads asks of the program around it.
class DownloadsEndHandler {
public:
    virtual ~DownloadsEndHandler() = default;
    // Keeps the machine from falling asleep while it is idle, or lets it again.
    virtual void keepAwake(bool keep) = 0;
    // The countdown to `action` shows `secondsLeft`: told when it starts and each time the number drops.
    virtual void showCountdown(EndAction action, int secondsLeft) = 0;
    // The countdown is over: cancelled, withdrawn or run out.
    virtual void closeCountdown() = 0;
    // The countdown ran out: `action` is to be done now.
    virtual void carryOut(EndAction action) = 0;
};

// What happens around the end of the downloads. While any download runs or waits, the machine is kept
// awake. Once every download has ended (DownloadListener::downloadsEnded), the action chosen, if any, is
// carried out after a countdown of 60 seconds in which the user may cancel it. A download that runs again
// during the countdown withdraws it, and the choice waits for the next end. Carried out or cancelled, the
// choice is spent: what follows is Nothing until the user chooses again. Nothing here reads the clock by
// itself: a timer of the view ticks it.
class DownloadsEnd {
public:
    static constexpr std::chrono::seconds kCountdown{60};

    DownloadsEnd(const CountdownClock& clock, DownloadsEndHandler& handler);

    // During a countdown, Nothing cancels it and another action starts it again for that one.
    void choose(EndAction action);
    EndAction chosen() const { return chosen_; }
    bool counting() const { return deadline_.has_value(); }

    // What the download list tells.
    void downloadsRunning(bool running);
    void downloadsEnded();
    // The seconds left when they dropped, and the action once none are left.
    void tick();
    // The user's 取消: the countdown goes, and with it the choice.
    void cancel();

private:
    void StartCountdown();
    void StopCountdown();
    int SecondsLeft() const;

    const CountdownClock& clock_;
    DownloadsEndHandler& handler_;
    EndAction chosen_ = EndAction::Nothing;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    int shown_ = 0;
    bool awake_ = false;
};
