#include "download/speed_scheduler.h"

#include "support/schedule_cases.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include "fake_download_engine.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fake_download::FakeEngine;
using fake_download::FakeScheduleClock;
using fake_download::RecordingListener;
using schedule_cases::moment;
using schedule_cases::window;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using enum ScheduleMode;
using Calls = std::vector<std::string>;
using Limits = std::vector<std::uint32_t>;

// The download list followed by a scheduler on clocks the test moves, in the zone TZ names; the engine's
// limits are noted as the scheduler gives them.
class SpeedSchedulerTest : public ::testing::Test {
protected:
    explicit SpeedSchedulerTest(const char* zone = "UTC0") : timeZone("TZ", zone) {
        tzset();
        fs::create_directories(dir.path() / "Games");
        DownloadSettings settings;
        settings.saveDir = (dir.path() / "Games").string();
        settings.listFile = dir.path() / "downloads.json";
        settings.maxDownloads = 2;
        list.setSettings(settings);
    }
    ~SpeedSchedulerTest() override { tzset(); }

    // One look of the steady timer after the time given has passed.
    void after(std::chrono::seconds time) {
        clock.pass(time);
        scheduler.follow();
    }
    // The wall clock set to another time, and the timer's next look a moment later.
    void clockSetTo(const char* when) {
        clock.wall = moment(when);
        after(std::chrono::seconds(0));
    }
    Limits limitsGiven() { return std::exchange(limits, {}); }

    ScopedEnv timeZone;
    TempDir dir;
    FakeEngine engine;
    fake_download::FakeClock addedAt;
    RecordingListener listener;
    DownloadList list{engine, addedAt, listener};
    FakeScheduleClock clock;
    Limits limits;
    SpeedScheduler scheduler{clock, list, [this](std::uint32_t limit) { limits.push_back(limit); }};
};

// 2026-01-05 is a Monday. Each change holds from the second it is due, and only then is the engine told.
TEST_F(SpeedSchedulerTest, TheEngineIsGivenTheLimitInForceFromTheSecondItIsDue) {
    clock.wall = moment("2026-01-05 07:59 +0000");
    scheduler.setSchedule(
        {window("12345", "08:00", "18:00", Limit, 200), window("1234567", "23:00", "07:00", Full)}, 50);
    EXPECT_EQ(limitsGiven(), Limits{50}) << "the settings' own limit outside the windows";
    after(std::chrono::seconds(59));
    EXPECT_EQ(limitsGiven(), Limits{});
    after(std::chrono::seconds(1));
    EXPECT_EQ(limitsGiven(), Limits{200});
    after(std::chrono::hours(10) - std::chrono::seconds(1));
    EXPECT_EQ(limitsGiven(), Limits{});
    after(std::chrono::seconds(1));
    EXPECT_EQ(limitsGiven(), Limits{50});
    after(std::chrono::hours(5));  // 23:00, over midnight to 07:00
    EXPECT_EQ(limitsGiven(), Limits{0});
    after(std::chrono::hours(8));
    EXPECT_EQ(limitsGiven(), Limits{50});
    after(std::chrono::hours(1));
    EXPECT_EQ(limitsGiven(), Limits{200});
    EXPECT_FALSE(list.schedulePaused());

    // Changed settings hold at once, and the engine hears its limit again.
    scheduler.setSchedule({window("12345", "08:00", "18:00", Limit, 300)}, 50);
    EXPECT_EQ(limitsGiven(), Limits{300});
    scheduler.setSchedule({}, 70);
    EXPECT_EQ(limitsGiven(), Limits{70});
    EXPECT_FALSE(scheduler.state().inForce.scheduled);
}

TEST_F(SpeedSchedulerTest, APauseWindowHoldsTheDownloadsUntilItEnds) {
    clock.wall = moment("2026-01-11 21:59 +0000");  // Sunday night, into Monday
    scheduler.setSchedule({window("7", "22:00", "06:00", Pause)}, 0);
    list.add({11, 101, "本体", "a.zip", "https://files.test/a.zip", "", ""});
    EXPECT_EQ(engine.started(), Calls{"a.zip"});
    after(std::chrono::minutes(1));
    EXPECT_TRUE(list.schedulePaused());
    EXPECT_EQ(list.find("a.zip")->row.size, "按计划暂停");
    list.add({11, 102, "补丁", "b.zip", "https://files.test/b.zip", "", ""});
    after(std::chrono::hours(8) - std::chrono::seconds(1));
    EXPECT_EQ(engine.started(), Calls{"a.zip"});
    EXPECT_EQ(scheduler.state().until, moment("2026-01-12 06:00 +0000"));
    after(std::chrono::seconds(1));
    EXPECT_FALSE(list.schedulePaused());
    EXPECT_EQ(engine.started(), (Calls{"a.zip", "a.zip", "b.zip"}));
    EXPECT_EQ(limitsGiven(), Limits{0});
}

// A clock set back or forth, or one that ran on while the machine slept, is seen at the timer's next look:
// what holds is decided again by the time it shows, not by what was due at the time it showed before.
TEST_F(SpeedSchedulerTest, AWallClockThatJumpsIsFollowedAtTheNextLook) {
    clock.wall = moment("2026-01-06 09:00 +0000");
    scheduler.setSchedule(
        {window("1234567", "00:00", "08:00", Pause), window("1234567", "20:00", "22:00", Limit, 10)}, 0);
    EXPECT_FALSE(list.schedulePaused());
    clockSetTo("2026-01-06 07:00 +0000");
    EXPECT_TRUE(list.schedulePaused()) << "set back into the pause";
    clockSetTo("2026-01-06 09:00 +0000");
    EXPECT_FALSE(list.schedulePaused()) << "and out of it again";
    clockSetTo("2026-01-06 21:00 +0000");
    EXPECT_EQ(limitsGiven(), (Limits{0, 10}));
    clockSetTo("2026-01-06 19:00 +0000");
    EXPECT_EQ(limitsGiven(), Limits{0});
    // The machine sleeps from 19:00 to 07:00 the next morning: the steady clock stood still meanwhile.
    clock.wall = moment("2026-01-07 07:00 +0000");
    scheduler.follow();
    EXPECT_TRUE(list.schedulePaused());
    // A clock that drifts a second is no jump, and nothing is decided again before it is due.
    clock.wall -= std::chrono::seconds(1);
    after(std::chrono::seconds(1));
    EXPECT_TRUE(list.schedulePaused());
    EXPECT_EQ(scheduler.state().until, moment("2026-01-07 08:00 +0000"));
}

class SpeedSchedulerSummerTimeTest : public SpeedSchedulerTest {
protected:
    SpeedSchedulerSummerTimeTest() : SpeedSchedulerTest("CET-1CEST,M3.5.0,M10.5.0/3") {}
};

// On the days summer time begins and ends the wall clock jumps by an hour, and nothing else tells of it:
// the change is due when the wall clock shows it, found by the rule, not noticed as a jump.
TEST_F(SpeedSchedulerSummerTimeTest, ChangesComeWhenTheWallClockShowsThemOnTheDaysSummerTimeChanges) {
    clock.wall = moment("2026-03-29 01:59 +0100");
    scheduler.setSchedule({window("1234567", "02:30", "04:00", Limit, 100)}, 0);
    EXPECT_EQ(limitsGiven(), Limits{0});
    after(std::chrono::seconds(59));
    EXPECT_EQ(limitsGiven(), Limits{});
    after(std::chrono::seconds(1));  // 02:00 is 03:00
    EXPECT_EQ(limitsGiven(), Limits{100});
    after(std::chrono::hours(1));
    EXPECT_EQ(limitsGiven(), Limits{0});

    clock.wall = moment("2026-10-25 02:59 +0200");
    scheduler.setSchedule({window("1234567", "02:30", "03:30", Limit, 100)}, 0);
    EXPECT_EQ(limitsGiven(), Limits{100});
    after(std::chrono::minutes(1));  // 03:00 is 02:00 again
    EXPECT_EQ(limitsGiven(), Limits{0});
    after(std::chrono::minutes(30));
    EXPECT_EQ(limitsGiven(), Limits{100});
    after(std::chrono::hours(1));
    EXPECT_EQ(limitsGiven(), Limits{0});
}

}  // namespace
