#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

struct OrderFile {
    int32_t index = 0;   // 1-based position in the list, written after decoding
    std::string name;    // shown to the user
    std::string url;     // download address
    std::string file;    // file name in the save folder; the download list's key
    std::string sha256;  // the file's SHA-256 in hex, when the store gives it; the finished bytes must match

    static constexpr auto jsonFields() {
        return std::tuple{json::field("name", &OrderFile::name), json::field("url", &OrderFile::url),
                          json::field("file", &OrderFile::file), json::field("sha256", &OrderFile::sha256)};
    }
};

struct OrderFilesData {
    int16_t status = 0;
    int32_t id = 0;       // game id of the files
    int32_t version = 0;  // version id of the files
    std::vector<OrderFile> files;

    static constexpr auto jsonFields() {
        using D = OrderFilesData;
        return std::tuple{json::field("status", &D::status), json::field("id", &D::id),
                          json::field("version", &D::version), json::field("files", &D::files)};
    }
};

// Numbers the files 1, 2, ... in list order.
inline void assignIndexes(OrderFilesData& data) {
    int32_t i = 0;
    for (auto& f : data.files) {
        f.index = ++i;
    }
}
