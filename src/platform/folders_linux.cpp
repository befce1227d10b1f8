#include "platform/folders.h"

#include "platform/small_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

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
    // user-dirs.dirs holds lines like XDG_DESKTOP_DIR="$HOME/Schreibtisch"; it is a few lines long.
    std::istringstream in(readSmallFile(configHome() / "user-dirs.dirs", 64 * 1024).content);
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

fs::path autostartDir() {
    return configHome() / "autostart";
}

fs::path installDir() {
    return dataHome() / "Tavrinel2";
}

fs::path executablePath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    // Once the file has been replaced or removed the kernel adds this to the name it was started
    // under, which would then read as a channel of its own.
    constexpr std::string_view kGone = " (deleted)";
    const std::string& name = self.native();
    struct stat st {};
    if (name.ends_with(kGone) && ::stat("/proc/self/exe", &st) == 0 && st.st_nlink == 0) {
        return name.substr(0, name.size() - kGone.size());
    }
    return self;
}

fs::path executableDir() {
    return executablePath().parent_path();
}
