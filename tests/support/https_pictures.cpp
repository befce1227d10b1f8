#include "support/https_pictures.h"

#include "service/https_fetch.h"
#include "ui/toolkit/image_store.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>

namespace testing_support {

void fetchPicturesOverHttps() {
    ImageStore::Instance().SetFetcher([](const std::string& url, const ImageStore::FetchLimits& limits,
                                         const std::atomic<bool>& stop) -> std::optional<std::string> {
        FetchResult result = fetchOverHttps(url,
                                            {.connect = limits.connect,
                                             .silent = limits.silent,
                                             .total = limits.total,
                                             .maxBytes = limits.maxBytes},
                                            stop);
        if (result.failure != FetchFailure::None) {
            return std::nullopt;
        }
        return std::move(result.body);
    });
}

}  // namespace testing_support
