#include "state/desktop_shortcut.h"

#include <QCoreApplication>

#include "platform/atomic_file.h"
#include "platform/folders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Escapes of a desktop entry's string values.
std::string escapeValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One Exec argument: quoted, with the characters that are special inside quotes escaped, and "%"
// doubled so it is not read as a field code. The result is then escaped as a string value.
std::string execArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    return escapeValue(quoted);
}

}  // namespace

std::string desktopEntryText(const fs::path& executable, const fs::path& workDir) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Tavrinel2\n"
           "Comment=Game store\n"
           "Exec=" +
           execArgument(executable.string()) +
           " /fix\n"
           "Path=" +
           escapeValue(workDir.string()) +
           "\n"
           "Terminal=false\n"
           "Categories=Game;\n";
}

fs::path installedExecutable() {
    const fs::path executable = installDir() / "Tavrinel2";
    std::error_code ec;
    return fs::is_regular_file(executable, ec) ? executable : fs::path();
}

bool WriteLauncher(const fs::path& folder, std::string_view fileName) {
    const fs::path executable = installedExecutable();
    if (executable.empty()) {
        return false;
    }
    // Desktops start only launchers that are marked executable.
    return writeFileAtomically(folder / fileName, desktopEntryText(executable, executable.parent_path()),
                               0755);
}

ShortcutResult CreateDesktopShortcut() {
    if (installedExecutable().empty()) {
        return ShortcutResult::NotInstalled;
    }
    std::error_code ec;
    const fs::path desktop = desktopDir();
    if (desktop.empty() || !fs::is_directory(desktop, ec)) {
        return ShortcutResult::NoDesktop;
    }
    return WriteLauncher(desktop, "Tavrinel2.desktop") ? ShortcutResult::Created : ShortcutResult::Unwritable;
}

std::string DesktopShortcutFailedText(ShortcutResult result) {
    switch (result) {
        case ShortcutResult::NoDesktop: {
            // The folder the session names, when it names one, tells the user where to look.
            const fs::path desktop = desktopDir();
            const std::string told =
                QCoreApplication::translate("Message", kNoDesktopFolderText).toStdString();
            return desktop.empty() ? told : told + ("\n" + desktop.string());
        }
        case ShortcutResult::Unwritable:
            return QCoreApplication::translate("Message", kDesktopUnwritableText).toStdString() +
                   desktopDir().string();
        case ShortcutResult::Created:
        case ShortcutResult::NotInstalled:
            break;
    }
    return {};
}
