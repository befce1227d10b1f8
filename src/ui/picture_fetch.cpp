/*
 * Gives the shared image store a fetcher that passes the store's own time and size limits and its
 * stop flag on to the HTTPS fetch.
 */
#include "ui/picture_fetch.h"

#include "service/https_fetch.h"
#include "ui/toolkit/image_store.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>

namespace {

std::optional<std::string> fetchPicture(const std::string& url, const ImageStore::FetchLimits& limits,
                                        const std::atomic<bool>& stop) {
    FetchResult result = fetchOverHttps(url,
                                        {.connect = limits.connect,
                                         .silent = limits.silent,
                                         .total = limits.total,
                                         .maxBytes = limits.maxBytes},
                                        stop);
    // Whatever the failure, the result is nothing at all, so a body that came with it is dropped.
    if (result.failure != FetchFailure::None) {
        return std::nullopt;
    }
    // A member of a local is not moved by a plain return; without the move the picture's bytes
    // would be copied.
    return std::move(result.body);
}

}  // namespace

void FetchPicturesOverHttps() {
    ImageStore::Instance().SetFetcher(fetchPicture);
}
