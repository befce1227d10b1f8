#include "download/download_notice.h"

#include "download/download_list.h"
#include "download/download_row.h"

DownloadNotice FinishedNotice(const DownloadTask& task) {
    return {kFinishedNoticeTitle, ShownRowName(task.row), task.saveDir, false};
}

DownloadNotice FailedNotice(const DownloadTask& task, const std::string& reason) {
    return {kFailedNoticeTitle, ShownRowName(task.row) + "\n" + kNoticeReasonText + reason, task.saveDir,
            true};
}
