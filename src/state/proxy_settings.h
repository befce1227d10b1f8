#pragma once

#include "platform/settings_store.h"
#include "service/proxy_choice.h"
#include "state/app_settings.h"

#include <string>
#include <string_view>

// The proxy's keys in the settings store: "ProxyMode" (0 straight, 1 the session's proxy variables, 2 the
// proxy named by the others), "ProxyType" ("http" or "socks5"), "ProxyHost", "ProxyPort" (1 to 65535) and
// "ProxyUser". Each is read on its own: a value the client cannot use is dropped and its default stands,
// the others are kept. No password is ever read from the store or written to it.
void readProxySettings(const SettingsStore& store, AppSettings& settings);
// Writes the five keys; false when one of them could not be written.
bool writeProxySettings(SettingsStore& store, const AppSettings& settings);

// The choice the settings make, with the password kept elsewhere.
ProxyChoice proxyChoiceOf(const AppSettings& settings, std::string password);

// Whether `user` can name the proxy's user: at most 255 bytes, without control characters.
bool isProxyUser(std::string_view user);
