#pragma once

#include <filesystem>

class InstanceLock;

// Start-up from the catalogue on: loads the catalogue behind the loading window, takes over the store's
// payment and membership options, reads the settings (writing the first-run defaults), runs the main
// window until it ends and tears it down with the worker pool. Returns the process's exit code: 0, or
// 4 when the catalogue could not be loaded, in which case no main window is made.
//
// With `instance`, a later start's request brings the main window to the front; one that comes while
// the catalogue loads does so as soon as the main window exists. When TAVRINEL_FRONT_REPORT names a
// file, each time that happens the client appends the line "front" to it (tests watch for it).
int RunStoreClient(const InstanceLock* instance = nullptr);

// Puts in force the language the settings file asks for, the system's when it asks for none, before any
// window of the client is shown. The application object must exist.
void InstallChosenLanguage(const std::filesystem::path& settingsFile);
