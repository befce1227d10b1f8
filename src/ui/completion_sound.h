#pragma once

#include <filesystem>
#include <functional>

// The skin's completion sound as a file the sound server can play: copied into the user's cache folder,
// and written again whenever the skin brings another one. Empty when the skin has none.
std::filesystem::path CompletionSoundFile();

// Plays the sound of a finished download, without waiting for it.
void PlayCompletionSound();

// Tests put a recorder in place of the sound; an empty one brings the sound back.
void SetCompletionSoundPlayer(std::function<void()> player);
