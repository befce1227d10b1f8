#pragma once

#include "platform/user_texts.h"

#include "schedule/speed_schedule.h"
#include "ui/CDialogBase.h"

#include <optional>
#include <string>

class CContainerUI;

// The bandwidth schedule's dialog, opened from the settings: one row per window, with its days (一 to 日),
// its start and end, and 全速, 限速 with its KB/s, or 暂停; rows are added and removed. 确定 hands the
// windows back when each is whole, and otherwise says which is not and stays; closing or 取消 changes
// nothing.
class CScheduleDlg : public CDialogBase {
public:
    explicit CScheduleDlg(SpeedSchedule& schedule) : CDialogBase("ScheduleDlg.xml"), schedule_(schedule) {}

    // Opens the dialog modally over `owner` with the windows of `schedule`; with 1, `schedule` holds the
    // windows as the dialog left them.
    static UINT Run(HWND owner, SpeedSchedule& schedule);

    void Notify(TNotifyUI& msg) override;

protected:
    std::string_view GetWindowClassName() const override { return "UIScheduleView"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    void RetranslateUi() override { RowsChanged(); }

private:
    void AddRow(const ScheduleWindow& window);
    void RemoveRow(CControlUI* row);
    // The row a control of it belongs to; null for a control of no row.
    CControlUI* RowOf(CControlUI* control) const;
    // The limit's field shows only for a window that limits.
    static void ShowMode(CControlUI& row);
    // After rows came or went: their names for a screen reader, the empty page, the add button.
    void RowsChanged();
    // The windows the rows show; nothing, once the user was told what is wrong, when a row is not whole.
    std::optional<SpeedSchedule> ReadRows();

    SpeedSchedule& schedule_;
    CContainerUI* rows_ = nullptr;
    // Each row's options of the mode are a group of their own.
    int groups_ = 0;
};

inline constexpr const char* kScheduleNoDayFormat =
    TAV_TEXT("CScheduleDlg", "第 %1 个时段没有选择星期，请至少选择一天。");
inline constexpr const char* kScheduleTimeFormat = TAV_TEXT(
    "CScheduleDlg", "第 %1 个时段的时间无效，请按 08:00 的样式填写开始和结束时间（结束可为 24:00）。");
inline constexpr const char* kScheduleLimitFormat =
    TAV_TEXT("CScheduleDlg", "第 %1 个时段的限速须在 1 到 9999999 KB/s 之间，请重新设置。");
// A window as the add button makes it: 限速 200 KB/s from 08:00 to 18:00 on the working days.
inline constexpr ScheduleWindow kNewScheduleWindow{0b0011111, 8 * 60, 18 * 60, ScheduleMode::Limit, 200};
