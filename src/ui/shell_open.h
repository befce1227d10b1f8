#pragma once

#include "platform/user_texts.h"

#include <functional>
#include <string>

// Opens a folder or an address the way the windows do (platform/shell.h: local folders and http or
// https addresses only). When nothing can be started to open it, the user is shown it to copy. Tests
// put a recorder in place of the real opener.
bool ShellOpen(const std::string& target);
void SetShellOpener(std::function<bool(const std::string&)> opener);

// Shows a file selected in the file manager, or opens the folder holding it where the file manager
// cannot select (platform/shell.h). Returns at once: the file manager is asked on a thread of its own,
// and when nothing takes the request the user is shown the folder to open by hand. Tests put a recorder
// in place of the real one.
bool ShellReveal(const std::string& file);
void SetShellRevealer(std::function<bool(const std::string&)> revealer);

// True for an http or https address (scheme compared without case), the only outside addresses the
// client hands to the browser.
bool IsWebAddress(const std::string& target);

inline constexpr const char* kNoFileManagerText =
    TAV_TEXT("Message", "没有找到可以打开文件夹的程序，请手动打开：\n");
inline constexpr const char* kNoBrowserText =
    TAV_TEXT("Message", "没有找到可以打开网页的浏览器，请复制以下地址访问：\n");
