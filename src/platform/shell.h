#pragma once

#include <filesystem>
#include <string>

// Opens an http or https address in the user's browser, or an existing local folder in the file
// manager, through xdg-open. Anything else (other schemes, files, text that could pass for an
// option) is refused and nothing is started.
bool shellOpen(const std::string& target);

// True when `target` is something shellOpen would hand on.
bool isShellOpenable(const std::string& target);

// Shows `file` selected in the file manager (org.freedesktop.FileManager1.ShowItems); falls back to
// opening the folder that holds it.
bool revealInFileManager(const std::filesystem::path& file);

// file:// address of an absolute path, every byte outside the unreserved set and "/" escaped.
std::string fileUri(const std::filesystem::path& path);
