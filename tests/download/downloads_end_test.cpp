/*
 * Tests what happens when downloads end, by running a real download list over a fake engine. The
 * list reports running and ended downloads to ForwardingListener, which hands them to
 * DownloadsEnd, whose orders RecordingHandler writes down as strings. Countdown time comes from
 * MovedClock, so a test has to move the clock and then tick. Reading the events also empties the
 * record, so each expectation covers only what happened since the previous read.
 */
#include "download/downloads_end.h"

#include "download/download_list.h"
#include "support/temp_home.h"

#include "fake_download_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fake_download::FakeClock;
using fake_download::FakeEngine;
using fake_download::RecordingListener;
using Calls = std::vector<std::string>;

const char* nameOf(EndAction action) {
    switch (action) {
        case EndAction::Nothing:
            return "nothing";
        case EndAction::Quit:
            return "quit";
        case EndAction::Suspend:
            return "suspend";
        case EndAction::PowerOff:
            return "power off";
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new action is left out.
    return "?";
}

// Stands still until a test changes time, which makes every countdown exact to the millisecond
// without waiting.
class MovedClock : public CountdownClock {
public:
    std::chrono::steady_clock::time_point now() const override { return time; }
    std::chrono::steady_clock::time_point time{std::chrono::hours(1000)};
};

// What the end of the downloads asked for, in order: "keep awake", "let sleep", "countdown quit 60",
// "close", "carry out quit".
class RecordingHandler : public DownloadsEndHandler {
public:
    void keepAwake(bool keep) override { heard.push_back(keep ? "keep awake" : "let sleep"); }
    void showCountdown(EndAction action, int secondsLeft) override {
        heard.push_back(std::string("countdown ") + nameOf(action) + " " + std::to_string(secondsLeft));
    }
    void closeCountdown() override { heard.push_back("close"); }
    void carryOut(EndAction action) override { heard.push_back(std::string("carry out ") + nameOf(action)); }

    // Swaps the record out, so a second call without new events returns an empty list. Tests also
    // call it for that effect alone, to drop events they do not look at.
    Calls events() {
        Calls seen;
        seen.swap(heard);
        return seen;
    }
    Calls heard;
};

// The download list telling the end of the downloads what it tells its view.
class ForwardingListener : public RecordingListener {
public:
    explicit ForwardingListener(DownloadsEnd& end) : end_(end) {}
    void downloadsRunning(bool running) override { end_.downloadsRunning(running); }
    void downloadsEnded() override { end_.downloadsEnded(); }

private:
    // Held by reference, so the DownloadsEnd has to outlive the listener.
    DownloadsEnd& end_;
};

// The end of the downloads behind a download list over an engine whose tasks the test finishes, on a
// clock the test moves.
class DownloadsEndTest : public ::testing::Test {
protected:
    DownloadsEndTest() {
        settings.saveDir = (dir.path() / "Games").string();
        fs::create_directories(settings.saveDir);
        settings.listFile = dir.path() / "downloads.json";
        list.setSettings(settings);
    }

    void add(const std::string& file) {
        // The file name is also what pause, start and remove are given, so downloads in the list
        // at the same time need different names. The other fields are the same for each.
        list.add({11, 101, "本体", file, "https://files.test/" + file, "", ""});
    }
    void finish(const std::string& file) {
        // Setting the engine's state tells nobody. The list notices the finished task when it
        // polls, and only then passes the end on.
        engine.set(file, kXlFinished, 1, 1);
        list.poll();
    }
    // Moves the clock on and lets the view's timer tick.
    void after(std::chrono::milliseconds step) {
        // The clock moves first, so that the tick already sees the new time.
        clock.time += step;
        end.tick();
    }

    testing_support::TempDir dir;
    DownloadSettings settings;
    // The order of these members matters. They are built from top to bottom, and each takes
    // references to earlier ones: end to the clock and handler, listener to end, list to the
    // listener. Destruction runs backwards, so the list goes while its listener still exists.
    MovedClock clock;
    RecordingHandler handler;
    DownloadsEnd end{clock, handler};
    FakeEngine engine;
    FakeClock wallClock;
    ForwardingListener listener{end};
    DownloadList list{engine, wallClock, listener};
};

TEST_F(DownloadsEndTest, WhileADownloadRunsTheMachineIsKeptAwake) {
    add("a.zip");
    EXPECT_EQ(handler.events(), Calls{"keep awake"});
    // A second download while one runs brings no second "keep awake", and the first one's end
    // brings no "let sleep". Only the change between some running and none is told.
    add("b.zip");
    finish("a.zip");
    EXPECT_EQ(handler.events(), Calls{}) << "b.zip runs";
    list.pause("b.zip");
    // The pause is followed by a poll before the events are read, whereas the start and the
    // removal below are expected to show without one.
    list.poll();
    EXPECT_EQ(handler.events(), Calls{"let sleep"}) << "a paused download does not keep it awake";
    list.start("b.zip");
    EXPECT_EQ(handler.events(), Calls{"keep awake"});
    list.remove("b.zip");
    EXPECT_EQ(handler.events(), Calls{"let sleep"});
}

// What was chosen happens a minute after the end, not a moment before; the window counts the seconds
// down, each number once, however late its timer ticks.
TEST_F(DownloadsEndTest, TheChosenActionIsCarriedOutWhenTheCountdownAfterTheEndRunsOut) {
    // All three actions go through the same objects, so each round also shows that the one before
    // left no choice or countdown behind.
    for (const EndAction action : {EndAction::Quit, EndAction::Suspend, EndAction::PowerOff}) {
        const std::string name = nameOf(action);
        SCOPED_TRACE(name);
        end.choose(action);
        add("a.zip");
        // Drops the "keep awake" of the new download.
        handler.events();
        finish("a.zip");
        EXPECT_EQ(handler.events(), (Calls{"let sleep", "countdown " + name + " 60"}));
        EXPECT_TRUE(end.counting());
        // 59.6 seconds are left, which rounds up to 60. That number was already shown, so nothing
        // is sent.
        after(400ms);
        EXPECT_EQ(handler.events(), Calls{}) << "still 60 seconds, rounded up";
        after(600ms);
        EXPECT_EQ(handler.events(), Calls{"countdown " + name + " 59"});
        // 11 seconds have passed in all, so the window goes from 59 straight to 49 and the numbers
        // between are not made up for.
        after(10s);
        EXPECT_EQ(handler.events(), Calls{"countdown " + name + " 49"}) << "a late tick shows what is left";
        // Brings the total to 59.999 seconds. The one millisecond left still shows as 1, and the
        // action has to wait for it.
        after(48999ms);
        EXPECT_EQ(handler.events(), Calls{"countdown " + name + " 1"});
        EXPECT_EQ(end.chosen(), action) << "not yet";
        // Exactly 60 seconds have passed. The window is closed before the action is carried out.
        after(1ms);
        EXPECT_EQ(handler.events(), (Calls{"close", "carry out " + name}));
        EXPECT_EQ(end.chosen(), EndAction::Nothing) << "for this time only";
        EXPECT_FALSE(end.counting());
        after(60s);
        EXPECT_EQ(handler.events(), Calls{}) << "once";
        // Clears the finished task away so that the next round can add the same name again.
        list.remove("a.zip");
    }
}

TEST_F(DownloadsEndTest, WithNothingChosenTheEndOfTheDownloadsChangesNothing) {
    add("a.zip");
    finish("a.zip");
    // Twice the length of a countdown, so one that had been started by mistake would have run out
    // by now.
    after(2min);
    EXPECT_EQ(handler.events(), (Calls{"keep awake", "let sleep"}));
    EXPECT_FALSE(end.counting());
}

// A choice made while nothing runs waits for downloads to end: choosing is not ending.
TEST_F(DownloadsEndTest, AChoiceMadeWhileNothingRunsWaitsForTheNextEnd) {
    end.choose(EndAction::PowerOff);
    after(2min);
    EXPECT_EQ(handler.events(), Calls{});
    // The choice made before any download existed is still in force, and the minute starts at this
    // end, not at the choice.
    add("a.zip");
    finish("a.zip");
    EXPECT_EQ(handler.events(), (Calls{"keep awake", "let sleep", "countdown power off 60"}));
}

TEST_F(DownloadsEndTest, ACancelledCountdownCarriesOutNothingAndSpendsTheChoice) {
    end.choose(EndAction::PowerOff);
    add("a.zip");
    finish("a.zip");
    handler.events();
    after(30s);
    end.cancel();
    EXPECT_EQ(handler.events(), (Calls{"countdown power off 30", "close"}));
    // Goes well past the moment the cancelled countdown would have run out.
    after(2min);
    EXPECT_EQ(end.chosen(), EndAction::Nothing);
    // A whole further download shows that cancelling also used up the choice, and did not merely
    // stop the one countdown.
    add("b.zip");
    finish("b.zip");
    after(2min);
    EXPECT_EQ(handler.events(), (Calls{"keep awake", "let sleep"})) << "no countdown for a choice cancelled";
}

// A download that starts during the countdown would be cut off: the countdown goes, the choice stays,
// and that download's end counts down again from the start.
TEST_F(DownloadsEndTest, ADownloadThatRunsDuringTheCountdownPutsItOffUntilItEnds) {
    end.choose(EndAction::Suspend);
    add("a.zip");
    finish("a.zip");
    // Ten seconds are left here, so the 60 shown after b.zip ends proves a fresh countdown and not
    // a resumed one.
    after(50s);
    handler.events();
    add("b.zip");
    EXPECT_EQ(handler.events(), (Calls{"keep awake", "close"}));
    after(2min);
    EXPECT_EQ(handler.events(), Calls{}) << "nothing while b.zip runs";
    EXPECT_EQ(end.chosen(), EndAction::Suspend);
    finish("b.zip");
    EXPECT_EQ(handler.events(), (Calls{"let sleep", "countdown suspend 60"}));
    // One step over the whole minute shows no numbers on the way, just the close and the action.
    after(60s);
    EXPECT_EQ(handler.events(), (Calls{"close", "carry out suspend"}));
}

TEST_F(DownloadsEndTest, ChoosingDuringTheCountdownCountsDownAgainForTheNewChoiceOrCancels) {
    end.choose(EndAction::Quit);
    add("a.zip");
    finish("a.zip");
    // Leaves 40 seconds. Choosing the same action again sends nothing, while a different one
    // starts over at 60.
    after(20s);
    handler.events();
    end.choose(EndAction::Quit);
    EXPECT_EQ(handler.events(), Calls{}) << "the same choice goes on counting";
    end.choose(EndAction::PowerOff);
    EXPECT_EQ(handler.events(), Calls{"countdown power off 60"});
    // One second is left of the second countdown. The events dropped next hold its "countdown
    // power off 1".
    after(59s);
    handler.events();
    // Choosing nothing during a countdown acts like cancelling: the window closes and no action
    // follows, even after the minute is over.
    end.choose(EndAction::Nothing);
    EXPECT_EQ(handler.events(), Calls{"close"});
    after(1min);
    EXPECT_EQ(handler.events(), Calls{});
    EXPECT_EQ(end.chosen(), EndAction::Nothing);
}

}  // namespace
