#include "service/store_call.h"

#include "service/common_values.h"
#include "service/debug_output.h"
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

bool mentionsJson(std::string_view rawHeader) {
    return rawHeader.find("application/json") != std::string_view::npos;
}

std::string contentTypeOf(std::string_view rawHeader) {
    constexpr std::string_view kName = "content-type:";
    size_t start = 0;
    while (start < rawHeader.size()) {
        size_t end = rawHeader.find('\n', start);
        if (end == std::string_view::npos) {
            end = rawHeader.size();
        }
        const std::string_view line = rawHeader.substr(start, end - start);
        start = end + 1;
        if (line.size() < kName.size()) {
            continue;
        }
        bool named = true;
        for (size_t i = 0; i < kName.size() && named; ++i) {
            named = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        }
        if (!named) {
            continue;
        }
        std::string type;
        for (const char c : line.substr(kName.size())) {
            if (c == ';' || c == '\r') {
                break;
            }
            if (c != ' ' && c != '\t') {
                type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return type;
    }
    return {};
}

std::string replySummary(const TransferResult& result) {
    std::string summary = std::to_string(result.body.size()) + " bytes";
    if (const std::string type = contentTypeOf(result.rawHeader); !type.empty()) {
        summary += ", " + type;
    }
    return summary;
}

void noteUnreadableReply(std::string_view request, const TransferResult& result, std::string_view reason) {
    std::string line = "store reply to ";
    line.append(request);
    if (result.stoppedBy == TransferStop::None) {
        line += " (" + replySummary(result) + ")";
    }
    line += " cannot be read: ";
    line.append(reason);
    writeDebugOutput(line);
}

bool stoppedReply(std::string_view request, const TransferResult& result) {
    switch (result.stoppedBy) {
        case TransferStop::None:
            return false;
        case TransferStop::TooLarge:
            noteUnreadableReply(request, result, "larger than a store reply can be");
            return true;
        case TransferStop::LeftHttps:
            noteUnreadableReply(request, result, "redirected to an address that is not https");
            return true;
    }
    return false;
}
