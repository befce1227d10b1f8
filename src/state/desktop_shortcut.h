#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The installed client that launchers start (installDir()/Tavrinel2); empty while it is not there yet.
std::filesystem::path installedExecutable();

// Writes `folder`/`fileName`: a desktop entry that starts the installed client with "/fix" in the
// installation folder, replacing any earlier file atomically. The desktop shortcut and the session's
// autostart entry are both such a launcher. False when the client is not installed or the file cannot
// be written; the folder is not created.
bool WriteLauncher(const std::filesystem::path& folder, std::string_view fileName);

// Puts "Tavrinel2.desktop" on the user's desktop. Does nothing when the installed executable is not
// there yet or the desktop folder is missing; fails silently.
void CreateDesktopShortcut();

// The desktop entry that starts `executable` with "/fix" in `workDir`.
std::string desktopEntryText(const std::filesystem::path& executable, const std::filesystem::path& workDir);
