#pragma once

#include <optional>

struct xcb_connection_t;

// Whether the desktop shows what lies behind a window's transparent pixels. An X server without a
// compositing manager does not: the pixels come out black there, so windows with rounded corners
// draw square ones instead. Asked again for every window, since a compositor can come and go.
bool WindowsCanBeSeeThrough();

// Whether a compositing manager owns the selection of X screen `screen` on `connection`.
bool CompositorRunning(xcb_connection_t* connection, int screen);

// The screen number that an X display name such as ":0.1" or "host:10.0" selects (0 when it names none).
int ScreenOfDisplayName(const char* display);

// Lets a test decide what the desktop can show; nothing asks the desktop again.
void OverrideSeeThroughWindows(std::optional<bool> answer);
