/*
 * Asks ScheduleAt what a schedule puts in force at a moment and when that changes next. Each test
 * builds windows from weekday digits, start, end and mode, and hands its cases to check, which
 * sets the time zone, reads the case's moment and compares the line that describe makes of the
 * answer. The tests go from plain windows in UTC through overlapping ones to the days on which the
 * clock changes.
 */
#include "schedule/speed_schedule.h"

#include "support/schedule_cases.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using schedule_cases::moment;
using schedule_cases::momentText;
using schedule_cases::window;
using testing_support::ScopedEnv;
using enum ScheduleMode;

struct Case {
    SpeedSchedule schedule;
    // Times carry their UTC offset, as local time alone is ambiguous when the clock goes back:
    // 02:30 +0200 and 02:30 +0100 on 2026-10-25 are an hour apart.
    const char* now;
    // "limit 200 until 2026-01-05 18:00 +0000", "- forever": what is in force, and until when.
    const char* expected;
};

// Puts a state into one line, so that a failed comparison shows mode, speed and end together. The
// speed appears for Limit alone; what the field holds in the other modes is not compared.
std::string describe(const ScheduleState& state) {
    std::string text = "-";
    // With nothing scheduled the mode is not looked at, and the text stays "-".
    if (state.inForce.scheduled) {
        switch (state.inForce.mode) {
            case Full:
                text = "full";
                break;
            case Limit:
                text = "limit " + std::to_string(state.inForce.kibPerSecond);
                break;
            case Pause:
                text = "pause";
                break;
        }
    }
    // An empty until means that no change lies ahead, either because nothing is scheduled or
    // because the same holds all week.
    return text + (state.until ? " until " + momentText(*state.until) : " forever");
}

// Each case in the zone of a POSIX TZ rule, which needs no zone files.
void check(const char* zone, const std::vector<Case>& cases) {
    const ScopedEnv timeZone("TZ", zone);
    // Needed before the first moment is worked out, since the C library keeps the zone it last
    // read until tzset is called.
    tzset();
    for (const Case& c : cases) {
        EXPECT_EQ(describe(ScheduleAt(c.schedule, moment(c.now))), c.expected) << "at " << c.now;
    }
    tzset();
}

// 2026-01-05 is a Monday.
TEST(SpeedSchedule, WindowsHoldAcrossMidnightAndTheWeeksEnd) {
    // A window holds from its start up to but not including its end: at 08:00 the limit is on, at
    // 18:00 on Friday the 9th it is off, and the next start is Monday the 12th.
    const SpeedSchedule workdays = {window("12345", "08:00", "18:00", Limit, 200)};
    // An end before the start lies on the next day. The digits name the day a window starts, so
    // 06:59 on the 7th still belongs to the window of the 6th.
    const SpeedSchedule nights = {window("1234567", "23:00", "07:00", Full)};
    // Just after this window ends on Monday at 06:00, its next start is 6 days and 16 hours away,
    // so the search for the next change has to reach almost a whole week ahead.
    const SpeedSchedule sundayNight = {window("7", "22:00", "06:00", Pause)};
    // The end reported is the next change in what is in force, not the end of one window.
    // Whole-day windows on all seven days join without a gap and give "forever"; 08:00-12:00 and
    // 12:00-18:00 at the same 200 give 18:00, but with 300 in the second they give 12:00.
    check("UTC0",
          {
              {{}, "2026-01-05 12:00 +0000", "- forever"},
              {workdays, "2026-01-05 07:59 +0000", "- until 2026-01-05 08:00 +0000"},
              {workdays, "2026-01-05 08:00 +0000", "limit 200 until 2026-01-05 18:00 +0000"},
              {workdays, "2026-01-09 18:00 +0000", "- until 2026-01-12 08:00 +0000"},
              {workdays, "2026-01-10 12:00 +0000", "- until 2026-01-12 08:00 +0000"},
              {nights, "2026-01-06 23:30 +0000", "full until 2026-01-07 07:00 +0000"},
              {nights, "2026-01-07 06:59 +0000", "full until 2026-01-07 07:00 +0000"},
              {nights, "2026-01-07 07:00 +0000", "- until 2026-01-07 23:00 +0000"},
              // Sunday's window ends on the Monday of the next week.
              {sundayNight, "2026-01-10 12:00 +0000", "- until 2026-01-11 22:00 +0000"},
              {sundayNight, "2026-01-11 23:00 +0000", "pause until 2026-01-12 06:00 +0000"},
              {sundayNight, "2026-01-12 05:59 +0000", "pause until 2026-01-12 06:00 +0000"},
              {sundayNight, "2026-01-12 06:00 +0000", "- until 2026-01-18 22:00 +0000"},
              // The same start and end is a whole day; 24:00 is the end of the day.
              {{window("1234567", "00:00", "00:00", Pause)}, "2026-01-07 10:00 +0000", "pause forever"},
              {{window("1", "10:00", "10:00", Pause)},
               "2026-01-06 09:00 +0000",
               "pause until 2026-01-06 10:00 +0000"},
              {{window("1", "20:00", "24:00", Limit, 50)},
               "2026-01-05 23:59 +0000",
               "limit 50 until 2026-01-06 00:00 +0000"},
              // Windows side by side that ask the same are one.
              {{window("1", "08:00", "12:00", Limit, 200), window("1", "12:00", "18:00", Limit, 200)},
               "2026-01-05 09:00 +0000",
               "limit 200 until 2026-01-05 18:00 +0000"},
              {{window("1", "08:00", "12:00", Limit, 200), window("1", "12:00", "18:00", Limit, 300)},
               "2026-01-05 09:00 +0000",
               "limit 200 until 2026-01-05 12:00 +0000"},
              // A window the rule cannot follow is passed over.
              {{window("", "08:00", "18:00", Pause), window("1", "08:00", "18:00", Limit, 0)},
               "2026-01-05 09:00 +0000",
               "- forever"},
          });
}

TEST(SpeedSchedule, OfOverlappingWindowsTheOneThatStartedLastHolds) {
    const ScheduleWindow allDay = window("1234567", "08:00", "20:00", Limit, 300);
    // Lies inside allDay, which is cut at 12:00 and comes back at 13:00. The pair is tried in both
    // orders, as the place in the list must not matter when the starts differ.
    const ScheduleWindow lunch = window("1234567", "12:00", "13:00", Pause);
    const ScheduleWindow morning = window("1234567", "08:00", "18:00", Limit, 100);
    // At 17:00 both this and morning hold, and this one started later, so 300 applies. That
    // morning ends at 18:00 changes nothing, hence the answer 20:00.
    const ScheduleWindow evening = window("1234567", "10:00", "20:00", Limit, 300);
    // Starts together with morning but ends sooner. Listed last it holds until 10:00 and morning
    // follows; listed first it is hidden for its whole length.
    const ScheduleWindow early = window("1234567", "08:00", "10:00", Pause);
    // Starts must be compared as moments, not as clock times. At 08:30 this window began at 22:00
    // the day before, so breakfast, begun at 08:00 today, is the later one although 22:00 is the
    // larger number. Once breakfast ends at 09:00, this one holds again until 10:00.
    const ScheduleWindow night = window("1234567", "22:00", "10:00", Full);
    const ScheduleWindow breakfast = window("1234567", "08:00", "09:00", Limit, 100);
    check("UTC0",
          {
              {{allDay, lunch}, "2026-01-06 11:00 +0000", "limit 300 until 2026-01-06 12:00 +0000"},
              {{allDay, lunch}, "2026-01-06 12:30 +0000", "pause until 2026-01-06 13:00 +0000"},
              {{lunch, allDay}, "2026-01-06 12:30 +0000", "pause until 2026-01-06 13:00 +0000"},
              {{allDay, lunch}, "2026-01-06 13:00 +0000", "limit 300 until 2026-01-06 20:00 +0000"},
              {{morning, evening}, "2026-01-06 09:00 +0000", "limit 100 until 2026-01-06 10:00 +0000"},
              {{morning, evening}, "2026-01-06 17:00 +0000", "limit 300 until 2026-01-06 20:00 +0000"},
              // Started at the same time: the later in the list.
              {{morning, early}, "2026-01-06 09:00 +0000", "pause until 2026-01-06 10:00 +0000"},
              {{morning, early}, "2026-01-06 10:00 +0000", "limit 100 until 2026-01-06 18:00 +0000"},
              {{early, morning}, "2026-01-06 09:00 +0000", "limit 100 until 2026-01-06 18:00 +0000"},
              // One started the evening before yields to one started this morning.
              {{night, breakfast}, "2026-01-06 08:30 +0000", "limit 100 until 2026-01-06 09:00 +0000"},
              {{night, breakfast}, "2026-01-06 09:00 +0000", "full until 2026-01-06 10:00 +0000"},
          });
}

// Central European time: on 2026-03-29 the clock goes from 02:00 to 03:00, on 2026-10-25 from 03:00 back
// to 02:00. What the wall clock shows decides, in the hour that is left out and the one that comes twice.
TEST(SpeedSchedule, ChangesOfSummerTimeAreDecidedByTheWallClock) {
    // In a POSIX rule the sign is turned round, so CET-1 is one hour east of Greenwich. M3.5.0 is
    // the last Sunday of March, at 02:00 where no time is given; M10.5.0/3 is the last Sunday of
    // October at 03:00.
    const char* central = "CET-1CEST,M3.5.0,M10.5.0/3";
    // In March 02:30 never shows on the clock, so a window from 02:30 to 04:00 starts at 03:00
    // +0200, ten minutes after 01:50 +0100. In October a window from 02:30 to 03:30 holds twice:
    // from 02:30 +0200 until the clock falls back to 02:00 +0100, which is outside it, and again
    // from 02:30 to 03:30 +0100.
    check(central, {
                       {{window("1234567", "02:30", "04:00", Limit, 100)},
                        "2026-03-29 01:50 +0100",
                        "- until 2026-03-29 03:00 +0200"},
                       {{window("1234567", "02:30", "04:00", Limit, 100)},
                        "2026-03-29 03:00 +0200",
                        "limit 100 until 2026-03-29 04:00 +0200"},
                       {{window("1234567", "01:00", "03:00", Pause)},
                        "2026-03-29 01:30 +0100",
                        "pause until 2026-03-29 03:00 +0200"},
                       // A window wholly in the hour left out does not come that day.
                       {{window("1234567", "02:10", "02:40", Pause)},
                        "2026-03-29 01:30 +0100",
                        "- until 2026-03-30 02:10 +0200"},
                       {{window("6", "22:00", "06:00", Pause)},
                        "2026-03-28 23:00 +0100",
                        "pause until 2026-03-29 06:00 +0200"},
                       {{window("1234567", "02:30", "03:30", Limit, 100)},
                        "2026-10-25 02:10 +0200",
                        "- until 2026-10-25 02:30 +0200"},
                       {{window("1234567", "02:30", "03:30", Limit, 100)},
                        "2026-10-25 02:40 +0200",
                        "limit 100 until 2026-10-25 02:00 +0100"},
                       {{window("1234567", "02:30", "03:30", Limit, 100)},
                        "2026-10-25 02:10 +0100",
                        "- until 2026-10-25 02:30 +0100"},
                       {{window("1234567", "02:30", "03:30", Limit, 100)},
                        "2026-10-25 02:30 +0100",
                        "limit 100 until 2026-10-25 03:30 +0100"},
                       {{window("7", "20:00", "08:00", Full)},
                        "2026-10-25 21:00 +0100",
                        "full until 2026-10-26 08:00 +0100"},
                   });
    // West of Greenwich, where the change comes on another day. Falling back within the window lengthens it.
    check("EST5EDT,M3.2.0,M11.1.0", {
                                        {{window("1234567", "01:00", "02:30", Full)},
                                         "2026-03-08 01:30 -0500",
                                         "full until 2026-03-08 03:00 -0400"},
                                        {{window("1234567", "01:00", "02:30", Full)},
                                         "2026-11-01 01:30 -0400",
                                         "full until 2026-11-01 02:30 -0500"},
                                    });
}

}  // namespace
