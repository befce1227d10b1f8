#pragma once

#include <functional>
#include <string>

// Opens a folder or an address the way the windows do (platform/shell.h: local folders and http or
// https addresses only). Tests put a recorder in place of the real opener.
bool ShellOpen(const std::string& target);
void SetShellOpener(std::function<bool(const std::string&)> opener);

// Shows a file selected in the file manager, or opens the folder holding it where the file manager
// cannot select (platform/shell.h). Tests put a recorder in place of the real one.
bool ShellReveal(const std::string& file);
void SetShellRevealer(std::function<bool(const std::string&)> revealer);

// True for an http or https address (scheme compared without case), the only outside addresses the
// client hands to the browser.
bool IsWebAddress(const std::string& target);
