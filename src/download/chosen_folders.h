#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders the user chose for downloads, which alone a kept download may go on in: the download
// folder setting of now, and those of the times downloads were started. The ones of the past are kept
// in a record beside the kept list; the list itself cannot add to it, so a list that was tampered with
// cannot name another folder to write to or delete in.

// The record beside the kept list `listFile`.
std::filesystem::path ChosenFoldersFile(const std::filesystem::path& listFile);

// The folders of the record, in its order; a damaged record reads as none, and an entry of it that is
// no absolute folder is left out alone.
std::vector<std::string> ReadChosenFolders(const std::filesystem::path& file);

// Replaces the record atomically. False when it could not be written.
bool SaveChosenFolders(const std::filesystem::path& file, const std::vector<std::string>& folders);

// `folder` as the system finds it: absolute, without "." and "..", its links resolved as far as it
// exists, and without a trailing "/". Empty for what is no absolute folder, or what cannot be resolved.
std::filesystem::path NormalFolder(std::string_view folder);

// The one of `chosen` that names the same folder as `folder` once both are normalised; none when none
// does.
std::optional<std::string> ChosenFolderOf(std::string_view folder, const std::vector<std::string>& chosen);
