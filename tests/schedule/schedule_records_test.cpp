/*
 * Takes a speed schedule to settings records and back. ScheduleRecords must write one record for
 * each window, in the schedule's order, and ScheduleFromRecords must rebuild an equal schedule
 * from them. The other tests feed the reader records that no schedule would produce, and more of
 * them than a schedule may hold.
 */
#include "schedule/schedule_records.h"

#include "support/schedule_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using schedule_cases::window;
using Record = SettingsStore::Record;
using enum ScheduleMode;

// The four fields are text, times and days included; the speed is the one number, so it is added
// apart by withLimit.
Record entry(std::string days, std::string start, std::string end, std::string mode) {
    return {{"days", days}, {"start", start}, {"end", end}, {"mode", mode}};
}

Record withLimit(Record record, SettingsStore::Field kbps) {
    record["kbps"] = std::move(kbps);
    return record;
}

TEST(ScheduleRecords, EachWindowIsWrittenAndReadBack) {
    const SpeedSchedule schedule = {
        window("12345", "08:00", "18:00", Limit, 200),
        window("67", "23:00", "07:00", Full),
        window("7", "00:00", "24:00", Pause),
    };
    const SettingsStore::Records records = ScheduleRecords(schedule);
    EXPECT_EQ(records.at(0), withLimit(entry("12345", "08:00", "18:00", "limit"), 200u));
    // A window that is no limit has no "kbps" field at all, not one of zero.
    EXPECT_EQ(records.at(1), entry("67", "23:00", "07:00", "full"));
    EXPECT_EQ(records.at(2), entry("7", "00:00", "24:00", "pause"));
    EXPECT_EQ(ScheduleFromRecords(records), schedule);
}

TEST(ScheduleRecords, AnEntryThatIsNoWindowIsLeftOutAlone) {
    const ScheduleWindow good = window("1", "08:00", "09:00", Pause);
    const Record goodEntry = entry("1", "08:00", "09:00", "pause");
    const struct {
        Record bad;
        const char* why;
    } cases[] = {
        {{}, "empty"},
        {entry("", "08:00", "09:00", "pause"), "no day"},
        {entry("8", "08:00", "09:00", "pause"), "no such day"},
        {entry("1", "24:00", "09:00", "pause"), "starts at the day's end"},
        {entry("1", "08:00", "24:30", "pause"), "ends after it"},
        {entry("1", "8", "09:00", "pause"), "no time"},
        {entry("1", "08:00", "09:00", "slow"), "no such mode"},
        {entry("1", "08:00", "09:00", "limit"), "a limit without its speed"},
        {withLimit(entry("1", "08:00", "09:00", "limit"), 0u), "a limit of nothing"},
        {withLimit(entry("1", "08:00", "09:00", "limit"), 10000000u), "a limit beyond the field"},
        {withLimit(entry("1", "08:00", "09:00", "limit"), std::string("200")), "a speed that is text"},
        {{{"days", 1u},
          {"start", std::string("08:00")},
          {"end", std::string("09:00")},
          {"mode", std::string("pause")}},
         "days that are a number"},
    };
    for (const auto& c : cases) {
        // The bad record stands between two good ones, so the result shows that reading goes on
        // after it. The two good windows are equal and both stay: duplicates are not merged.
        EXPECT_EQ(ScheduleFromRecords({goodEntry, c.bad, goodEntry}), (SpeedSchedule{good, good})) << c.why;
    }
    // A speed beside another mode is no harm, and not kept.
    EXPECT_EQ(ScheduleFromRecords({withLimit(goodEntry, 300u)}), SpeedSchedule{good});
}

TEST(ScheduleRecords, NoMoreWindowsAreReadThanAScheduleHolds) {
    SettingsStore::Records records(kMostScheduleWindows + 5, entry("1", "08:00", "09:00", "full"));
    // The unreadable record in front must not use up a place. Of the kMostScheduleWindows + 6
    // records, a reader that cut the list to length first would return one window too few.
    records.insert(records.begin(), Record{});
    EXPECT_EQ(ScheduleFromRecords(records).size(), kMostScheduleWindows);
}

}  // namespace
