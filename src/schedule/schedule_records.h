#pragma once

#include "platform/settings_store.h"
#include "schedule/speed_schedule.h"

// The schedule as the settings file keeps it, under "SpeedSchedule": a list of windows such as
// {"days": "12345", "start": "08:00", "end": "18:00", "mode": "limit", "kbps": 200}, the days as the
// digits of their weekdays (Monday 1), the mode "full", "limit" or "pause", and "kbps" for "limit" only.

inline constexpr const char* kSpeedScheduleKey = "SpeedSchedule";

// The windows of the records, entry by entry: an entry that is not a window the rule can follow (a
// missing or unknown field, a time or a day out of range, a limit of 0) is left out alone, and so is
// every entry beyond kMostScheduleWindows.
SpeedSchedule ScheduleFromRecords(const SettingsStore::Records& records);
SettingsStore::Records ScheduleRecords(const SpeedSchedule& schedule);
