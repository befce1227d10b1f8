/*
 * Turns what the engine and the list report into the texts, button look and progress of a row.
 * Each Show function changes the row in place and notes in `told` what it said, with the engine's
 * report or failure code in `toldInfo` where the words depend on it. RetellRow reads these two
 * back and runs the same function with other texts, so a change of language needs no new report. A
 * field that a function does not set keeps its value from the state before.
 */
#include "download/download_row.h"

#include "download/row_texts.h"

#include <algorithm>

namespace {

using DownEngine::EngineTaskInfo;

constexpr const char* kRow = "DownloadRow";

int progressValue(const EngineTaskInfo& info) {
    // Clamped first, so a report outside 0 to 1 stays within the bar, then cut rather than
    // rounded: 0.999 gives 99, and 100 is left for a full 1.0.
    return static_cast<int>(std::clamp(info.progress, 0.0f, 1.0f) * 100);
}

// Stores a whole copy of the report, which RetellRow needs to build the same texts later without
// asking the engine.
void remember(DownloadRowView& row, RowTold told, const EngineTaskInfo& info) {
    row.told = told;
    row.toldInfo = info;
}

std::string pausedState(const EngineTaskInfo& info, const UserTexts& texts) {
    return info.pauseReason == kXlPausedDiskFull
               ? texts.say(kRow, TAV_TEXT("DownloadRow", "磁盘空间不足，已暂停"))
               : texts.say(kRow, TAV_TEXT("DownloadRow", "已暂停"));
}

// The state, and the bytes it has while its size is known: "已暂停 · 1.00MB/2.00MB".
std::string withBytes(std::string state, const EngineTaskInfo& info, const UserTexts& texts) {
    // A size of 0 or less counts as unknown, and the state's word then stands alone.
    if (info.fileSize > 0) {
        state += " · " + FormatDoneOfTotal(info.doneBytes, info.fileSize, texts);
    }
    return state;
}

// Sets texts only: the look, progress and flags of a new row are the defaults of DownloadRowView.
void showReady(DownloadRowView& row, const UserTexts& texts) {
    row.told = RowTold::Ready;
    row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "准备就绪"));
    row.speed = texts.say(kRow, TAV_TEXT("DownloadRow", "0 KB/s"));
    row.state = row.size;
}

}  // namespace

DownloadRowView NewRowView(const std::string& displayName, const std::string& fileName,
                           const std::string& startedAt, const UserTexts& texts) {
    DownloadRowView row;
    row.displayName = displayName;
    row.fileName = fileName;
    row.startedAt = startedAt;
    showReady(row, texts);
    return row;
}

void ShowTaskState(DownloadRowView& row, const EngineTaskInfo& info, const UserTexts& texts) {
    remember(row, RowTold::TaskState, info);
    // A task that goes on after a failure drops the failed look here.
    row.failed = false;
    // Paused, downloading and verifying set the look and progress from the report. Starting,
    // stopping and unknown states leave both alone, so the bar and button stay as they were during
    // the change.
    switch (info.status) {
        case kXlPaused:
            row.state = pausedState(info, texts);
            // Built from row.state, which must be set first; the state itself stays a bare word,
            // since SpokenRowName reads it out.
            row.size = withBytes(row.state, info, texts);
            row.speed.clear();
            row.pauseLook = false;
            row.progress = progressValue(info);
            break;
        case kXlDownloading:
            row.pauseLook = true;
            row.state = texts.say(kRow, TAV_TEXT("DownloadRow", "下载中"));
            row.size = FormatDoneOfTotal(info.doneBytes, info.fileSize, texts);
            row.speed = SpeedText(info.doneBytes, info.fileSize, info.speed, texts);
            row.progress = progressValue(info);
            break;
        case kXlVerifying:
            // Every byte is in; the store's hash is being checked, which for a large file takes a while.
            row.pauseLook = true;
            row.state = texts.say(kRow, kVerifyingText);
            // The percentage takes the place of the bytes: a progress of 0.5 adds " · 50%" to the
            // state.
            row.size = row.state + " · " + texts.whole(progressValue(info)) + "%";
            row.speed.clear();
            row.progress = progressValue(info);
            break;
        case kXlStarting:
            row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "正在启动任务"));
            row.state = row.size;
            row.speed.clear();
            break;
        case kXlStopping:
            row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "正在停止任务"));
            row.state = row.size;
            row.speed.clear();
            break;
        default:
            row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "未知状态"));
            row.state = row.size;
            row.speed.clear();
            break;
    }
}

void ShowWaitingRow(DownloadRowView& row, const EngineTaskInfo& info, const UserTexts& texts) {
    remember(row, RowTold::Waiting, info);
    row.failed = false;
    row.size = texts.say(kRow, kWaitingText);
    row.state = row.size;
    row.speed.clear();
    row.pauseLook = true;
    row.progress = progressValue(info);
}

void ShowSchedulePausedRow(DownloadRowView& row, const EngineTaskInfo& info, const UserTexts& texts) {
    remember(row, RowTold::SchedulePaused, info);
    row.failed = false;
    row.state = texts.say(kRow, kSchedulePausedText);
    row.size = withBytes(row.state, info, texts);
    row.speed.clear();
    row.pauseLook = true;
    row.progress = progressValue(info);
}

// Takes no report: progress is set to 100 outright, and toldInfo stays as it was because retelling
// this state does not read it.
void ShowFinishedRow(DownloadRowView& row, const UserTexts& texts) {
    row.told = RowTold::Finished;
    row.pauseLook = false;
    row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "已完成"));
    row.state = row.size;
    row.speed.clear();
    row.finished = true;
    row.progress = 100;
}

// Progress is not touched, so the bar keeps its place while the address is renewed.
void ShowRenewingRow(DownloadRowView& row, const UserTexts& texts) {
    row.told = RowTold::Renewing;
    row.failed = false;
    row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "正在更新下载地址"));
    row.state = row.size;
    row.speed.clear();
    row.pauseLook = true;
}

void ShowFailedRow(DownloadRowView& row, int failureCode, const UserTexts& texts) {
    row.told = RowTold::Failed;
    // Only the code is replaced; the rest of the last report stays. RetellRow hands this code back
    // to word the reason in the new language.
    row.toldInfo.failureCode = failureCode;
    row.pauseLook = false;
    // The full reason goes where the size stood, while the state gets just the short word.
    row.size = texts.say(kRow, TAV_TEXT("DownloadRow", "下载失败：%1"),
                         {DownEngine::failureText(failureCode, texts)});
    row.state = texts.say(kRow, kFailedText);
    row.speed.clear();
    row.failed = true;
}

void RetellRow(DownloadRowView& row, const UserTexts& texts) {
    // A copy, because the functions called below write row.toldInfo while they still read the
    // report passed to them.
    const EngineTaskInfo info = row.toldInfo;
    switch (row.told) {
        case RowTold::Ready:
            showReady(row, texts);
            break;
        case RowTold::TaskState:
            ShowTaskState(row, info, texts);
            break;
        case RowTold::Waiting:
            ShowWaitingRow(row, info, texts);
            break;
        case RowTold::SchedulePaused:
            ShowSchedulePausedRow(row, info, texts);
            break;
        case RowTold::Finished:
            ShowFinishedRow(row, texts);
            break;
        case RowTold::Renewing:
            ShowRenewingRow(row, texts);
            break;
        case RowTold::Failed:
            ShowFailedRow(row, info.failureCode, texts);
            break;
    }
}

std::string TaskCommandText(TaskCommand command, const UserTexts& texts) {
    switch (command) {
        case TaskCommand::Pause:
            return texts.say(kRow, TAV_TEXT("DownloadRow", "暂停任务"));
        case TaskCommand::Start:
            return texts.say(kRow, TAV_TEXT("DownloadRow", "启动任务"));
        case TaskCommand::Retry:
            return texts.say(kRow, TAV_TEXT("DownloadRow", "重试"));
        case TaskCommand::Delete:
            return texts.say(kRow, TAV_TEXT("DownloadRow", "删除任务"));
        case TaskCommand::Reveal:
            return texts.say(kRow, TAV_TEXT("DownloadRow", "转到文件"));
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// Joins the words pair by pair, the tip so far becoming %1 of the next pattern. Pause, Delete,
// Reveal gives "暂停任务", then "暂停任务或转到文件", then "暂停任务或转到文件或删除任务".
std::string TaskButtonTip(const std::vector<TaskCommand>& offered, const UserTexts& texts) {
    std::string tip;
    const auto say = [&](TaskCommand command) {
        const std::string words = TaskCommandText(command, texts);
        tip = tip.empty() ? words : texts.say(kRow, TAV_TEXT("DownloadRow", "%1或%2"), {tip, words});
    };
    for (const TaskCommand command : offered) {
        if (command != TaskCommand::Delete) {
            say(command);
        }
    }
    // Delete, skipped in the loop, is added here once, however often it is offered.
    if (std::find(offered.begin(), offered.end(), TaskCommand::Delete) != offered.end()) {
        say(TaskCommand::Delete);
    }
    return tip;
}

// Returns a reference into the row, not a copy: it holds only while the row lives and its names
// are unchanged.
const std::string& ShownRowName(const DownloadRowView& row) {
    return row.displayName.empty() ? row.fileName : row.displayName;
}

std::string SpokenRowName(const DownloadRowView& row, const UserTexts& texts) {
    const std::string name = row.displayName.empty() ? row.fileName
                                                     : texts.say(kRow, TAV_TEXT("DownloadRow", "%1，%2"),
                                                                 {row.displayName, row.fileName});
    // In the pattern, "%3%" is the third value followed by a percent sign.
    return texts.say(kRow, TAV_TEXT("DownloadRow", "%1，%2，%3%"),
                     {name, row.state, texts.whole(row.progress)});
}
