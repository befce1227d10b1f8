/*
 * Checks that each store setting comes from its environment variable, or from the value compiled
 * into the build when the variable is unset or empty, and that storeUrl builds its address on the
 * resulting host. The tests change the variable between calls, so the settings must be read anew
 * each time.
 */
#include "service/store_settings.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::ScopedEnv;

// Pairs a variable with the function that reads it, so the tests below run over all three settings
// alike.
struct Setting {
    const char* variable;
    std::function<std::string()> read;
    const char* configured;  // the build's default
};

const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = {
        {"TAVRINEL_STORE_HOST", storeApiHost, CONFIGURED_STORE_HOST},
        {"TAVRINEL_FILES_HOST", filesHost, CONFIGURED_FILES_HOST},
        {"TAVRINEL_CA_FILE", caFile, CONFIGURED_CA_FILE},
    };
    return all;
}

TEST(StoreSettings, TheBuildsDefaultWhenTheVariableIsUnsetOrEmpty) {
    for (const auto& s : settings()) {
        {
            ScopedEnv unset(s.variable, std::nullopt);
            EXPECT_EQ(s.read(), s.configured) << s.variable << " unset";
        }
        {
            ScopedEnv empty(s.variable, "");
            EXPECT_EQ(s.read(), s.configured) << s.variable << " empty";
        }
    }
}

TEST(StoreSettings, TheEnvironmentOverridesAtEveryCall) {
    for (const auto& s : settings()) {
        {
            // The block ends this override before the next one starts. A value remembered from the
            // first read would fail the second.
            ScopedEnv first(s.variable, "first.example:8443");
            EXPECT_EQ(s.read(), "first.example:8443") << s.variable;
        }
        ScopedEnv second(s.variable, "/tmp/second");
        EXPECT_EQ(s.read(), "/tmp/second") << s.variable;
    }
}

TEST(StoreSettings, StoreUrlIsHttpsOnTheStoreHost) {
    ScopedEnv host("TAVRINEL_STORE_HOST", "127.0.0.1:4443");
    EXPECT_EQ(storeUrl("/game/v2"), "https://127.0.0.1:4443/game/v2");
    EXPECT_EQ(storeUrl("/game/v2/status/20240101"), "https://127.0.0.1:4443/game/v2/status/20240101");
    // The path is appended as it stands, so an empty one adds no trailing slash.
    EXPECT_EQ(storeUrl(""), "https://127.0.0.1:4443");
}

TEST(StoreSettings, StoreUrlFollowsTheCompiledHostByDefault) {
    ScopedEnv host("TAVRINEL_STORE_HOST", std::nullopt);
    EXPECT_EQ(storeUrl("/game/v2"), std::string("https://") + CONFIGURED_STORE_HOST + "/game/v2");
}

}  // namespace
