#pragma once

#include "ui/toolkit/ui_types.h"

// The main window's handle while it exists, 0 before and after. Any thread.
HWND MainWindowHandle();
