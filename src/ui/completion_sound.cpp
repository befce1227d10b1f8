/*
 * Plays the skin's completion sound from a copy on disk, or calls the replacement player when one
 * is set.
 */
#include "ui/completion_sound.h"

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/small_file.h"
#include "platform/sound.h"
#include "ui/toolkit/CPaintManagerUI.h"

#include <optional>
#include <string>
#include <system_error>

namespace {

// Handed out by reference so that the setter can assign to it; it starts empty, which means the
// real sound.
std::function<void()>& player() {
    static std::function<void()> replacement;
    return replacement;
}

}  // namespace

std::filesystem::path CompletionSoundFile() {
    const std::optional<std::string> sound = CPaintManagerUI::LoadResource("Sounds/download-complete.wav");
    if (!sound || sound->empty()) {
        return {};
    }
    const std::filesystem::path file = cacheHome() / "Tavrinel2" / "Sounds" / "download-complete.wav";
    // Whatever stands at that path in the user's cache (a pipe, a huge file) is read without a wait.
    const SmallFile cached = readSmallFile(file, sound->size());
    // Compares the bytes, not just the file's presence, so a changed or damaged copy is written
    // anew.
    if (cached.result == SmallFileRead::Ok && cached.content == *sound) {
        return file;
    }
    std::error_code error;
    // The error is not looked at: without the folder the write fails, and the empty path tells the
    // caller.
    std::filesystem::create_directories(file.parent_path(), error);
    return writeFileAtomically(file, *sound, 0644) ? file : std::filesystem::path();
}

void PlayCompletionSound() {
    if (player()) {
        player()();
        return;
    }
    if (const std::filesystem::path file = CompletionSoundFile(); !file.empty()) {
        playSoundFile(file);
    }
}

void SetCompletionSoundPlayer(std::function<void()> replacement) {
    player() = std::move(replacement);
}
