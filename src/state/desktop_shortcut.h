#pragma once

#include "platform/user_texts.h"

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

// How putting the launcher on the desktop went.
enum class ShortcutResult {
    Created,
    NotInstalled,  // the installed executable is not there yet: nothing to start
    NoDesktop,     // the session names no desktop folder, or the one it names is not a folder
    Unwritable,    // the file could not be written in the desktop folder
};

// Puts "Tavrinel2.desktop" in the desktop folder the session names (desktopDir()); the folder is not
// created.
ShortcutResult CreateDesktopShortcut();

// What the user is told when the shortcut could not be made; empty when there is nothing to tell.
std::string DesktopShortcutFailedText(ShortcutResult result);
inline constexpr const char* kNoDesktopFolderText =
    TAV_TEXT("Message", "找不到桌面文件夹，无法创建桌面快捷方式。");
inline constexpr const char* kDesktopUnwritableText =
    TAV_TEXT("Message", "无法创建桌面快捷方式，请检查文件夹是否可以写入：");

// The desktop entry that starts `executable` with "/fix" in `workDir`.
std::string desktopEntryText(const std::filesystem::path& executable, const std::filesystem::path& workDir);
