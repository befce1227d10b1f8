#include "platform/folders.h"

#include "platform/small_file.h"
#include "platform/user_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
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
    const fs::path home = homeDir();
    // user-dirs.dirs is a few lines long.
    std::optional<fs::path> named =
        userDirFromText(readSmallFile(configHome() / "user-dirs.dirs", 64 * 1024).content, "DESKTOP", home);
    if (!named) {
        // What the session's environment says, as xdg-user-dir has it when the file says nothing.
        if (const char* value = std::getenv("XDG_DESKTOP_DIR"); value && *value == '/') {
            named = value;
        }
    }
    if (!named || named->empty()) {
        return home / "Desktop";
    }
    // Set to the home folder itself, the desktop folder is turned off.
    const auto normal = [](const fs::path& folder) {
        fs::path plain = folder.lexically_normal();
        return plain.has_relative_path() && plain.filename().empty() ? plain.parent_path() : plain;
    };
    std::error_code ec;
    if (normal(*named) == normal(home) || fs::equivalent(*named, home, ec)) {
        return {};
    }
    return normal(*named);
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
