#include "download/download_row.h"

#include <gtest/gtest.h>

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

}  // namespace
