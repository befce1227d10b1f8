// The whole road through real proxies on loopback (tinyproxy, microsocks) against a running devstore and
// the real engine: the catalogue, the tiles' pictures, an order and its paid download, each through the
// proxy the user chose and none straight, as devstore sees them (the proxies connect onward from an
// address of their own) and as the proxy's own log tells. A proxy chosen in the settings dialog holds at
// once, for a download under way too.
#include "devstore/devstore_fixture.h"
#include "platform/settings_store.h"
#include "service/order_files.h"
#include "service/order_records.h"
#include "service/proxy_route.h"
#include "store/store_options.h"
#include "support/https_pictures.h"
#include "support/proxy_servers.h"
#include "support/secret_service_bus.h"
#include "ui/CLoadingDlg.h"
#include "ui/secret_store.h"
#include "ui/stored_proxy.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/image_store.h"

#include "download_list_rows.h"
#include "fake_secret_store.h"
#include "store_ui_fixture.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace store_ui;
using testing_support::kProxiedAddress;
using testing_support::ProxyServer;
using testing_support::ScopedEnv;
using Kind = ProxyServer::Kind;

const ProxyServer::Login kLogin{"alice", "wonderland"};

// The small catalogue with a first file of 1 MiB, for a download caught under way.
std::string catalogueWithALargerFile() {
    std::string text = devstore_testing::smallCatalogueText();
    const std::string small = R"({"file": "alpha-setup.bin", "size": "256K"})";
    const auto at = text.find(small);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        text.replace(at, small.size(), R"({"file": "alpha-setup.bin", "size": "1M"})");
    }
    return text;
}

uint64_t total(const std::map<std::string, uint64_t>& byPath) {
    uint64_t sum = 0;
    for (const auto& [path, count] : byPath) {
        sum += count;
    }
    return sum;
}

bool anyPathStartsWith(const std::map<std::string, uint64_t>& byPath, const std::string& prefix) {
    for (const auto& [path, count] : byPath) {
        if (path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

class ProxyRoadTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        if (!ProxyServer::available(Kind::Http) || !ProxyServer::available(Kind::Socks5)) {
            GTEST_SKIP() << "tinyproxy or microsocks is not installed (scripts/setup installs them)";
        }
        devstore_testing::actAsTheTestMachine();
        testing_support::fetchPicturesOverHttps();
        saveDir = home.path() / "Games";
        std::filesystem::create_directories(saveDir);
        // No proxy variable of the test's own environment counts, unless a test sets one.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
            env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }
    }
    void TearDown() override {
        StoreUiTest::TearDown();
        SetProxySecretStore(nullptr);
        setStoreProxy(ProxyChoice{});
    }

    // Opens the store, at the pace of a real one or slowly, with its settings pointing at it.
    void openStore(std::uint64_t filesBytesPerSecond = 0) {
        store =
            std::make_unique<devstore_testing::RunningStore>(catalogueWithALargerFile(), filesBytesPerSecond);
    }
    // The settings as the user left them.
    void storeSettings(uint32_t mode, const ProxyServer* proxy = nullptr, const std::string& user = "") {
        auto settings = SettingsStore::createOrOpen(global().settingsFile);
        ASSERT_TRUE(settings);
        settings->writeText("SaveDir", saveDir.string());
        settings->writeNumber("ProxyMode", mode);
        if (proxy != nullptr) {
            settings->writeText("ProxyType", proxy->kind() == Kind::Http ? "http" : "socks5");
            settings->writeText("ProxyHost", "127.0.0.1");
            settings->writeNumber("ProxyPort", static_cast<uint32_t>(proxy->port()));
        }
        settings->writeText("ProxyUser", user);
    }

    // Start-up as the program goes through it: the proxy first, then the catalogue, the settings and the
    // main window, whose tiles fetch their pictures.
    void startUp() {
        UseStoredProxy(global());
        ASSERT_EQ(RunLoading(requestCatalogue, 0), 1);
        applyStoreOptions(global());
        global().ReadSettings();
        frame = openFrame();
        for (const GameItem& item : global().homeReply.data.items) {
            if (item.visible) {
                ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(item.logo); }, 20s));
                EXPECT_NE(ImageStore::Instance().Remote(item.logo), nullptr) << item.logo;
            }
        }
    }

    // A paid order of the first game, made through the client's own requests, and its setup file.
    AddTaskRequest paidSetupFile() {
        const std::string hwid = commonValues().hwid;
        ServiceReply<CreateOrderResult> created;
        json::decode(store
                         ->post("/game/v2/create", {{"channel", "main"},
                                                    {"gameid", "1"},
                                                    {"versionid", "101"},
                                                    {"pluginsid", "1001"},
                                                    {"hwid", hwid},
                                                    {"payby", "1"}})
                         .body,
                     created);
        EXPECT_EQ(store->server().db().markPaid(created.data.order), devstore::PayOutcome::Paid);
        ServiceReply<OrderFilesData> files;
        json::decode(store->post("/game/v2/download", {{"order", created.data.order}, {"hwid", hwid}}).body,
                     files);
        for (const OrderFile& file : files.data.files) {
            if (file.file == "alpha-setup.bin") {
                return {1, 101, file.name, file.file, file.url, created.data.order, file.sha256};
            }
        }
        ADD_FAILURE() << "the order has no setup file";
        return {};
    }
    std::string size() { return download_list_rows::rowText(frame, 0, "Size"); }
    int progress() {
        CControlUI* row = download_list_rows::shownRow(frame, 0);
        auto* bar = row != nullptr ? dynamic_cast<CProgressUI*>(row->FindControl("Progress")) : nullptr;
        return bar != nullptr ? bar->GetValue() : -1;
    }
    void expectArrived(const AddTaskRequest& file) {
        ASSERT_TRUE(waitUntil([&] { return size() == "已完成"; }, 60s)) << size();
        EXPECT_EQ(devstore_testing::sha256OfFile(saveDir / file.fileName),
                  devstore_testing::sha256OfFile(store->folder().filesDir / file.fileName));
    }

    // The road: start-up, pictures, an order and its download.
    void travel() {
        ASSERT_NO_FATAL_FAILURE(startUp());
        const AddTaskRequest file = paidSetupFile();
        frame->Downloads().addTask(file);
        expectArrived(file);
    }

    // Every request devstore saw came through `proxy` (the catalogue, the pictures, the orders and the
    // paid file among them), and its log has a connection for each.
    void expectAllThrough(const ProxyServer& proxy) {
        const auto seen = store->server().clientRequests();
        ASSERT_EQ(seen.count(kProxiedAddress), 1u) << "nothing came through the proxy";
        EXPECT_EQ(seen.size(), 1u) << "some requests came straight, from " << seen.begin()->first;
        const auto& byPath = seen.at(kProxiedAddress);
        EXPECT_TRUE(byPath.count("/game/v2")) << "the catalogue";
        EXPECT_TRUE(anyPathStartsWith(byPath, "/images/")) << "the pictures";
        EXPECT_TRUE(byPath.count("/game/v2/create")) << "the order";
        EXPECT_TRUE(anyPathStartsWith(byPath, "/files/")) << "the download";
        // devstore answers one request per connection: each needed a connection of the proxy's own.
        EXPECT_GE(proxy.relayedTo(store->server().hostPort()), total(byPath));
    }

    // Ended after everything else: the client's connection to the bus sees it go only when no event of
    // the test is handled any more (a connection to a session bus that closes ends the program).
    std::unique_ptr<testing_support::SecretServiceBus> bus;
    std::unique_ptr<devstore_testing::RunningStore> store;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    std::filesystem::path saveDir;
    CFrameWnd* frame = nullptr;
};

// The password comes from the desktop's secret store at start-up, before the first request.
TEST_F(ProxyRoadTest, ThroughAnHttpProxyWithItsPasswordInTheDesktopsSecretStore) {
    if (!testing_support::SecretServiceBus::available()) {
        GTEST_SKIP() << "dbus-daemon or gnome-keyring is not installed (scripts/setup installs them)";
    }
    bus = std::make_unique<testing_support::SecretServiceBus>(true);
    SetProxySecretStore(nullptr);
    bool kept = false;
    KeepProxyPassword(kLogin.password, [&kept] { kept = true; });
    ASSERT_TRUE(waitUntil([&] { return kept; }, 30s));
    ASSERT_EQ(SecretStoreFound(), true);

    ProxyServer proxy(Kind::Http, kLogin);
    openStore();
    storeSettings(2, &proxy, kLogin.user);
    travel();
    expectAllThrough(proxy);
    EXPECT_EQ(testing_support::readFile(global().settingsFile).find(kLogin.password), std::string::npos);
}

TEST_F(ProxyRoadTest, ThroughASocks5ProxyWithALogin) {
    FakeSecretStore::install(true, kLogin.password);
    ProxyServer proxy(Kind::Socks5, kLogin);
    openStore();
    storeSettings(2, &proxy, kLogin.user);
    travel();
    expectAllThrough(proxy);
}

TEST_F(ProxyRoadTest, TheSystemsProxyIsTheOneTheEnvironmentNames) {
    ProxyServer proxy(Kind::Http);
    env.push_back(std::make_unique<ScopedEnv>("HTTPS_PROXY", proxy.url()));
    openStore();
    storeSettings(1);
    travel();
    expectAllThrough(proxy);
}

TEST_F(ProxyRoadTest, NoProxyGoesStraightWhateverTheEnvironmentNames) {
    ProxyServer proxy(Kind::Socks5);
    env.push_back(std::make_unique<ScopedEnv>("https_proxy", proxy.url()));
    env.push_back(std::make_unique<ScopedEnv>("ALL_PROXY", proxy.url()));
    openStore();
    storeSettings(0);
    travel();
    const auto seen = store->server().clientRequests();
    ASSERT_EQ(seen.count("127.0.0.1"), 1u);
    EXPECT_EQ(seen.size(), 1u) << "every request went straight";
    EXPECT_TRUE(proxy.relayed().empty());
}

// Chosen in the settings dialog while a download runs, the proxy takes it over at once and every request
// after goes through it: the download's next connections, the store's next request.
TEST_F(ProxyRoadTest, AProxyChosenInTheDialogHoldsAtOnceForADownloadUnderWay) {
    FakeSecretStore::install(true);
    ProxyServer proxy(Kind::Socks5);
    openStore(256 * 1024);
    storeSettings(0);
    ASSERT_NO_FATAL_FAILURE(startUp());
    const AddTaskRequest file = paidSetupFile();
    frame->Downloads().addTask(file);
    ASSERT_TRUE(waitUntil([&] { return progress() >= 10; }, 20s));

    watch.onWindow("optionframe", [&](CWindowWnd* dialog) {
        EXPECT_TRUE(testing_support::click(findControl(dialog, "ProxyManual")));
        EXPECT_TRUE(testing_support::click(findControl(dialog, "ProxySocks5")));
        EXPECT_TRUE(testing_support::typeText(findControl(dialog, "ProxyHost"), "127.0.0.1"));
        EXPECT_TRUE(
            testing_support::typeText(findControl(dialog, "ProxyPort"), std::to_string(proxy.port())));
        EXPECT_TRUE(testing_support::click(findControl(dialog, "Apply")));
    });
    ASSERT_EQ(COptionDlg::Run(frame->GetHWND()), 1u);
    auto proxied = [&] {
        const auto seen = store->server().clientRequests();
        return seen.count(kProxiedAddress) != 0 ? total(seen.at(kProxiedAddress)) : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return proxied() > 0; }, 20s)) << "the download's next request";
    EXPECT_NE(size(), "已完成") << "it was still under way";
    const uint64_t straight = total(store->server().clientRequests().at("127.0.0.1"));

    expectArrived(file);
    store->post("/game/v2", {{"channel", "main"}});
    const auto seen = store->server().clientRequests();
    EXPECT_EQ(total(seen.at("127.0.0.1")), straight) << "nothing went straight after the choice";
    EXPECT_TRUE(seen.at(kProxiedAddress).count("/game/v2")) << "the store's next request";
    EXPECT_TRUE(anyPathStartsWith(seen.at(kProxiedAddress), "/files/"));
}

}  // namespace
