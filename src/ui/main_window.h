#pragma once

#include "ui/toolkit/ui_types.h"

#include <functional>

class CGameDownload;

// The main window's handle while it exists, 0 before and after. Any thread.
HWND MainWindowHandle();
// The handler of a menu opened for the main window: the window that is the main one now routes its
// commands, and once that window is gone they do nothing. UI thread.
std::function<void(const MenuCmd&)> MainWindowMenuCommands();
// The main window's download list; null without a main window. UI thread.
CGameDownload* MainWindowDownloads();
