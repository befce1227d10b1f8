#include "download/download_row.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The button's tip follows the row through what the list does to it, a failure that keeps the row
// taking precedence over the look the row had before it failed.
TEST(DownloadRow, TaskButtonTipFollowsWhatTheRowShows) {
    const auto engine = [](int status) {
        DownEngine::EngineTaskInfo info{};
        info.status = status;
        info.fileSize = 100;
        info.doneBytes = 50;
        info.progress = 0.5f;
        return info;
    };
    const struct {
        const char* what;
        std::function<void(DownloadRowView&)> change;
        const char* tip;
    } cases[] = {
        {"new", [](DownloadRowView&) {}, "暂停任务或删除任务"},
        {"downloading", [&](DownloadRowView& row) { ShowTaskState(row, engine(kXlDownloading)); },
         "暂停任务或删除任务"},
        {"waiting", [&](DownloadRowView& row) { ShowWaitingRow(row, engine(kXlPaused)); },
         "暂停任务或删除任务"},
        {"paused", [&](DownloadRowView& row) { ShowTaskState(row, engine(kXlPaused)); },
         "启动任务或删除任务"},
        {"finished", [](DownloadRowView& row) { ShowFinishedRow(row); }, "转到文件或删除任务"},
        {"failed while downloading",
         [&](DownloadRowView& row) {
             ShowTaskState(row, engine(kXlDownloading));
             row.failed = true;
         },
         "重试或删除任务"},
        {"failed while paused",
         [&](DownloadRowView& row) {
             ShowTaskState(row, engine(kXlPaused));
             row.failed = true;
         },
         "重试或删除任务"},
    };
    for (const auto& c : cases) {
        DownloadRowView row = NewRowView("本体", "a.zip", "2026-01-02 03:04:05");
        c.change(row);
        EXPECT_STREQ(TaskButtonTip(row), c.tip) << c.what;
    }
}

TEST(DownloadRow, ReaderHearsTheShownNameFirst) {
    EXPECT_EQ(SpokenRowName(NewRowView("本体", "a.zip", "")), "本体，a.zip，准备就绪，0%");
    EXPECT_EQ(SpokenRowName(NewRowView("", "a.zip", "")), "a.zip，准备就绪，0%");
}

}  // namespace
