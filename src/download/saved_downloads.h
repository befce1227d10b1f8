#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <filesystem>
#include <string>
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

// The list of downloads kept beside the settings file.
std::filesystem::path SavedDownloadsFile(const std::filesystem::path& settingsFile);

// Replaces the list atomically; an empty list removes the file. False when it could not be written.
bool SaveDownloads(const std::filesystem::path& file, const std::vector<SavedDownload>& downloads);

// Reads the list and removes the file, so that no download is brought back twice. A missing, damaged
// or oversized file reads as no downloads; an entry whose file name is not a plain name or whose folder
// is not an absolute path is left out.
std::vector<SavedDownload> TakeSavedDownloads(const std::filesystem::path& file);
