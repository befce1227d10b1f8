/*
 * Keeps folder paths in a small JSON record, an object whose "folders" array holds strings, and
 * decides whether two paths name the same place. Reading and matching both rest on NormalFolder,
 * which asks the file system, so an answer can change when links or folders do. Paths are kept as
 * they were spelled and normalised again at each comparison. Saving writes the list it is given
 * whole, without checking entries or dropping duplicates.
 */
#include "download/chosen_folders.h"

#include "platform/atomic_file.h"
#include "platform/json_parse.h"
#include "platform/small_file.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// A few folders a person chose over the years; a bigger record is not ours.
constexpr std::size_t kMaxRecordBytes = 256 * 1024;
constexpr int kMaxDepth = 4;

}  // namespace

fs::path ChosenFoldersFile(const fs::path& listFile) {
    return listFile.parent_path() / "download_folders.json";
}

std::vector<std::string> ReadChosenFolders(const fs::path& file) {
    const SmallFile text = readSmallFile(file, kMaxRecordBytes);
    if (text.result != SmallFileRead::Ok) {
        return {};
    }
    rapidjson::Document document;
    rapidjson::MemoryStream stream(text.content.data(), text.content.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
    if (parseDepthLimited(document, input, kMaxDepth).IsError() || !document.IsObject()) {
        return {};
    }
    const auto list = document.FindMember("folders");
    if (list == document.MemberEnd() || !list->value.IsArray()) {
        return {};
    }
    std::vector<std::string> folders;
    for (const rapidjson::Value& entry : list->value.GetArray()) {
        if (entry.IsString()) {
            std::string folder(entry.GetString(), entry.GetStringLength());
            // The normal form only decides whether the entry counts; the spelling from the record
            // is what the caller gets.
            if (!NormalFolder(folder).empty()) {
                folders.push_back(std::move(folder));
            }
        }
    }
    return folders;
}

bool SaveChosenFolders(const fs::path& file, const std::vector<std::string>& folders) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("folders");
    writer.StartArray();
    for (const std::string& folder : folders) {
        writer.String(folder.data(), static_cast<rapidjson::SizeType>(folder.size()));
    }
    writer.EndArray();
    writer.EndObject();
    std::error_code error;
    // An error here is not looked at: without the folder, the write below fails and gives the
    // result.
    fs::create_directories(file.parent_path(), error);
    return writeFileAtomically(file, std::string_view(buffer.GetString(), buffer.GetSize()), 0600);
}

fs::path NormalFolder(std::string_view folder) {
    if (folder.empty() || folder.find('\0') != std::string_view::npos) {
        return {};
    }
    const fs::path path(folder);
    if (!path.is_absolute()) {
        return {};
    }
    // Links first, then "..": "/a/link/.." is the parent of where the link leads, as the system finds it.
    std::error_code error;
    fs::path normal = fs::weakly_canonical(path, error);
    if (error) {
        return {};
    }
    normal = normal.lexically_normal();
    // A trailing slash leaves an empty last part: "/data/games/" becomes "/data/games", while "/"
    // has no relative path and stays.
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

std::optional<std::string> ChosenFolderOf(std::string_view folder, const std::vector<std::string>& chosen) {
    const fs::path normal = NormalFolder(folder);
    // Without this, a folder that cannot be resolved would equal any candidate that cannot be
    // either, both being empty.
    if (normal.empty()) {
        return std::nullopt;
    }
    for (const std::string& candidate : chosen) {
        if (NormalFolder(candidate) == normal) {
            return candidate;
        }
    }
    return std::nullopt;
}
