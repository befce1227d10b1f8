#pragma once

#include <functional>
#include <string>

// Opens a folder or an address the way the windows do (platform/shell.h: local folders and http or
// https addresses only). Tests put a recorder in place of the real opener.
bool ShellOpen(const std::string& target);
void SetShellOpener(std::function<bool(const std::string&)> opener);

// True for an http or https address (scheme compared without case), the only outside addresses the
// client hands to the browser.
bool IsWebAddress(const std::string& target);
