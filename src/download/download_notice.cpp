/*
 * Puts the notice of an ended download together from its row's shown name and its save folder;
 * both functions fill DownloadNotice by member order, so its three strings must keep their places.
 */
#include "download/download_notice.h"

#include "download/download_list.h"
#include "download/download_row.h"

namespace {

constexpr const char* kNotice = "DownloadNotice";

}  // namespace

DownloadNotice FinishedNotice(const DownloadTask& task, const UserTexts& texts) {
    return {texts.say(kNotice, kFinishedNoticeTitle), ShownRowName(task.row), task.saveDir, false};
}

DownloadNotice FailedNotice(const DownloadTask& task, const std::string& reason, const UserTexts& texts) {
    return {texts.say(kNotice, kFailedNoticeTitle),
            ShownRowName(task.row) + "\n" + texts.say(kNotice, kNoticeReasonText) + reason, task.saveDir,
            true};
}
