#pragma once

#include "i18n/language_choice.h"
#include "schedule/speed_schedule.h"
#include "service/proxy_choice.h"

#include <cstdint>
#include <string>

// The user's settings, mirrored in the settings store. The settings dialog copies the record whole.
struct AppSettings {
    uint32_t autoRun = 0;        // "AutoRun"
    uint32_t desktop = 0;        // "Desktop": a desktop shortcut was asked for
    uint32_t close = 0;          // "Close": 1 minimises on close, anything else asks before quitting
    std::string saveDir;         // "SaveDir": where downloads are saved
    uint32_t keepDownloads = 1;  // "KeepDownloads": unfinished downloads are kept when the client quits
    uint32_t speedLimit = 0;     // "SpeedLimit": KiB/s for all downloads together, 0 for none
    uint32_t maxDownloads = 3;   // "MaxDownloads": downloads that run at once; the others wait their turn
    // "SpeedSchedule": windows of the week at full speed, at a limit of their own or paused; none by default.
    SpeedSchedule speedSchedule;
    // How the store, its pictures and the downloads are reached ("ProxyMode", "ProxyType", "ProxyHost",
    // "ProxyPort", "ProxyUser"; see proxy_settings.h). The password is in the secret store, never here.
    ProxyMode proxyMode = ProxyMode::System;
    ProxyType proxyType = ProxyType::Http;
    std::string proxyHost;
    uint32_t proxyPort = 0;
    std::string proxyUser;
    // "Language": the language the windows speak ("system", "zh" or "en"); an unknown value follows the
    // system.
    LanguageChoice language = LanguageChoice::FollowSystem;
};

// The range "MaxDownloads" may take; a stored value outside it is ignored.
inline constexpr uint32_t kFewestDownloadsAtOnce = 1;
inline constexpr uint32_t kMostDownloadsAtOnce = 16;

inline bool IsMaxDownloadsInRange(uint32_t count) {
    return count >= kFewestDownloadsAtOnce && count <= kMostDownloadsAtOnce;
}
