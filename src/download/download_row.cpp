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

void setText(CControlUI* row, const char* name, const std::string& text) {
    if (CControlUI* control = row->FindControl(name)) {
        control->SetText(text);
    }
}

void setProgress(CControlUI* row, int value) {
    if (auto* progress = dynamic_cast<CProgressUI*>(row->FindControl("Progress"))) {
        progress->SetValue(value);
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

void FillNewRow(CControlUI* row, const std::string& icon, const std::string& fileName,
                const std::string& startedAt) {
    if (CControlUI* control = row->FindControl("Icon"); control != nullptr && !icon.empty()) {
        control->SetForeImage("file='" + icon + "' dest='0,0,32,32' source='0,0,128,128'");
    }
    setText(row, "Filename", fileName);
    setText(row, "Start", startedAt);
    setText(row, "Size", "准备就绪");
    setText(row, "Speed", "0 KB/s");
    setProgress(row, 0);
    if (CControlUI* control = row->FindControl("Control")) {
        control->SetUserData(fileName);
    }
}

void ShowTaskState(CControlUI* row, const EngineTaskInfo& info) {
    switch (info.status) {
        case kXlPaused:
            setText(row, "Size", pausedText(info));
            setText(row, "Speed", "");
            ShowControlLook(row, false);
            setProgress(row, progressValue(info));
            break;
        case kXlDownloading:
            ShowControlLook(row, true);
            setText(row, "Size", FormatDoneOfTotal(info.doneBytes, info.fileSize));
            setText(row, "Speed", SpeedText(info.doneBytes, info.fileSize, info.speed));
            setProgress(row, progressValue(info));
            break;
        case kXlStarting:
            setText(row, "Size", "正在启动任务");
            setText(row, "Speed", "");
            break;
        case kXlStopping:
            setText(row, "Size", "正在停止任务");
            setText(row, "Speed", "");
            break;
        default:
            setText(row, "Size", "未知状态");
            setText(row, "Speed", "");
            break;
    }
}

void ShowWaitingRow(CControlUI* row, const EngineTaskInfo& info) {
    setText(row, "Size", kWaitingText);
    setText(row, "Speed", "");
    ShowControlLook(row, true);
    setProgress(row, progressValue(info));
}

void ShowFinishedRow(CControlUI* row) {
    ShowControlLook(row, false);
    setText(row, "Size", "已完成");
    setText(row, "Speed", "");
    if (auto* size = dynamic_cast<CLabelUI*>(row->FindControl("Size"))) {
        size->SetTextColor(kFinishedColour);
    }
    setProgress(row, 100);
}

void ShowControlLook(CControlUI* row, bool running) {
    if (auto* button = dynamic_cast<CButtonUI*>(row->FindControl("Control"))) {
        const char* const(&look)[2] = running ? kPauseLook : kResumeLook;
        button->SetNormalImage(look[0]);
        button->SetHotImage(look[1]);
        button->SetPushedImage(look[1]);
    }
}
