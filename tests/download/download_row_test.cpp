#include "download/download_row.h"

#include "support/marked_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The button's tip says what the menu offers in the menu's words, 删除任务 last wherever the menu lists
// it (a finished task's menu has it first).
TEST(DownloadRow, TaskButtonTipSaysWhatTheMenuOffers) {
    using enum TaskCommand;
    const struct {
        std::vector<TaskCommand> offered;
        const char* tip;
    } cases[] = {
        {{Pause, Delete}, "暂停任务或删除任务"},
        {{Start, Delete}, "启动任务或删除任务"},
        {{Retry, Delete}, "重试或删除任务"},
        {{Delete, Reveal}, "转到文件或删除任务"},
        {{Delete}, "删除任务"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TaskButtonTip(c.offered), c.tip) << c.tip;
    }
}

TEST(DownloadRow, ReaderHearsTheShownNameFirst) {
    EXPECT_EQ(SpokenRowName(NewRowView("本体", "a.zip", "")), "本体，a.zip，准备就绪，0%");
    EXPECT_EQ(SpokenRowName(NewRowView("", "a.zip", "")), "a.zip，准备就绪，0%");
}

// A row said again in other words says what a row made in those words from the start says, whatever it
// showed: its state, its bytes, its failure's reason.
TEST(DownloadRow, ARetoldRowSaysWhatItSaidInTheNewWords) {
    const testing_support::MarkedTexts marked;
    const auto info = [](int status, int pauseReason = kXlPausedByCaller) {
        DownEngine::EngineTaskInfo made{};
        made.status = status;
        made.pauseReason = pauseReason;
        made.doneBytes = 3 << 20;
        made.fileSize = 8 << 20;
        made.speed = 1 << 20;
        made.progress = 0.375f;
        return made;
    };
    using Show = std::function<void(DownloadRowView&, const UserTexts&)>;
    const struct {
        const char* what;
        Show show;
    } cases[] = {
        {"ready", [](DownloadRowView&, const UserTexts&) {}},
        {"downloading", [&](auto& row, auto& texts) { ShowTaskState(row, info(kXlDownloading), texts); }},
        {"paused", [&](auto& row, auto& texts) { ShowTaskState(row, info(kXlPaused), texts); }},
        {"paused, disk full",
         [&](auto& row, auto& texts) { ShowTaskState(row, info(kXlPaused, kXlPausedDiskFull), texts); }},
        {"being checked", [&](auto& row, auto& texts) { ShowTaskState(row, info(kXlVerifying), texts); }},
        {"starting", [&](auto& row, auto& texts) { ShowTaskState(row, info(kXlStarting), texts); }},
        {"waiting", [&](auto& row, auto& texts) { ShowWaitingRow(row, info(kXlPaused), texts); }},
        {"held by the schedule",
         [&](auto& row, auto& texts) { ShowSchedulePausedRow(row, info(kXlPaused), texts); }},
        {"renewing", [](auto& row, auto& texts) { ShowRenewingRow(row, texts); }},
        {"failed", [](auto& row, auto& texts) { ShowFailedRow(row, kXlAddressRefused, texts); }},
        {"finished", [](auto& row, auto& texts) { ShowFinishedRow(row, texts); }},
    };
    for (const auto& c : cases) {
        DownloadRowView retold = NewRowView("本体", "a.zip", "2026-01-02 03:04:05");
        c.show(retold, writtenTexts());
        RetellRow(retold, marked);
        DownloadRowView fresh = NewRowView("本体", "a.zip", "2026-01-02 03:04:05", marked);
        c.show(fresh, marked);
        EXPECT_EQ(retold.size, fresh.size) << c.what;
        EXPECT_EQ(retold.speed, fresh.speed) << c.what;
        EXPECT_EQ(retold.state, fresh.state) << c.what;
        EXPECT_EQ(retold.progress, fresh.progress) << c.what;
        EXPECT_EQ(retold.pauseLook, fresh.pauseLook) << c.what;
        EXPECT_EQ(retold.failed, fresh.failed) << c.what;
        EXPECT_EQ(retold.finished, fresh.finished) << c.what;
        EXPECT_TRUE(fresh.state.starts_with("[")) << c.what << ": " << fresh.state;
    }
}

// Every word of the tip and of the reader's name comes from the texts; names stay as they are.
TEST(DownloadRow, TipAndSpokenNameAreSaidInTheWordsOfTheTexts) {
    const testing_support::MarkedTexts marked;
    EXPECT_EQ(TaskButtonTip({TaskCommand::Delete, TaskCommand::Reveal}, marked), "[[转到文件]或[删除任务]]");
    EXPECT_EQ(SpokenRowName(NewRowView("本体", "a.zip", "", marked), marked),
              "[[本体，a.zip]，[准备就绪]，<0>%]");
}

}  // namespace
