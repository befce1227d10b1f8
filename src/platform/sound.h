#pragma once

#include <filesystem>

// Starts playing a sound file through the desktop's event-sound service and returns at once. Without a
// sound server or device, or when the file cannot be played, nothing is heard and false comes back.
bool playSoundFile(const std::filesystem::path& file);
