#include "ui/dbus_notices.h"

#include "support/notification_standin.h"
#include "support/ui_test_support.h"
#include "ui/shell_open.h"

#include "desktop_bus.h"

#include <gtest/gtest.h>
#include <QDBusMessage>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::NotificationStandIn;
using testing_support::waitUntil;
using Notice = NotificationStandIn::Notice;

class DBusNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::uiApp();
        if (desktopBusAddress().empty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
        }
        client = connectToDesktopBus(kClient);
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        notices.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(kClient);
    }

    DBusNotices& makeNotices() {
        notices = std::make_unique<DBusNotices>(
            client, [this](const std::string& folder) { opened.push_back(folder); });
        return *notices;
    }
    NotificationStandIn& startService(QStringList capabilities = {"actions", "body"}) {
        service = std::make_unique<NotificationStandIn>(desktopBusAddress(), std::move(capabilities));
        EXPECT_TRUE(service->registered());
        return *service;
    }
    // The notices the service has, once it has `count`.
    std::vector<Notice> shown(std::size_t count) {
        EXPECT_TRUE(waitUntil([&] { return service->notices().size() >= count; }));
        return service->notices();
    }
    // What the service sent before has reached the notices, and what they made of it has been done.
    void settle(QDBusConnection& connection) {
        if (service != nullptr) {
            service->flush();
        }
        EXPECT_TRUE(roundTrip(connection));
    }
    void settle() { settle(client); }

    static constexpr const char* kClient = "notices-client";
    QDBusConnection client{QString()};
    std::unique_ptr<NotificationStandIn> service;
    std::unique_ptr<DBusNotices> notices;
    std::vector<std::string> opened;
};

TEST_F(DBusNoticesTest, ANoticeReachesTheServiceWithItsTextsAndTheOpenFolderAction) {
    const struct {
        DownloadNotice notice;
        const char* category;
    } cases[] = {
        {{"下载完成", "星海远征 本体", "/home/u/Games", false}, "transfer.complete"},
        {{"下载失败", "星海远征 本体\n错误原因：任务超时", "/home/u/Games", true}, "transfer.error"},
    };
    startService();
    makeNotices();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.notice.title);
        notices->post(c.notice);
        const std::vector<Notice> got = shown(i + 1);
        ASSERT_EQ(got.size(), i + 1);
        const Notice& notice = got.back();
        EXPECT_EQ(notice.appName, "Tavrinel2");
        EXPECT_EQ(notice.replacesId, 0u) << "a notice of its own, beside the others";
        EXPECT_EQ(notice.summary.toStdString(), c.notice.title);
        EXPECT_EQ(notice.body.toStdString(), c.notice.body);
        EXPECT_EQ(notice.actions, (QStringList{"open-folder", "打开文件夹"}));
        EXPECT_EQ(notice.hints.value("category").toString(), c.category);
        EXPECT_EQ(notice.timeout, -1) << "as long as the desktop shows notices";
    }
    EXPECT_EQ(service->capabilityQuestions(), 1) << "asked once";
}

// A service that reads the body as markup would take "<b>" in a name for bold and drop a lone "&".
TEST_F(DBusNoticesTest, TheBodyIsEscapedForAServiceThatReadsMarkupAndForNoOther) {
    const struct {
        QStringList capabilities;
        const char* body;
    } cases[] = {
        {{"actions", "body", "body-markup"}, "A&lt;b&gt; &amp; C"},
        {{"actions", "body"}, "A<b> & C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        startService(c.capabilities);
        makeNotices().post({"下载完成", "A<b> & C", "/tmp", false});
        const std::vector<Notice> got = shown(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].body.toStdString(), c.body);
        notices.reset();
        service.reset();
    }
}

// Only the service's ActionInvoked for a notice it shows for us, with our action, opens a folder: that
// notice's.
TEST_F(DBusNoticesTest, TakingTheActionOpensThatNoticesFolderAndNothingElseDoes) {
    startService();
    makeNotices();
    notices->post({"下载完成", "a", "/games/a", false});
    notices->post({"下载完成", "b", "/games/b", false});
    const std::vector<Notice> got = shown(2);
    ASSERT_EQ(got.size(), 2u);
    const uint a = got[0].id;
    const uint b = got[1].id;
    settle();  // the ids have come back

    service->invokeAction(b, "open-folder");
    EXPECT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened, std::vector<std::string>{"/games/b"});

    service->invokeAction(a, "default");
    service->invokeAction(b + 100, "open-folder");
    // The same signal from a program that is not the service.
    QDBusConnection other = connectToDesktopBus("other-program");
    QDBusMessage forged = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "ActionInvoked");
    forged << a << QString("open-folder");
    other.send(forged);
    roundTrip(other);
    QDBusConnection::disconnectFromBus("other-program");
    service->close(a);
    service->invokeAction(a, "open-folder");
    // Signals of one sender come in their order: once this one has opened its folder, those before it
    // have been seen.
    service->invokeAction(b, "open-folder");
    EXPECT_TRUE(waitUntil([&] { return opened.size() >= 2; }));
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"/games/b", "/games/b"}));
}

// A slow service is only slow: the notice goes out and the window goes on, and the action works once it
// has answered.
TEST_F(DBusNoticesTest, AServiceSlowToAnswerDoesNotHoldTheWindow) {
    startService().holdAnswers(true);
    makeNotices().post({"下载完成", "a", "/games/a", false});
    // The window's loop runs while the service sits on the question.
    EXPECT_TRUE(waitUntil([&] { return service->calls() == 1; }));
    EXPECT_TRUE(service->notices().empty());
    service->holdAnswers(false);
    const std::vector<Notice> got = shown(1);
    ASSERT_EQ(got.size(), 1u);
    settle();
    service->invokeAction(got[0].id, "open-folder");
    EXPECT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"/games/a"});
}

// Without a notification service there is nothing to show a notice: it goes unshown, nothing else
// happens, and a service that starts later gets the next one.
TEST_F(DBusNoticesTest, WithoutAServiceANoticeGoesUnshownAndALaterServiceGetsTheNext) {
    makeNotices().post({"下载完成", "first", "/games/a", false});
    settle();
    startService();
    notices->post({"下载完成", "second", "/games/b", false});
    const std::vector<Notice> got = shown(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].body, "second");
    settle();
    EXPECT_EQ(service->notices().size(), 1u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(DBusNoticesTest, WithoutABusPostingDoesNothing) {
    QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus");
    ASSERT_FALSE(none.isConnected());
    startService();
    DBusNotices unreachable(none, [this](const std::string& folder) { opened.push_back(folder); });
    unreachable.post({"下载完成", "a", "/games/a", false});
    settle();
    EXPECT_TRUE(service->notices().empty());
    QDBusConnection::disconnectFromBus("no-bus");
}

// The client's own notices go to the session bus the desktop names, and their action opens the folder the
// way every window opens one.
TEST_F(DBusNoticesTest, TheClientsNoticesGoToTheSessionBusAndOpenTheFolderThroughTheShell) {
    std::vector<std::string> shellOpened;
    SetShellOpener([&](const std::string& target) {
        shellOpened.push_back(target);
        return true;
    });
    SetDesktopNotices(nullptr);
    startService();
    SessionNotices().post({"下载完成", "星海远征 本体", "/games/a", false});
    const std::vector<Notice> got = shown(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].summary, "下载完成");
    QDBusConnection session = QDBusConnection::sessionBus();
    settle(session);
    service->invokeAction(got[0].id, "open-folder");
    EXPECT_TRUE(waitUntil([&] { return !shellOpened.empty(); }));
    EXPECT_EQ(shellOpened, std::vector<std::string>{"/games/a"});
    SetShellOpener({});
}

}  // namespace
