#pragma once

#include "download/CDownWrapper.h"
#include "platform/user_texts.h"

#include <string>
#include <vector>

inline constexpr const char* kWaitingText = TAV_TEXT("DownloadRow", "等待中");
inline constexpr const char* kFailedText = TAV_TEXT("DownloadRow", "下载失败");
inline constexpr const char* kVerifyingText = TAV_TEXT("DownloadRow", "校验中");
inline constexpr const char* kSchedulePausedText = TAV_TEXT("DownloadRow", "按计划暂停");

// What a row's texts say, kept with them so that they can be said again in another language.
enum class RowTold { Ready, TaskState, Waiting, SchedulePaused, Finished, Renewing, Failed };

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
    RowTold told = RowTold::Ready;
    DownEngine::EngineTaskInfo toldInfo{};  // what the engine had reported when they were made
};

// What a task's menu offers, in the order the menu lists it.
enum class TaskCommand { Pause, Start, Retry, Delete, Reveal };

// The command's words on the menu: "暂停任务", "重试" ...
std::string TaskCommandText(TaskCommand command, const UserTexts& texts = writtenTexts());

// A new task's row: its names and the time it was added, ready.
DownloadRowView NewRowView(const std::string& displayName, const std::string& fileName,
                           const std::string& startedAt, const UserTexts& texts = writtenTexts());

// Makes the row's texts again in the words of `texts`, from what they said.
void RetellRow(DownloadRowView& row, const UserTexts& texts);

// The name the row shows first: the display name, or the file name when there is none.
const std::string& ShownRowName(const DownloadRowView& row);

// The texts, button look and progress for what the engine reports, but for a failure or a completion,
// which the list handles once. Only a downloading row shows a speed.
void ShowTaskState(DownloadRowView& row, const DownEngine::EngineTaskInfo& info,
                   const UserTexts& texts = writtenTexts());

// Waiting for a free place among the downloads that run at once: the waiting text, no speed, the
// progress the task has from before, and the pause look, since pausing is what its menu offers.
void ShowWaitingRow(DownloadRowView& row, const DownEngine::EngineTaskInfo& info,
                    const UserTexts& texts = writtenTexts());

// Held by the bandwidth schedule's pause, to go on by itself when the pause ends: said with the bytes it
// has, without a speed, and the pause look, since pausing it for good is what its menu offers.
void ShowSchedulePausedRow(DownloadRowView& row, const DownEngine::EngineTaskInfo& info,
                           const UserTexts& texts = writtenTexts());

// Done: in gold, full, without a speed.
void ShowFinishedRow(DownloadRowView& row, const UserTexts& texts = writtenTexts());

// Its address refused, a fresh one is asked of the store: said in place of the size, without a speed, and
// the pause look, since the task goes on by itself once the address comes unless it is paused.
void ShowRenewingRow(DownloadRowView& row, const UserTexts& texts = writtenTexts());

// Failed: why (the engine's failure code), in place of the size, with the progress it had and without a
// speed.
void ShowFailedRow(DownloadRowView& row, int failureCode, const UserTexts& texts = writtenTexts());
// What the row's button offers, in the words of its menu, "暂停任务或删除任务" (删除任务 last, wherever the
// menu has it): its tooltip and the name a reader hears for it. Empty when it offers nothing.
std::string TaskButtonTip(const std::vector<TaskCommand>& offered, const UserTexts& texts = writtenTexts());

// What a screen reader says for the row: its names, state and progress, "本体，game.zip，下载中，45%"
// ("game.zip，下载中，45%" without a display name).
std::string SpokenRowName(const DownloadRowView& row, const UserTexts& texts = writtenTexts());
