/*
 * Posts forms to the store host with a time stamp in the query, and holds text helpers for id
 * lists, URL schemes and reply headers.
 */
#include "service/store_call.h"

#include "service/common_values.h"
#include "service/store_settings.h"

#include <cctype>
#include <utility>

TransferResult postStore(std::string_view path, const FormFields& body, FormFields query) {
    query.emplace_back("_time", currentTimeMillis());
    return postForm(storeUrl(path), body, query);
}

std::string joinIds(const std::vector<int32_t>& ids) {
    std::string text;
    for (const int32_t id : ids) {
        // A decimal id is never empty, so empty text means the first id: {3, 14} gives "3,14".
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(id);
    }
    return text;
}

bool isHttpsUrl(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) {
        return false;
    }
    for (size_t i = 0; i < kScheme.size(); ++i) {
        // tolower is undefined for negative char values, hence the cast; kScheme is already lower
        // case.
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) {
            return false;
        }
    }
    return true;
}

bool mentionsJson(std::string_view rawHeader) {
    return rawHeader.find("application/json") != std::string_view::npos;
}
