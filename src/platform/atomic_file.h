#pragma once

#include <filesystem>
#include <string_view>

// Replaces `file` with `data` so that a crash leaves either the old or the new content, never a
// mix: a temporary file in the same folder is written, flushed to disk and renamed over it.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view data, unsigned mode = 0600);
