#include "download/saved_downloads.h"

#include "download/chosen_folders.h"
#include "platform/atomic_file.h"
#include "platform/json_parse.h"
#include "platform/plain_name.h"
#include "platform/small_file.h"
#include "xldl/xl_names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Far more than any list of downloads a person keeps; a bigger file is not ours.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;
// A list of records of plain values: anything deeper is not ours.
constexpr int kMaxDepth = 8;

// Gives the file an object at its top level, with the array under "downloads".
struct SavedDownloadList {
    std::vector<SavedDownload> downloads;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("downloads", &SavedDownloadList::downloads)};
    }
};

// The fields an entry is still sound without: what its row shows, and whether it goes on by itself (without
// it, it comes back paused and waits for the user).
constexpr std::array<std::string_view, 3> kFieldsThatMayGo = {"displayName", "startedAt", "waiting"};

// The record of one field of an entry, so that each field is decoded on its own.
template <std::size_t I>
struct OneField : SavedDownload {
    static constexpr auto jsonFields() { return std::tuple{std::get<I>(SavedDownload::jsonFields())}; }
};

// Reads field I of `entry` into `download`. False when its value is of the wrong type.
template <std::size_t I>
bool readField(const json::JsonDecoder& entry, SavedDownload& download) {
    OneField<I> one;
    try {
        entry.decode(one);
    } catch (const json::Error&) {
        return false;
    }
    const auto member = std::get<I>(SavedDownload::jsonFields()).member;
    download.*member = std::move(one.*member);
    return true;
}

enum class EntryRead { Whole, WithoutSomeFields, Unsound };

template <std::size_t... I>
EntryRead readFields(const json::JsonDecoder& entry, SavedDownload& download, std::index_sequence<I...>) {
    constexpr auto fields = SavedDownload::jsonFields();
    EntryRead read = EntryRead::Whole;
    const auto one = [&](bool readable, std::string_view name) {
        if (readable || read == EntryRead::Unsound) {
            return;
        }
        const bool mayGo =
            std::find(kFieldsThatMayGo.begin(), kFieldsThatMayGo.end(), name) != kFieldsThatMayGo.end();
        read = mayGo ? EntryRead::WithoutSomeFields : EntryRead::Unsound;
    };
    (one(readField<I>(entry, download), std::get<I>(fields).name), ...);
    return read;
}

bool isSound(const SavedDownload& download) {
    // A name of the engine's temporary files would stand for another download's part.
    return download.gameId >= 0 && download.versionId >= 0 && isPlainFileName(download.fileName) &&
           !xldl::isTemporaryFileName(download.fileName) && !download.downloadUrl.empty() &&
           download.downloadUrl.find('\0') == std::string::npos;
}

void moveAside(const fs::path& file) {
    std::error_code error;
    fs::rename(file, LeftOutDownloadsFile(file), error);
    std::fprintf(stderr, "downloads: %s is no list of downloads; %s\n", file.c_str(),
                 error ? "it could not be moved aside" : "moved aside");
}

}  // namespace

fs::path SavedDownloadsFile(const fs::path& settingsFile) {
    return settingsFile.parent_path() / "downloads.json";
}

fs::path LeftOutDownloadsFile(const fs::path& file) {
    fs::path aside = file;
    aside += ".bad";
    return aside;
}

std::string EncodeSavedDownloads(const std::vector<SavedDownload>& downloads) {
    return json::encode(SavedDownloadList{downloads});
}

bool SaveDownloads(const fs::path& file, const std::vector<SavedDownload>& downloads) {
    std::error_code error;
    if (downloads.empty()) {
        fs::remove(file, error);
        return !error;
    }
    fs::create_directories(file.parent_path(), error);
    return writeFileAtomically(file, EncodeSavedDownloads(downloads), 0600);
}

SavedDownloadsText ParseSavedDownloads(std::string_view text, const std::vector<std::string>& chosenFolders) {
    SavedDownloadsText read;
    rapidjson::Document document;
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    const auto list = [&]() -> const rapidjson::Value* {
        if (parseDepthLimited(document, stream, kMaxDepth).IsError() || !document.IsObject()) {
            return nullptr;
        }
        const auto found = document.FindMember("downloads");
        return found != document.MemberEnd() && found->value.IsArray() ? &found->value : nullptr;
    }();
    if (list == nullptr) {
        read.leftOut = true;
        read.unreadable = true;
        return read;
    }
    constexpr std::size_t kFields = std::tuple_size_v<decltype(SavedDownload::jsonFields())>;
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
        const rapidjson::Value& value = (*list)[i];
        SavedDownload download;
        const EntryRead entry =
            value.IsObject()
                ? readFields(json::JsonDecoder(nullptr, "downloads", true, static_cast<int>(i), &value),
                             download, std::make_index_sequence<kFields>())
                : EntryRead::Unsound;
        const std::optional<std::string> folder = entry != EntryRead::Unsound && isSound(download)
                                                      ? ChosenFolderOf(download.saveDir, chosenFolders)
                                                      : std::nullopt;
        if (!folder) {
            read.leftOut = true;
            continue;
        }
        read.leftOut = read.leftOut || entry == EntryRead::WithoutSomeFields;
        download.saveDir = *folder;
        read.downloads.push_back(std::move(download));
    }
    return read;
}

std::vector<SavedDownload> ReadSavedDownloads(const fs::path& file,
                                              const std::vector<std::string>& chosenFolders) {
    const SmallFile text = readSmallFile(file, kMaxFileBytes);
    if (text.result == SmallFileRead::Missing) {
        return {};
    }
    if (text.result != SmallFileRead::Ok) {
        moveAside(file);
        return {};
    }
    SavedDownloadsText read = ParseSavedDownloads(text.content, chosenFolders);
    if (read.unreadable) {
        moveAside(file);
    } else if (read.leftOut && !writeFileAtomically(LeftOutDownloadsFile(file), text.content, 0600)) {
        std::fprintf(stderr, "downloads: what could not be read of %s could not be kept aside\n",
                     file.c_str());
    }
    return std::move(read.downloads);
}
