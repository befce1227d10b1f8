#include "download/download_row.h"

#include "download/row_texts.h"

#include <algorithm>

namespace {

using DownEngine::EngineTaskInfo;

int progressValue(const EngineTaskInfo& info) {
    return static_cast<int>(std::clamp(info.progress, 0.0f, 1.0f) * 100);
}

std::string pausedState(const EngineTaskInfo& info) {
    return info.pauseReason == kXlPausedDiskFull ? "磁盘空间不足，已暂停" : "已暂停";
}

std::string pausedText(const EngineTaskInfo& info) {
    std::string text = pausedState(info);
    if (info.fileSize > 0) {
        text += " · " + FormatDoneOfTotal(info.doneBytes, info.fileSize);
    }
    return text;
}

}  // namespace

DownloadRowView NewRowView(const std::string& displayName, const std::string& fileName,
                           const std::string& startedAt) {
    DownloadRowView row;
    row.displayName = displayName;
    row.fileName = fileName;
    row.startedAt = startedAt;
    row.size = "准备就绪";
    row.speed = "0 KB/s";
    row.state = row.size;
    return row;
}

void ShowTaskState(DownloadRowView& row, const EngineTaskInfo& info) {
    row.failed = false;
    switch (info.status) {
        case kXlPaused:
            row.size = pausedText(info);
            row.state = pausedState(info);
            row.speed.clear();
            row.pauseLook = false;
            row.progress = progressValue(info);
            break;
        case kXlDownloading:
            row.pauseLook = true;
            row.state = "下载中";
            row.size = FormatDoneOfTotal(info.doneBytes, info.fileSize);
            row.speed = SpeedText(info.doneBytes, info.fileSize, info.speed);
            row.progress = progressValue(info);
            break;
        case kXlVerifying:
            // Every byte is in; the store's hash is being checked, which for a large file takes a while.
            row.pauseLook = true;
            row.state = kVerifyingText;
            row.size = std::string(kVerifyingText) + " · " + std::to_string(progressValue(info)) + "%";
            row.speed.clear();
            row.progress = progressValue(info);
            break;
        case kXlStarting:
            row.size = "正在启动任务";
            row.state = row.size;
            row.speed.clear();
            break;
        case kXlStopping:
            row.size = "正在停止任务";
            row.state = row.size;
            row.speed.clear();
            break;
        default:
            row.size = "未知状态";
            row.state = row.size;
            row.speed.clear();
            break;
    }
}

void ShowWaitingRow(DownloadRowView& row, const EngineTaskInfo& info) {
    row.failed = false;
    row.size = kWaitingText;
    row.state = row.size;
    row.speed.clear();
    row.pauseLook = true;
    row.progress = progressValue(info);
}

void ShowSchedulePausedRow(DownloadRowView& row, const EngineTaskInfo& info) {
    row.failed = false;
    row.size = kSchedulePausedText;
    if (info.fileSize > 0) {
        row.size += " · " + FormatDoneOfTotal(info.doneBytes, info.fileSize);
    }
    row.state = kSchedulePausedText;
    row.speed.clear();
    row.pauseLook = true;
    row.progress = progressValue(info);
}

void ShowFinishedRow(DownloadRowView& row) {
    row.pauseLook = false;
    row.size = "已完成";
    row.state = row.size;
    row.speed.clear();
    row.finished = true;
    row.progress = 100;
}

void ShowRenewingRow(DownloadRowView& row) {
    row.failed = false;
    row.size = "正在更新下载地址";
    row.state = row.size;
    row.speed.clear();
    row.pauseLook = true;
}

void ShowFailedRow(DownloadRowView& row, const std::string& reason) {
    row.pauseLook = false;
    row.size = kFailedText + std::string("：") + reason;
    row.state = kFailedText;
    row.speed.clear();
    row.failed = true;
}

const char* TaskCommandText(TaskCommand command) {
    switch (command) {
        case TaskCommand::Pause:
            return "暂停任务";
        case TaskCommand::Start:
            return "启动任务";
        case TaskCommand::Retry:
            return "重试";
        case TaskCommand::Delete:
            return "删除任务";
        case TaskCommand::Reveal:
            return "转到文件";
    }
    return "";
}

std::string TaskButtonTip(const std::vector<TaskCommand>& offered) {
    std::string tip;
    const auto say = [&](TaskCommand command) {
        tip += (tip.empty() ? "" : "或") + std::string(TaskCommandText(command));
    };
    for (const TaskCommand command : offered) {
        if (command != TaskCommand::Delete) {
            say(command);
        }
    }
    if (std::find(offered.begin(), offered.end(), TaskCommand::Delete) != offered.end()) {
        say(TaskCommand::Delete);
    }
    return tip;
}

const std::string& ShownRowName(const DownloadRowView& row) {
    return row.displayName.empty() ? row.fileName : row.displayName;
}

std::string SpokenRowName(const DownloadRowView& row) {
    std::string name = ShownRowName(row);
    if (!row.displayName.empty()) {
        name += "，" + row.fileName;
    }
    return name + "，" + row.state + "，" + std::to_string(row.progress) + "%";
}
