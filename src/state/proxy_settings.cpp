#include "state/proxy_settings.h"

#include <algorithm>

void readProxySettings(const SettingsStore& store, AppSettings& settings) {
    const AppSettings defaults;
    settings.proxyMode = defaults.proxyMode;
    if (const auto mode = store.readNumber("ProxyMode"); mode && *mode <= 2) {
        settings.proxyMode = static_cast<ProxyMode>(*mode);
    }
    settings.proxyType = defaults.proxyType;
    if (const auto type = store.readText("ProxyType"); type == kProxyTypeSocks5) {
        settings.proxyType = ProxyType::Socks5;
    }
    const auto host = store.readText("ProxyHost");
    settings.proxyHost = host && isProxyHost(*host) ? *host : defaults.proxyHost;
    const auto port = store.readNumber("ProxyPort");
    settings.proxyPort = port && isProxyPort(*port) ? *port : defaults.proxyPort;
    const auto user = store.readText("ProxyUser");
    settings.proxyUser = user && isProxyUser(*user) ? *user : defaults.proxyUser;
}

bool writeProxySettings(SettingsStore& store, const AppSettings& settings) {
    bool written = store.writeNumber("ProxyMode", static_cast<uint32_t>(settings.proxyMode));
    written = store.writeText("ProxyType",
                              settings.proxyType == ProxyType::Socks5 ? kProxyTypeSocks5 : kProxyTypeHttp) &&
              written;
    written = store.writeText("ProxyHost", settings.proxyHost) && written;
    written = store.writeNumber("ProxyPort", settings.proxyPort) && written;
    written = store.writeText("ProxyUser", settings.proxyUser) && written;
    return written;
}

ProxyChoice proxyChoiceOf(const AppSettings& settings, std::string password) {
    return {.mode = settings.proxyMode,
            .type = settings.proxyType,
            .host = settings.proxyHost,
            .port = settings.proxyPort,
            .user = settings.proxyUser,
            .password = std::move(password)};
}

bool isProxyUser(std::string_view user) {
    return user.size() <= 255 && std::none_of(user.begin(), user.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
           });
}
