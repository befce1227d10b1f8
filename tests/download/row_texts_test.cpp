/*
 * Pins the exact wording of the texts shown for a download: amount done, time left, speed and the
 * disk-full message. Each table pairs inputs with the full expected string, and failures print the
 * inputs to identify the row.
 */
#include "download/row_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

TEST(RowTexts, DoneOfTotalOnlyWhileTheTotalIsKnown) {
    struct Case {
        std::int64_t done, total;
        const char* text;
    };
    // The total appears only when it differs from a known amount done; equal values show one
    // figure, and a negative amount done shows the total alone.
    const Case cases[] = {
        {0, MiB, "0.00MB/1.00MB"},
        {MiB / 2, MiB, "0.50MB/1.00MB"},
        // The engine reports what has arrived as the total until it knows better.
        {3 * MiB, 3 * MiB, "3.00MB"},
        {0, 0, "0.00MB"},
        {-1, MiB, "1.00MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDoneOfTotal(c.done, c.total), c.text) << c.done << "/" << c.total;
    }
}

TEST(RowTexts, RemainingTimeIsMinutesUnderAnHourAndNothingPastWhatIsWorthShowing) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Hours appear from 3600 seconds on. The last value shown is 359999, one second short of 100
    // hours.
    const Case cases[] = {
        {0, "00:00"},      {59, "00:59"},        {83, "01:23"}, {3599, "59:59"}, {3600, "1:00:00"},
        {3723, "1:02:03"}, {359999, "99:59:59"}, {360000, ""},  {-1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRemaining(c.seconds), c.text) << c.seconds;
    }
}

TEST(RowTexts, SpeedShowsTheTimeLeftOnlyWhenItCanBeWorkedOut) {
    struct Case {
        std::int64_t done, total;
        std::int32_t speed;
        const char* text;
    };
    // 100 MiB at 2621440 bytes a second is 40 seconds. The time is dropped when the speed is zero
    // or negative, nothing is left, or the wait is too long to show.
    const Case cases[] = {
        {0, 100 * MiB, 2621440, "2.50MB/s 剩余 00:40"},
        // A part of a second left is still a second away.
        {MiB - 1, MiB, 1024, "0.00MB/s 剩余 00:01"},
        {0, 5120 * MiB, 1048576, "1.00MB/s 剩余 1:25:20"},
        {0, MiB, 0, "0.00MB/s"},
        {0, MiB, -5, "0.00MB/s"},
        {MiB, MiB, 1024, "0.00MB/s"},
        {0, std::int64_t{1} << 50, 1, "0.00MB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedText(c.done, c.total, c.speed), c.text)
            << c.done << "/" << c.total << " at " << c.speed;
    }
}

TEST(RowTexts, DiskFullMessageNamesTheFolderTheSpaceNeededAndFree) {
    // The unit changes at exactly 1 GiB, so one MiB less still reads in MB.
    EXPECT_EQ(FormatSpace(GiB - MiB), "1023.00 MB");
    EXPECT_EQ(FormatSpace(GiB), "1.00 GB");
    EXPECT_EQ(FormatSpace(5 * GiB / 4), "1.25 GB");
    EXPECT_EQ(
        DiskFullText("星海远征.zip", "/home/p/游戏", 2 * GiB, 300 * MiB),
        "星海远征.zip 已暂停：磁盘空间不足！\r\n保存目录：/home/p/游戏\r\n还需 2.00 GB，可用 300.00 MB。"
        "请释放空间后在任务菜单中点击“启动任务”继续下载。");
}

}  // namespace
