#include "download/download_row.h"

#include "download/row_texts.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CProgressUI.h"

#include <algorithm>

namespace {

using DownEngine::EngineTaskInfo;

constexpr const char* kPauseLook[] = {"file='Common/Pause.png' source='0,0,16,16' dest='0,0,16,16'",
                                      "file='Common/Pause.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr const char* kResumeLook[] = {"file='Common/Resume.png' source='0,0,16,16' dest='0,0,16,16'",
                                       "file='Common/Resume.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr std::uint32_t kFinishedColour = 0xFFFFCE47;

void setText(CControlUI& row, const char* name, const std::string& text) {
    if (CControlUI* control = row.FindControl(name)) {
        control->SetText(text);
    }
}

int progressValue(const EngineTaskInfo& info) {
    return static_cast<int>(std::clamp(info.progress, 0.0f, 1.0f) * 100);
}

std::string pausedText(const EngineTaskInfo& info) {
    std::string text = info.pauseReason == kXlPausedDiskFull ? "磁盘空间不足，已暂停" : "已暂停";
    if (info.fileSize > 0) {
        text += " · " + FormatDoneOfTotal(info.doneBytes, info.fileSize);
    }
    return text;
}

}  // namespace

DownloadRowView NewRowView(const std::string& icon, const std::string& fileName,
                           const std::string& startedAt) {
    DownloadRowView row;
    row.icon = icon;
    row.fileName = fileName;
    row.startedAt = startedAt;
    row.size = "准备就绪";
    row.speed = "0 KB/s";
    return row;
}

void ShowTaskState(DownloadRowView& row, const EngineTaskInfo& info) {
    switch (info.status) {
        case kXlPaused:
            row.size = pausedText(info);
            row.speed.clear();
            row.pauseLook = false;
            row.progress = progressValue(info);
            break;
        case kXlDownloading:
            row.pauseLook = true;
            row.size = FormatDoneOfTotal(info.doneBytes, info.fileSize);
            row.speed = SpeedText(info.doneBytes, info.fileSize, info.speed);
            row.progress = progressValue(info);
            break;
        case kXlStarting:
            row.size = "正在启动任务";
            row.speed.clear();
            break;
        case kXlStopping:
            row.size = "正在停止任务";
            row.speed.clear();
            break;
        default:
            row.size = "未知状态";
            row.speed.clear();
            break;
    }
}

void ShowWaitingRow(DownloadRowView& row, const EngineTaskInfo& info) {
    row.size = kWaitingText;
    row.speed.clear();
    row.pauseLook = true;
    row.progress = progressValue(info);
}

void ShowFinishedRow(DownloadRowView& row) {
    row.pauseLook = false;
    row.size = "已完成";
    row.speed.clear();
    row.finished = true;
    row.progress = 100;
}

void FillRow(CControlUI& row, const DownloadRowView& view, const std::string& key) {
    if (CControlUI* icon = row.FindControl("Icon")) {
        icon->SetForeImage(view.icon.empty()
                               ? std::string()
                               : "file='" + view.icon + "' dest='0,0,32,32' source='0,0,128,128'");
    }
    setText(row, "Filename", view.fileName);
    setText(row, "Start", view.startedAt);
    setText(row, "Size", view.size);
    setText(row, "Speed", view.speed);
    if (auto* size = dynamic_cast<CLabelUI*>(row.FindControl("Size"))) {
        // The label's tag keeps the colour its layout gave it, for a row that shows another task again.
        if (size->GetTag() == 0) {
            size->SetTag(size->GetTextColor() | 0x100000000ull);
        }
        size->SetTextColor(view.finished ? kFinishedColour : static_cast<std::uint32_t>(size->GetTag()));
    }
    if (auto* progress = dynamic_cast<CProgressUI*>(row.FindControl("Progress"))) {
        progress->SetValue(view.progress);
    }
    if (auto* button = dynamic_cast<CButtonUI*>(row.FindControl("Control"))) {
        const char* const(&look)[2] = view.pauseLook ? kPauseLook : kResumeLook;
        button->SetNormalImage(look[0]);
        button->SetHotImage(look[1]);
        button->SetPushedImage(look[1]);
        button->SetUserData(key);
    }
}
