#pragma once

#include "download/CDownWrapper.h"

#include <string>

class CControlUI;

inline constexpr const char* kWaitingText = "等待中";

// A row of the download list ("DownloadItem.xml") as its task's state shows it.

// A new row: the game's icon (when there is one), the file name and the time it was added, ready.
void FillNewRow(CControlUI* row, const std::string& icon, const std::string& fileName,
                const std::string& startedAt);

// The texts, button look and progress for what the engine reports, but for a failure or a completion,
// which the list handles once. Only a downloading row shows a speed.
void ShowTaskState(CControlUI* row, const DownEngine::EngineTaskInfo& info);

// Waiting for a free place among the downloads that run at once: the waiting text, no speed, the
// progress the task has from before, and the pause look, since pausing is what its menu offers.
void ShowWaitingRow(CControlUI* row, const DownEngine::EngineTaskInfo& info);

// Done: in gold, full, without a speed.
void ShowFinishedRow(CControlUI* row);

// The row's button: the pause look while the task runs, the resume look otherwise.
void ShowControlLook(CControlUI* row, bool running);
