/*
 * Turns a SpeedSchedule into rows of controls and back again. InitDialog builds one row per window
 * through AddRow, and from then on the controls themselves hold the user's edits. schedule_ refers
 * to the caller's object and stays as it was until Confirm, when ReadRows parses the rows and its
 * result replaces the old windows. Controls are found by name within their row, since the rows
 * share one layout. AddRow does not call RowsChanged, so its callers must do so once their rows
 * are in.
 */
#include "ui/CScheduleDlg.h"
#include "ui/toolkit/ui_text.h"

#include "schedule/schedule_text.h"
#include "ui/CMessage.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/ui_thread.h"

#include <charconv>

namespace {

constexpr struct {
    ScheduleMode mode;
    const char* name;  // of its option in the row
} kModes[] = {{ScheduleMode::Full, "Full"}, {ScheduleMode::Limit, "Limit"}, {ScheduleMode::Pause, "Pause"}};

// Days count from 0 in the code and from 1 in the layout: day 0 is "Day1", day 6 is "Day7".
std::string dayName(int day) {
    return "Day" + std::to_string(day + 1);
}

// Null both when the row has no such control and when it is not an option, so callers need one
// test.
COptionUI* optionIn(CControlUI& row, const std::string& name) {
    return dynamic_cast<COptionUI*>(row.FindControl(name));
}

// A missing control reads as empty text, which for the limit fails the number check in ReadRows.
std::string textIn(CControlUI& row, const char* name) {
    CControlUI* control = row.FindControl(name);
    return control != nullptr ? control->GetText() : std::string();
}

std::string numbered(const char* text, int number) {
    return FillIn(UiText("CScheduleDlg", text), {std::to_string(number)});
}

}  // namespace

UINT CScheduleDlg::Run(HWND owner, SpeedSchedule& schedule) {
    return RunModal(new CScheduleDlg(schedule), owner, "scheduleframe");
}

void CScheduleDlg::InitDialog() {
    rows_ = dynamic_cast<CContainerUI*>(FindControl("WindowList"));
    for (const ScheduleWindow& window : schedule_) {
        AddRow(window);
    }
    RowsChanged();
}

void CScheduleDlg::AddRow(const ScheduleWindow& window) {
    const std::optional<std::string> layout = CPaintManagerUI::LoadResource("ScheduleItem.xml");
    if (rows_ == nullptr || !layout) {
        return;
    }
    CDialogBuilder builder;
    CControlUI* row = builder.CreateFromText(*layout, nullptr, &paintManager_, nullptr, "ScheduleItem.xml");
    if (row == nullptr) {
        return;
    }
    for (int day = 0; day < kDaysPerWeek; ++day) {
        // Bit 0 of the mask is Monday: 0b0011111 selects Day1 to Day5 and leaves Day6 and Day7
        // clear.
        if (COptionUI* option = optionIn(*row, dayName(day))) {
            option->Selected((window.days & (1u << day)) != 0, false);
        }
    }
    if (CControlUI* start = row->FindControl("Start")) {
        start->SetText(ClockTimeText(window.start));
    }
    if (CControlUI* end = row->FindControl("End")) {
        end->SetText(ClockTimeText(window.end));
    }
    // The number comes from a counter that only grows, not from the row's position. With rows 1 to
    // 3, removing the first and adding another by position would give 3 twice, and two rows would
    // share one group of modes.
    const std::string group = "ScheduleMode" + std::to_string(++groups_);
    for (const auto& mode : kModes) {
        if (COptionUI* option = optionIn(*row, mode.name)) {
            option->SetGroup(group);
            option->Selected(mode.mode == window.mode, false);
        }
    }
    // A window that does not limit gets the default of 200 in its hidden field, so switching the
    // row to Limit starts from a usable number.
    if (CControlUI* limit = row->FindControl("Kbps")) {
        limit->SetText(std::to_string(window.mode == ScheduleMode::Limit ? window.kibPerSecond
                                                                         : kNewScheduleWindow.kibPerSecond));
    }
    // Called directly because the row is not in rows_ yet, so RowOf could not find it for a
    // selectchanged.
    ShowMode(*row);
    // The row belongs to this function until the list takes it; a refused one has to be deleted
    // here.
    if (!rows_->Add(row)) {
        delete row;
    }
}

void CScheduleDlg::RemoveRow(CControlUI* row) {
    // The removal runs later than the click, so the row may have left the list by then, as after
    // two quick clicks; it is looked up again first.
    if (rows_ != nullptr && rows_->GetItemIndex(row) >= 0) {
        rows_->Remove(row);
        RowsChanged();
    }
}

// Climbs from the control through its parents until one is a direct item of rows_. The control
// itself is tried first, so a row passed in is its own answer.
CControlUI* CScheduleDlg::RowOf(CControlUI* control) const {
    for (CControlUI* at = control; at != nullptr && rows_ != nullptr; at = at->GetParent()) {
        if (rows_->GetItemIndex(at) >= 0) {
            return at;
        }
    }
    return nullptr;
}

void CScheduleDlg::ShowMode(CControlUI& row) {
    const COptionUI* limit = optionIn(row, "Limit");
    const bool limits = limit != nullptr && limit->IsSelected();
    for (const char* name : {"Kbps", "KbpsUnit"}) {
        if (CControlUI* control = row.FindControl(name)) {
            control->SetVisible(limits);
        }
    }
}

// Names follow the current positions, so after the first of three rows goes, the old 时段 2 becomes
// 时段 1. The texts are looked up on each call, which lets RetranslateUi use this to change the
// language.
void CScheduleDlg::RowsChanged() {
    const int count = rows_ != nullptr ? rows_->GetCount() : 0;
    // Every row has the same controls: a reader hears which row each belongs to.
    for (int i = 0; i < count; ++i) {
        CControlUI& row = *rows_->GetItemAt(i);
        const std::string window = FillIn(UiText("CScheduleDlg", "时段 %1"), {std::to_string(i + 1)});
        row.SetAccessibleName(window);
        static constexpr const char* kDays[kDaysPerWeek] = {
            QT_TRANSLATE_NOOP("CScheduleDlg", "周一"), QT_TRANSLATE_NOOP("CScheduleDlg", "周二"),
            QT_TRANSLATE_NOOP("CScheduleDlg", "周三"), QT_TRANSLATE_NOOP("CScheduleDlg", "周四"),
            QT_TRANSLATE_NOOP("CScheduleDlg", "周五"), QT_TRANSLATE_NOOP("CScheduleDlg", "周六"),
            QT_TRANSLATE_NOOP("CScheduleDlg", "周日"),
        };
        for (int day = 0; day < kDaysPerWeek; ++day) {
            if (CControlUI* option = row.FindControl(dayName(day))) {
                option->SetAccessibleName(
                    FillIn(UiText("CScheduleDlg", "%1 %2"), {window, UiText("CScheduleDlg", kDays[day])}));
            }
        }
        const std::pair<const char*, const char*> names[] = {
            {"Start", QT_TRANSLATE_NOOP("CScheduleDlg", "开始时间")},
            {"End", QT_TRANSLATE_NOOP("CScheduleDlg", "结束时间")},
            {"Full", QT_TRANSLATE_NOOP("CScheduleDlg", "全速")},
            {"Limit", QT_TRANSLATE_NOOP("CScheduleDlg", "限速")},
            {"Pause", QT_TRANSLATE_NOOP("CScheduleDlg", "暂停")},
            {"Kbps", QT_TRANSLATE_NOOP("CScheduleDlg", "限速（KB/s）")},
        };
        for (const auto& [name, what] : names) {
            if (CControlUI* control = row.FindControl(name)) {
                control->SetAccessibleName(
                    FillIn(UiText("CScheduleDlg", "%1 %2"), {window, UiText("CScheduleDlg", what)}));
            }
        }
        if (CControlUI* remove = row.FindControl("Remove")) {
            remove->SetAccessibleName(FillIn(UiText("CScheduleDlg", "删除%1"), {window}));
        }
    }
    if (CControlUI* none = FindControl("NoWindows")) {
        none->SetVisible(count == 0);
    }
    if (CControlUI* add = FindControl("AddWindow")) {
        add->SetEnabled(static_cast<std::size_t>(count) < kMostScheduleWindows);
    }
}

// Stops at the first row that fails and reports only that one, with its number counted from 1 as
// in the rows' spoken names. No rows at all is a valid answer: an empty schedule, not nullopt.
std::optional<SpeedSchedule> CScheduleDlg::ReadRows() {
    SpeedSchedule schedule;
    for (int i = 0; rows_ != nullptr && i < rows_->GetCount(); ++i) {
        CControlUI& row = *rows_->GetItemAt(i);
        ScheduleWindow window;
        for (int day = 0; day < kDaysPerWeek; ++day) {
            if (const COptionUI* option = optionIn(row, dayName(day));
                option != nullptr && option->IsSelected()) {
                // The bits gather one day at a time: Day1 and Day3 give 0b101. The cast is there
                // because the shift and the or widen the value.
                window.days = static_cast<std::uint8_t>(window.days | (1u << day));
            }
        }
        for (const auto& mode : kModes) {
            if (const COptionUI* option = optionIn(row, mode.name);
                option != nullptr && option->IsSelected()) {
                window.mode = mode.mode;
            }
        }
        const std::optional<std::uint16_t> start = ParseClockTime(textIn(row, "Start"), false);
        // The flag is true for the end alone, the one time the message allows to be 24:00.
        const std::optional<std::uint16_t> end = ParseClockTime(textIn(row, "End"), true);
        const char* wrong = nullptr;
        if (window.days == 0) {
            wrong = kScheduleNoDayFormat;
        } else if (!start || !end) {
            wrong = kScheduleTimeFormat;
        } else if (window.mode == ScheduleMode::Limit) {
            const std::string limit = textIn(row, "Kbps");
            const auto [last, error] =
                std::from_chars(limit.data(), limit.data() + limit.size(), window.kibPerSecond);
            // The whole text must be the number: "200" passes, "200x" stops before its end, and
            // empty text gives an error.
            if (error != std::errc() || last != limit.data() + limit.size() || window.kibPerSecond == 0 ||
                window.kibPerSecond > kMostScheduleKibPerSecond) {
                wrong = kScheduleLimitFormat;
            }
        }
        if (wrong != nullptr) {
            ShowMessage(numbered(wrong, i + 1), GetHWND());
            return std::nullopt;
        }
        // Both times hold a value here, since a missing one has already led to the return above.
        window.start = *start;
        window.end = *end;
        schedule.push_back(window);
    }
    return schedule;
}

void CScheduleDlg::Notify(TNotifyUI& msg) {
    if (msg.sType == "selectchanged" && msg.pSender != nullptr) {
        if (CControlUI* row = RowOf(msg.pSender)) {
            ShowMode(*row);
        }
        // The event ends here, also for a sender outside the rows, and is not passed to the base.
        return;
    }
    CDialogBase::Notify(msg);
}

void CScheduleDlg::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "closebtn" || name == "Cancel") {
        Close(0);
    } else if (name == "Confirm") {
        if (std::optional<SpeedSchedule> schedule = ReadRows()) {
            // Written before Close so that the caller finds the new windows when Run returns 1.
            schedule_ = std::move(*schedule);
            Close(1);
        }
    } else if (name == "AddWindow") {
        // Checks the same limit that disables the button in RowsChanged.
        if (rows_ != nullptr && static_cast<std::size_t>(rows_->GetCount()) < kMostScheduleWindows) {
            AddRow(kNewScheduleWindow);
            RowsChanged();
        }
    } else if (name == "Remove") {
        // After the click: the button is part of the row that goes.
        RunOnUiThread([self = GetHWND(), row = RowOf(msg.pSender)] {
            // The dialog may have closed before this runs, so it is found again from its window
            // handle instead of a captured pointer.
            if (auto* dialog = dynamic_cast<CScheduleDlg*>(CWindowWnd::FromHandle(self))) {
                dialog->RemoveRow(row);
            }
        });
    }
}
