#pragma once

#include <filesystem>

// The folders the client lives in, after the XDG base-directory rules.
std::filesystem::path homeDir();
std::filesystem::path configHome();  // $XDG_CONFIG_HOME, default ~/.config
std::filesystem::path dataHome();    // $XDG_DATA_HOME, default ~/.local/share
std::filesystem::path cacheHome();   // $XDG_CACHE_HOME, default ~/.cache
// The desktop folder the session names: XDG_DESKTOP_DIR of user-dirs.dirs (see user_dirs.h), else of the
// environment, else ~/Desktop, whether it exists or not. Empty when the session has turned it off by
// naming the home folder itself.
std::filesystem::path desktopDir();
// The session starts the desktop entries found here at login: configHome()/autostart.
std::filesystem::path autostartDir();

// Where the client installs itself: dataHome()/Tavrinel2.
std::filesystem::path installDir();

// The running executable (/proc/self/exe) and its folder; empty when it cannot be read.
std::filesystem::path executablePath();
std::filesystem::path executableDir();
