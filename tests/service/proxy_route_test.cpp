#include "service/proxy_route.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ProxyChoice manual(ProxyType type, std::string host, uint32_t port, std::string user = {},
                   std::string password = {}) {
    return {.mode = ProxyMode::Manual,
            .type = type,
            .host = std::move(host),
            .port = port,
            .user = std::move(user),
            .password = std::move(password)};
}

ProxyChoice ofMode(ProxyMode mode) {
    // What a manual choice left behind counts for nothing in the other modes.
    ProxyChoice choice = manual(ProxyType::Socks5, "left.behind", 1080, "user", "password");
    choice.mode = mode;
    return choice;
}

TEST(ProxyRoute, EachChoiceGivesItsProxyLoginAndExceptions) {
    const ProxyEnvironment env = {.httpProxy = "http://web:3128",
                                  .httpsProxy = "http://secure:3129",
                                  .allProxy = "socks5h://every:1080",
                                  .noProxy = "localhost,.lan"};
    const ProxyEnvironment onlyAll = {.allProxy = "socks5://every:1080", .noProxy = "intranet"};
    const struct {
        const char* name;
        ProxyChoice choice;
        ProxyEnvironment env;
        const char* url;
        ProxyRoute route;
    } cases[] = {
        {"none ignores the environment", ofMode(ProxyMode::None), env, "https://store", {}},
        {"the system's for https",
         ofMode(ProxyMode::System),
         env,
         "https://store/x",
         {.proxy = "http://secure:3129", .noProxy = "localhost,.lan"}},
        {"the system's for HTTPS in capitals",
         ofMode(ProxyMode::System),
         env,
         "HTTPS://store/x",
         {.proxy = "http://secure:3129", .noProxy = "localhost,.lan"}},
        {"the system's for http",
         ofMode(ProxyMode::System),
         env,
         "http://files/x",
         {.proxy = "http://web:3128", .noProxy = "localhost,.lan"}},
        {"all_proxy without the scheme's",
         ofMode(ProxyMode::System),
         onlyAll,
         "https://store",
         {.proxy = "socks5://every:1080", .noProxy = "intranet"}},
        {"no variable at all", ofMode(ProxyMode::System), {}, "https://store", {}},
        {"HTTP by hand, for every host",
         manual(ProxyType::Http, "proxy.lan", 3128),
         env,
         "https://store",
         {.proxy = "http://proxy.lan:3128"}},
        {"SOCKS5 by hand, names resolved by the proxy",
         manual(ProxyType::Socks5, "10.0.0.1", 1080, "u", "p"),
         env,
         "http://files",
         {.proxy = "socks5h://10.0.0.1:1080", .user = "u", .password = "p"}},
        {"an IPv6 address in brackets",
         manual(ProxyType::Http, "::1", 8080),
         {},
         "https://store",
         {.proxy = "http://[::1]:8080"}},
        {"an IPv6 address given in brackets",
         manual(ProxyType::Socks5, "[fe80::1]", 1080),
         {},
         "https://store",
         {.proxy = "socks5h://[fe80::1]:1080"}},
        {"by hand without a host",
         manual(ProxyType::Http, "", 3128),
         env,
         "https://store",
         {.blocked = true}},
        {"by hand without a port",
         manual(ProxyType::Http, "proxy", 0),
         env,
         "https://store",
         {.blocked = true}},
        {"by hand with a port too large",
         manual(ProxyType::Socks5, "proxy", 65536),
         {},
         "https://store",
         {.blocked = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxyRoute route = routeFor(c.choice, c.env, c.url);
        EXPECT_EQ(route.proxy, c.route.proxy);
        EXPECT_EQ(route.user, c.route.user);
        EXPECT_EQ(route.password, c.route.password);
        EXPECT_EQ(route.noProxy, c.route.noProxy);
        EXPECT_EQ(route.blocked, c.route.blocked);
    }
}

TEST(ProxyRoute, TheEnvironmentIsReadLowerCaseFirst) {
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    for (const char* name : names) {
        ::unsetenv(name);
    }
    ::setenv("HTTP_PROXY", "upper-http", 1);
    ::setenv("https_proxy", "lower-https", 1);
    ::setenv("HTTPS_PROXY", "upper-https", 1);
    ::setenv("ALL_PROXY", "upper-all", 1);
    ::setenv("all_proxy", "", 1);  // empty counts as not set
    ::setenv("no_proxy", "lower-no", 1);
    ::setenv("NO_PROXY", "upper-no", 1);
    const ProxyEnvironment env = ProxyEnvironment::read();
    for (const char* name : names) {
        ::unsetenv(name);
    }
    EXPECT_EQ(env.httpProxy, "upper-http");
    EXPECT_EQ(env.httpsProxy, "lower-https");
    EXPECT_EQ(env.allProxy, "upper-all");
    EXPECT_EQ(env.noProxy, "lower-no");
}

TEST(ProxyChoice, AProxyHostIsANameOrAnAddress) {
    const struct {
        std::string host;
        bool usable;
    } cases[] = {
        {"proxy", true},
        {"proxy.corp.example", true},
        {"my-proxy_1.lan", true},
        {"10.0.0.1", true},
        {"::1", true},
        {"[::1]", true},
        {"fe80::1:2:3", true},
        {"[2001:db8::8.8.8.8]", true},
        {std::string(253, 'a'), true},
        {std::string(254, 'a'), false},
        {"", false},
        {"[]", false},
        {"[proxy]", false},
        {"-proxy", false},
        {".proxy", false},
        {"proxy host", false},
        {"http://proxy", false},
        {"proxy:3128", false},
        {"user@proxy", false},
        {"代理", false},
        {std::string("pro\0xy", 6), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isProxyHost(c.host), c.usable) << c.host;
    }
    EXPECT_FALSE(isProxyPort(0));
    EXPECT_TRUE(isProxyPort(1));
    EXPECT_TRUE(isProxyPort(65535));
    EXPECT_FALSE(isProxyPort(65536));
}

}  // namespace
