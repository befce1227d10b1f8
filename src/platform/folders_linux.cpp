#include "platform/folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path.
fs::path fromEnv(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    if (value && *value == '/') {
        return value;
    }
    return fallback;
}

}  // namespace

fs::path homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/";
}

fs::path configHome() {
    return fromEnv("XDG_CONFIG_HOME", homeDir() / ".config");
}

fs::path dataHome() {
    return fromEnv("XDG_DATA_HOME", homeDir() / ".local" / "share");
}

fs::path cacheHome() {
    return fromEnv("XDG_CACHE_HOME", homeDir() / ".cache");
}

fs::path desktopDir() {
    // user-dirs.dirs holds lines like XDG_DESKTOP_DIR="$HOME/Schreibtisch".
    std::ifstream in(configHome() / "user-dirs.dirs");
    std::string line;
    const std::string prefix = "XDG_DESKTOP_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (rest.empty() || rest == "/") {
                break;  // the desktop is the home folder itself: ignored, as xdg-user-dirs does
            }
            return homeDir() / fs::path(rest).relative_path();
        }
        if (!value.empty() && value.front() == '/') {
            return value;
        }
    }
    return homeDir() / "Desktop";
}

fs::path installDir() {
    return dataHome() / "Tavrinel2";
}

fs::path executablePath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

fs::path executableDir() {
    return executablePath().parent_path();
}
