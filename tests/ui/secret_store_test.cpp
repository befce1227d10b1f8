// The proxy's password in the desktop's real secret store (gnome-keyring's Secret Service on a private bus
// of the test's own), and where no secret store runs.

#include "ui/secret_store.h"

#include "support/secret_service_bus.h"
#include "support/ui_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using testing_support::SecretServiceBus;
using testing_support::waitUntil;

struct Answer {
    bool came = false;
    bool found = false;
    std::optional<std::string> secret;
};

Answer readNow() {
    Answer answer;
    ProxySecretStore().readProxyPassword([&answer](bool found, std::optional<std::string> secret) {
        answer = {true, found, std::move(secret)};
    });
    EXPECT_TRUE(waitUntil([&] { return answer.came; }, 30s));
    return answer;
}

std::optional<bool> keepNow(const std::string& secret) {
    std::optional<bool> kept;
    ProxySecretStore().keepProxyPassword(secret, [&kept](bool stored) { kept = stored; });
    EXPECT_TRUE(waitUntil([&] { return kept.has_value(); }, 30s));
    return kept;
}

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::uiApp();
        if (!SecretServiceBus::available()) {
            GTEST_SKIP() << "dbus-daemon or gnome-keyring is not installed (scripts/setup installs them)";
        }
        // The desktop's store, as the client has it.
        SetProxySecretStore(nullptr);
    }
};

TEST_F(SecretStoreTest, TheDesktopsSecretStoreKeepsThePasswordUntilItIsRemoved) {
    SecretServiceBus bus(true);
    Answer nothing = readNow();
    EXPECT_TRUE(nothing.found);
    EXPECT_EQ(nothing.secret, std::nullopt);

    const std::string password = "p@ss:wörd 密码";
    EXPECT_EQ(keepNow(password), true);
    Answer kept = readNow();
    EXPECT_TRUE(kept.found);
    EXPECT_EQ(kept.secret, password);
    EXPECT_EQ(WaitForProxyPassword(), password) << "start-up waits for it";
    EXPECT_EQ(SecretStoreFound(), true);

    EXPECT_EQ(keepNow("another"), true);
    EXPECT_EQ(readNow().secret, "another") << "in place of the first";
    EXPECT_EQ(keepNow(""), true);
    EXPECT_EQ(readNow().secret, std::nullopt) << "an empty password removes it";
}

TEST_F(SecretStoreTest, WhereNoSecretStoreRunsNothingIsKeptAndThatIsKnown) {
    SecretServiceBus bus(false);
    EXPECT_EQ(SecretStoreFound(), std::nullopt) << "not asked yet";
    Answer answer = readNow();
    EXPECT_FALSE(answer.found);
    EXPECT_EQ(answer.secret, std::nullopt);
    EXPECT_EQ(keepNow("p@ss"), false);
    EXPECT_EQ(WaitForProxyPassword(), "");
    EXPECT_EQ(SecretStoreFound(), false);
}

}  // namespace
