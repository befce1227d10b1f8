// The proxy's part of the settings dialog: what it shows, what Apply keeps where (the password in the
// secret store, never in the settings), the note where no secret store runs, and 测试.

#include "ui/proxy_section.h"

#include "platform/settings_store.h"
#include "service/proxy_route.h"
#include "support/proxy_servers.h"
#include "ui/COptionDlg.h"
#include "ui/skin_palette.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/COptionUI.h"

#include "fake_secret_store.h"
#include "store_ui_fixture.h"

#include <atomic>
#include <future>
#include <optional>
#include <thread>

namespace {

using namespace store_ui;
using testing_support::ProxyServer;

// The first test expects these six to be enabled exactly when ProxyManual is the ticked way, and
// disabled for ProxyNone and ProxySystem. A new field that belongs to the manual proxy goes in
// here to be covered.
constexpr const char* kManualFields[] = {"ProxyHttp", "ProxySocks5", "ProxyHost",
                                         "ProxyPort", "ProxyUser",   "ProxyPassword"};

// The proxy keys of a settings file, written out by store(). The modes are the stored numbers: 0
// for no proxy, 1 for the system's, 2 for one set by hand. The defaults describe a user who never
// touched the section, so a case names just the fields it changes.
struct StoredProxy {
    uint32_t mode = 1;
    const char* type = "http";
    const char* host = "";
    uint32_t port = 0;
    const char* user = "";
};

// Each test writes settings, drives one or more dialogs through run(), then looks at what is left
// in the settings file, in the fake secret store and in storeProxy(). The last is state of the
// whole process, so it outlives a dialog and carries over from one case of a loop to the next.
class ProxySectionTest : public StoreUiTest {
protected:
    void SetUp() override {
        // Comes first because home, and the settings file that store() writes to, belong to the
        // base fixture.
        StoreUiTest::SetUp();
        std::filesystem::create_directories(home.path() / "Games");
        store();
    }
    void TearDown() override {
        // The check, the secret store and the chosen proxy are process-wide, so a test that left
        // its own behind would change the next one. An empty check hands the button back to the
        // real one, which the test with real proxies relies on.
        ProxySection::SetCheck({});
        SetProxySecretStore(nullptr);
        setStoreProxy(ProxyChoice{});
        StoreUiTest::TearDown();
    }

    // Writes every key, empty or zero ones too, so that nothing from an earlier case stays in the
    // file. Calling it without an argument puts the file back to the system's proxy, mode 1, which
    // is the value several tests later expect to find unchanged.
    void store(const StoredProxy& proxy = {}) {
        auto settings = SettingsStore::createOrOpen(global().settingsFile);
        ASSERT_TRUE(settings);
        settings->writeText("SaveDir", (home.path() / "Games").string());
        settings->writeNumber("ProxyMode", proxy.mode);
        settings->writeText("ProxyType", proxy.type);
        settings->writeText("ProxyHost", proxy.host);
        settings->writeNumber("ProxyPort", proxy.port);
        settings->writeText("ProxyUser", proxy.user);
    }
    // Opens the file anew at each call, so a test sees what was really written and not a copy held
    // since before the dialog ran.
    std::optional<SettingsStore> stored() { return SettingsStore::openForRead(global().settingsFile); }
    std::string settingsText() { return testing_support::readFile(global().settingsFile); }

    // The action has to be registered before Run, which returns only once the dialog has ended.
    // The action must therefore close the dialog itself, with Apply or Cancal. The tests expect 1
    // after an accepted Apply and 0 after Cancal.
    UINT run(std::function<void(CWindowWnd*)> act) {
        watch.onWindow("optionframe", std::move(act));
        return COptionDlg::Run(0);
    }
    static void click(CWindowWnd* dialog, const char* name) {
        EXPECT_TRUE(testing_support::click(findControl(dialog, name))) << name;
    }
    // The text has to replace what the field held: the dialog opens with the session's password
    // already filled in, and the tests expect the typed text alone afterwards.
    static void type(CWindowWnd* dialog, const char* name, const std::string& text) {
        EXPECT_TRUE(testing_support::typeText(findControl(dialog, name), text)) << name;
    }
    // A control that is missing or of another type reads as not ticked.
    static bool ticked(CWindowWnd* dialog, const char* name) {
        auto* option = dynamic_cast<COptionUI*>(findControl(dialog, name));
        return option != nullptr && option->IsSelected();
    }
    static bool enabled(CWindowWnd* dialog, const char* name) {
        CControlUI* control = findControl(dialog, name);
        return control != nullptr && control->IsEnabled();
    }
    // Compares the text as well as the visibility, so another message in the same label does not
    // count as the note.
    static bool noteShown(CWindowWnd* dialog) {
        CControlUI* note = findControl(dialog, "ProxyPasswordNote");
        return note != nullptr && note->IsVisible() && textOf(note) == kPasswordSessionOnlyText;
    }
    static std::string result(CWindowWnd* dialog) { return textOf(findControl(dialog, "ProxyTestResult")); }
    // Fills the manual proxy's fields as the user does.
    static void fillManual(CWindowWnd* dialog, const char* kind, const std::string& host,
                           const std::string& port, const std::string& user, const std::string& password) {
        // Has to come first: the fields below are disabled until the manual way is ticked.
        click(dialog, "ProxyManual");
        click(dialog, kind);
        type(dialog, "ProxyHost", host);
        type(dialog, "ProxyPort", port);
        type(dialog, "ProxyUser", user);
        type(dialog, "ProxyPassword", password);
    }
};

TEST_F(ProxySectionTest, OpensWithTheStoredChoiceAndThisSessionsPassword) {
    const struct {
        const char* name;
        StoredProxy stored;
        // The name of the one way expected to be ticked. The type, host and port are expected in
        // their fields for the system's proxy too, although they are disabled there.
        const char* way;
        bool socks;
        // The field's text, not the number: a stored port of 0 shows as an empty field, as in the
        // first case.
        const char* port;
    } cases[] = {
        {"none", {.mode = 0}, "ProxyNone", false, ""},
        {"the system's",
         {.mode = 1, .type = "socks5", .host = "left.lan", .port = 3128},
         "ProxySystem",
         true,
         "3128"},
        {"by hand",
         {.mode = 2, .type = "socks5", .host = "proxy.lan", .port = 1080, .user = "玩家"},
         "ProxyManual",
         true,
         "1080"},
        {"by hand, HTTP",
         {.mode = 2, .type = "http", .host = "[::1]", .port = 8080},
         "ProxyManual",
         false,
         "8080"},
    };
    // Sets the session's password alone. It differs from the one in the fake store below, so the
    // password field tells which of the two filled it: the session's wins.
    setStoreProxy({.password = "p@ss"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case, so that its count of reads starts from zero.
        const auto secrets = FakeSecretStore::install(true, "in the store");
        store(c.stored);
        const bool manual = std::string(c.way) == "ProxyManual";
        run([&](CWindowWnd* dialog) {
            for (const char* way : {"ProxyNone", "ProxySystem", "ProxyManual"}) {
                EXPECT_EQ(ticked(dialog, way), std::string(way) == c.way) << way;
            }
            EXPECT_EQ(ticked(dialog, "ProxySocks5"), c.socks);
            EXPECT_EQ(ticked(dialog, "ProxyHttp"), !c.socks);
            EXPECT_EQ(textOf(findControl(dialog, "ProxyHost")), c.stored.host);
            EXPECT_EQ(textOf(findControl(dialog, "ProxyPort")), c.port);
            EXPECT_EQ(textOf(findControl(dialog, "ProxyUser")), c.stored.user);
            EXPECT_EQ(textOf(findControl(dialog, "ProxyPassword")), "p@ss") << "this session's";
            for (const char* field : kManualFields) {
                EXPECT_EQ(enabled(dialog, field), manual) << field;
            }
            // Handles what is still queued first; otherwise the note could look absent only
            // because the event that shows it had not been handled yet.
            EXPECT_TRUE(flushPostedEvents());
            EXPECT_FALSE(noteShown(dialog)) << "a secret store runs";
            click(dialog, "Cancal");
        });
        // The secret store is asked only where a password counts.
        EXPECT_EQ(secrets->reads, manual ? 1 : 0);
    }
}

// The fields' choice is stored key by key and holds at once for the store's requests; the password goes
// to the secret store alone (and only a manual proxy's, with a user), never to the settings file.
TEST_F(ProxySectionTest, ApplyStoresTheChoiceAndKeepsThePasswordInTheSecretStoreAlone) {
    // ASCII and Chinese characters together, so that the password is also followed through text
    // conversion.
    const std::string password = "s3cret-密码";
    const struct {
        const char* name;
        const char* way;
        const char* kind;
        const char* host;
        const char* port;
        const char* user;
        // What storeProxy() must equal after Apply. It is the typed input made regular: "
        // proxy.lan " loses its spaces and an empty port becomes 0. The password stays in it for
        // the session in all four cases, even where the secret store does not get it.
        ProxyChoice applied;
        std::optional<std::string> kept;  // in the secret store afterwards
        uint32_t storedMode;
        const char* storedType;
    } cases[] = {
        {"SOCKS5 with a login",
         "ProxyManual",
         "ProxySocks5",
         " proxy.lan ",
         "1080",
         "玩家",
         {ProxyMode::Manual, ProxyType::Socks5, "proxy.lan", 1080, "玩家", password},
         password,
         2,
         "socks5"},
        {"HTTP without a login",
         "ProxyManual",
         "ProxyHttp",
         "10.0.0.8",
         "3128",
         "",
         {ProxyMode::Manual, ProxyType::Http, "10.0.0.8", 3128, "", password},
         std::nullopt,
         2,
         "http"},
        {"none",
         "ProxyNone",
         "ProxySocks5",
         "proxy.lan",
         "1080",
         "玩家",
         {ProxyMode::None, ProxyType::Socks5, "proxy.lan", 1080, "玩家", password},
         "kept before",
         0,
         "socks5"},
        {"the system's",
         "ProxySystem",
         "ProxyHttp",
         "",
         "",
         "",
         {ProxyMode::System, ProxyType::Http, "", 0, "", password},
         "kept before",
         1,
         "http"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store();
        const auto secrets = FakeSecretStore::install(true, "kept before");
        const UINT code = run([&](CWindowWnd* dialog) {
            // Fills the fields while the manual way has them enabled, and only then picks the
            // case's own way. So the cases for no proxy and the system's also show that values in
            // disabled fields are stored.
            fillManual(dialog, c.kind, c.host, c.port, c.user, password);
            click(dialog, c.way);
            click(dialog, "Apply");
        });
        EXPECT_EQ(code, 1u);
        // Lets the work that Apply left in the queue finish before the secret store is looked at.
        ASSERT_TRUE(flushPostedEvents());
        const auto settings = stored();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->readNumber("ProxyMode"), c.storedMode);
        EXPECT_EQ(settings->readText("ProxyType"), c.storedType);
        EXPECT_EQ(settings->readText("ProxyHost"), c.applied.host);
        EXPECT_EQ(settings->readNumber("ProxyPort"), c.applied.port);
        EXPECT_EQ(settings->readText("ProxyUser"), c.applied.user);
        EXPECT_EQ(settingsText().find(password), std::string::npos) << "no password in the settings";
        // Looks for the ASCII part by itself, which would still be found if the Chinese characters
        // had been written in some escaped form.
        EXPECT_EQ(settingsText().find("s3cret"), std::string::npos);
        // Three results are possible: the new password for a manual proxy with a user, nothing at
        // all for a manual one without a user, and the earlier password untouched when the way is
        // not manual.
        EXPECT_EQ(secrets->kept, c.kept);
        EXPECT_EQ(storeProxy(), c.applied) << "the store's requests go this way from now on";
        EXPECT_EQ(global().settings.proxyMode, c.applied.mode);
    }
}

TEST_F(ProxySectionTest, WhereNoSecretStoreRunsTheDialogSaysThePasswordLastsForTheSession) {
    const auto secrets = FakeSecretStore::install(false);
    run([&](CWindowWnd* dialog) {
        // The absence of the note means something only after the queued events have been handled.
        EXPECT_TRUE(flushPostedEvents());
        EXPECT_FALSE(noteShown(dialog)) << "no password counts yet";
        fillManual(dialog, "ProxyHttp", "proxy.lan", "3128", "player", "for-now");
        EXPECT_TRUE(waitUntil([&] { return noteShown(dialog); }));
        // The note follows the chosen way at once, so it is checked here without waiting, unlike
        // its first appearance.
        click(dialog, "ProxyNone");
        EXPECT_FALSE(noteShown(dialog));
        click(dialog, "ProxyManual");
        EXPECT_TRUE(noteShown(dialog));
        click(dialog, "Apply");
    });
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(storeProxy().password, "for-now") << "kept in memory for the session";
    EXPECT_EQ(settingsText().find("for-now"), std::string::npos);
    std::string shown;
    // A second dialog in the same session: nothing is typed, so the password it shows can only
    // come from memory, and the note is there from the start.
    run([&](CWindowWnd* dialog) {
        shown = textOf(findControl(dialog, "ProxyPassword"));
        EXPECT_TRUE(noteShown(dialog));
        click(dialog, "Cancal");
    });
    EXPECT_EQ(shown, "for-now");
}

TEST_F(ProxySectionTest, APasswordTheSecretStoreKeepsFillsAnEmptyField) {
    const auto secrets = FakeSecretStore::install(true, "from-the-store");
    store({.mode = 2, .host = "proxy.lan", .port = 3128, .user = "player"});
    std::string shown;
    run([&](CWindowWnd* dialog) {
        // The session has no password here, so the field starts empty and is filled when the
        // secret store's answer arrives, which may be after the dialog has opened.
        EXPECT_TRUE(waitUntil([&] { return !textOf(findControl(dialog, "ProxyPassword")).empty(); }));
        shown = textOf(findControl(dialog, "ProxyPassword"));
        EXPECT_FALSE(noteShown(dialog));
        click(dialog, "Cancal");
    });
    EXPECT_EQ(shown, "from-the-store");
}

// A manual proxy without a usable address or port is said over the dialog, which stays for the user to
// mend it; cancelled then, nothing changes.
TEST_F(ProxySectionTest, ApplyRefusesAManualProxyItCannotUse) {
    // Each row breaks one thing: no host, no port, port 0, a port one above the highest, 65535,
    // then a host with a space, with a scheme and with a port of its own.
    const struct {
        const char* host;
        const char* port;
    } cases[] = {
        {"", "3128"},
        {"proxy.lan", ""},
        {"proxy.lan", "0"},
        {"proxy.lan", "65536"},
        {"proxy host", "3128"},
        {"http://proxy.lan", "3128"},
        {"proxy.lan:3128", "3128"},
    };
    FakeSecretStore::install(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.port);
        store();
        std::vector<std::string> told;
        const UINT code = run([&](CWindowWnd* dialog) {
            // Must be set up before the click on Apply, since the message it answers opens over
            // the dialog.
            answerMessages(told);
            fillManual(dialog, "ProxyHttp", c.host, c.port, "", "");
            click(dialog, "Apply");
            ASSERT_TRUE(waitUntil([&] { return !told.empty(); }));
            EXPECT_TRUE(dialog->IsWindow()) << "the dialog stays";
            click(dialog, "Cancal");
        });
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(told, std::vector<std::string>{kProxyUnusableText});
        // Still the 1 that store() wrote; an accepted manual proxy would have left 2.
        EXPECT_EQ(stored()->readNumber("ProxyMode"), 1u);
        EXPECT_EQ(storeProxy().mode, ProxyMode::System);
    }
}

// 测试 tries what the fields say now, applied or not, and tells each way it can end in its own words.
TEST_F(ProxySectionTest, TestTriesWhatTheFieldsSayAndTellsHowItWent) {
    const struct {
        ProxyCheck outcome;
        // Spelled out instead of taken from the constants, so that a changed wording fails here.
        const char* text;
        uint32_t color;
    } cases[] = {
        {ProxyCheck::Fine, "连接成功", palette::kAccent},
        {ProxyCheck::Refused, "代理服务器拒绝连接", palette::kWarning},
        {ProxyCheck::NeedsLogin, "代理服务器需要用户名和密码", palette::kWarning},
        {ProxyCheck::WrongLogin, "用户名或密码错误", palette::kWarning},
        {ProxyCheck::Unreachable, "无法连接到代理服务器", palette::kWarning},
        {ProxyCheck::StoreUnreachable, "无法连接到商店", palette::kWarning},
        {ProxyCheck::Untrusted, "商店的证书未通过验证", palette::kWarning},
    };
    FakeSecretStore::install(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ProxyChoice> tried;
        // Stands in for the real attempt, records what it was asked to try and returns the case's
        // outcome. It refers to variables of this round of the loop, so the wait for a result
        // below also makes sure it has run before they go.
        ProxySection::SetCheck([&tried, &c](const ProxyChoice& choice) {
            tried.push_back(choice);
            return c.outcome;
        });
        std::string shown;
        uint32_t color = 0;
        run([&](CWindowWnd* dialog) {
            fillManual(dialog, "ProxySocks5", "proxy.lan", "1080", "player", "pw");
            click(dialog, "ProxyTest");
            // Neither an empty label nor the text shown during the try is an answer yet.
            EXPECT_TRUE(
                waitUntil([&] { return result(dialog) != kProxyTestingText && !result(dialog).empty(); }));
            shown = result(dialog);
            color = dynamic_cast<CLabelUI*>(findControl(dialog, "ProxyTestResult"))->GetTextColor();
            EXPECT_TRUE(enabled(dialog, "ProxyTest")) << "another try may follow";
            click(dialog, "Cancal");
        });
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(color, c.color);
        ASSERT_EQ(tried.size(), 1u);
        EXPECT_EQ(tried[0],
                  (ProxyChoice{ProxyMode::Manual, ProxyType::Socks5, "proxy.lan", 1080, "player", "pw"}));
        EXPECT_EQ(stored()->readNumber("ProxyMode"), 1u) << "a try applies nothing";
    }

    // The other ways are tried as they are; a manual proxy without an address is not tried at all.
    std::vector<ProxyChoice> tried;
    // Replaces the check left by the loop, whose references ended with its last round.
    ProxySection::SetCheck([&tried](const ProxyChoice& choice) {
        tried.push_back(choice);
        return ProxyCheck::Fine;
    });
    std::string incomplete;
    run([&](CWindowWnd* dialog) {
        click(dialog, "ProxyNone");
        click(dialog, "ProxyTest");
        EXPECT_TRUE(waitUntil([&] { return result(dialog) == kProxyFineText; }));
        click(dialog, "ProxyManual");
        click(dialog, "ProxyTest");
        // Read straight after the click, with no wait: the incomplete address is told at once,
        // replacing the success text of the try before, and the check is not called a second time.
        incomplete = result(dialog);
        click(dialog, "Cancal");
    });
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_EQ(tried[0].mode, ProxyMode::None);
    EXPECT_EQ(incomplete, kProxyIncompleteText);
}

// The try runs on a worker: while it waits the dialog goes on answering the user, and closed meanwhile,
// it takes the late answer for nothing.
TEST_F(ProxySectionTest, TheTryRunsOffTheUiThreadAndTheDialogStaysUsable) {
    FakeSecretStore::install(true);
    std::promise<void> release;
    // Shared so that the check can hold its own copy, which keeps the state it waits on alive
    // whatever happens to the promise.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> triedOffTheUiThread{false};
    std::atomic<bool> ended{false};
    const std::thread::id uiThread = std::this_thread::get_id();
    ProxySection::SetCheck([&, released](const ProxyChoice&) {
        triedOffTheUiThread = std::this_thread::get_id() != uiThread;
        // Holds the try open until the dialog has closed, since release is set only after run()
        // returns. Were the check called on the UI thread, the test would hang here.
        released.wait();
        // Set last, so whoever sees it true can also rely on triedOffTheUiThread having its final
        // value.
        ended = true;
        return ProxyCheck::Fine;
    });
    std::string meanwhile;
    bool buttonMeanwhile = true;
    const UINT code = run([&](CWindowWnd* dialog) {
        click(dialog, "ProxyTest");
        meanwhile = result(dialog);
        buttonMeanwhile = enabled(dialog, "ProxyTest");
        click(dialog, "ProxyNone");
        click(dialog, "Cancal");
    });
    EXPECT_EQ(code, 0u) << "the dialog answered while the try went on";
    EXPECT_EQ(meanwhile, kProxyTestingText);
    EXPECT_FALSE(buttonMeanwhile) << "one try at a time";
    release.set_value();
    // The check writes to variables of this function, so the test must not return before it is
    // through with them.
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
    EXPECT_TRUE(flushPostedEvents()) << "the late answer found no dialog";
    EXPECT_TRUE(triedOffTheUiThread);
}

// With real proxies on loopback and the test store behind them.
TEST_F(ProxySectionTest, TestThroughRealProxiesTellsALoginFromAWrongOne) {
    if (!ProxyServer::available(ProxyServer::Kind::Http) ||
        !ProxyServer::available(ProxyServer::Kind::Socks5)) {
        GTEST_SKIP() << "tinyproxy or microsocks is not installed (scripts/setup installs them)";
    }
    FakeSecretStore::install(true);
    const ProxyServer::Login login{"alice", "wonderland"};
    ProxyServer http(ProxyServer::Kind::Http, login);
    ProxyServer socks(ProxyServer::Kind::Socks5, login);
    // Both proxies demand the login, so the outcome depends only on what is typed: the right one,
    // a wrong password or, for HTTP, none at all. No check is set here, so the button makes real
    // connections.
    const struct {
        const ProxyServer* proxy;
        const char* kind;
        const char* user;
        const char* password;
        const char* text;
    } cases[] = {
        {&http, "ProxyHttp", "alice", "wonderland", kProxyFineText},
        {&http, "ProxyHttp", "alice", "nope", kProxyWrongLoginText},
        {&http, "ProxyHttp", "", "", kProxyNeedsLoginText},
        {&socks, "ProxySocks5", "alice", "wonderland", kProxyFineText},
        {&socks, "ProxySocks5", "alice", "nope", kProxyWrongLoginText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.user + ":" + c.password);
        std::string shown;
        run([&](CWindowWnd* dialog) {
            fillManual(dialog, c.kind, "127.0.0.1", std::to_string(c.proxy->port()), c.user, c.password);
            click(dialog, "ProxyTest");
            // A real connection through a proxy takes its time, hence the longer limit.
            EXPECT_TRUE(waitUntil([&] { return result(dialog) != kProxyTestingText; }, 20s));
            shown = result(dialog);
            click(dialog, "Cancal");
        });
        EXPECT_EQ(shown, c.text);
    }
    // A success text alone would not show which way the try went; the proxies' own logs do, with
    // at least one connection to the test store through each.
    EXPECT_GE(http.relayedTo(server.hostPort()), 1u);
    EXPECT_GE(socks.relayedTo(server.hostPort()), 1u);
}

}  // namespace
