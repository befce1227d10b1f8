#pragma once

// Start-up from the catalogue on: loads the catalogue behind the loading window, takes over the store's
// payment and membership options, reads the settings (writing the first-run defaults), runs the main
// window until it ends and tears it down with the worker pool. Returns the process's exit code: 0, or
// 4 when the catalogue could not be loaded, in which case no main window is made.
int RunStoreClient();
