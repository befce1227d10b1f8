/*
 * Compares the texts the client shows with literal strings in both interface languages. Each test
 * fills a table of Said cases and hands it to expectSaid, which installs one language, runs the
 * whole table, then installs the other and runs it again. A case carries a function and not a
 * finished string, so that its text is made under the language in force at the call and not when
 * the table is built. The installed language outlives a test, so the fixture puts Chinese back
 * after each one, and it holds one Qt application for the whole suite.
 */
#include "ui/translated_texts.h"

#include "download/download_list.h"
#include "download/download_notice.h"
#include "download/download_row.h"
#include "download/row_texts.h"
#include "i18n/language.h"
#include "schedule/schedule_text.h"
#include "support/schedule_cases.h"
#include "support/scoped_env.h"
#include "ui/CCountdownDlg.h"
#include "ui/COrderFiles.h"
#include "ui/price_text.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace {

using schedule_cases::moment;

// The type matters as much as the value: 2048 * MiB is 2,147,483,648, one more than a 32-bit int
// can hold.
constexpr std::int64_t MiB = 1 << 20;
// Wide enough for 5 * GiB / 4, which multiplies first: 5,368,709,120 does not fit in 32 bits,
// though the quotient, 1,342,177,280 or 1.25 GiB, would.
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// A text the user reads, in Chinese and in English.
struct Said {
    // Names the case in a failure message; nothing is compared with it.
    const char* what;
    // Called once per language, so it must not keep a text from one call to the next.
    std::function<std::string()> text;
    std::string chinese;
    std::string english;
};

// Each text in each language, the program's translation put in force as the language setting does.
class TranslatedTextsTest : public ::testing::Test {
protected:
    // Qt allows a single application object per process, so one that the test program has already
    // made is used as it is.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            // Static, because QCoreApplication keeps a reference to argc and the argv pointer for
            // as long as it lives.
            static int argc = 1;
            static char name[] = "translated_texts_test";
            static char* argv[] = {name, nullptr};
            application = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    // Gone before the program's end, where it would go after the translators it knows of.
    static void TearDownTestSuite() { application.reset(); }
    // expectSaid ends with English installed; without this, a later test in the same process would
    // start in English.
    void TearDown() override { InstallUiLanguage(UiLanguage::Chinese); }

    // Runs the table once per language. The cases may capture the caller's locals by reference,
    // since all calls are over before this returns.
    static void expectSaid(const std::vector<Said>& cases) {
        for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
            InstallUiLanguage(language);
            for (const Said& c : cases) {
                EXPECT_EQ(c.text(), language == UiLanguage::Chinese ? c.chinese : c.english) << c.what;
            }
        }
    }

    // Makes a new row, lets `show` change it and returns it by value. A case calls this afresh for
    // each language, so no text of the previous one is left in the row.
    static DownloadRowView row(const std::function<void(DownloadRowView&)>& show) {
        DownloadRowView made = NewRowView("本体", "a.zip", "", translatedTexts());
        show(made);
        return made;
    }
    // A task caught part-way, the same for each state, so that the expected texts differ by state
    // alone. The pause reason matters just to the disk-full case; the others take the default.
    static DownEngine::EngineTaskInfo info(int status, int pauseReason = kXlPausedByCaller) {
        DownEngine::EngineTaskInfo made{};
        made.status = status;
        made.pauseReason = pauseReason;
        // 1234.5 MiB, written as 1234.50MB in Chinese and 1,234.50 MB in English. Progress is set
        // separately below, to 0.6, and not worked out from these sizes.
        made.doneBytes = 1234 * MiB + MiB / 2;
        made.fileSize = 2048 * MiB;
        made.speed = 2621440;
        made.progress = 0.6f;
        return made;
    }

    // Stays null when the process already had an application, so the suite destroys only one it
    // made itself.
    static inline std::unique_ptr<QCoreApplication> application;
};

TEST_F(TranslatedTextsTest, SizesSpeedsAndTimesLeftAreWrittenForTheLanguage) {
    // Taken before a language is installed and used under both, so the object behind this
    // reference has to answer in the language in force at each call.
    const UserTexts& texts = translatedTexts();
    // The times left follow from the sizes: 100 MiB at 2.5 MiB/s is 40 s, and 5120 MiB at 1 MiB/s
    // is 5120 s, or 1:25:20. A speed of zero gives no time at all, and a done size equal to the
    // total is written once. One MiB below a GiB is still written in MB.
    expectSaid({
        {"done of total", [&] { return FormatDoneOfTotal(1234 * MiB + MiB / 2, 2048 * MiB, texts); },
         "1234.50MB/2048.00MB", "1,234.50 MB/2,048.00 MB"},
        {"total not known yet", [&] { return FormatDoneOfTotal(3 * MiB, 3 * MiB, texts); }, "3.00MB",
         "3.00 MB"},
        {"speed and time left", [&] { return SpeedText(0, 100 * MiB, 2621440, texts); },
         "2.50MB/s 剩余 00:40", "2.50 MB/s, 00:40 left"},
        {"time left past an hour", [&] { return SpeedText(0, 5120 * MiB, 1048576, texts); },
         "1.00MB/s 剩余 1:25:20", "1.00 MB/s, 1:25:20 left"},
        {"no time left worth showing", [&] { return SpeedText(0, MiB, 0, texts); }, "0.00MB/s", "0.00 MB/s"},
        {"space under a gibibyte", [&] { return FormatSpace(GiB - MiB, texts); }, "1023.00 MB",
         "1,023.00 MB"},
        {"space", [&] { return FormatSpace(5 * GiB / 4, texts); }, "1.25 GB", "1.25 GB"},
        {"full disk", [&] { return DiskFullText("星海远征.zip", "/home/p/游戏", 2 * GiB, 300 * MiB, texts); },
         "星海远征.zip 已暂停：磁盘空间不足！\r\n保存目录：/home/p/游戏\r\n还需 2.00 GB，可用 300.00 MB。"
         "请释放空间后在任务菜单中点击“启动任务”继续下载。",
         "星海远征.zip is paused: the disk is full.\r\nDownload folder: /home/p/游戏\r\n2.00 GB more is "
         "needed "
         "and 300.00 MB is free. Free some space, then click \"Start task\" in the task's menu to go on "
         "downloading."},
    });
}

TEST_F(TranslatedTextsTest, RowsSayTheirStatesInTheLanguage) {
    const UserTexts& texts = translatedTexts();
    // Most states put their wording in the row's size text; the downloading case below reads the
    // state text instead.
    const auto size = [&](const std::function<void(DownloadRowView&)>& show) { return row(show).size; };
    expectSaid({
        {"ready", [&] { return size([](DownloadRowView&) {}); }, "准备就绪", "Ready"},
        {"downloading",
         [&] { return row([&](auto& r) { ShowTaskState(r, info(kXlDownloading), texts); }).state; }, "下载中",
         "Downloading"},
        {"paused", [&] { return size([&](auto& r) { ShowTaskState(r, info(kXlPaused), texts); }); },
         "已暂停 · 1234.50MB/2048.00MB", "Paused · 1,234.50 MB/2,048.00 MB"},
        {"paused, disk full",
         [&] { return size([&](auto& r) { ShowTaskState(r, info(kXlPaused, kXlPausedDiskFull), texts); }); },
         "磁盘空间不足，已暂停 · 1234.50MB/2048.00MB", "Paused: disk full · 1,234.50 MB/2,048.00 MB"},
        {"being checked", [&] { return size([&](auto& r) { ShowTaskState(r, info(kXlVerifying), texts); }); },
         "校验中 · 60%", "Verifying · 60%"},
        {"starting", [&] { return size([&](auto& r) { ShowTaskState(r, info(kXlStarting), texts); }); },
         "正在启动任务", "Starting"},
        {"stopping", [&] { return size([&](auto& r) { ShowTaskState(r, info(kXlStopping), texts); }); },
         "正在停止任务", "Stopping"},
        {"waiting", [&] { return size([&](auto& r) { ShowWaitingRow(r, info(kXlPaused), texts); }); },
         "等待中", "Waiting"},
        {"held by the schedule",
         [&] { return size([&](auto& r) { ShowSchedulePausedRow(r, info(kXlPaused), texts); }); },
         "按计划暂停 · 1234.50MB/2048.00MB", "Paused by schedule · 1,234.50 MB/2,048.00 MB"},
        {"renewing", [&] { return size([&](auto& r) { ShowRenewingRow(r, texts); }); }, "正在更新下载地址",
         "Renewing the address"},
        {"failed", [&] { return size([&](auto& r) { ShowFailedRow(r, kXlAddressRefused, texts); }); },
         "下载失败：下载地址已失效", "Failed: The download address has expired"},
        {"finished", [&] { return size([&](auto& r) { ShowFinishedRow(r, texts); }); }, "已完成", "Finished"},
        {"spoken",
         [&] {
             // The spoken name joins names, state and progress with the language's own comma,
             // full-width in Chinese; the 60% comes from the progress of 0.6 in info().
             return SpokenRowName(row([&](auto& r) { ShowWaitingRow(r, info(kXlPaused), texts); }), texts);
         },
         "本体，a.zip，等待中，60%", "本体, a.zip, Waiting, 60%"},
        {"button tip",
         [&] {
             return TaskButtonTip({TaskCommand::Retry, TaskCommand::Delete}, texts);
         },
         "重试或删除任务", "Retry or Delete task"},
        {"menu", [&] { return TaskCommandText(TaskCommand::Reveal, texts); }, "转到文件", "Show file"},
        {"notice",
         [&] {
             // The row has an empty first name, so the notice has to name the file instead. Title
             // and body are joined with a bar to check both in one comparison.
             DownloadTask task;
             task.row = NewRowView("", "a.zip", "", texts);
             const DownloadNotice notice =
                 FailedNotice(task, DownEngine::failureText(kXlNoServer, texts), texts);
             return notice.title + "|" + notice.body;
         },
         "下载失败|a.zip\n错误原因：" + std::string(DownEngine::failureText(kXlNoServer)),
         "Download failed|a.zip\nReason: No IP address is available for the HTTP download"},
    });
}

TEST_F(TranslatedTextsTest, TheScheduleSaysWhatHoldsInTheLanguage) {
    // Central European time, with summer time from the last Sunday in March. In 2026 that is the
    // 29th, so the clock changes between `now` and the next morning, which is why the moments
    // below go from +0100 to +0200.
    const testing_support::ScopedEnv timeZone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Changing the variable is not enough: the C library has to read it again before local times
    // are worked out.
    tzset();
    using enum ScheduleMode;
    const auto until = [](const char* text) { return std::optional(moment(text)); };
    // Saturday 2026-03-28, late in the evening.
    const auto now = moment("2026-03-28 23:30 +0100");
    // The inner lambda copies `state` and `now`, because `state` is a parameter that is gone when
    // the case is called.
    const auto said = [&](ScheduleState state) {
        return [=] { return ScheduleStateText(state, now, translatedTexts()); };
    };
    // How the end is named goes by calendar day and not by hours: 23:45 on the same date is a bare
    // time, 08:00 on the 29th is tomorrow though just seven and a half hours away, and the 30th
    // gets its weekday. Full speed and a limit leave the end out.
    expectSaid({
        {"full", said({{true, Full, 0}, until("2026-03-29 08:00 +0200")}), "按计划全速下载",
         "Full speed by schedule"},
        {"limit", said({{true, Limit, 1200}, until("2026-03-29 08:00 +0200")}), "按计划限速 1200 KB/s",
         "Limited to 1,200 KB/s"},
        {"today", said({{true, Pause, 0}, until("2026-03-28 23:45 +0100")}), "按计划暂停至 23:45",
         "Paused until 23:45"},
        {"tomorrow", said({{true, Pause, 0}, until("2026-03-29 08:00 +0200")}), "按计划暂停至明天 08:00",
         "Paused until tomorrow 08:00"},
        {"Monday", said({{true, Pause, 0}, until("2026-03-30 06:00 +0200")}), "按计划暂停至周一 06:00",
         "Paused until Mon 06:00"},
        {"no end", said({{true, Pause, 0}, std::nullopt}), "按计划暂停", "Paused by schedule"},
    });
    tzset();
}

TEST_F(TranslatedTextsTest, CountsTakeTheFormOfTheirNumber) {
    // English uses the singular for 1 and the plural for 0 as well as for 3; Chinese has one form
    // for all of them.
    expectSaid({
        {"one file", [] { return FileCountText(1); }, "共计：1 个文件", "Total: 1 file"},
        {"no file", [] { return FileCountText(0); }, "共计：0 个文件", "Total: 0 files"},
        {"files", [] { return FileCountText(3); }, "共计：3 个文件", "Total: 3 files"},
        {"one second", [] { return CCountdownDlg::SecondsText(1); }, "1 秒", "1 second"},
        {"seconds", [] { return CCountdownDlg::SecondsText(30); }, "30 秒", "30 seconds"},
    });
}

TEST_F(TranslatedTextsTest, PricesAndTimesAreWrittenForTheLanguage) {
    // -0.001 rounds to zero and must lose its sign, while -1.50 keeps it. The English time drops
    // the seconds and uses a twelve-hour clock. A text that is not a full date and time comes back
    // unchanged in both languages.
    expectSaid({
        {"price", [] { return PriceText(9.9f); }, "9.90", "9.90"},
        {"large price", [] { return PriceText(1234567.5f); }, "1234567.50", "1,234,567.50"},
        {"nothing, from below", [] { return PriceText(-0.001f); }, "0.00", "0.00"},
        {"saving", [] { return PriceText(-1.5f); }, "-1.50", "-1.50"},
        {"morning", [] { return ShownDateTime("2026-01-02 03:04:05"); }, "2026-01-02 03:04:05",
         "Jan 2, 2026 3:04 AM"},
        {"afternoon", [] { return ShownDateTime("2026-12-31 15:30:00"); }, "2026-12-31 15:30:00",
         "Dec 31, 2026 3:30 PM"},
        {"not a time", [] { return ShownDateTime("昨天"); }, "昨天", "昨天"},
        {"a time without seconds", [] { return ShownDateTime("2026-01-02 03:04"); }, "2026-01-02 03:04",
         "2026-01-02 03:04"},
    });
}

}  // namespace
