// The download list over the engine this build made, with real downloads from nginx on 127.0.0.1: what
// is unfinished when the client quits is there again at the next start and completes.

#include "ui/CGameDownload.h"
#include "ui/completion_sound.h"

#include "file_digest.h"
#include "support/nginx_server.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "download_list_rows.h"
#include "store_ui_fixture.h"

#include <filesystem>
#include <set>

namespace {

using namespace store_ui;
namespace fs = std::filesystem;
using testing_support::NginxServer;

// Serves files from a "www" folder in the test's home and downloads them into "Games" beside it,
// so source and result can be compared on disk. Rows are read through the list's own controls, as
// the user would see them.
class DownloadListRestartTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        // A skip raised here also skips the test body, but TearDown still runs, with frame null
        // and no sound player set.
        if (!NginxServer::available()) {
            GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
        }
        www = home.path() / "www";
        saveDir = home.path() / "Games";
        fs::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        // With 0, closing the window would delete the parts and the saved list, leaving nothing to
        // restore. It must be set before the window opens.
        global().settings.keepDownloads = 1;
        SetCompletionSoundPlayer([] {});
        frame = openFrame();
    }
    void TearDown() override {
        StoreUiTest::TearDown();
        SetCompletionSoundPlayer({});
    }

    void add(const std::string& file, const std::string& url) {
        AddTaskRequest request;
        request.gameId = 11;
        request.versionId = 101;
        request.displayName = file;
        request.fileName = file;
        request.downloadUrl = url;
        frame->Downloads().addTask(request);
    }
    CListUI* list() { return download_list_rows::downloadList(frame); }
    CControlUI* row(int index) { return download_list_rows::shownRow(frame, index); }
    std::string rowText(int index, const char* name) {
        return download_list_rows::rowText(frame, index, name);
    }
    std::string size(int index) { return rowText(index, "Size"); }
    // A row without a control gives -1, so a wait for at least 5 percent keeps polling instead of
    // dereferencing null.
    int progress(int index) {
        CControlUI* shown = row(index);
        return shown != nullptr ? dynamic_cast<CProgressUI*>(shown->FindControl("Progress"))->GetValue() : -1;
    }
    bool everyRow(const std::function<bool(int)>& holds) {
        for (int i = 0; i < list()->GetTileCount(); ++i) {
            if (!holds(i)) {
                return false;
            }
        }
        // An empty list counts as failure; otherwise a wait could succeed before any row exists.
        return list()->GetTileCount() > 0;
    }

    fs::path www;
    fs::path saveDir;
    CFrameWnd* frame = nullptr;
};

TEST_F(DownloadListRestartTest, TwoUnfinishedRowsSurviveARestartAndGoOnByThemselvesToTheEnd) {
    const std::vector<std::string> files = {"one.bin", "two.bin"};
    for (size_t i = 0; i < files.size(); ++i) {
        // Each file is 8 MiB. Over a single connection at 256 KiB/s that takes about 32 s, while 5
        // percent, about 410 KiB, arrives in under 2 s, leaving ample time to quit midway.
        testing_support::writeFile(www / files[i], download_testing::randomBytes(8 << 20, i + 1));
    }
    // Slow enough that both are midway when the client quits.
    NginxServer nginx(www, {.limitRate = "256k"});
    for (const std::string& file : files) {
        add(file, nginx.httpsUrl("/" + file));
    }
    ASSERT_EQ(list()->GetTileCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return everyRow([&](int row) { return progress(row) >= 5; }); }, 20s));

    // Closing the window stops the tasks and keeps their parts. The old engine is released only
    // afterwards, and before the next window restores its rows.
    CFrameWnd::Destroy();
    frame = nullptr;
    for (const std::string& file : files) {
        EXPECT_TRUE(fs::exists(saveDir / (file + ".part"))) << file;
        EXPECT_FALSE(fs::exists(saveDir / file)) << file;
    }

    // A new engine, as a new process has, and a new main window.
    EngineBinding().unInit();
    frame = openFrame();
    ASSERT_EQ(list()->GetTileCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(rowText(row, "Filename"), files[row]);
        EXPECT_EQ(size(row), kWaitingText) << "they were downloading: they go on at the next refresh";
        // What was downloaded before is kept, not fetched again.
        EXPECT_GE(progress(row), 5) << files[row];
    }
    // Nothing here starts the tasks: the window's own timers do so while the wait processes
    // events.
    ASSERT_TRUE(waitUntil([&] { return everyRow([&](int row) { return size(row) == "已完成"; }); }, 60s));

    // Comparing the whole folder also proves that no part file is left. A set is used because
    // directory order is unspecified.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(saveDir)) {
        left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::set<std::string>(files.begin(), files.end()));
    for (const std::string& file : files) {
        // A resume at a wrong offset could still give the right length; the digest would expose
        // it.
        EXPECT_EQ(download_testing::sha256OfFile(saveDir / file), download_testing::sha256OfFile(www / file))
            << file;
    }
}

}  // namespace
