/*
 * Hands web addresses and folders to the desktop, filtering the target before xdg-open is started.
 * shellOpen runs the isShellOpenable test itself, so a caller need not ask first. Revealing a file
 * tries the file manager over the user's bus and, when that call fails, takes the same filtered
 * route with the parent folder.
 */
#include "platform/shell.h"

#include "platform/process.h"

#include <systemd/sd-bus.h>

#include <cctype>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Characters an address may carry: RFC 3986's unreserved and reserved sets and "%".
bool isAddressChar(unsigned char c) {
    if (std::isalnum(c)) {
        return true;
    }
    static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(static_cast<char>(c)) != std::string::npos;
}

bool isWebAddress(const std::string& target) {
    size_t start = 0;
    if (startsWithNoCase(target, "https://")) {
        start = 8;
    } else if (startsWithNoCase(target, "http://")) {
        start = 7;
    } else {
        return false;
    }
    if (target.size() == start) {
        return false;
    }
    for (unsigned char c : target) {
        if (c >= 0x80) {
            continue;  // a browser copes with raw UTF-8 in an address
        }
        if (!isAddressChar(c)) {
            return false;
        }
    }
    return true;
}

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

bool showItemsOverDBus(const fs::path& file) {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) {
        return false;
    }
    std::unique_ptr<sd_bus, BusDeleter> bus(raw);
    // In microseconds: a file manager that does not answer holds the caller for 5 seconds at most.
    sd_bus_set_method_call_timeout(bus.get(), 5'000'000);
    const std::string uri = fileUri(file);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // "ass" announces an array of strings, whose count 1 comes before its one element, and then a
    // single string. The arguments must change together with it.
    const int rc = sd_bus_call_method(bus.get(), "org.freedesktop.FileManager1",
                                      "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                                      "ShowItems", &error, nullptr, "ass", 1, uri.c_str(), "");
    sd_bus_error_free(&error);
    return rc >= 0;
}

}  // namespace

std::string fileUri(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

bool isShellOpenable(const std::string& target) {
    // A C string ends at its first NUL, so a longer target could be checked as one path and opened
    // as another.
    if (target.empty() || target.find('\0') != std::string::npos) {
        return false;
    }
    if (isWebAddress(target)) {
        return true;
    }
    // A folder must be named by an absolute path: nothing that xdg-open could read as an option or
    // resolve against whatever the working directory happens to be.
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    return target.front() == '/' && fs::is_directory(target, ec);
}

bool shellOpen(const std::string& target) {
    if (!isShellOpenable(target)) {
        return false;
    }
    return launchDetached("xdg-open", {target});
}

bool revealInFileManager(const fs::path& file) {
    if (!file.is_absolute()) {
        return false;
    }
    if (showItemsOverDBus(file)) {
        return true;
    }
    return shellOpen(file.parent_path().string());
}
