#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

// The nearest folder at or above `start` that is there; the home folder when none is.
std::filesystem::path ExistingFolderAtOrAbove(const std::filesystem::path& start);

// The download folder chooser over `owner`: it opens in `start` (or the nearest folder above it) and
// shows folders only. Where the desktop gives Qt a dialog of its own (a portal, the desktop's theme),
// that one is shown; Qt's own dialog takes the skin's dark colours.
std::unique_ptr<QFileDialog> MakeFolderDialog(QWidget* owner, const std::filesystem::path& start);

// Shows the chooser and waits for the user; nothing when they cancel.
std::optional<std::string> AskForFolder(QWidget* owner, const std::filesystem::path& start);
