#include "download/download_list.h"

#include "download/CDownWrapper.h"
#include "download/chosen_folders.h"
#include "download/row_texts.h"
#include "support/marked_texts.h"
#include "support/scoped_env.h"
#include "support/small_disk.h"
#include "support/temp_home.h"
#include "xldl/xl_names.h"

#include "engine_session.h"
#include "fake_download_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A notice as a failed check shows it.
void PrintTo(const DownloadNotice& notice, std::ostream* out) {
    *out << "{" << notice.title << ", " << notice.body << ", " << notice.folder
         << (notice.failed ? ", failed}" : "}");
}

namespace {

namespace fs = std::filesystem;
using fake_download::FakeClock;
using fake_download::FakeEngine;
using fake_download::RecordingAddresses;
using fake_download::RecordingListener;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using Calls = std::vector<std::string>;

constexpr std::int64_t MiB = 1 << 20;

class DownloadListTest : public ::testing::Test {
protected:
    DownloadListTest() {
        tzset();
        saveDir = dir.path() / "Games";
        fs::create_directories(saveDir);
        settings.saveDir = saveDir.string();
        settings.listFile = dir.path() / "config" / "downloads.json";
        settings.referrer = "https://files.test/getfiles";
        list = makeList();
    }

    std::unique_ptr<DownloadList> makeList() {
        auto made = std::make_unique<DownloadList>(engine, clock, listener);
        made->setSettings(settings);
        return made;
    }
    // A new start of the client: the list of the last one kept its tasks, the engine's are gone.
    void restart() {
        list->saveOrRemoveAll();
        list.reset();
        engine = FakeEngine();
        listener = RecordingListener();
        list = makeList();
        list->restore();
    }
    void limit(std::uint32_t count) {
        settings.maxDownloads = count;
        list->setSettings(settings);
    }
    bool add(const std::string& file) {
        return list->add({11, 101, "本体 " + file, file, "https://files.test/" + file});
    }
    void addAll(std::initializer_list<const char*> files) {
        for (const char* file : files) {
            add(file);
        }
    }
    const DownloadRowView& row(const std::string& file) { return list->find(file)->row; }
    std::vector<std::string> keys() const { return list->keys(); }
    // The waiting tasks, the next to start first; each row says it waits.
    std::vector<std::string> waiting() const {
        std::vector<std::string> found(list->waiting().begin(), list->waiting().end());
        for (const std::string& key : found) {
            EXPECT_EQ(list->find(key)->row.size, kWaitingText) << key;
        }
        return found;
    }
    // What the kept list holds now, of the downloads in the folders of this test.
    std::vector<SavedDownload> keptList() const {
        std::error_code error;
        if (!fs::is_regular_file(settings.listFile, error)) {
            return {};
        }
        return ParseSavedDownloads(testing_support::readFile(settings.listFile),
                                   {saveDir.string(), (dir.path() / "Elsewhere").string()})
            .downloads;
    }
    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        for (const SavedDownload& saved : keptList()) {
            names.push_back(saved.fileName + (saved.waiting ? " waiting" : ""));
        }
        return names;
    }

    ScopedEnv timeZone{"TZ", "UTC"};
    TempDir dir;
    fs::path saveDir;
    DownloadSettings settings;
    FakeEngine engine;
    FakeClock clock;
    RecordingListener listener;
    std::unique_ptr<DownloadList> list;
};

TEST_F(DownloadListTest, AnAddedTaskIsListedReadyWithTheClocksTimeAndStarted) {
    EXPECT_TRUE(add("a.zip"));
    EXPECT_EQ(listener.events(), (Calls{"added a.zip 准备就绪"}));
    EXPECT_EQ(engine.calls(), (Calls{"create a.zip", "start a.zip"}));
    const DownloadTask& task = *list->find("a.zip");
    EXPECT_EQ(task.startedAt, "2026-01-02 03:04:05");
    EXPECT_EQ(task.row.startedAt, "2026-01-02 03:04:05");
    EXPECT_EQ(task.saveDir, saveDir.string());
    EXPECT_EQ(xldl::fieldToUtf8(engine.created(0).params.referrer, kXlReferrerChars), settings.referrer);
    EXPECT_EQ(xldl::fieldToUtf8(engine.created(0).params.saveDir, kXlSaveDirChars), saveDir.string());
}

// The store's hash goes into the engine's record, which checks the finished bytes against it; meanwhile
// the task holds its place, and a hash that is no SHA-256 is none.
TEST_F(DownloadListTest, TheStoresHashGoesToTheEngineAndATaskBeingCheckedHoldsItsPlace) {
    const std::string hash(64, 'a');
    limit(1);
    list->add({11, 101, "本体", "a.zip", "https://files.test/a.zip", "N1", std::string(64, 'A')});
    list->add({11, 101, "本体", "b.zip", "https://files.test/b.zip", "N1", "not a hash"});
    EXPECT_EQ(std::string(engine.created(0).params.sha256), hash);
    EXPECT_EQ(std::string(engine.created(1).params.sha256), "");
    engine.set("a.zip", kXlVerifying, MiB, MiB);
    engine.info("a.zip").progress = 0.5f;
    list->poll();
    EXPECT_EQ(row("a.zip").size, "校验中 · 50%");
    EXPECT_EQ(waiting(), std::vector<std::string>{"b.zip"}) << "the place is a.zip's until it is done";
    engine.set("a.zip", kXlFinished, MiB, MiB);
    list->poll();
    EXPECT_EQ(engine.started().back(), "b.zip");
}

TEST_F(DownloadListTest, RequestsRefusedOrIgnoredBeforeTheEngineSayWhyOnce) {
    add("listed.zip");
    testing_support::writeFile(saveDir / "done.zip", "finished earlier");
    engine.calls();
    listener.events();
    const std::string longUrl = "https://files.test/" + std::string(2100, 'u');
    struct Case {
        AddTaskRequest request;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {{11, 1, "", "../up.zip", "https://files.test/x"},
         {"told ../up.zip" + std::string(kBadFileNameText)}},
        {{11, 1, "", "", "https://files.test/x"}, {"told " + std::string(kBadFileNameText)}},
        {{11, 1, "", std::string(256, 'n'), "https://files.test/x"},
         {"told " + std::string(256, 'n') + kBadFileNameText}},
        // Names of another download's temporary files, whether or not that download is listed.
        {{11, 1, "", "listed.zip.part", "https://files.test/x"},
         {"told listed.zip.part" + std::string(kReservedFileNameText)}},
        {{11, 1, "", "other.zip.part.state", "https://files.test/x"},
         {"told other.zip.part.state" + std::string(kReservedFileNameText)}},
        {{11, 1, "", "other.zip.part.state.new", "https://files.test/x"},
         {"told other.zip.part.state.new" + std::string(kReservedFileNameText)}},
        {{11, 1, "", "listed.zip", "https://files.test/x"}, {}},
        {{11, 1, "", "long.zip", longUrl}, {"told long.zip" + std::string(kTaskDoesNotFitText)}},
        {{11, 1, "", "done.zip", "https://files.test/x"},
         {"offered done.zip" + std::string(kAlreadyDownloadedText) + " at " +
          (saveDir / "done.zip").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.fileName);
        EXPECT_FALSE(list->add(c.request));
        EXPECT_EQ(listener.events(), c.heard);
        EXPECT_TRUE(engine.calls().empty());
    }
    EXPECT_EQ(keys(), (std::vector<std::string>{"listed.zip"}));
}

TEST_F(DownloadListTest, ATaskTheEngineWillNotTakeIsNotListedAndMayBeAskedForAgain) {
    struct Case {
        const char* what;
        bool refuseCreate;
        int refuseStartWith;
        Calls calls;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"not created", true, -1, {"create a.zip"}, {}},
        {"not started", false, kXlNoServer, {"create a.zip", "start a.zip", "delete a.zip"}, {}},
        // Another download has the file: it is that one's, and nothing of it is deleted.
        {"its file another download's",
         false,
         kXlFileInUse,
         {"create a.zip", "start a.zip", "delete a.zip"},
         {"told a.zip" + std::string(kFileInUseText)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.refuseCreate = c.refuseCreate;
        engine.refuseStartWith = c.refuseStartWith;
        EXPECT_TRUE(add("a.zip")) << "handed to the engine";
        EXPECT_EQ(engine.calls(), c.calls);
        EXPECT_EQ(listener.events(), c.heard);
        EXPECT_FALSE(list->hasTasks());
    }
    engine.refuseCreate = false;
    engine.refuseStartWith = -1;
    add("a.zip");
    EXPECT_EQ(keys(), (std::vector<std::string>{"a.zip"}));
}

// As running ones end (the last started first, failing now and then), the next to start is the first
// waiting, and never more run than the limit allows.
TEST_F(DownloadListTest, WaitingTasksStartInTheirOrderAndNoMoreRunThanTheLimit) {
    for (const std::uint32_t most : {1u, 2u, 3u}) {
        SCOPED_TRACE("limit " + std::to_string(most));
        list = makeList();
        engine = FakeEngine();
        limit(most);
        std::vector<std::string> files;
        for (int i = 1; i <= 7; ++i) {
            files.push_back("f" + std::to_string(i) + ".zip");
            add(files.back());
        }
        EXPECT_EQ(engine.started(), std::vector<std::string>(files.begin(), files.begin() + most));
        EXPECT_EQ(waiting(), std::vector<std::string>(files.begin() + most, files.end()));
        std::vector<std::string> ended;
        for (int round = 0; ended.size() < files.size(); ++round) {
            std::vector<std::string> running;
            for (const std::string& file : engine.started()) {
                if (std::find(ended.begin(), ended.end(), file) == ended.end()) {
                    running.push_back(file);
                }
            }
            ASSERT_EQ(running.size(), std::min<std::size_t>(most, files.size() - ended.size())) << round;
            // The last started ends first, with a failure now and then.
            engine.set(running.back(), round % 3 == 1 ? kXlFailed : kXlFinished, MiB, MiB);
            ended.push_back(running.back());
            list->poll();
        }
        EXPECT_EQ(engine.started(), files);
        EXPECT_FALSE(list->hasWaiting());
    }
}

TEST_F(DownloadListTest, PauseResumeAndDeleteActOnRunningAndWaitingTasks) {
    struct Case {
        const char* what;
        const char* file;  // a.zip runs, b.zip and c.zip wait
        int status;        // what the engine says of a.zip
        void (DownloadList::*command)(const std::string&);
        Calls calls;
        const char* state;  // what its row says then; null: it went
        std::vector<std::string> waiting;
    };
    const Case cases[] = {
        {"pause running",
         "a.zip",
         kXlDownloading,
         &DownloadList::pause,
         {"stop a.zip"},
         "下载中",
         {"b.zip", "c.zip"}},
        {"pause waiting", "b.zip", kXlDownloading, &DownloadList::pause, {}, "已暂停", {"c.zip"}},
        // Paused, a.zip has left its place to b.zip.
        {"pause paused", "a.zip", kXlPaused, &DownloadList::pause, {}, "已暂停", {"c.zip"}},
        {"resume paused with no place free",
         "a.zip",
         kXlPaused,
         &DownloadList::start,
         {},
         kWaitingText,
         {"c.zip", "a.zip"}},
        {"resume waiting",
         "b.zip",
         kXlDownloading,
         &DownloadList::start,
         {},
         kWaitingText,
         {"b.zip", "c.zip"}},
        {"delete running",
         "a.zip",
         kXlDownloading,
         &DownloadList::remove,
         {"force-stop a.zip", "delete-temp a.zip in " + saveDir.string(), "delete a.zip"},
         nullptr,
         {"b.zip", "c.zip"}},
        {"delete waiting",
         "c.zip",
         kXlDownloading,
         &DownloadList::remove,
         {"delete-temp c.zip in " + saveDir.string(), "delete c.zip"},
         nullptr,
         {"b.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine = FakeEngine();
        list = makeList();
        limit(1);
        addAll({"a.zip", "b.zip", "c.zip"});
        engine.set("a.zip", c.status, MiB, MiB / 2);
        list->poll();
        engine.calls();
        (list.get()->*c.command)(c.file);
        EXPECT_EQ(engine.calls(), c.calls);
        if (c.state == nullptr) {
            EXPECT_EQ(list->find(c.file), nullptr);
        } else {
            ASSERT_NE(list->find(c.file), nullptr);
            EXPECT_EQ(row(c.file).state, c.state);
        }
        EXPECT_EQ(waiting(), c.waiting);
    }
}

TEST_F(DownloadListTest, APausedRowShowsTheResumeButtonAtOnceAndItsTextWhenTheEngineStopped) {
    add("a.zip");
    engine.set("a.zip", kXlDownloading, MiB, MiB / 2);
    list->poll();
    EXPECT_TRUE(row("a.zip").pauseLook);
    list->pause("a.zip");
    EXPECT_FALSE(row("a.zip").pauseLook);
    EXPECT_EQ(row("a.zip").size, "0.50MB/1.00MB");
    list->poll();
    EXPECT_EQ(row("a.zip").size, "已暂停 · 0.50MB/1.00MB");
    list->start("a.zip");
    EXPECT_TRUE(row("a.zip").pauseLook);
    EXPECT_EQ(row("a.zip").size, "正在启动任务");
}

TEST_F(DownloadListTest, APausedWaitingTaskIsPassedOverAndPauseAllHoldsEveryWaitingOne) {
    limit(1);
    addAll({"a.zip", "b.zip", "c.zip", "d.zip"});
    list->pause("b.zip");
    engine.set("a.zip", kXlFinished, 1, 1);
    list->poll();
    EXPECT_EQ(engine.started(), (std::vector<std::string>{"a.zip", "c.zip"}));

    list->pauseAll();
    EXPECT_EQ(waiting(), std::vector<std::string>{});
    EXPECT_EQ(row("d.zip").size, "已暂停");
    list->poll();
    EXPECT_EQ(engine.started(), (std::vector<std::string>{"a.zip", "c.zip"})) << "no place is taken";
}

TEST_F(DownloadListTest, StartingAllResumesThePausedInTheirOrderAndTheRestWait) {
    limit(2);
    addAll({"a.zip", "b.zip", "c.zip", "d.zip"});
    list->pauseAll();
    list->poll();
    EXPECT_EQ(engine.started(), (std::vector<std::string>{"a.zip", "b.zip"}));
    list->startAll();
    EXPECT_EQ(engine.started(), (std::vector<std::string>{"a.zip", "b.zip", "a.zip", "b.zip"}));
    EXPECT_EQ(waiting(), (std::vector<std::string>{"c.zip", "d.zip"}));
    engine.set("a.zip", kXlFinished, 1, 1);
    list->poll();
    EXPECT_EQ(engine.started().back(), "c.zip");
}

// A raised limit starts more at the next poll; a lowered one sends the latest started back to wait, with
// their parts, ahead of those that waited, and they go on first as places free.
TEST_F(DownloadListTest, ARaisedLimitStartsMoreAndALoweredOneSendsTheLatestStartedBackToWait) {
    addAll({"f1.zip", "f2.zip", "f3.zip", "f4.zip", "f5.zip", "f6.zip"});
    EXPECT_EQ(engine.started().size(), 3u);
    limit(5);
    list->poll();
    EXPECT_EQ(engine.started(), (std::vector<std::string>{"f1.zip", "f2.zip", "f3.zip", "f4.zip", "f5.zip"}));

    limit(2);
    engine.calls();
    list->poll();
    EXPECT_EQ(engine.calls(), (Calls{"stop f5.zip", "stop f4.zip", "stop f3.zip"}));
    EXPECT_EQ(waiting(), (std::vector<std::string>{"f3.zip", "f4.zip", "f5.zip", "f6.zip"}));
    list->poll();
    EXPECT_EQ(engine.calls(), Calls{}) << "two run, as the limit says";

    engine.set("f1.zip", kXlFinished, 1, 1);
    list->poll();
    EXPECT_EQ(engine.calls(), (Calls{"start f3.zip"}));
}

// The bandwidth schedule's pause stops what downloads, keeping its part, and holds it with those that
// waited. Once it ends, they go on by themselves in their order; what the user paused, before or during
// it, stays paused, and what the user started during it goes on with the rest.
TEST_F(DownloadListTest, TheSchedulesPauseHoldsEveryDownloadAndWhatItStoppedGoesOnInItsOrder) {
    limit(2);
    list->restore();
    addAll({"a.zip", "b.zip", "c.zip", "p.zip", "v.zip"});
    list->pause("p.zip");
    engine.set("a.zip", kXlDownloading, 10 * MiB, MiB);
    engine.set("b.zip", kXlVerifying, 10 * MiB, 10 * MiB);
    list->poll();
    engine.set("b.zip", kXlDownloading, 10 * MiB, 2 * MiB);  // since the poll
    engine.calls();

    list->setSchedulePause(true);
    EXPECT_EQ(engine.calls(), (Calls{"stop b.zip", "stop a.zip"}));
    EXPECT_EQ(std::vector(list->waiting().begin(), list->waiting().end()),
              (std::vector<std::string>{"a.zip", "b.zip", "c.zip", "v.zip"}));
    EXPECT_EQ(row("a.zip").size, "按计划暂停 · 1.00MB/10.00MB");
    EXPECT_EQ(row("c.zip").size, "按计划暂停");
    EXPECT_TRUE(row("a.zip").pauseLook);
    EXPECT_EQ(row("p.zip").size, "已暂停");
    EXPECT_EQ(kept(), (std::vector<std::string>{"a.zip waiting", "b.zip waiting", "c.zip waiting", "p.zip",
                                                "v.zip waiting"}));

    // Nothing starts while it holds: not at a poll, not between polls, not what is added or started.
    add("d.zip");
    list->pause("b.zip");
    list->start("p.zip");
    EXPECT_FALSE(list->startWaiting()) << "no place can free for them";
    list->poll();
    EXPECT_EQ(engine.calls(), (Calls{"create d.zip"}));
    EXPECT_EQ(row("d.zip").size, "按计划暂停");
    EXPECT_EQ(row("p.zip").size, "按计划暂停");
    EXPECT_EQ(row("b.zip").size, "已暂停 · 2.00MB/10.00MB");

    list->setSchedulePause(false);
    EXPECT_EQ(engine.calls(), (Calls{"start a.zip", "start c.zip"}));
    EXPECT_EQ(waiting(), (std::vector<std::string>{"v.zip", "d.zip", "p.zip"}));
    engine.set("a.zip", kXlFinished, 1, 1);
    engine.set("c.zip", kXlFinished, 1, 1);
    list->poll();
    EXPECT_EQ(engine.calls(), (Calls{"start v.zip", "start d.zip"}));
    EXPECT_EQ(row("b.zip").size, "已暂停 · 2.00MB/10.00MB") << "the user's pause outlasts the schedule's";
}

TEST_F(DownloadListTest, ATaskBeingCheckedFinishesItsCheckWhileTheScheduleHoldsTheRest) {
    limit(1);
    addAll({"a.zip", "b.zip"});
    engine.set("a.zip", kXlVerifying, MiB, MiB);
    list->poll();
    engine.calls();
    list->setSchedulePause(true);
    EXPECT_EQ(engine.calls(), Calls{});
    engine.set("a.zip", kXlFinished, MiB, MiB);
    list->poll();
    EXPECT_EQ(engine.calls(), Calls{}) << "its place stays empty";
    EXPECT_EQ(row("a.zip").size, "已完成");
    list->setSchedulePause(false);
    EXPECT_EQ(engine.calls(), (Calls{"start b.zip"}));
}

// The kept list has what the schedule held as going on: at the next start it waits while the schedule
// still pauses, and goes on by itself once it does not; what the user paused waits for the user.
TEST_F(DownloadListTest, WhatTheScheduleHeldGoesOnAfterARestartOnceThePauseIsOver) {
    for (const bool stillPaused : {true, false}) {
        SCOPED_TRACE(stillPaused ? "restarted in the pause" : "restarted after it");
        engine = FakeEngine();
        list = makeList();
        limit(2);
        list->restore();
        addAll({"a.zip", "b.zip", "c.zip"});
        list->pause("c.zip");
        list->setSchedulePause(true);
        list->saveOrRemoveAll();

        list.reset();
        engine = FakeEngine();
        listener = RecordingListener();
        list = makeList();
        list->setSchedulePause(stillPaused);
        list->restore();
        list->poll();
        EXPECT_EQ(row("c.zip").size, "已暂停");
        if (stillPaused) {
            EXPECT_TRUE(engine.started().empty());
            EXPECT_EQ(row("a.zip").size, "按计划暂停");
            list->setSchedulePause(false);
        }
        EXPECT_EQ(engine.started(), (std::vector<std::string>{"a.zip", "b.zip"}));
        EXPECT_EQ(row("c.zip").size, "已暂停");
        std::error_code error;
        fs::remove(settings.listFile, error);
        fs::remove(ChosenFoldersFile(settings.listFile), error);
    }
}

TEST_F(DownloadListTest, APlaceThatFreesIsFilledBetweenPollsAndTheRowsFollowAtThePoll) {
    addAll({"a.zip", "b.zip", "c.zip", "d.zip"});
    EXPECT_TRUE(list->startWaiting()) << "no place is free yet";
    engine.set("b.zip", kXlFinished, 1, 1);
    listener.events();
    EXPECT_FALSE(list->startWaiting());
    EXPECT_EQ(engine.started().back(), "d.zip");
    EXPECT_EQ(listener.events(), (Calls{"changed d.zip 正在启动任务"})) << "b's end is told at the poll";
    list->poll();
    const Calls heard = listener.events();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "finished b.zip"), heard.end());
}

// A failure is told once and keeps the task with its part; deleting the row then deletes the part under
// the task's name and the engine's, but never another download's file.
TEST_F(DownloadListTest, AFailureKeepsTheTaskWithItsPartUntilTheUserDeletesIt) {
    const std::string in = " in " + saveDir.string();
    struct Case {
        const char* what;
        int failure;
        std::u16string reported;  // the engine's name of the file
        Calls deleted;
    };
    const Case cases[] = {
        {"its own name", kXlNoServer, u"a.zip", {"delete-temp a.zip" + in, "delete a.zip"}},
        {"a name of the engine's",
         kXlNoServer,
         u"a.zip.1",
         {"delete-temp a.zip" + in, "delete-temp a.zip.1" + in, "delete a.zip"}},
        {"a name that leaves the folder",
         kXlNoServer,
         u"../a.zip",
         {"delete-temp a.zip" + in, "delete a.zip"}},
        {"half a character", kXlNoServer, u"a\xD83D", {"delete-temp a.zip" + in, "delete a.zip"}},
        {"its file another download's", kXlFileInUse, u"a.zip", {"delete a.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add("a.zip");
        EngineTaskInfo& info = engine.info("a.zip");
        info.status = kXlFailed;
        info.failureCode = c.failure;
        std::fill(std::begin(info.fileName), std::end(info.fileName), 0);
        std::copy(c.reported.begin(), c.reported.end(), info.fileName);
        engine.calls();
        listener.events();
        list->poll();
        list->poll();
        const std::string reason = DownEngine::failureText(c.failure);
        EXPECT_EQ(engine.calls(), Calls{}) << "nothing deleted";
        EXPECT_EQ(listener.events(), (Calls{"changed a.zip " + std::string(kFailedText) + "：" + reason,
                                            "told a.zip" + std::string(kDownloadFailedText) + reason}));
        EXPECT_TRUE(row("a.zip").failed);
        EXPECT_EQ(list->commands("a.zip"),
                  (std::vector<TaskCommand>{TaskCommand::Retry, TaskCommand::Delete}));
        EXPECT_FALSE(add("a.zip")) << "listed still";

        list->remove("a.zip");
        EXPECT_EQ(engine.calls(), c.deleted);
        EXPECT_FALSE(list->hasTasks());
    }
}

// The language changed: every row is said again in the words now set, and the view hears of each; what
// the list tells from then on is in them too.
TEST_F(DownloadListTest, EveryRowIsSaidAgainInTheWordsNowSetAndSoIsWhatComesAfter) {
    limit(2);
    addAll({"a.zip", "b.zip"});
    EngineTaskInfo& downloading = engine.info("a.zip");
    downloading.status = kXlDownloading;
    downloading.doneBytes = MiB;
    downloading.fileSize = 2 * MiB;
    engine.info("b.zip").status = kXlFailed;
    engine.info("b.zip").failureCode = kXlNoServer;
    list->poll();
    limit(1);
    add("c.zip");
    listener.events();

    const testing_support::MarkedTexts marked;
    list->setTexts(marked);
    list->retell();
    const std::string reason = "[" + std::string(DownEngine::failureText(kXlNoServer)) + "]";
    EXPECT_EQ(listener.events(),
              (Calls{"changed a.zip [<1.00>MB]/[<2.00>MB]", "changed b.zip [下载失败：" + reason + "]",
                     "changed c.zip [" + std::string(kWaitingText) + "]"}));
    EXPECT_EQ(row("a.zip").state, "[下载中]");
    EXPECT_EQ(row("b.zip").state, "[" + std::string(kFailedText) + "]");

    add("../up.zip");
    EXPECT_EQ(listener.told.back(), "../up.zip[" + std::string(kBadFileNameText) + "]");
}

// The desktop hears of every download that ends, once: a finished file under the name its row shows, a
// failure with its reason, each with the folder the file is in. An address the store renews is no end.
TEST_F(DownloadListTest, AFinishedOrFailedDownloadIsNoticedOnTheDesktopOnce) {
    const std::string folder = saveDir.string();
    const std::string noServer = std::string(kNoticeReasonText) + DownEngine::failureText(kXlNoServer);
    const std::string refused = std::string(kNoticeReasonText) + DownEngine::failureText(kXlAddressRefused);
    struct Case {
        const char* what;
        const char* displayName;
        int status;
        int failure;
        const char* renewal;  // the store's answer for a refused address; null: not asked
        std::vector<DownloadNotice> notices;
    };
    const Case cases[] = {
        {"finished",
         "星海远征 本体",
         kXlFinished,
         0,
         nullptr,
         {{"下载完成", "星海远征 本体", folder, false}}},
        {"finished, without a display name",
         "",
         kXlFinished,
         0,
         nullptr,
         {{"下载完成", "a.zip", folder, false}}},
        {"failed",
         "星海远征 本体",
         kXlFailed,
         kXlNoServer,
         nullptr,
         {{"下载失败", "星海远征 本体\n" + noServer, folder, true}}},
        {"its address refused and renewed",
         "本体",
         kXlFailed,
         kXlAddressRefused,
         "https://files.test/a.zip?2",
         {}},
        {"its address refused and none to be had",
         "本体",
         kXlFailed,
         kXlAddressRefused,
         "",
         {{"下载失败", "本体\n" + refused, folder, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener = RecordingListener();
        list = makeList();
        RecordingAddresses store;
        list->setAddresses(&store);
        list->add({11, 101, c.displayName, "a.zip", "https://files.test/a.zip", "", ""});
        engine.info("a.zip").status = c.status;
        engine.info("a.zip").failureCode = c.failure;
        list->poll();
        if (c.renewal != nullptr) {
            EXPECT_TRUE(listener.notices.empty()) << "nothing ended while the store is asked";
            list->addressRenewed("a.zip", c.renewal);
        }
        list->poll();
        EXPECT_EQ(listener.notices, c.notices);
        list->remove("a.zip");
    }
}

// Whether downloads run is what keeps the machine awake: the list says so as it changes, and only then.
TEST_F(DownloadListTest, TheListSaysWhenDownloadsStartAndStopRunning) {
    RecordingAddresses store;
    list->setAddresses(&store);
    const auto fail = [&](const char* file, int failure) {
        engine.info(file).status = kXlFailed;
        engine.info(file).failureCode = failure;
        list->poll();
    };
    const struct {
        const char* what;
        std::function<void()> step;
        bool running;
    } steps[] = {
        {"a download starts", [&] { add("a.zip"); }, true},
        {"another starts beside it", [&] { add("b.zip"); }, true},
        {"one finishes while the other runs",
         [&] {
             engine.set("a.zip", kXlFinished, 1, 1);
             list->poll();
         },
         true},
        {"the other is paused: it runs until the engine has stopped it", [&] { list->pause("b.zip"); }, true},
        {"the engine has stopped it", [&] { list->poll(); }, false},
        {"it is started again", [&] { list->start("b.zip"); }, true},
        {"it fails", [&] { fail("b.zip", kXlNoServer); }, false},
        {"it is retried", [&] { list->retry("b.zip"); }, true},
        {"its address is refused: it goes on once the store gives a new one",
         [&] { fail("b.zip", kXlAddressRefused); }, true},
        {"the store gives none", [&] { list->addressRenewed("b.zip", ""); }, false},
        {"one runs and one waits for its place",
         [&] {
             limit(1);
             addAll({"c.zip", "d.zip"});
         },
         true},
        {"the running one is deleted: the waiting one takes its place", [&] { list->remove("c.zip"); }, true},
        {"everything is paused, the waiting ones too",
         [&] {
             add("e.zip");
             list->pauseAll();
             list->poll();
         },
         false},
        {"everything is started again", [&] { list->startAll(); }, true},
        {"everything is deleted", [&] { list->removeAll(); }, false},
    };
    std::vector<bool> told;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.step();
        EXPECT_EQ(list->running(), step.running);
        if (told.empty() || told.back() != step.running) {
            told.push_back(step.running);
        }
        EXPECT_EQ(listener.running, told) << "told at each change and only then";
    }
}

// What runs or waits at a restart runs again at once: the list says so as it brings it back.
TEST_F(DownloadListTest, DownloadsThatGoOnAfterARestartRunFromTheStart) {
    settings.keepDownloads = true;
    list->setSettings(settings);
    list->restore();
    addAll({"a.zip", "b.zip"});
    list->pause("b.zip");
    restart();
    EXPECT_EQ(listener.running, std::vector<bool>{true});
    list->remove("a.zip");
    EXPECT_EQ(listener.running, (std::vector<bool>{true, false})) << "a paused one does not run";
}

// When every download has ended the list says so once: after the last that ran finished or failed, with
// none waiting. A download that is paused or failed stays as it is and holds nothing back; a pause or a
// deletion is the user's doing, not an end.
TEST_F(DownloadListTest, TheEndOfEveryDownloadIsToldOnceTheLastOneFinishesOrFails) {
    const auto finish = [&](const char* file) {
        engine.set(file, kXlFinished, 1, 1);
        list->poll();
    };
    const auto fail = [&](const char* file, int failure) {
        engine.info(file).status = kXlFailed;
        engine.info(file).failureCode = failure;
        list->poll();
    };
    RecordingAddresses store;
    const struct {
        const char* what;
        std::function<void()> steps;
        int ends;
    } cases[] = {
        {"the only one finishes", [&] { add("a.zip"), finish("a.zip"); }, 1},
        {"the only one fails", [&] { add("a.zip"), fail("a.zip", kXlNoServer); }, 1},
        {"one finishes while another runs",
         [&] {
             addAll({"a.zip", "b.zip"}), finish("a.zip");
         },
         0},
        {"both finish, one after the other",
         [&] {
             addAll({"a.zip", "b.zip"}), finish("a.zip"), finish("b.zip");
         },
         1},
        {"one finishes and the one waiting takes its place",
         [&] {
             limit(1), addAll({"a.zip", "b.zip"}), finish("a.zip");
         },
         0},
        {"a paused one does not hold back the end of the others",
         [&] {
             addAll({"a.zip", "b.zip"});
             list->pause("b.zip");
             list->poll();
             finish("a.zip");
         },
         1},
        {"nor a failed one",
         [&] {
             addAll({"a.zip", "b.zip"}), fail("b.zip", kXlNoServer), finish("a.zip");
         },
         1},
        {"pausing the last one that runs",
         [&] {
             add("a.zip");
             list->pause("a.zip");
             list->poll();
         },
         0},
        {"pausing everything",
         [&] {
             addAll({"a.zip", "b.zip"}), list->pauseAll(), list->poll();
         },
         0},
        {"deleting the last one", [&] { add("a.zip"), list->remove("a.zip"); }, 0},
        {"an address refused and renewed",
         [&] {
             list->setAddresses(&store);
             add("a.zip");
             fail("a.zip", kXlAddressRefused);
             list->addressRenewed("a.zip", "https://files.test/a.zip?2");
         },
         0},
        {"an address refused and none to be had",
         [&] {
             list->setAddresses(&store);
             add("a.zip");
             fail("a.zip", kXlAddressRefused);
             list->addressRenewed("a.zip", "");
         },
         1},
        {"each end of every download, once",
         [&] { add("a.zip"), fail("a.zip", kXlNoServer), add("b.zip"), finish("b.zip"), list->poll(); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine = FakeEngine();
        listener = RecordingListener();
        list = makeList();
        limit(3);
        c.steps();
        list->poll();
        EXPECT_EQ(listener.ends, c.ends);
        if (c.ends > 0) {
            EXPECT_FALSE(list->running()) << "nothing runs once they ended";
            EXPECT_FALSE(listener.running.back());
        }
    }
}

TEST_F(DownloadListTest, ARetriedTaskGoesOnFromItsPartOrWaitsForAPlace) {
    limit(1);
    addAll({"a.zip", "b.zip"});
    engine.set("a.zip", kXlFailed, 10 * MiB, 4 * MiB);
    list->poll();  // b.zip takes the place a.zip left
    engine.calls();
    list->retry("a.zip");
    EXPECT_EQ(waiting(), std::vector<std::string>{"a.zip"});
    EXPECT_FALSE(row("a.zip").failed);
    engine.set("b.zip", kXlFinished, 1, 1);
    list->poll();
    EXPECT_EQ(engine.calls(), (Calls{"start a.zip"})) << "the same task, from what it has";
    engine.set("a.zip", kXlDownloading, 10 * MiB, 5 * MiB);
    list->poll();
    EXPECT_EQ(row("a.zip").state, "下载中");
    list->retry("a.zip");
    EXPECT_EQ(engine.calls(), Calls{}) << "only a failed task is retried";
}

// A file host that refuses a task's address (it expired) gets the store asked for the file's address again;
// the task goes on from its part with the fresh one, or fails keeping its part when there is none.
TEST_F(DownloadListTest, ARefusedAddressIsRenewedFromTheStoreAndTheTaskGoesOnFromItsPart) {
    const std::string fresh = "https://files.test/a.zip?token=fresh";
    struct Case {
        const char* what;
        int failure;
        bool withSource;
        const char* answer;  // null: the store is not asked
        bool othersRun;      // no place free when the answer comes
        Calls calls;         // of the engine, from the answer on
        const char* state;
    };
    const Case cases[] = {
        {"a fresh address",
         kXlAddressRefused,
         true,
         fresh.c_str(),
         false,
         {"create a.zip", "delete a.zip", "start a.zip"},
         "正在启动任务"},
        {"a fresh address and no place free",
         kXlAddressRefused,
         true,
         fresh.c_str(),
         true,
         {"create a.zip", "delete a.zip"},
         kWaitingText},
        {"no address: the store no longer lists it", kXlAddressRefused, true, "", false, {}, kFailedText},
        {"nowhere to ask", kXlAddressRefused, false, nullptr, false, {}, kFailedText},
        {"another failure", kXlNoServer, true, nullptr, false, {}, kFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(settings.listFile);  // each case from a first start
        engine = FakeEngine();
        listener = RecordingListener();
        list = makeList();
        RecordingAddresses store;
        if (c.withSource) {
            list->setAddresses(&store);
        }
        limit(1);
        list->restore();
        list->add({11, 101, "本体", "a.zip", "https://files.test/a.zip?token=old", "N1"});
        list->add({11, 101, "本体", "b.zip", "https://files.test/b.zip", "N1"});
        engine.info("a.zip").status = kXlFailed;
        engine.info("a.zip").failureCode = c.failure;
        list->poll();  // b.zip takes the place a.zip left
        engine.calls();
        if (c.answer != nullptr) {
            EXPECT_EQ(store.asked, std::vector<std::string>{"a.zip of N1"});
            EXPECT_EQ(row("a.zip").state, "正在更新下载地址");
            EXPECT_TRUE(listener.told.empty()) << "nothing to tell yet";
            if (!c.othersRun) {
                engine.set("b.zip", kXlFinished, 1, 1);
                list->poll();
            }
            engine.calls();
            list->addressRenewed("a.zip", c.answer);
        } else {
            EXPECT_TRUE(store.asked.empty());
        }
        EXPECT_EQ(engine.calls(), c.calls);
        EXPECT_EQ(row("a.zip").state, c.state);
        const std::string url = list->find("a.zip")->downloadUrl;
        EXPECT_EQ(url, c.calls.empty() ? "https://files.test/a.zip?token=old" : fresh);
        EXPECT_EQ(listener.told.size(), std::string(c.state) == kFailedText ? 1u : 0u);
        std::vector<SavedDownload> kept = keptList();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept[0].downloadUrl, url) << "the kept list has the address the task has";
        EXPECT_EQ(kept[0].orderNo, "N1");
    }
}

TEST_F(DownloadListTest, AFreshAddressRefusedAtOnceFailsButOneRefusedAfterADownloadIsRenewedAgain) {
    RecordingAddresses store;
    list->setAddresses(&store);
    list->add({11, 101, "本体", "a.zip", "https://files.test/a.zip?token=1", "N1"});
    const auto refuse = [&] {
        engine.info("a.zip").status = kXlFailed;
        engine.info("a.zip").failureCode = kXlAddressRefused;
        list->poll();
    };
    refuse();
    list->addressRenewed("a.zip", "https://files.test/a.zip?token=2");
    engine.set("a.zip", kXlDownloading, 10 * MiB, MiB);
    list->poll();
    refuse();
    EXPECT_EQ(store.asked.size(), 2u) << "it had got going with the fresh address";
    list->addressRenewed("a.zip", "https://files.test/a.zip?token=3");
    refuse();
    EXPECT_EQ(store.asked.size(), 2u) << "refused again before a byte came: not renewed again";
    EXPECT_EQ(row("a.zip").state, kFailedText);

    // A retry from the menu may renew again; an answer for a task deleted meanwhile changes nothing.
    list->retry("a.zip");
    refuse();
    EXPECT_EQ(store.asked.size(), 3u);
    list->remove("a.zip");
    engine.calls();
    list->addressRenewed("a.zip", "https://files.test/a.zip?token=4");
    EXPECT_EQ(engine.calls(), Calls{});
    EXPECT_FALSE(list->hasTasks());
}

// Every state a task's row can show, with what its menu offers then: each command offered does something,
// and none of the others does anything, so that no menu item is a promise the list does not keep.
TEST_F(DownloadListTest, ATasksMenuOffersWhatWorksInItsStateAndNothingElse) {
    using enum TaskCommand;
    RecordingAddresses store;
    const auto state = [&](int status, int failure = 0) {
        return [this, status, failure] {
            engine.set("a.zip", status, MiB, MiB / 2);
            engine.info("a.zip").failureCode = failure;
        };
    };
    const auto polled = [&](std::function<void()> make) {
        return [this, make] {
            make();
            list->poll();
        };
    };
    struct Case {
        const char* what;
        std::function<void()> make;  // from a.zip just added, of order N1
        const char* key;
        std::vector<TaskCommand> offered;
    };
    const Case cases[] = {
        {"starting", polled(state(kXlStarting)), "a.zip", {Pause, Delete}},
        {"downloading", polled(state(kXlDownloading)), "a.zip", {Pause, Delete}},
        {"being checked", polled(state(kXlVerifying)), "a.zip", {Pause, Delete}},
        {"stopping", polled(state(kXlStopping)), "a.zip", {Delete}},
        {"paused", polled(state(kXlPaused)), "a.zip", {Start, Delete}},
        {"waiting for a place",
         [&] {
             limit(1);
             add("b.zip");
         },
         "b.zip",
         {Pause, Delete}},
        {"failed", polled(state(kXlFailed, kXlNoServer)), "a.zip", {Retry, Delete}},
        {"failed, not polled yet", state(kXlFailed, kXlNoServer), "a.zip", {Delete}},
        {"finished", polled(state(kXlFinished)), "a.zip", {Delete, Reveal}},
        {"renewing its address", polled(state(kXlFailed, kXlAddressRefused)), "a.zip", {Pause, Delete}},
        {"paused while renewing its address",
         [&] {
             polled(state(kXlFailed, kXlAddressRefused))();
             list->pause("a.zip");
         },
         "a.zip",
         {Start, Delete}},
    };
    // Reveal answers with the file to show; the others are seen in what the engine and the view hear.
    const struct {
        TaskCommand command;
        void (DownloadList::*run)(const std::string&);
    } commands[] = {{Pause, &DownloadList::pause},
                    {Start, &DownloadList::start},
                    {Retry, &DownloadList::retry},
                    {Delete, &DownloadList::remove},
                    {Reveal, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TaskCommand> acted;
        for (const auto& [command, run] : commands) {
            engine = FakeEngine();
            listener = RecordingListener();
            list = makeList();
            list->setAddresses(&store);
            limit(3);
            list->add({11, 101, "本体", "a.zip", "https://files.test/a.zip", "N1"});
            c.make();
            EXPECT_EQ(list->commands(c.key), c.offered);
            engine.calls();
            listener.events();
            if (run != nullptr) {
                (list.get()->*run)(c.key);
            }
            const bool did = run != nullptr ? !engine.calls().empty() || !listener.events().empty()
                                            : !list->finishedFile(c.key).empty();
            if (did) {
                acted.push_back(command);
            }
        }
        std::vector<TaskCommand> offered = c.offered;
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(acted, offered) << "what acts is what the menu offers";
    }
}

// Paused while its address is renewed, a task stays paused once the fresh address comes, and goes on
// from its part when the user starts it; an address that ran out meanwhile is renewed again. Pausing all
// holds such a task too, starting all lets it go on, and a task renewed at the exit goes on at the next
// start as it would have.
TEST_F(DownloadListTest, ATaskPausedWhileItsAddressIsRenewedStaysPausedWhenTheAddressComes) {
    RecordingAddresses store;
    list->setAddresses(&store);
    list->restore();
    list->add({11, 101, "本体", "a.zip", "https://files.test/a.zip?token=1", "N1"});
    const auto refuse = [&] {
        engine.info("a.zip").status = kXlFailed;
        engine.info("a.zip").failureCode = kXlAddressRefused;
        list->poll();
    };
    engine.set("a.zip", kXlDownloading, 10 * MiB, 4 * MiB);
    list->poll();
    refuse();
    EXPECT_EQ(row("a.zip").state, "正在更新下载地址");
    EXPECT_EQ(kept(), std::vector<std::string>{"a.zip waiting"}) << "it was going on";
    list->pause("a.zip");
    EXPECT_EQ(row("a.zip").size, "已暂停 · 4.00MB/10.00MB");
    EXPECT_FALSE(row("a.zip").pauseLook);
    EXPECT_EQ(kept(), std::vector<std::string>{"a.zip"});
    engine.leftOver["a.zip"] = engine.info("a.zip");
    engine.leftOver["a.zip"].status = kXlPaused;
    engine.calls();
    list->addressRenewed("a.zip", "https://files.test/a.zip?token=2");
    EXPECT_EQ(engine.calls(), (Calls{"create a.zip", "delete a.zip"})) << "not started";
    EXPECT_EQ(row("a.zip").size, "已暂停 · 4.00MB/10.00MB");
    EXPECT_EQ(list->find("a.zip")->downloadUrl, "https://files.test/a.zip?token=2");

    list->start("a.zip");
    EXPECT_EQ(engine.calls(), Calls{"start a.zip"});
    refuse();  // at once: it ran out while the task was paused
    EXPECT_EQ(store.asked.size(), 2u) << "renewed again";

    list->pauseAll();
    EXPECT_EQ(row("a.zip").state, "已暂停");
    list->startAll();
    EXPECT_EQ(row("a.zip").state, "正在更新下载地址");
    list->addressRenewed("a.zip", "https://files.test/a.zip?token=3");
    EXPECT_EQ(engine.started().back(), "a.zip");
    EXPECT_EQ(row("a.zip").state, "正在启动任务");

    // At the exit while its address is renewed: it comes back going on, and has it renewed then.
    engine.set("a.zip", kXlDownloading, 10 * MiB, 5 * MiB);
    list->poll();
    refuse();
    restart();
    EXPECT_EQ(waiting(), std::vector<std::string>{"a.zip"});
    EXPECT_FALSE(row("a.zip").failed);
}

TEST_F(DownloadListTest, AFullDiskIsToldOnceEachTimeItFillsAndTheTaskStaysToResume) {
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    add("a.zip");
    EngineTaskInfo& info = engine.info("a.zip");
    info = {};
    info.status = kXlPaused;
    info.fileSize = 3 * GiB;
    info.doneBytes = GiB;
    info.pauseReason = kXlPausedDiskFull;
    list->poll();
    list->poll();
    ASSERT_EQ(listener.told.size(), 1u);
    EXPECT_NE(listener.told[0].find("还需 2.00 GB"), std::string::npos) << listener.told[0];
    EXPECT_EQ(row("a.zip").size, "磁盘空间不足，已暂停 · 1024.00MB/3072.00MB");

    info.status = kXlDownloading;
    list->poll();
    info.status = kXlPaused;
    list->poll();
    EXPECT_EQ(listener.told.size(), 2u);
    EXPECT_TRUE(list->hasTasks());
}

TEST_F(DownloadListTest, ADiskThatCannotHoldWhatIsLeftKeepsTheTaskPausedInsteadOfStartingIt) {
    // More than any disk has.
    EngineTaskInfo huge{};
    huge.status = kXlPaused;
    huge.fileSize = std::int64_t{1} << 60;
    engine.leftOver["b.zip"] = huge;
    add("a.zip");
    engine.set("a.zip", kXlPaused, std::int64_t{1} << 60, 0);
    engine.calls();
    list->start("a.zip");
    EXPECT_EQ(engine.calls(), Calls{}) << "not started";
    ASSERT_EQ(listener.told.size(), 1u);
    EXPECT_NE(listener.told[0].find("a.zip 已暂停：磁盘空间不足"), std::string::npos);

    // A new task that finds what an earlier one left knows its size before it starts: listed paused.
    add("b.zip");
    EXPECT_EQ(engine.calls(), (Calls{"create b.zip"}));
    EXPECT_EQ(listener.told.size(), 2u);
    EXPECT_EQ(row("b.zip").size.rfind("已暂停", 0), 0u);
    EXPECT_FALSE(row("b.zip").pauseLook);
}

// The space a part reserved for its whole file is held already: a task whose part holds it starts on a
// disk with no more room than that, whatever its name (a long one's part is named after a shortened stem).
TEST_F(DownloadListTest, TheSpaceAPartReservedCountsAsHeldWhateverItsName) {
    const fs::path disk = dir.path() / "disk";
    testing_support::SmallDisk small(disk, 8 * MiB);
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    settings.saveDir = disk.string();
    list->setSettings(settings);
    const std::vector<std::string> names = {"game.zip", std::string(246, 'n') + ".zip"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        // 6 of the disk's 8 MiB reserved for the file, 1 MiB of it downloaded.
        const fs::path part = disk / xldl::partFileName(name);
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fallocate(fd, 0, 0, 6 * MiB), 0);
        ::close(fd);
        EngineTaskInfo left{};
        left.status = kXlPaused;
        left.fileSize = 6 * MiB;
        left.doneBytes = 1 * MiB;
        engine.leftOver[name] = left;
        engine.calls();
        listener.told.clear();

        add(name);
        EXPECT_EQ(engine.calls(), (Calls{"create " + name, "start " + name}));
        EXPECT_TRUE(listener.told.empty()) << listener.told.front();
        fs::remove(part);
    }
}

// After a restart what ran or waited goes on by itself in the order of the list; what was paused, or had
// failed, waits for the user. Every part stays but the finished task's.
TEST_F(DownloadListTest, UnfinishedTasksComeBackAfterARestartGoingOnOrPausedAsTheyWere) {
    limit(2);
    list->restore();  // the first start: nothing kept yet
    addAll({"run.zip", "paused.zip", "done.zip", "failed.zip", "wait1.zip", "held.zip", "wait2.zip"});
    engine.set("paused.zip", kXlPaused, 10 * MiB, MiB);
    list->poll();  // paused.zip left its place to done.zip
    engine.set("done.zip", kXlFinished, MiB, MiB);
    list->poll();  // and done.zip to failed.zip
    list->pause("held.zip");
    engine.set("failed.zip", kXlFailed);
    list->poll();  // and failed.zip to wait1.zip, which fails after the last poll
    engine.set("wait1.zip", kXlFailed);
    const std::string previousFolder = saveDir.string();
    settings.saveDir = (dir.path() / "Elsewhere").string();
    list->setSettings(settings);

    engine.calls();
    list->saveOrRemoveAll();
    const Calls stopped = engine.calls();
    for (const std::string file :
         {"run.zip", "paused.zip", "failed.zip", "wait1.zip", "held.zip", "wait2.zip"}) {
        EXPECT_EQ(std::find(stopped.begin(), stopped.end(), "delete-temp " + file + " in " + previousFolder),
                  stopped.end())
            << file;
    }
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), "delete-temp done.zip in " + previousFolder),
              stopped.end());

    list.reset();
    engine = FakeEngine();
    listener = RecordingListener();
    list = makeList();
    list->restore();
    EXPECT_EQ(keys(), (std::vector<std::string>{"run.zip", "paused.zip", "failed.zip", "wait1.zip",
                                                "held.zip", "wait2.zip"}));
    EXPECT_EQ(waiting(), (std::vector<std::string>{"run.zip", "wait2.zip"}));
    for (const char* file : {"paused.zip", "failed.zip", "wait1.zip", "held.zip"}) {
        EXPECT_EQ(row(file).size, "已暂停") << file;
    }
    EXPECT_EQ(list->find("run.zip")->startedAt, "2026-01-02 03:04:05");
    EXPECT_EQ(xldl::fieldToUtf8(engine.created(0).params.saveDir, kXlSaveDirChars), previousFolder)
        << "each in the folder it was started in";
    EXPECT_TRUE(engine.started().empty());
    list->poll();
    EXPECT_EQ(engine.started(), (std::vector<std::string>{"run.zip", "wait2.zip"}));
}

TEST_F(DownloadListTest, TheKeptListFollowsTheUnfinishedTasksWithoutWaitingForTheExit) {
    list->restore();
    addAll({"a.zip", "b.zip", "c.zip", "d.zip"});
    list->poll();
    EXPECT_EQ(kept(),
              (std::vector<std::string>{"a.zip waiting", "b.zip waiting", "c.zip waiting", "d.zip waiting"}))
        << "what runs or waits goes on by itself at the next start";

    engine.set("a.zip", kXlFinished, 1, 1);
    list->poll();  // d.zip takes a's place
    list->remove("b.zip");
    list->pause("c.zip");
    EXPECT_EQ(kept(), (std::vector<std::string>{"c.zip", "d.zip waiting"}));

    // For a user who does not keep downloads, nothing more is written, and the exit leaves no list.
    settings.keepDownloads = false;
    list->setSettings(settings);
    add("e.zip");
    list->poll();
    EXPECT_EQ(kept(), (std::vector<std::string>{"c.zip", "d.zip waiting"}));
    list->saveOrRemoveAll();
    EXPECT_FALSE(fs::exists(settings.listFile));
}

TEST_F(DownloadListTest, PausingAllAndRemovingAllAreKeptAtOnce) {
    list->restore();
    addAll({"a.zip", "b.zip", "c.zip", "d.zip"});
    list->poll();
    EXPECT_EQ(kept(),
              (std::vector<std::string>{"a.zip waiting", "b.zip waiting", "c.zip waiting", "d.zip waiting"}));
    list->pauseAll();
    EXPECT_EQ(kept(), (std::vector<std::string>{"a.zip", "b.zip", "c.zip", "d.zip"}))
        << "a crash now brings them all back paused";

    listener.events();
    engine.calls();
    list->removeAll();
    EXPECT_EQ(listener.events(), Calls{"cleared"});
    EXPECT_EQ(engine.calls().size(), 12u) << "each stopped, its temporary files and its task deleted";
    EXPECT_FALSE(fs::exists(settings.listFile));
    EXPECT_FALSE(list->hasTasks());
}

// A waiting task whose turn comes finds that another download (another client) has taken its file: it
// goes from the list without touching the file, and the kept list follows.
TEST_F(DownloadListTest, AWaitingTaskWhoseFileAnotherDownloadTookLeavesTheList) {
    limit(1);
    list->restore();
    addAll({"a.zip", "b.zip", "c.zip"});
    engine.set("a.zip", kXlFinished, 1, 1);
    engine.refuseStartWith = kXlFileInUse;
    engine.calls();
    listener.events();
    list->poll();
    EXPECT_EQ(engine.calls(), (Calls{"start b.zip", "delete b.zip", "start c.zip", "delete c.zip"}));
    EXPECT_FALSE(list->hasWaiting());
    EXPECT_EQ(keys(), std::vector<std::string>{"a.zip"});
    EXPECT_EQ(listener.told, (std::vector<std::string>{"b.zip" + std::string(kFileInUseText),
                                                       "c.zip" + std::string(kFileInUseText)}));
    EXPECT_EQ(kept(), std::vector<std::string>{});
}

TEST_F(DownloadListTest, WithoutKeepingDownloadsTheExitDeletesEveryTaskWithItsTemporaryFiles) {
    testing_support::writeFile(settings.listFile, R"({"downloads":[]})");
    settings.keepDownloads = false;
    list->setSettings(settings);
    addAll({"a.zip", "b.zip"});
    engine.calls();
    list->saveOrRemoveAll();
    EXPECT_EQ(engine.calls(),
              (Calls{"force-stop a.zip", "delete-temp a.zip in " + saveDir.string(), "delete a.zip",
                     "force-stop b.zip", "delete-temp b.zip in " + saveDir.string(), "delete b.zip"}));
    EXPECT_FALSE(fs::exists(settings.listFile));
    EXPECT_FALSE(list->hasTasks());
}

TEST_F(DownloadListTest, AKeptListThatCannotBeReadBringsBackWhatItCanAndKeepsTheRestAside) {
    const std::string good = R"({"gameId":11,"versionId":101,"displayName":"本体","fileName":"ok.zip",)"
                             R"("downloadUrl":"https://files.test/ok.zip","saveDir":")" +
                             saveDir.string() + R"(","startedAt":"2026-01-02 03:04:05"})";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"not JSON", "downloads: ok.zip", {}},
        {"cut short", R"({"downloads":[)" + good.substr(0, good.size() / 2), {}},
        {"of another shape", R"({"downloads":{"fileName":"ok.zip"}})", {}},
        {"a field of another type", R"({"downloads":[{"fileName":7}]})", {}},
        {"an empty file", "", {}},
        {"far too big", std::string(5 << 20, ' '), {}},
        {"entries not to be trusted beside a good one",
         R"({"downloads":[{"fileName":"../up.zip","saveDir":"/tmp"},{"fileName":"rel.zip","saveDir":"rel"},)" +
             good + "," + good + "]}",
         {"ok.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::writeFile(settings.listFile, c.text);
        engine = FakeEngine();
        list = makeList();
        list->restore();
        EXPECT_EQ(keys(), c.listed);
        EXPECT_EQ(kept(), c.listed) << "what is listed now is what the file keeps";
        EXPECT_EQ(testing_support::readFile(LeftOutDownloadsFile(settings.listFile)), c.text)
            << "what was left out is kept beside";
        // The list goes on as ever.
        add("new.zip");
        list->poll();
        EXPECT_NE(list->find("new.zip"), nullptr);
    }
}

// One bad entry of the kept list goes alone: the others come back as they were. An entry whose folder is
// not one the user chose is not listed, and nothing in its folder is started, written or deleted.
TEST_F(DownloadListTest, ABadEntryOfTheKeptListGoesAloneAndNothingOutsideTheChosenFolderIsTouched) {
    const fs::path elsewhere = dir.path() / "Elsewhere";
    testing_support::writeFile(elsewhere / "notes.txt.part", "not a download's");
    fs::create_symlink(elsewhere, saveDir / "out");
    const auto entry = [&](const std::string& name, const std::string& fields) {
        return R"({)" + fields + R"(,"gameId":11,"versionId":101,"fileName":")" + name +
               R"(","downloadUrl":"https://files.test/)" + name + R"(","saveDir":")" + saveDir.string() +
               R"(","waiting":true})";
    };
    const auto in = [&](const fs::path& folder) { return R"("saveDir":")" + folder.string() + R"(")"; };
    struct Case {
        const char* what;
        std::string entry;
        std::vector<std::string> listed;
    };
    const std::vector<std::string> others = {"run.zip", "paused.zip"};
    const std::vector<std::string> withIt = {"run.zip", "it.zip", "paused.zip"};
    const Case cases[] = {
        {"an id that is text", entry("it.zip", R"("gameId":"abc")"), others},
        {"an id past every integer", entry("it.zip", R"("gameId":1e30)"), others},
        {"a name that is a number", entry("it.zip", R"("fileName":123)"), others},
        {"a negative id", entry("it.zip", R"("versionId":-101)"), others},
        {"no address", R"({"fileName":"it.zip","saveDir":")" + saveDir.string() + R"("})", others},
        {"a name that leaves the folder", entry("../it.zip", R"("order":"N1")"), others},
        {"a name with a folder", entry("sub/it.zip", R"("order":"N1")"), others},
        {"a waiting entry in another folder", entry("it.zip", in(elsewhere)), others},
        {"a foreign part's name in another folder", entry("notes.txt", in(elsewhere)), others},
        {"a folder that climbs out", entry("notes.txt", in(saveDir / ".." / "Elsewhere")), others},
        {"a folder through a link out", entry("notes.txt", in(saveDir / "out")), others},
        {"a relative folder", entry("it.zip", R"("saveDir":"Games")"), others},
        // Sound without the field: it comes back paused, for the user to start.
        {"whether it waits, as text", entry("it.zip", R"("waiting":"yes")"), withIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::writeFile(settings.listFile, "{\"downloads\":[" + entry("run.zip", R"("order":"")") +
                                                          "," + c.entry + "," +
                                                          entry("paused.zip", R"("waiting":false)") + "]}");
        fs::remove(LeftOutDownloadsFile(settings.listFile));
        engine = FakeEngine();
        list = makeList();
        list->restore();
        EXPECT_EQ(keys(), c.listed);
        EXPECT_EQ(waiting(), std::vector<std::string>{"run.zip"});
        list->poll();
        EXPECT_EQ(engine.started(), std::vector<std::string>{"run.zip"});
        list->removeAll();
        const Calls calls = engine.calls();
        const auto created = static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("create "); }));
        for (std::size_t i = 0; i < created; ++i) {
            EXPECT_EQ(xldl::fieldToUtf8(engine.created(i).params.saveDir, kXlSaveDirChars), saveDir.string());
        }
        for (const std::string& call : calls) {
            EXPECT_FALSE(call.starts_with("delete-temp ") && !call.ends_with(" in " + saveDir.string()))
                << call;
        }
        EXPECT_EQ(testing_support::readFile(elsewhere / "notes.txt.part"), "not a download's");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::exists(LeftOutDownloadsFile(settings.listFile)));
    }
}

// The same through the real engine: a waiting entry in another folder is not downloaded there, and
// deleting every task deletes no part that is not a task's.
TEST_F(DownloadListTest, TheEngineTouchesNothingInAFolderTheKeptListNamesOfItsOwn) {
    const fs::path elsewhere = dir.path() / "Elsewhere";
    testing_support::writeFile(elsewhere / "notes.txt.part", "not a download's");
    const auto entry = [](const std::string& name, const fs::path& folder) {
        return R"({"fileName":")" + name + R"(","downloadUrl":"http://127.0.0.1:1/)" + name +
               R"(","saveDir":")" + folder.string() + R"(","waiting":true})";
    };
    testing_support::writeFile(settings.listFile, "{\"downloads\":[" + entry("grab.zip", elsewhere) + "," +
                                                      entry("notes.txt", elsewhere) + "," +
                                                      entry("ok.zip", saveDir) + "]}");
    download_testing::EngineSession session;
    auto real = std::make_unique<DownloadList>(session.wrapper(), clock, listener);
    real->setSettings(settings);
    real->restore();
    EXPECT_EQ(real->keys(), std::vector<std::string>{"ok.zip"});
    real->poll();
    real->removeAll();
    EXPECT_EQ(testing_support::readFile(elsewhere / "notes.txt.part"), "not a download's");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
}

// A download comes back in the folder it was started in, though the setting names another now; the kept
// list cannot add a folder to those the downloads were started in, and a folder no kept download is in
// any more is not one to go on in.
TEST_F(DownloadListTest, AnEarlierDownloadFolderHoldsOnlyWhileADownloadStartedThereIsKept) {
    const fs::path elsewhere = dir.path() / "Elsewhere";
    const fs::path record = ChosenFoldersFile(settings.listFile);
    list->restore();
    add("a.zip");
    settings.saveDir = elsewhere.string();
    list->setSettings(settings);
    add("b.zip");
    settings.saveDir = (dir.path() / "Third").string();
    list->setSettings(settings);
    EXPECT_EQ(ReadChosenFolders(record), (std::vector<std::string>{saveDir.string(), elsewhere.string()}));

    // A foreign entry beside them, as if written while the client was closed.
    list->saveOrRemoveAll();
    std::string text = testing_support::readFile(settings.listFile);
    text.insert(text.rfind(']'),
                R"(,{"fileName":"c.zip","downloadUrl":"https://files.test/c.zip","saveDir":")" +
                    (dir.path() / "Foreign").string() + R"("})");
    testing_support::writeFile(settings.listFile, text);
    list.reset();
    engine = FakeEngine();
    list = makeList();
    list->restore();
    EXPECT_EQ(keys(), (std::vector<std::string>{"a.zip", "b.zip"}));
    EXPECT_EQ(list->find("b.zip")->saveDir, elsewhere.string());
    EXPECT_EQ(ReadChosenFolders(record), (std::vector<std::string>{saveDir.string(), elsewhere.string()}));

    list->remove("b.zip");
    restart();
    EXPECT_EQ(ReadChosenFolders(record), std::vector<std::string>{saveDir.string()});
    list->saveOrRemoveAll();
    testing_support::writeFile(
        settings.listFile, R"({"downloads":[{"fileName":"b.zip","downloadUrl":"https://files.test/b.zip",)"
                           R"("saveDir":")" +
                               elsewhere.string() + R"("}]})");
    list.reset();
    engine = FakeEngine();
    list = makeList();
    list->restore();
    EXPECT_EQ(keys(), std::vector<std::string>{});
}

TEST_F(DownloadListTest, AKeptListTheEngineCannotTakeIsKeptAsItWas) {
    testing_support::writeFile(settings.listFile,
                               R"({"downloads":[{"gameId":11,"versionId":101,"displayName":"",)"
                               R"("fileName":"a.zip","downloadUrl":"https://files.test/a.zip",)"
                               R"("saveDir":")" +
                                   saveDir.string() + R"(","startedAt":"","waiting":true}]})");
    engine.refuseCreate = true;
    list->restore();
    EXPECT_FALSE(list->hasTasks());
    add("b.zip");
    list->saveOrRemoveAll();
    EXPECT_EQ(kept(), (std::vector<std::string>{"a.zip waiting"})) << "b.zip was never listed";
}

TEST_F(DownloadListTest, ADownloadAlreadyOnDiskAtTheRestartIsNotListedAgain) {
    list->restore();
    addAll({"a.zip", "b.zip"});
    testing_support::writeFile(saveDir / "a.zip", "finished by another client meanwhile");
    restart();
    EXPECT_EQ(keys(), std::vector<std::string>{"b.zip"});
}

}  // namespace
