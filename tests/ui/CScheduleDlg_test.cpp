/*
 * Works the schedule dialog the way a user does, by clicking and typing in its named controls,
 * then compares the end code and the schedule that was passed in. The action for a window is
 * registered first and the dialog run after it; the run returns once the action has ended the
 * dialog. Code 1 goes with a confirmed dialog, 0 with a closed or cancelled one. The last test
 * reaches the same dialog through the settings and reads the settings file back.
 */
#include "ui/CScheduleDlg.h"

#include "platform/settings_store.h"
#include "schedule/schedule_records.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/COptionUI.h"

#include "store_ui_fixture.h"
#include "support/schedule_cases.h"

#include <QAccessible>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace store_ui;
using enum ScheduleMode;

// Day1 is bit 0 of the mask and Day7 bit 6, so 0b0011111 ticks Day1 to Day5. Times are minutes
// from midnight: 8 * 60 = 480 is shown as 08:00. The last value is the speed, which has a meaning
// only under Limit.
constexpr ScheduleWindow kWorkdays{0b0011111, 8 * 60, 18 * 60, Limit, 200};
// The end is smaller than the start, so the window runs past midnight, from 23:00 to 07:00 of the
// next day.
constexpr ScheduleWindow kWeekendNights{0b1100000, 23 * 60, 7 * 60, Full, 0};

class ScheduleDialogTest : public StoreUiTest {
protected:
    // Opens the dialog over nothing with `schedule` and lets `act` work it; returns its end code.
    UINT run(SpeedSchedule& schedule, std::function<void(CWindowWnd*)> act) {
        // The action must be registered before Run, which does not return until the dialog has
        // ended. For the same reason the action has to finish with a click that ends it.
        watch.onWindow("scheduleframe", std::move(act));
        return CScheduleDlg::Run(0, schedule);
    }

    static CContainerUI* rows(CWindowWnd* dialog) {
        return dynamic_cast<CContainerUI*>(findControl(dialog, "WindowList"));
    }
    // Searches inside one row's item, since every row uses the same control names. `row` counts
    // from 0, while the numbers the user reads count from 1. A missing list, row or control fails
    // the expectation and gives null.
    static CControlUI* inRow(CWindowWnd* dialog, int row, const std::string& name) {
        CContainerUI* list = rows(dialog);
        CControlUI* item = list != nullptr ? list->GetItemAt(row) : nullptr;
        CControlUI* control = item != nullptr ? item->FindControl(name) : nullptr;
        EXPECT_NE(control, nullptr) << name << " of row " << row;
        return control;
    }
    static void clickIn(CWindowWnd* dialog, int row, const std::string& name) {
        EXPECT_TRUE(testing_support::click(inRow(dialog, row, name))) << name << " of row " << row;
    }
    static void typeIn(CWindowWnd* dialog, int row, const std::string& name, const std::string& text) {
        EXPECT_TRUE(testing_support::typeText(inRow(dialog, row, name), text)) << name << " of row " << row;
    }
    static bool ticked(CWindowWnd* dialog, int row, const std::string& name) {
        auto* option = dynamic_cast<COptionUI*>(inRow(dialog, row, name));
        return option != nullptr && option->IsSelected();
    }
    static void click(CWindowWnd* dialog, const char* name) {
        EXPECT_TRUE(testing_support::click(findControl(dialog, name))) << name;
    }
};

TEST_F(ScheduleDialogTest, ShowsEachWindowAndHandsBackWhatTheUserMade) {
    SpeedSchedule schedule = {kWorkdays, kWeekendNights};
    const UINT code = run(schedule, [&](CWindowWnd* dialog) {
        ASSERT_EQ(rows(dialog)->GetCount(), 2);
        EXPECT_FALSE(findControl(dialog, "NoWindows")->IsVisible());
        const std::vector<bool> workdays = {true, true, true, true, true, false, false};
        for (int day = 0; day < 7; ++day) {
            EXPECT_EQ(ticked(dialog, 0, "Day" + std::to_string(day + 1)), workdays[day]) << day;
        }
        EXPECT_EQ(textOf(inRow(dialog, 0, "Start")), "08:00");
        EXPECT_EQ(textOf(inRow(dialog, 0, "End")), "18:00");
        EXPECT_TRUE(ticked(dialog, 0, "Limit"));
        EXPECT_EQ(textOf(inRow(dialog, 0, "Kbps")), "200");
        EXPECT_TRUE(inRow(dialog, 0, "Kbps")->IsVisible());
        EXPECT_TRUE(ticked(dialog, 1, "Full"));
        EXPECT_FALSE(ticked(dialog, 1, "Limit")) << "each row's mode is its own";
        EXPECT_FALSE(inRow(dialog, 1, "Kbps")->IsVisible()) << "only a limit has a speed";

        // The first window becomes a pause on Sundays from 22:00 into Monday; the second goes; a third
        // is added and limited to 64 KB/s all week until 24:00.
        for (int day = 1; day <= 5; ++day) {
            clickIn(dialog, 0, "Day" + std::to_string(day));
        }
        // Day clicks toggle: the five above cleared 0b0011111, and this one sets bit 6, which
        // leaves 0b1000000.
        clickIn(dialog, 0, "Day7");
        typeIn(dialog, 0, "Start", "22:00");
        // An hour of one digit is accepted: 6:30 becomes 390 minutes. Being before 22:00, it falls
        // on the next day.
        typeIn(dialog, 0, "End", "6:30");
        clickIn(dialog, 0, "Pause");
        EXPECT_FALSE(inRow(dialog, 0, "Kbps")->IsVisible());
        clickIn(dialog, 1, "Remove");
        // The row may still be there right after the click, so the count is waited for. Adding
        // before it has gone would put the new window at another index than the 1 used below.
        ASSERT_TRUE(waitUntil([&] { return rows(dialog)->GetCount() == 1; }));
        click(dialog, "AddWindow");
        ASSERT_EQ(rows(dialog)->GetCount(), 2);
        EXPECT_TRUE(ticked(dialog, 1, "Limit"));
        // A new window comes with Day1 to Day5 ticked, so these two clicks complete the mask to
        // 0b1111111.
        for (int day = 6; day <= 7; ++day) {
            clickIn(dialog, 1, "Day" + std::to_string(day));
        }
        typeIn(dialog, 1, "Start", "19:00");
        // 24:00 is a valid end, stored as 1440. As a start it is refused, which the next test
        // checks.
        typeIn(dialog, 1, "End", "24:00");
        typeIn(dialog, 1, "Kbps", "64");
        click(dialog, "Confirm");
    });
    EXPECT_EQ(code, 1u);
    // The pause carries speed 0, although its row began with a limit of 200.
    EXPECT_EQ(schedule, (SpeedSchedule{{0b1000000, 22 * 60, 6 * 60 + 30, Pause, 0},
                                       {0b1111111, 19 * 60, 24 * 60, Limit, 64}}));
}

TEST_F(ScheduleDialogTest, ANotWholeWindowIsSaidAndTheDialogStaysForIt) {
    // Each case spoils one field of the second window and leaves the first whole, so the message
    // has to name window 2.
    const struct {
        const char* what;
        std::function<void(CWindowWnd*)> spoil;
        const char* format;
    } cases[] = {
        {"no day",
         [](CWindowWnd* dialog) {
             // The second window has exactly these five days ticked, so toggling them leaves it
             // with none.
             for (int day = 1; day <= 5; ++day) {
                 clickIn(dialog, 1, "Day" + std::to_string(day));
             }
         },
         kScheduleNoDayFormat},
        {"a start at the day's end", [](CWindowWnd* dialog) { typeIn(dialog, 1, "Start", "24:00"); },
         kScheduleTimeFormat},
        {"no end", [](CWindowWnd* dialog) { typeIn(dialog, 1, "End", ""); }, kScheduleTimeFormat},
        {"an end that is no time", [](CWindowWnd* dialog) { typeIn(dialog, 1, "End", "18.30"); },
         kScheduleTimeFormat},
        {"a limit of nothing", [](CWindowWnd* dialog) { typeIn(dialog, 1, "Kbps", "0"); },
         kScheduleLimitFormat},
        {"no limit", [](CWindowWnd* dialog) { typeIn(dialog, 1, "Kbps", ""); }, kScheduleLimitFormat},
    };
    for (const auto& c : cases) {
        SpeedSchedule schedule = {kWeekendNights, kWorkdays};
        std::vector<std::string> told;
        const UINT code = run(schedule, [&](CWindowWnd* dialog) {
            c.spoil(dialog);
            // The answer has to be arranged before Confirm is clicked, because that click is what
            // brings the message up.
            answerMessages(told);
            click(dialog, "Confirm");
            ASSERT_TRUE(waitUntil([&] { return !told.empty(); })) << c.what;
            EXPECT_TRUE(dialog->IsWindow()) << c.what;
            // The refused Confirm left the dialog open, so it takes a Cancel to let Run return,
            // with code 0.
            click(dialog, "Cancel");
        });
        EXPECT_EQ(code, 0u) << c.what;
        // Comparing the whole list also proves that there was just one message. Its number is the
        // row's index plus one: row 1 is told as "2".
        EXPECT_EQ(told, std::vector<std::string>{FillIn(c.format, {"2"})}) << c.what;
        EXPECT_EQ(schedule, (SpeedSchedule{kWeekendNights, kWorkdays})) << c.what << ": nothing changed";
    }
    // A speed beside another mode is not asked for.
    SpeedSchedule schedule = {kWorkdays};
    EXPECT_EQ(run(schedule,
                  [&](CWindowWnd* dialog) {
                      // The speed is emptied while the row is still limited, since the field is
                      // hidden in the other modes. The same empty text under Limit is refused in
                      // the cases above.
                      typeIn(dialog, 0, "Kbps", "");
                      clickIn(dialog, 0, "Full");
                      click(dialog, "Confirm");
                  }),
              1u);
    EXPECT_EQ(schedule, (SpeedSchedule{{0b0011111, 8 * 60, 18 * 60, Full, 0}}));
}

TEST_F(ScheduleDialogTest, CloseAndCancelChangeNothing) {
    for (const char* way : {"closebtn", "Cancel"}) {
        SpeedSchedule schedule = {kWorkdays};
        const UINT code = run(schedule, [&](CWindowWnd* dialog) {
            // Both an edited row and an added one are pending when the dialog ends, so an
            // unchanged schedule shows that edits are handed back only on Confirm.
            clickIn(dialog, 0, "Pause");
            click(dialog, "AddWindow");
            click(dialog, way);
        });
        EXPECT_EQ(code, 0u) << way;
        EXPECT_EQ(schedule, SpeedSchedule{kWorkdays}) << way;
    }
}

TEST_F(ScheduleDialogTest, NoMoreWindowsCanBeAddedThanAScheduleHolds) {
    // Parentheses make this a count and a value: one window fewer than the limit, so that a single
    // click on AddWindow reaches it.
    SpeedSchedule schedule(kMostScheduleWindows - 1, kWorkdays);
    run(schedule, [&](CWindowWnd* dialog) {
        EXPECT_TRUE(findControl(dialog, "AddWindow")->IsEnabled());
        click(dialog, "AddWindow");
        EXPECT_EQ(rows(dialog)->GetCount(), static_cast<int>(kMostScheduleWindows));
        EXPECT_FALSE(findControl(dialog, "AddWindow")->IsEnabled());
        clickIn(dialog, 0, "Remove");
        // The button comes back once the removal has taken effect, which may be after the click
        // has returned.
        ASSERT_TRUE(waitUntil([&] { return findControl(dialog, "AddWindow")->IsEnabled(); }));
        click(dialog, "Cancel");
    });
}

// Every row has the same controls: a reader hears which window each one is of, and no two share a name.
TEST_F(ScheduleDialogTest, AReaderHearsWhichWindowEachControlIsOf) {
    SpeedSchedule schedule = {kWorkdays, kWeekendNights};
    run(schedule, [&](CWindowWnd* dialog) {
        // Reads the name that Qt gives to assistive programs, not the visible text. A control
        // without an accessible interface gives an empty string.
        const auto nameOf = [](CControlUI* control) {
            QAccessibleInterface* accessible =
                control != nullptr ? QAccessible::queryAccessibleInterface(control->GetWidget()) : nullptr;
            return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : std::string();
        };
        EXPECT_EQ(nameOf(inRow(dialog, 1, "Day7")), "时段 2 周日");
        EXPECT_EQ(nameOf(inRow(dialog, 0, "Start")), "时段 1 开始时间");
        EXPECT_EQ(nameOf(inRow(dialog, 0, "Kbps")), "时段 1 限速（KB/s）");
        EXPECT_EQ(nameOf(inRow(dialog, 1, "Remove")), "删除时段 2");
        std::set<std::string> names;
        int named = 0;
        for (int row = 0; row < 2; ++row) {
            for (const char* control : {"Day1", "Day2", "Day3", "Day4", "Day5", "Day6", "Day7", "Start",
                                        "End", "Full", "Limit", "Pause", "Remove"}) {
                names.insert(nameOf(inRow(dialog, row, control)));
                ++named;
            }
        }
        // Two rows of 13 controls make 26 names. A name used twice, or two empty ones, would
        // collapse in the set and make it smaller.
        EXPECT_EQ(names.size(), static_cast<std::size_t>(named));
        // Removing the first renames the second.
        clickIn(dialog, 0, "Remove");
        ASSERT_TRUE(waitUntil([&] { return rows(dialog)->GetCount() == 1; }));
        EXPECT_EQ(nameOf(inRow(dialog, 0, "Remove")), "删除时段 1");
        click(dialog, "Cancel");
    });
}

// From the settings: the schedule's button opens it, says how many windows there are, and Apply stores
// them in the settings file and makes them hold.
TEST_F(ScheduleDialogTest, TheSettingsOpenTheScheduleAndApplyStoresIt) {
    global().settings.saveDir = home.path().string();
    std::string before;
    std::string after;
    watch.onWindow("optionframe", [&](CWindowWnd* settings) {
        before = textOf(findControl(settings, "SpeedSchedule"));
        // Registered from within the settings' action, as the schedule's dialog opens only on the
        // button click below.
        watch.onWindow("scheduleframe", [&](CWindowWnd* dialog) {
            click(dialog, "AddWindow");
            click(dialog, "AddWindow");
            clickIn(dialog, 1, "Pause");
            click(dialog, "Confirm");
        });
        click(settings, "SpeedSchedule");
        // Read without waiting, which relies on the click returning only after the schedule's
        // dialog has ended. The count is already 2 here, before Apply.
        after = textOf(findControl(settings, "SpeedSchedule"));
        click(settings, "Apply");
    });
    EXPECT_EQ(COptionDlg::Run(0), 1u);
    EXPECT_EQ(before, "计划");
    EXPECT_EQ(after, "计划 (2)");
    // The first added window was left as it came. The second differs only in its mode, which shows
    // the defaults of a new one: Day1 to Day5, 08:00 to 18:00.
    const SpeedSchedule expected = {kNewScheduleWindow, {0b0011111, 8 * 60, 18 * 60, Pause, 0}};
    EXPECT_EQ(global().settings.speedSchedule, expected);
    const auto stored = SettingsStore::openForRead(global().settingsFile);
    ASSERT_TRUE(stored);
    // A missing key turns into an empty list of records, so it shows up as a failed comparison
    // with the two expected windows.
    EXPECT_EQ(ScheduleFromRecords(stored->readRecords(kSpeedScheduleKey).value_or(SettingsStore::Records{})),
              expected);

    // Cancelled in the settings, what the schedule's dialog confirmed is not kept.
    watch.onWindow("optionframe", [&](CWindowWnd* settings) {
        watch.onWindow("scheduleframe", [&](CWindowWnd* dialog) {
            click(dialog, "AddWindow");
            click(dialog, "Confirm");
        });
        click(settings, "SpeedSchedule");
        click(settings, "Cancal");
    });
    EXPECT_EQ(COptionDlg::Run(0), 0u);
    EXPECT_EQ(global().settings.speedSchedule, expected);
}

}  // namespace
