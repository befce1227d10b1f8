#include "state/autostart.h"

#include <QCoreApplication>

#include "platform/folders.h"
#include "platform/small_file.h"
#include "state/desktop_shortcut.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEntryName = "Tavrinel2.desktop";

// The first "Exec=" line of a desktop entry; empty when there is none.
std::string_view execLine(std::string_view entry) {
    constexpr std::string_view kKey = "Exec=";
    size_t start = 0;
    while (start < entry.size()) {
        // A last line without a newline ends at the end of the text; start then passes the size
        // and the loop stops.
        const size_t end = std::min(entry.find('\n', start), entry.size());
        const std::string_view line = entry.substr(start, end - start);
        if (line.starts_with(kKey)) {
            return line;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

bool SyncAutostart(bool on) {
    const fs::path entry = autostartDir() / kEntryName;
    if (!on) {
        // ENOTDIR: a file stands where the folder would be, so there is no entry either.
        return ::unlink(entry.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
    }
    const fs::path executable = installedExecutable();
    if (executable.empty()) {
        return true;
    }
    const SmallFile found = readSmallFile(entry, 64 * 1024);
    const std::string wanted = desktopEntryText(executable, executable.parent_path());
    // Only the Exec lines are compared, so changes to other lines of the entry survive. An entry
    // that could not be read is written anew.
    if (found.result == SmallFileRead::Ok && execLine(found.content) == execLine(wanted)) {
        return true;
    }
    std::error_code ec;
    // WriteLauncher does not create the folder. An error here is not looked at, since the write
    // then fails and reports it.
    fs::create_directories(autostartDir(), ec);
    return WriteLauncher(autostartDir(), kEntryName);
}

std::string AutostartFailedText() {
    return QCoreApplication::translate("Message", kAutostartUnwritableText).toStdString() +
           autostartDir().string();
}
