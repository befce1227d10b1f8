#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// An unfinished download kept across a restart of the client: what its row and its engine task are
// made from again.
struct SavedDownload {
    std::int32_t gameId = 0;
    std::int32_t versionId = 0;
    std::string displayName;
    std::string fileName;
    std::string downloadUrl;
    std::string saveDir;    // the folder the download was started in
    std::string startedAt;  // the time its row shows
    bool waiting = false;   // it ran or waited, and goes on by itself; otherwise it comes back paused
    std::string orderNo;    // the order the file was bought with, asked again for a fresh address
    std::string sha256;     // what the finished bytes must hash to, when the store said

    bool operator==(const SavedDownload&) const = default;

    static constexpr auto jsonFields() {
        using D = SavedDownload;
        return std::tuple{
            json::field("gameId", &D::gameId),           json::field("versionId", &D::versionId),
            json::field("displayName", &D::displayName), json::field("fileName", &D::fileName),
            json::field("downloadUrl", &D::downloadUrl), json::field("saveDir", &D::saveDir),
            json::field("startedAt", &D::startedAt),     json::field("waiting", &D::waiting),
            json::field("order", &D::orderNo),           json::field("sha256", &D::sha256)};
    }
};

// What a kept list's text holds.
struct SavedDownloadsText {
    // The sound entries, in the order of the list.
    std::vector<SavedDownload> downloads;
    // Something was left out: an entry or a field, or the whole text when it is no list of downloads.
    bool leftOut = false;
    // The text is no list of downloads at all: nothing in it was read.
    bool unreadable = false;
};

// The list of downloads kept beside the settings file.
std::filesystem::path SavedDownloadsFile(const std::filesystem::path& settingsFile);

// Where what could not be read of the list is kept: beside it, as "downloads.json.bad".
std::filesystem::path LeftOutDownloadsFile(const std::filesystem::path& file);

// The text SaveDownloads writes.
std::string EncodeSavedDownloads(const std::vector<SavedDownload>& downloads);

// Replaces the list atomically; an empty list removes the file. False when it could not be written.
bool SaveDownloads(const std::filesystem::path& file, const std::vector<SavedDownload>& downloads);

// Reads a list entry by entry: what is wrong with one entry says nothing about the others. An entry is
// left out alone when it is not an object, when a field that says which file it is or where it goes is
// of the wrong type (the ids, the name, the address, the folder, the order, the hash), when an id is
// negative, when it has no address, when its name is not a plain name, or when its folder is not one
// of `chosenFolders` (compared once both are normalised; the entry then takes the chosen folder's
// spelling). A field that only shows (the name shown, the time) or whether it goes on by itself, when
// of the wrong type, is left out alone and the entry kept without it.
SavedDownloadsText ParseSavedDownloads(std::string_view text, const std::vector<std::string>& chosenFolders);

// Reads the list file as ParseSavedDownloads does; the file stays, to be rewritten when the list next
// changes. Nothing is lost for good: a file that is no list at all (damaged, far too big, not a file)
// is moved aside to LeftOutDownloadsFile, and a list of which entries or fields were left out is copied
// there as it was.
std::vector<SavedDownload> ReadSavedDownloads(const std::filesystem::path& file,
                                              const std::vector<std::string>& chosenFolders);
