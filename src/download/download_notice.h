#pragma once

#include "platform/user_texts.h"

#include <string>

struct DownloadTask;

// What the desktop shows of a download that ended, outside the window: a finished file or a failure,
// with the folder that its action 打开文件夹 opens, the one the file is saved in.
struct DownloadNotice {
    std::string title;
    std::string body;
    std::string folder;
    bool failed = false;

    bool operator==(const DownloadNotice&) const = default;
};

inline constexpr const char* kFinishedNoticeTitle = TAV_TEXT("DownloadNotice", "下载完成");
inline constexpr const char* kFailedNoticeTitle = TAV_TEXT("DownloadNotice", "下载失败");
inline constexpr const char* kNoticeReasonText = TAV_TEXT("DownloadNotice", "错误原因：");

// The task's file is complete: the body is the name its row shows first.
DownloadNotice FinishedNotice(const DownloadTask& task, const UserTexts& texts = writtenTexts());
// The task failed: its row's name, and why on the next line.
DownloadNotice FailedNotice(const DownloadTask& task, const std::string& reason,
                            const UserTexts& texts = writtenTexts());
