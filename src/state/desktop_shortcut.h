#pragma once

#include <filesystem>
#include <string>

// Puts "Tavrinel2.desktop" on the user's desktop, starting the installed client with "/fix" in the
// installation folder. Does nothing when the installed executable is not there yet or the desktop
// folder is missing; fails silently.
void CreateDesktopShortcut();

// The desktop entry that starts `executable` with "/fix" in `workDir`.
std::string desktopEntryText(const std::filesystem::path& executable, const std::filesystem::path& workDir);
