#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// One of the user's own folders ("DESKTOP", "DOWNLOAD", ...) as the text of user-dirs.dirs names it,
// read the way xdg-user-dir reads it (the session's shell sources the file) but without running any of
// it: a line `XDG_<NAME>_DIR=value`, the value in double or single quotes or plain, the last such line
// winning. $HOME or ${HOME} at the start of the value stands for `home`; nothing else is expanded. A
// value that would need more of a shell (another variable, a command, a second word), or that names
// neither a folder under $HOME nor an absolute one, is passed over as if the line were not there.
// Nothing when no line names the folder; an empty path when the last one names it empty.
std::optional<std::filesystem::path> userDirFromText(std::string_view text, std::string_view name,
                                                     const std::filesystem::path& home);
