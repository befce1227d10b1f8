#pragma once

#include <functional>

// Runs `task` on the UI thread once the events already queued there have been handled. Any thread may
// call it; it does nothing when there is no application object.
void RunOnUiThread(std::function<void()> task);

// True on the thread that runs the windows.
bool OnUiThread();
