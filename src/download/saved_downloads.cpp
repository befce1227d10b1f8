/*
 * Carries unfinished downloads from one run of the client to the next in a JSON file.
 * SaveDownloads writes the whole list, and TakeSavedDownloads reads it, filters it and removes the
 * file.
 */
#include "download/saved_downloads.h"

#include "platform/atomic_file.h"
#include "platform/plain_name.h"
#include "platform/small_file.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Far more than any list of downloads a person keeps; a bigger file is not ours.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

// Gives the file an object at its top level, with the array under "downloads".
struct SavedDownloadList {
    std::vector<SavedDownload> downloads;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("downloads", &SavedDownloadList::downloads)};
    }
};

bool usable(const SavedDownload& download) {
    // An embedded zero byte would cut the path short once it reaches a system call, so the folder
    // used would differ from the one checked.
    return isPlainFileName(download.fileName) && download.saveDir.find('\0') == std::string::npos &&
           fs::path(download.saveDir).is_absolute();
}

std::vector<SavedDownload> read(const fs::path& file) {
    const SmallFile text = readSmallFile(file, kMaxFileBytes);
    if (text.result != SmallFileRead::Ok) {
        return {};
    }
    SavedDownloadList list;
    try {
        json::decode(text.content, list);
    } catch (const json::Error&) {
        return {};
    }
    std::vector<SavedDownload> kept;
    for (SavedDownload& download : list.downloads) {
        if (usable(download)) {
            kept.push_back(std::move(download));
        }
    }
    return kept;
}

}  // namespace

fs::path SavedDownloadsFile(const fs::path& settingsFile) {
    return settingsFile.parent_path() / "downloads.json";
}

bool SaveDownloads(const fs::path& file, const std::vector<SavedDownload>& downloads) {
    std::error_code error;
    if (downloads.empty()) {
        // Removing a file that is not there sets no error, so saving an empty list twice succeeds
        // both times.
        fs::remove(file, error);
        return !error;
    }
    fs::create_directories(file.parent_path(), error);
    // Mode 0600 lets only the owner read the list, which holds download addresses and folders.
    return writeFileAtomically(file, json::encode(SavedDownloadList{downloads}), 0600);
}

std::vector<SavedDownload> TakeSavedDownloads(const fs::path& file) {
    std::vector<SavedDownload> downloads = read(file);
    std::error_code error;
    // Runs whatever read returned, so a damaged list is dropped too instead of being tried at each
    // start.
    fs::remove(file, error);
    return downloads;
}
