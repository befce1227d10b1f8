#pragma once

#include "download/CDownWrapper.h"

#include <string>
#include <vector>

inline constexpr const char* kWaitingText = "等待中";
inline constexpr const char* kFailedText = "下载失败";
inline constexpr const char* kVerifyingText = "校验中";
inline constexpr const char* kSchedulePausedText = "按计划暂停";

// What a row of the download list ("DownloadItem.xml") shows for its task, but the game's icon, which
// the view knows. The list keeps one per task; the view makes rows only for the part of the list near
// what is shown, each filled from its task's.
struct DownloadRowView {
    std::string displayName;  // as the order files window named the file; may be empty
    std::string fileName;
    std::string startedAt;
    std::string size;
    std::string speed;
    std::string state;  // in a word, for those who hear the row rather than see it: "下载中", "已暂停" ...
    int progress = 0;
    bool pauseLook = true;  // the button pauses; otherwise it resumes
    bool finished = false;  // the state in gold
    bool failed = false;    // it failed: the reason in the warning colour
};

// What a task's menu offers, in the order the menu lists it.
enum class TaskCommand { Pause, Start, Retry, Delete, Reveal };

// The command's words on the menu: "暂停任务", "重试" ...
const char* TaskCommandText(TaskCommand command);

// A new task's row: its names and the time it was added, ready.
DownloadRowView NewRowView(const std::string& displayName, const std::string& fileName,
                           const std::string& startedAt);

// The name the row shows first: the display name, or the file name when there is none.
const std::string& ShownRowName(const DownloadRowView& row);

// The texts, button look and progress for what the engine reports, but for a failure or a completion,
// which the list handles once. Only a downloading row shows a speed.
void ShowTaskState(DownloadRowView& row, const DownEngine::EngineTaskInfo& info);

// Waiting for a free place among the downloads that run at once: the waiting text, no speed, the
// progress the task has from before, and the pause look, since pausing is what its menu offers.
void ShowWaitingRow(DownloadRowView& row, const DownEngine::EngineTaskInfo& info);

// Held by the bandwidth schedule's pause, to go on by itself when the pause ends: said with the bytes it
// has, without a speed, and the pause look, since pausing it for good is what its menu offers.
void ShowSchedulePausedRow(DownloadRowView& row, const DownEngine::EngineTaskInfo& info);

// Done: in gold, full, without a speed.
void ShowFinishedRow(DownloadRowView& row);

// Its address refused, a fresh one is asked of the store: said in place of the size, without a speed, and
// the pause look, since the task goes on by itself once the address comes unless it is paused.
void ShowRenewingRow(DownloadRowView& row);

// Failed: why, in place of the size, with the progress it had and without a speed.
void ShowFailedRow(DownloadRowView& row, const std::string& reason);
// What the row's button offers, in the words of its menu, "暂停任务或删除任务" (删除任务 last, wherever the
// menu has it): its tooltip and the name a reader hears for it. Empty when it offers nothing.
std::string TaskButtonTip(const std::vector<TaskCommand>& offered);

// What a screen reader says for the row: its names, state and progress, "本体，game.zip，下载中，45%"
// ("game.zip，下载中，45%" without a display name).
std::string SpokenRowName(const DownloadRowView& row);
