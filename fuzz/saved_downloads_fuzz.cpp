// The kept list of downloads, as a damaged or edited file may hold it.
#include "download/saved_downloads.h"
#include "platform/plain_name.h"

#include "fuzz_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> chosen = {"/home/u/Downloads", "/mnt/games"};
    const SavedDownloadsText read = ParseSavedDownloads(fuzz_input::textOf(data, size), chosen);
    if (read.unreadable && (!read.downloads.empty() || !read.leftOut)) {
        std::abort();
    }
    // Whatever is taken is a plain name with an address, in one of the chosen folders as it is spelled
    // there: nothing the list says can reach another place.
    for (const SavedDownload& download : read.downloads) {
        if (!isPlainFileName(download.fileName) || download.downloadUrl.empty() || download.gameId < 0 ||
            download.versionId < 0 ||
            std::find(chosen.begin(), chosen.end(), download.saveDir) == chosen.end()) {
            std::abort();
        }
    }
    // Written again, it reads back the same, whole.
    const SavedDownloadsText again = ParseSavedDownloads(EncodeSavedDownloads(read.downloads), chosen);
    if (again.leftOut || again.downloads != read.downloads) {
        std::abort();
    }
    return 0;
}
