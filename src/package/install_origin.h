#pragma once

#include <filesystem>
#include <optional>

// The program the installed copy was installed from (the command a package puts in /usr/bin, a
// downloaded client), recorded in the installation folder. The copy started at login or from a shortcut
// compares itself with it, so that an upgrade of that program reaches a user who never starts it.

// The recorded program: an absolute path of plain names, whatever it leads to by now. Nothing when no
// record is there or it names none (a relative or unusual path, a file far longer than a path).
std::optional<std::filesystem::path> readInstallOrigin(const std::filesystem::path& installDir);

// Records `origin` when it is a path the record can hold and not the installed copy itself (a start of
// the copy without "/fix" says nothing of where it came from); otherwise the record stays as it is.
void recordInstallOrigin(const std::filesystem::path& installDir, const std::filesystem::path& origin,
                         const std::filesystem::path& installed);

// Whether `file` leads to a regular file this user may start.
bool isStartableFile(const std::filesystem::path& file);
